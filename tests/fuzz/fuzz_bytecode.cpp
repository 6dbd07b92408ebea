// The VM over arbitrary bytes taken as code: every run ends, through an
// error or its end, without a crash or a block left behind. Errors only
// raise the flag (the evaluation mode), and the message pump ends runs that
// loop for too long. The code must run the same with every instruction
// taken the general way (as while the debugger steps), errors included, and
// with a breakpoint on an instruction the first byte picks. A word with the
// block opcode below stands for a few instructions of the forms the VM runs
// fused (a local or argument with a constant and its arithmetic, comparison
// and branch, stores to locals), that put texts and arrays in locals, or
// that call the scripts below, which random words rarely spell.
#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/GameData/GameData_View.h"
#include "core/Value/SValue.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"
#include "script/VM/VM.h"

namespace
{
int g_Pumps = 0;
void Pump()
{
    if (++g_Pumps > 64)
        VM_Error("fuzz: too many branches");
}

const char* const kTexts[] = {"", "text", "12.5"};
int g_Hits = 0;
void Pause()
{
    ++g_Hits;
}

// The argument slots as variables, so pushes of them decode to their own ops.
template <int N>
bool GetArgument(CInstance*, int32_t index, SValue* out)
{
    *out = SValue_MakeReal(0);
    SValue_GetArrayElement(out, &g_Arguments[N], index);
    return true;
}
template <int N>
bool SetArgument(CInstance*, int32_t index, SValue* value)
{
    Code_ArgumentWritten(N);
    SValue_SetArrayElement(&g_Arguments[N], value, index);
    return true;
}
template <int... N>
void AddArguments(std::integer_sequence<int, N...>)
{
    char name[16];
    ((std::snprintf(name, sizeof name, "argument%d", N), Variable_BuiltIn_Add(name, GetArgument<N>, SetArgument<N>)),
     ...);
}
int32_t g_ArgumentIds[4];

// Scripts the blocks call: they read and write argument slots past the ones
// passed, recurse, and loop over a local.
const char* const kScripts[][2] = {
    {"fz_twice", "argument1 = argument0 * 2; return argument1 + argument2"},
    {"fz_down", "if (argument0 > 0 && argument0 < 40) return fz_down(argument0 - 1, argument1) + 1; return argument1"},
    {"fz_text", "var s; s = argument0; argument3 = \"x\"; s += 1; return s"},
    {"fz_loop", "var i, s; s = 0; for (i = 0; i < argument0 && i < 20; i += 1) s += argument1; return s"},
};

// The script list as the game data holds it: texts with their length before
// them, records of name and text, and the list of records.
void LoadScripts()
{
    static std::vector<uint8_t> bytes(4, 0);  // offset 0 stands for none
    auto u32 = [](uint32_t v) {
        uint32_t at = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return at;
    };
    auto text = [&](const char* t) {
        u32(static_cast<uint32_t>(std::strlen(t)));
        uint32_t at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), t, t + std::strlen(t) + 1);
        while (bytes.size() % 4)
            bytes.push_back(0);
        return at;
    };
    std::vector<uint32_t> records;
    for (const auto& script : kScripts)
    {
        uint32_t name = text(script[0]), body = text(script[1]);
        records.push_back(u32(name));
        u32(body);
    }
    uint32_t list = u32(static_cast<uint32_t>(records.size()));
    for (uint32_t r : records)
        u32(r);
    static CGameDataView view(bytes.data(), bytes.size());
    if (!Script_Load(view, list, static_cast<uint32_t>(bytes.size()) - list) || !Script_Prepare())
    {
        std::fprintf(stderr, "fuzz_bytecode: the scripts do not load\n");
        std::abort();
    }
}

// ---- blocks: an opcode no instruction has; the word's other bits are
// kind 0-3, local a 4-6, local b 7-9, variant 10-15, constant 16-23 ----
constexpr uint32_t kBlockOpcode = 0x3E;
constexpr uint32_t kLocal = VM_REF_CONSTANT_INSTANCE | VM_REF_NO_INDEX;
constexpr int32_t kLocalInstance = -7;

uint32_t Word(uint32_t opcode, uint32_t t1, uint32_t t2, int32_t immediate)
{
    return opcode << 24 | t2 << 20 | t1 << 16 | static_cast<uint16_t>(immediate);
}

struct SBlockWriter
{
    std::vector<uint8_t>& out;
    uint32_t a, b, variant;
    int32_t k;

