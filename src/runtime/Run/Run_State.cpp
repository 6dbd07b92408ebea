#include "runtime/Run/Run_State.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Room/CRoom.h"

TLayerState<RunState> g_RunState(EStateLayer::World, "run state");

void SRoomArray::SetLength(int32_t n)
{
    if (n <= 0)
    {
        for (int32_t i = 0; i < length; ++i)
            delete items[i];
        MEM_FREE(items);
        items = nullptr;
        length = 0;
        return;
    }
    int32_t old = length;
    items = static_cast<CRoom**>(MEM_REALLOC(items, sizeof(CRoom*) * static_cast<size_t>(n)));
    // Shrinking would drop rooms on the floor; nothing shrinks, but keep them owned.
    for (int32_t i = old; i < n; ++i)
        items[i] = nullptr;
    length = n;
}

void SRoomArray::Drop()
{
    MEM_FREE(items);
    items = nullptr;
    length = 0;
}

namespace
{
void ReplaceCaption(char*& slot, const char* text)
{
    char* copy = MEM_STRDUP(text ? text : "");
    MEM_FREE(slot);
    slot = copy;
}
}  // namespace

void Run_InitGlobals()
{
    RunState& s = g_RunState;
    s.running = 0;
    s.paused = 0;
    s.newRoom = 0;
    s.currentRoomIndex = 0;
    s.currentRoom = nullptr;
    s.transitionKind = 0;
    s.score = 0;
    s.showScore = true;
    s.captionChanged = false;
    ReplaceCaption(s.scoreCaption, "Score: '");
    s.lives = -1;
    s.showLives = false;
    ReplaceCaption(s.livesCaption, "Lives: ");
    s.health = 100.0;
    s.showHealth = false;
    ReplaceCaption(s.healthCaption, "Health: ");
    s.cursorSprite = -1;
    s.viewCurrent = 0;
    s.stepCounter = 0;
    s.automaticDraw = true;
    s.argumentRelative = 0;
    s.fps = 0;
}

void RunState::Reset()
{
    currentRoom = nullptr;
    runningRooms.SetLength(0);
    MEM_FREE(scoreCaption);
    MEM_FREE(livesCaption);
    MEM_FREE(healthCaption);
    *this = RunState{};
}

void Run_SetCurrentRoom(CRoom* room) { g_RunState.currentRoom = room; }
void Run_SetLastInstanceId(int32_t id) { g_RunState.lastInstanceId = id; }
void Run_SetLastTileId(int32_t id) { g_RunState.lastTileId = id; }
void Run_SetGameId(int32_t id) { g_RunState.gameId = id; }
void Run_SetScoreCaption(const char* text) { ReplaceCaption(g_RunState.scoreCaption, text); }
void Run_SetLivesCaption(const char* text) { ReplaceCaption(g_RunState.livesCaption, text); }
void Run_SetHealthCaption(const char* text) { ReplaceCaption(g_RunState.healthCaption, text); }
// The container's last id may lie below the ids its rooms gave their
// instances; an id an instance holds anywhere (the running room, a room
// waiting to be revisited, a carried copy) is passed over, so no two answer
// to one id when they meet.
int32_t Run_NextInstanceId()
{
    int32_t id = ++g_RunState.lastInstanceId;
    while (Instance_IdHeld(id))
        id = ++g_RunState.lastInstanceId;
    return id;
}
int32_t Run_NextTileId() { return ++g_RunState.lastTileId; }

void Run_RunningRooms_Construct()
{
    g_RunState.runningRooms.length = 0;
    g_RunState.runningRooms.items = nullptr;
}

void Run_RunningRooms_Release()
{
    // The rooms are gone by now (game end deletes them); only the block is left.
    g_RunState.runningRooms.Drop();
}

void Run_SetArgumentRelative(bool relative)
{
    if (relative)
        SLinkedList_NoteWalkChange();  // a walk's next instance starts without it
    g_RunState.argumentRelative = relative ? 1 : 0;
}

void Run_SetRoomRequest(int request)
{
    SLinkedList_NoteWalkChange();  // a walk's instances after this one do not run
    g_RunState.newRoom = request;
}
