/*
 * Carries out requests on instances: creating, destroying and changing them, moving them, asking
 * what is where, and asking for another room. Queries turn a target code into instances through
 * one shared walk that skips marked and deactivated ones. Placement tests move the instance to the
 * spot, ask that walk, and put it back; the contact, outside and bounce motions are built on them.
 * Destroying marks an instance but leaves it linked, and a room change is only recorded as a
 * request, so lists and pointers stay usable while a command runs.
 */
#include "runtime/Instance/Instance_Command.h"

#include <cmath>
#include <cstdio>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Pi at float precision, widened so that the angle sums run in double. The cosine of 90 degrees
// therefore comes out near -4.4e-8, not exactly 0.
constexpr double kPi = static_cast<double>(3.14159274f);

// Null counts as not usable, so the result of an id lookup can be passed in unchecked.
bool Usable(const CInstance* inst)
{
    return inst && !inst->marked && !inst->deactivated;
}

// Visits the target set of a query in list order until visit returns true;
// returns the instance it stopped at.
template <typename Visit>
CInstance* FindInTarget(int32_t obj, Visit visit)
{
    if (obj == INSTANCE_ALL)
    {
        for (CInstance* inst = Instance_ActiveList()->first; inst;)
        {
            // The next link is read before the visit, so the walk survives a visitor that unlinks
            // the instance it was given.
            CInstance* next = inst->m_pNext;
            if (Usable(inst) && visit(inst))
                return inst;
            inst = next;
        }
        return nullptr;
    }
    // An id names a single instance, so the visitor runs at most once.
    if (obj >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(obj);
        return (Usable(inst) && visit(inst)) ? inst : nullptr;
    }
    // Every other code is looked up as an object index, INSTANCE_NOONE included; without such an
    // object there is no match.
    CObject* object = Object_Get(obj);
    if (!object)
        return nullptr;
    for (SLinkedListNode* node = object->m_AllInstances.first; node;)
    {
        SLinkedListNode* next = node->next;
        if (Usable(node->value) && visit(node->value))
            return node->value;
        node = next;
    }
    return nullptr;
}

// The usable instances of one object's inclusive list in list order, made
// at the second query of that list while neither it nor any instance's mark
// or activation changed: a loop over instance_find and instance_number then
// asks in one look instead of a walk each time.
struct SUsableIndex
{
    // The object and the two stamps are the key: the index holds for this object while both stamps
    // still equal the current ones.
    const CObject* object = nullptr;
    uint64_t listStamp = 0;
    uint64_t usableStamp = 0;
    // False while only the key has been noted, true once items is filled for that key.
    bool made = false;
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Reset()
    {
        // The array is freed before the fields go back to their defaults, because the assignment
        // drops the pointer.
        MEM_FREE(items);
        *this = SUsableIndex{};
    }
};
TLayerState<SUsableIndex> g_UsableIndex(EStateLayer::World, "usable index");

// The index of the object's list, or null when the list is to be walked
// (the first query since a change).
const SUsableIndex* UsableIndex(const CObject* object)
{
    SUsableIndex& index = g_UsableIndex;
    const SLinkedList& list = object->m_AllInstances;
    // The first query under a new key only notes it and lets the caller walk, so a single query
    // never pays for building an array. With 1000 instances, the first instance_find walks, the
    // second fills the array, and later ones read one element until a stamp moves.
    if (index.object != object || index.listStamp != list.stamp || index.usableStamp != Instance_UsableStamp())
    {
        index.object = object;
        index.listStamp = list.stamp;
        index.usableStamp = Instance_UsableStamp();
        index.made = false;
        return nullptr;
    }
    if (!index.made)
    {
        if (index.capacity < list.count)
        {
            // The old contents are refilled below, so the array is replaced rather than resized.
            // The spare room avoids a new block for each added instance: a list of 100 gets 100 +
            // 25 + 16 = 141 places.
            MEM_FREE(index.items);
            index.capacity = list.count + list.count / 4 + 16;
            index.items = static_cast<CInstance**>(
                MEM_ALLOC_NOCLEAR(sizeof(CInstance*) * static_cast<size_t>(index.capacity)));
        }
        index.count = 0;
        for (const SLinkedListNode* node = list.first; node != nullptr && index.count < index.capacity;
             node = node->next)
            if (Usable(node->value))
                index.items[index.count++] = node->value;
        index.made = true;
    }
    return &index;
}

