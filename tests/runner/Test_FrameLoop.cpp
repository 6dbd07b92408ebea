// The order of events in one step and across room start, room switch,
// restart and game end, driven frame by frame in headless mode.
#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>

#include "../runtime/Test_RunGame.h"
#include "VirtualPad.h"
#include "runtime/Gamepad/Gamepad_Main.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Path/Path_Main.h"

using rungame::RunGame;
using Lines = std::vector<std::string>;

namespace
{
// A sprite of one frame, 32 x 32, so instances have a box and the mouse at
// (0, 0) is over an instance placed there.
void OneFrameSprite(int32_t index)
{
    rungame::g_Sprites[index] = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 1, false};
}
}  // namespace

TEST_F(RunGame, OneStepRunsThePassesInTheirFixedOrder)
{
    OneFrameSprite(0);
    int32_t a = AddObject("A", 0);
    int32_t b = AddObject("B", 0);
    On(a, ev_create, 0, [](CInstance* self, CInstance*) { self->alarm[0] = 1; });
    Log(a, ev_other, ev_other_animation_end);
    Log(a, ev_step, ev_step_begin);
    Log(a, ev_alarm, 0);
    Log(a, ev_keyboard, 0);
    Log(a, ev_keypress, 0);
    Log(a, ev_keyrelease, 0);
    Log(a, ev_mouse, 3);
    Log(a, ev_step, ev_step_normal);
    Log(a, ev_collision, b);
    Log(a, ev_step, ev_step_end);
    Log(b, ev_other, ev_other_outside);
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Place(room, b, 10, 10, 100002);
    Start();
    ASSERT_TRUE(Run_IsRunning());
    EXPECT_EQ(Take(), (Lines{"A.create"}));

    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.animation_end", "A.begin_step", "A.alarm0", "A.key0", "A.keypress0", "A.keyrelease0",
                           "A.mouse3", "A.step", "A.collision:B", "A.end_step"}));
    EXPECT_EQ(g_RunState.stepCounter, 1);

    // The alarm has run out; the rest repeats every step.
    g_RunState.currentRoom->m_Active.first->SetPosition(0, 0);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.animation_end", "A.begin_step", "A.key0", "A.keypress0", "A.keyrelease0", "A.mouse3",
                           "A.step", "A.collision:B", "A.end_step"}));
}

// The keyboard pass runs each held key's events in key order and looks for
// the next key again after them: a key cleared by an earlier key's event
// runs nothing.
TEST_F(RunGame, KeyboardEventsRunForHeldKeysInOrder)
{
    static bool clearing;
    clearing = false;
    int32_t a = AddObject("A", -1);
    for (int32_t key : {8, 65, 66, 127})
    {
        if (key == 65)
            On(a, ev_keyboard, key, [](CInstance*, CInstance*) {
                if (clearing)
                    IO_ClearKey(66);
            });
        else
            Log(a, ev_keyboard, key);
        Log(a, ev_keypress, key);
        Log(a, ev_keyrelease, key);
    }
    Log(a, ev_keyboard, 1);
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Start();
    Frames(1);  // the first step takes the input as it stands
    Take();
    for (int32_t key : {127, 66, 65, 8})
        IO_OnKeyDown(key, 0, false);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.key8", "A.keypress8", "A.key65", "A.keypress65", "A.key66", "A.keypress66",
                           "A.key127", "A.keypress127", "A.key1"}));
    clearing = true;
    IO_OnKeyUp(8, 0);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.keyrelease8", "A.key65", "A.key127", "A.key1"}));
}

TEST_F(RunGame, OutsideRunsOncePerExcursion)
{
    OneFrameSprite(0);
    int32_t b = AddObject("B", 0);
    Log(b, ev_other, ev_other_outside);
    Log(b, ev_other, ev_other_boundary);
    gamedata::Room& room = AddRoom("room0");
    Place(room, b, 700, 10, 100001);  // the room is 640 wide
    Start();
    Frames(3);
    EXPECT_EQ(Take(), (Lines{"B.outside", "B.boundary", "B.boundary", "B.boundary"}));
    CInstance* inst = g_RunState.currentRoom->m_Active.first;
    inst->SetPosition(620, 10);  // overlaps the right edge: inside, not wholly
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"B.boundary"}));
    inst->SetPosition(100, 10);
    Frames(1);
    EXPECT_EQ(Take(), Lines{});
    inst->SetPosition(-100, 10);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"B.outside", "B.boundary"}));
}

