// The instance tables shared by rooms, passes and built-ins: the pass stamp,
// the instance-id table, the running room's instance lists, the deferred
// object, depth and activation changes, and the sprite data the bounding box
// and collision tests need.
#pragma once
#include <cstdint>

#include "runtime/Instance/CInstance.h"
#include "runtime/Object/IndexHash.h"

// ---- Pass stamp ----
// One counter: every pass over instances takes its value (then increments
// it); a new instance records the counter at creation, so instances made
// during a pass (stamp above the pass value) are not visited by it.
uint64_t Run_GetPassStamp();
uint64_t Run_TakePassValue();
void Run_SetPassStamp(uint64_t value);

// ---- Instance-id table (512 buckets at first, growing; for the whole run) ----
CIndexHash<CInstance>* Instance_IdTable();
CInstance* Instance_Find(int32_t id);  // null when absent
// The instance an id names unless it is marked (deactivated or not): reads
// and writes through an id go to it.
CInstance* Instance_FindUnmarked(int32_t id);
void Instance_AddToIdTable(CInstance* instance);
void Instance_RemoveFromIdTable(CInstance* instance);
// Shutdown: deletes every instance still in the table (each leaves the list
// it is in first, so no room deletes it again) and empties the table.
void Instance_FreeAll();
void Instance_DeleteAll();
// Static construction and teardown of the table and the three deferred lists.
void InstanceHash_Construct();
void InstanceHash_Release();
void Instance_ObjectChanges_Construct();
void Instance_ObjectChanges_Release();
void Instance_DepthChanges_Construct();
void Instance_DepthChanges_Release();
void Instance_Activations_Construct();
void Instance_Activations_Release();

// ---- Instance memory ----
// Instances come from slabs of adjacent cells, so the walks over a room's
// instances go through memory in order instead of jumping between blocks
// allocated one by one. The slabs lie in chunks mapped from the system; a
// slab goes back to its chunk when its last instance is deleted, and a chunk
// to the system when its last slab does (one empty chunk is kept).
void* Instance_PoolAlloc(size_t size);  // zeroed
void Instance_PoolFree(void* p);
// The bytes of the chunks mapped now (tests).
int64_t Instance_PoolMappedBytes();

// ---- Every instance that exists ----
// Rooms waiting to be revisited, carried copies and the stand-in of room
// creation code hold instances outside the id table; whatever must reach
// all of them (an object going away) walks this list.
CInstance* Instance_FirstLive();
void Instance_LinkLive(CInstance* instance);
void Instance_UnlinkLive(CInstance* instance);
// Notes an id an instance took; the highest noted bounds the walk below.
void Instance_NoteIdTaken(int32_t id);
// An instance anywhere (the running room, a room waiting to be revisited,
// the carried copies) answers to the id.
bool Instance_IdHeld(int32_t id);

// ---- The running room's lists ----
// A room points these at its own lists while it is the running room; until
// then they are lists of this module.
void Instance_SetRunningLists(InstanceList* active, InstanceList* deactivated);
InstanceList* Instance_ActiveList();
InstanceList* Instance_DeactivatedList();

// Makes an instance with the next id of the run state at (x, y) with the object's defaults,
// inserts it into the running active list by depth and into the id table.
// No event runs. Null when the object does not exist.
CInstance* Instance_Create(float x, float y, int32_t objectIndex);
// Makes an instance with a given id (room building, game load); the caller
// links it where it belongs.
CInstance* Instance_CreateWithId(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
// Removes an instance from the id table and its list and deletes it.
void Instance_Delete(CInstance* instance);
// Deletes every marked instance of the list (next taken first).
void Instance_RemoveMarked(InstanceList* active);
// Moves instances between the active and deactivated lists by their flags.
void Instance_UpdateActive(InstanceList* active, InstanceList* deactivated);
// Deletes every instance of a list (and their id-table entries).
void Instance_DeleteList(InstanceList* list);

// ---- Deferred changes ----
// A growable list of instance pointers {count, capacity, items}.
struct SInstanceArray
{
    int32_t count = 0;
    int32_t capacity = 0;
    CInstance** items = nullptr;
};
// Appends unless already listed; returns the position of the entry.
int32_t InstanceList_AddUnique(SInstanceArray* list, CInstance* instance);
bool InstanceList_RemoveItem(SInstanceArray* list, CInstance* instance);
SInstanceArray* Instance_ObjectChanges();
SInstanceArray* Instance_DepthChanges();
SInstanceArray* Instance_Activations();  // instances whose activation changed this pass
// Activation and deactivation take effect after the pass.
void Instance_SetDeactivated(CInstance* instance, bool deactivated);
bool Instance_ActivationChanged();
// Moves on whenever an instance is marked or unmarked, deactivated or
// activated through Instance_SetDeactivated.
uint64_t Instance_UsableStamp();
// Every change that can give an instance motion (a speed, friction, gravity,
// a path; an instance copied, loaded or activated; other running lists) notes
// it. The motion pass takes the note and notes again while it finds an
// instance not at rest, so with no note taken it has nothing to move and is
// left out.
void Instance_NoteMotion();
bool Instance_TakeMotionNote();
// Applies the object changes, then the depth changes, then the activation
// changes to the running room's lists.
void Instance_ProcessDeferred();
// Empties the object-change and depth-change lists (start-up, room end).
void Run_ClearDeferredChanges();

// ---- Sprite data for bounding boxes and collisions ----
struct SInstanceSpriteInfo
{
    int32_t bbox_left, bbox_top, bbox_right, bbox_bottom;
    int32_t xorigin, yorigin;
    int32_t width, height;
    int32_t frames;
    bool precise;
};
// Precise mask tests, given both boxes were already found to overlap.
struct SInstancePreciseProcs
{
    bool (*point)(CInstance* self, int32_t px, int32_t py);
    bool (*rectangle)(CInstance* self, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool (*ellipse)(CInstance* self, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool (*line)(CInstance* self, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool (*instance)(CInstance* self, CInstance* other);
};
// The sprite's box data from the sprite table; false when there is no such
// sprite.
bool Instance_GetSpriteInfo(int32_t sprite, SInstanceSpriteInfo* out);
// The precise tests; until the SPRT reader installs them (or with none
// installed) every box test is final.
void Instance_SetPreciseProcs(const SInstancePreciseProcs* procs);
const SInstancePreciseProcs* Instance_GetPreciseProcs();
// Installs the sprite table's precise tests (the SPRT reader).
void Instance_InstallSpriteProcs();
