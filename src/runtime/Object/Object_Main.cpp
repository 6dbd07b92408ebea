#include "runtime/Object/Object_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Instance/Instance_Main.h"

namespace
{
constexpr int kObjectBuckets = 512;
// The objects of the loaded game or made by code; a new run has none.
struct SObjectState
{
    CIndexHash<CObject>* table = nullptr;
    int32_t count = 0;
    uint32_t spriteMarker = 0;
    // Deleted objects wait here until no event runs: the one that deleted
    // its own object still runs its code, and a pass may be walking its list.
    std::vector<CObject*> deleted;

    void Reset();
};
TLayerState<SObjectState> g_Objects(EStateLayer::World, "objects");

// Instances and child objects must never keep pointing at an object that is
// going away: its instances lose their object (their list nodes go with
// it), and the parent pointers and previous-object records naming it are
// cleared. Every instance counts, in the running room or not.
void DetachObject(CObject* dead)
{
    for (CInstance* inst = Instance_FirstLive(); inst; inst = inst->m_pNextLive)
    {
        if (inst->object == dead)
            inst->object = nullptr;
        if (inst->previous_object == dead)
            inst->previous_object = nullptr;
    }
    for (auto* n = g_Objects.table->First(); n; n = g_Objects.table->Next(n))
        if (n->value->m_pParent == dead)
            n->value->m_pParent = nullptr;
    Object_DropListRecords();
}
}  // namespace

CIndexHash<CObject>* Object_Table()
{
    return g_Objects.table;
}

int32_t Object_Count()
{
    return g_Objects.count;
}

void Object_SetSpriteMarker(uint32_t bits)
{
    g_Objects.spriteMarker |= bits;
}

uint32_t Object_SpriteMarker()
{
    return g_Objects.spriteMarker;
}

void Object_Init()
{
    Object_Free();
    g_Objects.table = new CIndexHash<CObject>(kObjectBuckets);
    g_Objects.count = 0;
}

bool Object_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    return Object_LoadVersion(view, body, size, GameData_FormatVersion());
}

bool Object_LoadVersion(CGameDataView& view, uint32_t chunkOffset, uint32_t chunkSize, int32_t formatVersion)
{
    CGameDataContext context(view, "chunk OBJT");
    if (!g_Objects.table)
        Object_Init();
    SGameDataList list = view.List(chunkOffset, static_cast<uint64_t>(chunkOffset) + chunkSize, "object list");
    if (view.Failed())
        return false;
    g_Objects.count = static_cast<int32_t>(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t record = list.At(i);
        if (record == 0)
            continue;
        CObject* object = new CObject(static_cast<int32_t>(i));
        if (!object->LoadFromChunk(view, record, formatVersion))
        {
            delete object;
            return false;
        }
        g_Objects.table->Insert(static_cast<int32_t>(i), object);
    }
    Object_LinkParents();
    return true;
}

bool Object_Prepare()
{
    DebugConsole->Output("Preparing %d objects:\n", g_Objects.count);
    if (g_Objects.table)
    {
        for (auto* n = g_Objects.table->First(); n; n = g_Objects.table->Next(n))
        {
            CObject* object = n->value;
            DebugConsole->Output("\tObjects %d: %s\n", object->m_Index, object->m_Name ? object->m_Name : "");
            Event_SetCurrent(Event_CurrentType(), Event_CurrentNumber(), object->m_Index);
            if (!object->Compile())
                return false;
        }
    }
    Object_LinkParents();
    return true;
}

namespace
{
// True when linking object to parent would make the object its own
// ancestor. The walk is bounded by the number of objects in case a cycle
// elsewhere was made some other way.
bool ClosesCycle(const CObject* object, const CObject* parent)
{
    int32_t steps = 0;
    for (const CObject* o = parent; o && steps <= g_Objects.table->Count(); o = o->m_pParent, ++steps)
        if (o == object)
            return true;
    return false;
}
}  // namespace

