// Function ids by name across scripts, extension functions and built-ins.
#pragma once
#include <cstdint>

#include "core/Function/Code_Function.h"

// Script, then extension function, then the first built-in of that name.
bool Code_Function_Find(const char* name, int32_t* id);
// -1 for a script, the extension function's or the built-in's count,
// FUNCTION_NO_SUCH_ID for an id that names nothing.
int32_t Code_Function_GetArgCount(int32_t id);
