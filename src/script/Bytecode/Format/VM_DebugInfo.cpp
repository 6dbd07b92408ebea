// Debug records: from a code offset to the source position, its line number
// (following "#line " directives) and the line's text.
#include <cstdlib>
#include <cstring>

#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"

namespace
{
// Turns a code offset into a source line in two steps: VM_FindDebugInfo picks the record that
// covers the offset, and the record's source position then gives the line number or the line's
// text. Both later steps accept a null record, so the result of the lookup can be passed straight
// on. The text comes back in one static buffer that all callers share.
char g_LineText[256];
}

const SVMDebugInfo* VM_FindDebugInfo(const VMBuffer* debug, int32_t offset)
{
    if (debug == nullptr || debug->m_pData == nullptr)
        return nullptr;
    const auto* records = reinterpret_cast<const SVMDebugInfo*>(debug->m_pData);
    int32_t count = debug->m_Size / static_cast<int32_t>(sizeof(SVMDebugInfo));
    const SVMDebugInfo* found = nullptr;
    // Stopping at the first larger offset relies on records sorted by ascending code offset: with
    // records at 0, 8 and 20, offset 12 gives the one at 8.
    for (int32_t i = 0; i < count && records[i].codeOffset <= offset; ++i)
        found = &records[i];
    return found;
}

int32_t VM_SourceLine(const SVMDebugInfo* record, const char* text, char** fileName)
{
    if (record == nullptr)
        return -1;
    if (text == nullptr)
        text = "";
    int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t p = record->sourcePosition;
    if (length < p)
        p = length - 1;
    // Reached by a negative position, or by a position past the end of an empty text, which the
    // step above turns into -1.
    if (p < 0)
        return -1;
    // Down to the first byte, so a text that opens with a line feed counts it.
    int32_t count = 0;
    for (int32_t i = p; i >= 0; --i)
    {
        if (text[i] != '\n')
            continue;
        if (std::strncmp(text + i + 1, "#line ", 6) == 0)
        {
            const char* word = text + i + 7;
            while (*word == ' ' || *word == '\t')
                ++word;
            const char* wordEnd = word;
            while (*wordEnd && *wordEnd != ' ' && *wordEnd != '\t' && *wordEnd != '\r' && *wordEnd != '\n')
                ++wordEnd;
            int32_t number = static_cast<int32_t>(std::strtol(wordEnd, nullptr, 10));
            if (fileName)
            {
                size_t n = static_cast<size_t>(wordEnd - word);
                *fileName = static_cast<char*>(std::malloc(n + 1));
                std::memcpy(*fileName, word, n);
                (*fileName)[n] = 0;
            }
            // The line feed before the directive is not counted but the one ending it is, so the
            // line right below "#line a 10" gives 10 + 1 - 1 = 10.
            return number + count - 1;
        }
        ++count;
    }
    return count + 1;
}

const char* VM_SourceLineText(const SVMDebugInfo* record, const char* text)
{
    if (record == nullptr)
        return "<unknown source line>";
    if (text == nullptr)
        text = "";
    // Positions are byte offsets, as for the line number.
    int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t c = record->sourcePosition;
    if (length < c)
        c = length - 1;
    if (c < 0)
        c = 0;
    int32_t start = 0;
    for (int32_t i = 0; i < c; ++i)
        if (text[i] == '\n')
            start = i + 1;
    int32_t n = 0;
    // Stops at 255 characters to keep room for the terminator.
    for (const char* at = text + start; *at && *at != '\r' && *at != '\n' && n < 255; ++at)
        g_LineText[n++] = *at;
    g_LineText[n] = 0;
    return g_LineText;
}
