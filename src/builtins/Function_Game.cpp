// The "Game.." group: instances, rooms and the game, then motion, places,
// paths, planners and collision queries. Bodies convert their arguments and
// call the instance commands of the running room.
#include <cmath>

#include "builtins/Builtins.h"
#include "builtins/Function_Frame.h"
#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/Random/Random.h"
#include "core/State/State.h"
#include "core/Time/Timer.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Save/GameSave.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Motion/Motion_Grid.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Transition/Transition.h"
#include "script/Function/Function_Find.h"

namespace
{
constexpr int32_t kSelf = -1;
constexpr int32_t kOther = -2;
// Distance reported when there is nothing to measure to. It is a large finite number, so a
// script's "closer than" test simply fails, and it also serves as the starting value of the
// minimum in F_DistanceToObject.
constexpr double kFarAway = 1000000.0;

// Accepts null, so the result of Instance_Find, self or other can be passed in directly. Both
// flags have to be clear: a marked instance is not live even when it was never deactivated.
bool Live(const CInstance* inst)
{
    return inst && !inst->marked && !inst->deactivated;
}

// Turns the null of an unsuccessful query into the number scripts compare with, since a result can
// only carry a real here.
int32_t IdOrNoone(const CInstance* inst)
{
    return inst ? inst->id : INSTANCE_NOONE;
}

// Visits the object's inclusive list until visit returns true; the walk ends
// at the first node without an instance.
template <typename Visit>
CInstance* ForObject(int32_t objectIndex, Visit visit)
{
    CObject* object = Object_Get(objectIndex);
    // An unknown index gives the same null as a list without a match, so callers need no separate
    // check.
    if (!object)
        return nullptr;
    for (SLinkedListNode* node = object->m_AllInstances.first; node && node->value;)
    {
        // Read before the visit, so the walk does not depend on the current node afterwards. A
        // visit may unlink its own instance, but must not remove the one that follows.
        SLinkedListNode* next = node->next;
        if (visit(node->value))
            return node->value;
        node = next;
    }
    return nullptr;
}

// Works like ForObject, but over the list of active instances. It filters nothing itself: a visit
// that cares about the flags has to test them, as Compiled_InstanceExists does by passing Live.
template <typename Visit>
CInstance* ForActive(Visit visit)
{
    for (CInstance* inst = Instance_ActiveList()->first; inst;)
    {
        // Saved ahead of the visit for the same reason as in ForObject.
        CInstance* next = inst->m_pNext;
        if (visit(inst))
            return inst;
        inst = next;
    }
    return nullptr;
}

// -1 and -2 become the ids of self and other when those are present.
int32_t TranslateSelfOther(int32_t target, CInstance* self, CInstance* other)
{
    if (target == kSelf && self)
        return self->id;
    if (target == kOther && other)
        return other->id;
    // Every other target passes through unchanged, and so do -1 and -2 when the instance they
    // stand for is null.
    return target;
}

// Can be null when no room is running, so the callers test the result before they read the room's
// size or add an instance.
CRoom* RunningRoom()
{
    return g_RunState.currentRoom;
}

// One valid index of the two is enough, and 0 is valid. Without either, callers work from the
// position alone and leave the bounding box out.
bool HasShape(const CInstance* inst)
{
    return inst->sprite_index >= 0 || inst->mask_index >= 0;
}

// ---- the collection list and the region of the region built-ins ----
struct SActivationState
{
    // Kept between calls: each collection sets the count to 0 and fills the same array again. A
    // returned pointer therefore describes only the latest collection.
    SInstanceArray collected;
    // Edges as SetRegion computes them, not a position and a size.
    float left = 0, top = 0, right = 0, bottom = 0;
    // Chooses the side to act on: true for instances in the region, false for those outside it.
    bool inside = false;
    void Reset()
    {
        // The array has to be freed before the assignment below replaces the pointer with the
        // default one; the other way round the memory would be lost.
        MEM_FREE(collected.items);
        *this = SActivationState{};
    }
};
// One state for all the region built-ins. The collection callbacks are plain function pointers and
// cannot carry a region with them, so SetRegion leaves it here for OutsideRegion to read.
TLayerState<SActivationState> g_Activation(EStateLayer::Builtins, "activation");

// Live instances of the active list, then of the deactivated list (each
// walk sees the flags as they are now).
SInstanceArray* CollectActive(void (*callback)(CInstance*))
{
    // With a callback the returned list stays empty, because the instances are handled during the
    // walk. With null they are only gathered, and the caller changes them after the walk has
    // finished.
    g_Activation.collected.count = 0;
    // The flag decides, not the list an instance is on, so both lists are searched.
    for (InstanceList* list : {Instance_ActiveList(), Instance_DeactivatedList()})
        for (CInstance* inst = list->first; inst; inst = inst->m_pNext)
            if (!inst->marked && !inst->deactivated)
            {
                if (callback)
                    callback(inst);
                else
                    InstanceList_AddUnique(&g_Activation.collected, inst);
            }
    return &g_Activation.collected;
}

// The mirror of CollectActive for instances whose deactivated flag is set. Both fill the same
// array, so calling one discards what the other returned.
SInstanceArray* CollectDeactivated(void (*callback)(CInstance*))
{
    g_Activation.collected.count = 0;
    for (InstanceList* list : {Instance_ActiveList(), Instance_DeactivatedList()})
        for (CInstance* inst = list->first; inst; inst = inst->m_pNext)
            if (!inst->marked && inst->deactivated)
            {
                if (callback)
                    callback(inst);
                else
                    InstanceList_AddUnique(&g_Activation.collected, inst);
            }
    return &g_Activation.collected;
}

void Deactivate(CInstance* inst)
{
    Instance_SetDeactivated(inst, true);
}
void Activate(CInstance* inst)
{
    Instance_SetDeactivated(inst, false);
}

// An instance with a shape is outside only when its whole box lies beyond one edge; touching or
// overlapping the edge counts as in. With a region from 100 to 300 across, a box whose right side
// is 99 is outside, while one ending at 100 is not.
bool OutsideRegion(CInstance* inst)
{
    const SActivationState& r = g_Activation;
    if (HasShape(inst))
    {
        // Brings the box up to date before its sides are read, as the position may have changed
        // since it was last computed.
        inst->RefreshBoundingBox();
        return r.left > static_cast<float>(inst->bbox_right) || static_cast<float>(inst->bbox_left) > r.right ||
               r.top > static_cast<float>(inst->bbox_bottom) || static_cast<float>(inst->bbox_top) > r.bottom;
    }
    // Without a shape the position is tested as a single point, and a point on an edge is in the
    // region.
    return r.left > inst->x || inst->x > r.right || r.top > inst->y || inst->y > r.bottom;
}

void DeactivateIfInRegion(CInstance* inst)
{
    // The inequality covers both modes. With inside true, an instance in the region gives false !=
    // true and is deactivated; with inside false, one outside gives true != false and is
    // deactivated too. The other two combinations compare equal and are left alone.
    if (Live(inst) && OutsideRegion(inst) != g_Activation.inside)
        Deactivate(inst);
}
void ActivateIfInRegion(CInstance* inst)
{
    // Uses the same region test as DeactivateIfInRegion, applied to instances that are deactivated
    // and not marked.
    if (!inst->marked && inst->deactivated && OutsideRegion(inst) != g_Activation.inside)
        Activate(inst);
}

// Has to run before the collection whose callbacks read the region. Arguments 2 and 3 are a width
// and a height: 100, 50, 200, 100 gives the edges left 100, top 50, right 300 and bottom 150.
void SetRegion(const SValue* args)
{
    float x = Arg_Float(args, 0), y = Arg_Float(args, 1);
    g_Activation.left = x;
    g_Activation.top = y;
    g_Activation.right = x + Arg_Float(args, 2);
    g_Activation.bottom = y + Arg_Float(args, 3);
    g_Activation.inside = Arg_Bool(args, 4);
}

void DeactivateAll(CInstance* self, bool notMe)
{
    // Gathered first and changed afterwards, so no flag is switched while the instance lists are
    // being walked.
    SInstanceArray* list = CollectActive(nullptr);
    // The flags are tested again for each entry, as they may have changed since the list was
    // gathered.
    for (int32_t i = 0; i < list->count; ++i)
        if (Live(list->items[i]))
            Deactivate(list->items[i]);
    // With notMe, self is not skipped in the loop but switched off with the others and then on
    // again. A marked self is left as it is.
    if (self && notMe && !self->marked)
        Activate(self);
}

void ActivateAll()
{
    // Like DeactivateAll, this gathers before it changes anything. Marked instances are never
    // brought back.
    SInstanceArray* list = CollectDeactivated(nullptr);
    for (int32_t i = 0; i < list->count; ++i)
        if (!list->items[i]->marked && list->items[i]->deactivated)
            Activate(list->items[i]);
}

// The instance's own index is compared first, which needs no object pointer. The ancestor test
// does, so an instance whose object is null can match only by its exact index.
bool IsOrDescends(const CInstance* inst, int32_t objectIndex)
{
    return inst->object_index == objectIndex || (inst->object && inst->object->HasAncestor(objectIndex));
}

// A live instance on the activation list whose own object is that one: it
// was reactivated in this pass and is not back in its object's lists yet.
bool ActivationList_HasLiveOfObject(int32_t objectIndex)
{
    SInstanceArray* list = Instance_Activations();
    for (int32_t i = 0; i < list->count; ++i)
        if (Live(list->items[i]) && list->items[i]->object_index == objectIndex)
            return true;
    return false;
}

// ---- distances ----
double BoxDistance(CInstance* a, CInstance* self)
{
    // Null, self and instances that are not live all count as far away. Visitors can therefore
    // pass in whatever they meet, since such a result never beats a real distance.
    if (!a || a == self || a->marked || a->deactivated)
        return kFarAway;
    a->RefreshBoundingBox();
    self->RefreshBoundingBox();
    // An axis on which the boxes overlap keeps 0, so overlapping boxes are at distance 0. The sign
    // of a gap is lost in the square: gaps of -3 and 4 give 5. 64 bits are needed because a gap of
    // 50000 squared is 2500000000, more than an int32_t holds.
    int64_t dx = 0, dy = 0;
    if (a->bbox_right < self->bbox_left)
        dx = static_cast<int64_t>(a->bbox_right) - self->bbox_left;
    else if (self->bbox_right < a->bbox_left)
        dx = static_cast<int64_t>(a->bbox_left) - self->bbox_right;
    if (a->bbox_bottom < self->bbox_top)
        dy = static_cast<int64_t>(a->bbox_bottom) - self->bbox_top;
    else if (self->bbox_bottom < a->bbox_top)
        dy = static_cast<int64_t>(a->bbox_top) - self->bbox_bottom;
    // Narrowed to float before it is returned as double, so the result has single precision like
    // the minimum it is compared with.
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// ================= instances =================

void F_InstanceFind(FUNCTION_ARGS)
{
    // Both arguments are truncated, while instance_number rounds its object: 1.9 means 1 here and
    // 2 there.
    Result_Real(result, IdOrNoone(Command_InstanceFind(Arg_Trunc(args, 0), Arg_Trunc(args, 1))));
}

void F_InstanceExists(FUNCTION_ARGS)
{
    Result_Real(result, Compiled_InstanceExists(self, other, Arg_Trunc(args, 0)));
}

void F_InstanceNumber(FUNCTION_ARGS)
{
    int32_t obj = Arg_Round(args, 0);
    // Self and other are single instances, so the count is 1 or 0 by their flags and the command
    // is not asked.
    if (obj == kSelf || obj == kOther)
    {
        CInstance* inst = obj == kSelf ? self : other;
        Result_Real(result, Live(inst) ? 1 : 0);
        return;
    }
    Result_Real(result, Command_InstanceNumber(obj));
}

void F_InstancePosition(FUNCTION_ARGS)
{
    Result_Real(result, IdOrNoone(Command_InstancePosition(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Trunc(args, 2))));
}

void F_InstanceNearest(FUNCTION_ARGS)
{
    Result_Real(result, IdOrNoone(Command_InstanceNearest(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Trunc(args, 2))));
}

void F_InstanceFurthest(FUNCTION_ARGS)
{
    Result_Real(result,
                IdOrNoone(Command_InstanceFurthest(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Trunc(args, 2))));
}

void F_InstancePlace(FUNCTION_ARGS)
{
    // Set before the test of self; otherwise a call without self would return the caller's 0,
    // which reads as an answer other than "none".
    Result_Real(result, INSTANCE_NOONE);
    if (!self)
        return;
    Result_Real(result,
                IdOrNoone(Command_InstancePlace(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Trunc(args, 2))));
}

void F_InstanceCreate(FUNCTION_ARGS)
{
    // The answer for an illegal type. Compiled_InstanceCreate gives the same -1 when no instance
    // could be made.
    Result_Real(result, -1);
    // Text in any of the three arguments is reported before anything is converted or created. The
    // argc bound keeps the loop within the values that were passed.
    for (int32_t i = 0; i < 3 && i < argc; ++i)
        if (SValue_IsString(&args[i]))
        {
            Code_Error_ShowRuntime("instance_create( ) error: Illegal type", false);
            return;
        }
    Result_Real(result, Compiled_InstanceCreate(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Trunc(args, 2)));
}

void F_InstanceCopy(FUNCTION_ARGS)
{
    CRoom* room = RunningRoom();
    // Nothing is copied without self and a running room, and the result stays at the caller's 0.
    if (!self || !room)
        return;
    // The room makes a regular new instance first, which supplies the fresh id; its fields are
    // then overwritten from self.
    CInstance* copy = room->AddInstance(self->x, self->y, self->object_index);
    if (!copy)
        return;
    // Saved now because CopyFrom overwrites it.
    int32_t id = copy->id;
    // The copy takes every field, its id too, so the new id is put back.
    Instance_RemoveFromIdTable(copy);
    copy->CopyFrom(self, true);
    copy->id = id;
    // Added back only after the new id is in place, so the copy is not filed under the id of its
    // source.
    Instance_AddToIdTable(copy);
    // The argument is narrowed to float before the comparison, unlike in Arg_Bool. A value such as
    // 0.49999999 rounds to 0.5 and counts as true here, though it is false there.
    if (static_cast<float>(Arg_Real(args, 0)) >= 0.5f)
    {
        // The copy acts as both self and other in its create event. Without the event, create_done
        // keeps the value that CopyFrom left.
        PerformInstanceEvent(copy, copy, ev_create, 0);
        copy->create_done = true;
    }
    Result_Real(result, id);
}

void F_InstanceChange(FUNCTION_ARGS)
{
    if (self)
        Compiled_InstanceChange(self, Arg_Trunc(args, 0), Arg_Bool(args, 1));
}

void F_InstanceDestroy(FUNCTION_ARGS)
{
    // Passed without a test, because Compiled_InstanceDestroy ignores a null self.
    Compiled_InstanceDestroy(self);
}

void F_InstanceSprite(FUNCTION_ARGS)
{
    if (self)
        Command_SetSprite(self, Arg_Trunc(args, 0));
}

void F_PositionEmpty(FUNCTION_ARGS)
{
    // The test is made against every instance and then inverted: a single hit means the place is
    // not empty.
    Result_Real(result, Command_PositionMeeting(Arg_Float(args, 0), Arg_Float(args, 1), INSTANCE_ALL) ? 0 : 1);
}

void F_PositionMeeting(FUNCTION_ARGS)
{
    // The command receives neither self nor other, so -1 and -2 have to become ids before the
    // call.
    int32_t target = TranslateSelfOther(Arg_Trunc(args, 2), self, other);
    Result_Real(result, Command_PositionMeeting(Arg_Float(args, 0), Arg_Float(args, 1), target) ? 1 : 0);
}

void F_PositionDestroy(FUNCTION_ARGS)
{
    Command_PositionDestroy(Arg_Float(args, 0), Arg_Float(args, 1));
}

void F_PositionChange(FUNCTION_ARGS)
{
    Command_PositionChange(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Trunc(args, 2), Arg_Bool(args, 3));
}

// ---- activation ----

void F_InstanceDeactivateAll(FUNCTION_ARGS)
{
    DeactivateAll(self, Arg_Bool(args, 0));
}

void F_InstanceDeactivateObject(FUNCTION_ARGS)
{
    // The target is sorted in steps: self or other, then all, then ids from INSTANCE_ID_BASE
    // upward, and what remains is an object index. The last step relies on the earlier ones having
    // returned.
    int32_t obj = Arg_Round(args, 0);
    if (obj == kSelf || obj == kOther)
    {
        CInstance* inst = obj == kSelf ? self : other;
        if (inst)
            Deactivate(inst);
        return;
    }
    if (obj == INSTANCE_ALL)
    {
        // False means self is deactivated together with the rest.
        DeactivateAll(self, false);
        return;
    }
    if (obj >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(obj);
        // Live also covers an id that finds no instance.
        if (Live(inst))
            Deactivate(inst);
        return;
    }
    if (!Object_Exists(obj))
        return;
    // Descendants are included: an instance counts when its object is obj itself or has obj among
    // its ancestors.
    SInstanceArray* list = CollectActive(nullptr);
    for (int32_t i = 0; i < list->count; ++i)
        if (Live(list->items[i]) && IsOrDescends(list->items[i], obj))
            Deactivate(list->items[i]);
}

void F_InstanceDeactivateRegion(FUNCTION_ARGS)
{
    // The region must be set first, since DeactivateIfInRegion reads it for each instance it is
    // given.
    SetRegion(args);
    CollectActive(DeactivateIfInRegion);
    // Self takes part in the pass like any other instance and is put back afterwards when argument
    // 5 is 0.5 or more. If the pass left it active, nothing happens.
    if (self && static_cast<float>(Arg_Real(args, 5)) >= 0.5f && !self->marked && self->deactivated)
        Activate(self);
}

void F_InstanceActivateAll(FUNCTION_ARGS)
{
    ActivateAll();
}

void F_InstanceActivateObject(FUNCTION_ARGS)
{
    // Sorts its target in the same order as F_InstanceDeactivateObject.
    int32_t obj = Arg_Round(args, 0);
    if (obj == kSelf || obj == kOther)
    {
        CInstance* inst = obj == kSelf ? self : other;
        if (inst && !inst->marked)
            Activate(inst);
        return;
    }
    if (obj == INSTANCE_ALL)
    {
        ActivateAll();
        return;
    }
    if (obj >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(obj);
        if (inst && !inst->marked && inst->deactivated)
            Activate(inst);
        return;
    }
    // The collection has already picked unmarked, deactivated instances, so only the ancestry is
    // left to test.
    SInstanceArray* list = CollectDeactivated(nullptr);
    for (int32_t i = 0; i < list->count; ++i)
        if (IsOrDescends(list->items[i], obj))
            Activate(list->items[i]);
}

void F_InstanceActivateRegion(FUNCTION_ARGS)
{
    // Same order as for deactivation. There is no argument for self here, as activating can only
    // bring instances back.
    SetRegion(args);
    CollectDeactivated(ActivateIfInRegion);
}

// ================= rooms and the game =================

void F_RoomGoto(FUNCTION_ARGS)
{
    Command_RoomGoto(Arg_Round(args, 0));
}
void F_RoomGotoPrevious(FUNCTION_ARGS)
{
    Command_RoomGotoPrevious();
}
void F_RoomGotoNext(FUNCTION_ARGS)
{
    Command_RoomGotoNext();
}

void F_RoomPrevious(FUNCTION_ARGS)
{
    int32_t room = Arg_Round(args, 0);
    // The order of the tests matters: Room_Previous is asked only for a room that exists and is
    // not the first. Every other case answers -1.
    Result_Real(result, (Room_Exists(room) && room != Room_First()) ? Room_Previous(room) : -1);
}

void F_RoomNext(FUNCTION_ARGS)
{
    int32_t room = Arg_Round(args, 0);
    // The counterpart for the other end: the last room and unknown rooms answer -1.
    Result_Real(result, (Room_Exists(room) && room != Room_Last()) ? Room_Next(room) : -1);
}

void F_RoomRestart(FUNCTION_ARGS)
{
    Command_RoomRestart();
}
void F_GameEnd(FUNCTION_ARGS)
{
    Command_GameEnd();
}
void F_GameRestart(FUNCTION_ARGS)
{
    Compiled_GameRestart();
}

void F_GameLoad(FUNCTION_ARGS)
{
    // The result is -1 whether or not a load is requested, so a script cannot read success from
    // it. The save and buffer bodies below answer the same way.
    Result_Real(result, -1);
    // A value that is not text is ignored without a message.
    if (argc == 1 && SValue_IsString(&args[0]))
        GameLoad_QueueFile(SValue_AsText(&args[0]));
}
void F_GameSave(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc == 1 && SValue_IsString(&args[0]))
        GameSave_ToFile(SValue_AsText(&args[0]));
}
void F_GameSaveBuffer(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    // Buffers are given by number, so this form accepts a real where the file form accepts text.
    if (argc == 1 && SValue_IsReal(&args[0]))
        GameSave_ToBuffer(Arg_Round(args, 0));
}
void F_GameLoadBuffer(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc == 1 && SValue_IsReal(&args[0]))
        GameLoad_QueueBuffer(Arg_Round(args, 0));
}

