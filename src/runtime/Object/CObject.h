// Object definitions: flags, sprite, mask, depth, parent, physics properties,
// the twelve event tables and the two lists of instances of each object.
#pragma once
#include <cstddef>
#include <cstdint>

class CInstance;
struct SExecEach;
class CCode;
class CGameDataView;

// Event types; the numbers are shared with the script constants.
enum EventType : int32_t
{
    ev_create = 0,
    ev_destroy = 1,
    ev_alarm = 2,
    ev_step = 3,
    ev_collision = 4,
    ev_keyboard = 5,
    ev_mouse = 6,
    ev_other = 7,
    ev_draw = 8,
    ev_keypress = 9,
    ev_keyrelease = 10,
    ev_trigger = 11,  // the twelfth table; no pass dispatches it
};
constexpr int32_t EVENT_TYPE_COUNT = 12;
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;  // event_type while a moment runs

// Subtypes used by the runtime itself.
constexpr int32_t ev_step_normal = 0;
constexpr int32_t ev_step_begin = 1;
constexpr int32_t ev_step_end = 2;
constexpr int32_t ev_other_outside = 0;
constexpr int32_t ev_other_boundary = 1;
constexpr int32_t ev_other_game_start = 2;
constexpr int32_t ev_other_game_end = 3;
constexpr int32_t ev_other_room_start = 4;
constexpr int32_t ev_other_room_end = 5;
constexpr int32_t ev_other_no_more_lives = 6;
constexpr int32_t ev_other_animation_end = 7;
constexpr int32_t ev_other_end_of_path = 8;
constexpr int32_t ev_other_no_more_health = 9;

// Parent chains are followed at most this many levels above an object, so a
// cycle of parents made at run time cannot hang a lookup.
constexpr int32_t OBJECT_MAX_PARENT_DEPTH = 32;

// A doubly linked list of instance pointers; the nodes belong to the list,
// the instances do not.
struct SLinkedListNodeBlock;
struct SLinkedListNode
{
    SLinkedListNode* next;
    SLinkedListNode* prev;
    CInstance* value;
    SLinkedListNodeBlock* block;  // the block it was handed out from
};

struct SLinkedList
{
    SLinkedListNode* first = nullptr;
    SLinkedListNode* last = nullptr;
    int32_t count = 0;
    // Taken afresh from one counter for the whole process at every change
    // (0: never changed, empty), so a copy made at one stamp knows it holds.
    uint64_t stamp = 0;

    SLinkedListNode* Append(CInstance* instance);
    bool Remove(CInstance* instance);  // the first node holding it
    void Unlink(SLinkedListNode* node);  // takes out and frees a node of this list
    void Clear();                      // frees the nodes
};

// The last stamp handed out to any list (a change of the event tables moves
// it on too): while it stays the same no list changed, so a walk that saw it
// at one instance knows with one look at the next that its list, any array
// made of it and the event it runs still hold.
extern uint64_t g_ObjectListStamps;
inline uint64_t SLinkedList_LastStamp()
{
    return g_ObjectListStamps;
}
// Moves that stamp on without a list change, for what a walk's runner
// relies on besides the lists and the instances' own flags: a room request,
// the current event set, the relative flag set.
inline void SLinkedList_NoteWalkChange()
{
    ++g_ObjectListStamps;
}

// An instance's nodes in the lists of the object it is listed under and that
// object's ancestors are chained: its node in m_Instances leads to its node in
// m_AllInstances, that to the parent's, and so on, so it leaves them all
// without a search.
SLinkedListNode*& SLinkedList_Chain(SLinkedListNode* node);

// Instances' records of their list nodes stay good until an object goes or a
// parent link changes without the lists being rebuilt; then they are all
// dropped and removal searches the lists.
void Object_DropListRecords();
uint32_t Object_ListEpoch();

// Moves on at every change that can change what an inherited event lookup
// finds: an event made, loaded or cleared, an object made, gone or given
// another parent. Answers kept per object hold while it stays.
extern uint64_t g_ObjectEventStamp;
inline void Object_NoteEventsChanged()
{
    ++g_ObjectEventStamp;
}

// One entry of an object's array of its own instances: the instance and
// its node in m_Instances.
struct SInstanceSlot
{
    SLinkedListNode* node;
    CInstance* instance;
};
// Empty entries after the last slot, so a walk may read that far ahead
// without a bound check.
constexpr int32_t OBJECT_SLOT_PADDING = 16;

// The code of one event.
class CEvent
{
public:
    CEvent();
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads the body that starts at the action count (offset into the view).
    bool LoadFromChunk(CGameDataView& view, uint32_t bodyOffset);
    bool Compile();
    // Runs the code for (self, other) through the execution entry.
    bool Execute(CInstance* self, CInstance* other);
    // Execute for each instance the walk gives (self and other the same);
    // the walk's next sets what each run starts from (the relative flag 0).
    void ExecuteEach(SExecEach* each);
    // Removes the event: it no longer runs; its code and text go once no run
    // of it is in progress.
    void Clear();

