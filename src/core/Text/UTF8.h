// UTF-8 one character at a time (one to three bytes, 16-bit codes) and the
// byte/16-bit text copies used at the window-system boundary.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads one character and advances the cursor. A sequence cut short by the
// end of the text gives 0 and leaves the cursor on the terminator. Inline:
// the text built-ins read every character through it.
inline uint16_t UTF8_DecodeChar(const char** cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned char lead = p[0];
    if (lead < 0x80)
    {
        if (lead != 0)
            ++*cursor;
        return lead;
    }
    // The lead byte says two or three bytes; the others are not checked.
    if (p[1] == 0)
    {
        *cursor += 1;
        return 0;
    }
    if ((lead & 0x20) == 0)
    {
        *cursor += 2;
        return static_cast<uint16_t>(((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu));
    }
    if (p[2] == 0)
    {
        *cursor += 2;
        return 0;
    }
    *cursor += 3;
    return static_cast<uint16_t>(((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
}
// Reads one character of one to four bytes, as text from the window system
// comes, and advances the cursor: a sequence ends at the first byte that does
// not continue it, where the next read starts. Not on the terminator.
inline uint32_t UTF8_DecodeLoose(const unsigned char** cursor)
{
    const unsigned char* s = *cursor;
    uint32_t c = *s;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra)
        c &= 0x3Fu >> extra;
    ++s;
    for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i, ++s)
        c = (c << 6) | (*s & 0x3Fu);
    *cursor = s;
    return c;
}
// Writes one character (1 to 3 bytes) and advances the cursor.
void UTF8_EncodeChar(char** cursor, uint16_t code);
// Number of characters (lead bytes counted as UTF8_DecodeChar reads them).
int32_t UTF8_Length(const char* text);
// The same count for a text whose terminator is at text[bytes] (bytes as
// strlen gives them: the walk reads up to the terminator).
int64_t UTF8_CountChars(const char* text, size_t bytes);
// Bytes at the start of text, at most limit, that are ASCII characters (not
// the terminator), found in one pass that stops at the first byte ending the run.
size_t UTF8_AsciiRun(const char* text, size_t limit);
// The cursor after count characters (or at the terminator when the text is
// shorter); the characters passed over go to *skipped when given.
const char* UTF8_Skip(const char* text, int64_t count, int64_t* skipped = nullptr);

int32_t WideStrLen(const uint16_t* text);
// A new memory-manager block, one 16-bit character per byte (sign-extended).
uint16_t* String_ToWide(const char* text);
// A new memory-manager block of the low bytes of the 16-bit characters.
char* String_FromWide(const uint16_t* text);