void F_TransitionDefine(FUNCTION_ARGS)
{
    const char* name = SValue_AsText(&args[1]);
    int32_t id;
    // The id is looked up only to learn whether a function of that name exists and is not used
    // further. An unknown name ends the expression, so no transition is defined and the result is
    // 0.
    bool ok = Code_Function_Find(name, &id) && Transition_Define(Arg_Round(args, 0), name);
    Result_Real(result, ok ? 1 : 0);
}

void F_TransitionExists(FUNCTION_ARGS)
{
    Result_Real(result, TransFunctionExists(Arg_Round(args, 0)) ? 1 : 0);
}

void F_Sleep(FUNCTION_ARGS)
{
    // Scaled before rounding, so fractions of the argument count: 1.5 becomes 1500 instead of
    // being rounded to 2 first.
    int32_t us = Real_RoundToInt32(Arg_Real(args, 0) * 1000.0);
    Timer_Sleep(us);
}

// ================= motion and places =================

void F_PlaceFree(FUNCTION_ARGS)
{
    // No test of self is needed: Compiled_PlaceFree answers 0 for null.
    Result_Real(result, Compiled_PlaceFree(self, Arg_Float(args, 0), Arg_Float(args, 1)));
}

void F_PlaceEmpty(FUNCTION_ARGS)
{
    // Without self the result stays 0, the same answer as for an occupied place.
    if (self)
        Result_Real(result, Command_PlaceEmpty(self, Arg_Float(args, 0), Arg_Float(args, 1)) ? 1 : 0);
}

