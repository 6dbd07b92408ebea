// The VM's entries: one run per VM_Exec (the loop in VM_Execute.cpp), script
// calls switching code in the same loop, "with" environments and call
// records beside a typed value stack on the heap; the error report's view
// of the running code, the locals pool and the check of code before it runs. Code is checked once before it first runs, and every
// instruction checks the slots it takes, so bad code ends in an error that
// names its offset instead of a crash.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"

TLayerState<SVMBranchCount> g_VMBranches(EStateLayer::Script, "vm branches");

#include "script/VM/Exec/VM_Run.h"

namespace vm
{
SVMHost g_Host;
SSelfHints g_SelfHints;
}  // namespace vm
using namespace vm;

namespace
{
// The blocks of local slots, taken and given back in stack order from
// chunks that are kept for later runs and freed at exit.
constexpr int32_t kLocalsChunkBytes = 64 * 1024;
struct SLocalsChunk
{
    char* bytes;
    int32_t size;
};
struct SLocalsPool
{
    SLocalsChunk* chunks = nullptr;
    int32_t chunkCount = 0;
    int32_t chunkCapacity = 0;
    int32_t chunk = 0;  // the chunk the next block starts in (or after)
    // Where in it the next block starts and where it ends; both null while
    // the chunk is not made yet.
    char* top = nullptr;
    char* end = nullptr;
    int32_t Used() const { return top ? static_cast<int32_t>(top - chunks[chunk].bytes) : 0; }
    // The pool's top moved to the start of a chunk's used bytes.
    void MoveTo(int32_t to, int32_t used)
    {
        chunk = to;
        top = chunks[to].bytes + used;
        end = chunks[to].bytes + chunks[to].size;
    }
    void Free();
    ~SLocalsPool() { Free(); }
};

// The slot block and call records of the last run at each nesting level,
// kept for the next: an event's run then takes no memory of its own. Blocks
// a deep run grew past these sizes go back to the heap. A cache for the
// process: every run gives its level's back however it ends, so a reset
// could only cost the allocations again.
constexpr int32_t kKeptSlots = 16 * kBlockSlots;
constexpr int32_t kKeptFrames = 1024;
struct SRunStorage
{
    SVMSlot* slots = nullptr;
    int32_t capacity = 0;
    SCallFrame* frames = nullptr;
    int32_t frameCapacity = 0;
};
struct SRunStoragePool
{
    SRunStorage levels[VM_MAX_NESTED_RUNS];
    void Release()
    {
        for (SRunStorage& level : levels)
        {
            MEM_FREE(level.slots);
            delete[] level.frames;
            level = SRunStorage{};
        }
    }
    ~SRunStoragePool() { Release(); }
};
SRunStoragePool g_RunStorage;

// ---- what the error report reads of the running code ----
// Texts of one reported frame, kept until the next report of that frame.
struct SFrameTexts
{
    std::string scriptName;
    std::string lineText;
};
struct SErrorView
{
    SFrameTexts running;
    SFrameTexts caller;
};

// The runs in progress, the innermost published for the error report, the
// debugger's evaluation flag, the texts the report was last given and the
// pool the runs take their locals from: a new run starts with none of it
// taken, the pool's chunks kept.
struct SVMRunState
{
    SVMRun* run = nullptr;
    int32_t nestedRuns = 0;
    bool evaluating = false;
    SErrorView errorView;
    SLocalsPool locals;
    void Reset()
    {
        run = nullptr;
        nestedRuns = 0;
        evaluating = false;
        errorView = SErrorView{};
        locals.chunk = 0;
        locals.top = locals.end = nullptr;
        if (locals.chunkCount > 0)
            locals.MoveTo(0, 0);
    }
};
TLayerState<SVMRunState> g_VMRuns(EStateLayer::Script, "vm runs");

void FillFrame(SErrorFrame* out, const char* name, VMBuffer* code, VMBuffer* debug, const char* source,
               int32_t offset, SFrameTexts* keep)
{
    *out = SErrorFrame{};
    out->name = name;
    out->hasCode = code != nullptr;
    const SVMDebugInfo* record = VM_FindDebugInfo(debug, offset);
    out->hasDebugInfo = record != nullptr;
    if (record == nullptr)
        return;
    char* file = nullptr;
    out->line = VM_SourceLine(record, source, &file);
    if (file)
    {
        keep->scriptName = file;
        std::free(file);
        out->scriptName = keep->scriptName.c_str();
    }
    keep->lineText = VM_SourceLineText(record, source);
    out->lineText = keep->lineText.c_str();
}

bool ErrorFrame(SErrorFrame* frame, int32_t* callDepth)
{
    SVMRun* run = g_VMRuns.run;
    if (run == nullptr)
        return false;
    FillFrame(frame, RunName(run), run->buffer, RunDebug(run), RunSource(run), run->at, &g_VMRuns.errorView.running);
    *callDepth = run->calls.size();
    return true;
}

bool ErrorCaller(int32_t level, SErrorFrame* frame)
{
    SVMRun* run = g_VMRuns.run;
    if (run == nullptr || level < 0 || level >= run->calls.size())
        return false;
    const SCallFrame& call = run->calls[run->calls.size() - 1 - level];
    // The record of the call instruction, which ends just before the return pc.
    const CCode* script = call.script;
    if (script)
        FillFrame(frame, script->m_pName, script->m_pCode, script->m_pDebugInfo, script->m_pVMText, call.returnPc - 1,
                  &g_VMRuns.errorView.caller);
    else
        FillFrame(frame, run->ownName, run->ownBuffer, run->ownDebug, run->ownSource, call.returnPc - 1,
                  &g_VMRuns.errorView.caller);
    return true;
}

// The running code's locals as a list, kept until the next report.
CVariableList* ErrorLocals()
{
    // Never destroyed: it may hold lent values at exit.
    static CVariableList* s_Locals = new CVariableList;
    ReturnLocalsList(s_Locals);
    if (g_VMRuns.run == nullptr)
        return nullptr;
    LendLocalsList(g_VMRuns.run, s_Locals);
    return s_Locals;
}

void InstallErrorHooks()
{
    SErrorContextHooks& hooks = Code_Error_Hooks();
    if (hooks.vmFrame == nullptr)
        hooks.vmFrame = ErrorFrame;
    if (hooks.vmCaller == nullptr)
        hooks.vmCaller = ErrorCaller;
    if (hooks.vmLocals == nullptr)
        hooks.vmLocals = ErrorLocals;
}
}  // namespace

