/*
 * Keeps a growable slot array whose first m_Count slots are live. Push and Assign copy values in,
 * while TakeValues moves them out of the caller's array. Assign and TakeValues drop the old
 * content first.
 */
#include "core/DataStructures/CDS_Stack.h"

#include "core/DataStructures/DS_Common.h"

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Clear()
{
    DS_FreeSlots(m_Values, m_Capacity);
    m_Values = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}

void CDS_Stack::Assign(const CDS_Stack* other)
{
    if (other == this)
        return;
    Clear();
    if (other == nullptr || other->m_Capacity == 0)
        return;
    m_Values = DS_GrowSlots(nullptr, 0, other->m_Capacity);
    m_Capacity = other->m_Capacity;
    m_Count = other->m_Count;
    for (int32_t i = 0; i < m_Capacity; ++i)
        SValue_Copy(&m_Values[i], &other->m_Values[i]);
}

void CDS_Stack::Push(const SValue* value)
{
    // Copied first: the value may live in this stack's own slots.
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    // Grows a full array (capacities run 0, 4, 20, 36) and releases any popped value still in the
    // slot, which the bitwise move would overwrite.
    DS_MakeRoom(m_Values, m_Count, m_Capacity);
    DS_MoveValue(&m_Values[m_Count], &copy);
    ++m_Count;
}

void CDS_Stack::TakeValues(SValue* values, int32_t count)
{
    Clear();
    if (count <= 0)
        return;
    m_Values = DS_GrowSlots(nullptr, 0, count);
    m_Capacity = count;
    m_Count = count;
    for (int32_t i = 0; i < count; ++i)
        DS_MoveValue(&m_Values[i], &values[i]);
}
