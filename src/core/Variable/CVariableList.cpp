/*
 * Stores variables in the order they are made, first in the list's own places and then in blocks
 * that double in size, and finds the latter through a hash index of node pointers. Add places a
 * node, raises the count and only then enters it in the index, because rebuilding the index walks
 * up to the count. Clear releases the values but keeps the storage, which the destructor frees
 * afterwards. Copy and Dump walk the nodes by bucket, picked out of the creation order.
 */
#include "core/Variable/CVariableList.h"

#include <bit>
#include <cstring>
#include <utility>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/Code_Variable.h"

namespace
{
// Blocks past the variables inside: block k starts at place INLINE_NODES << k,
// so every place an int32_t count reaches has its block.
constexpr int32_t kBlockCount = 30;
// The index's first size, and how full it may get (half).
constexpr int32_t kFirstIndexBits = 4;

// Takes the top bits of the product as the slot. The shift is valid only for bits of 1 or more, so
// the index must have been built before this is called.
inline uint32_t Slot(int32_t id, int32_t bits)
{
    return (static_cast<uint32_t>(id) * 0x9E3779B9u) >> (32 - bits);
}

// Places 8 to 15 give block 0 and 16 to 31 give block 1. For place 100, 100 / 8 is 12, four bits
// wide, so it is block 3, which starts at 64; AtBlock then takes entry 36.
inline int32_t BlockOf(int32_t n)
{
    return std::bit_width(static_cast<uint32_t>(n / CVariableList::INLINE_NODES)) - 1;
}

}  // namespace

CVariableList::CVariableList() : m_Count(0), m_IndexBits(0), m_Index(nullptr), m_Blocks(nullptr)
{
    // Zeroed ids would match a search for id 0, since the hinted Find looks at inside places
    // without checking the count; hence NO_ID in each of them.
    std::memset(static_cast<void*>(m_Inline), 0, sizeof m_Inline);
    for (SVariableNode& n : m_Inline)
        n.id = NO_ID;
}

CVariableList::~CVariableList()
{
    Clear();
    if (m_Blocks)
    {
        // Starts at 1 because block 0 lies in the same allocation as the table and goes with it.
        for (int32_t k = 1; k < kBlockCount; ++k)
            MEM_FREE(m_Blocks[k]);
        MEM_FREE(m_Blocks);
    }
    MEM_FREE(m_Index);
}

void* CVariableList::operator new(size_t size)
{
    return MEM_ALLOC(size);
}

void CVariableList::operator delete(void* p)
{
    MEM_FREE(p);
}

SVariableNode* CVariableList::AtBlock(int32_t n) const
{
    int32_t k = BlockOf(n);
    return &m_Blocks[k][n - (INLINE_NODES << k)];
}

// Probes from the id's slot until it meets the id or a free entry, which means absent. This ends
// because the index is at most half full, and no entry is ever removed singly, which would break a
// probe chain.
SVariableNode* CVariableList::FindIndexed(int32_t id) const
{
    const uint32_t mask = (1u << m_IndexBits) - 1;
    for (uint32_t s = Slot(id, m_IndexBits);; s = (s + 1) & mask)
    {
        SVariableNode* n = m_Index[s];
        if (n == nullptr || n->id == id)
            return n;
    }
}

// The node must already have its id, and the id must not be in the index yet, as no duplicate
// check is made.
void CVariableList::Index(int32_t seq)
{
    const uint32_t mask = (1u << m_IndexBits) - 1;
    SVariableNode* n = At(seq);
    uint32_t s = Slot(n->id, m_IndexBits);
    while (m_Index[s] != nullptr)
        s = (s + 1) & mask;
    m_Index[s] = n;
}

void CVariableList::Reindex(int32_t bits)
{
    if (bits != m_IndexBits)
    {
        MEM_FREE(m_Index);
        m_Index = static_cast<SVariableNode**>(MEM_ALLOC(sizeof(SVariableNode*) << bits));
        m_IndexBits = bits;
    }
    std::memset(m_Index, 0, sizeof(SVariableNode*) << bits);
    // Variables inside the list are left out: Find scans those directly.
    for (int32_t i = INLINE_NODES; i < m_Count; ++i)
        Index(i);
}

SVariableNode* CVariableList::FindOrAdd(int32_t id)
{
    if (SVariableNode* n = Find(id))
        return n;
    return Add(id);
}

SVariableNode* CVariableList::Add(int32_t id)
{
    const int32_t seq = m_Count;
    SVariableNode* n;
    if (seq < INLINE_NODES)
        n = &m_Inline[seq];
    else
    {
        if (m_Blocks == nullptr)
        {
            // The table, and the first block after it.
            static_assert(kBlockCount <= BLOCK_TABLE, "the table holds every block's pointer");
            m_Blocks = static_cast<SVariableNode**>(
                MEM_ALLOC(sizeof(SVariableNode*) * BLOCK_TABLE + sizeof(SVariableNode) * INLINE_NODES));
            std::memset(m_Blocks, 0, sizeof(SVariableNode*) * BLOCK_TABLE);
            m_Blocks[0] = FirstBlock();
        }
        int32_t k = BlockOf(seq);
        // A block may still be there from before a Clear, in which case it is used again.
        if (m_Blocks[k] == nullptr)
            m_Blocks[k] = static_cast<SVariableNode*>(
                MEM_ALLOC(sizeof(SVariableNode) * (static_cast<size_t>(INLINE_NODES) << k)));
        n = &m_Blocks[k][seq - (INLINE_NODES << k)];
    }
    // The place may hold leftovers of a cleared variable, so the value is overwritten, not
    // released.
    n->value = SValue_MakeReal(0.0);
    n->id = id;
    n->seq = seq;
    ++m_Count;
    if (m_Count > INLINE_NODES)
    {
        // Half full at most.
        int32_t bits = m_IndexBits < kFirstIndexBits ? kFirstIndexBits : m_IndexBits;
        // With 16 variables 8 are in blocks, and 16 entries are just enough; the 17th makes 9, and
        // 18 > 16 moves the index to 32 entries.
        while ((static_cast<int64_t>(m_Count - INLINE_NODES) << 1) > (int64_t{1} << bits))
            ++bits;
        if (bits != m_IndexBits)
            Reindex(bits);
        else
            Index(seq);
    }
    return n;
}

