#include "runtime/Event/Event_Main.h"

#include <bit>
#include <cstddef>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Variable/CVariableList.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Exec/Code_Execute.h"

namespace
{
// Side by side, so a walk sets all three for each instance in two stores.
struct SCurrentEvent
{
    int32_t type = 0;
    int32_t number = 0;
    int32_t object = -1;
};

// The dispatch's run state: the event running now, how deep events nest,
// the tables' generation, and the per-event
// object lists with the collision pairs built from the game's objects.
struct SDispatchState
{
    SCurrentEvent event;
    // Only ever moves on, across runs too: a pass that kept a found event
    // from an earlier run must not find the same number again.
    uint32_t tablesGeneration = 0;
    // Apart from the event, so its restore and the depth's step stay the
    // plain stores they were, not one wide store made of both.
    int32_t depth = 0;
    SObjectList lists[EVENT_TYPE_COUNT][EVENT_SUBTYPE_COUNT];
    SCollisionPair* pairs = nullptr;
    int32_t pairCount = 0;
    int32_t pairCapacity = 0;

    void FreeLists()
    {
        for (auto& row : lists)
            for (SObjectList& list : row)
            {
                MEM_FREE(list.objects);
                list = SObjectList{};
            }
        MEM_FREE(pairs);
        pairs = nullptr;
        pairCount = pairCapacity = 0;
    }
    void Reset()
    {
        FreeLists();
        event = SCurrentEvent{};
        depth = 0;
        ++tablesGeneration;
    }
};
TLayerState<SDispatchState> g_Dispatch(EStateLayer::World, "event dispatch");

bool RequestPending()
{
    return g_RunState.newRoom != ROOM_REQUEST_NONE;
}

struct SSavedEvent
{
    SCurrentEvent saved = g_Dispatch.event;
    ~SSavedEvent() { g_Dispatch.event = saved; }
};
}  // namespace

int32_t Event_CurrentType()
{
    return g_Dispatch.event.type;
}

int32_t Event_CurrentNumber()
{
    return g_Dispatch.event.number;
}

int32_t Event_CurrentObject()
{
    return g_Dispatch.event.object;
}

int32_t Event_CurrentAction()
{
    return 0;
}

void Event_SetCurrent(int32_t type, int32_t number, int32_t object)
{
    SLinkedList_NoteWalkChange();  // a walk's runner goes on with the event it was given
    g_Dispatch.event.type = type;
    g_Dispatch.event.number = number;
    g_Dispatch.event.object = object;
}

int32_t Event_DispatchDepth()
{
    return g_Dispatch.depth;
}

CEvent* FindEventInherited(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* foundObject)
{
    if (foundObject)
        *foundObject = objectIndex;
    const CObject* object = Object_Get(objectIndex);
    if (!object)
        return nullptr;
    return object->GetEventInherited(type, subtype, foundObject);
}

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    if (RequestPending() && !(type == ev_create && self && self->persistent))
        return false;
    int32_t found = objectIndex;
    CEvent* event = FindEventInherited(objectIndex, type, subtype, &found);
    if (!event)
        return false;
    return PerformFoundEvent(self, other, event, found, type, subtype);
}