    bool Present() const { return text != nullptr && !m_Cleared; }

    static void* operator new(size_t size);
    static void operator delete(void* p);

    CCode* code = nullptr;
    char* text = nullptr;  // owned; "" with compiled code; null = not present

private:
    void Release();

    int32_t m_Runs = 0;  // runs of this event in progress
    bool m_Cleared = false;
};

struct SEventTable
{
    int32_t count = 0;
    CEvent** events = nullptr;  // indexed by event number; null = none
};

struct SObjectPoint
{
    float x;
    float y;
};

class CObject
{
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    void Clear();
    void SetName(const char* name);
    void AdoptName(char* block);
    const char* GetName() const { return m_Name; }

    // Fills the object from its OBJT record; false on a broken record.
    bool LoadFromChunk(CGameDataView& view, uint32_t recordOffset, int32_t formatVersion);
    bool Compile();

    CEvent* GetEvent(int32_t type, int32_t number) const;
    CEvent* GetEventInherited(int32_t type, int32_t number, int32_t* foundObject = nullptr) const;
    bool HasEvent(int32_t type, int32_t number) const;
    // HasEvent(ev_draw, 0), kept until the event stamp moves on: the draw
    // pass asks it for every instance.
    bool HasDrawEvent() const
    {
        if (m_DrawStamp == g_ObjectEventStamp) [[likely]]
            return m_HasDraw;
        return FindDrawEvent();
    }
    bool HasAncestor(int32_t index) const;
    // Makes (or finds) the event entry (type, number); the table grows as needed.
    CEvent* EnsureEvent(int32_t type, int32_t number);

    void AddInstance(CInstance* instance);
    bool RemoveInstance(CInstance* instance);
    // Out of the table, not yet freed: a walk over its lists may still hold
    // their nodes, so they stay, holding no instance, and its array of
    // instances is no longer current.
    void Retire();
    // m_Instances as an array in list order, made again first if the list
    // changed other than by AddInstance's appends since it was made. The
    // passes walk it instead of the links: the instances' addresses are known
    // ahead, so their lines are fetched many at a time.
    const SInstanceSlot* InstanceSlots(int32_t* count);
    // True while the array is m_Instances as it is now.
    bool SlotsCurrent() const { return m_SlotStamp == m_Instances.stamp; }
    const SInstanceSlot* Slots() const { return m_Slots; }
    int32_t SlotCount() const { return m_SlotCount; }

    bool Solid() const { return (m_Flags & 1u) != 0; }
    bool Visible() const { return (m_Flags & 2u) != 0; }
    bool Persistent() const { return (m_Flags & 4u) != 0; }
    void SetSolid(bool on) { SetFlag(1u, on); }
    void SetVisible(bool on) { SetFlag(2u, on); }
    void SetPersistent(bool on) { SetFlag(4u, on); }

    static void* operator new(size_t size);
    static void operator delete(void* p);

    uint32_t m_Flags = 2;  // bit 0 solid, bit 1 visible, bit 2 persistent
    int32_t m_SpriteIndex = -1;
    int32_t m_Depth = 0;
    int32_t m_ParentIndex = -1;  // negative: no parent
    int32_t m_MaskIndex = -1;
    char* m_Name = nullptr;
    int32_t m_Index = 0;

    bool m_UsesPhysics = false;
    bool m_Sensor = false;
    int32_t m_Shape = 0;
    int32_t m_CollisionGroup = 0;
    float m_Density = 0.0f;
    float m_Restitution = 0.0f;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.0f;
    float m_Friction = 0.0f;
    bool m_Awake = false;
    bool m_Kinematic = false;
    int32_t m_PointCount = 0;
    SObjectPoint* m_Points = nullptr;

    CObject* m_pParent = nullptr;
    SEventTable m_Events[EVENT_TYPE_COUNT];
    SLinkedList m_Instances;     // instances whose object is exactly this one
    SLinkedList m_AllInstances;  // instances of this object and its descendants

private:
    void SetFlag(uint32_t bit, bool on) { m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit); }
    bool FindDrawEvent() const;
    CEvent* SearchEventInherited(int32_t type, int32_t number, int32_t* foundObject) const;
    void AppendSlot(SLinkedListNode* node, CInstance* instance);
    void PadSlots();

    SInstanceSlot* m_Slots = nullptr;
    int32_t m_SlotCount = 0;
    int32_t m_SlotCapacity = 0;
    uint64_t m_SlotStamp = 0;  // the stamp of m_Instances the array is a copy of
    mutable uint64_t m_DrawStamp = 0;  // the event stamp m_HasDraw was found at (0: never)
    mutable bool m_HasDraw = false;
    // The last inherited lookup and its answer, kept until the event stamp
    // moves on: a pass asks the same of every instance of the object.
    mutable uint64_t m_LookupStamp = 0;  // 0: none kept
    mutable CEvent* m_LookupEvent = nullptr;
    mutable int32_t m_LookupType = 0, m_LookupNumber = 0, m_LookupFound = -1;
};