CInstance* VM_RunningSelf()
{
    return g_VMRuns.run ? g_VMRuns.run->self : nullptr;
}

SVMHost& VM_Host()
{
    return g_Host;
}

void VM_StopRun()
{
    if (g_VMRuns.run)
        g_VMRuns.run->stop = true;
}

void VM_SetEvaluating(bool evaluating)
{
    g_VMRuns.evaluating = evaluating;
}

bool VM_IsEvaluating()
{
    return g_VMRuns.evaluating;
}

void VM_Init()
{
    VM_InitBreakpoints();
}

void VM_Error(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_VMRuns.evaluating)
    {
        g_ErrorOccurred = true;
        g_CompileErrorOccurred = true;
        if (g_VMRuns.run)
            g_VMRuns.run->stop = true;
        return;
    }
    Code_Error_FatalExit(message);
}

namespace vm
{
namespace
{
int32_t LocalsBytes(int32_t count)
{
    return static_cast<int32_t>(sizeof(SVMLocalsHead) + sizeof(SVMLocal) * static_cast<size_t>(count) +
                                (sizeof(int32_t) * static_cast<size_t>(count) + 7) / 8 * 8);
}

// Before a block, the pool's top it was taken at: kSameChunk when that is
// the block's own start, else the chunk and bytes used there.
constexpr int32_t kSameChunk = -1;

// A block of count unset slots at head, the pool's top before it noted as
// chunk and used.
inline SVMLocal* PlaceLocals(SVMLocalsHead* head, int32_t count, int32_t chunk, int32_t used)
{
    head->count = count;
    head->madeCount = 0;
    head->chunk = chunk;
    head->used = used;
    auto* locals = reinterpret_cast<SVMLocal*>(head + 1);
    head->made = reinterpret_cast<int32_t*>(locals + count);
    // Most blocks are a few slots: unrolled, a loop's control cost more
    // than the stores.
    if (count <= 16) [[likely]]
    {
#define VM_UNSET_LOCAL(k) locals[k].value.kind = kLocalUnset
        VM_UNROLL_16(count, VM_UNSET_LOCAL)
#undef VM_UNSET_LOCAL
    }
    else
        for (int32_t k = 0; k < count; ++k)
            locals[k].value.kind = kLocalUnset;
    return locals;
}

// The block in a later chunk, made or grown when none has room.
__attribute__((noinline)) SVMLocal* TakeLocalsBeyond(int32_t count, int32_t need)
{
    SLocalsPool& pool = g_VMRuns.locals;
    const int32_t fromChunk = pool.chunk, fromUsed = pool.Used();
    int32_t chunk = fromChunk, used = fromUsed;
    for (;;)
    {
        if (chunk == pool.chunkCount)
        {
            if (pool.chunkCount == pool.chunkCapacity)
            {
                pool.chunkCapacity = pool.chunkCapacity ? 2 * pool.chunkCapacity : 8;
                pool.chunks = static_cast<SLocalsChunk*>(
                    MEM_REALLOC(pool.chunks, sizeof(SLocalsChunk) * static_cast<size_t>(pool.chunkCapacity)));
            }
            pool.chunks[pool.chunkCount++] = SLocalsChunk{nullptr, 0};
        }
        SLocalsChunk& c = pool.chunks[chunk];
        if (used == 0 && c.size < need)
        {
            // Nothing stands in a chunk above the pool's top.
            MEM_FREE(c.bytes);
            c.size = std::max(need, kLocalsChunkBytes);
            c.bytes = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(c.size)));
        }
        if (c.size - used >= need)
            break;
        ++chunk;
        used = 0;
    }
    pool.MoveTo(chunk, used + need);
    return PlaceLocals(reinterpret_cast<SVMLocalsHead*>(pool.chunks[chunk].bytes + used), count, fromChunk, fromUsed);
}

