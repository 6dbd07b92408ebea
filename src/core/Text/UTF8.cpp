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

// One pass that stops at the terminator or the first byte of 0x80 or above,
// whichever comes first, so a run ends without measuring the text first.
// Reads go 16 aligned bytes at a time: an aligned block never crosses a page,
// so the bytes read past the terminator are always there to read; the
// sanitizer would count them as outside the text.
#if defined(__SSE2__)
__attribute__((no_sanitize("address"))) size_t UTF8_AsciiRun(const char* text, size_t limit)
{
    if (limit == 0)
        return 0;
    const __m128i zero = _mm_setzero_si128();
    // High bit of each byte that ends the run: 0x80 and above, or 0.
    auto stops = [zero](__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero))));
    };
    auto address = reinterpret_cast<uintptr_t>(text);
    size_t lead = address & 15;
    const auto* block = reinterpret_cast<const __m128i*>(address - lead);
    uint32_t mask = stops(_mm_load_si128(block)) >> lead;
    if (mask != 0)
    {
        size_t at = static_cast<size_t>(__builtin_ctz(mask));
        return at < limit ? at : limit;
    }
    size_t done = 16 - lead;  // bytes of text known to be in the run
    ++block;
    while (done < limit)
    {
        // Four blocks at once within one aligned 64 bytes: they lie in the
        // page of the first, which holds text since the last block did.
        if ((reinterpret_cast<uintptr_t>(block) & 63) == 0 && limit - done >= 64)
        {
            __m128i a = _mm_load_si128(block), b = _mm_load_si128(block + 1);
            __m128i c = _mm_load_si128(block + 2), d = _mm_load_si128(block + 3);
            // A byte ends the run when its high bit is set or it is 0; the
            // unsigned minimum of the four is 0 where any of them is 0.
            __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
            __m128i low = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
            if ((_mm_movemask_epi8(any) | _mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) == 0)
            {
                block += 4;
                done += 64;
                continue;
            }
        }
        mask = stops(_mm_load_si128(block));
        if (mask != 0)
        {
            done += static_cast<size_t>(__builtin_ctz(mask));
            break;
        }
        ++block;
        done += 16;
    }
    return done < limit ? done : limit;
}
#else
size_t UTF8_AsciiRun(const char* text, size_t limit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < limit && p[i] != 0 && p[i] < 0x80)
        ++i;
    return i;
}
#endif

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
    // An ASCII text is counted in the same pass that finds its end.
    size_t run = UTF8_AsciiRun(text, SIZE_MAX);
    int64_t count = static_cast<int64_t>(run);
    if (text[run] != '\0')
        count += UTF8_CountChars(text + run, std::strlen(text + run));
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

const char* UTF8_Skip(const char* text, int64_t count, int64_t* skipped)
{
    const char* p = text;
    int64_t done = 0;
    while (done < count)
    {
        // ASCII stretches go in one run each; nothing past the character
        // asked for, or past the terminator, is taken.
        size_t run = UTF8_AsciiRun(p, static_cast<size_t>(count - done));
        p += run;
        done += static_cast<int64_t>(run);
        if (done == count || *p == '\0')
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