// Walks back from place `from` to the nearest id of the bucket. If ids 5, 70 and 69 were made in
// that order, bucket 5 yields 69 and then 5. A `from` of -1, as in an empty list, gives null.
SVariableNode* CVariableList::InBucket(int32_t from, int32_t b) const
{
    for (int32_t i = from; i >= 0; --i)
    {
        SVariableNode* n = At(i);
        if ((n->id & (BUCKET_COUNT - 1)) == b)
            return n;
    }
    return nullptr;
}

bool CVariableList::GetVar(int32_t id, int32_t index, SValue* result)
{
    // Cleared first, so a failure seen afterwards belongs to this access and not to an earlier
    // one.
    g_ArrayIndexError.failed = 0;
    if (SVariableNode* n = Find(id))
        return SValue_GetArrayElement(result, &n->value, index);
    if (Variable_UnsetReadsFail())
    {
        SValue_SetReal(result, VARIABLE_UNSET_MARKER);
        return false;
    }
    SValue_SetReal(result, 0.0);
    return true;
}

void CVariableList::SetVar(int32_t id, int32_t index, SValue* value)
{
    g_ArrayIndexError.failed = 0;
    SVariableNode* n = FindOrAdd(id);
    SValue_SetArrayElement(&n->value, value, index);
}

// The blocks and the index stay for the variables made next.
void CVariableList::Clear()
{
    const int32_t count = m_Count;
    if (count == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        SVariableNode* n = At(i);
        if (!SValue_IsReal(&n->value))
            SValue_Free(&n->value);
        // Only inside places need this; the hinted Find checks places in blocks against the count.
        if (i < INLINE_NODES)
            n->id = NO_ID;
    }
    m_Count = 0;
    // Old entries would otherwise still lead to cleared nodes. The size stays, so the next
    // variables in blocks enter without a rebuild.
    if (m_Index)
        std::memset(m_Index, 0, sizeof(SVariableNode*) << m_IndexBits);
}

void CVariableList::Copy(const CVariableList* other)
{
    // Copying from itself would clear the source before it is read.
    if (other == this)
        return;
    Clear();
    if (!other)
        return;
    // Bucket order, each bucket newest first; each variable is made newest,
    // so within a bucket the copy runs the other way.
    for (int32_t b = 0; b < BUCKET_COUNT; ++b)
        for (SVariableNode* n = other->FirstIn(b); n; n = other->NextIn(n))
        {
            SVariableNode* d = FindOrAdd(n->id);
            SValue_DeepCopy(&d->value, &n->value);
        }
}

void CVariableList::Swap(CVariableList* other)
{
    if (other == nullptr || other == this)
        return;
    // The blocks change hands where they lie; the variables inside move,
    // and an array held by one of them is told its new place (both are
    // decided before either changes: the two may share one array).
    const int32_t mine = m_Count < INLINE_NODES ? m_Count : INLINE_NODES;
    const int32_t theirs = other->m_Count < INLINE_NODES ? other->m_Count : INLINE_NODES;
    // Runs over unused places too, so that their NO_ID moves along with the rest.
    for (int32_t i = 0; i < INLINE_NODES; ++i)
    {
        SValue* a = &m_Inline[i].value;
        SValue* b = &other->m_Inline[i].value;
        // Ownership is the address of the holding value, which the swap changes. An array whose
        // owner is some other value is left as it is.
        bool aOwns = i < mine && SValue_IsArray(a) && a->array && a->array->owner == a;
        bool bOwns = i < theirs && SValue_IsArray(b) && b->array && b->array->owner == b;
        std::swap(m_Inline[i], other->m_Inline[i]);
        if (bOwns)
            a->array->owner = a;
        if (aOwns)
            b->array->owner = b;
    }
    std::swap(m_Count, other->m_Count);
    std::swap(m_IndexBits, other->m_IndexBits);
    // The index can change hands as a bare pointer because it names only nodes in blocks, and
    // those do not move.
    std::swap(m_Index, other->m_Index);
    std::swap(m_Blocks, other->m_Blocks);
}

void CVariableList::Dump(tagIConsole* console) const
{
    if (!console)
        return;
    for (int32_t b = 0; b < BUCKET_COUNT; ++b)
        for (SVariableNode* n = FirstIn(b); n; n = NextIn(n))
        {
            console->Output("%s(%d) = ", Code_Variable_GetName(n->id), n->id);
            SValue_Dump(console, &n->value);
            console->Output("\n");
        }
}