// The pool's top back where it was before the block was taken.
inline void RestoreTop(const SVMLocalsHead* head)
{
    SLocalsPool& pool = g_VMRuns.locals;
    if (head->chunk == kSameChunk) [[likely]]
        pool.top = reinterpret_cast<char*>(const_cast<SVMLocalsHead*>(head));
    else
        pool.MoveTo(head->chunk, head->used);
}

// GiveBackLocals when a made slot holds more than a real: the values are
// released first. Apart, so the usual give back saves no registers.
__attribute__((noinline)) void FreeMadeLocals(SVMLocal* locals, const int32_t* made, int32_t madeCount)
{
    for (int32_t k = 0; k < madeCount; ++k)
        if (!SValue_IsReal(&locals[made[k]].value))
            SValue_Free(&locals[made[k]].value);
    RestoreTop(LocalsHead(locals));
}
}  // namespace

// Every script call that writes a local takes a block and gives it back:
// the usual case (room in the pool's chunk, only reals made) calls nothing
// further and saves no registers.
SVMLocal* TakeLocals(int32_t count)
{
    SLocalsPool& pool = g_VMRuns.locals;
    count = std::max(count, 0);
    const int32_t need = LocalsBytes(count);
    char* at = pool.top;
    if (pool.end - at >= need) [[likely]]
    {
        pool.top = at + need;
        return PlaceLocals(reinterpret_cast<SVMLocalsHead*>(at), count, kSameChunk, 0);
    }
    return TakeLocalsBeyond(count, need);
}

void ResetLocalsFrom(SVMLocal* locals, int32_t k)
{
    SVMLocalsHead* head = LocalsHead(locals);
    const int32_t* made = LocalsMade(locals);
    for (; k < head->madeCount; ++k)
    {
        SValue* value = &locals[made[k]].value;
        if (!SValue_IsReal(value))
            SValue_Free(value);
        value->kind = kLocalUnset;
    }
    head->madeCount = 0;
}

// The slots are left as they are: a block taken here again is unset then.
void GiveBackLocals(SVMLocal* locals)
{
    const SVMLocalsHead* head = LocalsHead(locals);
    const int32_t* made = LocalsMade(locals);
    const int32_t madeCount = head->madeCount;
    uint32_t kinds = 0;
    if (madeCount <= 16) [[likely]]
    {
#define VM_MADE_KIND(k) kinds |= locals[made[k]].value.kind
        VM_UNROLL_16(madeCount, VM_MADE_KIND)
#undef VM_MADE_KIND
    }
    else
        for (int32_t k = 0; k < madeCount; ++k)
            kinds |= locals[made[k]].value.kind;
    if ((kinds & VALUE_KIND_MASK) != 0) [[unlikely]]
        return FreeMadeLocals(locals, made, madeCount);
    RestoreTop(head);
}

