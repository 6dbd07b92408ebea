#include "runtime/Instance/Instance_Main.h"

#include <cstddef>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_SpareList.h"
#include "core/State/State.h"
#include "runtime/Instance/Instance_Variables.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"
#include "script/Exec/Code_Execute.h"

namespace
{
constexpr int kIdBuckets = 512;
constexpr int32_t kIdMemo = 4096;  // a power of two
constexpr int32_t kDeferredCapacity = 32;

// What a run leaves behind: its instances and the running lists. Every
// instance is on the live list, so the reset deletes them all, wherever
// they are; each takes itself off its lists, the id table and the
// deferred changes as it goes.
struct SInstanceState
{
    uint64_t passStamp = 0;
    CInstance* firstLive = nullptr;
    InstanceList ownActive;
    InstanceList ownDeactivated;
    InstanceList* active = &ownActive;
    InstanceList* deactivated = &ownDeactivated;
    bool activationChanged = false;
    // An instance may have been given motion since the motion pass last
    // found every instance at rest.
    bool motionNoted = true;
    // No instance made in this run had an id above this.
    int32_t highestId = 0;

    void Reset()
    {
        while (firstLive)
            delete firstLive;
        passStamp = 0;
        ownActive = InstanceList{};
        ownDeactivated = InstanceList{};
        active = &ownActive;
        deactivated = &ownDeactivated;
        activationChanged = false;
        motionNoted = true;
        highestId = 0;
    }
};
TLayerState<SInstanceState> g_Instances(EStateLayer::World, "instances");

// The id table and the deferred-change lists: built before main and
// released after it by the static tables, so no run makes them again.
struct SInstanceTables
{
    CIndexHash<CInstance>* idTable = nullptr;
    // The instances found last, by the low bits of their ids: scripts touch
    // instances through their ids again and again, and an entry is one
    // load where the table's chain is two or three. An entry goes when its
    // instance leaves the table, so each one is what the table would give.
    struct SFound
    {
        int32_t id;
        CInstance* instance;
    };
    SFound found[kIdMemo] = {};
    SInstanceArray objectChanges;
    SInstanceArray depthChanges;
    SInstanceArray activations;
};
constinit SInstanceTables g_InstanceTables;

// The sprite table's precise tests, set when the game data's sprites are
// read; they stay for the process.
constinit const SInstancePreciseProcs* g_PreciseProcs = nullptr;

void ArrayConstruct(SInstanceArray* list)
{
    list->items = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*) * kDeferredCapacity));
    list->capacity = kDeferredCapacity;
    list->count = 0;
}

void ArrayRelease(SInstanceArray* list)
{
    MEM_FREE(list->items);
    list->items = nullptr;
    list->capacity = 0;
    list->count = 0;
}
// The tree interpreter's with statements walk the same lists as target
// reads, and skip what is destroyed or deactivated.
void InstallExecHost()
{
    SExecHost& exec = Code_Exec_Host();
    exec.usable = [](CInstance* instance) { return !instance->marked && !instance->deactivated; };
    exec.forEachActive = Instance_ForEachActive;
    exec.findById = Instance_Find;
    exec.forEachOfObject = Instance_ForEachOfObject;
}
}  // namespace

// ---- instance memory ----

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TQ_POOL_ASAN 1
#endif
#ifdef TQ_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// A slab: its header, then cells of one cache-line-aligned stride. Fresh
// cells are handed out from the slab's end down, so a room list (newest
// first among equal depths) walks up through memory; freed cells go on the
// slab's own free list. Each cell's last word names its slab.
struct SInstanceSlab
{
    SInstanceSlab* next;  // slabs with a cell to spare
    SInstanceSlab* prev;
    void* freeCells;
    char* cells;
    int32_t used;
    int32_t fresh;  // cells never handed out: the lowest ones
    bool listed;
    bool mapped;  // carved from a chunk; else a memory-manager block
};

constexpr size_t kCellAlign = 64;
constexpr int32_t kCellsPerSlab = 64;
constexpr size_t RoundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}
constexpr size_t kCellStride = RoundUp(sizeof(CInstance) + sizeof(void*), kCellAlign);
// The header, the slack to the first cell's alignment, the cells.
constexpr size_t kSlabBytes = RoundUp(sizeof(SInstanceSlab) + kCellAlign + kCellStride * kCellsPerSlab, kCellAlign);

