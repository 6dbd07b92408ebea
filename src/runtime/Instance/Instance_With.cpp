// The instances a "with" block visits, fixed when the block begins.
#include <initializer_list>

#include "core/Memory/MemoryManager.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Instance/Instance_Variables.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"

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
    // Hands the block over: null, t1 ... tn.
    int32_t Release(CInstance*** block)
    {
        if (m_Count == 0)
            return 0;
        m_Items[0] = nullptr;
        *block = m_Items;
        m_Items = nullptr;
        return m_Count;
    }

private:
    CInstance** m_Items = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
};
}  // namespace

int32_t Instance_WithTargets(int32_t target, CInstance*** block)
{
    *block = nullptr;
    CTargetBlock found;
    if (target == TARGET_ALL)
    {
        if (InstanceList* list = Instance_ActiveList())
            for (CInstance* instance = list->first; instance; instance = instance->m_pNext)
                if (IsLive(instance))
                    found.Add(instance);
        return found.Release(block);
    }
    if (target >= INSTANCE_ID_BASE)
    {
        CInstance* instance = Instance_Find(target);
        if (IsLive(instance))
            found.Add(instance);
        return found.Release(block);
    }
    if (target < 0)
        return 0;

    CObject* object = Object_Get(target);
    if (object == nullptr)
        return 0;
    // The instances some nodes on are fetched while the earlier are looked at:
    // the walk waits on each node then, not on each instance as well.
    SLinkedListNode* ahead = object->m_AllInstances.first;
    for (int32_t k = 0; k < 8 && ahead; ++k, ahead = ahead->next)
        __builtin_prefetch(ahead->value);
    for (SLinkedListNode* node = object->m_AllInstances.first; node; node = node->next)
    {
        if (ahead)
        {
            __builtin_prefetch(ahead->value);
            ahead = ahead->next;
        }
        if (IsLive(node->value))
            found.Add(node->value);
    }
    // Instances that changed to this object during the running pass, or
    // were activated in it, are not in its lists yet; one that came from a
    // descendant still is, and is visited once.
    for (SInstanceArray* pending : {Instance_ObjectChanges(), Instance_Activations()})
        for (int32_t i = 0; pending && i < pending->count; ++i)
        {
            CInstance* instance = pending->items[i];
            if (instance && instance->object_index == target && IsLive(instance) && !found.Contains(instance))
                found.Add(instance);
        }
    return found.Release(block);
}
