// Text arguments and text results of the built-in bodies.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

// The argument's text; "" when it is missing, not a text or has no block.
inline const char* Arg_Text(const SValue* args, int32_t argc, int32_t i)
{
    return (args && i < argc) ? SValue_AsText(&args[i]) : "";
}
inline bool Arg_IsString(const SValue* args, int32_t argc, int32_t i)
{
    return args && i < argc && SValue_IsString(&args[i]);
}
inline bool Arg_IsReal(const SValue* args, int32_t argc, int32_t i)
{
    return args && i < argc && SValue_IsReal(&args[i]);
}
// A text value that carries text storage.
inline bool Arg_HasText(const SValue* args, int32_t argc, int32_t i)
{
    return Arg_IsString(args, argc, i) && args[i].str != nullptr;
}

// Makes the result a copy of the text ("" for null).
inline void Result_String(SValue* result, const char* text)
{
    SValue_SetString(result, text ? text : "");
}
// Makes the result the memory-manager text, taken over (null gives "").
inline void Result_StringOwned(SValue* result, char* block)
{
    if (block)
        SValue_SetStringOwned(result, block);
    else
        SValue_SetString(result, "");
}
