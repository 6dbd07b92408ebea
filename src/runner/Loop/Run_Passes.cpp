// The event passes of one step. Each pass takes a pass value first, so
// instances made while it runs (a later creation stamp) are not visited.
#include <cstdint>

#include "builtins/Builtins.h"
#include "core/State/State.h"
#include "core/Http/Http.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Gamepad/Gamepad_Main.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Mouse.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Timeline/Timeline.h"

namespace
{
// Every own instance of each listed object runs the event the object finds
// for (type, subtype): found once per object and run for the instances in
// one go while nothing changes; found again per instance only when an event
// came, went or moved (the tables' generation changed) or the instance
// changed object meanwhile. The run walks the object's array of its
// instances (or, once the list changed, the links), fetching the instances
// ahead while the current one runs.
void Visit(int32_t type, int32_t subtype, uint64_t pass)
{
    const SObjectList* list = ObjectLists_Get(type, subtype);
    if (list == nullptr)
        return;
    for (int32_t k = 0; k < list->count; ++k)
    {
        const int32_t index = list->objects[k];
        CObject* obj = Object_Get(index);
        if (obj == nullptr)
            continue;
        // The generation is read before the lookup, so a table change made by an event from here
        // on shows as a different number. The found event is then no longer used, and the
        // remaining instances look theirs up again.
        const uint32_t generation = Event_TablesGeneration();
        int32_t found = index;
        CEvent* event = FindEventInherited(index, type, subtype, &found);
        // The run walks the object's array of its instances while the list
        // stays as the array has it; slot is n's place in it (-1: not known).
        int32_t slot = -1;
        SLinkedListNode* n = obj->m_Instances.first;
        if (event != nullptr)
        {
            int32_t count = 0;
            const SInstanceSlot* slots = obj->InstanceSlots(&count);
            n = count > 0 ? slots[0].node : nullptr;
            slot = 0;
        }
        else if (n != nullptr)
            __builtin_prefetch(n->next);
        while (n != nullptr)
        {
            // The run is tried from n on. Null ends this object's walk; otherwise n is the
            // instance that stopped it, which is dealt with below before the run is tried again at
            // the next one.
            if (event != nullptr && generation == Event_TablesGeneration())
            {
                // One instance that stopped the run goes the single way.
                n = PerformFoundEventOnList(event, found, type, subtype, obj, n, &slot, pass, generation);
                if (n == nullptr)
                    break;
            }
            // Read before the event runs, since the event may take this instance off the list.
            SLinkedListNode* next = n->next;
            slot = slot >= 0 ? slot + 1 : -1;
            if (next != nullptr)
            {
                __builtin_prefetch(next->next);
                // The fields a pass and a small event touch fill the first two lines.
                __builtin_prefetch(next->value);
                __builtin_prefetch(reinterpret_cast<const char*>(next->value) + 64);
            }
            CInstance* inst = n->value;
            if (inst != nullptr && inst->IsActiveFor(pass))
            {
                // The found event fits only while the tables are unchanged and the instance is
                // still of this object. Otherwise the instance looks up the event of the object it
                // has now.
                if (generation == Event_TablesGeneration() && inst->object_index == index)
                {
                    if (event != nullptr)
                        PerformFoundEvent(inst, inst, event, found, type, subtype);
                }
                else
                    PerformInstanceEvent(inst, inst, type, subtype);
            }
            n = next;
        }
    }
}

// Mouse events go to the instances under the mouse or to all listeners.
void VisitUnderMouse(int32_t subtype, float mx, float my)
{
    ObjectLists_ForEachInstance(ev_mouse, subtype, EListWalk::ActivePerObject, 0, [&](CInstance* inst) {
        if (inst->CollisionPoint(mx, my, true))
            PerformInstanceEvent(inst, inst, ev_mouse, subtype);
    });
}

void VisitAllListeners(int32_t type, int32_t subtype)
{
    ObjectLists_ForEachInstance(type, subtype, EListWalk::ActivePerObject, 0,
                                [&](CInstance* inst) { PerformInstanceEvent(inst, inst, type, subtype); });
}

// Decides how the room and view tests measure an instance: by its bounding box when the sprite or,
// failing that, the mask gives information, else by the point x, y.
bool HasShape(const CInstance* inst)
{
    SInstanceSpriteInfo info;
    return Instance_GetSpriteInfo(inst->sprite_index, &info) || Instance_GetSpriteInfo(inst->mask_index, &info);
}

// First moment at or after t: the count when t is beyond the last one.
int32_t MomentAtOrAfter(int32_t timeline, int32_t count, double t)
{
    if (count <= 0)
        return 0;
    // The moments are taken to be in rising time order. With moments at 0, 10 and 20, t = 10 gives
    // 1, t = 10.5 gives 2 and t = 20.5 gives the count, 3.
    if (t > TimeLine_MomentTime(timeline, count - 1))
        return count;
    for (int32_t i = 0; i < count; ++i)
        if (t <= TimeLine_MomentTime(timeline, i))
            return i;
    return count;
}

// Last moment at or before t; -1 when none.
int32_t MomentAtOrBefore(int32_t timeline, int32_t count, double t)
{
    // Searched from the end, so the latest fitting moment wins: with moments at 0, 10 and 20, t =
    // 10 gives 1, t = 9 gives 0 and t = -1 gives -1.
    for (int32_t i = count - 1; i >= 0; --i)
        if (TimeLine_MomentTime(timeline, i) <= t)
            return i;
    return -1;
}

// Position and path position go back together; otherwise a later FollowPath would go on from the
// place already advanced to.
void GoBack(CInstance* inst)
{
    inst->SetPosition(inst->xprevious, inst->yprevious);
    inst->path_position = inst->path_positionprevious;
}
}  // namespace

