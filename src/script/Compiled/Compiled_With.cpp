// "with" blocks of compiled code. The targets are fixed when the block
// begins: the block holds null, t1, ..., t(n-1) and self starts at tn, so
// the body runs from the last candidate back to the first.
#include "core/Memory/MemoryManager.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "script/Compiled/Compiled.h"

namespace
{
bool IsLive(const CInstance* instance)
{
    return instance != nullptr && !instance->marked && !instance->deactivated;
}

// Gathers candidates in order into a block that starts with a null entry.
class CTargetBlock
{
public:
    ~CTargetBlock() { MEM_FREE(m_Items); }
    void Add(CInstance* instance)
    {
        if (m_Count + 1 >= m_Capacity)
        {
            m_Capacity = m_Capacity == 0 ? 16 : m_Capacity * 2;
            m_Items = static_cast<CInstance**>(MEM_REALLOC(m_Items, sizeof(CInstance*) * m_Capacity));
        }
        m_Items[++m_Count] = instance;  // entry 0 stays null
    }
    int32_t Count() const { return m_Count; }
    bool Contains(const CInstance* instance) const
    {
        for (int32_t i = 1; i <= m_Count; ++i)
            if (m_Items[i] == instance)
                return true;
        return false;
    }
    // Hands the block over: null, t1 ... t(n-1); *last = tn.
    CInstance** Release(CInstance** last)
    {
        *last = m_Items[m_Count];
        m_Items[0] = nullptr;
        CInstance** block = m_Items;
        m_Items = nullptr;
        return block;
    }

private:
    CInstance** m_Items = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
};

void SingleTarget(SWithIterator* it)
{
    it->targets = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*)));
    it->cursor = it->targets + 1;
}

int32_t TakeBlock(SWithIterator* it, CTargetBlock& block, CInstance** self, CInstance** other)
{
    int32_t n = block.Count();
    if (n == 0)
        return 0;
    CInstance* last = nullptr;
    it->targets = block.Release(&last);
    it->cursor = it->targets + n;  // just past t(n-1)
    *self = last;
    *other = it->savedSelf;
    return n;
}
}  // namespace

int32_t Compiled_WithBegin(SWithIterator* it, CInstance** self, CInstance** other, int32_t target)
{
    it->savedSelf = *self;
    it->savedOther = *other;
    it->targets = nullptr;
    it->cursor = nullptr;

    switch (target)
    {
    case -1:  // self
    case -6:  // unqualified
        SingleTarget(it);
        *other = it->savedSelf;
        return 1;
    case -2:  // other
        SingleTarget(it);
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    case -3:  // all
    {
        CTargetBlock block;
        if (InstanceList* list = Instance_ActiveList())
            for (CInstance* instance = list->first; instance; instance = instance->m_pNext)
                if (IsLive(instance))
                    block.Add(instance);
        return TakeBlock(it, block, self, other);
    }
    case -4:  // noone
    case -5:  // global
    case -7:  // local
        return -1;
    default:
        break;
    }

    if (target >= INSTANCE_ID_BASE)
    {
        CInstance* instance = Instance_Find(target);
        if (!IsLive(instance))
            return 0;
        SingleTarget(it);
        *self = instance;
        *other = it->savedSelf;
        return 1;
    }
    if (target < 0)
        return 0;

    CObject* object = Object_Get(target);
    if (object == nullptr)
        return 0;
    CTargetBlock block;
    for (SLinkedListNode* node = object->m_AllInstances.first; node; node = node->next)
        if (IsLive(node->value))
            block.Add(node->value);
    // Instances that changed to this object during the running pass are
    // not in its lists yet; one that came from a descendant still is, and
    // is visited once.
    if (SInstanceArray* changes = Instance_ObjectChanges())
        for (int32_t i = 0; i < changes->count; ++i)
        {
            CInstance* instance = changes->items[i];
            if (instance && instance->object_index == target && IsLive(instance) && !block.Contains(instance))
                block.Add(instance);
        }
    return TakeBlock(it, block, self, other);
}

uint8_t Compiled_WithNext(SWithIterator* it, CInstance** self)
{
    if (it->targets == nullptr || it->cursor == nullptr || it->cursor <= it->targets)
        return 0;
    --it->cursor;
    CInstance* next = *it->cursor;
    if (next == nullptr)
        return 0;
    *self = next;
    return 1;
}

void Compiled_WithEnd(SWithIterator* it, CInstance** self, CInstance** other)
{
    if (it->targets)
    {
        MEM_FREE(it->targets);
        it->targets = nullptr;
    }
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
