#include "core/DataStructures/CDS_List.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/DataStructures/DS_Common.h"
#include "core/Random/Random.h"

CDS_List::~CDS_List()
{
    Clear();
    DS_FreeSlots(m_Values, m_Capacity);
    m_Values = nullptr;
    m_Capacity = 0;
}

void CDS_List::Release(bool destroyNested)
{
    if (m_Busy)
        return;
    m_Busy = true;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (destroyNested)
            DS_DestroyNested(&m_Values[i]);
        else
        {
            m_Values[i].kind &= ~(VALUE_FLAG_MAP | VALUE_FLAG_LIST);
            SValue_Free(&m_Values[i]);
            m_Values[i] = DS_ZeroValue();
        }
    }
    m_Count = 0;
    m_Busy = false;
}

void CDS_List::Clear()
{
    Release(true);
}

void CDS_List::Assign(const CDS_List* other)
{
    if (other == this)
        return;
    Clear();
    if (other == nullptr)
        return;
    if (other->m_Capacity > m_Capacity)
    {
        m_Values = DS_GrowSlots(m_Values, m_Capacity, other->m_Capacity);
        m_Capacity = other->m_Capacity;
    }
    for (int32_t i = 0; i < other->m_Capacity; ++i)
        SValue_Assign(&m_Values[i], &other->m_Values[i]);
    m_Count = other->m_Count;
}

void CDS_List::Add(const SValue* value)
{
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    if (m_Count == m_Capacity)
    {
        int32_t grow = DS_GrowStep(m_Capacity);
        m_Values = DS_GrowSlots(m_Values, m_Capacity, m_Capacity + grow);
        m_Capacity += grow;
    }
    SValue_Free(&m_Values[m_Count]);
    DS_MoveValue(&m_Values[m_Count], &copy);
    ++m_Count;
}

void CDS_List::Insert(int32_t position, const SValue* value)
{
    if (position < 0 || position > m_Count)
        return;
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    if (m_Count == m_Capacity)
    {
        int32_t grow = DS_GrowStep(m_Capacity);
        m_Values = DS_GrowSlots(m_Values, m_Capacity, m_Capacity + grow);
        m_Capacity += grow;
    }
    SValue_Free(&m_Values[m_Count]);
    for (int32_t i = m_Count; i > position; --i)
        DS_MoveValue(&m_Values[i], &m_Values[i - 1]);
    DS_MoveValue(&m_Values[position], &copy);
    ++m_Count;
}

void CDS_List::Replace(int32_t position, const SValue* value)
{
    if (position < 0 || position >= m_Count)
        return;
    SValue_Assign(&m_Values[position], value);
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= m_Count)
        return;
    SValue_Free(&m_Values[position]);
    m_Values[position] = DS_ZeroValue();
    for (int32_t i = position; i < m_Count - 1; ++i)
        DS_MoveValue(&m_Values[i], &m_Values[i + 1]);
    --m_Count;
}

int32_t CDS_List::FindIndex(const SValue* value) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (DS_CompareValues(&m_Values[i], value) == 0)
            return i;
    return -1;
}

SValue* CDS_List::GetItem(int32_t position)
{
    return (position >= 0 && position < m_Count) ? &m_Values[position] : nullptr;
}

// A merge sort making the insertion sort's decision at each step: the later
// element goes first when, ascending, the earlier one compares greater, or,
// descending, not greater. Equal elements therefore keep their order
// ascending and reverse it descending, as adjacent swaps leave them; a sort
// by swaps took seconds on lists of 100,000.
void CDS_List::Sort(uint8_t ascending)
{
    int32_t n = m_Count;
    if (n < 2)
        return;
    std::vector<int32_t> order(static_cast<size_t>(n)), merged(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    auto laterFirst = [this, ascending](int32_t earlier, int32_t later) {
        int32_t c = DS_CompareValues(&m_Values[earlier], &m_Values[later]);
        return ascending ? c > 0 : c <= 0;
    };
    for (int32_t width = 1; width < n; width *= 2)
    {
        for (int32_t low = 0; low < n; low += 2 * width)
        {
            int32_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            int32_t i = low, j = middle, k = low;
            while (i < middle && j < high)
                merged[static_cast<size_t>(k++)] = laterFirst(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)])
                                                       ? order[static_cast<size_t>(j++)]
                                                       : order[static_cast<size_t>(i++)];
            while (i < middle)
                merged[static_cast<size_t>(k++)] = order[static_cast<size_t>(i++)];
            while (j < high)
                merged[static_cast<size_t>(k++)] = order[static_cast<size_t>(j++)];
        }
        order.swap(merged);
    }
    // The values move to their places; an array owned by its old slot is
    // owned by the new one.
    std::vector<SValue> values(m_Values, m_Values + n);
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t from = order[static_cast<size_t>(k)];
        SValue* now = &m_Values[k];
        *now = values[static_cast<size_t>(from)];
        if (SValue_Kind(now) == VALUE_ARRAY && now->array != nullptr && now->array->owner == &m_Values[from])
            now->array->owner = now;
    }
}

void CDS_List::Shuffle()
{
    if (m_Count <= 0)
        return;
    int64_t steps = static_cast<int64_t>(m_Count) * 8;
    for (int64_t s = 0; s < steps; ++s)
    {
        int32_t a = Random_Int(m_Count);
        int32_t b = Random_Int(m_Count);
        DS_SwapValues(&m_Values[a], &m_Values[b]);
    }
}

void CDS_List::TakeValues(SValue* values, int32_t count)
{
    Release(false);
    if (count > m_Capacity)
    {
        m_Values = DS_GrowSlots(m_Values, m_Capacity, count);
        m_Capacity = count;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        SValue_Free(&m_Values[i]);
        DS_MoveValue(&m_Values[i], &values[i]);
    }
    m_Count = count < 0 ? 0 : count;
}
