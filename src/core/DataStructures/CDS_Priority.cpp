/*
 * Keeps a priority queue in two parallel arrays, where entry i of the values belongs to entry i of
 * the priorities. Beside them, m_Order holds sorted (key, index) pairs for priorities that have a
 * single-precision key, and m_Unordered counts the entries that have none. A search for the lowest
 * or highest priority asks m_Order first and scans the array when the order cannot give the scan's
 * answer. Edits take an entry out of the order before its priority or position changes and put it
 * back afterwards. Lookup by value is a linear scan.
 */
#include "core/DataStructures/CDS_Priority.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "core/DataStructures/DS_Common.h"

namespace
{
// The key comparisons use: a plain real's single-precision value.
bool OrderKey(const SValue* priority, float* key)
{
    if (priority->kind != 0)
        return false;
    *key = DS_ToFloat(priority->real);
    // NaN has no place in a sorted order, so a NaN priority counts as unordered, like one of
    // another kind.
    return !std::isnan(*key);
}

int32_t CompareKeys(float a, float b)
{
    SValue x = SValue_MakeReal(a);
    SValue y = SValue_MakeReal(b);
    return DS_CompareValues(&x, &y);
}
}  // namespace

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Clear()
{
    DS_FreeSlots(m_Values, m_ValueCapacity);
    DS_FreeSlots(m_Priorities, m_PriorityCapacity);
    m_Values = nullptr;
    m_Priorities = nullptr;
    m_Count = 0;
    m_ValueCapacity = 0;
    m_PriorityCapacity = 0;
    m_Order.clear();
    m_Unordered = 0;
}

void CDS_Priority::IndexAdd(int32_t i)
{
    float key;
    if (OrderKey(&m_Priorities[i], &key))
        m_Order.emplace(key, i);
    else
        ++m_Unordered;
}

// The key is worked out again from the stored priority, so call this while m_Priorities[i] still
// holds what was indexed; after an overwrite, erase would look for a different pair.
void CDS_Priority::IndexRemove(int32_t i)
{
    float key;
    if (OrderKey(&m_Priorities[i], &key))
        m_Order.erase({key, i});
    else
        --m_Unordered;
}

void CDS_Priority::IndexRebuild()
{
    m_Order.clear();
    m_Unordered = 0;
    for (int32_t i = 0; i < m_Count; ++i)
        IndexAdd(i);
}

void CDS_Priority::Assign(const CDS_Priority* other)
{
    if (other == this)
        return;
    Clear();
    if (other == nullptr)
        return;
    m_Values = DS_GrowSlots(nullptr, 0, other->m_ValueCapacity);
    m_ValueCapacity = other->m_ValueCapacity;
    m_Priorities = DS_GrowSlots(nullptr, 0, other->m_PriorityCapacity);
    m_PriorityCapacity = other->m_PriorityCapacity;
    for (int32_t i = 0; i < m_ValueCapacity; ++i)
        SValue_Copy(&m_Values[i], &other->m_Values[i]);
    for (int32_t i = 0; i < m_PriorityCapacity; ++i)
        SValue_Copy(&m_Priorities[i], &other->m_Priorities[i]);
    m_Count = other->m_Count;
    // Entries were copied to the same positions, so the indices inside the other queue's order
    // hold here unchanged.
    m_Order = other->m_Order;
    m_Unordered = other->m_Unordered;
}

void CDS_Priority::Add(const SValue* value, const SValue* priority)
{
    // The arguments are copied before the arrays grow, so a pointer into this queue's own slots is
    // read while it still holds.
    SValue v = DS_ZeroValue();
    SValue p = DS_ZeroValue();
    SValue_Copy(&v, value);
    SValue_Copy(&p, priority);
    if (m_Count >= m_ValueCapacity || m_Count >= m_PriorityCapacity)
    {
        int32_t grow = DS_GrowStep(m_ValueCapacity);
        m_Values = DS_GrowSlots(m_Values, m_ValueCapacity, m_ValueCapacity + grow);
        m_ValueCapacity += grow;
        grow = DS_GrowStep(m_PriorityCapacity);
        m_Priorities = DS_GrowSlots(m_Priorities, m_PriorityCapacity, m_PriorityCapacity + grow);
        m_PriorityCapacity += grow;
    }
    SValue_Free(&m_Values[m_Count]);
    SValue_Free(&m_Priorities[m_Count]);
    DS_MoveValue(&m_Values[m_Count], &v);
    DS_MoveValue(&m_Priorities[m_Count], &p);
    IndexAdd(m_Count);
    ++m_Count;
}

// When several entries hold an equal value, the one at the lowest index is found; -1 means none.
int32_t CDS_Priority::Find(const SValue* value) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (DS_CompareValues(&m_Values[i], value) == 0)
            return i;
    return -1;
}

void CDS_Priority::ChangePriority(const SValue* value, const SValue* priority)
{
    int32_t i = Find(value);
    if (i < 0)
        return;
    IndexRemove(i);
    SValue_Assign(&m_Priorities[i], priority);
    IndexAdd(i);
}