    int32_t Words() const { return static_cast<int32_t>(out.size() / 4); }
    void Put(uint32_t word)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &word, 4);
        out.insert(out.end(), bytes, bytes + 4);
    }
    void PushLocal(uint32_t id)
    {
        Put(Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocalInstance));
        Put(kLocal | id);
    }
    void PopLocal(uint32_t t2, uint32_t id)
    {
        Put(Word(VM_POP, VM_TYPE_VALUE, t2, kLocalInstance));
        Put(kLocal | id);
    }
    // Local a, or an argument slot read unqualified or through self.
    void PushSource()
    {
        if (variant & 16)
        {
            Put(Word(VM_PUSH, VM_TYPE_VALUE, 0, (a & 4) ? -1 : -6));
            Put(kLocal | static_cast<uint32_t>(g_ArgumentIds[a & 3]));
        }
        else
            PushLocal(a);
    }
    void PushConstant(int32_t value)
    {
        if (variant & 8)
        {
            Put(Word(VM_PUSH, VM_TYPE_INT, 0, 0));
            Put(static_cast<uint32_t>(value));
        }
        else
            Put(Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, value));
    }
    uint32_t Arith() const
    {
        static const uint32_t kArith[] = {VM_ADD, VM_SUB, VM_MUL, VM_DIV};
        return kArith[variant & 3];
    }
    uint32_t Compare() const { return VM_SLT + (variant & 7) % 6; }
    // A branch on the comparison past a store of k to local b.
    void BranchPastStore()
    {
        Put(Word(variant & 32 ? VM_BT : VM_BF, 0, 0, 0) | 4);
        Put(Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, k));
        PopLocal(VM_TYPE_INT, b);
    }

    void Write(uint32_t kind)
    {
        switch (kind % 11)
        {
        case 0:  // a number, or local b, into local a
            if (variant & 16)
            {
                PushLocal(b);
                PopLocal(VM_TYPE_VALUE, a);
            }
            else if (variant & 32)
            {
                double d = k + 0.25;
                uint32_t halves[2];
                std::memcpy(halves, &d, 8);
                Put(Word(VM_PUSH, VM_TYPE_DOUBLE, 0, 0));
                Put(halves[0]);
                Put(halves[1]);
                PopLocal(VM_TYPE_DOUBLE, a);
            }
            else
            {
                PushConstant(k);
                PopLocal(VM_TYPE_INT, a);
            }
            break;
        case 1:  // a text into local a
            Put(Word(VM_PUSH, VM_TYPE_STRING, 0, 0));
            Put(variant % 3);
            PopLocal(VM_TYPE_STRING, a);
            break;
        case 2:  // an array element of local a
            PushConstant(k);
            Put(Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, static_cast<int32_t>(variant & 3)));
            Put(Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocalInstance));
            Put(VM_REF_CONSTANT_INSTANCE | a);
            break;
        case 3:  // source op k, stored to local b
            PushSource();
            PushConstant(k);
            Put(Word(Arith(), VM_TYPE_INT, VM_TYPE_VALUE, 0));
            PopLocal(VM_TYPE_VALUE, b);
            break;
        case 4:  // source op k, returned or dropped
            PushSource();
            PushConstant(k);
            Put(Word(Arith(), VM_TYPE_INT, VM_TYPE_VALUE, 0));
            Put(Word(variant & 32 ? VM_RET : VM_POPZ, VM_TYPE_VALUE, 0, 0));
            break;
        case 5:  // source compared with k, and a branch on it
            PushSource();
            PushConstant(k);
            Put(Word(Compare(), VM_TYPE_INT, VM_TYPE_VALUE, 0));
            BranchPastStore();
            break;
        case 6:  // a = 0; do a += 1 while a < k
        {
            Put(Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0));
            PopLocal(VM_TYPE_INT, a);
            int32_t loop = Words();
            PushLocal(a);
            Put(Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1));
            Put(Word(VM_ADD, VM_TYPE_INT, VM_TYPE_VALUE, 0));
            PopLocal(VM_TYPE_VALUE, a);
            PushLocal(a);
            PushConstant(k & 31);
            Put(Word(VM_SLT, VM_TYPE_INT, VM_TYPE_VALUE, 0));
            Put(Word(VM_BT, 0, 0, 0) | ((loop - Words()) & 0xFFFFFF));
            break;
        }
        case 7:  // source op local b, stored to a local
            PushSource();
            PushLocal(b);
            Put(Word(Arith(), VM_TYPE_VALUE, VM_TYPE_VALUE, 0));
            PopLocal(VM_TYPE_VALUE, variant & 32 ? a : b);
            break;
        case 8:  // source compared with local b, and a branch on it
            PushSource();
            PushLocal(b);
            Put(Word(Compare(), VM_TYPE_VALUE, VM_TYPE_VALUE, 0));
            BranchPastStore();
            break;
        case 10:  // a script call on locals a and b, its result stored or returned
        {
            uint32_t argc = 1 + (variant & 3);
            for (uint32_t n = argc; n-- > 0;)
                PushLocal(n % 2 ? b : a);
            Put(Word(VM_CALL, VM_TYPE_INT, 0, static_cast<int32_t>(argc)));
            Put(static_cast<uint32_t>(FUNCTION_SCRIPT_BASE + (k & 3)));
            if (variant & 32)
                Put(Word(VM_RET, VM_TYPE_VALUE, 0, 0));
            else
                PopLocal(VM_TYPE_VALUE, a);
            break;
        }
        default:  // k or a text into an argument slot
            if (variant & 32)
            {
                Put(Word(VM_PUSH, VM_TYPE_STRING, 0, 0));
                Put(variant % 3);
            }
            else
                PushConstant(k);
            Put(Word(VM_POP, VM_TYPE_VALUE, variant & 32 ? VM_TYPE_STRING : VM_TYPE_INT, (a & 4) ? -1 : -6));
            Put(kLocal | static_cast<uint32_t>(g_ArgumentIds[a & 3]));
            break;
        }
    }
};