// Slabs are carved from chunks mapped apart from the heap: the instances of
// a big room then lie together, not between their variable lists, in few
// pages (large ones where the system gives them), which a walk over tens of
// thousands of them feels. A chunk's header is at its start, so a slab finds
// its chunk by its address.
constexpr size_t kChunkBytes = size_t(2) << 20;
struct SSlabChunk
{
    SSlabChunk* next;  // chunks with a slab to spare
    SSlabChunk* prev;
    SInstanceSlab* freeSlabs;
    int32_t live;   // slabs handed out
    int32_t fresh;  // slabs never handed out
    bool listed;
};
constexpr size_t kChunkHeader = RoundUp(sizeof(SSlabChunk), kCellAlign);
constexpr int32_t kSlabsPerChunk = static_cast<int32_t>((kChunkBytes - kChunkHeader) / kSlabBytes);
static_assert(kSlabsPerChunk > 0, "a chunk holds slabs");

struct SInstancePool
{
    SInstanceSlab* spare = nullptr;  // slabs with a free or fresh cell
    SSlabChunk* chunks = nullptr;    // chunks with a free or fresh slab
    SSlabChunk* empty = nullptr;     // one chunk without slabs kept, so a
                                     // room that makes and deletes one
                                     // instance over and over maps nothing
    int64_t mappedBytes = 0;
    int64_t marked = 0;
    // Moves on at every mark, unmark, deactivation and activation: as long
    // as the process, so a value seen once is never seen again after one.
    uint64_t usableStamp = 0;
};
constinit SInstancePool g_Pool;  // the cells of every instance: as long as the process

SInstanceSlab*& CellSlab(void* cell)
{
    return *reinterpret_cast<SInstanceSlab**>(static_cast<char*>(cell) + kCellStride - sizeof(void*));
}

SSlabChunk* SlabChunk(SInstanceSlab* slab)
{
    return reinterpret_cast<SSlabChunk*>(reinterpret_cast<uintptr_t>(slab) & ~static_cast<uintptr_t>(kChunkBytes - 1));
}

SSlabChunk* MapChunk()
{
    if (SSlabChunk* chunk = g_Pool.empty)
    {
        g_Pool.empty = nullptr;
        SpareList_Push(g_Pool.chunks, chunk);
        return chunk;
    }
    auto* chunk = static_cast<SSlabChunk*>(Memory_MapAligned(kChunkBytes, kChunkBytes));
    if (chunk == nullptr)
        return nullptr;
    g_Pool.mappedBytes += static_cast<int64_t>(kChunkBytes);
    chunk->freeSlabs = nullptr;
    chunk->live = 0;
    chunk->fresh = kSlabsPerChunk;
    SpareList_Push(g_Pool.chunks, chunk);
    return chunk;
}

// A slab's memory: from a chunk, or from the memory manager when the system
// maps no more.
SInstanceSlab* TakeSlabMemory()
{
    SSlabChunk* chunk = g_Pool.chunks ? g_Pool.chunks : MapChunk();
    if (chunk == nullptr)
    {
        auto* slab = static_cast<SInstanceSlab*>(MEM_ALLOC_NOCLEAR(kSlabBytes));
        slab->mapped = false;
        return slab;
    }
    SInstanceSlab* slab;
    if (chunk->freeSlabs)
    {
        slab = chunk->freeSlabs;
        chunk->freeSlabs = slab->next;
    }
    else
    {
        slab = reinterpret_cast<SInstanceSlab*>(reinterpret_cast<char*>(chunk) + kChunkHeader +
                                                kSlabBytes * static_cast<size_t>(kSlabsPerChunk - chunk->fresh));
        --chunk->fresh;
    }
    ++chunk->live;
    if (!chunk->freeSlabs && chunk->fresh == 0)
        SpareList_Unlink(g_Pool.chunks, chunk);
    slab->mapped = true;
    return slab;
}