// Outside view 0 fires when the box is wholly outside the view, boundary
// of view 0 whenever it is not wholly inside.
TEST_F(RunGame, OutsideAndBoundaryOfAViewFollowTheBox)
{
    OneFrameSprite(0);
    int32_t b = AddObject("B", 0);
    Log(b, ev_other, 40);
    Log(b, ev_other, 50);
    gamedata::Room& room = AddRoom("room0");
    room.viewsEnabled = 1;
    room.views[0].words = {1, 0, 0, 200, 200, 0, 0, 200, 200, 32, 32, -1, -1, -1};
    Place(room, b, 100, 10, 100001);
    Start();
    CInstance* inst = g_RunState.currentRoom->m_Active.first;
    const struct
    {
        float x;
        Lines events;
    } cases[] = {{100, {}}, {300, {"B.other40", "B.other50"}}, {190, {"B.other50"}}, {50, {}}};
    for (const auto& c : cases)
    {
        inst->SetPosition(c.x, 10);
        Take();
        Frames(1);
        EXPECT_EQ(Take(), c.events) << "x " << c.x;
    }
}

TEST_F(RunGame, RoomStartSwitchRestartAndEnd)
{
    int32_t a = AddObject("A");
    int32_t b = AddObject("B");
    for (int32_t o : {a, b})
    {
        Log(o, ev_create, 0);
        Log(o, ev_other, ev_other_game_start);
        Log(o, ev_other, ev_other_game_end);
        Log(o, ev_other, ev_other_room_start);
        Log(o, ev_other, ev_other_room_end);
        Log(o, ev_step, ev_step_end);
    }
    int frame = 0;
    On(a, ev_step, ev_step_normal, [&](CInstance*, CInstance*) {
        if (++frame == 2)
            g_RunState.newRoom = 1;  // room_goto in a Step event
    });
    On(b, ev_step, ev_step_normal, [&](CInstance*, CInstance*) { g_RunState.newRoom = ROOM_REQUEST_RESTART; });
    gamedata::Room& r0 = AddRoom("room0");
    Place(r0, a, 0, 0, 100001);
    gamedata::Room& r1 = AddRoom("room1");
    Place(r1, b, 0, 0, 100002);
    Start();
    EXPECT_EQ(Take(), (Lines{"A.create", "A.game_start", "A.room_start"}));

    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.step", "A.end_step"}));
    EXPECT_EQ(g_RunState.stepCounter, 1);

    // The request ends the step after the step pass; the room switches
    // before the next frame, and the step counter does not move.
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.step", "A.room_end", "B.create", "B.room_start"}));
    EXPECT_EQ(g_RunState.stepCounter, 1);
    EXPECT_EQ(g_RunState.currentRoomIndex, 1);
    EXPECT_EQ(g_RunState.newRoom, ROOM_REQUEST_NONE);

    g_RunState.score = 50;
    g_RunState.health = 20;
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"B.step", "B.room_end", "B.game_end", "A.create", "A.game_start", "A.room_start"}));
    EXPECT_EQ(g_RunState.currentRoomIndex, 0);
    EXPECT_EQ(g_RunState.score, 0);
    EXPECT_EQ(g_RunState.stepCounter, 0);
    EXPECT_EQ(g_RunState.health, 20);  // kept across a restart

    frame = 10;  // no more room_goto
    rungame::g_Handlers[1] = [](CInstance*, CInstance*) { g_RunState.newRoom = ROOM_REQUEST_END; };
    Frames(1);
    EXPECT_FALSE(Run_IsRunning());
    EXPECT_EQ(Take(), (Lines{"A.step"}));
    Run_EndGame();
    EXPECT_EQ(Take(), (Lines{"A.room_end", "A.game_end"}));
    EXPECT_EQ(g_RunState.currentRoom, nullptr);
}

TEST_F(RunGame, InstancesMadeInAPassAreNotVisitedByIt)
{
    int32_t a = AddObject("A");
    int32_t made = -1;
    On(a, ev_step, ev_step_normal, [&](CInstance*, CInstance*) {
        if (made < 0)
            made = Instance_Create(5, 5, 0)->id;
    });
    On(a, ev_step, ev_step_end, [](CInstance* self, CInstance*) { rungame::g_Log.back() += "@" + std::to_string(self->id); });
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Start();
    g_RunState.lastInstanceId = 100100;
    Take();
    Frames(1);
    // The new instance gets no Step in the pass that made it, but its End Step.
    EXPECT_EQ(Take(), (Lines{"A.step", "A.end_step@100001", "A.end_step@100101"}));
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.step", "A.step", "A.end_step@100001", "A.end_step@100101"}));
}