void F_PlaceMeeting(FUNCTION_ARGS)
{
    if (!self)
        return;
    int32_t target = TranslateSelfOther(Arg_Round(args, 2), self, other);
    Result_Real(result, Command_PlaceMeeting(self, target, Arg_Float(args, 0), Arg_Float(args, 1)) ? 1 : 0);
}

// Within 0.001 of the nearest multiple of the snap.
bool OnGrid(double v, double snap)
{
    // The snap must be above 0, which F_PlaceSnapped checks. With a snap of 16, 47.9995 is nearest
    // to 48 and 0.0005 away, so it is on the grid; 47.9 is 0.1 away and is not.
    double nearest = std::nearbyint(v / snap) * snap;
    return std::fabs(v - nearest) < 0.001;
}

void F_PlaceSnapped(FUNCTION_ARGS)
{
    if (!self)
        return;
    double hsnap = Arg_Real(args, 0), vsnap = Arg_Real(args, 1);
    // A snap of 0 or less leaves that axis unchecked. A miss on x returns at once with the
    // caller's 0.
    if (hsnap > 0 && !OnGrid(self->x, hsnap))
        return;
    if (vsnap > 0)
    {
        Result_Real(result, OnGrid(self->y, vsnap) ? 1 : 0);
        return;
    }
    // Reached when x has passed or was not checked and there is no vertical snap, so a call with
    // both snaps at 0 answers 1.
    Result_Real(result, 1);
}