void HandleStepEvents(int32_t subtype)
{
    Visit(ev_step, subtype, Run_TakePassValue());
}

// Only objects listed for alarm n are walked, so an alarm without a listed event does not count
// down here. All alarms share one pass value: an instance created by alarm 0's event is left out
// of the later alarms too.
void HandleAlarmEvents()
{
    uint64_t pass = Run_TakePassValue();
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n)
        ObjectLists_ForEachInstance(ev_alarm, n, EListWalk::ActiveFor, pass, [&](CInstance* inst) {
            // An alarm of 2 goes to 1 in this pass and to 0 in the next, where it runs. One set to
            // 0 goes to -1 without an event and rests there.
            if (inst->alarm[n] >= 0)
            {
                // Counted down before the event runs, so the event can set its own alarm again and
                // the new value stands.
                --inst->alarm[n];
                if (inst->alarm[n] == 0)
                    PerformInstanceEvent(inst, inst, ev_alarm, n);
            }
        });
}

// Moves each running timeline by its speed and runs the moments it passes. A moment exactly at the
// starting position runs now, one exactly at the new position waits for the next step, so a moment
// on the border between two steps runs once.
void HandleTimelines()
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;
    uint64_t pass = Run_TakePassValue();
    for (CInstance* inst = room->m_Active.first; inst != nullptr;)
    {
        CInstance* next = inst->m_pNext;
        int32_t tl = inst->timeline_index;
        int32_t count = tl >= 0 ? TimeLine_MomentCount(tl) : -1;
        if (inst->IsActiveFor(pass) && inst->timeline_running && inst->timeline_speed != 0.0f && count > 0)
        {
            double position = inst->timeline_position;
            if (inst->timeline_speed > 0.0f)
            {
                // With moments at 0, 10 and 20, position 9 and speed 2, first is 1 and the new
                // position 11 gives end 2, so moment 1 runs. With speed 1 the new position is 10,
                // end is 1 and nothing runs yet.
                int32_t first = MomentAtOrAfter(tl, count, position);
                inst->timeline_position += inst->timeline_speed;
                int32_t end = MomentAtOrAfter(tl, count, inst->timeline_position);
                // The position is already stored, so a moment's code may change it. That does not
                // alter which moments run now, but the loop test below sees the changed value.
                for (int32_t m = first; m < end; ++m)
                    PerformTimelineMoment(inst, inst, tl, m);
                // Wraps only beyond the last moment, not on it: with the last at 20, position 20
                // must still run that moment in the next step. The wrap goes to 0 and drops the
                // overshoot.
                if (inst->timeline_loop &&
                    inst->timeline_position > static_cast<float>(TimeLine_MomentTime(tl, count - 1)))
                    inst->timeline_position = 0.0f;
            }
            else
            {
                // The same walk backwards: from 20 with speed -1, first is 2 and position 19 gives
                // end 1, so moment 2 runs. Going below 0 gives end -1, which lets moment 0 run
                // too.
                int32_t first = MomentAtOrBefore(tl, count, position);
                inst->timeline_position += inst->timeline_speed;
                int32_t end = MomentAtOrBefore(tl, count, inst->timeline_position);
                for (int32_t m = first; m > end; --m)
                    PerformTimelineMoment(inst, inst, tl, m);
                if (inst->timeline_loop && inst->timeline_position < 0.0f)
                    inst->timeline_position = static_cast<float>(TimeLine_MomentTime(tl, count - 1));
            }
        }
        inst = next;
    }
}