TEST_F(RunGame, MousePassRunsBeforeTheStepPass)
{
    OneFrameSprite(0);
    int32_t a = AddObject("A", 0);
    Log(a, ev_step, ev_step_normal);
    Log(a, ev_mouse, 3);  // no button, under the mouse
    Log(a, ev_step, ev_step_begin);
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Start();
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.begin_step", "A.mouse3", "A.step"}));
}

// The joystick pass over a virtual joystick as pad 1: its first button
// down, then its stick pushed right, run the listeners' events of pad 1 in
// the step they hold; pad 2, absent, runs nothing.
TEST_F(RunGame, JoystickPassRunsTheEventsOfTheFirstPadsState)
{
    SVirtualPad pad;
    ASSERT_TRUE(pad.Start()) << SDL_GetError();
    pad.device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0);
    if (pad.device < 0)
        GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    if (pad.device != 0)
        GTEST_SKIP() << "a joystick of this machine is the first pad";
    pad.stick = SDL_JoystickOpen(pad.device);
    ASSERT_NE(pad.stick, nullptr) << SDL_GetError();
    Gamepad_Init();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad.stick, 0, SDL_PRESSED), 0);

    int32_t a = AddObject("A", 0);
    Log(a, ev_mouse, 17);  // pad 1 right
    Log(a, ev_mouse, 21);  // pad 1 button 1
    Log(a, ev_mouse, 22);  // pad 1 button 2
    Log(a, ev_mouse, 31);  // pad 2 left
    Log(a, ev_mouse, 36);  // pad 2 button 1
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Start();
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.mouse21"}));

    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad.stick, 0, SDL_RELEASED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad.stick, 0, 32767), 0);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.mouse17"}));
}

TEST_F(RunGame, PersistentInstanceIsCarriedWithoutASecondCreate)
{
    int32_t p = AddObject("P", -1, 0, true);
    int32_t q = AddObject("Q", -1, 0, true);
    for (int32_t o : {p, q})
    {
        Log(o, ev_create, 0);
        Log(o, ev_other, ev_other_room_start);
    }
    On(p, ev_step, ev_step_normal, [](CInstance* self, CInstance*) {
        self->SetPosition(self->x + 1, self->y);
        if (g_RunState.currentRoomIndex == 0)
            g_RunState.newRoom = 1;
    });
    gamedata::Room& r0 = AddRoom("room0");
    Place(r0, p, 10, 10, 100001);
    Place(r0, q, 30, 30, 100002);
    gamedata::Room& r1 = AddRoom("room1");
    Place(r1, p, 200, 200, 100001);  // the same id as in room0
    Start();
    // Create in record order; Room Start in list order (newest first at equal depth).
    EXPECT_EQ(Take(), (Lines{"P.create", "Q.create", "Q.room_start", "P.room_start"}));
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"P.step", "Q.room_start", "P.room_start"}));
    ASSERT_EQ(g_RunState.currentRoomIndex, 1);
    CInstance* carried = Instance_Find(100001);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->x, 11.0f);  // the carried state, not the placed one
    EXPECT_EQ(g_RunState.currentRoom->m_Active.count, 2);
    EXPECT_NE(Instance_Find(100002), nullptr);  // not placed here, came along
}

TEST_F(RunGame, PersistentRoomKeepsItsInstancesAcrossAVisit)
{
    int32_t a = AddObject("A");
    int32_t b = AddObject("B");
    Log(a, ev_create, 0);
    Log(a, ev_other, ev_other_room_start);
    Log(b, ev_other, ev_other_room_start);
    On(a, ev_step, ev_step_normal, [](CInstance* self, CInstance*) {
        self->SetPosition(self->x + 5, self->y);
        g_RunState.newRoom = 1;
    });
    On(b, ev_step, ev_step_normal, [](CInstance*, CInstance*) { g_RunState.newRoom = 0; });
    gamedata::Room& r0 = AddRoom("room0");
    r0.persistent = 1;
    Place(r0, a, 10, 10, 100001);
    gamedata::Room& r1 = AddRoom("room1");
    Place(r1, b, 0, 0, 100002);
    Start();
    Take();
    Frames(2);  // to room1 and back
    EXPECT_EQ(Take(), (Lines{"A.step", "B.room_start", "B.step", "A.room_start"}));
    CInstance* inst = Instance_Find(100001);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->x, 15.0f);
    EXPECT_EQ(Instance_Find(100002), nullptr);  // room1 was not persistent
}

