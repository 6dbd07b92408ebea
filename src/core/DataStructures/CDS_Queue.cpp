/*
 * Dequeue only advances the head, so a removed value stays in its slot until it is overwritten or
 * the queue is cleared. Enqueue writes at the tail and first grows the block when needed. Either
 * may relocate values, so slot pointers last only until the next change.
 */
#include "core/DataStructures/CDS_Queue.h"

#include <algorithm>

#include "core/DataStructures/DS_Common.h"

CDS_Queue::~CDS_Queue()
{
    Clear();
}

void CDS_Queue::Clear()
{
    DS_FreeSlots(m_Values, m_Allocated);
    m_Values = nullptr;
    m_Tail = 0;
    m_Head = 0;
    m_Capacity = 0;
    m_Allocated = 0;
}

void CDS_Queue::Assign(const CDS_Queue* other)
{
    if (other == this)
        return;
    Clear();
    if (other == nullptr)
        return;
    m_Values = DS_GrowSlots(nullptr, 0, other->m_Capacity);
    m_Capacity = other->m_Capacity;
    m_Allocated = m_Capacity;
    m_Tail = other->m_Tail;
    m_Head = other->m_Head;
    for (int32_t i = 0; i < m_Capacity; ++i)
        SValue_Copy(&m_Values[i], &other->m_Values[i]);
}

void CDS_Queue::Enqueue(const SValue* value)
{
    // Copied before any growth, since value may point into this queue's own slots, which growing
    // can move.
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    if (m_Tail == m_Capacity)
    {
        m_Capacity += 16;
        if (m_Capacity > m_Allocated)
        {
            // With 160 slots allocated and the capacity now 176, the step is 20, so 180 are
            // allocated.
            int32_t allocated = std::max(m_Capacity, m_Allocated + DS_GrowStep(m_Allocated));
            m_Values = DS_GrowSlots(m_Values, m_Allocated, allocated);
            m_Allocated = allocated;
        }
    }
    // The slot may hold a stale value from before a move down, which the bitwise move would not
    // release.
    SValue_Free(&m_Values[m_Tail]);
    DS_MoveValue(&m_Values[m_Tail], &copy);
    ++m_Tail;
}

SValue* CDS_Queue::Dequeue()
{
    if (m_Head == m_Tail)
        return nullptr;
    SValue* taken = &m_Values[m_Head];
    ++m_Head;
    if (m_Head > 16 && m_Head > m_Tail / 2)
    {
        // The dequeued slot lies at or above the new tail, so it survives.
        int32_t live = m_Tail - m_Head;
        // Head 17 and tail 20 leave 3 live values for slots 0 to 2; the returned pointer is slot
        // 16.
        for (int32_t i = 0; i < live; ++i)
            SValue_Assign(&m_Values[i], &m_Values[m_Head + i]);
        m_Tail = live;
        m_Head = 0;
    }
    return taken;
}

SValue* CDS_Queue::Tail()
{
    return m_Head != m_Tail ? &m_Values[m_Tail - 1] : nullptr;
}

bool CDS_Queue::TakeSlots(SValue* values, int32_t capacity, int32_t head, int32_t tail)
{
    if (capacity < 0 || head < 0 || head > tail || tail > capacity)
        return false;
    Clear();
    if (capacity > 0)
        m_Values = DS_GrowSlots(nullptr, 0, capacity);
    // Each source slot is left real 0; the array itself stays with the caller.
    for (int32_t i = 0; i < capacity; ++i)
        DS_MoveValue(&m_Values[i], &values[i]);
    m_Capacity = capacity;
    m_Allocated = capacity;
    m_Head = head;
    m_Tail = tail;
    return true;
}
