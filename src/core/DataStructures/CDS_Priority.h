// A priority queue kept as unordered (value, priority) entries; the minimum
// and maximum are the entries a scan from entry 0 keeps (the earliest wins
// ties). Plain real priorities are also kept in order, which finds that
// entry at once whenever the tolerance cannot make a nearby one tie with it.
#pragma once
#include <cstdint>
#include <set>
#include <utility>

#include "core/Value/SValue.h"

class CDS_Priority
{
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Clear();
    void Assign(const CDS_Priority* other);  // null clears
    int32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    void Add(const SValue* value, const SValue* priority);
    void ChangePriority(const SValue* value, const SValue* priority);
    SValue* FindPriority(const SValue* value);  // null when absent
    void DeleteValue(const SValue* value);
    // The out value receives the removed value (real 0 when empty).
    void DeleteMin(SValue* out);
    void DeleteMax(SValue* out);
    SValue* FindMin();
    SValue* FindMax();

    SValue* Values() const { return m_Values; }
    SValue* Priorities() const { return m_Priorities; }
    // Replaces the content with count entries taken over from the arrays
    // (record reads).
    void TakeEntries(SValue* values, SValue* priorities, int32_t count);

    // The record text, a new memory-manager text the caller frees.
    char* Write() const;
    // False, the content unchanged, unless the text is a whole record of this kind.
    bool Read(const char* text);

private:
    int32_t Find(const SValue* value) const;
    int32_t Extreme(bool highest) const;
    int32_t OrderedExtreme(bool highest) const;
    void IndexAdd(int32_t i);
    void IndexRemove(int32_t i);
    void IndexRebuild();
    void DeleteExtreme(SValue* out, bool highest);

    int32_t m_Count = 0;
    int32_t m_ValueCapacity = 0;
    SValue* m_Values = nullptr;
    int32_t m_PriorityCapacity = 0;
    SValue* m_Priorities = nullptr;
    // (priority as single precision, entry) of the entries whose priority is
    // a plain real that is not NaN, and how many entries have another one.
    std::set<std::pair<float, int32_t>> m_Order;
    int32_t m_Unordered = 0;
};
