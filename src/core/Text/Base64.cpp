/*
 * Turns bytes into base64 text and back, six bits per character. Encoding indexes the alphabet
 * table with each group of six bits; decoding and the single-digit lookup share one reverse
 * mapping, whose ranges must agree with the order of that table.
 */
#include "core/Text/Base64.h"

#include <cstdint>

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string Base64_Encode(const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes remain: the missing low bits stay zero and "=" fills the group, so the
    // single byte 0x4D gives "TQ==".
    if (i < length)
    {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < length)
            v |= uint32_t(p[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64_Decode(const char* text)
{
    std::string out;
    if (!text)
        return out;
    uint32_t bits = 0;
    int count = 0;
    for (const char* c = text; *c && *c != '='; ++c)
    {
        int s = SextetOf(*c);
        if (s < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(s);
        count += 6;
        // Whole bytes leave from the top of the collected bits. After "TQ" 12 bits are held: the
        // upper 8 give 0x4D, and the 4 left over never become a byte.
        if (count >= 8)
        {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

int Base64_Digit(char c)
{
    return SextetOf(c);
}
