#include "core/Text/UTF8.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"

void UTF8_EncodeChar(char** cursor, uint16_t code)
{
    auto* p = reinterpret_cast<unsigned char*>(*cursor);
    if (code < 0x80)
    {
        p[0] = static_cast<unsigned char>(code);
        *cursor += 1;
    }
    else if (code < 0x800)
    {
        p[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        *cursor += 2;
    }
    else
    {
        p[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        *cursor += 3;
    }
}

// Reads whole aligned words: one that holds the terminator lies in the same
// page as it, so reading past the text's end cannot fault (the sanitizer
// would still call the bytes after the block out of bounds).
__attribute__((no_sanitize("address"))) size_t UTF8_AsciiRun(const char* text, size_t limit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    while (n < limit && (reinterpret_cast<uintptr_t>(p + n) & 7) != 0)
    {
        if (p[n] == 0 || p[n] >= 0x80)
            return n;
        ++n;
    }
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    for (; limit - n >= 8; n += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + n, 8);
        // A zero byte borrows into its high bit; bytes of 0x80 and up have it.
        if (((w - kOnes) | w) & kHighs)
            break;
    }
    while (n < limit && p[n] != 0 && p[n] < 0x80)
        ++n;
    return n;
}

int32_t UTF8_Length(const char* text)
{
    if (text == nullptr)
        return 0;
    // As UTF8_DecodeChar steps, without a call per character.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int64_t count = 0;
    for (;;)
    {
        size_t run = UTF8_AsciiRun(reinterpret_cast<const char*>(p), SIZE_MAX);
        p += run;
        count += static_cast<int64_t>(run);
        unsigned char lead = *p;
        if (lead == 0)
            break;
        if (p[1] == 0)
            p += 1;  // cut short: the terminator ends the count
        else if ((lead & 0x20) == 0 || p[2] != 0)
            p += (lead & 0x20) ? 3 : 2;
        else
            p += 2;
        ++count;
    }
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

const char* UTF8_Skip(const char* text, int64_t count, int64_t* skipped)
{
    const char* p = text;
    int64_t done = 0;
    while (done < count)
    {
        size_t run = UTF8_AsciiRun(p, static_cast<size_t>(count - done));
        p += run;
        done += static_cast<int64_t>(run);
        if (done == count || *p == 0)
            break;
        UTF8_DecodeChar(&p);
        ++done;
    }
    if (skipped)
        *skipped = done;
    return p;
}

int32_t WideStrLen(const uint16_t* text)
{
    int32_t n = 0;
    if (text)
        while (text[n] != 0)
            ++n;
    return n;
}

uint16_t* String_ToWide(const char* text)
{
    if (text == nullptr)
        text = "";
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    auto* wide = static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t) * (static_cast<size_t>(n) + 1)));
    for (int32_t i = 0; i < n; ++i)
        wide[i] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
    wide[n] = 0;
    return wide;
}

char* String_FromWide(const uint16_t* text)
{
    int32_t n = WideStrLen(text);
    auto* bytes = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(n) + 1));
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(text[i] & 0xFF);
    bytes[n] = 0;
    return bytes;
}
