#include "script/Exec/Code_Execute.h"

#include <cstring>
#include <exception>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Value/SValue.h"
#include "core/Variable/Code_Variable.h"
#include "platform/dialogs/Dialogs.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Tree/Code_ExecStack.h"
#include "script/Exec/Tree/Code_ExecTree.h"
#include "script/VM/VM.h"

namespace
{
// Installed at start-up, so it outlives every run.
SExecHost g_ExecHost;

// The native stack of the tree runs: where the stack in use began, how much
// of it they may take and whether it is the deep stack.
struct STreeStack
{
    const char* base = nullptr;
    long budget = CODE_EXEC_STACK_BUDGET;
    bool deep = false;
};

// The engine chosen for text code, the tree runs' stack, how many of them
// are open, and whether the last overflow was already reported.
struct SExecuteState
{
    bool throughVM = true;
    STreeStack stack;
    int32_t treeRuns = 0;
    bool overflowed = false;
    // The innermost open tree run, and the self of a tree failure while it
    // is reported (its run has ended by then).
    SCodeExecContext* treeContext = nullptr;
    CInstance* reportedSelf = nullptr;
};
TLayerState<SExecuteState> g_Execute(EStateLayer::Script, "execute");

// Room kept free at the end of the deep stack for what the overflow report
// itself needs (a message box).
constexpr long kDeepStackMargin = 8L * 1024 * 1024;

// Native code and bytecode run as they are, whatever engine is chosen.
[[gnu::always_inline]] inline void RunCompiled(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    if (code->m_pCompiledEntry && code->m_pCompiledEntry->function)
        code->m_pCompiledEntry->Event()(self, other);
    else if (code->m_pCode)
        VM_Exec(code->m_pName, self, other, code->m_pCode, result, code->m_pDebugInfo, code->m_pVMText);
}

void CopyConstant(CCode* code, SValue* result)
{
    if (result)
    {
        SValue_Free(result);
        SValue_Copy(result, &code->m_Constant);
    }
}

// A tree run's end, also when an exception unwinds through it (a test's
// catcher of the process's end throws from a fatal error or a quit): its
// locals freed, the outer run current again and the count of open runs
// back down, so the next run starts from the stack it is on.
void EndTreeRun(SCodeExecContext* context, SCodeExecContext* outer, SValue* scratch)
{
    g_Execute.treeContext = outer;
    Code_Exec_FreeLocals(context);
    SValue_Free(scratch);
    --g_Execute.treeRuns;
}

uint8_t RunTreeHere(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    ++g_Execute.treeRuns;
    SValue scratch = SValue_MakeReal(0);
    if (result == nullptr)
        result = &scratch;
    SCodeExecContext context{self, other, nullptr, code};
    SCodeExecContext* outer = g_Execute.treeContext;
    g_Execute.treeContext = &context;
    SValue_Free(result);
    int32_t status;
    try
    {
        status = code->m_Kind == CODE_EXPRESSION ? Code_Exec_Expression(&context, &code->m_Root, result)
                                                 : Code_Exec_Program(&context, &code->m_Root, result);
    }
    catch (...)
    {
        EndTreeRun(&context, outer, &scratch);
        throw;
    }
    EndTreeRun(&context, outer, &scratch);
    return status == EXEC_ERROR ? 0 : 1;
}

struct SDeepRun
{
    CInstance* self;
    CInstance* other;
    CCode* code;
    SValue* result;
    uint8_t status;
    // An exception cannot unwind past the deep stack's entry: it is caught
    // there and thrown again on the caller's stack.
    std::exception_ptr unwound;
};

void RunDeep(void* user, const char* top, size_t size)
{
    auto* run = static_cast<SDeepRun*>(user);
    STreeStack saved = g_Execute.stack;
    g_Execute.stack.base = top;
    g_Execute.stack.budget = static_cast<long>(size) - kDeepStackMargin;
    g_Execute.stack.deep = true;
    try
    {
        run->status = RunTreeHere(run->self, run->other, run->code, run->result);
    }
    catch (...)
    {
        run->unwound = std::current_exception();
    }
    g_Execute.stack = saved;
}

uint8_t RunTree(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    char marker = 0;
    if (g_Execute.treeRuns == 0)
    {
        g_Execute.stack.base = &marker;
        g_Execute.stack.budget = CODE_EXEC_STACK_BUDGET;
        g_Execute.stack.deep = false;
    }
    else if (!g_Execute.stack.deep && g_Execute.stack.base - &marker > CODE_EXEC_STACK_BUDGET / 2)
    {
        // Deep enough to matter: the rest of the recursion goes on the deep
        // stack, so the tree nests scripts as deep as the VM does.
        SDeepRun run{self, other, code, result, 0, nullptr};
        if (Code_Exec_RunOnDeepStack(RunDeep, &run))
        {
            if (run.unwound)
                std::rethrow_exception(run.unwound);
            return run.status;
        }
    }
    return RunTreeHere(self, other, code, result);
}
}  // namespace

SExecHost& Code_Exec_Host()
{
    return g_ExecHost;
}