void Object_LinkParents()
{
    Object_NoteEventsChanged();  // lookups follow the parents
    if (!g_Objects.table)
        return;
    for (auto* n = g_Objects.table->First(); n; n = g_Objects.table->Next(n))
    {
        CObject* object = n->value;
        int32_t parent = object->m_ParentIndex;
        if (parent < 0 || parent > 99999)
            continue;
        CObject* p = g_Objects.table->Find(parent);
        if (!p || p == object->m_pParent)
            continue;
        // Broken data: a parent that would close a cycle is refused, as a
        // run-time parent change is, and the object keeps no parent at all
        // so that event lookups and instance lists agree.
        if (ClosesCycle(object, p))
        {
            DebugConsole->Output("WARNING: object %s names %s as parent, which closes a cycle; it gets no parent\n",
                                 Object_Name(object->m_Index), Object_Name(parent));
            object->m_ParentIndex = -1;
            object->m_pParent = nullptr;
            Object_DropListRecords();
            continue;
        }
        object->m_pParent = p;
        Object_DropListRecords();
    }
}

bool Object_Exists(int32_t index)
{
    return Object_Get(index) != nullptr;
}

CObject* Object_Get(int32_t index)
{
    return g_Objects.table ? g_Objects.table->Find(index) : nullptr;
}

const char* Object_Name(int32_t index)
{
    CObject* object = Object_Get(index);
    if (!object)
        return "<undefined>";
    return object->m_Name ? object->m_Name : "";
}

int32_t Object_Find(const char* name)
{
    if (!g_Objects.table || !name)
        return -1;
    for (auto* n = g_Objects.table->First(); n; n = g_Objects.table->Next(n))
        if (n->value->m_Name && std::strcmp(n->value->m_Name, name) == 0)
            return n->value->m_Index;
    return -1;
}

int32_t Object_Add()
{
    if (!g_Objects.table)
        Object_Init();
    int32_t index = g_Objects.count;
    CObject* object = new CObject(index);
    char name[32];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    object->SetName(name);
    g_Objects.table->Insert(index, object);
    ++g_Objects.count;
    Object_NoteEventsChanged();  // a parent index may name it now
    return index;
}

bool Object_Delete(int32_t index)
{
    CObject* object = Object_Get(index);
    if (!object)
        return true;
    DetachObject(object);
    g_Objects.table->Delete(index, CIndexHash<CObject>::kLeave);
    object->Retire();
    g_Objects.deleted.push_back(object);
    Object_NoteEventsChanged();
    Event_NoteTablesChanged();  // its events are gone
    Object_RebuildInstanceLists();
    return true;
}

void Object_SetParent(int32_t index, int32_t parent)
{
    CObject* object = Object_Get(index);
    if (!object)
        return;
    object->m_ParentIndex = parent;
    Object_NoteEventsChanged();
    CObject* p = (parent >= 0 && parent <= 99999) ? Object_Get(parent) : nullptr;
    // A parent that would close a cycle is not linked.
    if (p == object || (p && p->HasAncestor(index)))
        p = nullptr;
    object->m_pParent = p;
    Object_RebuildInstanceLists();
}

namespace
{
void FreeDeleted()
{
    for (CObject* object : g_Objects.deleted)
        delete object;
    g_Objects.deleted.clear();
}
}  // namespace

void Object_FreeDeleted()
{
    if (Event_DispatchDepth() == 0)
        FreeDeleted();
}

void Object_RebuildInstanceLists()
{
    if (!g_Objects.table)
        return;
    for (auto* n = g_Objects.table->First(); n; n = g_Objects.table->Next(n))
        n->value->m_AllInstances.Clear();
    for (auto* n = g_Objects.table->First(); n; n = g_Objects.table->Next(n))
    {
        CObject* object = n->value;
        for (SLinkedListNode* node = object->m_Instances.first; node; node = node->next)
        {
            CObject* o = object;
            SLinkedListNode* link = node;
            for (int32_t level = 0; o && level <= OBJECT_MAX_PARENT_DEPTH; ++level)
            {
                SLinkedListNode* next = o->m_AllInstances.Append(node->value);
                SLinkedList_Chain(link) = next;
                link = next;
                o = o->m_pParent;
            }
        }
    }
}

void Object_Free()
{
    FreeDeleted();
    if (!g_Objects.table)
        return;
    // Instances outlive the table at shutdown; none may keep a dangling object.
    for (CInstance* inst = Instance_FirstLive(); inst; inst = inst->m_pNextLive)
    {
        inst->object = nullptr;
        inst->previous_object = nullptr;
    }
    g_Objects.table->Clear(CIndexHash<CObject>::kDelete);
    delete g_Objects.table;
    g_Objects.table = nullptr;
    g_Objects.count = 0;
}

void Object_DeleteAll()
{
    Object_Free();
}

void SObjectState::Reset()
{
    Object_Free();
    spriteMarker = 0;
}

void Object_ShutdownHook() {}
