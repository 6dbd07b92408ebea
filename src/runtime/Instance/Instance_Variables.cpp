// Variable reads and writes through instances and target codes. The core
// variable module reaches them through the host installed here.
#include "runtime/Instance/Instance_Variables.h"

#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "script/Compiled/Compiled.h"

namespace
{
constinit SVariableHooks g_Hooks;  // installed at start-up

bool Usable(const CInstance* inst)
{
    return inst && !inst->marked && !inst->deactivated;
}

// ---- target walks ----
template <class Visit>
void ForEach(void (*walk)(InstanceVisitProc, void*), Visit& visit)
{
    if (!walk)
        return;
    walk([](CInstance* inst, void* user) { return (*static_cast<Visit*>(user))(inst); }, &visit);
}

template <class Visit>
void ForEachOfObject(int32_t objectIndex, Visit& visit)
{
    if (!g_Hooks.forEachOfObject)
        return;
    g_Hooks.forEachOfObject(
        objectIndex, [](CInstance* inst, void* user) { return (*static_cast<Visit*>(user))(inst); }, &visit);
}

// The instance a read of the target goes to; null when none.
CInstance* ReadTarget(int32_t target)
{
    CInstance* found = nullptr;
    auto first = [&found](CInstance* inst) {
        if (!Usable(inst))
            return true;
        found = inst;
        return false;
    };
    if (target == TARGET_ALL)
    {
        ForEach(g_Hooks.forEachActive, first);
        return found;
    }
    if (target >= TARGET_INSTANCE_BASE)
    {
        // A deactivated instance is still read through its id.
        CInstance* inst = g_Hooks.findById ? g_Hooks.findById(target) : nullptr;
        return (inst && !inst->marked) ? inst : nullptr;
    }
    if (target >= 0)
    {
        ForEachOfObject(target, first);
        if (found)
            return found;
        // An instance that changes to the object during this pass, or waits
        // to be activated, is already found through the object.
        auto matching = [&found, target](CInstance* inst) {
            if (!Usable(inst) || inst->object_index != target)
                return true;
            found = inst;
            return false;
        };
        ForEach(g_Hooks.forEachObjectChange, matching);
        if (found)
            return found;
        ForEach(g_Hooks.forEachActivation, matching);
        return found;
    }
    return nullptr;
}

// Calls write on every instance a write to the target goes to; false for a
// target that names no instances at all.
template <class Write>
bool WriteTargets(int32_t target, Write& write)
{
    if (target == TARGET_ALL)
    {
        auto each = [&write](CInstance* inst) {
            if (Usable(inst))
                write(inst);
            return true;
        };
        ForEach(g_Hooks.forEachActive, each);
        return true;
    }
    if (target >= TARGET_INSTANCE_BASE)
    {
        CInstance* inst = g_Hooks.findById ? g_Hooks.findById(target) : nullptr;
        if (inst && !inst->marked)
            write(inst);
        return true;
    }
    if (target >= 0)
    {
        auto each = [&write](CInstance* inst) {
            if (Usable(inst))
                write(inst);
            return true;
        };
        ForEachOfObject(target, each);
        auto changed = [&write, target](CInstance* inst) {
            if (Usable(inst) && inst->object_index == target)
                write(inst);
            return true;
        };
        ForEach(g_Hooks.forEachObjectChange, changed);
        return true;
    }
    return false;
}

SValue* SlotOf(CInstance* inst, int32_t slot)
{
    if (!inst || !inst->slots || slot < 0 || slot >= inst->slot_count)
        return nullptr;
    return &inst->slots[slot];
}

bool GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* result)
{
    CInstance* inst = ReadTarget(target);
    if (!inst)
        return false;
    return Variable_GetValue(inst, id, arrayIndex, result);
}

bool SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* value)
{
    bool last = true;
    auto write = [&](CInstance* inst) { last = Variable_SetValue(inst, id, arrayIndex, value); };
    if (!WriteTargets(target, write))
        return false;
    return last;
}

bool GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, SValue* result)
{
    CInstance* inst = ReadTarget(target);
    if (!inst)
        return false;
    if (SValue* s = SlotOf(inst, slot))
        SValue_GetArrayElement(result, s, arrayIndex);
    else
        SValue_SetReal(result, 0.0);
    return true;
}

bool SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, SValue* value)
{
    auto write = [&](CInstance* inst) {
        if (SValue* s = SlotOf(inst, slot))
            SValue_SetArrayElement(s, value, arrayIndex);
    };
    return WriteTargets(target, write);
}

// ---- the running game's lists ----
void VisitList(InstanceList* list, InstanceVisitProc visit, void* user)
{
    for (CInstance* inst = list ? list->first : nullptr; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (!visit(inst, user))
            return;
        inst = next;
    }
}

void VisitArray(const SInstanceArray* list, InstanceVisitProc visit, void* user)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->count; ++i)
        if (!visit(list->items[i], user))
            return;
}
}  // namespace

SVariableHooks& Variable_Hooks()
{
    return g_Hooks;
}

void Instance_InstallVariableAccess()
{
    SVariableHost& host = Variable_Host();
    host.variablesOf = [](CInstance* inst) { return inst->GetVariables(); };
    host.getOnTarget = GetOnTarget;
    host.setOnTarget = SetOnTarget;
    host.getSlotOnTarget = GetSlotOnTarget;
    host.setSlotOnTarget = SetSlotOnTarget;
    host.unsetReadsFail = [] { return GameOptions.uninitialisedVariables; };

    SVariableHooks& hooks = g_Hooks;
    hooks.forEachActive = [](InstanceVisitProc visit, void* user) { VisitList(Instance_ActiveList(), visit, user); };
    hooks.findById = Instance_Find;
    hooks.forEachOfObject = [](int32_t objectIndex, InstanceVisitProc visit, void* user) {
        CObject* object = Object_Get(objectIndex);
        if (!object)
            return;
        for (SLinkedListNode* node = object->m_AllInstances.first; node;)
        {
            SLinkedListNode* next = node->next;
            if (!visit(node->value, user))
                return;
            node = next;
        }
    };
    hooks.forEachObjectChange = [](InstanceVisitProc visit, void* user) { VisitArray(Instance_ObjectChanges(), visit, user); };
    hooks.forEachActivation = [](InstanceVisitProc visit, void* user) { VisitArray(Instance_Activations(), visit, user); };

    Compiled_SetWithGather(Instance_WithTargets);
}
