#include "core/Text/UTF8.h"

#include "core/Memory/MemoryManager.h"

namespace
{
// Bytes a lead byte announces.
inline int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    return (lead & 0x20) ? 3 : 2;
}
}  // namespace

uint16_t UTF8_DecodeChar(const char** cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned char lead = p[0];
    int length = SequenceLength(lead);
    if (length == 1)
    {
        if (lead != 0)
            ++*cursor;
        return lead;
    }
    for (int i = 1; i < length; ++i)
        if (p[i] == 0)
        {
            *cursor += i;  // cut short: stop on the terminator
            return 0;
        }
    uint32_t code;
    if (length == 2)
        code = ((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    else
        code = ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    *cursor += length;
    return static_cast<uint16_t>(code);
}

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

int32_t UTF8_Length(const char* text)
{
    if (text == nullptr)
        return 0;
    int32_t count = 0;
    const char* p = text;
    while (*p != 0)
    {
        UTF8_DecodeChar(&p);
        ++count;
    }
    return count;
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