int32_t RandomIn(int32_t low, int32_t high)
{
    // Subtracted in 64 bits, because the difference between two int32_t values may not fit in one.
    int64_t span = static_cast<int64_t>(high) - low;
    if (span < 0)
        span = -span;
    // An empty span, or one too wide for the int32_t that Random_Int is given, returns low without
    // drawing a random number.
    if (span == 0 || span > INT32_MAX)
        return low;
    return low + Random_Int(static_cast<int32_t>(span));
}

void F_MoveRandom(FUNCTION_ARGS)
{
    CRoom* room = RunningRoom();
    if (!self || !room)
        return;
    int32_t hsnap = Arg_Round(args, 0), vsnap = Arg_Round(args, 1);
    // The range for an instance without a shape: its position may fall anywhere in the room.
    int32_t xmin = 0, xmax = room->m_Width, ymin = 0, ymax = room->m_Height;
    if (HasShape(self))
    {
        self->RefreshBoundingBox();
        // With a shape the range is shifted so that the whole box fits in the room, not just the
        // position. For x 100, a box from 92 to 107 and a room 640 wide, xmin is 8 and xmax is 640
        // + 100 - 107 = 633.
        xmin = Real_RoundToInt32(self->x - self->bbox_left);
        xmax = Real_RoundToInt32(room->m_Width + self->x - self->bbox_right);
        ymin = Real_RoundToInt32(self->y - self->bbox_top);
        ymax = Real_RoundToInt32(room->m_Height + self->y - self->bbox_bottom);
    }
    // A crowded room may offer no free place, so the search gives up after 100 tries and the
    // instance stays where it was. Each try draws x before y; changing that order changes the
    // positions a given random sequence leads to.
    for (int32_t attempt = 0; attempt < 100; ++attempt)
    {
        float x = static_cast<float>(RandomIn(xmin, xmax));
        // Snapping goes down to a multiple of the snap: 75 with a snap of 32 becomes 64. A snap of
        // 0 or less skips this and avoids a division by zero.
        if (hsnap > 0)
            x = static_cast<float>(hsnap) * std::floor(x / static_cast<float>(hsnap));
        float y = static_cast<float>(RandomIn(ymin, ymax));
        if (vsnap > 0)
            y = static_cast<float>(vsnap) * std::floor(y / static_cast<float>(vsnap));
        // Tested after snapping, so the place that was checked is exactly the one the instance
        // moves to.
        if (Command_PlaceFree(self, x, y))
        {
            self->SetPosition(x, y);
            return;
        }
    }
}

