// The text built-ins of the "Math.." group. Texts are UTF-8; characters are
// the 16-bit codes the core's UTF-8 routines read, and positions given by
// scripts are one-based. Numbers print and parse in the "C" locale.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/Function_MathBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Bound.h"
#include "core/Memory/Memory_Share.h"
#include "core/Process/Process_Quit.h"
#include "core/Text/NumberText.h"
#include "core/Text/TextUtil.h"
#include "core/Text/UTF8.h"
#include "core/Text/UTF8_Index.h"

namespace
{
// A value that is not a text, or a text without a block, reads as "".
const char* TextArg(const SValue* args, int32_t argc, int32_t i)
{
    return (i < argc && args) ? SValue_AsText(&args[i]) : "";
}
bool IsMissing(const SValue* args, int32_t argc, int32_t i)
{
    return i >= argc || !args || !SValue_IsString(&args[i]) || !args[i].str;
}
bool IsRealArg(const SValue* args, int32_t argc, int32_t i)
{
    return i < argc && args && SValue_IsReal(&args[i]);
}
// Rounded to the nearest 32-bit integer, halves to even; kept wide so that
// index arithmetic cannot overflow. Inline: the character walks call it at
// every step.
[[gnu::always_inline]] inline int64_t Rounded(const SValue* args, int32_t argc, int32_t i)
{
    return (i < argc && args) ? Real_RoundToInt32(SValue_AsReal(&args[i])) : 0;
}

void Result_Text(SValue* result, const char* text, size_t length)
{
    if (length == 1 && static_cast<unsigned char>(text[0]) - 1u < 0x7Fu)
    {
        // One ASCII character: the process's block of it, held.
        char* held = Memory_HoldCharText(static_cast<unsigned char>(text[0]));
        if (SValue_IsString(result) && result->str == held)
            MEM_FREE(held);
        else
            SValue_SetStringOwned(result, held);
        return;
    }
    char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    if (length)
        std::memcpy(block, text, length);
    block[length] = '\0';
    SValue_SetStringOwned(result, block);
}
void Result_Text(SValue* result, const std::string& text)
{
    Result_Text(result, text.data(), text.size());
}

uint16_t NextCode(const char** cursor)
{
    if (**cursor == '\0')
        return 0;  // the end reads as code 0 and stays put
    return UTF8_DecodeChar(cursor);
}

std::string Encode(uint16_t code)
{
    char bytes[4];
    char* end = bytes;
    UTF8_EncodeChar(&end, code);
    return std::string(bytes, static_cast<size_t>(end - bytes));
}

// Keeps the characters whose code passes; each kept one re-encoded.
template <typename Keep>
std::string Filter(const char* text, Keep keep)
{
    std::string out;
    for (const char* p = text; *p;)
    {
        uint16_t code = UTF8_DecodeChar(&p);
        if (code && keep(code))
            out += Encode(code);
    }
    return out;
}

bool IsLetter(uint16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(uint16_t c)
{
    return c >= '0' && c <= '9';
}

// Bytes below 128 only, from begin up to end.
// The range holds no terminator, so a stop short of its end is a byte of
// 0x80 or above.
bool IsAscii(const char* begin, const char* end)
{
    return UTF8_AsciiRun(begin, static_cast<size_t>(end - begin)) == static_cast<size_t>(end - begin);
}

// Maps the 26 ASCII letters only, whatever the locale.
template <typename Map>
std::string MapChars(const char* text, Map map)
{
    std::string out;
    for (const char* p = text; *p;)
    {
        uint16_t code = UTF8_DecodeChar(&p);
        if (code)
            out += Encode(map(code));
    }
    return out;
}

// The result of MapChars: an ASCII text maps byte for byte straight into
// the result's block, anything else character by character.
template <typename Map>
void Result_Mapped(SValue* result, const char* text, Map map)
{
    size_t length = std::strlen(text);
    char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80)
        {
            MEM_FREE(block);
            Result_Text(result, MapChars(text, map));
            return;
        }
        block[i] = static_cast<char>(map(byte));
    }
    block[length] = '\0';
    SValue_SetStringOwned(result, block);
}
}  // namespace

// ---- helpers ----

namespace
{

// 0 when the first n characters agree, else the difference of the first
// codes that do not; the end of a text counts as code 0.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        uint16_t ca = NextCode(&a);
        uint16_t cb = NextCode(&b);
        if (ca != cb)
            return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
        if (ca == 0)
            return 0;
    }
    return 0;
}

