// An ordered list of values. Values may carry nesting marks: clearing or
// destroying the list destroys the lists and maps they name.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CDS_List
{
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Clear();
    // Copies the other list, marks included; null clears.
    void Assign(const CDS_List* other);
    int32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    void Add(const SValue* value);
    // Positions outside the list are ignored (Insert also takes count).
    void Insert(int32_t position, const SValue* value);
    void Replace(int32_t position, const SValue* value);
    void Delete(int32_t position);
    int32_t FindIndex(const SValue* value) const;  // -1 when absent
    SValue* GetItem(int32_t position)  // null outside the list
    {
        return (position >= 0 && position < m_Count) ? &m_Values[position] : nullptr;
    }
    // Insertion sort by adjacent swaps: ascending keeps equal values in
    // order, descending reverses them.
    void Sort(uint8_t ascending);
    void Shuffle();

    int32_t Capacity() const { return m_Capacity; }
    SValue* Slots() const { return m_Values; }
    // True while Clear runs; nested destruction leaves such a list alone.
    bool Busy() const { return m_Busy; }
    // Replaces the content with count values taken over from `values`
    // (record reads, JSON); nested structures are not destroyed.
    void TakeValues(SValue* values, int32_t count);

    // The record text, a new memory-manager text the caller frees.
    char* Write() const;
    // False, the content unchanged, unless the text is a whole record of this kind.
    bool Read(const char* text);

private:
    void Release(bool destroyNested);

    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    SValue* m_Values = nullptr;
    bool m_Busy = false;
};