// The input's code with its block words written out; other instructions
// (and a cut-off tail) stay as they are.
std::vector<uint8_t> Expand(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    size_t at = 0;
    while (at + 4 <= size)
    {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        if (VM_Opcode(word) == kBlockOpcode)
        {
            SBlockWriter writer{out, (word >> 4) & 7, (word >> 7) & 7, (word >> 10) & 63,
                                static_cast<int8_t>(word >> 16)};
            writer.Write(word & 15);
            at += 4;
            continue;
        }
        size_t length = std::min(size - at, static_cast<size_t>(VM_InstructionSize(data, static_cast<int32_t>(at))));
        out.insert(out.end(), data + at, data + at + length);
        at += length;
    }
    out.insert(out.end(), data + at, data + size);
    return out;
}

// The run's result and whether it failed.
struct SOutcome
{
    bool failed;
    bool text;
    double real;
    std::string chars;
};

bool SameResult(const SOutcome& x, const SOutcome& y)
{
    return x.text == y.text && x.chars == y.chars && (x.real == y.real || x.real != x.real);
}

// general: every instruction through the general path instead of the
// decoded ops. The branch count starts again so the pump ends both runs
// at the same branch.
SOutcome RunOnce(VMBuffer* code, bool general = false)
{
    g_Pumps = 0;
    g_VMBranches.count = 0;
    g_ErrorOccurred = false;
    if (CVariableList* globals = Variable_GlobalList())
        globals->Clear();  // each run starts from the same state
    for (SValue& argument : g_Arguments)
    {
        SValue_Free(&argument);
        argument = SValue_MakeReal(0);
    }
    SValue result = SValue_MakeReal(0);
    g_VMStepPending.on = general;
    VM_Exec("fuzz", nullptr, nullptr, code, &result, nullptr, nullptr);
    g_VMStepPending.on = false;
    SOutcome outcome{g_ErrorOccurred, SValue_IsString(&result), SValue_IsReal(&result) ? result.real : 0,
                     SValue_AsText(&result)};
    SValue_Free(&result);
    Code_Error_Reset();
    return outcome;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        VM_Host().pumpMessages = Pump;
        VM_Host().pauseLoop = Pause;
        VM_InitBreakpoints();
        VM_SetEvaluating(true);
        Variable_InitGlobals();
        AddArguments(std::make_integer_sequence<int, CODE_ARGUMENT_COUNT>());
        for (int n = 0; n < 4; ++n)
        {
            char name[16];
            std::snprintf(name, sizeof name, "argument%d", n);
            g_ArgumentIds[n] = Variable_BuiltIn_Find(name);
        }
        Code_Constant_Init(false);
        Code_SetExecuteThroughVM(true);
        LoadScripts();
    }
    if (size < 1 || size > 4096)
        return 0;
    int pick = data[0];
    std::vector<uint8_t> bytes = Expand(data + 1, size - 1);
    const std::vector<uint8_t> original = bytes;
    VMBuffer code(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    code.m_ppTexts = const_cast<const char**>(kTexts);
    code.m_TextCount = 3;
    SOutcome plain = RunOnce(&code);
    SOutcome general = RunOnce(&code, true);
    if (plain.failed != general.failed || (!plain.failed && !SameResult(plain, general)))
        __builtin_trap();  // the decoded ops and the general path disagree

    // A breakpoint on the picked instruction start, when the code is sound.
    int32_t at = 0;
    if (VM_Verify(&code) < 0)
        for (int k = 0; k < pick && at < code.m_Size; ++k)
            at += VM_InstructionSize(code.m_pData, at);
    g_Hits = 0;
    if (at < code.m_Size && VM_SetBreakpoint(&code, at) >= 0)
    {
        SOutcome broken = RunOnce(&code);
        if (bytes != original)
            __builtin_trap();  // the game data's bytes were written
        // Runs cut short by the pump may stop at another place.
        if (!plain.failed && !broken.failed && !SameResult(plain, broken))
            __builtin_trap();
        VM_ClearBreakpoint(&code, at);
    }
    code.m_ppTexts = nullptr;
    return 0;
}
