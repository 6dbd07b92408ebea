// Growable text of the native compiled game code, which creates it zeroed.
// Its memory comes from Code_Alloc.
#pragma once
#include <cstdint>

struct TStringBuilder
{
    char* buffer;
    int32_t capacity;
    int32_t length;

    void Append(const char* text);
    // The text so far ("" before the first append).
    const char* Text() const { return buffer ? buffer : ""; }
    // Gives the buffer back; the builder is empty again.
    void Free();
};