bool Code_Exec_StackLeft(SCodeExecContext* context, const SCodeNode* node)
{
    // Script calls nest as deep as on the VM: the event's own run and
    // VM_MAX_CALL_DEPTH calls below it.
    char marker = 0;
    if (g_Execute.stack.base == nullptr ||
        (g_Execute.stack.base - &marker < g_Execute.stack.budget && g_Execute.treeRuns <= VM_MAX_CALL_DEPTH + 1))
        return true;
    if (!g_Execute.overflowed)
    {
        const char* name = context->code && context->code->m_pName ? context->code->m_pName : "";
        Dialog_MessageBox(name, "Stack overflow...", 0);
        g_Execute.overflowed = true;
    }
    Code_Exec_Fail(context, node, "Stack overflow...");
    return false;
}

void Code_SetExecuteThroughVM(bool throughVM)
{
    g_Execute.throughVM = throughVM;
}

bool Code_ExecuteThroughVM()
{
    return g_Execute.throughVM;
}

uint8_t Code_Execute(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    g_CompileErrorOccurred = false;
    if (g_Execute.treeRuns == 0)
        g_Execute.overflowed = false;
    if (code == nullptr)
        return 1;

    if (g_Execute.throughVM)
    {
        switch (code->m_Kind)
        {
        case CODE_PROGRAM:
        case CODE_EXPRESSION: RunCompiled(self, other, code, result); return 1;
        case CODE_CONSTANT: CopyConstant(code, result); return 1;
        default: return 1;
        }
    }

    if (!code->m_Compiled)
    {
        Code_Error_CompileCode(code, 0, "Internal Error: Executing non-compiled code->");
        return 0;
    }
    if (code->m_Kind == CODE_CONSTANT)
    {
        CopyConstant(code, result);
        return 1;
    }
    if ((code->m_pCompiledEntry && code->m_pCompiledEntry->function) || code->m_pCode)
    {
        RunCompiled(self, other, code, result);
        return 1;
    }
    if (self == nullptr || other == nullptr)
    {
        Code_Error_CompileCode(code, 0, "Internal Error: Executing code for nil instance.");
        return 0;
    }
    return RunTree(self, other, code, result);
}

void Code_FetchPlace(const SExecEach* each, const CInstance* instance)
{
    if (instance == nullptr)
        return;
    const CVariableList* list;
    std::memcpy(&list, reinterpret_cast<const char*>(instance) + each->listAt, sizeof list);
    if (list == nullptr)
        return;
    if (const char* place = static_cast<const char*>(list->PlaceOf(*each->selfPlace)))
    {
        __builtin_prefetch(place);
        __builtin_prefetch(place + 64);
    }
}

void Code_ExecuteEach(CCode* code, SExecEach* each)
{
    if (code != nullptr && g_Execute.throughVM && (code->m_Kind == CODE_PROGRAM || code->m_Kind == CODE_EXPRESSION))
    {
        if (code->m_pCompiledEntry && code->m_pCompiledEntry->function)
        {
            CompiledEventProc event = code->m_pCompiledEntry->Event();
            while (CInstance* self = Code_NextOfEach(each))
            {
                g_CompileErrorOccurred = false;
                event(self, self);
            }
            return;
        }
        if (code->m_pCode)
        {
            VM_ExecEach(code->m_pName, code->m_pCode, code->m_pDebugInfo, code->m_pVMText, each);
            return;
        }
    }
    if (code == nullptr || g_Execute.throughVM)
    {
        // Nothing to run (an empty event, a constant): each instance is
        // taken all the same, as Code_Execute would do nothing for it.
        g_CompileErrorOccurred = false;
        if (g_Execute.treeRuns == 0)
            g_Execute.overflowed = false;
        while (Code_NextOfEach(each))
        {
        }
        return;
    }
    while (CInstance* self = Code_NextOfEach(each))
    {
        SValue result = SValue_MakeReal(0.0);
        Code_ExecuteReport(self, self, code, &result);
        SValue_Free(&result);
    }
}

bool Code_Exec_Overflowed()
{
    return g_Execute.overflowed;
}

CVariableList* Code_Exec_ErrorSelfVariables()
{
    CInstance* self = g_Execute.reportedSelf;
    if (self == nullptr)
        self = g_Execute.treeContext ? g_Execute.treeContext->self : VM_RunningSelf();
    CVariableList* (*variablesOf)(CInstance*) = Variable_Host().variablesOf;
    return self && variablesOf ? variablesOf(self) : nullptr;
}

uint8_t Code_ExecuteReport(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    uint8_t ok = Code_Execute(self, other, code, result);
    if (!ok)
    {
        // An overflow was already shown in its own box.
        if (!g_Execute.overflowed)
        {
            // A report that ends the process may unwind through here.
            CInstance* outer = g_Execute.reportedSelf;
            g_Execute.reportedSelf = self;
            try
            {
                Code_Error_ShowRuntime(g_pCompileErrorText ? g_pCompileErrorText : "", false);
            }
            catch (...)
            {
                g_Execute.reportedSelf = outer;
                throw;
            }
            g_Execute.reportedSelf = outer;
        }
        g_CompileErrorOccurred = false;
    }
    return ok;
}

uint8_t Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    uint8_t ok = Code_Execute(self, other, code, result);
    if (!ok && result)
        SValue_SetString(result, "ERROR");
    return ok;
}