void F_MoveSnap(FUNCTION_ARGS)
{
    if (self)
        Command_MoveSnap(self, Arg_Float(args, 0), Arg_Float(args, 1));
}

void F_MoveTowardsPoint(FUNCTION_ARGS)
{
    if (self)
        Command_MoveTowardsPoint(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

void F_MoveContact(FUNCTION_ARGS)
{
    if (!self)
        return;
    float dir = Arg_Float(args, 0);
    // The current position decides the direction of work: from a free place the instance moves up
    // to contact, from an occupied one it is moved out.
    if (Command_PlaceFree(self, self->x, self->y))
        Command_MoveContact(self, dir, -1, false);
    else
        Command_MoveOutside(self, dir, -1, false);
}

void F_MoveContactSolid(FUNCTION_ARGS)
{
    // The final flag is all that separates this body from F_MoveContactAll. The outside and bounce
    // pairs differ in the same way.
    if (self)
        Command_MoveContact(self, Arg_Float(args, 0), Arg_Float(args, 1), false);
}
void F_MoveContactAll(FUNCTION_ARGS)
{
    if (self)
        Command_MoveContact(self, Arg_Float(args, 0), Arg_Float(args, 1), true);
}
void F_MoveOutsideSolid(FUNCTION_ARGS)
{
    if (self)
        Command_MoveOutside(self, Arg_Float(args, 0), Arg_Float(args, 1), false);
}
void F_MoveOutsideAll(FUNCTION_ARGS)
{
    if (self)
        Command_MoveOutside(self, Arg_Float(args, 0), Arg_Float(args, 1), true);
}
void F_MoveBounceSolid(FUNCTION_ARGS)
{
    if (self)
        Command_MoveBounce(self, Arg_Bool(args, 0), false);
}
void F_MoveBounceAll(FUNCTION_ARGS)
{
    if (self)
        Command_MoveBounce(self, Arg_Bool(args, 0), true);
}

void F_MoveWrap(FUNCTION_ARGS)
{
    CRoom* room = RunningRoom();
    if (!self || !room)
        return;
    // The margin lets an instance go past an edge before it wraps, and it reappears within the
    // margin on the other side. With width 640 and margin 16, x -20 becomes 652 and x 660 becomes
    // -12.
    double margin = Arg_Real(args, 2);
    double width = room->m_Width, height = room->m_Height;
    if (Arg_Bool(args, 0))
    {
        double x = self->x;
        if (x < -margin)
            x = width + x + 2 * margin;
        // This cannot undo the step above: a value that started below -margin ends below width +
        // margin.
        if (x > width + margin)
            x = x - width - 2 * margin;
        // Each axis sets the position on its own and passes the other coordinate as it stands, so
        // either one can wrap alone.
        self->SetPosition(static_cast<float>(x), self->y);
    }
    if (Arg_Bool(args, 1))
    {
        double y = self->y;
        if (y < -margin)
            y = height + y + 2 * margin;
        if (y > height + margin)
            y = y - height - 2 * margin;
        self->SetPosition(self->x, static_cast<float>(y));
    }
}

void F_MotionSet(FUNCTION_ARGS)
{
    if (!self)
        return;
    self->SetDirection(Arg_Float(args, 0));
    self->SetSpeed(Arg_Float(args, 1));
}

void F_MotionAdd(FUNCTION_ARGS)
{
    if (self)
        self->AddMotion(Arg_Float(args, 0), Arg_Float(args, 1));
}

void F_DistanceToPoint(FUNCTION_ARGS)
{
    if (!self)
        return;
    // The distance is measured from the box, so its sides must be current before they are compared
    // with the point.
    self->RefreshBoundingBox();
    double x = Arg_Real(args, 0), y = Arg_Real(args, 1);
    // An axis on which the point lies within the box keeps 0, so a point inside the box is at
    // distance 0. A point 3 to the right of the box and 4 below it is at distance 5.
    double dx = 0, dy = 0;
    if (x < self->bbox_left)
        dx = x - self->bbox_left;
    else if (x > self->bbox_right)
        dx = x - self->bbox_right;
    if (y < self->bbox_top)
        dy = y - self->bbox_top;
    else if (y > self->bbox_bottom)
        dy = y - self->bbox_bottom;
    Result_Real(result, std::sqrt(dx * dx + dy * dy));
}

void F_DistanceToObject(FUNCTION_ARGS)
{
    // The answer when there is no self to measure from.
    Result_Real(result, kFarAway);
    if (!self)
        return;
    int32_t obj = Arg_Trunc(args, 0);
    float best = static_cast<float>(kFarAway);
    // Always returns false, so the walk goes through the whole list and best ends up as the
    // smallest distance. BoxDistance deals with self and with instances that are not live.
    auto nearer = [&best, self](CInstance* inst) {
        float d = static_cast<float>(BoxDistance(inst, self));
        if (d < best)
            best = d;
        return false;
    };
    // A null other needs no test here, as BoxDistance answers kFarAway for it.
    if (obj == kOther)
        best = static_cast<float>(std::fmin(kFarAway, BoxDistance(other, self)));
    else if (obj == INSTANCE_ALL)
        ForActive(nearer);
    else if (obj >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(obj);
        if (Live(inst))
            best = static_cast<float>(BoxDistance(inst, self));
    }
    else
        ForObject(obj, nearer);
    Result_Real(result, best);
}

// ---- paths and planners ----

void F_PathStart(FUNCTION_ARGS)
{
    // The arguments change places on the way: argument 3 is inverted, so a value below 0.5 is
    // passed as true, and argument 2 goes last.
    if (self)
        self->StartPath(Arg_Round(args, 0), Arg_Float(args, 1), 1.0f, 0.0f, Arg_Float(args, 3) < 0.5f,
                        Arg_Round(args, 2));
}

void F_PathEnd(FUNCTION_ARGS)
{
    // Ending a path uses the same call as starting one, with path -1 and speed 0.
    if (self)
        self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// The path argument of the planners; reports a path that does not exist.
bool PlannerPath(const SValue* args, int32_t i, CPath** path)
{
    *path = Path_Data(Arg_Round(args, i));
    // On false the planner is not run and the script's result stays 0. The message is shown here,
    // so callers add none of their own.
    if (*path)
        return true;
    Code_Error_ShowRuntime("Trying to assign to a non-existing path.", false);
    return false;
}

void F_MpLinearStep(FUNCTION_ARGS)
{
    // The plain form tests against all instances and lets the script set the last flag. The object
    // form below takes its target from argument 3 instead and fixes that flag to true. The other
    // planner pairs are split in the same way.
    if (self)
        Result_Real(result, Motion_LinearStep(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                              INSTANCE_ALL, Arg_Bool(args, 3)));
}
void F_MpLinearStepObject(FUNCTION_ARGS)
{
    if (self)
        Result_Real(result, Motion_LinearStep(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                              Arg_Round(args, 3), true));
}
void F_MpPotentialStep(FUNCTION_ARGS)
{
    if (self)
        Result_Real(result, Motion_PotentialStep(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                                 INSTANCE_ALL, Arg_Bool(args, 3)));
}
void F_MpPotentialStepObject(FUNCTION_ARGS)
{
    if (self)
        Result_Real(result, Motion_PotentialStep(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                                 Arg_Round(args, 3), true));
}
void F_MpPotentialSettings(FUNCTION_ARGS)
{
    Motion_PotentialSettings(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Bool(args, 3));
}
void F_MpLinearPath(FUNCTION_ARGS)
{
    CPath* path;
    // Self is tested first, so a call without self ends quietly and does not report a missing
    // path.
    if (self && PlannerPath(args, 0, &path))
        Result_Real(result, Motion_LinearPath(self, path, Arg_Float(args, 1), Arg_Float(args, 2),
                                              Arg_Float(args, 3), INSTANCE_ALL, Arg_Bool(args, 4)));
}
void F_MpLinearPathObject(FUNCTION_ARGS)
{
    CPath* path;
    if (self && PlannerPath(args, 0, &path))
        Result_Real(result, Motion_LinearPath(self, path, Arg_Float(args, 1), Arg_Float(args, 2),
                                              Arg_Float(args, 3), Arg_Round(args, 4), true));
}
void F_MpPotentialPath(FUNCTION_ARGS)
{
    CPath* path;
    if (self && PlannerPath(args, 0, &path))
        Result_Real(result, Motion_PotentialPath(self, path, Arg_Float(args, 1), Arg_Float(args, 2),
                                                 Arg_Float(args, 3), Arg_Float(args, 4), INSTANCE_ALL,
                                                 Arg_Bool(args, 5)));
}
void F_MpPotentialPathObject(FUNCTION_ARGS)
{
    CPath* path;
    if (self && PlannerPath(args, 0, &path))
        Result_Real(result, Motion_PotentialPath(self, path, Arg_Float(args, 1), Arg_Float(args, 2),
                                                 Arg_Float(args, 3), Arg_Float(args, 4), Arg_Round(args, 5), true));
}

void F_MpGridCreate(FUNCTION_ARGS)
{
    Result_Real(result, MPGrid_Create(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3),
                                      Arg_Round(args, 4), Arg_Round(args, 5)));
}
void F_MpGridDestroy(FUNCTION_ARGS)
{
    MPGrid_Destroy(Arg_Round(args, 0));
}
void F_MpGridClearAll(FUNCTION_ARGS)
{
    MPGrid_ClearAll(Arg_Round(args, 0));
}
void F_MpGridClearCell(FUNCTION_ARGS)
{
    MPGrid_ClearCell(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2));
}
void F_MpGridClearRectangle(FUNCTION_ARGS)
{
    MPGrid_ClearRectangle(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3),
                          Arg_Round(args, 4));
}
void F_MpGridAddCell(FUNCTION_ARGS)
{
    MPGrid_AddCell(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2));
}
void F_MpGridAddRectangle(FUNCTION_ARGS)
{
    MPGrid_AddRectangle(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3),
                        Arg_Round(args, 4));
}

