// Shared libraries and calls into their functions by a signature known only
// at run time: each argument a double or a text pointer, the result a
// double or a text pointer.
#pragma once
#include <cstdint>

// The library at that path (never searched for); null when it cannot be loaded.
void* NativeLib_Open(const char* path);
void NativeLib_Close(void* module);
// The exported symbol, or null.
void* NativeLib_Symbol(void* module, const char* name);

constexpr int32_t NATIVE_MAX_ARGS = 16;

// Calls the function with argc arguments, each a double or a text pointer
// as textArgs says (reals and texts are indexed by argument position; a
// null text passes ""). False when the signature cannot be prepared.
bool NativeCall_Invoke(void* function, int32_t argc, const int32_t* textArgs, const double* reals,
                       const char* const* texts, bool textResult, double* realResult, const char** textOut);
