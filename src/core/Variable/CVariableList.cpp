#include "core/Variable/CVariableList.h"

#include <cstring>
#include <utility>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/Code_Variable.h"

namespace
{
// Released nodes wait here for reuse; they never go back to the heap, and
// the pool serves every run of the process.
struct SVariableNodePool
{
    SVariableNode* free = nullptr;
    int32_t freeCount = 0;
};
constinit SVariableNodePool g_NodePool;

SVariableNode* NewNode(int32_t id)
{
    SVariableNode* n = g_NodePool.free;
    if (n)
    {
        g_NodePool.free = n->allNext;
        --g_NodePool.freeCount;
    }
    else
    {
        n = static_cast<SVariableNode*>(MEM_ALLOC(sizeof(SVariableNode)));
    }
    n->bucketNext = nullptr;
    n->allNext = nullptr;
    n->value = SValue_MakeReal(0.0);
    n->id = id;
    return n;
}

}  // namespace

int32_t VariableNode_FreeCount()
{
    return g_NodePool.freeCount;
}

CVariableList::CVariableList() : m_All(nullptr), m_Count(0)
{
    std::memset(m_Small, 0, sizeof m_Small);
}

CVariableList::~CVariableList()
{
    Clear();
    MEM_FREE(Big());
}

void* CVariableList::operator new(size_t size)
{
    return MEM_ALLOC(size);
}

void CVariableList::operator delete(void* p)
{
    MEM_FREE(p);
}

SVariableNode* CVariableList::FindOrAdd(int32_t id)
{
    if (SVariableNode* n = Find(id))
        return n;
    return Add(id);
}

SVariableNode* CVariableList::Add(int32_t id)
{
    if (m_Count >= SMALL_MOST && Big() == nullptr)
        Grow();
    SVariableNode* n = NewNode(id);
    SVariableNode*& head = *Slot(id);
    n->bucketNext = head;
    head = n;
    n->allNext = m_All;
    m_All = n;
    ++m_Count;
    return n;
}

// From the 8 buckets kept inside to 64 of their own. The list of all runs
// newest first, so each node goes to the tail of its new chain.
void CVariableList::Grow()
{
    auto* buckets = static_cast<SVariableNode**>(MEM_ALLOC(sizeof(SVariableNode*) * BUCKET_COUNT));
    SVariableNode* tails[BUCKET_COUNT];
    std::memset(buckets, 0, sizeof(SVariableNode*) * BUCKET_COUNT);
    for (SVariableNode* n = m_All; n; n = n->allNext)
    {
        int32_t b = n->id & (BUCKET_COUNT - 1);
        n->bucketNext = nullptr;
        if (buckets[b])
            tails[b]->bucketNext = n;
        else
            buckets[b] = n;
        tails[b] = n;
    }
    for (SVariableNode*& small : m_Small)
        small = Marked(buckets);
}

bool CVariableList::GetVar(int32_t id, int32_t index, SValue* result)
{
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

void CVariableList::Clear()
{
    SVariableNode* first = m_All;
    if (first == nullptr)
        return;
    // Only the buckets the nodes stand in are emptied: a script's few
    // locals leave most of them empty already. The nodes, linked through
    // allNext as the free list is, go back to it in one splice.
    SVariableNode** block = Big();
    SVariableNode* last = first;
    for (SVariableNode* n = first; n; n = n->allNext)
    {
        if (block)
            block[n->id & (BUCKET_COUNT - 1)] = nullptr;
        if (!SValue_IsReal(&n->value))
            SValue_Free(&n->value);
        last = n;
    }
    if (block == nullptr)
        std::memset(m_Small, 0, sizeof m_Small);
    last->allNext = g_NodePool.free;
    g_NodePool.free = first;
    g_NodePool.freeCount += m_Count;
    m_All = nullptr;
    m_Count = 0;
}

void CVariableList::Copy(const CVariableList* other)
{
    if (other == this)
        return;
    Clear();
    if (!other)
        return;
    // Bucket order, each bucket from its head; each variable is added at the
    // head of its chain, so the copy's chains run the other way.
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
    std::swap(m_Small, other->m_Small);
    std::swap(m_All, other->m_All);
    std::swap(m_Count, other->m_Count);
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
