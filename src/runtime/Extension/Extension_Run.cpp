// An extension file's init and final functions run with a scratch instance
// as self and other.
#include "runtime/Extension/Extension_Run.h"

#include <cstdio>

#include "core/Error/Code_Error.h"
#include "core/Value/SValue.h"
#include "runtime/Instance/CInstance.h"
#include "script/Extension/Extension_Main.h"
#include "script/External/External.h"
#include "script/Script/Script_Main.h"

namespace
{
// Goes through packages and their files in ascending index order and stops at the first failure,
// so files after a failed one are not run. The flag picks which of the two names is read from each
// file; the rest of the path is shared.
bool RunFileFunctions(bool init)
{
    for (int32_t p = 0; p < Extension_PackageCount(); ++p)
    {
        CExtensionPackage* package = Extension_GetPackage(p);
        if (package == nullptr)
            continue;
        for (int32_t f = 0; f < package->m_FileCount; ++f)
        {
            CExtensionFile* file = package->m_Files[f];
            const char* name = init ? file->m_pInitName : file->m_pFinalName;
            // A file without a name for this phase counts as success and is skipped before any
            // instance is made.
            if (name == nullptr || name[0] == '\0')
                continue;
            CInstance* scratch = new CInstance(0.0f, 0.0f, 0, 0, false);
            bool ok = true;
            // A script is looked up first, so it wins over a package function of the same name.
            int32_t script = Script_Find(name);
            if (script >= 0)
            {
                SValue result = SValue_MakeReal(0);
                if (!Script_Execute(script, scratch, scratch, 0, &result, nullptr))
                {
                    Code_Error_Show(g_pCompileErrorText ? g_pCompileErrorText : "", true);
                    // Only noted here, not returned, so the result is freed and the scratch
                    // instance deleted before the walk ends.
                    ok = false;
                }
                SValue_Free(&result);
            }
            else if (CExtensionFunction* function = package->FindFunctionByName(name))
            {
                int32_t id = function->m_Id;
                // A function of any other call kind is not run, and ok stays true.
                if (Extension_CallKind(id) == EXTENSION_CALL_DLL)
                {
                    SValue result = SValue_MakeReal(0);
                    DLL_Call(Extension_DllHandle(id), 0, nullptr, &result);
                    SValue_Free(&result);
                }
            }
            else
            {
                char message[512];
                // A long name is cut to fit the buffer, which stays terminated.
                std::snprintf(message, sizeof message,
                              init ? "Could not locate initialization function %s" : "Could not locate finalization function %s",
                              name);
                Code_Error_Show(message, true);
                ok = false;
            }
            delete scratch;
            if (!ok)
                return false;
        }
    }
    return true;
}
}  // namespace

bool Extension_RunInit()
{
    return RunFileFunctions(true);
}

bool Extension_RunFinal()
{
    // Files are visited in the same order as for init, not in reverse.
    return RunFileFunctions(false);
}
