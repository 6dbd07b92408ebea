// The variable storage of an instance: the compiled code's fixed slots when
// it declares them, else a variable list.
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "core/Variable/CVariableList.h"
#include "runtime/Instance/CInstance.h"
#include "script/Compiled/Compiled.h"

// The variable list is built in place inside the instance, so a list class that outgrows the store
// or needs wider alignment stops the build here.
static_assert(sizeof(CVariableList) <= INSTANCE_VARIABLE_STORE && alignof(CVariableList) <= 8,
              "the instance keeps its variable list inside");

// Leaves exactly one of slots and variables set. It overwrites both pointers without freeing, so
// it must run on an instance that holds no storage yet.
void CInstance::CreateVariables()
{
    int32_t count = Compiled_InstanceSlotCount();
    if (count > 0)
    {
        slots = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * static_cast<size_t>(count)));
        for (int32_t i = 0; i < count; ++i)
            slots[i] = SValue_MakeReal(0.0);
        slot_count = count;
        return;
    }
    variables = new (variable_store) CVariableList();
}

void CInstance::FreeVariables()
{
    if (slots)
    {
        for (int32_t i = 0; i < slot_count; ++i)
            SValue_Free(&slots[i]);
        MEM_FREE(slots);
        slots = nullptr;
        slot_count = 0;
    }
    // The list lives in the instance's own store, so its destructor is called directly and no
    // memory is freed.
    if (variables)
        variables->~CVariableList();
    variables = nullptr;
}

void CInstance::CopyVariablesFrom(const CInstance* other)
{
    if (slots && other->slots)
    {
        // Only slots both sides have are copied: with 5 here and 3 there, slots 3 and 4 keep their
        // values.
        int32_t n = slot_count < other->slot_count ? slot_count : other->slot_count;
        for (int32_t i = 0; i < n; ++i)
        {
            SValue_Free(&slots[i]);
            SValue_DeepCopy(&slots[i], &other->slots[i]);
        }
        return;
    }
    if (variables && other->variables)
        variables->Copy(other->variables);
}
