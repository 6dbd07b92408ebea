// Game start and end, room start and end, and the persistent instances
// carried from one room to the next.
#include <cstdlib>
#include <vector>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Process/Process_Quit.h"
#include "scene/Particle/Particle_Effect.h"
#include "scene/RoomDraw/Room_Draw.h"
#include "graphics/Window/Window_Cursor.h"
#include "debugger/DebugForm/DebugForm.h"
#include "net/Steam/Steam.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Extension/Extension_Run.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Room/Room_Services.h"
#include "runtime/Room/Room_View.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/Extension/Extension_Main.h"

void Run_RestartClock();

namespace
{
void Carry_DeleteAll();

// Copies of the persistent instances between the end of one room and the
// start of the next. Plain data: the static tables build it and release it
// at exit; a new run starts with none carried.
struct SCarryList
{
    int32_t count = 0;
    int32_t capacity = 0;
    CInstance** items = nullptr;

    void Reset() { Carry_DeleteAll(); }
};
TLayerState<SCarryList> g_Carry(EStateLayer::Runner, "carried instances");

void Carry_Grow(int32_t capacity)
{
    g_Carry.items = static_cast<CInstance**>(MEM_REALLOC(g_Carry.items, sizeof(CInstance*) * static_cast<size_t>(capacity)));
    g_Carry.capacity = capacity;
}

void Carry_Reset(int32_t capacity)
{
    Carry_Grow(capacity);
    g_Carry.count = 0;
}

// Grows by five when full.
void Carry_Push(CInstance* instance)
{
    if (g_Carry.count >= g_Carry.capacity)
        Carry_Grow(g_Carry.count + 5);
    g_Carry.items[g_Carry.count++] = instance;
}

// The carried copies are owned here until a room takes them; dropping the
// list deletes the ones no room took (a restart or game end).
void Carry_DeleteAll()
{
    for (int32_t i = 0; i < g_Carry.count; ++i)
        delete g_Carry.items[i];
    MEM_FREE(g_Carry.items);
    g_Carry.items = nullptr;
    g_Carry.count = 0;
    g_Carry.capacity = 0;
}

CInstance* FindActiveById(CRoom* room, int32_t id)
{
    // Every active instance of the room is in the id table.
    CInstance* found = Instance_Find(id);
    if (found == nullptr || found->m_pList == &room->m_Active)
        return found;
    for (CInstance* i = room->m_Active.first; i != nullptr; i = i->m_pNext)
        if (i->id == id)
            return i;
    return nullptr;
}

void RemoveMarked()
{
    if (g_RunState.currentRoom)
        g_RunState.currentRoom->RemoveMarked();
}

void SetCurrentRoom(CRoom* room)
{
    Run_SetCurrentRoom(room);
    if (room)
        room->MakeListsRunning();
    else
        Instance_SetRunningLists(nullptr, nullptr);
}
}  // namespace

int32_t Run_CarriedCount()
{
    return g_Carry.count;
}

void Run_FreePersistentCarry()
{
    Carry_DeleteAll();
}

void Room_FreeCarriedPersistent()
{
    Run_FreePersistentCarry();
}

void Run_Carry_Construct()
{
    g_Carry.count = 0;
    g_Carry.capacity = 0;
    g_Carry.items = nullptr;
}

void Run_Carry_Release()
{
    // Instances still carried at exit were never taken by a room; the block
    // is all that is left to give back.
    MEM_FREE(g_Carry.items);
    g_Carry.items = nullptr;
    g_Carry.count = 0;
    g_Carry.capacity = 0;
}

void StartGame()
{
    DebugConsole->Output("StartGame()\n");
    Run_RestartClock();
    ObjectLists_Build();

    g_RunState.score = 0;
    g_RunState.lives = -1;
    g_RunState.cursorSprite = -1;
    g_RunState.stepCounter = 0;
    g_RunState.transitionKind = 0;

    if (g_Runner.debugMode && !DebugForm_Exists())
    {
        DebugConsole->Output("Create Debug Form\n");
        DebugForm_Create();
    }

    if (!Extension_RunInit())
        return;

    if (!Run_IsHeadless())
        Window_SetCursor(GameOptions.showCursor ? 0 : -1);

    g_RunState.runningRooms.SetLength(0);
    if (Room_Number() > 0)
        g_RunState.runningRooms.SetLength(Room_Number());
    Carry_DeleteAll();

    int32_t first = Room_First();
    if (first < 0 || !Room_Exists(first))
    {
        DebugConsole->Output("StartGame() - no room to start\n");
        return;
    }
    Run_StartRoom(first, true);

    DebugConsole->Output("StartGame() - DONE\n");
    MemoryManager::ReportTotal();
}

void Run_EndGame()
{
    // The end events run whole, even when a quit ended the code before them.
    Process_ForgetQuit();
    if (g_Runner.debugMode && DebugForm_Exists())
        DebugForm_Close();
    Run_EndRoom(true);
    SetCurrentRoom(nullptr);
    g_RunState.runningRooms.SetLength(0);
    if (Extension_RunFinal() && !Run_IsHeadless())
        Window_SetCursor(0);
}

