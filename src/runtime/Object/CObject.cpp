#include "runtime/Object/CObject.h"

#include <cstdio>
#include <cstring>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_SpareList.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"

// ---- SLinkedList ----

// Nodes are handed out in order from blocks of many and go back to their
// block's free list; a block is freed when its last node is. The nodes of
// instances made one after another then lie side by side, and a pass over
// a long list reads memory in order instead of waiting on each node.
constexpr int32_t kBlockNodes = 408;  // a block of about 16 KB
struct SLinkedListNodeBlock
{
    SLinkedListNodeBlock* next;  // blocks with a node to spare
    SLinkedListNodeBlock* prev;
    SLinkedListNode* freeNodes;
    int32_t used;
    int32_t fresh;  // nodes never handed out, from fresh on
    bool listed;
    SLinkedListNode nodes[kBlockNodes];
    // Kept beside the nodes, not in them: the walks read only the nodes.
    SLinkedListNode* chain[kBlockNodes];
};

namespace
{
SLinkedListNodeBlock* g_SpareNodeBlocks = nullptr;  // as long as the process, like the instance slabs

SLinkedListNode* NewNode()
{
    SLinkedListNodeBlock* block = g_SpareNodeBlocks;
    if (block == nullptr)
    {
        block = static_cast<SLinkedListNodeBlock*>(MEM_ALLOC_NOCLEAR(sizeof(SLinkedListNodeBlock)));
        block->freeNodes = nullptr;
        block->used = 0;
        block->fresh = 0;
        SpareList_Push(g_SpareNodeBlocks, block);
    }
    SLinkedListNode* node;
    if (block->freeNodes)
    {
        node = block->freeNodes;
        block->freeNodes = node->next;
    }
    else
        node = &block->nodes[block->fresh++];
    ++block->used;
    if (block->freeNodes == nullptr && block->fresh == kBlockNodes)
        SpareList_Unlink(g_SpareNodeBlocks, block);
    node->block = block;
    block->chain[node - block->nodes] = nullptr;
    return node;
}

void FreeNode(SLinkedListNode* node)
{
    SLinkedListNodeBlock* block = node->block;
    if (--block->used == 0)
    {
        if (block->listed)
            SpareList_Unlink(g_SpareNodeBlocks, block);
        MEM_FREE(block);
        return;
    }
    node->next = block->freeNodes;
    block->freeNodes = node;
    if (!block->listed)
        SpareList_Push(g_SpareNodeBlocks, block);
}
}  // namespace

constinit uint64_t g_ObjectEventStamp = 1;  // as long as the process, so no kept answer outlives a change
constinit uint64_t g_ObjectListStamps = 0;  // as long as the process: a stamp is never handed out twice

SLinkedListNode*& SLinkedList_Chain(SLinkedListNode* node)
{
    return node->block->chain[node - node->block->nodes];
}

SLinkedListNode* SLinkedList::Append(CInstance* instance)
{
    stamp = ++g_ObjectListStamps;
    SLinkedListNode* node = NewNode();
    node->value = instance;
    node->next = nullptr;
    node->prev = last;
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++count;
    return node;
}

void SLinkedList::Unlink(SLinkedListNode* node)
{
    stamp = ++g_ObjectListStamps;
    if (node->prev)
        node->prev->next = node->next;
    else
        first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        last = node->prev;
    FreeNode(node);
    --count;
}

bool SLinkedList::Remove(CInstance* instance)
{
    // An instance is listed at most once, so the search may run from both
    // ends: removals of the newest instances stay cheap in long lists.
    SLinkedListNode* node = nullptr;
    for (SLinkedListNode *head = first, *tail = last; head; head = head->next, tail = tail->prev)
    {
        if (head->value == instance)
        {
            node = head;
            break;
        }
        if (tail->value == instance)
        {
            node = tail;
            break;
        }
        if (head == tail || head->next == tail)
            break;
    }
    if (node)
    {
        Unlink(node);
        return true;
    }
    return false;
}