TEST_F(RunGame, InstanceDestroyedInCreateIsGoneBeforeRoomStart)
{
    int32_t a = AddObject("A");
    On(a, ev_create, 0, [](CInstance* self, CInstance*) { self->marked = true; });
    Log(a, ev_other, ev_other_room_start);
    Log(a, ev_other, ev_other_game_start);
    gamedata::Room& r0 = AddRoom("room0");
    Place(r0, a, 0, 0, 100001);
    Start();
    EXPECT_EQ(Take(), (Lines{"A.create"}));
    EXPECT_EQ(g_RunState.currentRoom->m_Active.count, 0);
}

TEST_F(RunGame, RoomSpeedZeroCountsAsOne)
{
    AddRoom("room0");
    Start();
    g_RunState.currentRoom->m_Speed = 0;
    EXPECT_EQ(Run_DoFrame(), 1);
    EXPECT_EQ(g_RunState.currentRoom->m_Speed, 1);
}

TEST_F(RunGame, EndAndAbortRequestsStopTheLoop)
{
    for (int32_t request : {ROOM_REQUEST_END, ROOM_REQUEST_ABORT})
    {
        AddRoom("room" + std::to_string(request));
        Start();
        g_RunState.newRoom = request;
        EXPECT_EQ(Run_DoFrame(), 60);
        EXPECT_FALSE(Run_IsRunning());
        Run_EndGame();
        Room_Free();
        Object_Free();
        m_Game = gamedata::Game();
    }
}

TEST(RunState, DefaultsAfterInit)
{
    Run_InitGlobals();
    EXPECT_STREQ(g_RunState.scoreCaption, "Score: '");
    EXPECT_STREQ(g_RunState.livesCaption, "Lives: ");
    EXPECT_STREQ(g_RunState.healthCaption, "Health: ");
    EXPECT_EQ(g_RunState.newRoom, 0);
    EXPECT_EQ(g_RunState.lives, -1);
    EXPECT_EQ(g_RunState.health, 100.0);
    EXPECT_TRUE(g_RunState.showScore);
    EXPECT_TRUE(g_RunState.automaticDraw);
}

TEST_F(RunGame, SolidCollisionPutsBothBackBeforeTheEvents)
{
    OneFrameSprite(0);
    int32_t a = AddObject("A", 0);
    int32_t b = AddObject("B", 0);
    m_Game.objects[b]->solid = 1;
    float seenX = -1;
    On(a, ev_collision, b, [&](CInstance* self, CInstance*) { seenX = self->x; });
    On(a, ev_create, 0, [](CInstance* self, CInstance*) { self->SetHSpeed(20); });
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Place(room, b, 40, 0, 100002);
    Start();
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"A.collision:B"}));
    EXPECT_EQ(seenX, 0.0f);  // back at its previous position when the event ran
    // Moving again still collides, so both end where they were.
    EXPECT_EQ(Instance_Find(100001)->x, 0.0f);
    EXPECT_EQ(Instance_Find(100002)->x, 40.0f);
}

TEST_F(RunGame, AlarmSetToThreeFiresInTheThirdPass)
{
    int32_t a = AddObject("A");
    On(a, ev_create, 0, [](CInstance* self, CInstance*) { self->alarm[5] = 3; });
    Log(a, ev_alarm, 5);
    Log(a, ev_step, ev_step_end);
    gamedata::Room& room = AddRoom("room0");
    Place(room, a, 0, 0, 100001);
    Start();
    Take();
    Frames(3);
    EXPECT_EQ(Take(), (Lines{"A.end_step", "A.end_step", "A.alarm5", "A.end_step"}));
    Frames(1);
    EXPECT_EQ(Instance_Find(100001)->alarm[5], -1);
}

// One id placed twice in a room's data: the first record is the instance,
// the second is left out (with a warning) rather than hiding behind it.
TEST_F(RunGame, ARoomPlacingOneIdTwiceKeepsTheFirst)
{
    int32_t a = AddObject("A");
    int32_t b = AddObject("B");
    Log(a, ev_create, 0);
    Log(b, ev_create, 0);
    gamedata::Room& r0 = AddRoom("room0");
    Place(r0, a, 10, 10, 100001);
    Place(r0, b, 20, 20, 100001);
    testing::internal::CaptureStdout();
    Start();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("WARNING: room room0 places instance id 100001 twice; the later one is left out\n"),
              std::string::npos);
    EXPECT_EQ(Take(), (Lines{"A.create"}));
    EXPECT_EQ(g_RunState.currentRoom->m_Active.count, 1);
    ASSERT_NE(Instance_Find(100001), nullptr);
    EXPECT_EQ(Instance_Find(100001)->object_index, a);
}

