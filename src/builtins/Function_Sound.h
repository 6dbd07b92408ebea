// What the sound group shares with other groups.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

// True when exactly `expected` arguments came and each has the kind that
// follows in the list (VALUE_REAL, VALUE_STRING, ...: the whole kind word is
// compared). Otherwise "Illegal argument count" or "Illegal argument type"
// as a non-fatal runtime error, and false.
bool Function_CheckArgs(int32_t argc, const SValue* args, int32_t expected, ...);

// The legacy sound table's bodies in the "Resource.." group
// (Function_SoundResource.cpp).
struct SValue;
class CInstance;
#define SOUND_RESOURCE_BODY(name) void name(SValue*, CInstance*, CInstance*, int32_t, SValue*)
SOUND_RESOURCE_BODY(F_SoundName);
SOUND_RESOURCE_BODY(F_SoundExists);
SOUND_RESOURCE_BODY(F_SoundGetKind);
SOUND_RESOURCE_BODY(F_SoundGetPreload);
SOUND_RESOURCE_BODY(F_SoundDiscard);
SOUND_RESOURCE_BODY(F_SoundRestore);
SOUND_RESOURCE_BODY(F_SoundAdd);
SOUND_RESOURCE_BODY(F_SoundReplace);
SOUND_RESOURCE_BODY(F_SoundDelete);