void LendLocalsList(SVMRun* run, CVariableList* list)
{
    if (run->locals == nullptr)
        return;
    const int32_t* ids = RunDecoded(run)->localIds;
    SVMLocalsHead* head = LocalsHead(run->locals);
    const int32_t* made = LocalsMade(run->locals);
    for (int32_t k = 0; k < head->madeCount; ++k)
        list->Add(ids[made[k]])->value = run->locals[made[k]].value;
}

void ReturnLocalsList(CVariableList* list)
{
    for (SVariableNode* n = list->First(); n; n = list->Next(n))
        n->value = SValue_MakeReal(0);
    list->Clear();
}
}  // namespace vm

void VM_ReleaseLocalsPool()
{
    g_RunStorage.Release();
    g_VMRuns.locals.Free();
}

void SLocalsPool::Free()
{
    for (int32_t i = 0; i < chunkCount; ++i)
        MEM_FREE(chunks[i].bytes);
    MEM_FREE(chunks);
    chunks = nullptr;
    chunkCount = chunkCapacity = chunk = 0;
    top = end = nullptr;
}

int32_t VM_Verify(VMBuffer* code)
{
    if (code->m_Verified != 0)
        return code->m_Verified > 0 ? -1 : code->m_BadOffset;
    int32_t size = code->m_Size;
    const uint8_t* bytes = code->m_pData;
    std::vector<uint8_t> starts(static_cast<size_t>(size) + 1, 0);
    int32_t bad = -1;
    int32_t at = 0;
    while (at < size && bad < 0)
    {
        if (size - at < 4)
        {
            bad = at;
            break;
        }
        starts[at] = 1;
        uint32_t word;
        std::memcpy(&word, bytes + at, 4);
        uint32_t opcode = VM_Opcode(word);
        int32_t length = VM_WordInstructionSize(word);
        if (size - at < length)
            bad = at;
        else if (opcode == VM_CALL && (word & 0xFFFF) > CODE_ARGUMENT_COUNT)
            bad = at;
        else if (opcode == VM_PUSH && VM_Type1(word) == VM_TYPE_STRING)
        {
            int32_t index;
            std::memcpy(&index, bytes + at + 4, 4);
            if (index < 0 || index >= code->m_TextCount)
                bad = at;
        }
        at += length;
    }
    starts[size] = 1;
    for (at = 0; bad < 0 && at < size;)
    {
        uint32_t word;
        std::memcpy(&word, bytes + at, 4);
        uint32_t opcode = VM_Opcode(word);
        int32_t length = VM_WordInstructionSize(word);
        bool leave = opcode == VM_POPENV && (word & 0xFFFFFF) == (VM_POPENV_LEAVE << 16);
        if (VM_IsBranch(opcode) && !leave && opcode != VM_BREAK)
        {
            int64_t target = at + 4 * static_cast<int64_t>(VM_BranchOffset(word));
            if (target < 0 || target > size || !starts[target])
                bad = at;
        }
        at += length;
    }
    code->m_Verified = bad < 0 ? 1 : -1;
    code->m_BadOffset = bad;
    return bad;
}

