// The globals that describe the running game as a whole.
#pragma once
#include <cstdint>

#include "core/State/State.h"

class CRoom;

// Room requests held in RunState::newRoom; 0 and above name a room index.
constexpr int32_t ROOM_REQUEST_NONE = -1;
constexpr int32_t ROOM_REQUEST_END = -100;
constexpr int32_t ROOM_REQUEST_RESTART = -200;
constexpr int32_t ROOM_REQUEST_ABORT = -400;

// A growable array of owned room pointers. It has no constructor or
// destructor of its own so that the static tables decide when it lives.
struct SRoomArray
{
    int32_t length;
    CRoom** items;

    // 0 deletes every room and frees the array; any other length keeps the
    // existing entries and clears the new ones.
    void SetLength(int32_t n);
    // Frees the pointer block without deleting the rooms.
    void Drop();
    CRoom* Get(int32_t i) const { return (i >= 0 && i < length) ? items[i] : nullptr; }
};

struct RunState
{
    uint8_t running;
    uint8_t paused;
    int32_t newRoom;           // 0 until the first room starts, then -1 or a request
    int32_t currentRoomIndex;  // room
    CRoom* currentRoom;
    SRoomArray runningRooms;   // one slot per room index
    int32_t transitionKind;
    int32_t score;
    bool showScore;
    bool captionChanged;
    char* scoreCaption;   // memory-manager texts
    int32_t lives;
    bool showLives;
    char* livesCaption;
    double health;
    bool showHealth;
    char* healthCaption;
    int32_t cursorSprite;
    int32_t viewCurrent;
    int32_t stepCounter;
    bool automaticDraw;
    int32_t fps;
    int32_t gameId;
    int32_t lastInstanceId;
    int32_t lastTileId;
    uint8_t argumentRelative;  // argument_relative: set by action_set_relative, kept for one event's code
    float portScaleX = 1.0f;   // the last view's port scale, as the room drawing set it
    float portScaleY = 1.0f;
    int64_t deltaTime = 0;     // delta_time: microseconds between the last two steps

    // A new run starts from nothing: no running rooms, no captions, all zero.
    void Reset();
};

extern TLayerState<RunState> g_RunState;

// Defaults, set once before the game data is read.
void Run_InitGlobals();
void Run_SetCurrentRoom(CRoom* room);
void Run_SetLastInstanceId(int32_t id);
void Run_SetLastTileId(int32_t id);
void Run_SetGameId(int32_t id);
// Replace a caption with a copy of the text (null keeps the empty text).
void Run_SetScoreCaption(const char* text);
void Run_SetLivesCaption(const char* text);
void Run_SetHealthCaption(const char* text);
// Sets the room request (-100 end, -200 restart, -400 abort, a room index).
void Run_SetRoomRequest(int request);
// The relative flag of action code (action_set_relative).
void Run_SetArgumentRelative(bool relative);
// The next instance or tile id (the counter is raised; instance ids that a
// live instance holds are skipped).
int32_t Run_NextInstanceId();
int32_t Run_NextTileId();

// Static-table steps "running-room array" and "carried persistent instances".
void Run_RunningRooms_Construct();
void Run_RunningRooms_Release();
void Run_Carry_Construct();
void Run_Carry_Release();
