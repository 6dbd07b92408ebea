// Event dispatch with inheritance, and the per-event object lists that let
// each pass visit only the objects that respond to an event.
#pragma once
#include <cstdint>

#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"

class CInstance;

// Current-event values (event_type, event_number, event_object, event_action).
int32_t Event_CurrentType();
int32_t Event_CurrentNumber();
int32_t Event_CurrentObject();
int32_t Event_CurrentAction();
void Event_SetCurrent(int32_t type, int32_t number, int32_t object);
int32_t Event_DispatchDepth();

constexpr int32_t EVENT_MAX_DISPATCH_DEPTH = 32;

// Runs the event (type, subtype) of the object (or an ancestor) for self and
// other; false when nothing ran.
bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// PerformEvent with the event FindEventInherited found (in foundObject).
bool PerformFoundEvent(CInstance* self, CInstance* other, CEvent* event, int32_t foundObject, int32_t type, int32_t subtype);
// PerformFoundEvent for each instance of an object's own list from node on
// that is active for the pass, as the passes visit them, in one run of the
// code while nothing changes: the walk stops at an instance whose object
// index is no longer the object's, once the tables' generation is no longer
// generation or a room request is pending, and gives back the node it
// stopped at (null at the list's end) for the caller to go on from.
// slot: node's place in the object's array of instances (-1: not known),
// which is walked instead of the links while it is current; on return the
// returned node's place, or -1.
SLinkedListNode* PerformFoundEventOnList(CEvent* event, int32_t foundObject, int32_t type, int32_t subtype,
                                         CObject* object, SLinkedListNode* node, int32_t* slot, uint64_t pass,
                                         uint32_t generation);
// Changes whenever an event may have come or gone or moved between objects
// (the event lists rebuilt, an object deleted): a pass keeps an object's
// found event only while this stays the same.
uint32_t Event_TablesGeneration();
void Event_NoteTablesChanged();
bool PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void PerformEventAll(int32_t type, int32_t subtype);
// Runs one moment of a timeline (event_type reads 100000 while it runs).
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex);
// The inheritance search: the event and the object it was found in.
CEvent* FindEventInherited(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* foundObject);

// ---- Per-event object lists ----
constexpr int32_t EVENT_SUBTYPE_COUNT = 256;

struct SObjectList
{
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t* objects = nullptr;  // ascending object indices
};

struct SCollisionPair
{
    int32_t lower;
    int32_t higher;
};

// The list (type, subtype); an empty list for anything out of range.
const SObjectList* ObjectLists_Get(int32_t type, int32_t subtype);
const SCollisionPair* ObjectLists_CollisionPairs(int32_t* count);

// Which instances a walk over a list's objects visits.
enum class EListWalk
{
    ActiveFor,        // those active for the pass value given
    ActivePerObject,  // those active for a pass value taken anew for each object
    Every,            // every one, destroyed and deactivated ones included
};

// Runs fn(instance) for every own instance of every object in the list
// (type, subtype). The next link is read before fn runs, so fn may destroy
// or move the instance it is given.
template <typename Fn>
void ObjectLists_ForEachInstance(int32_t type, int32_t subtype, EListWalk walk, uint64_t pass, Fn fn)
{
    const SObjectList* list = ObjectLists_Get(type, subtype);
    if (list == nullptr)
        return;
    for (int32_t k = 0; k < list->count; ++k)
    {
        CObject* obj = Object_Get(list->objects[k]);
        if (obj == nullptr)
            continue;
        if (walk == EListWalk::ActivePerObject)
            pass = Run_TakePassValue();
        for (SLinkedListNode* n = obj->m_Instances.first; n != nullptr;)
        {
            SLinkedListNode* next = n->next;
            CInstance* inst = n->value;
            if (inst != nullptr && (walk == EListWalk::Every || inst->IsActiveFor(pass)))
                fn(inst);
            n = next;
        }
    }
}
void ObjectLists_Build();
void ObjectLists_BuildEventType(int32_t type, int32_t highestSubtype);
void ObjectLists_BuildCollisionPairs();
void ObjectLists_Free();
void Event_FreeObjectLists();  // shutdown
