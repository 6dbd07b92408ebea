// Values in game saves, written and read through a typed byte buffer. Any
// buffer class with `int Write(int type, SValue* value)` and
// `int Read(int type, SValue* value)` (0 on success) will do.
#pragma once
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Value/SValue.h"

namespace ValueSerial
{
constexpr int TYPE_S32 = 6;
constexpr int TYPE_F64 = 9;
constexpr int TYPE_STRING = 11;
// Stands for the null text, which a zero-terminated string cannot carry.
constexpr char kNullText[] = "\x04";
// Deeper nesting than this in a save is taken as a broken file.
constexpr int kMaxDepth = ARRAY_MAX_NESTING;

template <class Buffer>
void WriteNumber(Buffer* buffer, int type, double number)
{
    SValue scratch = SValue_MakeReal(number);
    buffer->Write(type, &scratch);
}

template <class Buffer>
bool ReadNumber(Buffer* buffer, int type, double* number)
{
    SValue scratch = SValue_MakeReal(0.0);
    int rc = buffer->Read(type, &scratch);
    *number = SValue_AsReal(&scratch);
    SValue_Free(&scratch);
    return rc == 0;
}

template <class Buffer>
bool ReadCount(Buffer* buffer, int32_t* count)
{
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    *count = Real_ToInt32(number);
    return *count >= 0;
}

inline int32_t GrowCapacity(int32_t capacity)
{
    if (capacity >= INT32_MAX / 2)
        return INT32_MAX;
    return capacity < 8 ? 8 : capacity * 2;
}

// Nested blocks read so far name their slot as owner; keep that true when
// the slots move.
inline void AdoptMoved(const SValue* from, SValue* to, int32_t count)
{
    if (from == nullptr || from == to)
        return;
    const uintptr_t base = reinterpret_cast<uintptr_t>(from);
    for (int32_t i = 0; i < count; ++i)
        if (SValue_Kind(&to[i]) == VALUE_ARRAY && to[i].array &&
            reinterpret_cast<uintptr_t>(to[i].array->owner) == base + sizeof(SValue) * static_cast<size_t>(i))
            to[i].array->owner = &to[i];
}

template <class Buffer>
bool ReadValue(SValue* v, Buffer* buffer, int depth)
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
        SValue text = SValue_MakeString(nullptr);
        int rc = buffer->Read(TYPE_STRING, &text);
        char* read = SValue_Kind(&text) == VALUE_STRING ? text.str : nullptr;
        if (kind == VALUE_STRING && read && std::strcmp(read, kNullText) != 0)
        {
            v->str = read;
            text.str = nullptr;
        }
        SValue_Free(&text);
        return rc == 0;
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

template <class Buffer>
bool WriteValue(const SValue* v, Buffer* buffer, const SArray** path, int depth)
{
    WriteNumber(buffer, TYPE_S32, static_cast<double>(static_cast<int32_t>(v->kind)));
    if (static_cast<int32_t>(v->kind) < 0)
        return true;
    if (v->kind == VALUE_REAL || v->kind == VALUE_STRING)
    {
        WriteNumber(buffer, TYPE_F64, v->real);
        const char* text = (v->kind == VALUE_STRING && v->str) ? v->str : kNullText;
        SValue scratch = SValue_MakeStringOwned(const_cast<char*>(text));
        buffer->Write(TYPE_STRING, &scratch);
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
}  // namespace ValueSerial

// Writes one value. False, with the buffer holding part of it, when an array
// holds itself or nests deeper than ARRAY_MAX_NESTING: the save is then
// unusable and must be refused.
template <class Buffer>
bool SValue_WriteToBuffer(const SValue* v, Buffer* buffer)
{
    const SArray* path[ValueSerial::kMaxDepth];
    return ValueSerial::WriteValue(v, buffer, path, 0);
}

// Reads one value into v (whose old contents are not released). False when
// the data ends early or is malformed; v then holds what was read so far and
// must be released by the caller as usual.
template <class Buffer>
bool SValue_ReadFromBuffer(SValue* v, Buffer* buffer)
{
    return ValueSerial::ReadValue(v, buffer, 0);
}
