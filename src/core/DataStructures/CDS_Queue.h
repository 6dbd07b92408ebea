// First in, first out over one slot array: live values are the slots head
// to tail - 1. Once more than 16 slots and more than half of the used ones
// lie before the head, the live values are copied down to slot 0. The
// capacity (what records hold) grows by 16 slots; the block behind it grows
// ahead of it by an eighth, so that filling a queue is not quadratic.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CDS_Queue
{
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Clear();
    void Assign(const CDS_Queue* other);  // null clears
    int32_t Size() const { return m_Tail - m_Head; }
    bool Empty() const { return m_Head == m_Tail; }
    void Enqueue(const SValue* value);
    // A real added as Enqueue adds it; a slot past the tail that still
    // holds a real needs nothing released.
    void EnqueueNumber(double number)
    {
        if (m_Tail < m_Capacity && SValue_IsReal(&m_Values[m_Tail]))
        {
            m_Values[m_Tail++] = SValue_MakeReal(number);
            return;
        }
        const SValue value = SValue_MakeReal(number);
        Enqueue(&value);
    }
    // The removed value, valid until the next change; null when empty.
    SValue* Dequeue();
    SValue* Head() { return m_Head != m_Tail ? &m_Values[m_Head] : nullptr; }
    SValue* Tail();

    int32_t HeadIndex() const { return m_Head; }
    int32_t TailIndex() const { return m_Tail; }
    int32_t Capacity() const { return m_Capacity; }
    int32_t Allocated() const { return m_Allocated; }
    SValue* Slots() const { return m_Values; }
    // Replaces the content with `capacity` slots taken over from `values`
    // and the given head and tail (record reads); false, unchanged, when
    // 0 <= head <= tail <= capacity does not hold.
    bool TakeSlots(SValue* values, int32_t capacity, int32_t head, int32_t tail);

    // The record text, a new memory-manager text the caller frees.
    char* Write() const;
    // False, the content unchanged, unless the text is a whole record of this kind.
    bool Read(const char* text);

private:
    int32_t m_Tail = 0;
    int32_t m_Head = 0;
    int32_t m_Capacity = 0;
    int32_t m_Allocated = 0;  // slots in m_Values, at least m_Capacity
    SValue* m_Values = nullptr;
};