void F_MpGridAddInstances(FUNCTION_ARGS)
{
    int32_t obj = Arg_Round(args, 1);
    bool precise = Arg_Bool(args, 2);
    if (obj == kSelf || obj == kOther)
    {
        CInstance* inst = obj == kSelf ? self : other;
        // Self and other are added directly, as each is one instance and needs no walk.
        if (inst)
            MPGrid_AddInstances(Arg_Round(args, 0), inst, precise);
        return;
    }
    int32_t grid = Arg_Trunc(args, 0);
    // Returns false so that the walk does not stop at the first instance and each one it meets is
    // added.
    auto add = [grid, precise](CInstance* inst) {
        MPGrid_AddInstances(grid, inst, precise);
        return false;
    };
    if (obj == INSTANCE_ALL)
        ForActive(add);
    else if (obj >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(obj);
        if (Live(inst))
            MPGrid_AddInstances(grid, inst, precise);
    }
    else
        ForObject(obj, add);
}

void F_MpGridPath(FUNCTION_ARGS)
{
    CPath* path;
    // Unlike the linear and potential paths, this one does not ask for self, because the grid
    // planner is given everything it needs as arguments.
    if (PlannerPath(args, 1, &path))
        Result_Real(result, MPGrid_Path(Arg_Round(args, 0), path, Arg_Round(args, 2), Arg_Round(args, 3),
                                        Arg_Round(args, 4), Arg_Round(args, 5), Arg_Bool(args, 6)));
}
void F_MpGridDraw(FUNCTION_ARGS)
{
    MPGrid_Draw(Arg_Round(args, 0));
}