// Runs the events of each key in use, then the summary events: subtype 1 when some key had the
// state, subtype 0 when none had. Each visit takes a fresh pass value, so an instance created by
// one visit can take part in the next.
void HandleKeyboardEvents()
{
    bool anyDown = false, anyPressed = false, anyReleased = false;
    // Keys with no state run no event; the next one is looked up again after
    // each key's events, which may have cleared or pressed keys.
    for (int32_t k = IO_NextKeyInUse(8); k <= 255; k = IO_NextKeyInUse(k + 1))
    {
        // All three states are read before the events, so an event that clears the key does not
        // stop this key's other events.
        bool down = IO_KeyDown(k), pressed = IO_KeyPressed(k), released = IO_KeyReleased(k);
        if (down || pressed)
        {
            anyDown = true;
            Visit(ev_keyboard, k, Run_TakePassValue());
        }
        if (pressed)
        {
            anyPressed = true;
            Visit(ev_keypress, k, Run_TakePassValue());
        }
        if (released)
        {
            anyReleased = true;
            Visit(ev_keyrelease, k, Run_TakePassValue());
        }
    }
    Visit(ev_keyboard, anyDown ? 1 : 0, Run_TakePassValue());
    Visit(ev_keypress, anyPressed ? 1 : 0, Run_TakePassValue());
    Visit(ev_keyrelease, anyReleased ? 1 : 0, Run_TakePassValue());
}

void HandleJoystickEvents()
{
    for (int32_t pad = 0; pad < 2; ++pad)
    {
        // A pad's events: left, right, up and down, then buttons 1 to 8 from
        // base + 5. Reading a pad asks the system for every device's state,
        // which costs more than a step of a small game; a pad nobody listens
        // to is not read.
        const int32_t base = pad == 0 ? 16 : 31;
        bool listened = false;
        // Subtype base + 4 belongs to no direction or button and is left out. Pad 0 uses 16 to 19
        // and 21 to 28, pad 1 uses 31 to 34 and 36 to 43.
        for (int32_t subtype = base; subtype <= base + 12 && !listened; ++subtype)
            listened = subtype != base + 4 && ObjectLists_Get(ev_mouse, subtype)->count > 0;
        int32_t x = 0, y = 0;
        uint32_t buttons = 0;
        if (!listened || !IO_ReadJoystick(pad, &x, &y, &buttons))
            continue;
        // Readings from 20000 to 44000 count as the middle and run no direction. The axes are
        // tested separately, so a diagonal runs two events.
        if (x < 20000)
            VisitAllListeners(ev_mouse, base + 0);
        if (x > 44000)
            VisitAllListeners(ev_mouse, base + 1);
        if (y < 20000)
            VisitAllListeners(ev_mouse, base + 2);
        if (y > 44000)
            VisitAllListeners(ev_mouse, base + 3);
        // Bit k - 1 is button k: on pad 0, buttons = 5 has bits 0 and 2 set and runs subtypes 21
        // and 23.
        for (int32_t k = 1; k <= 8; ++k)
            if (buttons & (1u << (k - 1)))
                VisitAllListeners(ev_mouse, base + 4 + k);
    }
}

namespace
{
// Where the last mouse pass saw the mouse: the enter and leave events
// compare against it.
struct SMousePassState
{
    // Before the first pass the mouse counts as having been at 0, 0.
    float x = 0.0f, y = 0.0f;
};
TLayerState<SMousePassState> g_MousePass(EStateLayer::Runner, "mouse pass");
}  // namespace