void GiveSlabMemory(SInstanceSlab* slab)
{
    if (!slab->mapped)
    {
        MEM_FREE(slab);
        return;
    }
    SSlabChunk* chunk = SlabChunk(slab);
#ifdef TQ_POOL_ASAN
    // Its cells stay unreadable until the slab is handed out again.
    ASAN_POISON_MEMORY_REGION(slab->cells, kCellStride * kCellsPerSlab);
#endif
    slab->next = chunk->freeSlabs;
    chunk->freeSlabs = slab;
    if (!chunk->listed)
        SpareList_Push(g_Pool.chunks, chunk);
    if (--chunk->live > 0)
        return;
    // Empty: its slabs start afresh; one such chunk is kept, the rest go.
    SpareList_Unlink(g_Pool.chunks, chunk);
    chunk->freeSlabs = nullptr;
    chunk->fresh = kSlabsPerChunk;
    if (g_Pool.empty == nullptr)
    {
        g_Pool.empty = chunk;
        return;
    }
    g_Pool.mappedBytes -= static_cast<int64_t>(kChunkBytes);
#ifdef TQ_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkBytes);  // the range may be mapped again for anything
#endif
    Memory_Unmap(chunk, kChunkBytes);
}
}  // namespace

void* Instance_PoolAlloc(size_t size)
{
    (void)size;  // always sizeof(CInstance): nothing derives from it
    SInstanceSlab* slab = g_Pool.spare;
    if (!slab)
    {
        slab = TakeSlabMemory();
        slab->cells = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(slab) + sizeof(SInstanceSlab), kCellAlign));
        slab->freeCells = nullptr;
        slab->used = 0;
        slab->fresh = kCellsPerSlab;
        SpareList_Push(g_Pool.spare, slab);
    }
    void* cell;
    if (slab->freeCells)
    {
        cell = slab->freeCells;
        slab->freeCells = *static_cast<void**>(cell);
    }
    else
    {
        cell = slab->cells + kCellStride * static_cast<size_t>(slab->fresh - 1);
        --slab->fresh;
    }
    ++slab->used;
    if (!slab->freeCells && slab->fresh == 0)
        SpareList_Unlink(g_Pool.spare, slab);
#ifdef TQ_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(cell, kCellStride);  // a slab given back had all its cells poisoned
#endif
    std::memset(cell, 0, kCellStride - sizeof(void*));
    CellSlab(cell) = slab;
    return cell;
}

void Instance_PoolFree(void* p)
{
    if (!p)
        return;
    SInstanceSlab* slab = CellSlab(p);
    --slab->used;
    if (slab->used == 0)
    {
        if (slab->listed)
            SpareList_Unlink(g_Pool.spare, slab);
        GiveSlabMemory(slab);
        return;
    }
    *static_cast<void**>(p) = slab->freeCells;
    slab->freeCells = p;
#ifdef TQ_POOL_ASAN
    // A deleted instance stays unreadable until its cell is handed out again.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(void*), kCellStride - 2 * sizeof(void*));
#endif
    if (!slab->listed)
        SpareList_Push(g_Pool.spare, slab);
}

int64_t Instance_PoolMappedBytes()
{
    return g_Pool.mappedBytes;
}

int64_t Instance_MarkedCount()
{
    return g_Pool.marked;
}

void Instance_CountMarked(int32_t delta)
{
    g_Pool.marked += delta;
    ++g_Pool.usableStamp;
}

// ---- pass stamp ----

uint64_t Run_GetPassStamp()
{
    return g_Instances.passStamp;
}

uint64_t Run_TakePassValue()
{
    return g_Instances.passStamp++;
}

void Run_SetPassStamp(uint64_t value)
{
    g_Instances.passStamp = value;
}

// ---- id table ----

void InstanceHash_Construct()
{
    if (!g_InstanceTables.idTable)
        g_InstanceTables.idTable = new CIndexHash<CInstance>(kIdBuckets, CIndexHash<CInstance>::kGrowing);
    Instance_InstallVariableAccess();
    InstallExecHost();
}

void InstanceHash_Release()
{
    Instance_FreeAll();
    delete g_InstanceTables.idTable;
    g_InstanceTables.idTable = nullptr;
    std::memset(g_InstanceTables.found, 0, sizeof g_InstanceTables.found);
}

