#include "core/DataStructures/CDS_List.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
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
    if (SValue_IsReal(value))
    {
        // A number needs no copy of its own: nothing to allocate or follow.
        SValue number = *value;
        number.pointer = nullptr;
        DS_MakeRoom(m_Values, m_Count, m_Capacity);
        m_Values[m_Count++] = number;
        return;
    }
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    DS_MakeRoom(m_Values, m_Count, m_Capacity);
    DS_MoveValue(&m_Values[m_Count], &copy);
    ++m_Count;
}

void CDS_List::Insert(int32_t position, const SValue* value)
{
    if (position < 0 || position > m_Count)
        return;
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    DS_MakeRoom(m_Values, m_Count, m_Capacity);
    DS_MoveSlots(&m_Values[position + 1], &m_Values[position], m_Count - position);
    m_Values[position] = DS_ZeroValue();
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
    DS_MoveSlots(&m_Values[position], &m_Values[position + 1], m_Count - 1 - position);
    m_Values[m_Count - 1] = DS_ZeroValue();
    --m_Count;
}

int32_t CDS_List::FindIndex(const SValue* value) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (DS_CompareValues(&m_Values[i], value) == 0)
            return i;
    return -1;
}

namespace
{
// True when DS_CompareValues orders the values as a total order: plain reals
// that are finite as single-precision numbers, whose distinct ones lie the
// precision apart, and plain texts with a block. Then any stable sort gives
// what adjacent swaps give; near-equal chains, NaN, empty texts and marked
// or array values order differently depending on the steps taken.
bool OrderIsTotal(const SValue* values, int32_t n)
{
    if (!(DS_GetPrecision() > 0))
        return false;
    std::vector<double> reals;
    for (int32_t i = 0; i < n; ++i)
    {
        const SValue& v = values[i];
        if (v.kind == VALUE_REAL)
        {
            if (!(std::fabs(v.real) <= FLT_MAX))
                return false;
            reals.push_back(v.real);
        }
        else if (v.kind != VALUE_STRING || v.str == nullptr)
            return false;
    }
    std::sort(reals.begin(), reals.end());
    for (size_t i = 1; i < reals.size(); ++i)
    {
        SValue a = SValue_MakeReal(reals[i - 1]), b = SValue_MakeReal(reals[i]);
        if (static_cast<float>(reals[i - 1]) != static_cast<float>(reals[i]) && DS_CompareValues(&a, &b) == 0)
            return false;
    }
    return true;
}
}  // namespace

// Sorted as adjacent swaps sort: the later element moves before the earlier
// when, ascending, the earlier compares greater, or, descending, not
// greater. Where the values order totally, a merge sort making the same
// decision at each step gives the same (equal elements keep their order
// ascending and reverse it descending); sorting 100,000 values by swaps took
// seconds.
void CDS_List::Sort(uint8_t ascending)
{
    if (m_Count < 2)
        return;
    if (!OrderIsTotal(m_Values, m_Count))
    {
        for (int32_t i = 1; i < m_Count; ++i)
            for (int32_t j = i; j > 0; --j)
            {
                int32_t c = DS_CompareValues(&m_Values[j - 1], &m_Values[j]);
                if (ascending ? c <= 0 : c > 0)
                    break;
                DS_SwapValues(&m_Values[j - 1], &m_Values[j]);
            }
        return;
    }
    std::vector<int32_t> order(static_cast<size_t>(m_Count));
    for (int32_t i = 0; i < m_Count; ++i)
        order[static_cast<size_t>(i)] = i;
    DS_SortOrder(order, [this, ascending](int32_t later, int32_t earlier) {
        int32_t c = DS_CompareValues(&m_Values[earlier], &m_Values[later]);
        return ascending ? c > 0 : c <= 0;
    });
    std::vector<SValue> scratch;
    DS_PermuteSlots(m_Values, order, &scratch);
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
