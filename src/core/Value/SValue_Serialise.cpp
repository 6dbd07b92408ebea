// The save record of a value: its kind word; a real or text value adds its
// real and its text (0x04 for none); an array adds its row count and each
// row's length and values.
#include "core/Value/SValue_Serialise.h"

#include <cstring>

#include "core/Buffer/IBuffer.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"

namespace ValueSerial
{
namespace
{
// A wrap buffer never runs out of data, so a record read from one could
// take values without end: a record may take at most the buffer's size.
struct SReadBudget
{
    bool active = false;
    int64_t left = 0;
};
thread_local SReadBudget t_Budget;

bool Spend(int64_t bytes)
{
    if (!t_Budget.active)
        return true;
    t_Budget.left -= bytes;
    return t_Budget.left >= 0;
}
}  // namespace

void WriteNumber(IBuffer* buffer, int type, double number)
{
    SValue scratch = SValue_MakeReal(number);
    buffer->Write(type, &scratch);
}

bool ReadNumber(IBuffer* buffer, int type, double* number)
{
    *number = 0.0;
    if (!buffer->CanRead(type))
        return false;
    SValue scratch = SValue_MakeReal(0.0);
    int rc = buffer->Read(type, &scratch);
    *number = SValue_AsReal(&scratch);
    SValue_Free(&scratch);
    return rc == 0 && Spend(IBuffer_SizeOf(type));
}

bool ReadCount(IBuffer* buffer, int32_t* count)
{
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    *count = Real_ToInt32(number);
    return *count >= 0;
}

void WriteText(IBuffer* buffer, const char* text)
{
    SValue scratch = SValue_MakeStringOwned(const_cast<char*>(text ? text : ""));
    buffer->Write(TYPE_STRING, &scratch);
}

bool ReadText(IBuffer* buffer, char** out)
{
    *out = nullptr;
    if (!buffer->CanRead(TYPE_STRING))
        return false;
    SValue text = SValue_MakeReal(0.0);
    int rc = buffer->Read(TYPE_STRING, &text);
    if (rc == 0 && SValue_Kind(&text) == VALUE_STRING && text.str)
    {
        *out = text.str;
        text.str = nullptr;
    }
    SValue_Free(&text);
    if (*out != nullptr && !Spend(static_cast<int64_t>(std::strlen(*out)) + 1))
    {
        MEM_FREE(*out);
        *out = nullptr;
    }
    return *out != nullptr;
}

int32_t GrowCapacity(int32_t capacity)
{
    if (capacity >= INT32_MAX / 2)
        return INT32_MAX;
    return capacity < 8 ? 8 : capacity * 2;
}

namespace
{
// Nested blocks read so far name their slot as owner; keep that true when
// the slots move.
void AdoptMoved(const SValue* from, SValue* to, int32_t count)
{
    if (from == nullptr || from == to)
        return;
    const uintptr_t base = reinterpret_cast<uintptr_t>(from);
    for (int32_t i = 0; i < count; ++i)
        if (SValue_Kind(&to[i]) == VALUE_ARRAY && to[i].array &&
            reinterpret_cast<uintptr_t>(to[i].array->owner) == base + sizeof(SValue) * static_cast<size_t>(i))
            to[i].array->owner = &to[i];
}

bool ReadValue(SValue* v, IBuffer* buffer, int depth)
{
    *v = SValue_MakeReal(0.0);
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    int32_t kind = Real_ToInt32(number);
    if (kind < 0)
        return true;  // a flagged value carries nothing more
    v->kind = static_cast<uint32_t>(kind);
    if (kind == VALUE_REAL || kind == VALUE_STRING)
    {
        if (!ReadNumber(buffer, TYPE_F64, &v->real))
            return false;
        char* read = nullptr;
        if (!ReadText(buffer, &read))
            return false;
        if (kind == VALUE_STRING && std::strcmp(read, kNullText) != 0)
            v->str = read;
        else
            MEM_FREE(read);
        return true;
    }
    if (kind != VALUE_ARRAY)
        return true;
    if (depth >= kMaxDepth)
        return false;
    v->array = SArray_Create(v);
    SArray* block = v->array;
    int32_t rows = 0;
    if (!ReadCount(buffer, &rows))
        return false;
    // Tables grow as rows arrive, so a broken count fails at the end of the
    // data instead of asking for memory it never fills.
    int32_t rowCapacity = 0;
    for (int32_t r = 0; r < rows; ++r)
    {
        int32_t length = 0;
        if (!ReadCount(buffer, &length))
            return false;
        if (r == rowCapacity)
        {
            rowCapacity = GrowCapacity(rowCapacity);
            block->rows = static_cast<SArrayRow*>(MEM_REALLOC(block->rows, sizeof(SArrayRow) * static_cast<size_t>(rowCapacity)));
        }
        block->rows[r] = SArrayRow{0, nullptr};
        block->rowCount = r + 1;
        SArrayRow& row = block->rows[r];
        int32_t capacity = 0;
        for (int32_t c = 0; c < length; ++c)
        {
            if (c == capacity)
            {
                capacity = GrowCapacity(capacity);
                SValue* old = row.values;
                row.values = static_cast<SValue*>(MEM_REALLOC(row.values, sizeof(SValue) * static_cast<size_t>(capacity)));
                AdoptMoved(old, row.values, c);
            }
            row.length = c + 1;
            if (!ReadValue(&row.values[c], buffer, depth + 1))
                return false;
        }
    }
    return true;
}

bool WriteValue(const SValue* v, IBuffer* buffer, const SArray** path, int depth)
{
    WriteNumber(buffer, TYPE_S32, static_cast<double>(static_cast<int32_t>(v->kind)));
    if (static_cast<int32_t>(v->kind) < 0)
        return true;
    if (v->kind == VALUE_REAL || v->kind == VALUE_STRING)
    {
        WriteNumber(buffer, TYPE_F64, v->real);
        WriteText(buffer, (v->kind == VALUE_STRING && v->str) ? v->str : kNullText);
        return true;
    }
    if (v->kind != VALUE_ARRAY)
        return true;
    // A block inside itself has no finite form, and one nested deeper than
    // the reader takes could not be loaded again.
    if (depth >= kMaxDepth)
        return false;
    // An array without a block is written as one with no rows, since a
    // reader always expects the row count.
    const SArray* block = v->array;
    if (block == nullptr)
    {
        WriteNumber(buffer, TYPE_S32, 0);
        return true;
    }
    for (int i = 0; i < depth; ++i)
        if (path[i] == block)
            return false;
    path[depth] = block;
    WriteNumber(buffer, TYPE_S32, block->rowCount);
    for (int32_t r = 0; r < block->rowCount; ++r)
    {
        WriteNumber(buffer, TYPE_S32, block->rows[r].length);
        for (int32_t c = 0; c < block->rows[r].length; ++c)
            if (!WriteValue(&block->rows[r].values[c], buffer, path, depth + 1))
                return false;
    }
    return true;
}
}  // namespace
}  // namespace ValueSerial

bool SValue_WriteToBuffer(const SValue* v, IBuffer* buffer)
{
    const SArray* path[ValueSerial::kMaxDepth];
    return ValueSerial::WriteValue(v, buffer, path, 0);
}

bool SValue_ReadFromBuffer(SValue* v, IBuffer* buffer)
{
    ValueSerial::SReadBudget& budget = ValueSerial::t_Budget;
    if (budget.active)
        return ValueSerial::ReadValue(v, buffer, 0);
    budget = {true, buffer->m_Size};
    bool ok = ValueSerial::ReadValue(v, buffer, 0);
    budget.active = false;
    return ok;
}