// Zero-based character position of the first occurrence, -1 when none.
int32_t String_Pos(const char* needle, const char* text)
{
    if (!needle || !text || !*needle || !*text)
        return -1;
    // An ASCII needle found at the end of an ASCII stretch: there a byte
    // match is a character match, no earlier one exists, and the offset is
    // the position. Anything else walks character by character.
    if (needle[UTF8_AsciiRun(needle, SIZE_MAX)] == '\0')
    {
        const char* found = std::strstr(text, needle);
        if (found == nullptr && text[UTF8_AsciiRun(text, SIZE_MAX)] == '\0')
            return -1;
        if (found != nullptr && found - text < INT32_MAX && IsAscii(text, found))
            return static_cast<int32_t>(found - text);
    }
    int32_t count = UTF8_Length(needle);
    int32_t position = 0;
    for (const char* p = text; *p; ++position)
    {
        if (UTF8_CompareN(p, needle, count) == 0)
            return position;
        UTF8_DecodeChar(&p);
    }
    return -1;
}

// The text without its characters of code 128 and above.
std::string String_ToAscii(const char* text)
{
    return Filter(text, [](uint16_t c) { return c < 128; });
}

// The first, or every, occurrence of sub replaced by with; the search goes on
// after each replacement, never inside it.
std::string String_Replace(const char* s, const char* sub, const char* with, bool all)
{
    if (!*sub)
        return s;
    int32_t subLength = UTF8_Length(sub);
    std::string out;
    const char* rest = s;
    while (*rest)
    {
        int32_t position = String_Pos(sub, rest);
        if (position < 0)
            break;
        const char* found = UTF8_Skip(rest, position);
        out.append(rest, static_cast<size_t>(found - rest));
        out += with;
        rest = UTF8_Skip(found, subLength);
        if (!all)
            break;
    }
    out += rest;
    return out;
}

}  // namespace

// ---- numbers and texts ----

void F_Real(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    if (argc < 1)
        return;
    if (SValue_IsReal(&args[0]))
    {
        Result_Real(result, args[0].real);
        return;
    }
    if (IsMissing(args, argc, 0) || !*args[0].str)
        return;
    std::string ascii = String_ToAscii(args[0].str);
    char* trimmed = nullptr;
    VCL_Trim(&trimmed, ascii.c_str());
    double value = trimmed ? Text_ReadDecimal(trimmed, nullptr) : 0.0;
    MEM_FREE(trimmed);
    Result_Real(result, value);
}

void F_String(FUNCTION_ARGS)
{
    if (argc < 1)
    {
        Result_Text(result, "", 0);
        return;
    }
    SValue_SetStringOwned(result, SValue_ToNewText(&args[0]));
}

void F_StringFormat(FUNCTION_ARGS)
{
    if (argc >= 1 && SValue_IsString(&args[0]))
    {
        Result_Text(result, TextArg(args, argc, 0));
        return;
    }
    // Widths and precisions beyond what the 256-byte area can show are held
    // back, so the C library never formats megabytes that would be cut anyway.
    auto limit = [](int64_t v) { return v < -512 ? -512 : (v > 512 ? 512 : v); };
    int64_t tot = argc >= 2 ? Real_ToInt32(SValue_AsReal(&args[1])) : 0;
    int64_t dec = argc >= 3 ? Real_ToInt32(SValue_AsReal(&args[2])) : 0;
    char format[128];
    Text_Format(format, sizeof format, "%%%d.%df", static_cast<int>(limit(tot - dec)),
                static_cast<int>(limit(dec)));
    char area[256];
    double value = argc >= 1 ? SValue_AsReal(&args[0]) : 0.0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = Text_Format(area, sizeof area, format, value);
#pragma GCC diagnostic pop
    if (n < 0)
        area[0] = '\0';
    Result_Text(result, area);
}

void F_Chr(FUNCTION_ARGS)
{
    int32_t c = argc >= 1 ? Real_ToInt32(SValue_AsReal(&args[0])) : 0;
    unsigned char bytes[3];
    size_t length;
    if (c <= 127)
    {
        bytes[0] = static_cast<unsigned char>(c & 0x7F);
        length = bytes[0] ? 1 : 0;
    }
    else if (c <= 0x7FF)
    {
        bytes[0] = static_cast<unsigned char>(0xC0 | ((c >> 6) & 0x1F));
        bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        length = 2;
    }
    else
    {
        bytes[0] = static_cast<unsigned char>(0xE0 | ((c >> 12) & 0x0F));
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        length = 3;
    }
    Result_Text(result, reinterpret_cast<const char*>(bytes), length);
}

