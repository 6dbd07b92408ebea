// What the sound group shares with other groups.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

// True when exactly `expected` arguments came and each has the kind that
// follows in the list (VALUE_REAL, VALUE_STRING, ...: the whole kind word is
// compared). Otherwise "Illegal argument count" or "Illegal argument type"
// as a non-fatal runtime error, and false.
bool Function_CheckArgs(int32_t argc, const SValue* args, int32_t expected, ...);