namespace
{
struct RoomEndChange
{
    const char* name;
    void (*change)(CInstance* self, int32_t otherObject);
    Lines inNextRoom;    // a step in the room that was entered
    Lines afterRevisit;  // a step back in the persistent room
    void (*check)(CInstance* waiting, int32_t changer, int32_t other);
};

void PrintTo(const RoomEndChange& c, std::ostream* os)
{
    *os << c.name;
}

class RoomEndChanges : public RunGame, public ::testing::WithParamInterface<RoomEndChange>
{
};

const RoomEndChange kRoomEndChanges[] = {
    {"ObjectChange", [](CInstance* self, int32_t other) { Command_ChangeInstance(self, other, false); },
     Lines{"W.step"}, Lines{"B.step"},
     [](CInstance* waiting, int32_t changer, int32_t other) {
         EXPECT_EQ(waiting->object_index, other);
         EXPECT_EQ(Object_Get(other)->m_Instances.count, 1);
         EXPECT_EQ(Object_Get(changer)->m_Instances.count, 0);
     }},
    {"Deactivation", [](CInstance* self, int32_t) { Instance_SetDeactivated(self, true); }, Lines{"W.step"}, Lines{},
     [](CInstance* waiting, int32_t changer, int32_t) {
         EXPECT_TRUE(waiting->deactivated);
         EXPECT_EQ(waiting->m_pList, &g_RunState.currentRoom->m_Deactive);
         EXPECT_EQ(Object_Get(changer)->m_Instances.count, 0) << "a deactivated instance is in no object list";
     }},
    {"Depth", [](CInstance* self, int32_t) { self->SetDepth(-5.0f); }, Lines{"W.step"}, Lines{"A.step"},
     [](CInstance* waiting, int32_t changer, int32_t) {
         EXPECT_EQ(waiting->sort_depth, -5.0f) << "re-sorted in its own room";
         EXPECT_EQ(Object_Get(changer)->m_Instances.count, 1);
     }},
};
}  // namespace

// A change made in Room End of a persistent room is applied before the room
// is left: the waiting instance does nothing in the next room, and steps
// once per step when its room is entered again.
TEST_P(RoomEndChanges, StayInTheRoomTheyWereMadeIn)
{
    const RoomEndChange& c = GetParam();
    static const RoomEndChange* current;
    static int32_t other;
    static bool left;
    current = &c;
    left = false;
    int32_t a = AddObject("A");
    other = AddObject("B");
    int32_t w = AddObject("W");
    On(a, ev_step, ev_step_normal, [](CInstance*, CInstance*) {
        if (!left)
            g_RunState.newRoom = 1;
        left = true;
    });
    On(a, ev_other, ev_other_room_end, [](CInstance* self, CInstance*) { current->change(self, other); });
    Log(other, ev_step, ev_step_normal);
    On(w, ev_step, ev_step_normal, [](CInstance*, CInstance*) { g_RunState.newRoom = 0; });
    gamedata::Room& r0 = AddRoom("room0");
    r0.persistent = 1;
    Place(r0, a, 10, 10, 100001);
    gamedata::Room& r1 = AddRoom("room1");
    Place(r1, w, 0, 0, 100002);
    Start();
    Frames(1);  // A steps and leaves; its Room End makes the change
    Take();
    Frames(1);
    EXPECT_EQ(Take(), c.inNextRoom);
    ASSERT_EQ(g_RunState.currentRoomIndex, 0);
    Frames(1);
    EXPECT_EQ(Take(), c.afterRevisit);
    CInstance* waiting = Instance_Find(100001);
    ASSERT_NE(waiting, nullptr);
    c.check(waiting, a, other);
}

INSTANTIATE_TEST_SUITE_P(Changes, RoomEndChanges, ::testing::ValuesIn(kRoomEndChanges),
                         [](const ::testing::TestParamInfo<RoomEndChange>& info) { return std::string(info.param.name); });