// The message text followed by the number in decimal.
void ReportError(const char* text, int32_t n, bool fatal)
{
    char message[256];
    // A message too long for the buffer is cut off, still with its ending zero.
    std::snprintf(message, sizeof message, "%s%d", text, n);
    Code_Error_ShowRuntime(message, fatal);
}

// Runs a test with self moved to (x, y), then puts self back.
template <typename Test>
auto AtPosition(CInstance* self, float x, float y, Test test)
{
    // During the test every query sees self at the new place. The result is returned by value
    // after the move back, so a test must not hand out anything that depends on the temporary
    // position. Self must not be null.
    float ox = self->x, oy = self->y;
    self->SetPosition(x, y);
    auto result = test();
    self->SetPosition(ox, oy);
    return result;
}

// With all set, any usable instance blocks the place; without it, solid ones alone do.
bool PositionFree(CInstance* inst, float x, float y, bool all)
{
    return all ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
}
}  // namespace

// ---- instance life ----

CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y)
{
    // Instance_Create refuses a missing object too, but silently; checking first gives the script
    // an error report.
    if (!Object_Exists(objectIndex))
    {
        ReportError("Creating instance for non-existing object: ", objectIndex, false);
        return nullptr;
    }
    CInstance* inst = Instance_Create(x, y, objectIndex);
    if (!inst)
        return nullptr;
    // The create event runs with create_done still false. If it destroys its own instance, that
    // instance is merely marked, so the pointer is still good to return.
    PerformInstanceEvent(inst, inst, ev_create, 0);
    inst->create_done = true;
    return inst;
}

void Command_DestroyInstance(CInstance* instance)
{
    if (!instance || instance->destroy_done)
        return;
    // Set before the event, so a destroy event that destroys its own instance again returns at
    // once instead of recursing. The mark follows the event, which keeps the instance visible to
    // queries while its event runs; Instance_RemoveMarked deletes it later.
    instance->destroy_done = true;
    PerformInstanceEvent(instance, instance, ev_destroy, 0);
    instance->marked = true;
}

void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex))
    {
        ReportError("Asking to change into non-existing object: ", objectIndex, false);
        return;
    }
    if (!instance || objectIndex == instance->object_index)
        return;
    // The order matters: the destroy event runs under the old object and the create event under
    // the new one. This path leaves destroy_done alone, so the changed instance still gets a
    // destroy event when it is really destroyed.
    if (performEvents && !instance->destroy_done)
        PerformInstanceEvent(instance, instance, ev_destroy, 0);
    instance->ChangeObject(objectIndex);
    if (performEvents)
        PerformInstanceEvent(instance, instance, ev_create, 0);
}

void Command_SetSprite(CInstance* instance, int32_t sprite)
{
    SInstanceSpriteInfo info;
    // The sprite is checked before the instance, so a bad number is reported even when there is no
    // instance to set.
    if (!Instance_GetSpriteInfo(sprite, &info))
    {
        ReportError("Setting instance to non-existing sprite: ", sprite, false);
        return;
    }
    if (instance)
        instance->SetSpriteIndex(sprite);
}

// ---- room requests ----

void Command_RoomGoto(int32_t room)
{
    // The request is stored first and overwritten with the abort after the report, so a missing
    // room never stays as the standing request.
    Run_SetRoomRequest(room);
    g_RunState.transitionKind = 0;
    if (!Room_Exists(room))
    {
        ReportError("Unexisting room number: ", room, true);
        Run_SetRoomRequest(ROOM_REQUEST_ABORT);
    }
}