void F_AnsiChar(FUNCTION_ARGS)
{
    char byte = static_cast<char>(Rounded(args, argc, 0) & 0xFF);
    Result_Text(result, &byte, byte ? 1 : 0);
}

void F_Ord(FUNCTION_ARGS)
{
    const char* p = TextArg(args, argc, 0);
    Result_Real(result, NextCode(&p));
}

// ---- measuring and finding ----

void F_StringLength(FUNCTION_ARGS)
{
    Result_Real(result, UTF8_IndexLength(TextArg(args, argc, 0)));
}

void F_StringByteLength(FUNCTION_ARGS)
{
    Result_Real(result, static_cast<double>(UTF8_IndexBytes(TextArg(args, argc, 0))));
}

void F_StringPos(FUNCTION_ARGS)
{
    Result_Real(result, String_Pos(TextArg(args, argc, 0), TextArg(args, argc, 1)) + 1);
}

void F_StringCount(FUNCTION_ARGS)
{
    const char* sub = TextArg(args, argc, 0);
    const char* s = TextArg(args, argc, 1);
    int32_t count = 0;
    if (*sub)
        for (const char* p = std::strstr(s, sub); p; p = std::strstr(p + 1, sub))
            ++count;
    Result_Real(result, count);
}

void F_StringCharAt(FUNCTION_ARGS)
{
    if (argc != 2 || !SValue_IsString(&args[0]) || !SValue_IsReal(&args[1]))
    {
        Result_Text(result, "", 0);
        return;
    }
    int64_t i = Rounded(args, argc, 1) - 1;
    if (i < 0)
        i = 0;
    const char* at = UTF8_IndexSkip(TextArg(args, argc, 0), i);
    const char* next = at;
    if (static_cast<unsigned char>(*at) - 1u < 0x7Fu)
        ++next;  // an ASCII character
    else if (*at != '\0')
        UTF8_DecodeChar(&next);
    Result_Text(result, at, static_cast<size_t>(next - at));
}

void F_StringByteAt(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    if (argc != 2 || !SValue_IsString(&args[0]) || !SValue_IsReal(&args[1]))
        return;
    const char* s = TextArg(args, argc, 0);
    int64_t length = static_cast<int64_t>(UTF8_IndexBytes(s));
    if (length == 0)
        return;
    int64_t i = Rounded(args, argc, 1) - 1;
    if (i < 0)
        i = 0;
    if (i > length - 1)
        i = length - 1;
    Result_Real(result, static_cast<int8_t>(s[i]));
}

// ---- cutting and changing ----

void F_StringCopy(FUNCTION_ARGS)
{
    if (argc != 3 || IsMissing(args, argc, 0) || !IsRealArg(args, argc, 1) || !IsRealArg(args, argc, 2))
    {
        Result_Text(result, "", 0);
        return;
    }
    const char* s = args[0].str;
    int64_t index = Rounded(args, argc, 1);
    int64_t count = Rounded(args, argc, 2);
    int64_t start = index < 1 ? 1 : index;
    int64_t n = count < 0 ? 0 : count;
    // Only the characters up to the copy's end are walked: a short copy out
    // of a long text does not measure all of it.
    int64_t skipped = 0;
    const char* from = UTF8_IndexSkip(s, start - 1, &skipped);
    if (skipped < start - 1)
    {
        Result_Text(result, "", 0);
        std::string message = "string_copy(" + std::string(s) + ", " + std::to_string(index) + ", " +
                              std::to_string(count) + "): Index is out of bounds";
        Code_Error_ShowRuntime(message.c_str(), false);
        return;
    }
    const char* to = UTF8_Skip(from, n);
    Result_Text(result, from, static_cast<size_t>(to - from));
}