void Instance_ObjectChanges_Construct() { ArrayConstruct(&g_InstanceTables.objectChanges); }
void Instance_ObjectChanges_Release() { ArrayRelease(&g_InstanceTables.objectChanges); }
void Instance_DepthChanges_Construct() { ArrayConstruct(&g_InstanceTables.depthChanges); }
void Instance_DepthChanges_Release() { ArrayRelease(&g_InstanceTables.depthChanges); }
void Instance_Activations_Construct() { ArrayConstruct(&g_InstanceTables.activations); }
void Instance_Activations_Release() { ArrayRelease(&g_InstanceTables.activations); }

CIndexHash<CInstance>* Instance_IdTable()
{
    return g_InstanceTables.idTable;
}

CInstance* Instance_Find(int32_t id)
{
    SInstanceTables::SFound& memo = g_InstanceTables.found[id & (kIdMemo - 1)];
    if (memo.instance && memo.id == id)
        return memo.instance;
    CInstance* found = g_InstanceTables.idTable ? g_InstanceTables.idTable->Find(id) : nullptr;
    if (found)
        memo = {id, found};
    return found;
}

CInstance* Instance_FindUnmarked(int32_t id)
{
    const SInstanceTables::SFound& memo = g_InstanceTables.found[id & (kIdMemo - 1)];
    CInstance* found = memo.instance && memo.id == id ? memo.instance : Instance_Find(id);
    return found && !found->marked ? found : nullptr;
}

void Instance_AddToIdTable(CInstance* instance)
{
    if (!g_InstanceTables.idTable)
        g_InstanceTables.idTable = new CIndexHash<CInstance>(kIdBuckets, CIndexHash<CInstance>::kGrowing);
    if (instance->in_id_table)
        return;
    g_InstanceTables.idTable->Insert(instance->id, instance);
    instance->in_id_table = true;
}

void Instance_RemoveFromIdTable(CInstance* instance)
{
    if (!instance->in_id_table)
        return;
    if (g_InstanceTables.idTable)
        g_InstanceTables.idTable->DeleteValue(instance->id, instance);
    SInstanceTables::SFound& memo = g_InstanceTables.found[instance->id & (kIdMemo - 1)];
    if (memo.instance == instance)
        memo.instance = nullptr;
    instance->in_id_table = false;
}

void Instance_FreeAll()
{
    if (!g_InstanceTables.idTable)
        return;
    // Each instance leaves its room list, object lists and the table as it
    // goes, so a room freed later finds none of them again. Only its own
    // node goes, so the next one is taken first and the walk stays linear.
    for (auto* node = g_InstanceTables.idTable->First(); node;)
    {
        auto* next = g_InstanceTables.idTable->Next(node);
        delete node->value;
        node = next;
    }
}

void Instance_DeleteAll()
{
    Instance_FreeAll();
}

// ---- every instance ----

CInstance* Instance_FirstLive()
{
    return g_Instances.firstLive;
}

void Instance_NoteIdTaken(int32_t id)
{
    if (id > g_Instances.highestId)
        g_Instances.highestId = id;
}

bool Instance_IdHeld(int32_t id)
{
    if (id > g_Instances.highestId)
        return false;
    if (Instance_Find(id) != nullptr)
        return true;
    for (CInstance* i = g_Instances.firstLive; i != nullptr; i = i->m_pNextLive)
        if (i->id == id)
            return true;
    return false;
}

void Instance_LinkLive(CInstance* instance)
{
    instance->m_pPrevLive = nullptr;
    instance->m_pNextLive = g_Instances.firstLive;
    if (g_Instances.firstLive)
        g_Instances.firstLive->m_pPrevLive = instance;
    g_Instances.firstLive = instance;
}

void Instance_UnlinkLive(CInstance* instance)
{
    if (instance->m_pPrevLive)
        instance->m_pPrevLive->m_pNextLive = instance->m_pNextLive;
    else if (g_Instances.firstLive == instance)
        g_Instances.firstLive = instance->m_pNextLive;
    if (instance->m_pNextLive)
        instance->m_pNextLive->m_pPrevLive = instance->m_pPrevLive;
    instance->m_pNextLive = instance->m_pPrevLive = nullptr;
}

