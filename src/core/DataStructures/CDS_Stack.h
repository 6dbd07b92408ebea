// Last in, first out. Popped values stay in their slot until overwritten,
// so the pointer Pop gives stays valid until the next change.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CDS_Stack
{
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Clear();
    void Assign(const CDS_Stack* other);  // null clears
    int32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    void Push(const SValue* value);
    // A real pushed as Push pushes it; a slot above the top that still
    // holds a real needs nothing released.
    void PushNumber(double number)
    {
        if (m_Count < m_Capacity && SValue_IsReal(&m_Values[m_Count]))
        {
            m_Values[m_Count++] = SValue_MakeReal(number);
            return;
        }
        const SValue value = SValue_MakeReal(number);
        Push(&value);
    }
    SValue* Pop() { return m_Count > 0 ? &m_Values[--m_Count] : nullptr; }  // null when empty
    SValue* Top() { return m_Count > 0 ? &m_Values[m_Count - 1] : nullptr; }  // null when empty

    int32_t Capacity() const { return m_Capacity; }
    SValue* Slots() const { return m_Values; }
    // Replaces the content with count values taken over from `values`
    // (record reads). The slots are sized to count.
    void TakeValues(SValue* values, int32_t count);

    // The record text, a new memory-manager text the caller frees.
    char* Write() const;
    // False, the content unchanged, unless the text is a whole record of this kind.
    bool Read(const char* text);

private:
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    SValue* m_Values = nullptr;
};
