// A small test game for the frame loop and room tests: objects and rooms
// written with the game-data writer, read back by the engine's readers, and
// native events that log what ran (and can run a test's own code).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameDataWriter.h"
#include "TestGame.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Compiled/Compiled.h"
#include "SpriteTableSupport.h"

namespace rungame
{
using Handler = std::function<void(CInstance* self, CInstance* other)>;
// Also sizes the entry table and the count in g_Game, so raising it is enough to allow more
// handlers.
constexpr int kCodeCount = 16;  // code 0 only logs; 1..15 log and run a handler
// Global because compiled code is entered through plain function pointers, which can't carry
// captured state. Native<N> finds its handler by index here.
inline Handler g_Handlers[kCodeCount];
inline std::vector<std::string> g_Log;
// Filled by a test before Load, which puts the sprites into the real table only if there are any.
inline std::map<int32_t, SInstanceSpriteInfo> g_Sprites;

// Turns an event into the text that tests compare. The number is added where it tells events
// apart, so alarm 2 is "alarm2". For a collision it is an object index and is written as that
// object's name.
inline std::string EventName(int32_t type, int32_t number)
{
    switch (type)
    {
    case ev_create: return "create";
    case ev_destroy: return "destroy";
    case ev_alarm: return "alarm" + std::to_string(number);
    case ev_step: return number == ev_step_begin ? "begin_step" : number == ev_step_end ? "end_step" : "step";
    case ev_collision: return "collision:" + std::string(Object_Name(number));
    case ev_keyboard: return "key" + std::to_string(number);
    case ev_mouse: return "mouse" + std::to_string(number);
    case ev_other:
        switch (number)
        {
        case ev_other_outside: return "outside";
        case ev_other_boundary: return "boundary";
        case ev_other_game_start: return "game_start";
        case ev_other_game_end: return "game_end";
        case ev_other_room_start: return "room_start";
        case ev_other_room_end: return "room_end";
        case ev_other_animation_end: return "animation_end";
        default: return "other" + std::to_string(number);
        }
    case ev_draw: return "draw";
    case ev_keypress: return "keypress" + std::to_string(number);
    case ev_keyrelease: return "keyrelease" + std::to_string(number);
    default: return "event" + std::to_string(type);
    }
}

// "A.step" with the instance's object name; instances after the first
// placed one of their object carry their id as well ("A#100003.step").
inline void LogEvent(CInstance* self)
{
    // A null instance is logged as "?". The event's type and number come from the engine's current
    // event, so this only makes sense while an event is running.
    std::string name = self ? Object_Name(self->object_index) : "?";
    g_Log.push_back(name + "." + EventName(Event_CurrentType(), Event_CurrentNumber()));
}

// One function is made per code index. It logs before it runs the handler, so events that the
// handler sets off appear after their cause in the log. Code 0 has no handler and stops at the
// log.
template <int N>
void Native(CInstance* self, CInstance* other)
{
    LogEvent(self);
    if (g_Handlers[N])
        g_Handlers[N](self, other);
}

// Expands 0 to 15 into one table entry each, so an entry's position equals its code index. The
// function type is lost in the cast to void*, so Native must keep the signature the engine calls
// it with.
template <int... N>
constexpr std::array<SCompiledCodeEntry, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>)
{
    return {SCompiledCodeEntry{"gml_RunGame", reinterpret_cast<void*>(&Native<N>)}...};
}
inline const auto g_Entries = MakeEntries(std::make_integer_sequence<int, kCodeCount>{});
inline SCompiledNameRef* g_NoNames[] = {nullptr};
inline const SCompiledGameCode g_Game = {g_Entries.data(), kCodeCount, g_NoNames, g_NoNames, 0, 0};

