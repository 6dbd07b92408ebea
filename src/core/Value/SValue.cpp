#include "core/Value/SValue.h"

#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Share.h"
#include "core/Text/TextUtil.h"

SArrayIndexError g_ArrayIndexError = {};

void SArrayIndexError_Clear()
{
    g_ArrayIndexError.failed = 0;
}

namespace
{
void RecordIndexError(const SArray* block, int32_t row, int32_t column)
{
    g_ArrayIndexError.failed = 1;
    g_ArrayIndexError.row = row;
    g_ArrayIndexError.column = column;
    g_ArrayIndexError.rowCount = block ? block->rowCount : 0;
    g_ArrayIndexError.rowLength = (block && row >= 0 && row < block->rowCount) ? block->rows[row].length : -1;
}

void FreeBlock(SArray* block)
{
    for (int32_t r = 0; r < block->rowCount; ++r)
    {
        SArrayRow& row = block->rows[r];
        for (int32_t c = 0; c < row.length; ++c)
            SValue_Free(&row.values[c]);
        MEM_FREE(row.values);
    }
    MEM_FREE(block->rows);
    MEM_FREE(block);
}

constexpr SValue kZero = {VALUE_REAL, {nullptr}, 0.0};

// Room for at least `count` items of `size` bytes. Blocks grow by half
// again so that filling an array element by element stays linear. The room
// past what the caller fills is not cleared: each item is written as the
// fill comes to it. Growing is out of line, so the test for room stays
// inline in every append.
constexpr size_t kPrefaultBytes = 64 * 1024;
[[gnu::noinline]] void* Grow(void* block, size_t size, size_t have, size_t want)
{
    size_t grown = have + have / 2;
    if (grown < want)
        grown = want;
    block = MEM_REALLOC_NOCLEAR(block, size * grown);
    // A large block grown by a little is being filled item by item: its
    // new pages are taken in one call rather than a fault each.
    if (have * size >= kPrefaultBytes && want == have + 1)
        Memory_Prefault(block, have * size, grown * size);
    return block;
}
inline void* Reserve(void* block, size_t size, int32_t count)
{
    size_t have = MemoryManager::GetSize(block) / size;
    size_t want = static_cast<size_t>(count);
    return want <= have ? block : Grow(block, size, have, want);
}

// Grows a row to length elements; new elements are real 0.
void GrowRow(SArrayRow* row, int32_t length)
{
    row->values = static_cast<SValue*>(Reserve(row->values, sizeof(SValue), length));
    for (int32_t c = row->length; c < length; ++c)
        row->values[c] = kZero;
    row->length = length;
}

}  // namespace

SValue* SArray_AppendSlot(SArrayRow* row)
{
    row->values = static_cast<SValue*>(Reserve(row->values, sizeof(SValue), row->length + 1));
    SValue* slot = &row->values[row->length++];
    *slot = kZero;
    return slot;
}

namespace
{
void GrowRows(SArray* block, int32_t count)
{
    block->rows = static_cast<SArrayRow*>(Reserve(block->rows, sizeof(SArrayRow), count));
    std::memset(static_cast<void*>(block->rows + block->rowCount), 0,
                sizeof(SArrayRow) * static_cast<size_t>(count - block->rowCount));
    block->rowCount = count;
}

}  // namespace

SValue SValue_MakeString(const char* s)
{
    SValue v = kZero;
    v.kind = VALUE_STRING;
    v.str = MEM_STRDUP(s);
    return v;
}

SValue SValue_MakeStringOwned(char* block)
{
    SValue v = kZero;
    v.kind = VALUE_STRING;
    v.str = block;
    return v;
}

void SValue_Free(SValue* v)
{
    switch (SValue_Kind(v))
    {
    case VALUE_STRING:
        MEM_FREE(v->str);
        v->str = nullptr;
        break;
    case VALUE_ARRAY:
    {
        SArray* block = v->array;
        if (block)
        {
            --block->refCount;
            if (block->owner == v)
                block->owner = nullptr;
            if (block->refCount < 1)
                FreeBlock(block);
        }
        v->kind = VALUE_REAL;
        v->pointer = nullptr;
        break;
    }
    default:
        break;
    }
}

void SValue_Copy(SValue* dest, const SValue* src)
{
    // A text the destination held is only kept when a text replaces it.
    if (SValue_Kind(dest) == VALUE_STRING && SValue_Kind(src) != VALUE_STRING && dest != src)
    {
        MEM_FREE(dest->str);
        dest->str = nullptr;
    }
    switch (SValue_Kind(src))
    {
    case VALUE_STRING:
    {
        char* text = src->str;
        char* block = (SValue_Kind(dest) == VALUE_STRING) ? dest->str : nullptr;
        dest->kind = src->kind;
        dest->real = 0.0;
        if (text == block)
            break;  // copying a value onto itself, or a text both hold already
        // The new hold first: the old one may be the last hold of a block
        // that src's text lies in.
        char* held = Memory_HoldText(text);
        MEM_FREE(block);
        dest->str = held;
        break;
    }
    case VALUE_ARRAY:
        dest->kind = src->kind;
        dest->array = src->array;
        if (dest->array)
            ++dest->array->refCount;
        break;
    default:
        dest->kind = src->kind;
        dest->pointer = nullptr;
        dest->real = src->real;
        break;
    }
}

void SValue_DeepCopy(SValue* dest, const SValue* src)
{
    if (SValue_Kind(src) != VALUE_ARRAY)
    {
        SValue_Copy(dest, src);
        return;
    }
    if (SValue_Kind(dest) == VALUE_STRING)
    {
        MEM_FREE(dest->str);
        dest->str = nullptr;
    }
    dest->kind = src->kind;
    SArray* block = src->array;
    if (block)
        ++block->refCount;  // the clone gives this share back; the source keeps its own
    dest->array = SArray_Clone(block, dest);
}

