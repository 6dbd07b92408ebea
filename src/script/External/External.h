// Functions of shared libraries that games call: declared by extension
// packages and by scripts, found by name (or the decorated name
// "_name@bytes"), called with up to 16 arguments, each a real or a text.
#pragma once
#include <cstdint>

struct SValue;

constexpr int32_t DLL_MAX_ARGS = 16;
// Texts may only travel to functions of at most this many arguments.
constexpr int32_t DLL_MAX_TEXT_ARGS = 4;
constexpr int32_t DLL_PATH_MAX = 1023;

// The new function's id, or -1 when it cannot be defined. The library is a
// plain file name of the program folder (or that folder's path joined with
// one); a name ending ".dll" is looked for as ".so". callConvention 1 is
// stdcall, anything else cdecl: one convention here. argKinds: 0 real, else
// text; resultKind 1 text, else real.
int32_t DLL_Define(const char* dll, const char* name, int32_t callConvention, int32_t argc, const int32_t* argKinds,
                   int32_t resultKind);
// Always sets the result: real 0 unless the call produced a value.
void DLL_Call(int32_t id, int32_t argc, const SValue* args, SValue* result);
// Unloads the library of every function defined with that name or path;
// their calls then give real 0.
void DLL_Free(const char* dll);

// "-ext": calls give real 0 while definitions still succeed.
void DLL_SetCallsDisabled(bool disabled);
// Forgets every definition (shutdown); the libraries stay loaded.
void DLL_Shutdown();
int32_t DLL_Count();