// ---- running lists ----

void Instance_SetRunningLists(InstanceList* active, InstanceList* deactivated)
{
    g_Instances.active = active ? active : &g_Instances.ownActive;
    g_Instances.deactivated = deactivated ? deactivated : &g_Instances.ownDeactivated;
    // Other lists run now: a revisited or loaded room's instances keep the
    // motion they had, which no pass over the old lists saw.
    Instance_NoteMotion();
}

InstanceList* Instance_ActiveList()
{
    return g_Instances.active;
}

InstanceList* Instance_DeactivatedList()
{
    return g_Instances.deactivated;
}

CInstance* Instance_CreateWithId(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
{
    return new CInstance(x, y, id, objectIndex, addToLists);
}

CInstance* Instance_Create(float x, float y, int32_t objectIndex)
{
    if (!Object_Exists(objectIndex))
        return nullptr;
    // In a running room the room makes it, with what the room gives each
    // of its instances (a body in its physics world).
    CRoom* room = g_RunState.currentRoom;
    if (room != nullptr && g_Instances.active == &room->m_Active)
        return room->AddInstance(x, y, objectIndex);
    CInstance* inst = new CInstance(x, y, Run_NextInstanceId(), objectIndex, true);
    g_Instances.active->InsertByDepth(inst);
    Instance_AddToIdTable(inst);
    return inst;
}

void Instance_Delete(CInstance* instance)
{
    delete instance;
}

void Instance_RemoveMarked(InstanceList* active)
{
    if (Instance_MarkedCount() == 0)
        return;
    for (CInstance* inst = active->first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (inst->marked)
            delete inst;
        inst = next;
    }
}

void Instance_UpdateActive(InstanceList* active, InstanceList* deactivated)
{
    for (CInstance* inst = deactivated->first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (!inst->deactivated)
        {
            deactivated->Remove(inst);
            active->InsertByDepth(inst);
            if (inst->object)
                inst->object->AddInstance(inst);
        }
        inst = next;
    }
    for (CInstance* inst = active->first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (inst->deactivated)
        {
            active->Remove(inst);
            deactivated->Append(inst);
            if (inst->object)
                inst->object->RemoveInstance(inst);
        }
        inst = next;
    }
}

void Instance_DeleteList(InstanceList* list)
{
    while (list->first)
        delete list->first;
}

// ---- InstanceList ----

namespace
{
constinit uint64_t g_ListStamps = 0;  // as long as the process: a stamp is never handed out twice
}  // namespace

void InstanceList::Changed()
{
    stamp = ++g_ListStamps;
}

bool InstanceList::InsertByDepth(CInstance* instance)
{
    Changed();
    ++count;
    instance->m_pList = this;
    CInstance* at = first;
    while (at && at->sort_depth > instance->depth)
        at = at->m_pNext;
    if (!at)
    {
        instance->m_pNext = nullptr;
        instance->m_pPrev = last;
        if (last)
            last->m_pNext = instance;
        else
            first = instance;
        last = instance;
    }
    else
    {
        instance->m_pNext = at;
        instance->m_pPrev = at->m_pPrev;
        if (at->m_pPrev)
            at->m_pPrev->m_pNext = instance;
        else
            first = instance;
        at->m_pPrev = instance;
    }
    instance->sort_depth = instance->depth;
    return true;
}

void InstanceList::Append(CInstance* instance)
{
    Changed();
    ++count;
    instance->m_pList = this;
    instance->m_pNext = nullptr;
    instance->m_pPrev = last;
    if (last)
        last->m_pNext = instance;
    else
        first = instance;
    last = instance;
}

bool InstanceList::Remove(CInstance* instance)
{
    if (instance->m_pList != this)
        return false;
    Changed();
    if (instance->m_pPrev)
        instance->m_pPrev->m_pNext = instance->m_pNext;
    else
        first = instance->m_pNext;
    if (instance->m_pNext)
        instance->m_pNext->m_pPrev = instance->m_pPrev;
    else
        last = instance->m_pPrev;
    instance->m_pNext = instance->m_pPrev = nullptr;
    instance->m_pList = nullptr;
    --count;
    return true;
}

// ---- deferred changes ----

int32_t InstanceList_AddUnique(SInstanceArray* list, CInstance* instance)
{
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] == instance)
            return i;
    if (list->count >= list->capacity)
    {
        int32_t capacity = list->capacity > 0 ? list->capacity * 2 : kDeferredCapacity;
        list->items = static_cast<CInstance**>(
            MEM_REALLOC(list->items, sizeof(CInstance*) * static_cast<size_t>(capacity)));
        list->capacity = capacity;
    }
    list->items[list->count] = instance;
    return list->count++;
}

