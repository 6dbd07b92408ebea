#include "core/Text/UTF8.h"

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

int32_t UTF8_Length(const char* text)
{
    if (text == nullptr)
        return 0;
    // As UTF8_DecodeChar steps, without a call per character.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int32_t count = 0;
    for (unsigned char lead; (lead = *p) != 0; ++count)
    {
        if (lead < 0x80)
            p += 1;
        else if (p[1] == 0)
            p += 1;  // cut short: the terminator ends the count
        else if ((lead & 0x20) == 0 || p[2] != 0)
            p += (lead & 0x20) ? 3 : 2;
        else
            p += 2;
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
