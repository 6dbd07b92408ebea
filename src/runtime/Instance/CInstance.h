// One instance of an object in a room: identity, object binding, position and
// motion, image state, bounding box, alarms, path and timeline state, depth,
// flags and its own variables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class CObject;
class CCode;
class CVariableList;
class CPhysicsObject;
struct SValue;
struct InstanceList;
struct SLinkedListNode;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;
// Bytes of the variable list an instance keeps inside itself.
constexpr size_t INSTANCE_VARIABLE_STORE = 280;
constexpr int32_t INSTANCE_ID_BASE = 100000;  // instance ids are above 99999

// Instances marked for deletion, counted as the flag changes, so the removal
// walk at the end of a step is skipped while none is marked.
int64_t Instance_MarkedCount();
void Instance_CountMarked(int32_t delta);

// The marked flag: reads and assigns as a bool and keeps the count above.
class CMarkedFlag
{
public:
    CMarkedFlag() = default;
    CMarkedFlag(const CMarkedFlag&) = delete;
    ~CMarkedFlag()
    {
        if (m_On)
            Instance_CountMarked(-1);
    }
    CMarkedFlag& operator=(bool on)
    {
        if (on != m_On)
        {
            m_On = on;
            Instance_CountMarked(on ? 1 : -1);
        }
        return *this;
    }
    CMarkedFlag& operator=(const CMarkedFlag& other) { return *this = other.m_On; }
    operator bool() const { return m_On; }

private:
    bool m_On = false;
};

class CInstance final
{
public:
    // Made with the current pass stamp; binds to the object (joining its
    // instance lists when addToLists is set) and takes the object's defaults.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // Leaves the object's lists, the list it is linked into, the id table and
    // the deferred lists, so a deleted instance is never reachable.
    ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Object binding.
    void SetObjectIndex(int32_t index, bool addToLists);
    void ChangeObject(int32_t index);  // deferred to the end of the pass
    void ApplyObjectChange();
    void CopyFrom(const CInstance* other, bool addToLists);

    // Setters that keep the derived values consistent.
    void SetPosition(float nx, float ny);
    int32_t SetSpriteIndex(int32_t index);
    void SetMaskIndex(int32_t index);
    void SetImageXScale(float v);
    void SetImageYScale(float v);
    void SetImageAngle(float v);
    void SetDirection(float d);
    void SetSpeed(float s);
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    void AddMotion(float dir, float s);
    void SetFriction(float f);
    void SetGravity(float g);
    void ComputeHVFromSpeed();
    void ComputeSpeedFromHV();
    void SetDepth(float d);  // deferred re-sort of the room list
    int32_t GetAlarm(int32_t n) const;
    void SetAlarm(int32_t n, int32_t value);
    int32_t GetImageNumber() const;
    void SetPathPosition(float p);
    void SetPathPositionPrevious(float p);
    void SetPathSpeed(float s) { path_speed = s; }