void SValue_SetReal(SValue* v, double r)
{
    SValue_Free(v);
    if (SValue_Kind(v) == VALUE_STRING)
        v->str = nullptr;
    v->kind = VALUE_REAL;
    v->pointer = nullptr;
    v->real = r;
}

void SValue_SetString(SValue* v, const char* s)
{
    // s may point into v's own text.
    SValue fresh = SValue_MakeString(s);
    SValue_Free(v);
    *v = fresh;
}

void SValue_SetStringOwned(SValue* v, char* block)
{
    if (SValue_Kind(v) == VALUE_STRING && v->str == block)
        return;
    SValue_Free(v);
    *v = SValue_MakeStringOwned(block);
}

void SValue_Assign(SValue* dest, const SValue* src)
{
    if (dest == src)
        return;
    SValue copy = kZero;
    SValue_Copy(&copy, src);
    SValue_Free(dest);
    *dest = copy;
}

SArray* SArray_Create(const SValue* owner)
{
    auto* block = static_cast<SArray*>(MEM_ALLOC(sizeof(SArray)));
    block->refCount = 1;
    block->rows = nullptr;
    block->owner = owner;
    block->rowCount = 0;
    return block;
}

SArray* SArray_Clone(SArray* block, const SValue* newOwner)
{
    if (block == nullptr)
        return nullptr;
    SArray* clone = SArray_Create(newOwner);
    if (block->rowCount > 0)
    {
        GrowRows(clone, block->rowCount);
        for (int32_t r = 0; r < block->rowCount; ++r)
        {
            const SArrayRow& from = block->rows[r];
            SArrayRow& to = clone->rows[r];
            if (from.length > 0)
            {
                GrowRow(&to, from.length);
                for (int32_t c = 0; c < from.length; ++c)
                    SValue_Copy(&to.values[c], &from.values[c]);
            }
        }
    }
    if (--block->refCount < 1)
        FreeBlock(block);
    return clone;
}

bool SValue_GetArrayElement(SValue* dest, SValue* src, int32_t index)
{
    if (SValue_Kind(src) != VALUE_ARRAY || index == -1)
    {
        if (SValue_Kind(src) == VALUE_ARRAY && src->array && src->array->owner == nullptr)
            src->array->owner = src;
        SValue_Assign(dest, src);
        return true;
    }
    SArray* block = src->array;
    if (block && block->owner == nullptr)
        block->owner = src;
    int32_t row = index / ARRAY_ROW_STRIDE;
    int32_t column = index % ARRAY_ROW_STRIDE;
    if (block && row >= 0 && row < block->rowCount && column >= 0 && column < block->rows[row].length)
    {
        SValue_Assign(dest, &block->rows[row].values[column]);
        return true;
    }
    RecordIndexError(block, row, column);
    SValue_SetReal(dest, 0.0);
    return false;
}

void SValue_SetArrayElement(SValue* target, SValue* src, int32_t index)
{
    if (index == -1)
    {
        if (SValue_Kind(target) == VALUE_ARRAY && SValue_Kind(src) == VALUE_ARRAY && src->array &&
            src->array->owner == nullptr)
            src->array->owner = src;
        SValue_Assign(target, src);
        return;
    }
    // A text is copied now: releasing the target below frees it when src is
    // the target itself (s[1] = s). Anything else is kept bitwise: growing
    // the block may move src when it is one of its elements, but never frees
    // what src points to.
    SValue source = *src;
    const bool ownText = SValue_Kind(src) == VALUE_STRING;
    if (ownText)
    {
        source = kZero;
        SValue_Copy(&source, src);
    }

    if (SValue_Kind(target) != VALUE_ARRAY)
    {
        SValue_Free(target);
        target->kind = VALUE_ARRAY;
        target->array = nullptr;
    }
    int32_t row = index / ARRAY_ROW_STRIDE;
    int32_t column = index % ARRAY_ROW_STRIDE;

    SArray* block = target->array;
    if (block == nullptr)
        block = target->array = SArray_Create(target);
    else if (block->owner != target && block->owner != nullptr && block->refCount != 1)
        block = target->array = SArray_Clone(block, target);
    if (block->owner == nullptr)
        block->owner = src;

    if (row >= block->rowCount)
        GrowRows(block, row + 1);
    if (row < 0 || column < 0)
    {
        RecordIndexError(block, row, column);
        if (ownText)
            SValue_Free(&source);
        return;
    }
    SArrayRow& r = block->rows[row];
    if (column >= r.length)
        GrowRow(&r, column + 1);
    SValue copy = source;
    if (!ownText)
    {
        copy = kZero;
        SValue_Copy(&copy, &source);
    }
    SValue_Free(&r.values[column]);
    r.values[column] = copy;
}

// ---------------------------------------------------------------------------
// Value operations of the compiled game code.

void SValue_SubFromReal(SValue* result, double x, const SValue* v)
{
    SValue_SetReal(result, v->kind == VALUE_REAL ? x - v->real : x);
}

void SValue_AddInt(SValue* result, const SValue* v, int32_t n)
{
    if (v->kind == VALUE_REAL)
        SValue_SetReal(result, v->real + n);
    else if (v->kind == VALUE_STRING)
        SValue_SetString(result, v->str);
    else
        SValue_Assign(result, v);
}

void SValue_AddToReal(SValue* result, double x, const SValue* v)
{
    SValue_SetReal(result, SValue_Kind(v) == VALUE_REAL ? x + v->real : x);
}