bool PerformFoundEvent(CInstance* self, CInstance* other, CEvent* event, int32_t foundObject, int32_t type, int32_t subtype)
{
    if (RequestPending() && !(type == ev_create && self && self->persistent))
        return false;
    ++g_Dispatch.depth;
    if (g_Dispatch.depth > EVENT_MAX_DISPATCH_DEPTH)
    {
        Code_Error_ShowRuntime(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        --g_Dispatch.depth;
        return false;
    }
    {
        SSavedEvent saved;
        g_Dispatch.event.type = type;
        g_Dispatch.event.number = subtype;
        g_Dispatch.event.object = foundObject;
        event->Execute(self, other);
    }
    --g_Dispatch.depth;
    return true;
}

namespace
{
// Nodes the walk along the links looks ahead: the instance lines of a node
// this far on are fetched while the instances before it run.
constexpr int32_t kWalkAhead = 8;
// Nearer on, the instance's lines have come: the variable the code reads
// is looked up in its list, so its node comes meanwhile.
constexpr int32_t kWalkNear = 3;
// Slots the walk over the object's array fetches ahead: the addresses are
// known, so these fetches overlap. The array's padding covers them.
constexpr int32_t kSlotsAhead = 12;
static_assert(kSlotsAhead <= OBJECT_SLOT_PADDING, "the fetch ahead reads the padding at most");

struct SListWalk
{
    SExecEach each;
    SLinkedListNode* node;   // the next to look at
    // After an instance handed out from the object's array: the array and
    // the last list stamp then, so the next call sees with one look that
    // neither the lists nor the tables changed and the array still holds.
    const SInstanceSlot* slots;
    uint64_t listStamp;
    SLinkedListNode* ahead;  // kWalkAhead nodes on, or null
    SLinkedListNode* near;   // kWalkNear nodes on, or null
    SLinkedListNode* stoppedAt;
    CObject* object;
    int32_t slot;       // node's place in the object's array; -1: walking the links
    int32_t stoppedSlot;  // stoppedAt's place, or -1
    uint64_t pass;
    uint32_t generation;
    int32_t objectIndex;
    SCurrentEvent event;  // what each run starts from
};

CInstance* NextOnList(SExecEach* each);

// The code's runner takes the instances of the object's array itself while
// they are due; it is told where each flag, stamp and kind lies.
static_assert(sizeof(SExecSlot) == sizeof(SInstanceSlot) &&
                  offsetof(SExecSlot, instance) == offsetof(SInstanceSlot, instance) &&
                  offsetof(SExecSlot, link) == offsetof(SInstanceSlot, node),
              "the runner reads the object's array as its own");
static_assert(sizeof(CMarkedFlag) == 1 && offsetof(CInstance, marked) == offsetof(CInstance, object_index) + 4 &&
                  offsetof(CInstance, deactivated) == offsetof(CInstance, marked) + 1 &&
                  std::endian::native == std::endian::little,
              "the runner reads the kind and both flags in one look");
// The kind and the two flags in the word at object_index.
constexpr uint64_t kDueMask = 0x0000FFFFFFFFFFFFull;
static_assert(kSlotsAhead == EXEC_SLOTS_AHEAD, "one distance ahead for both takers");

// Where the runner had got to in the array, back to the walk before it goes on itself.
inline void TakeBack(SListWalk* walk)
{
    SExecEach& each = walk->each;
    if (each.end > 0)
    {
        walk->slot = each.at;
        walk->node = static_cast<SLinkedListNode*>(each.link);
        each.at = each.end = 0;
    }
}

void FetchAhead(SLinkedListNode* node)
{
    __builtin_prefetch(node->next);
    __builtin_prefetch(node->value);
    __builtin_prefetch(reinterpret_cast<const char*>(node->value) + 64);
}

// The line of the list's pointer in an instance.
constexpr size_t kListLine = offsetof(CInstance, variables) & ~size_t{63};

// The instance's first line, and the line of its variable list's pointer
// when the code reads a variable of its own.
void FetchSlot(const SListWalk* walk, const CInstance* inst)
{
    __builtin_prefetch(inst);
    if (walk->each.selfVariable >= 0)
        __builtin_prefetch(reinterpret_cast<const char*>(inst) + kListLine);
}

// The lines of the list the first few variables lie in.
void FetchVariable(const SListWalk* walk, const CInstance* inst)
{
    if (walk->each.selfVariable >= 0)
        if (const CVariableList* list = inst->GetVariables())
        {
            __builtin_prefetch(list);
            __builtin_prefetch(reinterpret_cast<const char*>(list) + 64);
        }
}

CInstance* Hand(SListWalk* walk, CInstance* inst)
{
    // What PerformFoundEvent and CEvent::Execute set for each run.
    g_Dispatch.event = walk->event;
    g_RunState.argumentRelative = 0;
    return inst;
}

// The walk over the object's array from walk->slot on, while it is the list
// as it is now; the slot after the one handed out is what the walk along the
// links would read as next (appends come after it and keep the array). The
// array ends in empty entries, so the first empty one past the last slot
// ends the walk. variable: the code reads a variable of its own.
template <bool variable>
[[gnu::always_inline]] inline CInstance* ScanSlots(SListWalk* walk, const SInstanceSlot* slots)
{
    const uint64_t pass = walk->pass;
    for (int32_t i = walk->slot;; ++i)
    {
        const SInstanceSlot* at = slots + i;
        __builtin_prefetch(at[kSlotsAhead].instance);
        if (variable)
        {
            if (const CInstance* ahead = at[kSlotsAhead].instance)
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + kListLine);
            if (const CInstance* near = at[kWalkNear].instance)
                FetchVariable(walk, near);
        }
        CInstance* inst = at->instance;
        if (inst == nullptr)
        {
            if (i < walk->object->SlotCount())
                continue;
            walk->node = nullptr;
            walk->each.next = &NextOnList;
            return nullptr;
        }
        if (!inst->IsActiveFor(pass))
            continue;
        if (inst->object_index != walk->objectIndex)
        {
            walk->stoppedAt = at->node;
            walk->stoppedSlot = i;
            walk->node = nullptr;
            walk->each.next = &NextOnList;
            return nullptr;
        }
        walk->node = at[1].node;  // null after the last
        walk->slot = i + 1;
        // The runner goes on from the next slot itself while nothing
        // changes. Code that reads its own variables does too: handing it
        // each instance to fetch its variable ahead cost more than the
        // fetch saved.
        SExecEach& each = walk->each;
        each.slots = reinterpret_cast<const SExecSlot*>(slots);
        each.at = i + 1;
        each.end = walk->object->SlotCount();
        each.link = at[1].node;
        each.seen = SLinkedList_LastStamp();
        return Hand(walk, inst);
    }
}

// The next call after an instance handed out from the array: while no list
// and no table changed (one stamp moves on for both) and no room request
// came, the array is still the list and where it was, and the walk goes on
// in it at once; otherwise NextOnList looks at everything.
template <bool variable>
CInstance* NextInSlotsQuick(SExecEach* each)
{
    SListWalk* walk = reinterpret_cast<SListWalk*>(each);
    TakeBack(walk);
    if (walk->listStamp != SLinkedList_LastStamp() || RequestPending())
        return NextOnList(each);
    return ScanSlots<variable>(walk, walk->slots);
}

CInstance* NextInSlots(SListWalk* walk)
{
    const SInstanceSlot* slots = walk->object->Slots();
    walk->slots = slots;
    walk->listStamp = SLinkedList_LastStamp();
    if (walk->each.selfVariable >= 0)
    {
        walk->each.next = &NextInSlotsQuick<true>;
        return ScanSlots<true>(walk, slots);
    }
    walk->each.next = &NextInSlotsQuick<false>;
    return ScanSlots<false>(walk, slots);
}

// The next instance to run, the node after it read before it runs (as the
// passes do). The nodes ahead are followed only while nothing changed, so
// they are still the list's.
CInstance* NextOnList(SExecEach* each)
{
    SListWalk* walk = reinterpret_cast<SListWalk*>(each);
    TakeBack(walk);
    SLinkedListNode* n = walk->node;
    if (n == nullptr)
        return nullptr;
    if (walk->generation != g_Dispatch.tablesGeneration || RequestPending())
    {
        walk->stoppedAt = n;
        walk->stoppedSlot = walk->slot >= 0 && walk->object->SlotsCurrent() ? walk->slot : -1;
        walk->node = nullptr;
        return nullptr;
    }
    if (walk->slot >= 0)
    {
        if (walk->object->SlotsCurrent())
            return NextInSlots(walk);
        // The list changed: on along the links from the node read as next.
        walk->slot = -1;
        walk->each.next = &NextOnList;
    }
    while (n != nullptr)
    {
        if (SLinkedListNode* ahead = walk->ahead)
        {
            ahead = ahead->next;
            walk->ahead = ahead;
            if (ahead != nullptr)
                FetchAhead(ahead);
        }
        if (SLinkedListNode* near = walk->near)
        {
            near = near->next;
            walk->near = near;
            if (near != nullptr && near->value != nullptr)
                FetchVariable(walk, near->value);
        }
        SLinkedListNode* next = n->next;
        CInstance* inst = n->value;
        if (inst != nullptr && inst->IsActiveFor(walk->pass))
        {
            if (inst->object_index != walk->objectIndex)
            {
                walk->stoppedAt = n;
                walk->node = nullptr;
                return nullptr;
            }
            walk->node = next;
            return Hand(walk, inst);
        }
        n = next;
    }
    walk->node = nullptr;
    return nullptr;
}
}  // namespace

