#include "core/DataStructures/DS_Common.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Memory/MemoryManager.h"

// The nearest float, with overflow giving infinity as the hardware does,
// without the conversion C++ leaves undefined.
float DS_ToFloat(double x)
{
    if (std::isfinite(x) && std::fabs(x) > FLT_MAX)
    {
        // Halfway between FLT_MAX and 2^128 rounds to infinity.
        const double limit = 3.4028235677973366e+38;
        float big = std::fabs(x) >= limit ? HUGE_VALF : FLT_MAX;
        return x < 0 ? -big : big;
    }
    return static_cast<float>(x);
}

namespace
{

// Keeps the owner of an array block pointing at the slot that now holds it.
void FollowOwner(SValue* now, const SValue* before)
{
    if (SValue_Kind(now) == VALUE_ARRAY && now->array != nullptr && now->array->owner == before)
        now->array->owner = now;
}
}  // namespace

void DS_SetPrecision(double precision)
{
    g_DataStructures.precision = std::fabs(precision);
}

double DS_GetPrecision()
{
    return g_DataStructures.precision;
}

int32_t DS_CompareValues(const SValue* a, const SValue* b)
{
    if (a->kind == VALUE_REAL && b->kind == VALUE_REAL)
    {
        float fa = DS_ToFloat(a->real);
        float fb = DS_ToFloat(b->real);
        float d = DS_ToFloat(static_cast<double>(fa) - static_cast<double>(fb));
        if (g_DataStructures.precision > std::fabs(static_cast<double>(d)))
            return 0;
        return d < 0 ? -1 : 1;
    }
    if (a->kind == VALUE_STRING && b->kind == VALUE_STRING)
    {
        if (a->str == nullptr || b->str == nullptr)
            return 1;
        int c = std::strcmp(a->str, b->str);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return a->kind == VALUE_REAL ? -1 : 1;
}

bool DS_IsNestingMark(const SValue* v)
{
    return (v->kind & 0xFFFFu) == 0 && (v->kind & (VALUE_FLAG_MAP | VALUE_FLAG_LIST)) != 0;
}

void DS_DestroyNested(SValue* v)
{
    if (DS_IsNestingMark(v))
    {
        double r = v->real;
        if (r > -2147483649.0 && r < 2147483648.0)
        {
            // A structure whose clear is under way (a cycle of marks) stays.
            int32_t handle = static_cast<int32_t>(r);
            if ((v->kind & VALUE_FLAG_MAP) != 0)
            {
                CDS_Map* map = DS_MapTable.Get(handle);
                if (map != nullptr && !map->Busy())
                    DS_MapTable.Destroy(handle);
            }
            else
            {
                CDS_List* list = DS_ListTable.Get(handle);
                if (list != nullptr && !list->Busy())
                    DS_ListTable.Destroy(handle);
            }
        }
        v->kind &= ~(VALUE_FLAG_MAP | VALUE_FLAG_LIST);
    }
    SValue_Free(v);
    *v = DS_ZeroValue();
}

SValue* DS_GrowSlots(SValue* values, int32_t oldCapacity, int32_t newCapacity)
{
    if (newCapacity <= oldCapacity)
        return values;
    SDataStructureState& state = g_DataStructures;
    if (values == nullptr && newCapacity == DS_SPARE_SLOTS && state.spareCount > 0)
    {
        SValue* block = state.spareSlots[--state.spareCount];
        for (int32_t i = 0; i < newCapacity; ++i)
            block[i] = DS_ZeroValue();
        return block;
    }
    SValue* grown = static_cast<SValue*>(MEM_REALLOC(values, sizeof(SValue) * static_cast<size_t>(newCapacity)));
    for (int32_t i = oldCapacity; i < newCapacity; ++i)
        grown[i] = DS_ZeroValue();
    if (grown != values && values != nullptr)
        for (int32_t i = 0; i < oldCapacity; ++i)
            FollowOwner(&grown[i], &values[i]);
    return grown;
}

void DS_FreeValues(SValue* values, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!SValue_IsReal(&values[i]))
            SValue_Free(&values[i]);
}

void DS_FreeSlots(SValue* values, int32_t n)
{
    if (values == nullptr)
        return;
    DS_FreeValues(values, static_cast<size_t>(n > 0 ? n : 0));
    // A container's first block waits for the next container made: a
    // program that makes and drops thousands of small lists then leaves the
    // C heap alone.
    SDataStructureState& state = g_DataStructures;
    if (MemoryManager::GetSize(values) == sizeof(SValue) * DS_SPARE_SLOTS && state.spareCount < DS_SPARE_MOST)
    {
        state.spareSlots[state.spareCount++] = values;
        return;
    }
    MEM_FREE(values);
}

void DS_FreeSpareSlots()
{
    SDataStructureState& state = g_DataStructures;
    for (size_t i = 0; i < state.spareCount; ++i)
        MEM_FREE(state.spareSlots[i]);
    state.spareCount = 0;
}

void DS_MoveValue(SValue* to, SValue* from)
{
    if (to == from)
        return;
    *to = *from;
    FollowOwner(to, from);
    *from = DS_ZeroValue();
}

void DS_MoveSlots(SValue* to, SValue* from, int32_t n)
{
    if (to == from || n <= 0)
        return;
    std::memmove(static_cast<void*>(to), from, sizeof(SValue) * static_cast<size_t>(n));
    // Arrays owned by their old slot follow, in the order the moves would
    // have gone one by one.
    if (to < from)
        for (int32_t i = 0; i < n; ++i)
            FollowOwner(&to[i], &from[i]);
    else
        for (int32_t i = n - 1; i >= 0; --i)
            FollowOwner(&to[i], &from[i]);
}

void DS_SwapValues(SValue* a, SValue* b)
{
    if (a == b)
        return;
    SValue t = *a;
    *a = *b;
    *b = t;
    // Decide both before changing either: the two may share one block.
    bool aFollows = SValue_Kind(a) == VALUE_ARRAY && a->array != nullptr && a->array->owner == b;
    bool bFollows = SValue_Kind(b) == VALUE_ARRAY && b->array != nullptr && b->array->owner == a;
    if (aFollows)
        a->array->owner = a;
    if (bFollows)
        b->array->owner = b;
}

void DS_PermuteSlots(SValue* slots, const std::vector<int32_t>& order, std::vector<SValue>* scratch)
{
    size_t n = order.size();
    scratch->assign(slots, slots + n);
    // Which block follows its value is decided on the owners as they were:
    // copies of one block share its owner, which only its own slot's value
    // takes along.
    std::vector<SArray*> follows(n, nullptr);
    for (size_t k = 0; k < n; ++k)
    {
        int32_t from = order[k];
        const SValue& value = (*scratch)[static_cast<size_t>(from)];
        if (SValue_Kind(&value) == VALUE_ARRAY && value.array != nullptr && value.array->owner == &slots[from])
            follows[k] = value.array;
    }
    for (size_t k = 0; k < n; ++k)
    {
        slots[k] = (*scratch)[static_cast<size_t>(order[k])];
        if (follows[k] != nullptr)
            follows[k]->owner = &slots[k];
    }
}
