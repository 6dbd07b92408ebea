// What one run leaves in the world is gone when the next run starts: the
// runner's run reset and the tests' per-test reset are the same one call.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Gamepad/Gamepad_Main.h"
#include "runtime/Highscore/Highscore.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "runtime/IO/IO_Window.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Motion/Motion_Grid.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Transition/Transition.h"
#include "RunLeftover.h"

using namespace testsupport;

namespace
{
// The smallest container the walk takes: "FORM", its size, no chunks.
void KeepEmptyContainer()
{
    // The size counts the bytes after the eight-byte header, so 0 matches a container that ends
    // there.
    std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    GameData_TakeContainer(bytes);
}

// Each row pairs a change to one piece of global state with a check that is true only while that
// state has its start value. A new row must change something its own check reads: the transition
// steps go from 80 to 5, and the check asks for 80.
const SRunLeftover kLeftovers[] = {
    {"the game data", KeepEmptyContainer, [] { return GameData_Container(nullptr) == nullptr; }},
    {"an instance",
     [] { Instance_AddToIdTable(Instance_CreateWithId(0, 0, 100001, 0, false)); },
     [] { return Instance_FirstLive() == nullptr && Instance_Find(100001) == nullptr; }},
    {"an object", [] { Object_Add(); }, [] { return Object_Count() == 0 && Object_Table() == nullptr; }},
    {"a room", [] { Room_Add(); }, [] { return Room_Number() == 0 && Room_First() == -1; }},
    {"a running room",
     [] {
         // The test keeps no pointer to the room in slot 1. The check wants the item array gone as
         // well as the length at 0.
         g_RunState.runningRooms.SetLength(2);
         g_RunState.runningRooms.items[1] = new CRoom();
     },
     [] { return g_RunState.runningRooms.length == 0 && g_RunState.runningRooms.items == nullptr; }},
    {"the score and its caption",
     [] {
         // The caption must come back as null; an empty string would not count as fresh.
         g_RunState.score = 12;
         Run_SetScoreCaption("Points: ");
     },
     [] { return g_RunState.score == 0 && g_RunState.scoreCaption == nullptr; }},
    {"the game path and the flags",
     [] {
         // The path is allocated by the memory manager, as a literal could not be released; each
         // of the other values is set to the opposite of its default or away from 0.
         g_pGamePath = MEM_STRDUP("elsewhere.win");
         g_Runner.debugMode = true;
         g_ShowErrorDialog = false;
         g_DisplayOptions.resolutionCode = 3;
     },
     [] {
         // One changed value is enough to make this row stale, but after the reset all four must
         // be back.
         return g_pGamePath == nullptr && !g_Runner.debugMode && g_ShowErrorDialog &&
                g_DisplayOptions.resolutionCode == 0;
     }},
    {"the game options", [] { GameOptions.showCursor = false; }, [] { return GameOptions.showCursor; }},
    {"the typed text", [] { IO_SetKeyboardString("typed"); }, [] { return IO_GetKeyboardString()[0] == '\0'; }},
    {"the last key", [] { IO_SetLastKey(65); }, [] { return IO_GetLastKey() == 0; }},
    {"a touch", [] { IO_GetTouch(0)->flags = 1; }, [] { return IO_GetTouch(0)->flags == 0; }},
    {"a path", [] { Path_Add(); }, [] { return Path_Count() == 0; }},
    {"the transition steps", [] { Transition_SetSteps(5); }, [] { return Transition_GetSteps() == 80; }},
    {"a motion grid", [] { MPGrid_Create(0, 0, 4, 4, 8, 8); }, [] { return MPGrid_Get(0) == nullptr; }},
    {"the potential settings", [] { Motion_PotentialSettings(90, 5, 1, false); },
     [] { return Motion_Settings().maxRotation == 30.0f && Motion_Settings().rotateOnSpot; }},
    {"a high score", [] { Score_SetEntry(1, "Ada", 900); }, [] { return Score_GetValue(1) == 0; }},
    {"a physics fixture", [] { PhysicsFixture_Create(); }, [] { return PhysicsFixture_Find(1) == nullptr; }},
    {"the gamepads", [] { Gamepad_Init(); }, [] { return Gamepad_Count() == 0 && !Gamepad_IsSupported(); }},
    {"the current event", [] { Event_SetCurrent(ev_step, 2, 7); },
     [] { return Event_CurrentType() == 0 && Event_CurrentNumber() == 0 && Event_CurrentObject() == -1; }},
};

// Holds nothing of its own: GetParam hands each test one row, and the state under test is global.
class WorldState : public ::testing::TestWithParam<SRunLeftover>
{
};

// The first check catches state that an earlier test left behind. The second proves that the
// change is visible to the row's check; without it the last one could pass although the reset did
// nothing. Both are ASSERTs because the final result means nothing once either has failed.
TEST_P(WorldState, ARunStartsWithoutWhatTheLastOneLeft)
{
    const SRunLeftover& leftover = GetParam();
    ASSERT_TRUE(leftover.isFresh()) << leftover.what << " was there before the run";
    leftover.leave();
    ASSERT_FALSE(leftover.isFresh()) << leftover.what << ": the change did not show";
    State_ResetAll();
    EXPECT_TRUE(leftover.isFresh()) << leftover.what << " outlived the run";
}

// gtest needs a distinct name for each parameter, so no two rows may produce the same one from
// RunLeftoverName.
INSTANTIATE_TEST_SUITE_P(Leftovers, WorldState, ::testing::ValuesIn(kLeftovers),
                         RunLeftoverName);

// The hooks the runner installs before main stay through the reset.
TEST(WorldStateHooks, WhatStartUpInstallsOutlivesTheReset)
{
    SIOWindowHooks& hooks = IO_WindowHooks();
    // The hook is expected to survive the reset, so the test has to put the old one back itself.
    const auto saved = hooks.lostFocusToOtherProgram;
    hooks.lostFocusToOtherProgram = [] {};
    // Read back from the struct because a lambda cannot be compared, while the stored hook can.
    const auto installed = hooks.lostFocusToOtherProgram;
    State_ResetAll();
    EXPECT_EQ(IO_WindowHooks().lostFocusToOtherProgram, installed);
    hooks.lostFocusToOtherProgram = saved;
}
}  // namespace