namespace
{
// A run takes the slot block and call records its nesting level kept from
// the last run, and gives them back when it ends (the oversized ones go).
void TakeStorage(SVMRun* run, SRunStorage* storage)
{
    if (storage->slots == nullptr)
    {
        storage->capacity = kBlockSlots;
        storage->slots = static_cast<SVMSlot*>(MEM_ALLOC_NOCLEAR(sizeof(SVMSlot) * storage->capacity));
    }
    run->capacity = storage->capacity;
    run->slots = storage->slots;
    run->calls.Adopt(storage->frames, storage->frameCapacity);
}

void GiveBackStorage(SVMRun* run, SRunStorage* storage)
{
    storage->slots = run->slots;
    storage->capacity = run->capacity;
    if (storage->capacity > kKeptSlots)
    {
        MEM_FREE(storage->slots);
        storage->slots = nullptr;
    }
    storage->frames = run->calls.Release(&storage->frameCapacity);
    if (storage->frameCapacity > kKeptFrames)
    {
        delete[] storage->frames;
        storage->frames = nullptr;
    }
}

// A run of the code's own buffer from its start, each field written once:
// a run is made for every event of every instance, and one cleared as a
// block before its fields were set paid for the clear each time.
static_assert(sizeof(SVMRun) == 160, "StartRun sets every field of a run: set a new one there too");
inline void StartRun(SVMRun* run, const char* name, VMBuffer* code, VMBuffer* debug, const char* source,
                     CInstance* self, CInstance* other)
{
    const SVariableHost& host = Variable_Host();
    run->self = self;
    run->other = other;
    run->buffer = code;
    run->script = nullptr;
    run->ownBuffer = code;
    run->ownDebug = debug;
    run->ownSource = source;
    run->ownName = name;
    run->pc = 0;
    run->at = 0;
    run->locals = nullptr;
    run->slots = nullptr;
    run->sp = 0;
    run->capacity = 0;
    run->base = 0;
    // calls: as its constructor left them, empty
    run->stop = false;
    run->exited = false;
    run->each = nullptr;
    run->eachDone = false;
    run->eachQuick = false;  // eachKeepsLocals is read only while this is set
    run->eachArgumentCount = 0;
    run->eachDecodeStamp = 0;
    run->variablesAt = host.variablesAt;
    run->instanceOf = host.instanceOf;
}

// A run's end when an exception unwinds through it (a test's catcher of the
// process's end throws from a fatal error or a quit): the calls it left open
// are left, its slots and locals and its level's storage given back and the
// outer run published again, as its normal end does.
__attribute__((noinline, cold)) void EndUnwound(SVMRun* run, SRunStorage* storage, SVMRun* outer,
                                                int32_t argumentCount)
{
    while (!run->calls.empty())
        Return(run, SValue_MakeReal(0));
    g_Arguments.m_Count = argumentCount;
    Drop(run, 0);
    if (run->locals)
        GiveBackLocals(run->locals);
    run->locals = nullptr;
    GiveBackStorage(run, storage);
    g_VMRuns.run = outer;
    --g_VMRuns.nestedRuns;
}
// The lines of the instance where its own variable id stood the last time
// (the place it was found at), inside its list inside it, taken into the
// lines the walk fetches ahead with the instance, from the line of the
// list's pointer, read first, on.
void FetchLinesOf(SExecEach* each, int32_t id)
{
    const int32_t place = g_SelfHints.seq[id & (SSelfHints::kCount - 1)];
    if (each->storeAt == 0 || each->listAt == 0 || place < 0 || place >= CVariableList::INLINE_NODES)
        return;
    const size_t end = each->storeAt + CVariableList::InlineOffset(place) + sizeof(SVariableNode);
    const size_t from = std::min<size_t>(each->listAt, each->storeAt) & ~size_t{63};
    if (end > UINT16_MAX)
        return;
    if (each->variablesTo == 0 || from < each->variablesFrom)
        each->variablesFrom = static_cast<uint16_t>(from);
    each->variablesTo = std::max(each->variablesTo, static_cast<uint16_t>(end));
    each->variableLines = static_cast<uint16_t>((each->variablesTo - each->variablesFrom + 63) / 64);
}
}  // namespace

