// Variable reads and writes through instances and target codes. The core
// variable module reaches them through the host installed here.
#include "runtime/Instance/Instance_Variables.h"

#include <cstring>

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
bool Usable(const CInstance* inst)
{
    return inst && !inst->marked && !inst->deactivated;
}

// ---- the running game's lists; a visit returns false to stop ----
template <class Visit>
void ForEachActive(Visit& visit)
{
    const InstanceList* list = Instance_ActiveList();
    for (CInstance* inst = list ? list->first : nullptr; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (!visit(inst))
            return;
        inst = next;
    }
}

// The object's instances and those of its descendants, in list order.
template <class Visit>
void ForEachOfObject(int32_t objectIndex, Visit& visit)
{
    CObject* object = Object_Get(objectIndex);
    if (!object)
        return;
    for (SLinkedListNode* node = object->m_AllInstances.first; node;)
    {
        SLinkedListNode* next = node->next;
        if (!visit(node->value))
            return;
        node = next;
    }
}

// Instances with a deferred object change in the current pass, or waiting
// on the activation list.
template <class Visit>
void ForEachIn(const SInstanceArray* list, Visit& visit)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->count; ++i)
        if (!visit(list->items[i]))
            return;
}

// The instance an id names, deactivated or not, unless it is marked: reads
// and writes through an id go to it.
CInstance* IdTarget(int32_t id)
{
    return Instance_FindUnmarked(id);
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
        ForEachActive(first);
        return found;
    }
    if (target >= TARGET_INSTANCE_BASE)
        return IdTarget(target);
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
        ForEachIn(Instance_ObjectChanges(), matching);
        if (found)
            return found;
        ForEachIn(Instance_Activations(), matching);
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
        ForEachActive(each);
        return true;
    }
    if (target >= TARGET_INSTANCE_BASE)
    {
        if (CInstance* inst = IdTarget(target))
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
        ForEachIn(Instance_ObjectChanges(), changed);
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

// Variable_GetValue with the common cases done here: a real user variable
// and a number field. Anything else (texts, arrays, unset variables, other
// built-ins, a result that holds something to release) goes its way.
inline bool ReadOf(CInstance* inst, int32_t id, int32_t arrayIndex, SValue* result)
{
    if (id >= VARIABLE_NAMED_BASE)
    {
        CVariableList* vars = inst->GetVariables();
        const SVariableNode* n = vars ? vars->Find(id) : nullptr;
        if (n && SValue_IsReal(&n->value) && SValue_IsReal(result))
        {
            // A real reads whole at any index.
            g_ArrayIndexError.failed = 0;
            result->kind = n->value.kind;
            result->pointer = nullptr;
            result->real = n->value.real;
            return true;
        }
    }
    else if (const SBuiltinVariable* e = Variable_BuiltIn_Get(id);
             e && e->getter && e->field.type != BUILTIN_FIELD_NONE)
    {
        *result = SValue_MakeReal(Variable_FieldValue(inst, e->field));
        return true;
    }
    return Variable_GetValue(inst, id, arrayIndex, result);
}

// Variable_SetValue with a real stored whole into a real user variable, or
// into a float field whose setter is the plain store, done here.
inline bool WriteOf(CInstance* inst, int32_t id, int32_t arrayIndex, SValue* value)
{
    if (SValue_IsReal(value))
    {
        if (id >= VARIABLE_NAMED_BASE)
        {
            CVariableList* vars = arrayIndex == -1 ? inst->GetVariables() : nullptr;
            SVariableNode* n = vars ? vars->FindOrAdd(id) : nullptr;
            if (n && SValue_IsReal(&n->value))
            {
                g_ArrayIndexError.failed = 0;
                n->value.kind = value->kind;
                n->value.pointer = nullptr;
                n->value.real = value->real;
                return true;
            }
        }
        else if (const SBuiltinVariable* e = Variable_BuiltIn_Get(id);
                 e && e->canSet && e->setter && e->field.type == BUILTIN_FIELD_FLOAT && e->field.set)
        {
            // The setter stores via float and, where there is a flag, marks
            // it; an unchanged value is left to the setter, which may still
            // mark it.
            char* at = reinterpret_cast<char*>(inst) + e->field.offset;
            float f = static_cast<float>(value->real), old;
            std::memcpy(&old, at, sizeof old);
            if (e->field.dirty < 0)
            {
                std::memcpy(at, &f, sizeof f);
                return true;
            }
            if (f != old)
            {
                std::memcpy(at, &f, sizeof f);
                *reinterpret_cast<bool*>(reinterpret_cast<char*>(inst) + e->field.dirty) = true;
                return true;
            }
        }
    }
    return Variable_SetValue(inst, id, arrayIndex, value);
}

// Targets other than an instance id walk the lists; kept apart so the id
// path stays short.
[[gnu::noinline]] bool GetOnListedTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* result)
{
    CInstance* inst = ReadTarget(target);
    if (!inst)
        return false;
    return ReadOf(inst, id, arrayIndex, result);
}

[[gnu::noinline]] bool SetOnListedTargets(int32_t target, int32_t id, int32_t arrayIndex, SValue* value)
{
    bool last = true;
    auto write = [&](CInstance* inst) { last = WriteOf(inst, id, arrayIndex, value); };
    if (!WriteTargets(target, write))
        return false;
    return last;
}

bool GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* result)
{
    if (target < TARGET_INSTANCE_BASE)
        return GetOnListedTarget(target, id, arrayIndex, result);
    CInstance* inst = IdTarget(target);
    return inst && ReadOf(inst, id, arrayIndex, result);
}

bool SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, SValue* value)
{
    if (target < TARGET_INSTANCE_BASE)
        return SetOnListedTargets(target, id, arrayIndex, value);
    // An id that names no instance is written to nothing, and that is no failure.
    CInstance* inst = IdTarget(target);
    return !inst || WriteOf(inst, id, arrayIndex, value);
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
}  // namespace

void Instance_ForEachActive(InstanceVisitProc visit, void* user)
{
    auto each = [visit, user](CInstance* inst) { return visit(inst, user); };
    ForEachActive(each);
}

void Instance_ForEachOfObject(int32_t objectIndex, InstanceVisitProc visit, void* user)
{
    auto each = [visit, user](CInstance* inst) { return visit(inst, user); };
    ForEachOfObject(objectIndex, each);
}

void Instance_InstallVariableAccess()
{
    SVariableHost& host = Variable_Host();
    host.variablesOf = [](CInstance* inst) { return inst->GetVariables(); };
    host.variablesAt = static_cast<int32_t>(offsetof(CInstance, variables));
    host.instanceOf = Instance_FindUnmarked;
    host.getOnTarget = GetOnTarget;
    host.setOnTarget = SetOnTarget;
    host.getSlotOnTarget = GetSlotOnTarget;
    host.setSlotOnTarget = SetSlotOnTarget;
    host.unsetReadsFail = [] { return GameOptions.uninitialisedVariables; };

    Compiled_SetWithGather(Instance_WithTargets);
}