bool InstanceList_RemoveItem(SInstanceArray* list, CInstance* instance)
{
    for (int32_t i = 0; i < list->count; ++i)
    {
        if (list->items[i] != instance)
            continue;
        std::memmove(&list->items[i], &list->items[i + 1], sizeof(CInstance*) * static_cast<size_t>(list->count - i - 1));
        --list->count;
        return true;
    }
    return false;
}

SInstanceArray* Instance_ObjectChanges()
{
    return &g_InstanceTables.objectChanges;
}

SInstanceArray* Instance_DepthChanges()
{
    return &g_InstanceTables.depthChanges;
}

SInstanceArray* Instance_Activations()
{
    return &g_InstanceTables.activations;
}

void Instance_SetDeactivated(CInstance* instance, bool deactivated)
{
    if (instance->deactivated == deactivated)
        return;
    instance->deactivated = deactivated;
    ++g_Pool.usableStamp;
    if (!deactivated)
        Instance_NoteMotion();  // it comes back with the speeds it left with
    InstanceList_AddUnique(&g_InstanceTables.activations, instance);
    g_Instances.activationChanged = true;
}

uint64_t Instance_UsableStamp()
{
    return g_Pool.usableStamp;
}

void Instance_NoteMotion()
{
    g_Instances.motionNoted = true;
}

bool Instance_TakeMotionNote()
{
    bool noted = g_Instances.motionNoted;
    g_Instances.motionNoted = false;
    return noted;
}

bool Instance_ActivationChanged()
{
    return g_Instances.activationChanged;
}

void Instance_ProcessDeferred()
{
    if (g_InstanceTables.objectChanges.count > 0)
    {
        // Applying a change never adds to this list, but take each entry
        // off before applying it so the list stays consistent.
        while (g_InstanceTables.objectChanges.count > 0)
        {
            CInstance* inst = g_InstanceTables.objectChanges.items[0];
            InstanceList_RemoveItem(&g_InstanceTables.objectChanges, inst);
            inst->ApplyObjectChange();
        }
    }
    if (g_InstanceTables.depthChanges.count > 0)
    {
        for (int32_t i = 0; i < g_InstanceTables.depthChanges.count; ++i)
        {
            CInstance* inst = g_InstanceTables.depthChanges.items[i];
            if (!inst->deactivated && inst->m_pList == g_Instances.active)
                g_Instances.active->Remove(inst);
            else
                g_InstanceTables.depthChanges.items[i] = nullptr;
        }
        for (int32_t i = 0; i < g_InstanceTables.depthChanges.count; ++i)
            if (g_InstanceTables.depthChanges.items[i])
                g_Instances.active->InsertByDepth(g_InstanceTables.depthChanges.items[i]);
        g_InstanceTables.depthChanges.count = 0;
    }
    if (g_Instances.activationChanged)
    {
        Instance_UpdateActive(g_Instances.active, g_Instances.deactivated);
        g_InstanceTables.activations.count = 0;
        g_Instances.activationChanged = false;
    }
}

void Run_ClearDeferredChanges()
{
    g_InstanceTables.objectChanges.count = 0;
    g_InstanceTables.depthChanges.count = 0;
}

// ---- sprite data ----

void Instance_SetPreciseProcs(const SInstancePreciseProcs* procs)
{
    g_PreciseProcs = procs;
}

const SInstancePreciseProcs* Instance_GetPreciseProcs()
{
    return g_PreciseProcs;
}