void SLinkedList::Clear()
{
    stamp = ++g_ObjectListStamps;
    SLinkedListNode* node = first;
    while (node)
    {
        SLinkedListNode* next = node->next;
        FreeNode(node);
        node = next;
    }
    first = last = nullptr;
    count = 0;
}

// ---- CEvent ----

void* CEvent::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CEvent::operator delete(void* p)
{
    MemoryManager::Free(p);
}

CEvent::CEvent() = default;

CEvent::~CEvent()
{
    Release();
}

void CEvent::Release()
{
    // Code made from a code index stays in the global list of indexed code
    // (the debugger walks it); code made from text, or from a negative index
    // (which joins no list), belongs to the event.
    if (code && (code->m_MadeFromText || code->m_Index < 0))
        delete code;
    code = nullptr;
    MEM_FREE(text);
    text = nullptr;
}

void CEvent::Clear()
{
    // An event may clear itself while it runs: its code, and the text that
    // code reads, stay until that run ends.
    m_Cleared = true;
    Object_NoteEventsChanged();
    if (m_Runs == 0)
        Release();
}

bool CEvent::LoadFromChunk(CGameDataView& view, uint32_t bodyOffset)
{
    uint32_t actionCount = view.U32(bodyOffset, "event action count");
    if (view.Failed())
        return false;
    if (actionCount == 0)
        return view.Fail("event without an action");
    uint32_t action = view.U32(bodyOffset + 4, "event action offset");
    if (view.Failed() || !view.Contains(action, 56))
        return view.Fail("event action at %u outside the data", action);

    // An event list that names this event twice: the later entry wins. The
    // earlier code was made here in this load and nothing else holds it, so it
    // goes whatever it was made from (indexed code leaves the indexed list).
    delete code;
    code = nullptr;
    MEM_FREE(text);
    text = nullptr;
    Object_NoteEventsChanged();

    if (Code_HasCodeChunk() || Code_HasNativeCode())
    {
        int32_t index = view.I32(action + 32, "event code index");
        if (view.Failed())
            return false;
        text = MEM_STRDUP("");
        code = new CCode(index, false);
        return true;
    }
    uint32_t textOffset = view.U32(action + 60, "event text offset");
    const char* source = view.Text(textOffset, "event text");
    if (view.Failed())
        return false;
    if (source)
    {
        text = MEM_STRDUP(source);
        code = new CCode(text, false);
        Code_ListForDebugger(code);
    }
    return true;
}

// ---- CObject ----

void* CObject::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CObject::operator delete(void* p)
{
    MemoryManager::Free(p);
}

CObject::CObject(int32_t index)
{
    Clear();
    m_Index = index;
}

CObject::~CObject()
{
    Object_NoteEventsChanged();
    Object_DropListRecords();  // an object made at this address later is another one
    Clear();
    MEM_FREE(m_Points);
    m_Points = nullptr;
    MEM_FREE(m_Slots);
    m_Slots = nullptr;
}

void CObject::Clear()
{
    m_Flags = 2;
    m_SpriteIndex = -1;
    m_Depth = 0;
    m_ParentIndex = -1;
    m_MaskIndex = -1;
    m_pParent = nullptr;
    MEM_FREE(m_Name);
    m_Name = nullptr;
    Object_NoteEventsChanged();
    for (SEventTable& table : m_Events)
    {
        for (int32_t i = 0; i < table.count; ++i)
            delete table.events[i];
        MEM_FREE(table.events);
        table.events = nullptr;
        table.count = 0;
    }
    // Records of nodes in these lists, or of this object, must not be used.
    if (m_Instances.first || m_AllInstances.first)
        Object_DropListRecords();
    m_Instances.Clear();
    m_AllInstances.Clear();
}

void CObject::SetName(const char* name)
{
    MEM_FREE(m_Name);
    m_Name = (name && *name) ? MEM_STRDUP(name) : nullptr;
}

