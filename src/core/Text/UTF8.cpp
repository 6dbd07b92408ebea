#include "core/Text/UTF8.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace
{
// Bytes at the start of text[0, n) below 0x80; the range holds no
// terminator. Long texts are walked a block of 64 bytes at a time, whose high
// bits are gathered in one mask.
size_t AsciiPrefix(const unsigned char* p, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; n - i >= 64; i += 64)
    {
        const auto* at = reinterpret_cast<const __m128i*>(p + i);
        __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                   _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
#endif
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    for (; n - i >= 8; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & kHighBits)
            break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}
}  // namespace

size_t UTF8_AsciiRun(const char* text, size_t limit)
{
    return AsciiPrefix(reinterpret_cast<const unsigned char*>(text), strnlen(text, limit));
}

int64_t UTF8_CountChars(const char* text, size_t bytes)
{
    // As UTF8_DecodeChar steps, without a call per character.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + bytes;
    int64_t count = 0;
    for (;;)
    {
        size_t run = AsciiPrefix(p, static_cast<size_t>(end - p));
        p += run;
        count += static_cast<int64_t>(run);
        if (p == end)
            break;
        unsigned char lead = *p;
        if (p[1] == 0)
            p += 1;  // cut short: the terminator ends the count
        else if ((lead & 0x20) == 0 || p[2] != 0)
            p += (lead & 0x20) ? 3 : 2;
        else
            p += 2;
        ++count;
    }
    return count;
}

int32_t UTF8_Length(const char* text)
{
    if (text == nullptr)
        return 0;
    int64_t count = UTF8_CountChars(text, std::strlen(text));
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

const char* UTF8_Skip(const char* text, int64_t count, int64_t* skipped)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int64_t done = 0;
    if (count > 0)
    {
        // A character is at most three bytes: nothing past that is read.
        size_t reach = count > static_cast<int64_t>(SIZE_MAX / 4) ? SIZE_MAX : static_cast<size_t>(count) * 3;
        const unsigned char* end = p + strnlen(text, reach);
        while (done < count && p < end)
        {
            size_t left = static_cast<size_t>(end - p);
            size_t want = static_cast<size_t>(count - done);
            size_t run = AsciiPrefix(p, want < left ? want : left);
            p += run;
            done += static_cast<int64_t>(run);
            if (done == count || p == end)
                break;
            const char* cursor = reinterpret_cast<const char*>(p);
            UTF8_DecodeChar(&cursor);
            p = reinterpret_cast<const unsigned char*>(cursor);
            ++done;
        }
    }
    if (skipped)
        *skipped = done;
    return reinterpret_cast<const char*>(p);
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
