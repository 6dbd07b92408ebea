#include "script/Exec/Code_Execute.h"

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "runtime/Runner/Runner_Main.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"

uint8_t Code_Execute(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    g_CompileErrorOccurred = false;
    if (code == nullptr)
        return 1;

    if (g_Runner.executeThroughVM)
    {
        switch (code->m_Kind)
        {
        case CODE_PROGRAM:
        case CODE_EXPRESSION:
            if (code->m_pCompiledEntry && code->m_pCompiledEntry->function)
                code->m_pCompiledEntry->Event()(self, other);
            else if (code->m_pCode)
                VM_Exec(code->m_pName, self, other, code->m_pCode, result, code->m_pDebugInfo, code->m_pVMText);
            return 1;
        case CODE_CONSTANT:
            if (result)
            {
                SValue_Free(result);
                SValue_Copy(result, &code->m_Constant);
            }
            return 1;
        default:
            return 1;
        }
    }

    if (!code->m_Compiled)
    {
        Code_Error_CompileCode(code, 0, "Internal Error: Executing non-compiled code->");
        return 0;
    }
    if (code->m_Kind == CODE_CONSTANT)
    {
        if (result)
        {
            SValue_Free(result);
            SValue_Copy(result, &code->m_Constant);
        }
        return 1;
    }
    if (self == nullptr || other == nullptr)
    {
        Code_Error_CompileCode(code, 0, "Internal Error: Executing code for nil instance.");
        return 0;
    }
    SValue scratch = SValue_MakeReal(0);
    if (result == nullptr)
        result = &scratch;
    SCodeExecContext context{self, other, nullptr, code};
    SValue_Free(result);
    int32_t status = code->m_Kind == CODE_EXPRESSION ? Code_Exec_Expression(&context, &code->m_Root, result)
                                                     : Code_Exec_Program(&context, &code->m_Root, result);
    Code_Exec_FreeLocals(&context);
    SValue_Free(&scratch);
    return status == -1 ? 0 : 1;
}

uint8_t Code_ExecuteReport(CInstance* self, CInstance* other, CCode* code, SValue* result)
{
    uint8_t ok = Code_Execute(self, other, code, result);
    if (!ok)
    {
        Code_Error_ShowRuntime(g_pCompileErrorText ? g_pCompileErrorText : "", false);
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