void CObject::AdoptName(char* block)
{
    MEM_FREE(m_Name);
    m_Name = block;
}

CEvent* CObject::EnsureEvent(int32_t type, int32_t number)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0)
        return nullptr;
    SEventTable& table = m_Events[type];
    if (number >= table.count)
    {
        size_t newCount = static_cast<size_t>(number) + 1;
        table.events = static_cast<CEvent**>(MEM_REALLOC(table.events, newCount * sizeof(CEvent*)));
        for (size_t i = static_cast<size_t>(table.count); i < newCount; ++i)
            table.events[i] = nullptr;
        table.count = static_cast<int32_t>(newCount);
    }
    if (!table.events[number])
        table.events[number] = new CEvent();
    // The caller fills it in: an answer kept before it is present may be wrong.
    Object_NoteEventsChanged();
    return table.events[number];
}

namespace
{
// The highest event number an OBJT record may name: keys and mouse subtypes
// stay below 256, collisions name an object index.
constexpr uint32_t kMaxEventNumber = 1u << 20;
}  // namespace

bool CObject::LoadFromChunk(CGameDataView& view, uint32_t record, int32_t formatVersion)
{
    uint32_t nameOffset = view.U32(record + 0, "object name offset");
    const char* name = view.Text(nameOffset, "object name");
    if (view.Failed())
        return false;
    Clear();
    SetName(name);

    uint32_t sprite = view.U32(record + 4, "object sprite");
    if ((sprite & 0x70000000u) == 0)
    {
        // Bit 31 of a non-negative index is a marker, not part of the index.
        Object_SetSpriteMarker(sprite & 0x80000000u);
        sprite &= 0x7FFFFFFFu;
    }
    m_SpriteIndex = static_cast<int32_t>(sprite);
    SetVisible(view.U32(record + 8) != 0);
    SetSolid(view.U32(record + 12) != 0);
    m_Depth = view.I32(record + 16);
    SetPersistent(view.U32(record + 20) != 0);
    m_ParentIndex = view.I32(record + 24);
    m_MaskIndex = view.I32(record + 28);
    if (view.Failed())
        return false;

    uint64_t at = record + 32;
    m_UsesPhysics = false;
    m_PointCount = 0;
    MEM_FREE(m_Points);
    m_Points = nullptr;
    if (formatVersion >= 6)
    {
        m_UsesPhysics = view.U32(at + 0) != 0;
        m_Sensor = view.U32(at + 4) != 0;
        m_Shape = view.I32(at + 8);
        m_Density = view.F32(at + 12);
        m_Restitution = view.F32(at + 16);
        m_CollisionGroup = view.I32(at + 20);
        m_LinearDamping = view.F32(at + 24);
        m_AngularDamping = view.F32(at + 28);
        int32_t points = view.I32(at + 32, "object point count");
        at += 36;
        if (formatVersion >= 9)
        {
            m_Friction = view.F32(at + 0);
            m_Awake = view.U32(at + 4) != 0;
            m_Kinematic = view.U32(at + 8) != 0;
            at += 12;
        }
        else
        {
            m_Friction = 0.2f;
            m_Awake = true;
            m_Kinematic = false;
        }
        if (view.Failed())
            return false;
        if (points < 0 || !view.Contains(at, static_cast<uint64_t>(points) * 8))
            return view.Fail("object %d: %d shape points do not fit", m_Index, points);
        if (points > 0)
        {
            m_Points = static_cast<SObjectPoint*>(MEM_ALLOC(sizeof(SObjectPoint) * static_cast<size_t>(points)));
            for (int32_t i = 0; i < points; ++i)
            {
                m_Points[i].x = view.F32(at + static_cast<uint64_t>(i) * 8);
                m_Points[i].y = view.F32(at + static_cast<uint64_t>(i) * 8 + 4);
            }
        }
        m_PointCount = points;
        at += static_cast<uint64_t>(points) * 8;
    }

    uint32_t listCount = view.U32(at, "object event list count");
    if (view.Failed())
        return false;
    // The data model has twelve tables; more lists than that is a broken record.
    if (listCount > static_cast<uint32_t>(EVENT_TYPE_COUNT))
        return view.Fail("object %d: %u event lists (at most %d)", m_Index, listCount, EVENT_TYPE_COUNT);
    for (uint32_t type = 0; type < listCount; ++type)
    {
        uint32_t listOffset = view.U32(at + 4 + 4ull * type, "event list offset");
        if (view.Failed())
            return false;
        if (listOffset == 0)
            continue;
        SGameDataList list = view.List(listOffset, 0, "event list");
        if (view.Failed())
            return false;
        for (uint32_t i = 0; i < list.count; ++i)
        {
            uint32_t eventOffset = list.At(i);
            if (eventOffset == 0)
                continue;
            int32_t number = view.I32(eventOffset, "event number");
            if (view.Failed())
                return false;
            if (number < 0 || static_cast<uint32_t>(number) > kMaxEventNumber)
                return view.Fail("object %d: event number %d out of range", m_Index, number);
            CEvent* event = EnsureEvent(static_cast<int32_t>(type), number);
            if (!event->LoadFromChunk(view, eventOffset + 4))
                return false;
        }
    }
    return true;
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0)
        return nullptr;
    const SEventTable& table = m_Events[type];
    if (number >= table.count)
        return nullptr;
    CEvent* event = table.events[number];
    return (event && event->Present()) ? event : nullptr;
}