namespace
{
struct ObjectDeleteCase
{
    const char* name;
    bool fromRoomCode;  // deleted by room creation code (its stand-in instance is of object 0)
};

void PrintTo(const ObjectDeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObjectDeletedElsewhere : public RunGame, public ::testing::WithParamInterface<ObjectDeleteCase>
{
};
}  // namespace

// Deleting an object reaches instances outside the id table: one waiting in
// a persistent room that is not running, and the stand-in instance of room
// creation code. They used to keep the freed object; the revisit or the
// game end then wrote into it. The child exits 0 only when none kept it.
TEST_P(ObjectDeletedElsewhere, LeavesNoInstancePointingAtIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ObjectDeleteCase& c = GetParam();
    EXPECT_EXIT(
        {
            static int32_t a;
            a = AddObject("A");
            int32_t w = AddObject("W");
            gamedata::Room& r0 = AddRoom("room0");
            if (c.fromRoomCode)
            {
                int32_t code = m_NextCode++;
                rungame::g_Handlers[code] = [](CInstance*, CInstance*) { Object_Delete(a); };
                r0.creationCode = code;
                Start();
                bool gone = !Object_Exists(a);
                Run_EndGame();  // frees the deleted object, as every end of a game does
                std::exit(gone ? 0 : 1);
            }
            r0.persistent = 1;
            Place(r0, a, 10, 10, 100001);
            On(a, ev_step, ev_step_normal, [](CInstance*, CInstance*) { g_RunState.newRoom = 1; });
            On(w, ev_step, ev_step_normal, [](CInstance*, CInstance*) {
                Object_Delete(a);
                g_RunState.newRoom = 0;
            });
            gamedata::Room& r1 = AddRoom("room1");
            Place(r1, w, 0, 0, 100002);
            Start();
            Frames(2);  // to room1, where A goes, and back
            CInstance* waiting = Instance_Find(100001);
            bool ok = g_RunState.currentRoomIndex == 0 && waiting != nullptr && waiting->object == nullptr;
            Run_EndGame();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectDeletedElsewhere,
                         ::testing::Values(ObjectDeleteCase{"WaitingRoom", false}, ObjectDeleteCase{"RoomCode", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An object deleted by its own instances' event while the pass walks them:
// the walk stops without touching what was freed, the rest of its
// instances run nothing in this step or the next, and they stay alive.
TEST_F(RunGame, ObjectDeletedByItsOwnEventWhileItsInstancesRun)
{
    OneFrameSprite(0);
    int32_t a = AddObject("A", 0);
    int32_t runs = 0;
    On(a, ev_step, ev_step_begin, [a, &runs](CInstance*, CInstance*) {
        if (++runs == 2)
            Object_Delete(a);
    });
    Log(a, ev_step, ev_step_normal);
    Log(a, ev_collision, a);
    gamedata::Room& room = AddRoom("room0");
    for (int32_t id = 100001; id <= 100004; ++id)
        Place(room, a, 0, 0, id);
    Start();
    Take();
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"A.begin_step", "A.begin_step"}));
    EXPECT_FALSE(Object_Exists(a));
    int32_t alive = 0;
    for (CInstance* i = g_RunState.currentRoom->m_Active.first; i; i = i->m_pNext, ++alive)
        EXPECT_EQ(i->object, nullptr);
    EXPECT_EQ(alive, 4);
}

// The step start moves each image on by its speed and wraps it at the
// sprite's image count, where the animation end runs: an index at or past
// the count once truncated, or below 0. Without a sprite (or with none of
// that number, or one of no images) the count is 0.
TEST_F(RunGame, StepStartWrapsTheImageAtTheSpritesCount)
{
    const float nan = std::nanf(""), inf = INFINITY;
    struct SImageCase
    {
        int32_t sprite;
        float index, speed;
        float after;  // NaN: stays NaN
        bool ends;
    } cases[] = {
        {-1, 0.0f, 1.0f, 1.0f, true},
        {-1, -0.5f, 0.0f, -0.5f, true},  // truncates to 0: at the count
        {-1, -1.5f, 0.0f, -1.5f, true},  // below 0
        {-1, nan, 1.0f, nan, false},
        {1, 2.5f, 0.5f, 0.0f, true},
        {1, 2.4f, 0.5f, 2.9f, false},
        {1, 0.25f, -0.5f, 2.75f, true},
        {1, -0.5f, -0.75f, 1.75f, true},
        {1, 1e9f, 0.0f, 1e9f - 3.0f, true},
        {1, inf, 0.0f, inf, true},
        {0, 0.9f, 0.2f, 0.9f + 0.2f - 1.0f, true},
        {0, 0.0f, 0.5f, 0.5f, false},
        {2, 0.25f, 0.0f, 0.25f, true},  // a sprite of no images
        {7, 0.5f, 0.0f, 0.5f, true},    // no such sprite
    };
    rungame::g_Sprites[0] = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 1, false};
    rungame::g_Sprites[1] = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 3, false};
    rungame::g_Sprites[2] = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 0, false};
    int32_t a = AddObject("A");
    static std::vector<int32_t> ended;
    ended.clear();
    On(a, ev_other, ev_other_animation_end, [](CInstance* self, CInstance*) { ended.push_back(self->id); });
    gamedata::Room& room = AddRoom("room0");
    for (size_t k = 0; k < std::size(cases); ++k)
        Place(room, a, 0, 0, 100001 + static_cast<int32_t>(k));
    Start();
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        CInstance* inst = Instance_Find(100001 + static_cast<int32_t>(k));
        ASSERT_NE(inst, nullptr);
        inst->sprite_index = cases[k].sprite;
        inst->image_index = cases[k].index;
        inst->image_speed = cases[k].speed;
    }
    ended.clear();
    Frames(1);
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        const SImageCase& c = cases[k];
        const int32_t id = 100001 + static_cast<int32_t>(k);
        const float after = Instance_Find(id)->image_index;
        if (std::isnan(c.after))
            EXPECT_TRUE(std::isnan(after)) << k;
        else
            EXPECT_EQ(after, c.after) << k;
        EXPECT_EQ(std::count(ended.begin(), ended.end(), id), c.ends ? 1 : 0) << k;
    }
}

