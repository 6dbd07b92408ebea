// The text forms of values: string() and the debug dump.
#include <cmath>
#include <cstdint>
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

// The blocks being written, outermost first: a block met again inside
// itself is a cycle.
struct NestPath
{
    const SArray* blocks[ARRAY_MAX_NESTING];
    int32_t depth = 0;

    // On false nothing was pushed, so Leave belongs only after a true result; an extra Leave would
    // drop an outer block from the path and throw off the depth.
    bool Enter(const SArray* block)
    {
        if (depth >= ARRAY_MAX_NESTING)
            return false;
        // A null block uses up a level but is not searched for: it has no elements, so it cannot
        // lead back to itself.
        for (int32_t i = 0; block && i < depth; ++i)
            if (blocks[i] == block)
                return false;
        blocks[depth++] = block;
        return true;
    }
    void Leave() { --depth; }
};

void ToText(char** cursor, char** buffer, int32_t* capacity, const SValue* v, NestPath* path);
void Dump(tagIConsole* console, const SValue* v, NestPath* path);
}  // namespace

// The cursor stands on the text's closing zero byte. Cursor and buffer are passed by address
// because growth may move the block, and both are set anew from the offset. A null buffer or
// cursor makes the text start at offset 0.
void SValue_AppendText(char** cursor, char** buffer, int32_t* capacity, const char* text)
{
    if (text == nullptr)
        return;
    size_t used = (*buffer && *cursor) ? static_cast<size_t>(*cursor - *buffer) : 0;
    size_t length = std::strlen(text);
    size_t need = used + length + 1;
    if (*buffer == nullptr || need > static_cast<size_t>(*capacity))
    {
        // Doubling keeps repeated appends cheap. With capacity 256, 250 bytes used and 10 more to
        // add, need is 261 and the block becomes 512; a text of 1000 in an empty 256 block
        // outgrows the doubling and gets 1002.
        size_t cap = static_cast<size_t>(*capacity > 0 ? *capacity : 0) * 2;
        if (cap < need)
            cap = need + 1;
        // The capacity is handed back as an int32_t, so a larger size could not be recorded.
        if (cap > 0x7FFFFFFFu)
            Memory_OutOfMemory();
        *buffer = static_cast<char*>(MEM_REALLOC(*buffer, cap));
        *capacity = static_cast<int32_t>(cap);
    }
    else
        MemoryManager::Room(*buffer);  // written in place: what was measured of it goes
    std::memcpy(*buffer + used, text, length + 1);
    *cursor = *buffer + used + length;
}

// Appends to whatever the buffer already holds. The path starts empty on each call, so cycles are
// looked for within this one value.
void SValue_ToText(char** cursor, char** buffer, int32_t* capacity, const SValue* v)
{
    NestPath path;
    ToText(cursor, buffer, capacity, v, &path);
}

void SValue_Dump(tagIConsole* console, const SValue* v)
{
    NestPath path;
    Dump(console, v, &path);
}

namespace
{
void ToText(char** cursor, char** buffer, int32_t* capacity, const SValue* v, NestPath* path)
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
        const SArray* block = v->array;
        // Only an array inside itself, or one too deep, gets the mark. The same array standing
        // twice side by side is written out twice, because Leave takes it off the path in between.
        if (!path->Enter(block))
        {
            SValue_AppendText(cursor, buffer, capacity, ARRAY_NESTED_MARK);
            break;
        }
        SValue_AppendText(cursor, buffer, capacity, "{ ");
        // One flag serves all rows, so the rows run together: rows 1,2 and 3 give "{ 1,2,3 }". The
        // comma goes in before the element, so a null text still leaves its place visible, as in
        // "{ 1,,3 }".
        bool first = true;
        for (int32_t r = 0; block && r < block->rowCount; ++r)
            for (int32_t c = 0; c < block->rows[r].length; ++c)
            {
                if (!first)
                    SValue_AppendText(cursor, buffer, capacity, ",");
                first = false;
                ToText(cursor, buffer, capacity, &block->rows[r].values[c], path);
            }
        SValue_AppendText(cursor, buffer, capacity, " }");
        path->Leave();
        break;
    }
    default:
        break;
    }
}

// Unlike ToText, this keeps each row in its own braces, puts texts in quotes and prints six
// decimals.
void Dump(tagIConsole* console, const SValue* v, NestPath* path)
{
    switch (v->kind)
    {
    case VALUE_REAL:
    {
        // The longest result fits: a sign, 309 digits, the point and six decimals make 317
        // characters.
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
        const SArray* block = v->array;
        if (!path->Enter(block))
        {
            console->Output("%s", ARRAY_NESTED_MARK);
            break;
        }
        console->Output("{ ");
        int32_t rows = block ? block->rowCount : 0;
        // Rows and columns are cut at 30 at every level so that a large array cannot flood the
        // console; with 31 rows, 30 are printed and " ... " follows the loop.
        for (int32_t r = 0; r < rows && r < 30; ++r)
        {
            console->Output("{ ");
            const SArrayRow& row = block->rows[r];
            for (int32_t c = 0; c < row.length && c < 30; ++c)
            {
                if (c > 0)
                    console->Output(" ,");
                Dump(console, &row.values[c], path);
            }
            if (row.length > 30)
                console->Output(" ... ");
            console->Output("},  ");
        }
        if (rows > 30)
            console->Output(" ... ");
        console->Output(" }");
        path->Leave();
        break;
    }
    default:
        break;
    }
}
}  // namespace

// The caller owns the returned block. Numbers come out as ToText writes them, two decimals
// included, so a change to one format has to be made in both places.
char* SValue_ToNewText(const SValue* v)
{
    // A number or a text takes a block of its own length; a whole number is
    // written without the formatter, as "%d" writes it.
    if (v->kind == VALUE_STRING)
    {
        const char* text = v->str ? v->str : "";
        size_t length = std::strlen(text);
        char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
        std::memcpy(block, text, length + 1);
        return block;
    }
    if (v->kind == VALUE_REAL)
    {
        char number[400];
        size_t length;
        if (IsWholeInt32(v->real))
        {
            int64_t whole = static_cast<int64_t>(v->real);
            // Negating in 64 bits keeps -2147483648 exact; its magnitude does not fit an int32_t.
            uint64_t magnitude = whole < 0 ? static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
            char digits[16];
            char* d = digits + sizeof digits;
            // Digits are filled in from the end of the array backwards. For -120 the steps store
            // '0', '2', '1' and then '-', leaving d four places before the end. Testing after the
            // first pass makes 0 come out as "0".
            do
            {
                *--d = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (whole < 0)
                *--d = '-';
            length = static_cast<size_t>(digits + sizeof digits - d);
            std::memcpy(number, d, length);
            number[length] = '\0';
        }
        else
        {
            if (std::isnan(v->real))
                std::strcpy(number, "NaN");
            else
                Text_FormatFixed(number, sizeof number, v->real, 2);
            length = std::strlen(number);
        }
        char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
        std::memcpy(block, number, length + 1);
        return block;
    }
    // Arrays are what mainly gets here, and their length is not known beforehand, so the buffer
    // starts at 256 and grows as needed. A kind that ToText has no case for appends nothing.
    int32_t capacity = 256;
    char* buffer = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    char* cursor = buffer;
    SValue_ToText(&cursor, &buffer, &capacity, v);
    return buffer;
}