    // Per-step operations.
    void ApplyFrictionGravity();
    void StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative, int32_t endAction);
    bool FollowPath();

    // Bounding box and collision tests (precise masks are tested when the
    // sprite layer provides them).
    void ComputeBoundingBox();
    void RefreshBoundingBox()
    {
        if (bbox_dirty)
            ComputeBoundingBox();
    }
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance* other, bool precise);

    // Variable storage: fixed slots when the compiled code declares them,
    // else a variable list.
    CVariableList* GetVariables() const { return variables; }
    SValue* GetSlots() const { return slots; }
    int32_t GetSlotCount() const { return slot_count; }

    CObject* GetObject() const { return object; }
    bool IsActiveFor(uint64_t passValue) const
    {
        return !marked && !deactivated && static_cast<uint64_t>(creation_stamp) <= passValue;
    }

    // --- fields ---
    // What the per-step walks read (room list link, skip flags, positions,
    // image, motion, path and depth) comes first: in a pooled instance these
    // are its first two cache lines, so a walk over thousands of instances
    // touches one or two lines of each. The first line holds all the motion
    // pass tests, so an instance at rest costs it that line alone.
    CInstance* m_pNext = nullptr;     // room list links
    int64_t creation_stamp = 0;
    CObject* object = nullptr;
    int32_t object_index = 0;
    // With object_index, one eight-byte word tells a walk whether the
    // instance is due.
    CMarkedFlag marked;         // destroyed, waiting for removal at the end of the step
    bool deactivated = false;
    float x = 0.0f, y = 0.0f;
    float hspeed = 0.0f, vspeed = 0.0f;
    float friction = 0.0f;
    float gravity = 0.0f;
    int32_t path_index = -1;
    bool visible = false;
    bool bbox_dirty = true;
    bool timeline_running = false;
    float xprevious = 0.0f, yprevious = 0.0f;
    float image_index = 0.0f;
    float image_speed = 1.0f;
    int32_t sprite_index = -1;
    float speed = 0.0f;
    float path_position = 0.0f;
    float path_positionprevious = 0.0f;
    float depth = 0.0f;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    float image_alpha = 1.0f;
    uint32_t image_blend = 0xFFFFFFu;
    int32_t mask_index = -1;
    int32_t id = 0;
    // The pointer to the list starts a line of its own (checked in
    // CInstance.cpp) that the list's head and first variable share: a read of
    // an own variable touches that line and the next, not the line before.
    CVariableList* variables = nullptr;  // the instance's own variables, read by small events too
    // The list itself, next to the lines the walks read: its first few
    // variables lie in it (variables points here, or is null with slots).
    alignas(8) unsigned char variable_store[INSTANCE_VARIABLE_STORE];
    // The rest.
    SValue* slots = nullptr;
    int32_t slot_count = 0;
    bool solid = false;
    bool persistent = false;
    bool destroy_done = false;  // the Destroy event has run
    bool carried = false;       // brought in from the previous room
    bool create_done = false;   // the Create event has run
    bool precise = false;
    bool timeline_loop = false;
    bool outside_room = false;
    bool in_id_table = false;         // entered in the instance-id table
    CPhysicsObject* physics_object = nullptr;
    float xstart = 0.0f, ystart = 0.0f;
    float direction = 0.0f;
    float gravity_direction = 270.0f;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    float path_speed = 0.0f;
    float path_scale = 1.0f;
    float path_orientation = 0.0f;
    int32_t path_endaction = 0;
    float path_xstart = 0.0f, path_ystart = 0.0f;
    int32_t timeline_index = -1;
    float timeline_position = 0.0f;
    float timeline_speed = 1.0f;
    CCode* creation_code = nullptr;   // from the room; not owned
    CObject* previous_object = nullptr;  // left when a deferred object change is applied
    CInstance* m_pPrev = nullptr;
    InstanceList* m_pList = nullptr;  // the room list it is linked into, if any
    float sort_depth = 0.0f;
    CInstance* m_pNextLive = nullptr;  // every instance that exists, wherever it is held
    CInstance* m_pPrevLive = nullptr;
    // Where it sits in the object lists (see CObject::AddInstance): the object
    // it is listed under, its node in that object's m_Instances, and the
    // epoch the record was made in. list_untracked: listed in a way the
    // record cannot follow (twice over), so removal always searches.
    CObject* list_object = nullptr;
    SLinkedListNode* list_node = nullptr;
    uint32_t list_epoch = 0;
    bool list_untracked = false;

private:
    void TakeObjectDefaults();
    void CreateVariables();
    void FreeVariables();
    void CopyVariablesFrom(const CInstance* other);
};

// A room's depth-ordered list of instances (highest depth first), linked
// through the instances' own next/previous fields.
struct InstanceList
{
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
    // Taken afresh from one counter for the whole process at every change of
    // members or order, so a copy of the order made at one stamp knows it
    // still holds (0: never changed, empty).
    uint64_t stamp = 0;

    // In front of the first instance whose sort depth is not greater than the
    // new one's depth, so among equal depths the newest comes first.
    bool InsertByDepth(CInstance* instance);
    void Append(CInstance* instance);
    bool Remove(CInstance* instance);
    void Changed();
};

// Nearest integer, halves to even (the default rounding mode).
int32_t Instance_Round(double v);
// Point in the ellipse inscribed in an integer box.
bool PointInEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, double px, double py);