// An animation end event may change a sprite's image count: the next
// instance of that sprite wraps at the new count.
TEST_F(RunGame, StepStartTakesAnImageCountChangedByAnAnimationEnd)
{
    rungame::g_Sprites[0] = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 3, false};
    int32_t first = AddObject("First", 0, 10);
    int32_t second = AddObject("Second", 0, 0);
    On(first, ev_other, ev_other_animation_end, [](CInstance*, CInstance*) { Sprite_Data(0)->m_FrameCount = 5; });
    Log(second, ev_other, ev_other_animation_end);
    gamedata::Room& room = AddRoom("room0");
    Place(room, first, 0, 0, 100001);
    Place(room, second, 0, 0, 100002);
    Start();
    ASSERT_EQ(g_RunState.currentRoom->m_Active.first->id, 100001);  // the deeper one steps first
    Instance_Find(100001)->image_index = 2.5f;
    Instance_Find(100001)->image_speed = 1.0f;
    Instance_Find(100002)->image_index = 3.25f;
    Instance_Find(100002)->image_speed = 0.5f;
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"First.animation_end"}));
    EXPECT_EQ(Instance_Find(100001)->image_index, 0.5f);
    EXPECT_EQ(Instance_Find(100002)->image_index, 3.75f);
}

// The motion pass passes over still instances without a call; each kind of
// motion on its own still moves its instance in the same step.
TEST_F(RunGame, MotionPassMovesEachKindOfMotionAndLeavesStillOnesAlone)
{
    struct SMotionCase
    {
        const char* name;
        float hspeed, vspeed, friction, gravity, gravityDirection;
        float x, y;  // after one step, from (100, 100)
    } cases[] = {
        {"still", 0, 0, 0, 0, 270, 100, 100},
        {"hspeed", 3, 0, 0, 0, 270, 103, 100},
        {"vspeed", 0, -2, 0, 0, 270, 100, 98},
        {"gravity alone", 0, 0, 0, 1.5f, 270, 100, 101.5f},
        {"friction on speed", 4, 0, 1, 0, 270, 103, 100},
        {"friction alone", 0, 0, 1, 0, 270, 100, 100},
        {"negative zero speeds", -0.0f, -0.0f, -0.0f, -0.0f, 270, 100, 100},
        {"speed not a number", std::nanf(""), 0, 0, 0, 270, std::nanf(""), 100},
    };
    int32_t a = AddObject("A");
    gamedata::Room& room = AddRoom("room0");
    int32_t id = 100001;
    for (size_t k = 0; k < std::size(cases); ++k)
        Place(room, a, 100, 100, id++);
    Start();
    std::vector<CInstance*> made;
    for (CInstance* i = g_RunState.currentRoom->m_Active.first; i; i = i->m_pNext)
        made.push_back(i);
    ASSERT_EQ(made.size(), std::size(cases));
    for (size_t k = 0; k < made.size(); ++k)
    {
        made[k]->SetHSpeed(cases[k].hspeed);
        made[k]->SetVSpeed(cases[k].vspeed);
        made[k]->SetFriction(cases[k].friction);
        made[k]->SetGravity(cases[k].gravity);
        made[k]->gravity_direction = cases[k].gravityDirection;
    }
    Frames(1);
    for (size_t k = 0; k < made.size(); ++k)
    {
        if (std::isnan(cases[k].x))
            EXPECT_TRUE(std::isnan(made[k]->x)) << cases[k].name;
        else
            EXPECT_FLOAT_EQ(made[k]->x, cases[k].x) << cases[k].name;
        EXPECT_FLOAT_EQ(made[k]->y, cases[k].y) << cases[k].name;
        EXPECT_FLOAT_EQ(made[k]->xprevious, 100.0f) << cases[k].name;
    }
}