SLinkedListNode* PerformFoundEventOnList(CEvent* event, int32_t foundObject, int32_t type, int32_t subtype,
                                         CObject* object, SLinkedListNode* node, int32_t* slot, uint64_t pass,
                                         uint32_t generation)
{
    if (g_Dispatch.depth + 1 > EVENT_MAX_DISPATCH_DEPTH || generation != g_Dispatch.tablesGeneration || RequestPending())
        return node;
    // Each field set once: a walk is made for every object of every pass,
    // and one cleared as a block first paid for the clear each time.
    SListWalk walk;
    walk.each.next = &NextOnList;
    walk.each.watch = &g_ObjectListStamps;
    walk.each.pass = pass;
    walk.each.dueAt = offsetof(CInstance, object_index);
    walk.each.dueMask = kDueMask;
    walk.each.due = static_cast<uint32_t>(object->m_Index);
    walk.each.stampAt = offsetof(CInstance, creation_stamp);
    walk.each.storeAt = offsetof(CInstance, variable_store);
    walk.each.listAt = offsetof(CInstance, variables);
    walk.node = node;
    walk.slots = nullptr;
    walk.listStamp = 0;
    walk.ahead = nullptr;
    walk.near = nullptr;
    walk.stoppedAt = nullptr;
    walk.object = object;
    walk.slot = -1;
    walk.stoppedSlot = -1;
    walk.pass = pass;
    walk.generation = generation;
    walk.objectIndex = object->m_Index;
    walk.event = SCurrentEvent{type, subtype, foundObject};
    const int32_t from = *slot;
    if (node != nullptr && from >= 0 && object->SlotsCurrent() && from < object->SlotCount() &&
        object->Slots()[from].node == node)
    {
        walk.slot = from;
        const SInstanceSlot* slots = object->Slots();
        for (int32_t i = from; i < from + kSlotsAhead && i < object->SlotCount(); ++i)
            FetchSlot(&walk, slots[i].instance);
    }
    else
    {
        walk.ahead = node;
        for (int32_t k = 0; k < kWalkAhead && walk.ahead != nullptr; ++k)
        {
            if (k == kWalkNear)
                walk.near = walk.ahead;
            FetchAhead(walk.ahead);
            walk.ahead = walk.ahead->next;
        }
    }
    ++g_Dispatch.depth;
    {
        SSavedEvent saved;
        event->ExecuteEach(&walk.each);
    }
    --g_Dispatch.depth;
    *slot = walk.stoppedAt != nullptr ? walk.stoppedSlot : -1;
    return walk.stoppedAt;
}

