/*
 * Maps variable ids to the place their values live. Ids below VARIABLE_BUILTIN_LIMIT index a fixed
 * table of getters and setters, while named ids start at VARIABLE_NAMED_BASE and stand for
 * positions in a growing table of names, with the values held in a CVariableList: an instance's,
 * found through the host hooks, or the global one. The declared flags are indexed by the same
 * position as the names. A layer reset drops the global list and the flags but keeps both tables,
 * so ids stay good from one run to the next. Access through a target is passed to the host.
 */
#include "core/Variable/Code_Variable.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Text/TextUtil.h"
#include "core/Variable/CVariableList.h"

namespace
{
// The tables of names, filled at start-up: compiled code holds the ids, so
// they serve every run of the process.
struct SVariableTables
{
    SBuiltinVariable builtIns[VARIABLE_BUILTIN_MAX] = {};
    int32_t builtInCount = 0;
    uint32_t builtInGeneration = 0;  // changes with every entry added or the table emptied
    // The variable-name table.
    char** names = nullptr;
    int32_t nameCount = 0;
    int32_t nameCapacity = 0;
};
constinit SVariableTables g_VariableTables;

void SetDeclaredCount(int32_t n);

// The globals of a run.
struct SGlobalVariableState
{
    CVariableList* globals = nullptr;

    void Reset()
    {
        delete globals;
        globals = nullptr;
        SetDeclaredCount(0);
    }
};
TLayerState<SGlobalVariableState> g_GlobalVariables(EStateLayer::Core, "global variables");
}  // namespace

constinit SDeclaredGlobals g_DeclaredGlobals;

namespace
{

constexpr int32_t DECLARED_INITIAL = 10000;
constexpr int32_t DECLARED_STEP = 1000;

SVariableHost g_Host;

// Resizes the flags to n, keeping the old entries; 0 or less frees them. The tally in declared is
// reset only on that path, so a caller that shrinks or replaces the flags goes through 0 first,
// while plain growth adds zeros and leaves the tally right.
void SetDeclaredCount(int32_t n)
{
    if (n <= 0)
    {
        MEM_FREE(g_DeclaredGlobals.flags);
        g_DeclaredGlobals.flags = nullptr;
        g_DeclaredGlobals.count = 0;
        g_DeclaredGlobals.declared = 0;
        return;
    }
    g_DeclaredGlobals.flags = static_cast<uint8_t*>(MEM_REALLOC(g_DeclaredGlobals.flags, static_cast<size_t>(n)));
    // Clears only the new tail: growing from 10000 to 11000 zeroes bytes 10000 to 10999.
    if (n > g_DeclaredGlobals.count)
        std::memset(g_DeclaredGlobals.flags + g_DeclaredGlobals.count, 0, static_cast<size_t>(n - g_DeclaredGlobals.count));
    g_DeclaredGlobals.count = n;
}

}  // namespace

SVariableHost& Variable_Host()
{
    return g_Host;
}

bool Variable_UnsetReadsFail()
{
    return g_Host.unsetReadsFail && g_Host.unsetReadsFail();
}

// ---- built-in variable table ----

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetProc getter, BuiltinVariableSetProc setter)
{
    if (g_VariableTables.builtInCount >= VARIABLE_BUILTIN_MAX)
    {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    // The slot's position becomes the variable's id, so the order of these calls decides the ids.
    SBuiltinVariable& e = g_VariableTables.builtIns[g_VariableTables.builtInCount++];
    ++g_VariableTables.builtInGeneration;
    // The slot's old name block is reused when it is large enough.
    String_Set(&e.name, name ? name : "");
    e.getter = getter;
    e.setter = setter;
    e.canSet = setter != nullptr;
    e.field = SBuiltinField{BUILTIN_FIELD_NONE, false, -1, -1};
}

void Variable_BuiltIn_SetField(int32_t index, SBuiltinField field)
{
    if (index < 0 || index >= g_VariableTables.builtInCount)
        return;
    g_VariableTables.builtIns[index].field = field;
    ++g_VariableTables.builtInGeneration;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (!name)
        return -1;
    // Exact, case-sensitive match; the first entry wins if a name was added twice.
    for (int32_t i = 0; i < g_VariableTables.builtInCount; ++i)
        if (g_VariableTables.builtIns[i].name && std::strcmp(g_VariableTables.builtIns[i].name, name) == 0)
            return i;
    return -1;
}

const char* Variable_BuiltIn_Name(int32_t index)
{
    if (index < 0 || index >= g_VariableTables.builtInCount)
        return "<unknown built-in variable>";
    return g_VariableTables.builtIns[index].name;
}

int32_t Variable_BuiltIn_Count()
{
    return g_VariableTables.builtInCount;
}

uint32_t Variable_BuiltIn_Generation()
{
    return g_VariableTables.builtInGeneration;
}

const SBuiltinVariable* Variable_BuiltIn_Get(int32_t index)
{
    return (index >= 0 && index < g_VariableTables.builtInCount) ? &g_VariableTables.builtIns[index] : nullptr;
}

// ---- variable-name table ----

int32_t Code_Variable_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < g_VariableTables.nameCount; ++i)
        if (std::strcmp(g_VariableTables.names[i], name) == 0)
            return VARIABLE_NAMED_BASE + i;
    return -1;
}