// The step start and the motion pass walk the room's list from a copy of it
// made by the step before. An instance an event of theirs makes joins the
// list after the instance they were to go on with (a lower depth), so each
// pass still reaches it in that step, as a walk along the links does.
struct SMadeBehindCase
{
    const char* name;
    int32_t trigger;  // the event of W that makes M
    float image;      // M's image index after that step: 1 once the step start saw it
};
class MadeBehind : public RunGame, public ::testing::WithParamInterface<SMadeBehindCase>
{
protected:
    void TearDown() override
    {
        RunGame::TearDown();
        Path_Clear();
    }
};

TEST_P(MadeBehind, StepStartAndMotionReachIt)
{
    const SMadeBehindCase& c = GetParam();
    const bool animation = c.trigger == ev_other_animation_end;
    OneFrameSprite(0);
    int32_t w = AddObject("W", animation ? 0 : -1, 0);
    int32_t z = AddObject("Z", -1, -5);
    int32_t m = AddObject("M", -1, -10);
    static bool make;
    make = false;
    On(w, ev_other, c.trigger, [m](CInstance*, CInstance*) {
        if (make)
            Command_CreateInstance(m, 50, 0);
        make = false;
    });
    On(m, ev_create, 0, [](CInstance* self, CInstance*) { self->SetHSpeed(5); });
    gamedata::Room& room = AddRoom("room0");
    Place(room, w, 0, 0, 100001);
    Place(room, z, 0, 0, 100002);
    Start();
    Frames(1);
    make = true;
    if (!animation)
    {
        int32_t path = Path_Add();
        Path_Data(path)->AddPoint(0, 0, 100);
        Path_Data(path)->AddPoint(1000, 0, 100);
        Instance_Find(100001)->StartPath(path, 2000.0f, 1.0f, 0.0f, false, 0);
    }
    Frames(1);
    CInstance* made = Instance_Find(100003);
    ASSERT_NE(made, nullptr);

    EXPECT_EQ(made->image_index, c.image);
    EXPECT_EQ(made->x, 55.0f) << "the motion pass passed it over";
}

const SMadeBehindCase kMadeBehind[] = {
    {"MadeAtAnimationEnd", ev_other_animation_end, 1.0f},
    {"MadeAtPathEnd", ev_other_end_of_path, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(Cases, MadeBehind, ::testing::ValuesIn(kMadeBehind),
                         [](const ::testing::TestParamInfo<SMadeBehindCase>& info) { return info.param.name; });

// A pass finds an object's event once for all its instances; an event that
// goes, or moves to another ancestor, while the pass runs is seen by the
// instances after the change, as when each looked it up for itself.
TEST_F(RunGame, AStepPassSeesAnEventClearedByAnEarlierInstance)
{
    int32_t c = AddObject("C");
    On(c, ev_step, ev_step_normal, [c](CInstance* self, CInstance*) {
        if (self->id != 100001)
            return;
        Object_Get(c)->GetEvent(ev_step, ev_step_normal)->Clear();
        ObjectLists_Build();
    });
    gamedata::Room& room = AddRoom("room0");
    for (int32_t i = 0; i < 3; ++i)
        Place(room, c, 10.0f * i, 0, 100001 + i);
    Start();
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"C.step"}));
}

TEST_F(RunGame, AStepPassSeesAParentChangedByAnEarlierInstance)
{
    int32_t p = AddObject("P");
    int32_t q = AddObject("Q");
    int32_t c = AddObject("C");
    m_Game.objects[c]->parent = p;
    static Lines ran;
    ran.clear();
    On(p, ev_step, ev_step_normal, [c, q](CInstance* self, CInstance*) {
        ran.push_back("P");
        if (self->id != 100001)
            return;
        Object_SetParent(c, q);
        ObjectLists_Build();
    });
    On(q, ev_step, ev_step_normal, [](CInstance*, CInstance*) { ran.push_back("Q"); });
    gamedata::Room& room = AddRoom("room0");
    for (int32_t i = 0; i < 3; ++i)
        Place(room, c, 10.0f * i, 0, 100001 + i);
    Start();
    Frames(1);
    EXPECT_EQ(ran, (Lines{"P", "Q", "Q"}));
}
