/*
 * Builds and edits texts held in memory-manager blocks, and passes messages to a handler.
 * Functions that take a holder own what it points to: they free or reuse the old block and store
 * the result there, whereas joining returns the block and the hash conversion writes within the
 * text it is given. Messages go through one process-wide handler, with the console as the
 * fallback.
 */
#include "core/Text/TextUtil.h"

#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/UTF8.h"

char* String_Concat(char* dest, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                    const char* t6, const char* t7, const char* t8, const char* t9, const char* t10)
{
    const char* texts[10] = {t1, t2, t3, t4, t5, t6, t7, t8, t9, t10};
    size_t total = 0;
    for (const char* t : texts)
        if (t)
            total += std::strlen(t);
    if (total == 0)
        return nullptr;
    // Joined apart first: a text may be dest itself, which the growth moves.
    auto* joined = static_cast<char*>(MEM_ALLOC_NOCLEAR(total + 1));
    char* p = joined;
    for (const char* t : texts)
        if (t)
        {
            size_t n = std::strlen(t);
            std::memcpy(p, t, n);
            p += n;
        }
    *p = 0;
    dest = static_cast<char*>(MEM_REALLOC(dest, total + 1));
    std::memcpy(dest, joined, total + 1);
    MEM_FREE(joined);
    return dest;
}

int32_t VCL_HashToNewline(char* text)
{
    if (text == nullptr)
        return 0;
    // Re-encoding never takes more bytes than the character was read from,
    // so the writer stays behind the reader.
    const char* in = text;
    char* out = text;
    char* previous = nullptr;  // start of the last character written
    int32_t count = 0;
    for (;;)
    {
        uint16_t code = UTF8_DecodeChar(&in);
        // Also reached when the last character is cut short, which decodes as 0; its bytes are
        // then left out of the result.
        if (code == 0)
            break;
        if (code == '#')
        {
            // The backslash was already written and counted, so the "#" takes its place without
            // adding to the count: "a\#b" becomes "a#b" and gives 3. Another "#" right after it
            // finds "#" before it, not a backslash, and becomes a carriage return.
            if (previous && *previous == '\\')
            {
                *previous = '#';
                continue;
            }
            code = 13;
        }
        previous = out;
        UTF8_EncodeChar(&out, code);
        ++count;
    }
    *out = 0;
    return count;
}

void String_CopyInto(char** holder, const char* text, size_t length)
{
    // The extra byte is for the terminator: 5 characters need room for 6.
    if (*holder == nullptr || MemoryManager::Room(*holder) < length + 1)
    {
        MEM_FREE(*holder);
        *holder = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    }
    std::memcpy(*holder, text, length);
    (*holder)[length] = 0;
}

void String_Set(char** holder, const char* text)
{
    if (text == nullptr)
    {
        MEM_FREE(*holder);
        *holder = nullptr;
        return;
    }
    String_CopyInto(holder, text, std::strlen(text));
}

void VCL_Trim(char** holder, const char* text)
{
    char* result = nullptr;
    if (text)
    {
        const char* begin = text;
        const char* end = text + std::strlen(text);
        while (begin < end && static_cast<signed char>(*begin) <= 32)
            ++begin;
        while (end > begin && static_cast<signed char>(end[-1]) <= 32)
            --end;
        size_t n = static_cast<size_t>(end - begin);
        // A text of blanks alone leaves n at 0 and yields an empty block; a null result comes only
        // from a null text.
        result = static_cast<char*>(MEM_ALLOC_NOCLEAR(n + 1));
        std::memcpy(result, begin, n);
        result[n] = 0;
    }
    MEM_FREE(*holder);  // after the copy: text may lie in the old block
    *holder = result;
}

namespace
{
ShowMessageProc g_ShowMessage = nullptr;
}

void ShowMessage_SetHandler(ShowMessageProc proc)
{
    g_ShowMessage = proc;
}

int ShowMessage(const char* text)
{
    // Handler and console alike get a non-null text.
    if (text == nullptr)
        text = "";
    if (g_ShowMessage)
        return g_ShowMessage(text);
    OutputConsole->Output("%s\n", text);
    return 1;
}
