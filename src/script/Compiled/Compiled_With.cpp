// "with" blocks of compiled code. The targets are fixed when the block
// begins: the block holds null, t1, ..., t(n-1) and self starts at tn, so
// the body runs from the last candidate back to the first. Which instances
// a target names is for the instance lists to say (Compiled_SetWithGather).
#include "core/Memory/MemoryManager.h"
#include "script/Compiled/Compiled.h"

namespace
{
// Installed by the instance lists at start-up.
struct SWithHost
{
    WithGatherProc gather = nullptr;  // the instance lists are the world's, above script
};
SWithHost g_WithHost;

void SingleTarget(SWithIterator* it)
{
    it->targets = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*)));
    it->cursor = it->targets + 1;
}
}  // namespace

void Compiled_SetWithGather(WithGatherProc gather)
{
    g_WithHost.gather = gather;
}

bool Compiled_HasWithGather()
{
    return g_WithHost.gather != nullptr;
}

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
    case -4:  // noone
    case -5:  // global
    case -7:  // local
        return -1;
    default:
        break;
    }

    // All, an instance id or an object.
    CInstance** block = nullptr;
    int32_t n = g_WithHost.gather ? g_WithHost.gather(target, &block) : 0;
    if (n <= 0 || block == nullptr)
    {
        MEM_FREE(block);
        return 0;
    }
    it->targets = block;
    it->cursor = block + n;  // just past t(n-1)
    *self = block[n];
    *other = it->savedSelf;
    return n;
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