// The pointer leads into m_Priorities, and m_Order does not see a write made through it;
// ChangePriority updates both.
SValue* CDS_Priority::FindPriority(const SValue* value)
{
    int32_t i = Find(value);
    return i >= 0 ? &m_Priorities[i] : nullptr;
}

void CDS_Priority::DeleteValue(const SValue* value)
{
    int32_t i = Find(value);
    if (i < 0)
        return;
    int32_t last = m_Count - 1;
    IndexRemove(i);
    if (i != last)
    {
        // The last entry fills the gap, so its pair must change index too: deleting entry 1 of 4
        // turns (key, 3) into (key, 1).
        IndexRemove(last);
        SValue_Assign(&m_Values[i], &m_Values[last]);
        SValue_Assign(&m_Priorities[i], &m_Priorities[last]);
        IndexAdd(i);
    }
    --m_Count;
}

// The entry the scan below keeps, read from the order: the lowest (highest)
// key's group, when the next key is not within the tolerance of it. A scan
// then keeps that group's first entry, or for the highest its last when a
// key compares above itself (a tolerance of 0). -1 when the order cannot tell.
int32_t CDS_Priority::OrderedExtreme(bool highest) const
{
    if (m_Unordered != 0 || m_Order.empty())
        return -1;
    if (!highest)
    {
        auto first = m_Order.begin();
        // Pairing the key with the largest index skips its whole group: with (1, 4), (1, 7), (5,
        // 2) this lands on (5, 2), and entry 4 is returned.
        auto next = m_Order.upper_bound({first->first, std::numeric_limits<int32_t>::max()});
        // If the neighbouring key compares equal, the scan's result depends on entry positions,
        // which the key order does not follow, so the scan has to decide.
        if (next != m_Order.end() && CompareKeys(next->first, first->first) == 0)
            return -1;
        return first->second;
    }
    auto last = std::prev(m_Order.end());
    auto group = m_Order.lower_bound({last->first, std::numeric_limits<int32_t>::min()});
    if (group != m_Order.begin() && CompareKeys(last->first, std::prev(group)->first) == 0)
        return -1;
    return CompareKeys(last->first, last->first) > 0 ? last->second : group->second;
}

int32_t CDS_Priority::Extreme(bool highest) const
{
    if (m_Count <= 0)
        return -1;
    int32_t ordered = OrderedExtreme(highest);
    if (ordered >= 0)
        return ordered;
    int32_t best = 0;
    for (int32_t i = 1; i < m_Count; ++i)
    {
        int32_t c = DS_CompareValues(&m_Priorities[i], &m_Priorities[best]);
        // The comparison is strict, so a later entry that compares equal does not displace the
        // current best.
        if (highest ? c > 0 : c < 0)
            best = i;
    }
    return best;
}

void CDS_Priority::DeleteExtreme(SValue* out, bool highest)
{
    int32_t i = Extreme(highest);
    if (i < 0)
    {
        SValue_SetReal(out, 0.0);
        return;
    }
    SValue_Assign(out, &m_Values[i]);
    int32_t last = m_Count - 1;
    IndexRemove(i);
    // When i is the last entry it is already out of the order; removing it twice could lower
    // m_Unordered twice.
    if (i != last)
        IndexRemove(last);
    SValue_Free(&m_Values[i]);
    SValue_Free(&m_Priorities[i]);
    m_Values[i] = DS_ZeroValue();
    m_Priorities[i] = DS_ZeroValue();
    if (i != last)
    {
        DS_MoveValue(&m_Values[i], &m_Values[last]);
        DS_MoveValue(&m_Priorities[i], &m_Priorities[last]);
        IndexAdd(i);
    }
    --m_Count;
}

void CDS_Priority::DeleteMin(SValue* out)
{
    DeleteExtreme(out, false);
}

void CDS_Priority::DeleteMax(SValue* out)
{
    DeleteExtreme(out, true);
}

SValue* CDS_Priority::FindMin()
{
    int32_t i = Extreme(false);
    return i >= 0 ? &m_Values[i] : nullptr;
}

SValue* CDS_Priority::FindMax()
{
    int32_t i = Extreme(true);
    return i >= 0 ? &m_Values[i] : nullptr;
}

void CDS_Priority::TakeEntries(SValue* values, SValue* priorities, int32_t count)
{
    Clear();
    if (count <= 0)
        return;
    m_Values = DS_GrowSlots(nullptr, 0, count);
    m_Priorities = DS_GrowSlots(nullptr, 0, count);
    m_ValueCapacity = count;
    m_PriorityCapacity = count;
    for (int32_t i = 0; i < count; ++i)
    {
        DS_MoveValue(&m_Values[i], &values[i]);
        DS_MoveValue(&m_Priorities[i], &priorities[i]);
    }
    // IndexRebuild walks m_Count entries, so the count is set first.
    m_Count = count;
    IndexRebuild();
}