void Command_RoomGotoPrevious()
{
    // The ends of the room order are caught here, so Room_Previous is not asked for a room before
    // the first one.
    if (g_RunState.currentRoomIndex == Room_First())
    {
        Code_Error_ShowRuntime("Moving to previous room before the first room.", true);
        Run_SetRoomRequest(ROOM_REQUEST_ABORT);
        return;
    }
    Command_RoomGoto(Room_Previous(g_RunState.currentRoomIndex));
}

void Command_RoomGotoNext()
{
    if (g_RunState.currentRoomIndex == Room_Last())
    {
        Code_Error_ShowRuntime("Moving to next room after the last room.", true);
        Run_SetRoomRequest(ROOM_REQUEST_ABORT);
        return;
    }
    Command_RoomGoto(Room_Next(g_RunState.currentRoomIndex));
}

void Command_RoomRestart()
{
    // Going through the ordinary request gives a restart the same existence check and the same
    // cleared transition.
    Command_RoomGoto(g_RunState.currentRoomIndex);
}

void Command_GameEnd()
{
    Run_SetRoomRequest(ROOM_REQUEST_END);
}

void Command_GameRestart()
{
    Run_SetRoomRequest(ROOM_REQUEST_RESTART);
}

// ---- motion ----

void Command_MoveSnap(CInstance* instance, float hsnap, float vsnap)
{
    // Each axis goes to the nearest multiple of its snap; a snap of 0 or less leaves that axis
    // alone. Halves round to the even multiple in the default rounding mode: with a snap of 16,
    // both 24 (1.5) and 40 (2.5) go to 32.
    float nx = instance->x, ny = instance->y;
    if (hsnap > 0.0f)
        nx = static_cast<float>(std::nearbyint(static_cast<double>(nx) / hsnap) * hsnap);
    if (vsnap > 0.0f)
        ny = static_cast<float>(std::nearbyint(static_cast<double>(ny) / vsnap) * vsnap);
    instance->SetPosition(nx, ny);
}

void Command_Wrap(CInstance* instance, bool horizontal, bool vertical)
{
    const CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    // The scaled sprite size is added to the jump so the instance re-enters from beyond the edge.
    // Without a sprite it stays 0 and the jump is the room size alone.
    double w = 0.0, h = 0.0;
    SInstanceSpriteInfo info;
    if (Instance_GetSpriteInfo(instance->sprite_index, &info))
    {
        w = info.width * static_cast<double>(instance->image_xscale);
        h = info.height * static_cast<double>(instance->image_yscale);
    }
    float nx = instance->x, ny = instance->y;
    if (horizontal)
    {
        // An axis wraps only while the instance moves outward, so one that starts outside and is
        // coming in is left alone. In a room 640 wide with a sprite of 32, moving right at x 640
        // gives 640 - 640 - 32 = -32, and moving left at x -1 gives 671.
        if (instance->hspeed < 0.0f && nx < 0.0f)
            nx = static_cast<float>(nx + room->m_Width + w);
        else if (instance->hspeed > 0.0f && nx >= room->m_Width)
            nx = static_cast<float>(nx - room->m_Width - w);
    }
    if (vertical)
    {
        if (instance->vspeed < 0.0f && ny < 0.0f)
            ny = static_cast<float>(ny + room->m_Height + h);
        else if (instance->vspeed > 0.0f && ny >= room->m_Height)
            ny = static_cast<float>(ny - room->m_Height - h);
    }
    instance->SetPosition(nx, ny);
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed)
{
    // The offset to the point is stored as the speed components to set the heading, then the
    // length is replaced by the wanted speed. This relies on the component setters updating the
    // direction and SetSpeed keeping it, so SetSpeed must come last.
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}

namespace
{
int32_t StepLimit(float maxDistance)
{
    // A distance of 0 or less means no given limit, and 1000 steps of one unit stand in for it so
    // the loops always end.
    if (maxDistance <= 0.0f)
        return 1000;
    return Instance_Round(maxDistance);
}
}  // namespace