void Run_StartRoom(int32_t index, bool gameStart)
{
    g_RunState.newRoom = ROOM_REQUEST_NONE;
    IO_Clear();
    Effect_Clear();

    SRoomArray& rooms = g_RunState.runningRooms;
    if (index >= rooms.length)
        rooms.SetLength(index + 1);
    g_RunState.currentRoomIndex = index;
    CRoom* room = rooms.Get(index);
    bool isNew = room == nullptr;
    if (!isNew)
    {
        // A persistent room kept from an earlier visit: its instances rejoin.
        SetCurrentRoom(room);
        for (CInstance* i = room->m_Active.first; i != nullptr; i = i->m_pNext)
        {
            if (CObject* obj = i->GetObject())
                obj->AddInstance(i);
            Instance_AddToIdTable(i);
        }
    }
    else
    {
        room = new CRoom();
        rooms.items[index] = room;
        SetCurrentRoom(room);
        room->Assign(Room_Data(index), true);
        room->SetName(Room_Name(index));
    }

    if (!Run_IsHeadless())
        Room_ResizeWindow();

    for (int32_t k = 0; k < g_Carry.count; ++k)
    {
        CInstance* carried = g_Carry.items[k];
        if (carried == nullptr)
            continue;
        CInstance* target = FindActiveById(room, carried->id);
        if (target != nullptr)
        {
            target->CopyFrom(carried, true);
            Room_CreatePhysicsBody(room, target);
            target->carried = true;
        }
        else
        {
            target = Instance_CreateWithId(carried->x, carried->y, carried->id, carried->object_index, false);
            if (target != nullptr)
            {
                target->CopyFrom(carried, true);
                Room_CreatePhysicsBody(room, target);
                room->m_Active.InsertByDepth(target);
                Instance_AddToIdTable(target);
                target->carried = true;
            }
        }
        delete carried;
        g_Carry.items[k] = nullptr;
    }
    MEM_FREE(g_Carry.items);
    g_Carry.items = nullptr;
    g_Carry.capacity = 0;
    g_Carry.count = 0;

    if (isNew)
    {
        std::vector<int32_t> ids;
        ids.swap(room->m_CreationIds);
        for (int32_t id : ids)
        {
            CInstance* inst = Instance_Find(id);
            if (inst == nullptr)
                continue;
            if (inst->carried)
            {
                inst->carried = false;
                continue;
            }
            if (inst->marked)
                continue;
            PerformEvent(inst, inst, inst->object_index, ev_create, 0);
            if (inst->creation_code != nullptr)
                Room_RunCode(inst, inst, inst->creation_code);
            inst->create_done = true;
        }
    }

    RemoveMarked();
    g_Carry.count = 0;

    if (gameStart)
    {
        PerformEventAll(ev_other, ev_other_game_start);
        RemoveMarked();
    }

    if (isNew && room->m_pCode != nullptr)
    {
        CInstance* temp = Instance_CreateWithId(0.0f, 0.0f, 0, 0, false);
        Room_RunCode(temp, temp, room->m_pCode);
        delete temp;
    }

    PerformEventAll(ev_other, ev_other_room_start);
    RemoveMarked();

    if (g_RunState.newRoom == ROOM_REQUEST_NONE && g_RunState.automaticDraw && !Run_IsHeadless())
        Room_Draw();
}

void Run_EndRoom(bool gameEnd)
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;

    room->RemoveMarked();
    int32_t saved = g_RunState.newRoom;
    g_RunState.newRoom = ROOM_REQUEST_NONE;  // so that the events run
    PerformEventAll(ev_other, ev_other_room_end);
    room->RemoveMarked();
    if (gameEnd)
    {
        PerformEventAll(ev_other, ev_other_game_end);
        room->RemoveMarked();
    }
    // Object, depth and activation changes made by these events belong to
    // this room: applied later they would move its instances into the next.
    Run_ProcessDeferred();
    room->RemoveMarked();
    g_RunState.newRoom = saved;

    IO_ClearVirtualKeys();

    // Copies left over from an earlier end that no room took are dropped.
    Carry_DeleteAll();
    Carry_Reset(10);
    for (CInstance* i = room->m_Active.first; i != nullptr; i = i->m_pNext)
    {
        if (!i->persistent || i->marked || i->deactivated)
            continue;
        CInstance* copy = Instance_CreateWithId(i->x, i->y, i->id, i->object_index, false);
        if (copy == nullptr)
            continue;
        copy->CopyFrom(i, false);
        Carry_Push(copy);
        i->marked = true;
    }
    // The room's copies of the carried instances go now, without Destroy events.
    room->RemoveMarked();

    if (!room->m_Persistent)
    {
        int32_t index = g_RunState.currentRoomIndex;
        if (g_RunState.runningRooms.Get(index) == room)
            g_RunState.runningRooms.items[index] = nullptr;
        SetCurrentRoom(nullptr);
        delete room;
    }
    else
    {
        for (CInstance* i = room->m_Active.first; i != nullptr; i = i->m_pNext)
        {
            if (i->marked || i->deactivated || i->persistent)
                continue;
            if (CObject* obj = i->GetObject())
                obj->RemoveInstance(i);
            Instance_RemoveFromIdTable(i);
        }
    }
}