int32_t Code_Variable_Add(const char* name)
{
    if (!name)
        name = "";
    int32_t id = Code_Variable_Find(name);
    if (id >= 0)
        return id;
    if (g_VariableTables.nameCount == g_VariableTables.nameCapacity)
    {
        // Room doubles from 16 to 32 to 64, so adding many names moves the pointers seldom.
        g_VariableTables.nameCapacity = g_VariableTables.nameCapacity < 16 ? 16 : g_VariableTables.nameCapacity * 2;
        g_VariableTables.names = static_cast<char**>(MEM_REALLOC(g_VariableTables.names, sizeof(char*) * static_cast<size_t>(g_VariableTables.nameCapacity)));
    }
    // The table holds its own copy, and names are only appended, so an id keeps its name and
    // callers may free theirs.
    g_VariableTables.names[g_VariableTables.nameCount] = MEM_STRDUP(name);
    // Uses the count before raising it: the first name gets 100000, the second 100001.
    return VARIABLE_NAMED_BASE + g_VariableTables.nameCount++;
}

int32_t Code_Variable_GetId(const char* name)
{
    // A built-in hides a named variable of the same spelling, as the name is added only when the
    // built-in search fails.
    int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Code_Variable_Add(name);
}

const char* Code_Variable_GetName(int32_t id)
{
    // Ids from 10000 to 99999 belong to neither table and get the built-in fallback text here.
    if (id < VARIABLE_NAMED_BASE)
        return Variable_BuiltIn_Name(id);
    int32_t i = id - VARIABLE_NAMED_BASE;
    return i < g_VariableTables.nameCount ? g_VariableTables.names[i] : "<unknown variable>";
}

int32_t Code_Variable_Count()
{
    return g_VariableTables.nameCount;
}

// ---- access through an instance ----

bool Variable_GetValue(CInstance* instance, int32_t id, int32_t arrayIndex, SValue* result)
{
    if (id < VARIABLE_BUILTIN_LIMIT)
    {
        // Ids below the limit only come from the table; one outside it reads
        // as a failed read rather than calling through nothing.
        const SBuiltinVariable* e = Variable_BuiltIn_Get(id);
        if (!e || !e->getter)
        {
            SValue_SetReal(result, 0.0);
            return false;
        }
        return e->getter(instance, arrayIndex, result);
    }
    CVariableList* vars = (instance && g_Host.variablesOf) ? g_Host.variablesOf(instance) : nullptr;
    if (!vars)
    {
        SValue_SetReal(result, 0.0);
        return false;
    }
    return vars->GetVar(id, arrayIndex, result);
}

bool Variable_SetValue(CInstance* instance, int32_t id, int32_t arrayIndex, SValue* value)
{
    if (id < VARIABLE_BUILTIN_LIMIT)
    {
        const SBuiltinVariable* e = Variable_BuiltIn_Get(id);
        if (!e || !e->canSet || !e->setter)
            return false;
        return e->setter(instance, arrayIndex, value);
    }
    CVariableList* vars = (instance && g_Host.variablesOf) ? g_Host.variablesOf(instance) : nullptr;
    if (!vars)
        return false;
    vars->SetVar(id, arrayIndex, value);
    return true;
}

// ---- globals ----