namespace
{
// The walk from an object up its parents by index, as far as the depth limit.
CEvent* WalkForEvent(const CObject* start, int32_t type, int32_t number, int32_t* found)
{
    const CObject* object = start;
    for (int32_t level = 0; object && level <= OBJECT_MAX_PARENT_DEPTH; ++level)
    {
        if (CEvent* event = object->GetEvent(type, number))
        {
            if (found)
                *found = object->m_Index;
            return event;
        }
        object = object->m_ParentIndex >= 0 ? Object_Get(object->m_ParentIndex) : nullptr;
    }
    return nullptr;
}
}  // namespace

CEvent* CObject::GetEventInherited(int32_t type, int32_t number, int32_t* foundObject) const
{
    if (m_LookupStamp == g_ObjectEventStamp && m_LookupType == type && m_LookupNumber == number) [[likely]]
    {
        if (foundObject && m_LookupEvent)
            *foundObject = m_LookupFound;
        return m_LookupEvent;
    }
    int32_t found = -1;
    CEvent* event = SearchEventInherited(type, number, &found);
    m_LookupStamp = g_ObjectEventStamp;
    m_LookupType = type;
    m_LookupNumber = number;
    m_LookupEvent = event;
    m_LookupFound = found;
    if (foundObject && event)
        *foundObject = found;
    return event;
}