// Tests describe objects and rooms in m_Game, then call Load to read them back or Start to run
// them as well. Frames advances the game and Take fetches what was logged. Changes to m_Game after
// Load do not reach the engine.
class RunGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Run_InitGlobals();
        // Set after the globals are initialised, so that this start value stands.
        g_RunState.lastInstanceId = 100000;
        g_RunState.lastTileId = 10000000;
        Compiled_SetGameCode(&g_Game);
        Instance_SetRunningLists(nullptr, nullptr);
        Run_SetHeadless(true);
        Run_SetPaced(false);
        g_Sprites.clear();
        g_Log.clear();
        for (Handler& h : g_Handlers)
            h = nullptr;
        // Code 0 is kept for events that only log.
        m_NextCode = 1;
    }

    void TearDown() override
    {
        // The game ends while the handlers are still set, so events fired on the way out can reach
        // them. They are global and must be emptied before the next test.
        testsupport::EndAndFreeGame();
        if (!g_Sprites.empty())
            Sprite_Free();
        for (Handler& h : g_Handlers)
            h = nullptr;
    }

    // A new object of the game; returns its index.
    int32_t AddObject(const std::string& name, int32_t sprite = -1, int32_t depth = 0, bool persistent = false)
    {
        gamedata::Object o;
        o.name = name;
        o.sprite = sprite;
        o.depth = depth;
        o.persistent = persistent ? 1 : 0;
        m_Game.objects.push_back(o);
        // The position in the list is the index that Place, Log and On expect.
        return static_cast<int32_t>(m_Game.objects.size() - 1);
    }

    // The event only logs.
    void Log(int32_t object, int32_t type, int32_t number)
    {
        m_Game.objects[object]->events[type].push_back(gamedata::Event{number, 0, std::nullopt});
    }

    // The event logs, then runs the handler.
    void On(int32_t object, int32_t type, int32_t number, Handler handler)
    {
        int32_t code = m_NextCode++;
        // Checked before the array is written: the sixteenth handler would get code 16, one past
        // the end. The assertion leaves only On, not the calling test.
        ASSERT_LT(code, kCodeCount);
        g_Handlers[code] = std::move(handler);
        m_Game.objects[object]->events[type].push_back(gamedata::Event{number, code, std::nullopt});
    }

    // Also appends the room to the room order, so rooms are ordered as they were added. The
    // returned reference is for filling in the room before Load.
    gamedata::Room& AddRoom(const std::string& name)
    {
        gamedata::Room r;
        r.name = name;
        r.caption = "";
        m_Game.rooms.push_back(r);
        m_Game.general.roomOrder.push_back(static_cast<int32_t>(m_Game.rooms.size() - 1));
        return *m_Game.rooms.back();
    }

    // The id is taken as given, and the counter in g_RunState is not moved by it.
    void Place(gamedata::Room& room, int32_t object, int32_t x, int32_t y, int32_t id)
    {
        gamedata::RoomInstance i;
        i.x = x;
        i.y = y;
        i.object = object;
        i.id = id;
        room.instances.push_back(i);
    }

    // Writes the container and reads objects, rooms and the order from it.
    void Load()
    {
        // Kept in a member because some tests walk the chunks again or damage a copy.
        m_Bytes = gamedata::WriteContainer(m_Game);
        SGameDataChunk chunks[64];
        std::string error;
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &error);
        ASSERT_GT(n, 0) << error;
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        Object_Init();
        Room_Init();
        for (int i = 0; i < n; ++i)
        {
            std::string tag = chunks[i].name;
            if (tag == "OBJT")
            {
                // The version is the one held in the game that was written, so reader and writer
                // agree on the layout.
                ASSERT_TRUE(Object_LoadVersion(view, chunks[i].body, chunks[i].size, m_Game.general.version)) << view.Error();
            }
            if (tag == "ROOM")
            {
                ASSERT_TRUE(Room_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
            }
        }
        // Taken from m_Game and not from the bytes, and handed over once the rooms are loaded.
        const std::vector<int32_t>& order = m_Game.general.roomOrder;
        Room_LoadOrder(order.data(), static_cast<int32_t>(order.size()));
        // The sprites the test gave go into the real table.
        if (!g_Sprites.empty())
            testsupport::LoadSprites(g_Sprites);
    }

    void Start()
    {
        Load();
        g_RunState.running = 0;
        Run_Start();
    }

    void Frames(int n)
    {
        // Stops early once the game has ended, so fewer than n frames may run.
        for (int i = 0; i < n && Run_IsRunning(); ++i)
            Run_DoFrame();
    }

    // The log since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping hands over the lines and leaves the log empty in one step.
        out.swap(g_Log);
        return out;
    }

    gamedata::Game m_Game;
    std::vector<uint8_t> m_Bytes;
    int32_t m_NextCode = 1;
};
}  // namespace rungame
