// The text forms of values: string() and the debug dump.
#include <cmath>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/NumberText.h"
#include "core/Value/SValue.h"

namespace
{
bool IsWholeInt32(double r)
{
    return r >= -2147483648.0 && r <= 2147483647.0 && r == std::trunc(r);
}
}  // namespace

void SValue_AppendText(char** cursor, char** buffer, int32_t* capacity, const char* text)
{
    if (text == nullptr)
        return;
    size_t used = (*buffer && *cursor) ? static_cast<size_t>(*cursor - *buffer) : 0;
    size_t length = std::strlen(text);
    size_t need = used + length + 1;
    if (*buffer == nullptr || need > static_cast<size_t>(*capacity))
    {
        size_t cap = static_cast<size_t>(*capacity > 0 ? *capacity : 0) * 2;
        if (cap < need)
            cap = need + 1;
        if (cap > 0x7FFFFFFFu)
            Memory_OutOfMemory();
        *buffer = static_cast<char*>(MEM_REALLOC(*buffer, cap));
        *capacity = static_cast<int32_t>(cap);
    }
    std::memcpy(*buffer + used, text, length + 1);
    *cursor = *buffer + used + length;
}

void SValue_ToText(char** cursor, char** buffer, int32_t* capacity, const SValue* v)
{
    switch (v->kind)
    {
    case VALUE_REAL:
    {
        char number[400];  // the widest "%.2f" of a double is 312 characters
        if (std::isnan(v->real))
            std::strcpy(number, "NaN");
        else if (IsWholeInt32(v->real))
            Text_Format(number, sizeof number, "%d", static_cast<int>(v->real));
        else
            Text_FormatFixed(number, sizeof number, v->real, 2);
        SValue_AppendText(cursor, buffer, capacity, number);
        break;
    }
    case VALUE_STRING:
        SValue_AppendText(cursor, buffer, capacity, v->str);
        break;
    case VALUE_ARRAY:
    {
        SValue_AppendText(cursor, buffer, capacity, "{ ");
        const SArray* block = v->array;
        bool first = true;
        for (int32_t r = 0; block && r < block->rowCount; ++r)
            for (int32_t c = 0; c < block->rows[r].length; ++c)
            {
                if (!first)
                    SValue_AppendText(cursor, buffer, capacity, ",");
                first = false;
                SValue_ToText(cursor, buffer, capacity, &block->rows[r].values[c]);
            }
        SValue_AppendText(cursor, buffer, capacity, " }");
        break;
    }
    default:
        break;
    }
}

char* SValue_ToNewText(const SValue* v)
{
    int32_t capacity = 256;
    char* buffer = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    char* cursor = buffer;
    SValue_ToText(&cursor, &buffer, &capacity, v);
    return buffer;
}

void SValue_Dump(tagIConsole* console, const SValue* v)
{
    switch (v->kind)
    {
    case VALUE_REAL:
    {
        char number[400];
        if (IsWholeInt32(v->real))
            Text_Format(number, sizeof number, "%d", static_cast<int>(v->real));
        else
            Text_FormatFixed(number, sizeof number, v->real, 6);
        console->Output("%s", number);
        break;
    }
    case VALUE_STRING:
        console->Output("\"%s\"", v->str ? v->str : "");
        break;
    case VALUE_ARRAY:
    {
        console->Output("{ ");
        const SArray* block = v->array;
        int32_t rows = block ? block->rowCount : 0;
        for (int32_t r = 0; r < rows && r < 30; ++r)
        {
            console->Output("{ ");
            const SArrayRow& row = block->rows[r];
            for (int32_t c = 0; c < row.length && c < 30; ++c)
            {
                if (c > 0)
                    console->Output(" ,");
                SValue_Dump(console, &row.values[c]);
            }
            if (row.length > 30)
                console->Output(" ... ");
            console->Output("},  ");
        }
        if (rows > 30)
            console->Output(" ... ");
        console->Output(" }");
        break;
    }
    default:
        break;
    }
}