uint32_t Event_TablesGeneration()
{
    return g_Dispatch.tablesGeneration;
}

void Event_NoteTablesChanged()
{
    ++g_Dispatch.tablesGeneration;
    // A walk's quick look at the list stamp catches this change too.
    ++g_ObjectListStamps;
}

bool PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    if (!self)
        return false;
    return PerformEvent(self, other, self->object_index, type, subtype);
}

void PerformEventAll(int32_t type, int32_t subtype)
{
    if (RequestPending())
        return;
    for (CInstance* inst = Instance_ActiveList()->first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (!inst->marked && !inst->deactivated)
            PerformEvent(inst, inst, inst->object_index, type, subtype);
        inst = next;
    }
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex)
{
    if (RequestPending())
        return;
    int32_t time = 0;
    CEvent* event = TimeLine_MomentEvent(timelineIndex, momentIndex, &time);
    if (!event)
        return;
    SSavedEvent saved;
    g_Dispatch.event.object = timelineIndex;
    g_Dispatch.event.type = EVENT_TIMELINE_MOMENT;
    g_Dispatch.event.number = time;
    event->Execute(self, other);
}

// ---- per-event object lists ----

namespace
{
const SObjectList g_EmptyList;

void ListAppend(SObjectList* list, int32_t object)
{
    if (list->count >= list->capacity)
    {
        list->capacity += 5;
        list->objects = static_cast<int32_t*>(
            MEM_REALLOC(list->objects, sizeof(int32_t) * static_cast<size_t>(list->capacity)));
    }
    list->objects[list->count++] = object;
}

void ClearType(int32_t type)
{
    for (SObjectList& list : g_Dispatch.lists[type])
        list.count = 0;
}
}  // namespace