CEvent* CObject::SearchEventInherited(int32_t type, int32_t number, int32_t* foundObject) const
{
    if (CEvent* event = WalkForEvent(this, type, number, foundObject))
        return event;
    if (type != ev_collision)
        return nullptr;
    const CObject* other = Object_Get(number);
    if (!other)
        return nullptr;
    // A collision event with an ancestor of the other object, nearest first.
    const CObject* ancestor = other->m_ParentIndex >= 0 ? Object_Get(other->m_ParentIndex) : nullptr;
    for (int32_t level = 0; ancestor && level < OBJECT_MAX_PARENT_DEPTH; ++level)
    {
        if (CEvent* event = WalkForEvent(this, ev_collision, ancestor->m_Index, foundObject))
            return event;
        ancestor = ancestor->m_ParentIndex >= 0 ? Object_Get(ancestor->m_ParentIndex) : nullptr;
    }
    return nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const
{
    return WalkForEvent(this, type, number, nullptr) != nullptr;
}

bool CObject::FindDrawEvent() const
{
    m_HasDraw = HasEvent(ev_draw, 0);
    m_DrawStamp = g_ObjectEventStamp;
    return m_HasDraw;
}

bool CObject::HasAncestor(int32_t index) const
{
    const CObject* object = m_ParentIndex >= 0 ? Object_Get(m_ParentIndex) : nullptr;
    for (int32_t level = 0; object && level < OBJECT_MAX_PARENT_DEPTH; ++level)
    {
        if (object->m_Index == index)
            return true;
        object = object->m_ParentIndex >= 0 ? Object_Get(object->m_ParentIndex) : nullptr;
    }
    return false;
}

uint32_t g_ObjectListEpoch = 1;

void Object_DropListRecords()
{
    ++g_ObjectListEpoch;
}

uint32_t Object_ListEpoch()
{
    return g_ObjectListEpoch;
}

void CObject::AddInstance(CInstance* instance)
{
    // A record that is still good, or one gone stale, may mean it is listed
    // already; from then on only a search finds the right nodes.
    if (instance->list_object)
        instance->list_untracked = true;
    const bool slotsCurrent = SlotsCurrent();
    SLinkedListNode* node = m_Instances.Append(instance);
    if (slotsCurrent && m_Slots != nullptr)
    {
        // The padding before moved up one: only its new last entry is unset.
        AppendSlot(node, instance);
        m_Slots[m_SlotCount + OBJECT_SLOT_PADDING - 1] = SInstanceSlot{nullptr, nullptr};
        m_SlotStamp = m_Instances.stamp;
    }
    if (!instance->list_untracked)
    {
        instance->list_object = this;
        instance->list_node = node;
        instance->list_epoch = g_ObjectListEpoch;
    }
    CObject* object = this;
    for (int32_t level = 0; object && level <= OBJECT_MAX_PARENT_DEPTH; ++level)
    {
        SLinkedListNode* next = object->m_AllInstances.Append(instance);
        SLinkedList_Chain(node) = next;
        node = next;
        object = object->m_pParent;
    }
}

void CObject::Retire()
{
    for (SLinkedListNode* node = m_Instances.first; node != nullptr; node = node->next)
        node->value = nullptr;
    for (SLinkedListNode* node = m_AllInstances.first; node != nullptr; node = node->next)
        node->value = nullptr;
    m_Instances.stamp = ++g_ObjectListStamps;
    m_AllInstances.stamp = ++g_ObjectListStamps;
}

// Room for one more slot and the padding after it.
void CObject::AppendSlot(SLinkedListNode* node, CInstance* instance)
{
    if (m_Slots == nullptr || m_SlotCount + 1 + OBJECT_SLOT_PADDING > m_SlotCapacity)
    {
        m_SlotCapacity = m_SlotCapacity > 0 ? 2 * m_SlotCapacity : 64;
        m_Slots = static_cast<SInstanceSlot*>(
            MEM_REALLOC(m_Slots, sizeof(SInstanceSlot) * static_cast<size_t>(m_SlotCapacity)));
    }
    m_Slots[m_SlotCount++] = SInstanceSlot{node, instance};
}

void CObject::PadSlots()
{
    for (int32_t k = 0; k < OBJECT_SLOT_PADDING; ++k)
        m_Slots[m_SlotCount + k] = SInstanceSlot{nullptr, nullptr};
}

const SInstanceSlot* CObject::InstanceSlots(int32_t* count)
{
    if (!SlotsCurrent() || m_Slots == nullptr)
    {
        const int32_t need = m_Instances.count + 1 + OBJECT_SLOT_PADDING;
        if (m_Slots == nullptr || need > m_SlotCapacity)
        {
            MEM_FREE(m_Slots);
            m_SlotCapacity = need + need / 4;
            m_Slots = static_cast<SInstanceSlot*>(
                MEM_ALLOC_NOCLEAR(sizeof(SInstanceSlot) * static_cast<size_t>(m_SlotCapacity)));
        }
        SInstanceSlot* slot = m_Slots;
        const SInstanceSlot* end = m_Slots + (m_SlotCapacity - 1 - OBJECT_SLOT_PADDING);
        for (SLinkedListNode* node = m_Instances.first; node != nullptr && slot < end; node = node->next)
            *slot++ = SInstanceSlot{node, node->value};
        m_SlotCount = static_cast<int32_t>(slot - m_Slots);
        PadSlots();
        m_SlotStamp = m_Instances.stamp;
    }
    *count = m_SlotCount;
    return m_Slots;
}

bool CObject::RemoveInstance(CInstance* instance)
{
    if (!instance->list_untracked)
    {
        if (instance->list_object == this && instance->list_epoch == g_ObjectListEpoch)
        {
            // Listed here once: its chain of nodes follows the parent walk.
            SLinkedListNode* node = instance->list_node;
            SLinkedListNode* next = SLinkedList_Chain(node);
            m_Instances.Unlink(node);
            CObject* object = this;
            for (int32_t level = 0; object && level <= OBJECT_MAX_PARENT_DEPTH && next; ++level)
            {
                node = next;
                next = SLinkedList_Chain(node);
                object->m_AllInstances.Unlink(node);
                object = object->m_pParent;
            }
            instance->list_object = nullptr;
            instance->list_node = nullptr;
            return true;
        }
        // Listed nowhere: there is nothing to find.
        if (instance->list_object == nullptr)
            return false;
    }
    bool took = m_Instances.Remove(instance);
    bool removed = took;
    CObject* object = this;
    for (int32_t level = 0; object && level <= OBJECT_MAX_PARENT_DEPTH; ++level)
    {
        removed = object->m_AllInstances.Remove(instance);
        took |= removed;
        object = object->m_pParent;
    }
    if (!instance->list_untracked)
    {
        // A stale record of this object: the search took its one listing.
        // Under another object it may have taken nodes of that one's chain.
        if (instance->list_object == this)
            instance->list_object = nullptr;
        else if (took)
            instance->list_untracked = true;
    }
    return removed;
}

// ---- compiling ----

bool CEvent::Compile()
{
    if (!code || Code_HasCodeChunk() || Code_HasNativeCode() || !code->m_MadeFromText)
        return true;
    char name[256];
    std::snprintf(name, sizeof name, "Object.%s.%s.%d", Object_Name(Event_CurrentObject()),
                  Event_GetName(Event_CurrentType(), Event_CurrentNumber()), Event_CurrentAction());
    if (code->Compile(name))
        return true;
    char message[1024];
    std::snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s",
                  g_pCompileErrorText ? g_pCompileErrorText : "");
    Code_Error_ShowRuntime(message, true);
    return false;
}

bool CObject::Compile()
{
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type)
    {
        const SEventTable& table = m_Events[type];
        for (int32_t number = 0; number < table.count; ++number)
        {
            CEvent* event = table.events[number];
            if (!event || !event->Present())
                continue;
            Event_SetCurrent(type, number, Event_CurrentObject());
            if (!event->Compile())
                return false;
        }
    }
    return true;
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    if (!code)
        return true;
    // The relative flag lasts from action_set_relative to the end of the
    // event code that set it.
    const uint8_t relative = g_RunState.argumentRelative;
    g_RunState.argumentRelative = 0;
    SValue result = SValue_MakeReal(0.0);
    ++m_Runs;
    uint8_t ok = Code_ExecuteReport(self, other, code, &result);
    if (--m_Runs == 0 && m_Cleared)
        Release();
    SValue_Free(&result);
    g_RunState.argumentRelative = relative;
    return ok != 0;
}

void CEvent::ExecuteEach(SExecEach* each)
{
    const uint8_t relative = g_RunState.argumentRelative;
    ++m_Runs;
    Code_ExecuteEach(code, each);
    if (--m_Runs == 0 && m_Cleared)
        Release();
    g_RunState.argumentRelative = relative;
}
