// The named-constant table: the built-in constants, the game options'
// constants and those of extension files. Entries are only appended; lookups
// search from the newest entry back, so a later definition wins.
#pragma once
#include <cstdint>

struct SValue;

// Number of constants Code_Constant_Init registers before the OS constants:
// 363, or 361 when the Steam flag leaves out dll_cdecl and dll_stdcall.
constexpr int32_t CONSTANT_BUILTIN_COUNT = 363;

void Code_Constant_Add(const char* name, const SValue* value);
void Code_Constant_AddReal(const char* name, double value);
bool Code_Constant_IsValidName(const char* name);
// Trims the name, checks it and appends it; the value comes from the text
// (a number, a quoted text, an earlier constant's name, else the text itself).
bool Code_Constant_Define(const char* name, const char* valueText);
// Defines the game options' constants in order; false at the first bad name.
bool Code_Constant_Prepare(int32_t count, char* const* names, char* const* values);
// The built-in constants; the Steam flag leaves out dll_cdecl and dll_stdcall.
void Code_Constant_Init(bool steam);
// Resources by kind, then the table (exact case); false leaves *out real 0.
bool Code_Constant_Resolve(const char* name, SValue* out);
// Case-insensitive, newest first; null when absent. The value stays owned by the table.
const SValue* Code_Constant_Lookup(const char* name);
void Code_Constant_Free();

// Table access for tests and the debugger.
int32_t Code_Constant_Count();
const char* Code_Constant_Name(int32_t index);
const SValue* Code_Constant_Value(int32_t index);

// ---- resource names ----
// The kinds of resource whose names resolve to their index, in the order
// Code_Constant_Resolve tries them.
enum class EConstantResource
{
    Object,
    Sprite,
    Sound,
    Audio,
    Background,
    Path,
    Font,
    TimeLine,
    Script,
    Room,
    Count
};
// A resource module's lookup by exact name; -1 when absent.
using ConstantFindProc = int32_t (*)(const char* name);
// The runner registers each resource module's finder at start-up; scripts
// are found from the start. A kind without a finder finds nothing.
void Code_Constant_SetFinder(EConstantResource kind, ConstantFindProc find);
// One kind's index of the name; -1 when absent or the kind has no finder.
int32_t Code_Constant_FindResource(EConstantResource kind, const char* name);