// Runs the button events, then enter and leave, then the wheel. While the window is not visible
// nothing runs and the remembered position stays, so the next visible pass compares against the
// last one seen.
void HandleMouseEvents()
{
    if (!Window_GetVisible())
        return;
    SMousePassState& last = g_MousePass;
    const float px = last.x, py = last.y;
    last.x = IO_MouseRoomX();
    last.y = IO_MouseRoomY();
    const float mx = last.x, my = last.y;

    bool anyButton = false;
    // Button b runs subtype b - 1 under the mouse and 49 + b for all listeners: 0 and 50 for the
    // first. A click shorter than a step still counts through the pressed state.
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_ButtonDown(b) || IO_ButtonPressed(b))
        {
            anyButton = true;
            VisitUnderMouse(b - 1, mx, my);
            VisitAllListeners(ev_mouse, 49 + b);
        }
    if (!anyButton)
        VisitUnderMouse(3, mx, my);
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_ButtonPressed(b))
        {
            // Pressed runs 4 to 6 under the mouse and 53 to 55 everywhere. Subtype 12 is tied to
            // no button, so two buttons pressed in one step run it twice. The release loop below
            // works alike with 7 to 9, 56 to 58 and 13.
            VisitUnderMouse(3 + b, mx, my);
            VisitAllListeners(ev_mouse, 12);
            VisitAllListeners(ev_mouse, 52 + b);
        }
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_ButtonReleased(b))
        {
            VisitUnderMouse(6 + b, mx, my);
            VisitAllListeners(ev_mouse, 13);
            VisitAllListeners(ev_mouse, 55 + b);
        }
    ObjectLists_ForEachInstance(ev_mouse, 10, EListWalk::ActivePerObject, 0, [&](CInstance* inst) {
        // Both points are tested against the instance where it is now. With a resting mouse the
        // two tests agree, so an instance that moves under it gets neither enter nor leave.
        if (inst->CollisionPoint(mx, my, true) && !inst->CollisionPoint(px, py, true))
            PerformInstanceEvent(inst, inst, ev_mouse, 10);
    });
    ObjectLists_ForEachInstance(ev_mouse, 11, EListWalk::ActivePerObject, 0, [&](CInstance* inst) {
        if (inst->CollisionPoint(px, py, true) && !inst->CollisionPoint(mx, my, true))
            PerformInstanceEvent(inst, inst, ev_mouse, 11);
    });
    if (IO_WheelUp())
        VisitAllListeners(ev_mouse, 60);
    if (IO_WheelDown())
        VisitAllListeners(ev_mouse, 61);
}

void HandleOtherEvents()
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;
    const float W = static_cast<float>(room->m_Width);
    const float H = static_cast<float>(room->m_Height);

    const uint64_t outsidePass = Run_TakePassValue();
    ObjectLists_ForEachInstance(ev_other, ev_other_outside, EListWalk::ActiveFor, outsidePass, [&](CInstance* inst) {
        bool inside;
        if (HasShape(inst))
        {
            inst->RefreshBoundingBox();
            // Touching the edge is still inside: in a room 640 wide, a bbox_left of 640 is inside
            // and 641 is outside.
            inside = inst->bbox_right >= 0 && inst->bbox_left <= W && inst->bbox_bottom >= 0 && inst->bbox_top <= H;
        }
        else
            inside = inst->x >= 0.0f && inst->x <= W && inst->y >= 0.0f && inst->y <= H;
        // The flag keeps the state between steps, so the event runs once on leaving and again only
        // after the instance was seen inside.
        if (inside)
            inst->outside_room = false;
        else if (!inst->outside_room)
        {
            PerformInstanceEvent(inst, inst, ev_other, ev_other_outside);
            inst->outside_room = true;
        }
    });

    const uint64_t boundaryPass = Run_TakePassValue();
    ObjectLists_ForEachInstance(ev_other, ev_other_boundary, EListWalk::ActiveFor, boundaryPass, [&](CInstance* inst) {
        bool inside;
        if (HasShape(inst))
        {
            inst->RefreshBoundingBox();
            // Here the whole box must fit: in a room 640 wide, a box from 630 to 645 runs this
            // event but not the outside one. No flag is kept, so it runs in every pass while this
            // holds.
            inside = inst->bbox_left >= 0 && inst->bbox_right <= W && inst->bbox_top >= 0 && inst->bbox_bottom <= H;
        }
        else
            inside = inst->x >= 0.0f && inst->x <= W && inst->y >= 0.0f && inst->y <= H;
        if (!inside)
            PerformInstanceEvent(inst, inst, ev_other, ev_other_boundary);
    });

    if (!room->m_ViewsEnabled)
        return;
    // Outside view v (40 + v): wholly outside it; boundary of view v
    // (50 + v): not wholly inside it. One pass value for each kind.
    for (int first : {40, 50})
    {
        const bool outsideEvent = first == 40;
        uint64_t pass = Run_TakePassValue();
        for (int v = 0; v < ROOM_VIEWS; ++v)
        {
            const SView& view = *room->m_Views[v];
            if (!view.visible)
                continue;
            const float l = static_cast<float>(view.xview), t = static_cast<float>(view.yview);
            const float r = l + static_cast<float>(view.wview), b = t + static_cast<float>(view.hview);
            ObjectLists_ForEachInstance(ev_other, first + v, EListWalk::ActiveFor, pass, [&](CInstance* inst) {
                bool outside, inside;
                if (HasShape(inst))
                {
                    inst->RefreshBoundingBox();
                    // View 2 uses subtypes 42 and 52. A box across the view's edge is neither
                    // outside nor inside and fits only the boundary event; one wholly outside fits
                    // both.
                    outside = inst->bbox_right < l || inst->bbox_left > r || inst->bbox_bottom < t || inst->bbox_top > b;
                    inside = inst->bbox_left >= l && inst->bbox_right <= r && inst->bbox_top >= t && inst->bbox_bottom <= b;
                }
                else
                {
                    outside = inst->x < l || inst->x > r || inst->y < t || inst->y > b;
                    inside = !outside;
                }
                if (outsideEvent ? outside : !inside)
                    PerformInstanceEvent(inst, inst, ev_other, first + v);
            });
        }
    }
}

