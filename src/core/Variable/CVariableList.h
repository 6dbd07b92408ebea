// A map from variable id to value: one per instance and one for the globals.
// Its order is that of 64 buckets by id & 63, each newest first, plus a list
// of all variables, newest first. Nodes come from one process-wide free list
// and go back to it.
//
// The chains are kept in 8 buckets by id & 7 while the list holds few
// variables (an instance's own, a script's locals), inside the list itself,
// and in 64 once it holds more: a bucket of 8 holds, newest first, the
// variables of 8 of the 64, so the order is found by picking them out
// (FirstIn, NextIn).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/Value/SValue.h"

struct tagIConsole;

struct SVariableNode
{
    SVariableNode* bucketNext;
    SVariableNode* allNext;
    SValue value;
    int32_t id;
};

class CVariableList
{
public:
    // The buckets of the list's order.
    static constexpr int32_t BUCKET_COUNT = 64;
    // The buckets kept inside the list, and the count past which it keeps 64.
    static constexpr int32_t SMALL_BUCKETS = 8;
    static constexpr int32_t SMALL_MOST = 16;

    CVariableList();
    ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Reads the variable (element `index`, -1 for the whole value). An absent
    // variable reads real 0 and true, or 12345678.9 and false when the game
    // asks unset variables to fail.
    bool GetVar(int32_t id, int32_t index, SValue* result);
    // Writes the variable, creating it as real 0 first when absent.
    void SetVar(int32_t id, int32_t index, SValue* value);
    // The head of the chain the variable id is found in.
    SVariableNode* Chain(int32_t id) const
    {
        SVariableNode* head = m_Small[id & (SMALL_BUCKETS - 1)];
        if (SVariableNode** block = BlockIn(head)) [[unlikely]]
            head = block[id & (BUCKET_COUNT - 1)];
        return head;
    }
    SVariableNode* Find(int32_t id) const
    {
        for (SVariableNode* n = Chain(id); n; n = n->bucketNext)
            if (n->id == id)
                return n;
        return nullptr;
    }
    SVariableNode* FindOrAdd(int32_t id);
    // Adds id, known to be absent, as real 0.
    SVariableNode* Add(int32_t id);
    void Clear();
    // Clear, then deep copies of every variable of the other list.
    void Copy(const CVariableList* other);
    // Trades contents with the other list; the nodes stay where they are, so
    // arrays keep their owners (a game load reads into a list of its own first).
    void Swap(CVariableList* other);
    // "%s(%d) = " name and id, the value, "\n" for each variable.
    void Dump(tagIConsole* console) const;

    int32_t Count() const { return m_Count; }
    SVariableNode* First() const { return m_All; }
    // Bucket b of the order (0 to 63), newest first:
    //   for (n = list->FirstIn(b); n; n = list->NextIn(n))
    SVariableNode* FirstIn(int32_t b) const { return InOrder(Chain(b), b); }
    SVariableNode* NextIn(const SVariableNode* n) const { return InOrder(n->bucketNext, n->id & (BUCKET_COUNT - 1)); }

private:
    static SVariableNode* InOrder(SVariableNode* n, int32_t b)
    {
        while (n && (n->id & (BUCKET_COUNT - 1)) != b)
            n = n->bucketNext;
        return n;
    }
    // Once the list keeps 64 buckets, each of the 8 inside holds their
    // block, marked by its low bit: a lookup reads one line of the list
    // either way. The block an inside slot holds, or null for a chain.
    static SVariableNode** BlockIn(SVariableNode* slot)
    {
        uintptr_t bits = reinterpret_cast<uintptr_t>(slot);
        return bits & 1 ? reinterpret_cast<SVariableNode**>(bits - 1) : nullptr;
    }
    static SVariableNode* Marked(SVariableNode** block)
    {
        return reinterpret_cast<SVariableNode*>(reinterpret_cast<uintptr_t>(block) + 1);
    }
    // Where the head of id's chain is kept.
    SVariableNode** Slot(int32_t id)
    {
        SVariableNode** small = &m_Small[id & (SMALL_BUCKETS - 1)];
        if (SVariableNode** block = BlockIn(*small))
            return block + (id & (BUCKET_COUNT - 1));
        return small;
    }
    SVariableNode** Big() const { return BlockIn(m_Small[0]); }
    void Grow();

    SVariableNode* m_Small[SMALL_BUCKETS];
    SVariableNode* m_All;
    int32_t m_Count;
};

// The read of an unset variable when the game's option makes it fail.
constexpr double VARIABLE_UNSET_MARKER = 12345678.9;

// Number of nodes waiting in the shared free list (tests).
int32_t VariableNode_FreeCount();