// ---- collision queries ----

void F_CollisionPoint(FUNCTION_ARGS)
{
    Result_Real(result, IdOrNoone(Command_CollisionPoint(self, Arg_Float(args, 0), Arg_Float(args, 1),
                                                         Arg_Round(args, 2), Arg_Bool(args, 3), Arg_Bool(args, 4))));
}
void F_CollisionRectangle(FUNCTION_ARGS)
{
    Result_Real(result, IdOrNoone(Command_CollisionRectangle(self, Arg_Float(args, 0), Arg_Float(args, 1),
                                                             Arg_Float(args, 2), Arg_Float(args, 3), Arg_Round(args, 4),
                                                             Arg_Bool(args, 5), Arg_Bool(args, 6))));
}
void F_CollisionCircle(FUNCTION_ARGS)
{
    // A circle is passed on as an ellipse within the square around it: centre 100, 50 with radius
    // 10 gives 90, 40, 110, 60. It takes one argument fewer than the ellipse form, so the target
    // is argument 3 here and 4 there.
    float xc = Arg_Float(args, 0), yc = Arg_Float(args, 1), r = Arg_Float(args, 2);
    Result_Real(result, IdOrNoone(Command_CollisionEllipse(self, xc - r, yc - r, xc + r, yc + r, Arg_Round(args, 3),
                                                           Arg_Bool(args, 4), Arg_Bool(args, 5))));
}
void F_CollisionEllipse(FUNCTION_ARGS)
{
    Result_Real(result, IdOrNoone(Command_CollisionEllipse(self, Arg_Float(args, 0), Arg_Float(args, 1),
                                                           Arg_Float(args, 2), Arg_Float(args, 3), Arg_Round(args, 4),
                                                           Arg_Bool(args, 5), Arg_Bool(args, 6))));
}
void F_CollisionLine(FUNCTION_ARGS)
{
    Result_Real(result, IdOrNoone(Command_CollisionLine(self, Arg_Float(args, 0), Arg_Float(args, 1),
                                                        Arg_Float(args, 2), Arg_Float(args, 3), Arg_Round(args, 4),
                                                        Arg_Bool(args, 5), Arg_Bool(args, 6))));
}