const SObjectList* ObjectLists_Get(int32_t type, int32_t subtype)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0 || subtype >= EVENT_SUBTYPE_COUNT)
        return &g_EmptyList;
    return &g_Dispatch.lists[type][subtype];
}

const SCollisionPair* ObjectLists_CollisionPairs(int32_t* count)
{
    if (count)
        *count = g_Dispatch.pairCount;
    return g_Dispatch.pairs;
}

void ObjectLists_BuildEventType(int32_t type, int32_t highestSubtype)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT)
        return;
    ClearType(type);
    if (highestSubtype >= EVENT_SUBTYPE_COUNT)
        highestSubtype = EVENT_SUBTYPE_COUNT - 1;
    int32_t objects = Object_Count();
    for (int32_t s = 0; s <= highestSubtype; ++s)
        for (int32_t j = 0; j < objects; ++j)
            if (Object_Exists(j) && FindEventInherited(j, type, s, nullptr))
                ListAppend(&g_Dispatch.lists[type][s], j);
}

void ObjectLists_BuildCollisionPairs()
{
    g_Dispatch.pairCount = 0;
    int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; ++i)
    {
        if (!Object_Exists(i))
            continue;
        for (int32_t j = 0; j < objects; ++j)
        {
            if (!FindEventInherited(i, ev_collision, j, nullptr))
                continue;
            SCollisionPair pair{i < j ? i : j, i < j ? j : i};
            bool listed = false;
            for (int32_t k = 0; k < g_Dispatch.pairCount && !listed; ++k)
                listed = g_Dispatch.pairs[k].lower == pair.lower && g_Dispatch.pairs[k].higher == pair.higher;
            if (listed)
                continue;
            if (g_Dispatch.pairCount >= g_Dispatch.pairCapacity)
            {
                g_Dispatch.pairCapacity += 16;
                g_Dispatch.pairs = static_cast<SCollisionPair*>(
                    MEM_REALLOC(g_Dispatch.pairs, sizeof(SCollisionPair) * static_cast<size_t>(g_Dispatch.pairCapacity)));
            }
            g_Dispatch.pairs[g_Dispatch.pairCount++] = pair;
        }
    }
}

void ObjectLists_Build()
{
    Event_NoteTablesChanged();
    ObjectLists_BuildEventType(ev_create, 0);
    ObjectLists_BuildEventType(ev_destroy, 0);
    ObjectLists_BuildEventType(ev_alarm, 12);
    ObjectLists_BuildEventType(ev_step, 16);
    ClearType(ev_collision);
    ObjectLists_BuildEventType(ev_keyboard, 128);
    ObjectLists_BuildEventType(ev_mouse, 128);
    ObjectLists_BuildEventType(ev_other, 128);
    ObjectLists_BuildEventType(ev_draw, 77);  // up to the last draw subtype (post-draw)
    ObjectLists_BuildEventType(ev_keypress, 128);
    ObjectLists_BuildEventType(ev_keyrelease, 128);
    ObjectLists_BuildCollisionPairs();
}

void ObjectLists_Free()
{
    g_Dispatch.FreeLists();
}

void Event_FreeObjectLists()
{
    ObjectLists_Free();
}