// Tests each instance of one object against each of the other, for every listed pair of objects.
// Each pair takes its own pass value, so instances created by one pair's events can take part in
// later pairs.
void HandleCollisionEvents()
{
    int32_t count = 0;
    const SCollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    for (int32_t p = 0; p < count; ++p)
    {
        CObject* a = Object_Get(pairs[p].lower);
        CObject* b = Object_Get(pairs[p].higher);
        if (a == nullptr || b == nullptr)
            continue;
        uint64_t pass = Run_TakePassValue();
        for (SLinkedListNode* n = a->m_Instances.first; n != nullptr;)
        {
            SLinkedListNode* nextI = n->next;
            CInstance* i = n->value;
            if (i != nullptr && i->IsActiveFor(pass))
            {
                for (SLinkedListNode* m = b->m_Instances.first; m != nullptr;)
                {
                    SLinkedListNode* nextJ = m->next;
                    CInstance* j = m->value;
                    // i is tested again for every j, since the events of an earlier j may have
                    // moved it or made it inactive.
                    if (j != nullptr && j->IsActiveFor(pass) && i->IsActiveFor(pass) && i->CollisionInstance(j, true))
                    {
                        // Kept from before the events, so the movement after them still matches
                        // the step back even when an event changes a solid flag. Stepping back
                        // first lets both events see the earlier positions.
                        bool solid = i->solid || j->solid;
                        if (solid)
                        {
                            GoBack(i);
                            GoBack(j);
                        }
                        PerformEvent(i, j, i->object_index, ev_collision, j->object_index);
                        PerformEvent(j, i, j->object_index, ev_collision, i->object_index);
                        if (solid)
                        {
                            // The movement is made again with the speeds the events left. Say i
                            // came from x 90 with hspeed 5 and met a wall: an event setting hspeed
                            // to -5 leaves it at 85, while an unchanged 5 gives 95, which overlaps
                            // again and goes back to 90.
                            i->FollowPath();
                            j->FollowPath();
                            i->SetPosition(static_cast<float>(static_cast<double>(i->x) + i->hspeed),
                                           static_cast<float>(static_cast<double>(i->y) + i->vspeed));
                            j->SetPosition(static_cast<float>(static_cast<double>(j->x) + j->hspeed),
                                           static_cast<float>(static_cast<double>(j->y) + j->vspeed));
                            if (i->CollisionInstance(j, true))
                            {
                                GoBack(i);
                                GoBack(j);
                            }
                        }
                    }
                    m = nextJ;
                }
            }
            n = nextI;
        }
    }
}

void HandleAsyncEvent(int32_t subtype)
{
    // Only the listed subtypes reach the instances; others, such as 65, 66 and 68, are dropped.
    switch (subtype)
    {
    case 60: case 61: case 62: case 63: case 64: case 67: case 69: case 70: case 71:
        Visit(ev_other, subtype, Run_TakePassValue());
        break;
    default:
        break;
    }
}

void HandleAsyncEvents()
{
    Zudo_RunQueuedCallbacks();
    HTTP_ProcessCompleted(&HandleAsyncEvent);
}
