// Internals shared by the VM's loop and its value operations.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

// One value-stack slot; the tag says which member is live.
struct SVMSlot
{
    uint32_t type;  // a VM_TYPE_* code, or VM_SLOT_ENV
    union
    {
        double d;
        float f;
        int64_t l;
        int32_t i;
        char* s;  // owned memory-manager text, null = ""
        void* env;
        SValue v;
    };
};
static_assert(sizeof(SVMSlot) == 32, "a tag and an SValue");

// A "with" environment held on the stack.
constexpr uint32_t VM_SLOT_ENV = 7;

// Releases what the slot owns.
void VM_ReleaseSlot(SVMSlot* slot);

// The value operations: right operand at top, left at top - 1 (two-type
// ones). Each checks its slot types against t1 and t2 and returns the new
// number of slots in use, relative to top (the removed count).
// Return value: slots removed (0 or 1).
int32_t VM_DoArith(uint32_t opcode, uint32_t t1, uint32_t t2, SVMSlot* top);
int32_t VM_DoCompare(uint32_t opcode, uint32_t t1, uint32_t t2, SVMSlot* top);
void VM_DoConv(uint32_t t1, uint32_t t2, SVMSlot* top);
void VM_DoNeg(uint32_t t1, SVMSlot* top);
void VM_DoNot(uint32_t t1, SVMSlot* top);