void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all)
{
    double d = direction * kPi / 180.0;
    // Room y grows downward while angles turn counter-clockwise, hence the negated sine: direction
    // 90 gives a step of about (0, -1).
    double ux = std::cos(d), uy = -std::sin(d);
    int32_t steps = StepLimit(maxDistance);
    // An instance that already overlaps something is not moved at all; getting it out is the work
    // of Command_MoveOutside.
    if (!PositionFree(instance, instance->x, instance->y, all))
        return;
    for (int32_t i = 1; i <= steps; ++i)
    {
        float nx = static_cast<float>(instance->x + ux);
        float ny = static_cast<float>(instance->y + uy);
        // The next place is tested before the move, so the instance ends on the last free spot,
        // less than one step short of the obstacle.
        if (!PositionFree(instance, nx, ny, all))
            break;
        instance->SetPosition(nx, ny);
    }
}

bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all)
{
    double d = direction * kPi / 180.0;
    double ux = std::cos(d), uy = -std::sin(d);
    int32_t steps = StepLimit(maxDistance);
    bool free = PositionFree(instance, instance->x, instance->y, all);
    // Here the move comes first and the test after it, until a place is free. When the steps run
    // out, the instance stays where it ended and the result is false.
    for (int32_t moves = 0; !free && moves < steps; ++moves)
    {
        instance->SetPosition(static_cast<float>(instance->x + ux), static_cast<float>(instance->y + uy));
        free = PositionFree(instance, instance->x, instance->y, all);
    }
    return free;
}

void Command_MoveBounce(CInstance* instance, bool advanced, bool all)
{
    bool blocked = false;
    // An instance already inside an obstacle steps back to its previous position first. The flag
    // makes the advanced branch turn it even if all headings tested from there are free.
    if (!PositionFree(instance, instance->x, instance->y, all))
    {
        instance->SetPosition(instance->xprevious, instance->yprevious);
        blocked = true;
    }
    // Read after the possible step back, since all the probes below start from this place.
    float x = instance->x, y = instance->y;
    if (!advanced)
    {
        // All three probes are taken before any speed is flipped, because each flip changes the
        // values they use.
        bool h = PositionFree(instance, x + instance->hspeed, y, all);
        bool v = PositionFree(instance, x, y + instance->vspeed, all);
        bool dg = PositionFree(instance, x + instance->hspeed, y + instance->vspeed, all);
        // A blocked axis has its own speed reversed, and both are when both are blocked.
        if (!h)
        {
            instance->SetHSpeed(-instance->hspeed);
            if (!v)
                instance->SetVSpeed(-instance->vspeed);
        }
        else if (v)
        {
            // Each axis is free by itself but the combined move is not: a corner is hit head-on,
            // so both speeds turn.
            if (!dg)
            {
                instance->SetHSpeed(-instance->hspeed);
                instance->SetVSpeed(-instance->vspeed);
            }
        }
        else
            instance->SetVSpeed(-instance->vspeed);
        return;
    }
    double s = instance->speed;
    // The heading is rounded to tens so the scan works on a fixed grid: 47 becomes 50.
    double a0 = std::nearbyint(instance->direction / 10.0) * 10.0;
    // Tells whether the place one step of the current speed away, along heading a, is free.
    auto freeAt = [&](double a) {
        double r = a * kPi / 180.0;
        return PositionFree(instance, static_cast<float>(x + std::cos(r) * s), static_cast<float>(y - std::sin(r) * s),
                            all);
    };
    double lo = a0, hi = a0;
    // The two scans look for the first free heading on either side of a0, up to 350 degrees away.
    // Any blocked heading met on the way shows that there is something to bounce off.
    for (int32_t i = 1; i <= 35; ++i)
    {
        lo = a0 - 10.0 * i;
        if (freeAt(lo))
            break;
        blocked = true;
    }
    bool upFound = false;
    for (int32_t i = 1; i <= 35; ++i)
    {
        hi = a0 + 10.0 * i;
        if (freeAt(hi))
        {
            upFound = true;
            break;
        }
        blocked = true;
    }
    // Nothing was in the way at the start or at the first heading on either side, so the direction
    // stays as it is.
    if (upFound && !blocked)
        return;
    // The middle of lo and hi points into the obstacle, and this mirrors the heading about it.
    // With a0 at 30 and free headings at -90 and 90, the result is -90 + 90 + 180 - 30 = 150, as
    // off an upright wall. When neither scan finds a free heading, lo and hi cancel out and the
    // result is a0 + 180, straight back.
    instance->SetDirection(static_cast<float>(lo + hi + 180.0 - a0));
}