void VM_ExecEach(const char* name, VMBuffer* code, VMBuffer* debug, const char* source, SExecEach* each)
{
    // What would end every one of the runs before it starts ends each of
    // them alone, as VM_Exec says it.
    bool unverified = code != nullptr && code->m_pData != nullptr && code->m_Verified <= 0 && VM_Verify(code) >= 0;
    if (code == nullptr || code->m_pData == nullptr || unverified || g_Host.trace ||
        g_VMRuns.nestedRuns >= VM_MAX_NESTED_RUNS)
    {
        while (CInstance* self = Code_NextOfEach(each))
        {
            g_CompileErrorOccurred = false;
            VM_Exec(name, self, self, code, nullptr, debug, source);
        }
        return;
    }
    InstallErrorHooks();
    VM_DecodeCheckEpoch();
    SVMDecoded* decoded = code->m_pDecoded;
    if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch)
        decoded = VM_Decode(code);
    for (int32_t i = 0; i < decoded->count; ++i)
    {
        const SVMOp& op = decoded->ops[i];
        const uint8_t kind = op.kind;
        if (kind == VMOP_PUSH_SELF || kind == VMOP_SELF_ARITHK || kind == VMOP_SELF_ARITHK_POP ||
            kind == VMOP_SELF_SOURCE_ARITH_POP || kind == VMOP_SELF_CMPK_BRANCH || kind == VMOP_SELF_STEP_TEST)
        {
            if (each->selfVariable < 0)
            {
                each->selfVariable = op.a;
                // Only where it stood past the list's own lines the last time
                // (a run before this one): the rest take no look at it.
                int32_t* place = &g_SelfHints.seq[each->selfVariable & (SSelfHints::kCount - 1)];
                if (each->listAt != 0 && *place >= CVariableList::INLINE_NODES)
                    each->selfPlace = place;
            }
            FetchLinesOf(each, op.a);
            if (kind == VMOP_SELF_SOURCE_ARITH_POP &&
                (op.extra & (VM_FIELD_SOURCE_LOCAL | VM_SOURCE_FIELD)) == 0)
                FetchLinesOf(each, op.b);
        }
    }
    each->fetchesMore = each->variableLines != 0 || each->selfPlace != nullptr;
    SVMRun run;
    StartRun(&run, name, code, debug, source, nullptr, nullptr);
    run.each = each;
    SRunStorage& storage = g_RunStorage.levels[g_VMRuns.nestedRuns];
    TakeStorage(&run, &storage);
    ++g_VMRuns.nestedRuns;
    run.eachArgumentCount = g_Arguments.m_Count;
    run.eachDecodeStamp = g_VMDecodeStamp - 1;
    SVMRun* outer = g_VMRuns.run;
    g_VMRuns.run = &run;
    try
    {
        while (!run.eachDone)
        {
            CInstance* self = Code_NextOfEach(each);
            if (self == nullptr)
                break;
            g_CompileErrorOccurred = false;
            run.self = self;
            run.other = self;
            SwitchTo(&run, nullptr);
            run.pc = run.at = run.sp = run.base = 0;
            run.locals = nullptr;
            run.stop = run.exited = run.eachQuick = run.eachKeepsLocals = false;
            VM_DecodeCheckEpoch();

            Execute(&run);

            while (!run.calls.empty())
                Return(&run, SValue_MakeReal(0));
            g_Arguments.m_Count = run.eachArgumentCount;
            Drop(&run, 0);
            if (run.locals)
                GiveBackLocals(run.locals);
            run.locals = nullptr;
        }
    }
    catch (...)
    {
        EndUnwound(&run, &storage, outer, run.eachArgumentCount);
        throw;
    }
    GiveBackStorage(&run, &storage);
    g_VMRuns.run = outer;
    --g_VMRuns.nestedRuns;
}

void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* code, SValue* result, VMBuffer* debug,
             const char* source)
{
    if (code == nullptr || code->m_pData == nullptr)
        return;
    if (code->m_Verified <= 0 && VM_Verify(code) >= 0)
    {
        VM_Error("Malformed bytecode at offset %d in %s", code->m_BadOffset, name ? name : "");
        return;
    }
    InstallErrorHooks();
    if (g_Host.trace)
        DebugConsole->Output("script = %s\n", name ? name : "");
    SVMRun run;
    StartRun(&run, name, code, debug, source, self, other);
    if (g_VMRuns.nestedRuns >= VM_MAX_NESTED_RUNS)
    {
        StackOverflow(&run);
        return;
    }
    SRunStorage& storage = g_RunStorage.levels[g_VMRuns.nestedRuns];
    TakeStorage(&run, &storage);
    ++g_VMRuns.nestedRuns;
    int32_t savedCount = g_Arguments.m_Count;
    SVMRun* outer = g_VMRuns.run;
    g_VMRuns.run = &run;
    run.locals = nullptr;
    VM_DecodeCheckEpoch();

    try
    {
        Execute(&run);
    }
    catch (...)
    {
        EndUnwound(&run, &storage, outer, savedCount);
        throw;
    }

    // An error or an overflow may leave script calls open: unwind them.
    while (!run.calls.empty())
        Return(&run, SValue_MakeReal(0));
    g_Arguments.m_Count = savedCount;
    if (result && run.sp > 0 && !run.exited && !run.stop && run.slots[run.sp - 1].type == VM_TYPE_VALUE)
    {
        SValue_Free(result);
        *result = run.slots[--run.sp].v;
    }
    Drop(&run, 0);
    GiveBackStorage(&run, &storage);
    if (run.locals)
        GiveBackLocals(run.locals);
    g_VMRuns.run = outer;
    --g_VMRuns.nestedRuns;
}
