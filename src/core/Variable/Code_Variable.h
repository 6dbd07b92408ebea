// Variables by id: the built-in variable table (ids 0..9999), the table of
// variable names (ids from 100000), access through an instance or a target
// number, and the global variables with their declared-globals flags.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/Value/SValue.h"

class CInstance;
class CVariableList;
struct SVariableNode;

constexpr int32_t VARIABLE_BUILTIN_LIMIT = 10000;  // ids below are built-ins
constexpr int32_t VARIABLE_NAMED_BASE = 100000;    // first id of a named variable
constexpr int32_t VARIABLE_BUILTIN_MAX = 500;      // entries of the built-in table

// Instance codes.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
constexpr int32_t TARGET_UNQUALIFIED = -6;
constexpr int32_t TARGET_LOCAL = -7;
constexpr int32_t TARGET_INSTANCE_BASE = 100000;  // ids of instances

// ---- built-in variable table ----
using BuiltinVariableGetProc = bool (*)(CInstance* self, int32_t arrayIndex, SValue* value);
using BuiltinVariableSetProc = bool (*)(CInstance* self, int32_t arrayIndex, SValue* value);

// A built-in that is one number field of the instance: the getter reads it
// as a real and, where set is on, the setter stores it as a float and sets
// the flag at dirty (an offset, -1 none) when the value changed. The VM
// reads and writes such a field in place instead of calling.
enum EBuiltinField : uint8_t
{
    BUILTIN_FIELD_NONE,
    BUILTIN_FIELD_FLOAT,
    BUILTIN_FIELD_INT32,
};
struct SBuiltinField
{
    uint8_t type;  // EBuiltinField
    bool set;      // float fields only
    int16_t offset;
    int16_t dirty;
    // The float just before (-1) or after (1) this one, which the setter
    // hands on as it is (x's y, y's x), or 0: a NaN there, unequal to
    // itself, makes the setter store the value and mark the flag though it
    // leaves this field as it was.
    int8_t with = 0;
};

// A number field built-in of the instance, as its getter gives it.
inline double Variable_FieldValue(const CInstance* instance, const SBuiltinField& field)
{
    const char* at = reinterpret_cast<const char*>(instance) + field.offset;
    if (field.type == BUILTIN_FIELD_FLOAT)
    {
        float f;
        std::memcpy(&f, at, sizeof f);
        return f;
    }
    int32_t i;
    std::memcpy(&i, at, sizeof i);
    return i;
}

struct SBuiltinVariable
{
    char* name;  // memory-manager copy
    BuiltinVariableGetProc getter;
    BuiltinVariableSetProc setter;  // null: read-only
    bool canSet;
    SBuiltinField field;  // none unless Variable_BuiltIn_SetField says
};

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetProc getter, BuiltinVariableSetProc setter);
// Says that the variable's getter and setter are the field's plain access.
void Variable_BuiltIn_SetField(int32_t index, SBuiltinField field);
int32_t Variable_BuiltIn_Find(const char* name);  // -1 when none
const char* Variable_BuiltIn_Name(int32_t index);  // "<unknown built-in variable>" outside
int32_t Variable_BuiltIn_Count();
const SBuiltinVariable* Variable_BuiltIn_Get(int32_t index);  // null outside
// Changes whenever the table does, so what was looked up in it can tell.
uint32_t Variable_BuiltIn_Generation();

// ---- variable-name table ----
int32_t Code_Variable_Add(const char* name);    // id, added when new
int32_t Code_Variable_Find(const char* name);   // id, -1 when absent
int32_t Code_Variable_GetId(const char* name);  // built-in index, else Code_Variable_Add
const char* Code_Variable_GetName(int32_t id);
int32_t Code_Variable_Count();

// ---- access through an instance ----
bool Variable_GetValue(CInstance* instance, int32_t id, int32_t arrayIndex, SValue* result);
bool Variable_SetValue(CInstance* instance, int32_t id, int32_t arrayIndex, SValue* value);

// ---- globals ----
void Variable_InitGlobals();
CVariableList* Variable_GlobalList();  // null before Variable_InitGlobals
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, SValue* result);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, SValue* value);
SVariableNode* Variable_DeclareGlobal(int32_t id);  // null below VARIABLE_NAMED_BASE
// The declared-globals flags (globalvar), one byte per named id from
// VARIABLE_NAMED_BASE: part of the globals' state, kept apart so the check
// below is read in place by the VM's reads of self's variables.
struct SDeclaredGlobals
{
    uint8_t* flags = nullptr;
    int32_t count = 0;
    int32_t declared = 0;  // flags set: while none is, no read looks at them
};
extern SDeclaredGlobals g_DeclaredGlobals;
inline bool Variable_GlobalIsDefined(int32_t id)
{
    // One unsigned test: an id below the named ones wraps past any count.
    const uint32_t i = static_cast<uint32_t>(id) - static_cast<uint32_t>(VARIABLE_NAMED_BASE);
    return g_DeclaredGlobals.declared != 0 && i < static_cast<uint32_t>(g_DeclaredGlobals.count) &&
           g_DeclaredGlobals.flags[i] != 0;
}
int32_t Variable_DeclaredFlagCount();
// Replaces the flags by n entries (a game load).
void Variable_SetDeclaredFlags(const uint8_t* flags, int32_t n);
// Frees the built-in names, the global list and the flags (shutdown).
void Variable_Free();
// The start-up and shutdown entries.
void Variable_CreateGlobalList();
void Variable_FreeAll();

// Static-table step "declared-globals flags".
void Variable_DeclaredFlags_Construct();
void Variable_DeclaredFlags_Release();

// ---- access through a target (-3 all, 0..99999 object, 100000+ instance id) ----
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* result);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* value);
// The same on the compiled code's variable slots of the instances.
bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, SValue* result);
bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, SValue* value);

// ---- the instance half, installed by the runtime world ----
// Instances, their lists and the game options live above this module. Until
// the host is installed an instance has no variables, a target names no
// instance and unset variables read as 0.
struct SVariableHost
{
    // The instance's own list; instances are the world's.
    CVariableList* (*variablesOf)(CInstance* instance) = nullptr;
    // Where an instance keeps the pointer to its list (bytes from its
    // start), for the VM's reads in place; -1 when only variablesOf knows.
    int32_t variablesAt = -1;
    // The instance an id names when it exists and is not marked: reads and
    // writes through the id go to it (deactivated or not). The id table is
    // the world's.
    CInstance* (*instanceOf)(int32_t id) = nullptr;
    // Reads and writes through a target walk the world's instance lists.
    bool (*getOnTarget)(int32_t target, int32_t id, int32_t arrayIndex, SValue* result) = nullptr;
    bool (*setOnTarget)(int32_t target, int32_t id, int32_t arrayIndex, SValue* value) = nullptr;
    bool (*getSlotOnTarget)(int32_t target, int32_t slot, int32_t arrayIndex, SValue* result) = nullptr;
    bool (*setSlotOnTarget)(int32_t target, int32_t slot, int32_t arrayIndex, SValue* value) = nullptr;
    // The game option that makes reads of unset variables fail (the world's).
    bool (*unsetReadsFail)() = nullptr;
};
SVariableHost& Variable_Host();
bool Variable_UnsetReadsFail();
