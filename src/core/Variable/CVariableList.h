// A map from variable id to value: one per instance and one for the globals.
// Its order is that of 64 buckets by id & 63, each newest first.
//
// The variables lie in the order made: the first few inside the list itself
// (an instance's own variables are found in the lines of the list, with no
// node elsewhere to fetch), the rest in blocks that never move, so a node
// stays where it is until the list is cleared. Those in blocks are found
// through an index (open addressing on the id, each entry the node); the
// bucket order is picked out of
// the order made when a save, copy or dump walks it (FirstIn, NextIn).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/Value/SValue.h"

struct tagIConsole;

struct SVariableNode
{
    SValue value;
    int32_t id;
    int32_t seq;  // its place in the order made
};

class CVariableList
{
public:
    // The buckets of the list's order.
    static constexpr int32_t BUCKET_COUNT = 64;
    // Variables kept inside the list; more are found through the index.
    static constexpr int32_t INLINE_NODES = 8;
    // The id of a place inside the list that holds no variable: no variable
    // has it.
    static constexpr int32_t NO_ID = -1;

    CVariableList();
    ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);
    static void* operator new(size_t, void* at) { return at; }

    // Reads the variable (element `index`, -1 for the whole value). An absent
    // variable reads real 0 and true, or 12345678.9 and false when the game
    // asks unset variables to fail.
    bool GetVar(int32_t id, int32_t index, SValue* result);
    // Writes the variable, creating it as real 0 first when absent.
    void SetVar(int32_t id, int32_t index, SValue* value);
    SVariableNode* Find(int32_t id) const
    {
        const int32_t inside = m_Count < INLINE_NODES ? m_Count : INLINE_NODES;
        for (int32_t i = 0; i < inside; ++i)
            if (m_Inline[i].id == id)
                return const_cast<SVariableNode*>(&m_Inline[i]);
        return m_Count > INLINE_NODES ? FindIndexed(id) : nullptr;
    }
    // Find with a hint: the place the variable stood at the last time
    // (any number; a wrong one only costs the plain lookup). The hint is
    // updated to where it was found.
    // A place inside the list needs no test against the count: one not in
    // use holds NO_ID.
    SVariableNode* Find(int32_t id, int32_t* hint) const
    {
        uint32_t at = static_cast<uint32_t>(*hint);
        if (at < static_cast<uint32_t>(INLINE_NODES))
        {
            if (m_Inline[at].id == id)
                return const_cast<SVariableNode*>(&m_Inline[at]);
        }
        else if (at < static_cast<uint32_t>(m_Count))
        {
            SVariableNode* n = At(static_cast<int32_t>(at));
            if (n->id == id)
                return n;
        }
        SVariableNode* n = Find(id);
        if (n)
            *hint = n->seq;
        return n;
    }
    SVariableNode* FindOrAdd(int32_t id);
    // Adds id, known to be absent, as real 0.
    SVariableNode* Add(int32_t id);
    void Clear();
    // Clear, then deep copies of every variable of the other list.
    void Copy(const CVariableList* other);
    // Trades contents with the other list (a game load reads into a list of
    // its own first). Arrays keep naming the value that holds them.
    void Swap(CVariableList* other);
    // "%s(%d) = " name and id, the value, "\n" for each variable.
    void Dump(tagIConsole* console) const;

    int32_t Count() const { return m_Count; }
    // The variable made n-th (0 the oldest), for n below Count().
    SVariableNode* At(int32_t n) const
    {
        if (n < INLINE_NODES)
            return const_cast<SVariableNode*>(&m_Inline[n]);
        if (n < 2 * INLINE_NODES)
            return FirstBlock() + (n - INLINE_NODES);
        return AtBlock(n);
    }
    // Where the variable made n-th lies, or null when there is none: a walk
    // over many lists fetches it ahead.
    const void* PlaceOf(int32_t n) const
    {
        return static_cast<uint32_t>(n) < static_cast<uint32_t>(m_Count) ? At(n) : nullptr;
    }
    // Where the variable made n-th lies from the list's start, for n below
    // INLINE_NODES (a walk over many lists fetches its line ahead).
    static size_t InlineOffset(int32_t n)
    {
        return offsetof(CVariableList, m_Inline) + sizeof(SVariableNode) * static_cast<size_t>(n);
    }
    // Every variable, newest first: for (n = list->First(); n; n = list->Next(n))
    SVariableNode* First() const { return m_Count > 0 ? At(m_Count - 1) : nullptr; }
    SVariableNode* Next(const SVariableNode* n) const { return n->seq > 0 ? At(n->seq - 1) : nullptr; }
    // Bucket b of the order (0 to 63), newest first:
    //   for (n = list->FirstIn(b); n; n = list->NextIn(n))
    SVariableNode* FirstIn(int32_t b) const { return InBucket(m_Count - 1, b); }
    SVariableNode* NextIn(const SVariableNode* n) const { return InBucket(n->seq - 1, n->id & (BUCKET_COUNT - 1)); }

private:
    // Pointers in the block table; the first block lies right after them,
    // in the same allocation, so its variables are found with no pointer of
    // their own to fetch first.
    static constexpr int32_t BLOCK_TABLE = 32;
    SVariableNode* FirstBlock() const { return reinterpret_cast<SVariableNode*>(m_Blocks + BLOCK_TABLE); }
    SVariableNode* InBucket(int32_t from, int32_t b) const;
    SVariableNode* FindIndexed(int32_t id) const;
    SVariableNode* AtBlock(int32_t n) const;
    void Index(int32_t seq);
    void Reindex(int32_t bits);

    int32_t m_Count;
    int32_t m_IndexBits;     // the index has 1 << bits entries; 0: none yet
    SVariableNode** m_Index;   // the variables in blocks; null for a free entry
    SVariableNode** m_Blocks;  // block k holds INLINE_NODES << k variables; null until needed
    SVariableNode m_Inline[INLINE_NODES];
};

// The read of an unset variable when the game's option makes it fail.
constexpr double VARIABLE_UNSET_MARKER = 12345678.9;