void Variable_InitGlobals()
{
    delete g_GlobalVariables.globals;
    g_GlobalVariables.globals = new CVariableList();
    // Going through 0 first wipes the flags and the tally; resizing straight to 10000 would keep
    // the old declarations.
    SetDeclaredCount(0);
    SetDeclaredCount(DECLARED_INITIAL);
}

CVariableList* Variable_GlobalList()
{
    return g_GlobalVariables.globals;
}

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, SValue* result)
{
    // Made on first use, so globals work after a reset even before Variable_InitGlobals has run.
    if (!g_GlobalVariables.globals)
        g_GlobalVariables.globals = new CVariableList();
    return g_GlobalVariables.globals->GetVar(id, arrayIndex, result);
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, SValue* value)
{
    if (!g_GlobalVariables.globals)
        g_GlobalVariables.globals = new CVariableList();
    g_GlobalVariables.globals->SetVar(id, arrayIndex, value);
}

SVariableNode* Variable_DeclareGlobal(int32_t id)
{
    if (id < VARIABLE_NAMED_BASE)
        return nullptr;
    int32_t i = id - VARIABLE_NAMED_BASE;
    if (i >= g_DeclaredGlobals.count)
    {
        int32_t n = g_DeclaredGlobals.count;
        // Grows in whole steps until i fits: id 110500 gives i 10500, so a count of 10000 becomes
        // 11000.
        while (n <= i)
            n += DECLARED_STEP;
        SetDeclaredCount(n);
    }
    // Only a flag that was clear counts, so declaring a global twice leaves the tally equal to the
    // flags set, which Variable_GlobalIsDefined relies on to skip the lookup at 0.
    if (g_DeclaredGlobals.flags[i] == 0)
        ++g_DeclaredGlobals.declared;
    g_DeclaredGlobals.flags[i] = 1;
    if (!g_GlobalVariables.globals)
        g_GlobalVariables.globals = new CVariableList();
    return g_GlobalVariables.globals->FindOrAdd(id);
}

int32_t Variable_DeclaredFlagCount()
{
    return g_DeclaredGlobals.count;
}

void Variable_SetDeclaredFlags(const uint8_t* flags, int32_t n)
{
    // Starts from nothing, so no old flag or tally survives; a null flags with n above 0 leaves n
    // cleared entries.
    SetDeclaredCount(0);
    SetDeclaredCount(n);
    if (n > 0 && flags)
    {
        std::memcpy(g_DeclaredGlobals.flags, flags, static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            g_DeclaredGlobals.declared += flags[i] != 0;
    }
}

// Leaves the variable-name table alone, so named ids still resolve afterwards; the built-in table
// has to be filled again before its ids work.
void Variable_Free()
{
    for (int32_t i = 0; i < VARIABLE_BUILTIN_MAX; ++i)
    {
        MEM_FREE(g_VariableTables.builtIns[i].name);
        g_VariableTables.builtIns[i] = SBuiltinVariable{};
    }
    g_VariableTables.builtInCount = 0;
    // Raised rather than set back to 0, so a lookup remembered from before the emptying does not
    // match by chance.
    ++g_VariableTables.builtInGeneration;
    delete g_GlobalVariables.globals;
    g_GlobalVariables.globals = nullptr;
    SetDeclaredCount(0);
}

// Overwrites the pointer without freeing it, so it must run while no flags block is held.
void Variable_DeclaredFlags_Construct()
{
    g_DeclaredGlobals.flags = nullptr;
    g_DeclaredGlobals.count = 0;
    g_DeclaredGlobals.declared = 0;
}

void Variable_DeclaredFlags_Release()
{
    SetDeclaredCount(0);
}

// The start-up and shutdown entries.
void Variable_CreateGlobalList()
{
    Variable_InitGlobals();
}

void Variable_FreeAll()
{
    Variable_Free();
}

// ---- access through a target ----

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* result)
{
    // Without a hook this is false and result is left untouched.
    return g_Host.getOnTarget && g_Host.getOnTarget(target, id, arrayIndex, result);
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* value)
{
    return g_Host.setOnTarget && g_Host.setOnTarget(target, id, arrayIndex, value);
}

bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, SValue* result)
{
    return g_Host.getSlotOnTarget && g_Host.getSlotOnTarget(target, slot, arrayIndex, result);
}

bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, SValue* value)
{
    return g_Host.setSlotOnTarget && g_Host.setSlotOnTarget(target, slot, arrayIndex, value);
}