// The registration order fixes the function ids: move_random is id 0.
const SFunctionEntry kGameFunctions[] = {
    {"move_random", F_MoveRandom, 2},
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"place_snapped", F_PlaceSnapped, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_contact", F_MoveContact, 1},
    {"move_contact_solid", F_MoveContactSolid, 2},
    {"move_contact_all", F_MoveContactAll, 2},
    {"move_outside_solid", F_MoveOutsideSolid, 2},
    {"move_outside_all", F_MoveOutsideAll, 2},
    {"move_bounce", F_MoveBounceSolid, 1},
    {"move_bounce_solid", F_MoveBounceSolid, 1},
    {"move_bounce_all", F_MoveBounceAll, 1},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
    {"mp_linear_step", F_MpLinearStep, 4},
    {"mp_linear_path", F_MpLinearPath, 5},
    {"mp_linear_step_object", F_MpLinearStepObject, 4},
    {"mp_linear_path_object", F_MpLinearPathObject, 5},
    {"mp_potential_settings", F_MpPotentialSettings, 4},
    {"mp_potential_step", F_MpPotentialStep, 4},
    {"mp_potential_path", F_MpPotentialPath, 6},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6},
    {"mp_grid_create", F_MpGridCreate, 6},
    {"mp_grid_destroy", F_MpGridDestroy, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
    {"mp_grid_add_cell", F_MpGridAddCell, 3},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3},
    {"mp_grid_path", F_MpGridPath, 7},
    {"mp_grid_draw", F_MpGridDraw, 1},
    {"collision_point", F_CollisionPoint, 5},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_line", F_CollisionLine, 7},
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_position", F_InstancePosition, 3},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_place", F_InstancePlace, 3},
    {"instance_create", F_InstanceCreate, 3},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_destroy", F_InstanceDestroy, 0},
    {"instance_sprite", F_InstanceSprite, 1},
    {"position_empty", F_PositionEmpty, 2},
    {"position_meeting", F_PositionMeeting, 3},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
    {"instance_activate_all", F_InstanceActivateAll, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1},
    {"instance_activate_region", F_InstanceActivateRegion, 5},
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, 0},
    {"game_restart", F_GameRestart, 0},
    {"game_load", F_GameLoad, 1},
    {"game_save", F_GameSave, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
    {"transition_define", F_TransitionDefine, 2},
    {"transition_exists", F_TransitionExists, 1},
    {"sleep", F_Sleep, 1},
};
}  // namespace

void InitGameFunctions()
{
    // The table starts at id 0 only because the one group that runs earlier, the highscore load,
    // adds no names. A new entry belongs at the end of the table if the ids within this group are
    // to stay as they are; the ids of later groups shift either way.
    Function_AddTable(kGameFunctions);
}

// ================= direct entries =================

int32_t Compiled_InstanceCreate(float x, float y, int32_t objectIndex)
{
    // The command takes the object first and the position after it, the reverse of this function.
    // The script body and direct callers share this path, so both get -1 when nothing was created.
    CInstance* inst = Command_CreateInstance(objectIndex, x, y);
    return inst ? inst->id : -1;
}

// A null self is ignored, which F_InstanceDestroy relies on.
void Compiled_InstanceDestroy(CInstance* self)
{
    if (self)
        Command_DestroyInstance(self);
}

// Does nothing for a null self, so direct callers need no test of their own.
void Compiled_InstanceChange(CInstance* self, int32_t objectIndex, bool performEvents)
{
    if (self)
        Command_ChangeInstance(self, objectIndex, performEvents);
}

int32_t Compiled_InstanceExists(CInstance* self, CInstance* other, int32_t target)
{
    // The walk stops at the first live instance, as one is enough.
    if (target == INSTANCE_ALL)
        return ForActive([](CInstance* inst) { return Live(inst); }) ? 1 : 0;
    if (target == kOther)
        return Live(other) ? 1 : 0;
    if (target == kSelf)
        return Live(self) ? 1 : 0;
    // Has to come after the tests for -1 and -2, which it would otherwise reject.
    if (target < 0)
        return 0;
    // Ids are told from object indices by range alone, so this must be settled before the target
    // is looked up as an object.
    if (target >= INSTANCE_ID_BASE)
        return Live(Instance_Find(target)) ? 1 : 0;
    if (!Object_Exists(target))
        return 0;
    // The object's inclusive list is searched for a live instance; those with a raised flag are
    // passed over.
    if (ForObject(target, [](CInstance* inst) { return Live(inst); }))
        return 1;
    // Asked last, when the list held no live instance. It matches only the instance's own object,
    // so a descendant that is waiting on the activation list does not count.
    return ActivationList_HasLiveOfObject(target) ? 1 : 0;
}

// Gives 1 or 0 as a number, so F_PlaceFree can pass it on as the script's result. A null self
// counts as not free.
int32_t Compiled_PlaceFree(CInstance* self, float x, float y)
{
    return (self && Command_PlaceFree(self, x, y)) ? 1 : 0;
}

void Compiled_GameRestart()
{
    Command_GameRestart();
}