// ---- queries ----

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t obj, bool precise, bool notMe)
{
    // The target is self's own id and self is excluded, so no candidate is left.
    if (notMe && self && obj == self->id)
        return nullptr;
    // For an object or all, self is passed over inside the walk instead. The first hit in list
    // order is returned, not the closest one.
    return FindInTarget(obj, [&](CInstance* inst) {
        return !(notMe && inst == self) && inst->CollisionPoint(x, y, precise);
    });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                      bool precise, bool notMe)
{
    if (notMe && self && obj == self->id)
        return nullptr;
    return FindInTarget(obj, [&](CInstance* inst) {
        return !(notMe && inst == self) && inst->CollisionRectangle(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                    bool precise, bool notMe)
{
    if (notMe && self && obj == self->id)
        return nullptr;
    // With a null self, notMe excludes nothing, since the walk never visits a null instance.
    return FindInTarget(obj, [&](CInstance* inst) {
        return !(notMe && inst == self) && inst->CollisionEllipse(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj, bool precise,
                                 bool notMe)
{
    if (notMe && self && obj == self->id)
        return nullptr;
    return FindInTarget(obj, [&](CInstance* inst) {
        return !(notMe && inst == self) && inst->CollisionLine(x1, y1, x2, y2, precise);
    });
}

CInstance* Command_InstancePosition(float x, float y, int32_t obj)
{
    // No instance is left out here, so a caller standing on the point can find itself.
    return FindInTarget(obj, [&](CInstance* inst) { return inst->CollisionPoint(x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t obj)
{
    return Command_InstancePosition(x, y, obj) != nullptr;
}

CInstance* Command_InstanceFind(int32_t obj, int32_t n)
{
    if (n < 0)
        return nullptr;
    // Only object indices have an index; all and single ids take the walk below, as does the first
    // query after a change.
    if (obj >= 0 && obj < INSTANCE_ID_BASE)
        if (CObject* object = Object_Get(obj))
            if (const SUsableIndex* index = UsableIndex(object))
                return n < index->count ? index->items[n] : nullptr;
    int32_t count = 0;
    // The counter holds how many usable instances came before: for n = 2 the visitor refuses
    // counts 0 and 1 and stops on the third. An id has a single candidate, so any n above 0 gives
    // null.
    return FindInTarget(obj, [&](CInstance*) { return count++ == n; });
}

int32_t Command_InstanceNumber(int32_t obj)
{
    int32_t count = 0;
    if (obj == INSTANCE_ALL || obj >= INSTANCE_ID_BASE)
    {
        // A visitor that always returns false never stops the walk, so it sees every usable
        // instance.
        FindInTarget(obj, [&](CInstance*) {
            ++count;
            return false;
        });
        return count;
    }
    CObject* object = Object_Get(obj);
    if (!object)
        return 0;
    if (const SUsableIndex* index = UsableIndex(object))
        count = index->count;
    else
        FindInTarget(obj, [&](CInstance*) {
            ++count;
            return false;
        });
    // Instances changed into the object during this pass are still listed
    // under their previous object until the change is applied.
    const SInstanceArray* changes = Instance_ObjectChanges();
    // The index and the walk both follow the object's list, so waiting changes have to be added
    // separately on either path.
    for (int32_t i = 0; i < changes->count; ++i)
    {
        const CInstance* inst = changes->items[i];
        if (inst->object_index != obj || !Usable(inst))
            continue;
        const CObject* prev = inst->previous_object;
        // An instance changed from a child object to its parent is already in the parent's
        // inclusive list, so adding it would count it twice. One that came from an unrelated
        // object is in no list of obj yet and is added.
        if (prev && (prev == object || prev->HasAncestor(obj)))
            continue;  // already counted through the object's lists
        ++count;
    }
    return count;
}

namespace
{
CInstance* Extreme(float x, float y, int32_t obj, bool nearest)
{
    // Nearest and furthest choose among several instances, so a single id gives null.
    if (obj >= INSTANCE_ID_BASE)
        return nullptr;
    // Distances are compared squared, which saves the root. The nearest search starts at
    // 100000000, so instances 10000 units away or more are not found; the furthest search starts
    // below 0, so one exactly on the point still counts.
    double best = nearest ? 100000000.0 : -1.0;
    CInstance* found = nullptr;
    FindInTarget(obj, [&](CInstance* inst) {
        double dx = static_cast<double>(inst->x) - x;
        double dy = static_cast<double>(inst->y) - y;
        double d = dx * dx + dy * dy;
        // The strict comparison keeps the first instance in list order when distances tie.
        if (nearest ? d < best : d > best)
        {
            best = d;
            found = inst;
        }
        return false;
    });
    return found;
}
}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t obj)
{
    return Extreme(x, y, obj, true);
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t obj)
{
    return Extreme(x, y, obj, false);
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t obj)
{
    if (!self)
        return nullptr;
    return AtPosition(self, x, y, [&]() {
        // The walk does not skip self, so this relies on CollisionInstance finding no collision of
        // an instance with itself. The placement tests below rely on it as well.
        return FindInTarget(obj, [&](CInstance* inst) { return self->CollisionInstance(inst, true); });
    });
}

bool Command_PlaceMeeting(CInstance* self, int32_t obj, float x, float y)
{
    return Command_InstancePlace(self, x, y, obj) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y)
{
    // Without an instance there is nothing to collide, so the place counts as empty.
    if (!self)
        return true;
    return AtPosition(self, x, y, [&]() {
        return FindInTarget(INSTANCE_ALL, [&](CInstance* inst) { return self->CollisionInstance(inst, true); }) ==
               nullptr;
    });
}

bool Command_PlaceFree(CInstance* self, float x, float y)
{
    if (!self)
        return true;
    return AtPosition(self, x, y, [&]() {
        return FindInTarget(INSTANCE_ALL, [&](CInstance* inst) {
                   // The flag is checked first, which spares the collision test for everything
                   // that is not solid.
                   return inst->solid && self->CollisionInstance(inst, true);
               }) == nullptr;
    });
}

void Command_PositionDestroy(float x, float y)
{
    for (CInstance* inst = Instance_ActiveList()->first; inst;)
    {
        // Destroy events can create instances while this walk runs, but destroyed ones stay linked
        // until removal, so the saved link remains usable.
        CInstance* next = inst->m_pNext;
        if (inst->CollisionPoint(x, y, true) && !inst->destroy_done)
        {
            // Same order as in Command_DestroyInstance: flag, event, mark.
            inst->destroy_done = true;
            PerformInstanceEvent(inst, inst, ev_destroy, 0);
            inst->marked = true;
        }
        inst = next;
    }
}

void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents)
{
    // Checked once ahead of the walk, so a missing object gives one report instead of one for each
    // instance hit.
    if (!Object_Exists(objectIndex))
    {
        ReportError("Asking to change into non-existing object: ", objectIndex, false);
        return;
    }
    for (CInstance* inst = Instance_ActiveList()->first; inst;)
    {
        CInstance* next = inst->m_pNext;
        // Instances that already have this object are left alone by Command_ChangeInstance and get
        // no events.
        if (inst->CollisionPoint(x, y, true))
            Command_ChangeInstance(inst, objectIndex, performEvents);
        inst = next;
    }
}
