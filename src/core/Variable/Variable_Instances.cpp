// The instance lists that target reads and writes walk: the running room's
// active list, the id table, the objects' lists and the deferred lists.
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"

namespace
{
void WalkArray(const SInstanceArray* list, InstanceVisitProc visit, void* user)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] && !visit(list->items[i], user))
            return;
}
}  // namespace

void VariableInstances_ForEachActive(InstanceVisitProc visit, void* user)
{
    InstanceList* list = Instance_ActiveList();
    for (CInstance* i = list ? list->first : nullptr; i;)
    {
        CInstance* next = i->m_pNext;
        if (!visit(i, user))
            return;
        i = next;
    }
}

CInstance* VariableInstances_FindById(int32_t id)
{
    return Instance_Find(id);
}

// An object stands for its instances and those of its descendants.
void VariableInstances_ForEachOfObject(int32_t objectIndex, InstanceVisitProc visit, void* user)
{
    CObject* object = Object_Get(objectIndex);
    if (!object)
        return;
    for (SLinkedListNode* n = object->m_AllInstances.first; n;)
    {
        SLinkedListNode* next = n->next;
        if (n->value && !visit(n->value, user))
            return;
        n = next;
    }
}

void VariableInstances_ForEachObjectChange(InstanceVisitProc visit, void* user)
{
    WalkArray(Instance_ObjectChanges(), visit, user);
}

void VariableInstances_ForEachActivation(InstanceVisitProc visit, void* user)
{
    WalkArray(Instance_Activations(), visit, user);
}
