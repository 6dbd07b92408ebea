// Rules every script container shares: how stored values compare, how slot
// arrays grow, and how the nesting marks of lists and maps are honoured.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Value/SValue.h"

// Reals closer than this compare equal; 1e-08 at start.
void DS_SetPrecision(double precision);
double DS_GetPrecision();

// -1, 0 or 1. Two plain reals compare as single-precision numbers within the
// tolerance; two texts byte by byte (a missing text gives 1); any other pair
// gives -1 when the first is a plain real, else 1.
int32_t DS_CompareValues(const SValue* a, const SValue* b);
// A real as comparisons see it: the nearest float, infinity past its range.
float DS_ToFloat(double x);

// True for a value whose kind word marks a nested list or map.
bool DS_IsNestingMark(const SValue* v);
// Destroys the list or map a marked value names (when its handle is in use)
// and empties that handle; then the value loses its mark and is released.
void DS_DestroyNested(SValue* v);

// A zeroed value: real 0, no text.
inline SValue DS_ZeroValue()
{
    return SValue_MakeReal(0.0);
}

// Grows a slot array from oldCapacity to newCapacity slots through the
// memory manager; new slots are real 0. Arrays owned by a moved slot follow it.
SValue* DS_GrowSlots(SValue* values, int32_t oldCapacity, int32_t newCapacity);
// Slots a full array of this capacity grows by: DS_SPARE_SLOTS at first (a
// small container stays small, so thousands of them stay near in the
// cache), then 16, and an eighth once it holds 128, so that filling a
// container one value at a time costs time in proportion to its size
// (moving a grown block touches every slot).
constexpr int32_t DS_SPARE_SLOTS = 4;
inline int32_t DS_GrowStep(int32_t capacity)
{
    return capacity == 0 ? DS_SPARE_SLOTS : capacity >= 128 ? capacity / 8 : 16;
}
// Readies slot count of an array holding count values for one more: a full
// array grows by DS_GrowStep, and the slot is released (real 0).
inline void DS_MakeRoom(SValue*& values, int32_t count, int32_t& capacity)
{
    if (count == capacity)
    {
        int32_t grow = DS_GrowStep(capacity);
        values = DS_GrowSlots(values, capacity, capacity + grow);
        capacity += grow;
    }
    SValue_Free(&values[count]);
}
// Releases the values of the first n slots and frees the array. Arrays of
// DS_SPARE_SLOTS slots (a container's first) are kept, up to DS_SPARE_MOST
// of them, for the next container's first grow; DS_FreeSpareSlots frees them.
constexpr size_t DS_SPARE_MOST = 16384;
void DS_FreeSlots(SValue* values, int32_t n);
// Releases what the n values hold (texts, arrays); the block stays.
void DS_FreeValues(SValue* values, size_t n);
void DS_FreeSpareSlots();
// Moves a value bitwise from one slot to another (the source is left real 0).
void DS_MoveValue(SValue* to, SValue* from);
// Moves n values bitwise from `from` to `to` (the ranges may overlap), as
// DS_MoveValue would one by one in the direction of the move; the slots of
// `from` that `to` does not cover keep stale copies for the caller to fill.
void DS_MoveSlots(SValue* to, SValue* from, int32_t n);
void DS_SwapValues(SValue* a, SValue* b);

// A stable bottom-up merge sort of indices: the later of two goes first
// when less(later, earlier). It only compares indices inside the ranges it
// merges, so an order that contradicts itself (NaN keys, a missing text
// against itself) gives some order but never leaves the array.
template <class Less>
void DS_SortOrder(std::vector<int32_t>& order, Less less)
{
    size_t n = order.size();
    std::vector<int32_t> merged(n);
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t low = 0; low < n; low += 2 * width)
        {
            size_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            size_t i = low, j = middle, k = low;
            while (i < middle && j < high)
                merged[k++] = less(order[j], order[i]) ? order[j++] : order[i++];
            while (i < middle)
                merged[k++] = order[i++];
            while (j < high)
                merged[k++] = order[j++];
        }
        order.swap(merged);
    }
}

// Slot k takes the value of slot order[k], without copies; an array owned
// by its old slot is owned by the new one. scratch is working room.
void DS_PermuteSlots(SValue* slots, const std::vector<int32_t>& order, std::vector<SValue>* scratch);
