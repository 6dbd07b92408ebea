/*
 * Maps names to function ids and ids to argument counts, with scripts and extension functions
 * numbered from their own bases and built-ins below both.
 */
#include "script/Function/Function_Find.h"

#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

bool Code_Function_Find(const char* name, int32_t* id)
{
    int32_t dummy;
    if (!id)
        id = &dummy;
    *id = -1;
    if (!name || !*name)
        return false;
    int32_t script = Script_Find(name);
    if (script >= 0)
    {
        *id = FUNCTION_SCRIPT_BASE + script;
        return true;
    }
    int32_t ext = Extension_FindFunction(name);
    if (ext >= 0)
    {
        *id = FUNCTION_EXTENSION_BASE + ext;
        return true;
    }
    *id = Code_Function_FindBuiltin(name);
    return *id >= 0;
}

int32_t Code_Function_GetArgCount(int32_t id)
{
    // Extension ids must be tested first, because they would also pass the script test below.
    if (id >= FUNCTION_EXTENSION_BASE)
        return Extension_GetArgCount(id - FUNCTION_EXTENSION_BASE);
    if (id >= FUNCTION_SCRIPT_BASE)
        return -1;
    return Code_Function_GetBuiltinArgCount(id);
}