void F_StringDelete(FUNCTION_ARGS)
{
    const char* s = TextArg(args, argc, 0);
    int64_t index = Rounded(args, argc, 1);
    int64_t count = Rounded(args, argc, 2);
    const char* from = s;
    const char* to = s;
    if (index >= 1 && count > 0)
    {
        // The index is inside the text when a character starts there; the
        // count is cut to the characters it holds from there on.
        int64_t skipped = 0;
        from = UTF8_IndexSkip(s, index - 1, &skipped);
        to = skipped == index - 1 && *from != '\0' ? UTF8_Skip(from, count) : from;
    }
    size_t head = static_cast<size_t>(from - s);
    size_t tail = std::strlen(to);
    char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(head + tail + 1));
    std::memcpy(block, s, head);
    std::memcpy(block + head, to, tail + 1);
    SValue_SetStringOwned(result, block);
}

void F_StringInsert(FUNCTION_ARGS)
{
    if (IsMissing(args, argc, 0) || IsMissing(args, argc, 1))
    {
        Result_Text(result, "", 0);
        return;
    }
    const char* sub = args[0].str;
    const char* s = args[1].str;
    int64_t length = UTF8_IndexLength(s);
    int64_t p = Rounded(args, argc, 2) - 1;
    if (p < 0)
        p = 0;
    if (p > length)
        p = length;
    const char* at = UTF8_IndexSkip(s, p);
    std::string out(s, static_cast<size_t>(at - s));
    out += sub;
    out += at;
    Result_Text(result, out);
}

void F_StringSetByteAt(FUNCTION_ARGS)
{
    std::string s = TextArg(args, argc, 0);
    if (argc == 3 && SValue_IsString(&args[0]) && SValue_IsReal(&args[1]) && SValue_IsReal(&args[2]))
    {
        int64_t p = Rounded(args, argc, 1) - 1;
        if (p >= 0 && p < static_cast<int64_t>(s.size()))
        {
            char byte = static_cast<char>(Real_ToInt32(args[2].real) & 0xFF);
            s[static_cast<size_t>(p)] = byte;
            if (byte == '\0')
                s.resize(static_cast<size_t>(p));
        }
        else
        {
            Code_Error_ShowRuntime("string_set_byte_at : index beyond end of string", false);
        }
    }
    Result_Text(result, s);
}

void F_StringReplace(FUNCTION_ARGS)
{
    Result_Text(result, String_Replace(TextArg(args, argc, 0), TextArg(args, argc, 1), TextArg(args, argc, 2), false));
}

void F_StringReplaceAll(FUNCTION_ARGS)
{
    Result_Text(result, String_Replace(TextArg(args, argc, 0), TextArg(args, argc, 1), TextArg(args, argc, 2), true));
}

void F_StringRepeat(FUNCTION_ARGS)
{
    const char* s = TextArg(args, argc, 0);
    int64_t count = Rounded(args, argc, 1);
    uint64_t length = std::strlen(s);
    const double bytes = static_cast<double>(length) * static_cast<double>(count) + 1.0;
    if (length == 0 || count < 1 || !Memory_RequestFits(bytes, 1.0))
    {
        Result_Text(result, "", 0);
        return;
    }
    // A quit asked stops a long build, or does not begin it: the game is ending.
    if (Process_QuitRequested())
    {
        Result_Text(result, "", 0);
        return;
    }
    size_t total = static_cast<size_t>(length * static_cast<uint64_t>(count));
    char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(total + 1));
    for (int64_t i = 0; i < count; ++i)
    {
        if ((i & 0xFFFFF) == 0xFFFFF && Process_QuitRequested())
        {
            MEM_FREE(block);
            Result_Text(result, "", 0);
            return;
        }
        std::memcpy(block + static_cast<size_t>(i) * length, s, length);
    }
    block[total] = '\0';
    SValue_SetStringOwned(result, block);
}

void F_StringLower(FUNCTION_ARGS)
{
    Result_Mapped(result, TextArg(args, argc, 0),
                  [](uint16_t c) { return static_cast<uint16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
}

void F_StringUpper(FUNCTION_ARGS)
{
    Result_Mapped(result, TextArg(args, argc, 0),
                  [](uint16_t c) { return static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 32 : c); });
}

void F_StringLetters(FUNCTION_ARGS)
{
    Result_Text(result, Filter(TextArg(args, argc, 0), IsLetter));
}

void F_StringDigits(FUNCTION_ARGS)
{
    Result_Text(result, Filter(TextArg(args, argc, 0), IsDigit));
}

void F_StringLettersDigits(FUNCTION_ARGS)
{
    Result_Text(result, Filter(TextArg(args, argc, 0), [](uint16_t c) { return IsLetter(c) || IsDigit(c); }));
}
