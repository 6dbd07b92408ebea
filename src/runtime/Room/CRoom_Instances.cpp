// The instances a running room owns: building them from the storage record,
// copying, adding, deleting and moving them between the active and
// deactivated lists.
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Services.h"
#include "runtime/Run/Run_State.h"

// Hands over pointers to the member lists, so this room must stay alive until another pair is set.
void CRoom::MakeListsRunning()
{
    Instance_SetRunningLists(&m_Active, &m_Deactive);
}

// The fields are reset after the delete so the list can be filled again; Changed comes last, when
// the list is already empty.
void CRoom::DeleteListInstances(InstanceList& list)
{
    if (list.first != nullptr)
        Instance_DeleteList(&list);
    list.first = nullptr;
    list.last = nullptr;
    list.count = 0;
    list.Changed();
}

// Makes the active instances in record order and notes their ids in m_CreationIds; skipped records
// leave no id there.
void CRoom::BuildInstancesFromStorage()
{
    if (!m_pStorage || !m_pStorage->hasInstanceList)
        return;
    for (const SRoomInstance& r : m_pStorage->instances)
    {
        if (r.objectIndex < 0)
            continue;
        // One id names one instance: a record repeating an id of this room
        // would be found in its place by every lookup and never get its
        // Create event, so the first record wins.
        if (CInstance* same = Instance_Find(r.id); same != nullptr && same->m_pList == &m_Active)
        {
            DebugConsole->Output("WARNING: room %s places instance id %d twice; the later one is left out\n",
                                 m_pStorage->name.c_str(), r.id);
            continue;
        }
        CInstance* inst = Instance_CreateWithId(static_cast<float>(r.x), static_cast<float>(r.y), r.id, r.objectIndex,
                                                true);
        if (inst == nullptr)
            continue;
        inst->creation_code = r.creationCode;
        inst->SetImageXScale(r.xscale);
        inst->SetImageYScale(r.yscale);
        inst->image_blend = r.colour & 0xFFFFFFu;
        inst->image_alpha = static_cast<float>(r.colour >> 24) / 255.0f;
        inst->SetImageAngle(r.rotation);
        Room_CreatePhysicsBody(this, inst);
        m_Active.InsertByDepth(inst);
        // Must happen inside the loop: the duplicate check above finds this instance through the
        // id table when a later record repeats its id.
        Instance_AddToIdTable(inst);
        m_CreationIds.push_back(r.id);
    }
}

// Copies keep the ids of their originals and are not added to m_CreationIds. Active ones go in by
// depth, deactivated ones are appended in source order.
void CRoom::CopyInstancesFrom(const CRoom* source)
{
    for (CInstance* i = source->m_Active.first; i != nullptr; i = i->m_pNext)
    {
        CInstance* copy = Instance_CreateWithId(i->x, i->y, i->id, i->object_index, false);
        if (copy == nullptr)
            continue;
        copy->CopyFrom(i, true);
        m_Active.InsertByDepth(copy);
        Instance_AddToIdTable(copy);
    }
    for (CInstance* i = source->m_Deactive.first; i != nullptr; i = i->m_pNext)
    {
        CInstance* copy = Instance_CreateWithId(i->x, i->y, i->id, i->object_index, false);
        if (copy == nullptr)
            continue;
        copy->CopyFrom(i, false);
        m_Deactive.Append(copy);
        Instance_AddToIdTable(copy);
    }
}

// The id is used up even when creation fails and null comes back. Unlike the build from storage,
// m_CreationIds is not touched.
CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex)
{
    int32_t id = Run_NextInstanceId();
    CInstance* inst = Instance_CreateWithId(x, y, id, objectIndex, true);
    if (inst == nullptr)
        return nullptr;
    Room_CreatePhysicsBody(this, inst);
    m_Active.InsertByDepth(inst);
    Instance_AddToIdTable(inst);
    return inst;
}

void CRoom::DeleteInstance(CInstance* instance)
{
    if (instance != nullptr)
        Instance_Delete(instance);
}

void CRoom::RemoveMarked()
{
    Instance_RemoveMarked(&m_Active);
}

// Takes both lists, since instances cross between them when they are activated or deactivated.
void CRoom::UpdateActive()
{
    Instance_UpdateActive(&m_Active, &m_Deactive);
}

// Leaves the active list empty but usable, and does not touch the deactivated one.
void CRoom::DeleteActiveInstances()
{
    DeleteListInstances(m_Active);
}

void CRoom::DeleteDeactivatedInstances()
{
    DeleteListInstances(m_Deactive);
}
