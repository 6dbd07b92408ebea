// The action built-ins on instances: motion masks, the relative flag and how
// long it lasts, alarms, bouncing, comparisons, transforms, creating
// instances, lives and health, messages and the web page action.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../core/SandboxFixture.h"
#include "../runtime/Test_InstanceWorld.h"
#include "ActionTestSupport.h"
#include "RecordingLauncher.h"
#include "RecordingMci.h"
#include "TestSupport.h"
#include "core/Random/Random.h"
#include "core/Text/TextUtil.h"
#include "graphics/Background/Background.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Window/Window_Cursor.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Options/Options.h"
#include "runtime/Room/CRoom.h"

using actiontest::Act;
using actiontest::ActReal;
using actiontest::Arg;

namespace
{
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}
// The report's text holds the message; "" when nothing was reported.
bool Reported(const std::string& message)
{
    // Searching for "" would succeed in whatever text was reported, so an empty message is handled
    // apart and demands that there is no report.
    return message.empty() ? LastError().empty() : LastError().find(message) != std::string::npos;
}
// Forgets a report and the room request its dialog may have left.
void ClearReport()
{
    Code_Error_Reset();
    g_RunState.newRoom = ROOM_REQUEST_NONE;
}

// Gives each test a world with one object and one instance of it, self, at (50, 60). The relative
// results in the tests below start from that position unless they move it.
class ActionFunctions : public testworld::World
{
protected:
    void SetUp() override
    {
        // The world has to stand before the object and the instance are made in it.
        testworld::World::SetUp();
        table = new builtinstest::RegisteredTable();
        g_RunState.argumentRelative = 0;
        object = MakeObject();
        self = Command_CreateInstance(object, 50, 60);
    }
    void TearDown() override
    {
        g_RunState.argumentRelative = 0;
        // MoveRandomKeepsTheBoxInTheRoom points this at a room on its own stack, so it must not
        // survive the test.
        g_RunState.currentRoom = nullptr;
        delete table;
        testworld::World::TearDown();
    }
    // Switches the flag through the action itself. Called outside an event, the setting stays in
    // g_RunState until it is switched again or TearDown clears it.
    void Relative(bool on) { ActReal("action_set_relative", self, {on ? 1 : 0}); }

    builtinstest::RegisteredTable* table = nullptr;
    builtinstest::RecordingConsole console;
    int32_t object = -1;
    CInstance* self = nullptr;
};

// ---- action_move ----

struct MoveCase
{
    // An Arg and not a string, so that a number can be passed where the action expects text.
    Arg mask;
    double speed;
    bool relative;
    float direction, resultSpeed;  // the instance starts at direction 90, speed 2
    bool reported;
};

class ActionMove : public ActionFunctions, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(ActionMove, MaskGivesDirectionAndSpeed)
{
    const MoveCase& c = GetParam();
    // Starting at 90 and 2 makes an untouched instance recognisable: a refused mask or one without
    // a "1" must leave just these values.
    self->SetDirection(90);
    self->SetSpeed(2);
    Relative(c.relative);
    ActReal("action_move", self, {c.mask, c.speed});
    EXPECT_FLOAT_EQ(self->direction, c.direction);
    EXPECT_FLOAT_EQ(self->speed, c.resultSpeed);
    EXPECT_TRUE(Reported(c.reported ? "Wrong argument to action_move()." : "")) << LastError();
}

// The nine characters are laid out like a numeric keypad, bottom row first: the first three give
// 225, 270 and 315 degrees, the next three 180, stop and 0, the last three 135, 90 and 45. No
// valid mask here has more than one "1", so the pick is not left to chance. Texts of four or ten
// characters are reported. In the relative case speed 3 is added to 2 and gives 5.
INSTANTIATE_TEST_SUITE_P(
    Masks, ActionMove,
    ::testing::Values(MoveCase{"000010000", 4, false, 0, 0, false},  // the middle stops
                      MoveCase{"000000000", 4, false, 90, 2, false}, // nothing to pick
                      MoveCase{"0001", 4, false, 90, 2, true}, MoveCase{"0000000001", 4, false, 90, 2, true},
                      MoveCase{5, 4, false, 90, 2, true},            // not a text
                      MoveCase{"100000000", 4, false, 225, 4, false}, MoveCase{"010000000", 4, false, 270, 4, false},
                      MoveCase{"001000000", 4, false, 315, 4, false}, MoveCase{"000100000", 4, false, 180, 4, false},
                      MoveCase{"000001000", 4, false, 0, 4, false}, MoveCase{"000000100", 4, false, 135, 4, false},
                      MoveCase{"000000010", 4, false, 90, 4, false}, MoveCase{"000000001", 4, false, 45, 4, false},
                      MoveCase{"000000010", 3, true, 90, 5, false}));  // relative: added to the speed

// ---- the relative flag ----

TEST_F(ActionFunctions, RelativeFlagLastsOneEventAndComesBackAfterANestedOne)
{
    int32_t inner = MakeObject();
    CInstance* nested = Command_CreateInstance(inner, 0, 0);
    std::vector<int> seenAtStart;
    // Runs inside the outer event while that one has the flag on, yet must start with it off. This
    // is why nested lands on exactly (5, 5).
    On(inner, ev_other, 10, [&](CInstance* s, CInstance*) {
        seenAtStart.push_back(g_RunState.argumentRelative);
        ActReal("action_move_to", s, {5, 5});  // absolute here
    });
    On(object, ev_other, 10, [&](CInstance* s, CInstance*) {
        seenAtStart.push_back(g_RunState.argumentRelative);
        // 0.5 already switches the flag on, while 0.49 at the end of the test does not. Rounding
        // halves to even, as other arguments are, would turn 0.5 into 0.
        ActReal("action_set_relative", s, {0.5});
        ActReal("action_move_to", s, {10, 0});
        PerformInstanceEvent(nested, nested, ev_other, 10);
        // Back from the nested event the flag is this event's again.
        seenAtStart.push_back(g_RunState.argumentRelative);
        ActReal("action_move_to", s, {1, 1});
    });
    On(object, ev_other, 11, [&](CInstance* s, CInstance*) {
        seenAtStart.push_back(g_RunState.argumentRelative);
        ActReal("action_move_to", s, {10, 0});
    });
    PerformInstanceEvent(self, self, ev_other, 10);
    // From (50, 60) the step of (10, 0) gives (60, 60), and (1, 1) after the nested event gives
    // (61, 61). Had the flag been lost on the way back, the instance would stand at (1, 1).
    EXPECT_FLOAT_EQ(self->x, 61);
    EXPECT_FLOAT_EQ(self->y, 61);
    EXPECT_FLOAT_EQ(nested->x, 5);
    EXPECT_EQ(g_RunState.argumentRelative, 0);
    PerformInstanceEvent(self, self, ev_other, 11);
    EXPECT_FLOAT_EQ(self->x, 10);
    EXPECT_FLOAT_EQ(self->y, 0);
    // In order: the start of the outer event, the start of the nested one, the outer one after the
    // nested call, and the start of the second event, which inherits nothing from the first.
    EXPECT_EQ(seenAtStart, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(ActReal("action_set_relative", self, {0.49}), 0);
    EXPECT_EQ(g_RunState.argumentRelative, 0);
}

TEST_F(ActionFunctions, RelativeAmountsAreAddedToTheCurrentValues)
{
    self->SetHSpeed(1);
    self->friction = 0.25f;
    self->gravity = 1;
    self->gravity_direction = 270;
    self->path_speed = 2;
    self->timeline_position = 4;
    self->timeline_speed = 1;
    Relative(true);
    ActReal("action_set_hspeed", self, {2});
    ActReal("action_set_friction", self, {0.5});
    // The direction comes first and the strength second: 270 - 90 = 180 and 1 + 0.5 = 1.5.
    ActReal("action_set_gravity", self, {-90, 0.5});
    ActReal("action_path_speed", self, {3});
    ActReal("action_set_timeline_position", self, {2.5});  // rounded to 2 first
    ActReal("action_set_timeline_speed", self, {0.5});
    EXPECT_FLOAT_EQ(self->hspeed, 3);
    EXPECT_FLOAT_EQ(self->friction, 0.75f);
    EXPECT_FLOAT_EQ(self->gravity_direction, 180);
    EXPECT_FLOAT_EQ(self->gravity, 1.5f);
    EXPECT_FLOAT_EQ(self->path_speed, 5);
    EXPECT_FLOAT_EQ(self->timeline_position, 6);
    EXPECT_FLOAT_EQ(self->timeline_speed, 1.5f);
    Relative(false);
    // With the flag off the value replaces the old one: hspeed goes from 3 to 2, not to 5.
    ActReal("action_set_hspeed", self, {2});
    EXPECT_FLOAT_EQ(self->hspeed, 2);
}

// ---- alarms ----

struct AlarmCase
{
    bool relative;
    int32_t current;
    double steps, number;
    // alarm is the one expected to change. With -1 the loop finds no match, so all of them must
    // keep their current value and expected plays no part.
    int32_t alarm, expected;
};

class ActionAlarm : public ActionFunctions, public ::testing::WithParamInterface<AlarmCase>
{
};

TEST_P(ActionAlarm, SetsOrAddsToTheAlarm)
{
    const AlarmCase& c = GetParam();
    // All alarms start from the same value, so a write to a wrong one shows up as well.
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i)
        self->SetAlarm(i, c.current);
    Relative(c.relative);
    ActReal("action_set_alarm", self, {c.steps, c.number});
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i)
        EXPECT_EQ(self->GetAlarm(i), i == c.alarm ? c.expected : c.current) << "alarm " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ActionAlarm,
                         ::testing::Values(AlarmCase{true, -1, 7, 0, 0, 7},    // unset: the steps alone
                                           AlarmCase{true, 5, 3, 1, 1, 8},     // added
                                           AlarmCase{true, 0, 3, 1, 1, 3},
                                           AlarmCase{false, 5, 3, 1, 1, 3},
                                           AlarmCase{false, 5, 2.5, 2.5, 2, 2},  // both rounded, halves to even
                                           AlarmCase{false, 5, 3, 12, -1, 0},    // no such alarm
                                           AlarmCase{true, 2147483000, 1000, 0, 0, 2147483647}));

// ---- bouncing ----

struct BounceCase
{
    bool solidWall;
    // Passed on as it stands: 1 means bounce against everything, while 0.9 and 1.1 both count as
    // solid instances only. It is compared exactly, not rounded.
    double against;
    float hspeed;
};

class ActionBounce : public ActionFunctions, public ::testing::WithParamInterface<BounceCase>
{
};

TEST_P(ActionBounce, OnlyExactlyOneBouncesAgainstEverything)
{
    const BounceCase& c = GetParam();
    testworld::AddSprite(0, 10, 10);
    int32_t ball = MakeObject(-1, 0);
    int32_t wall = MakeObject(-1, 0);
    CInstance* b = Command_CreateInstance(ball, 0, 0);
    // The ball is 10 wide and starts at 0, so two pixels separate it from the wall at 12. One step
    // of 5 would overlap the wall, which is what makes the ball bounce; a bounce shows as hspeed
    // turning from 5 to -5.
    CInstance* w = Command_CreateInstance(wall, 12, 0);
    w->solid = c.solidWall;
    b->SetHSpeed(5);
    ActReal("action_bounce", b, {0, c.against});
    EXPECT_FLOAT_EQ(b->hspeed, c.hspeed);
}

INSTANTIATE_TEST_SUITE_P(Table, ActionBounce,
                         ::testing::Values(BounceCase{false, 0.9, 5}, BounceCase{true, 0.9, -5},
                                           BounceCase{false, 1, -5}, BounceCase{false, 1.1, 5}));

// ---- questions ----

struct VariableCase
{
    Arg a, b;
    // As the rows show, 0 asks for equal, 1 for less, 2 for greater, 3 for less or equal and 4 for
    // greater or equal.
    double operation, expected;
    bool reported;
};

class ActionIfVariable : public ActionFunctions, public ::testing::WithParamInterface<VariableCase>
{
};

TEST_P(ActionIfVariable, ComparesValuesOfOneKind)
{
    const VariableCase& c = GetParam();
    EXPECT_EQ(ActReal("action_if_variable", self, {c.a, c.b, c.operation}), c.expected);
    EXPECT_TRUE(Reported(c.reported ? "Cannot compare arguments." : "")) << LastError();
}

// A null text equals an empty one. Code 9, which is none of the five, behaves as equality here. A
// text and a number are never compared, even when they look alike: "1" against 1 reports an error
// and answers 0, whichever side the text is on. The lead byte 0xC3 is 195 and beats 'z' at 122;
// read as a signed char it would be negative and lose.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionIfVariable,
    ::testing::Values(VariableCase{"abc", "abd", 1, 1, false}, VariableCase{"abc", "abd", 2, 0, false},
                      VariableCase{"abc", "abc", 0, 1, false}, VariableCase{"abc", "abc", 3, 1, false},
                      VariableCase{"abd", "abc", 4, 1, false},
                      // Unsigned bytes: a UTF-8 lead byte sorts after 'z'.
                      VariableCase{"\xC3\xA9", "z", 2, 1, false}, VariableCase{"", nullptr, 0, 1, false},
                      VariableCase{3, 2.5, 2, 1, false}, VariableCase{2, 3, 4, 0, false},
                      VariableCase{2, 2, 9, 1, false}, VariableCase{2, 2, 1.5, 0, false},  // 1.5 rounds to 2
                      VariableCase{"1", 1, 0, 0, true}, VariableCase{1, "1", 0, 0, true}));

TEST_F(ActionFunctions, CountingQuestionsAndDice)
{
    // Together with self from SetUp this makes two instances, so "equal to 2" and "less than 3"
    // hold and "greater than 2" does not.
    Command_CreateInstance(object, 0, 0);
    EXPECT_EQ(ActReal("action_if_number", self, {object, 2, 0}), 1);
    EXPECT_EQ(ActReal("action_if_number", self, {object, 3, 1}), 1);
    EXPECT_EQ(ActReal("action_if_number", self, {object, 2, 2}), 0);
    // One side or fewer, down to negative numbers, always wins.
    EXPECT_EQ(ActReal("action_if_dice", self, {1}), 1);
    EXPECT_EQ(ActReal("action_if_dice", self, {0}), 1);
    EXPECT_EQ(ActReal("action_if_dice", self, {-3}), 1);
    // A fixed seed makes the count repeatable. Two sides should win about 1000 of 2000 throws with
    // a spread of roughly 22, so the limits of 850 and 1150 leave plenty of room.
    Random_Seed(7);
    int hits = 0;
    for (int i = 0; i < 2000; ++i)
        hits += static_cast<int>(ActReal("action_if_dice", self, {2}));
    EXPECT_GT(hits, 850);
    EXPECT_LT(hits, 1150);
    // Far past the 32-bit range the product is still formed without overflow.
    for (double sides : {3e6, 1e300})
        EXPECT_EQ(ActReal("action_if_dice", self, {sides}), 0) << sides;
    Act("action_if", self, {"text"});
    // The action hands its argument back unchanged, text included, and does not reduce it to 0 or
    // 1.
    EXPECT_EQ(Act("action_if", self, {"text"}).text, "text");
    EXPECT_EQ(ActReal("action_if", self, {0.25}), 0.25);
}

// x = 32.0005 is within 0.001 of 32, a multiple of 16, and passes; y = 17 is one off 16 and fails
// as soon as a vertical step is given. A step of 0 leaves its axis out, so two zeros pass at once.
// At x = 33 the horizontal step fails by itself.
TEST_F(ActionFunctions, AlignmentWithinAThousandth)
{
    self->SetPosition(32.0005f, 17);
    EXPECT_EQ(ActReal("action_if_aligned", self, {16, 0}), 1);
    EXPECT_EQ(ActReal("action_if_aligned", self, {16, 16}), 0);
    EXPECT_EQ(ActReal("action_if_aligned", self, {0, 0}), 1);
    self->SetPosition(33, 17);
    EXPECT_EQ(ActReal("action_if_aligned", self, {16, -1}), 0);
}

// ---- sprites ----

struct TransformCase
{
    double xs, ys, angle, mirror;
    float expectX, expectY;
};

class ActionSpriteTransform : public ActionFunctions, public ::testing::WithParamInterface<TransformCase>
{
};

TEST_P(ActionSpriteTransform, ScalesTurnsAndMirrors)
{
    const TransformCase& c = GetParam();
    // The flag is on to show that this action ignores it: the scales and the angle are set
    // outright.
    Relative(true);  // not relative
    ActReal("action_sprite_transform", self, {c.xs, c.ys, c.angle, c.mirror});
    EXPECT_FLOAT_EQ(self->image_xscale, c.expectX);
    EXPECT_FLOAT_EQ(self->image_yscale, c.expectY);
    EXPECT_FLOAT_EQ(self->image_angle, static_cast<float>(c.angle));
}

// Mirror 1 negates the horizontal scale, 2 the vertical one and 3 both. The code is matched
// exactly and not rounded: 1.5 would round to 2 and flip the vertical scale, but the last row
// expects 2 and 3 untouched.
INSTANTIATE_TEST_SUITE_P(Table, ActionSpriteTransform,
                         ::testing::Values(TransformCase{2, 1, 0, 1, -2, 1}, TransformCase{2, 3, 45, 2, 2, -3},
                                           TransformCase{2, 3, 0, 3, -2, -3}, TransformCase{2, 3, 0, 0, 2, 3},
                                           TransformCase{2, 3, 10, 1.5, 2, 3}));

TEST_F(ActionFunctions, SpriteColourAndFrame)
{
    testworld::AddSprite(3, 8, 8);
    ActReal("action_sprite_colour", self, {255, 0.5});
    EXPECT_EQ(self->image_blend, 255u);
    EXPECT_FLOAT_EQ(self->image_alpha, 0.5f);
    ActReal("action_sprite_set", self, {3, -1, 0.25});
    EXPECT_EQ(self->sprite_index, 3);
    EXPECT_FLOAT_EQ(self->image_speed, 0.25f);
    // One scale serves both axes here, unlike the transform action, which takes two.
    ActReal("action_set_sprite", self, {3, 2});
    EXPECT_FLOAT_EQ(self->image_xscale, 2);
    EXPECT_FLOAT_EQ(self->image_yscale, 2);
    ActReal("action_set_sprite", self, {3, 0});  // no scale below or at 0
    EXPECT_FLOAT_EQ(self->image_xscale, 2);
}

// ---- instances ----

TEST_F(ActionFunctions, CreatingInstances)
{
    int32_t made = MakeObject();
    std::vector<std::string> created;
    // Records the values as the create event sees them. For the motion action this shows that
    // speed and direction are already set when the event runs, not afterwards.
    On(made, ev_create, 0, [&](CInstance* s, CInstance*) {
        created.push_back(std::to_string(static_cast<int>(s->x)) + "," + std::to_string(static_cast<int>(s->y)) +
                          " speed " + std::to_string(static_cast<int>(s->speed)) + " dir " +
                          std::to_string(static_cast<int>(s->direction)));
    });
    ActReal("action_create_object", self, {made + 0.9, 1, 2});  // truncated
    Relative(true);
    ActReal("action_create_object", self, {made, 1, 2});
    ActReal("action_create_object_motion", self, {made, -10, 0, 3, 90});
    Relative(false);
    // The relative offsets start at self's (50, 60): 1, 2 gives 51, 62 and -10, 0 gives 40, 60.
    // The speed and direction are not offset.
    EXPECT_EQ(created, (std::vector<std::string>{"1,2 speed 0 dir 0", "51,62 speed 0 dir 0", "40,60 speed 3 dir 90"}));
    EXPECT_EQ(LastError(), "");
    ActReal("action_create_object_motion", self, {77, 0, 0, 1, 1});
    EXPECT_TRUE(Reported("Creating instance for non-existing object: 77")) << LastError();
    ClearReport();
    ActReal("action_create_object", self, {78, 0, 0});
    EXPECT_TRUE(Reported("Creating instance for non-existing object: 78")) << LastError();
    ClearReport();
    // Four missing objects: nothing, and nothing is said.
    ActReal("action_create_object_random", self, {70, 71, 72, 73, 0, 0});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(created.size(), 3u);
    // Only one of the four objects exists. The missing ones are passed over instead of being
    // picked at random, so the outcome is certain.
    ActReal("action_create_object_random", self, {70, made, 72, 73, 7, 8});
    EXPECT_EQ(created.back(), "7,8 speed 0 dir 0");
}

TEST_F(ActionFunctions, KillRunsDestroyOnce)
{
    int destroyed = 0;
    On(object, ev_destroy, 0, [&](CInstance* s, CInstance*) {
        ++destroyed;
        ActReal("action_kill_object", s, {});  // already being destroyed
    });
    ActReal("action_kill_object", self, {});
    EXPECT_EQ(destroyed, 1);
    // A killed instance is marked and not freed at once, which is why self can still be read here.
    EXPECT_TRUE(self->marked);
}

TEST_F(ActionFunctions, MoveRandomKeepsTheBoxInTheRoom)
{
    // The room lives on this test's stack, so the global pointer to it is cleared before the
    // function ends.
    CRoom room;
    room.m_Width = 20;
    room.m_Height = 20;
    g_RunState.currentRoom = &room;
    testworld::AddSprite(4, 21, 21);  // wider than the room: both ranges are one point
    self->SetSpriteIndex(4);
    Random_Seed(3);
    ActReal("action_move_random", self, {0, 0});
    // A box of 21 in a room of 20 has no room to move, and the only place left for it is 0.
    EXPECT_FLOAT_EQ(self->x, 0);
    EXPECT_FLOAT_EQ(self->y, 0);
    testworld::AddSprite(5, 4, 4);
    self->SetSpriteIndex(5);
    for (int i = 0; i < 20; ++i)
    {
        // The 4 pixel box may start at 16 at the most, covering 16 to 19. Snapping to steps of 4
        // and 5 must keep to that limit too, so y can reach no more than 15.
        ActReal("action_move_random", self, {4, 5});
        EXPECT_EQ(static_cast<int>(self->x) % 4, 0);
        EXPECT_EQ(static_cast<int>(self->y) % 5, 0);
        EXPECT_LE(self->x, 16);
        EXPECT_LE(self->y, 16);
    }
    g_RunState.currentRoom = nullptr;
}

// ---- lives and health ----

TEST_F(ActionFunctions, NoMoreLivesAndHealthRunOnlyWhenCrossing)
{
    int lives = 0, health = 0;
    On(object, ev_other, ev_other_no_more_lives, [&](CInstance*, CInstance*) { ++lives; });
    On(object, ev_other, ev_other_no_more_health, [&](CInstance*, CInstance*) { ++health; });
    ObjectLists_Build();
    g_RunState.lives = 1;
    Relative(true);
    // Going from 1 to 0 runs the event. The next step, to -1, starts at 0 already and must not run
    // it a second time.
    ActReal("action_set_life", self, {-1});
    EXPECT_EQ(g_RunState.lives, 0);
    ActReal("action_set_life", self, {-1});
    EXPECT_EQ(g_RunState.lives, -1);
    EXPECT_EQ(lives, 1);
    Relative(false);
    ActReal("action_set_life", self, {2.5});  // halves to even
    EXPECT_EQ(g_RunState.lives, 2);
    // The count was raised to 2 just above, so dropping to 0 is a new crossing and the event runs
    // again.
    ActReal("action_set_life", self, {0});
    EXPECT_EQ(lives, 2);

    g_RunState.health = 0;
    // From 0 to 0 is no crossing, so nothing runs.
    ActReal("action_set_health", self, {0});
    EXPECT_EQ(health, 0);
    ActReal("action_set_health", self, {0.5});
    Relative(true);
    // Health keeps its fractions where lives and score are rounded: 0.5 - 0.25 leaves 0.25, still
    // above 0. The same step once more reaches 0 and runs the event. These fractions are exact in
    // binary, so the last step hits 0 precisely.
    ActReal("action_set_health", self, {-0.25});
    EXPECT_DOUBLE_EQ(g_RunState.health, 0.25);
    EXPECT_EQ(health, 0);
    ActReal("action_set_health", self, {-0.25});
    EXPECT_EQ(health, 1);
    Relative(false);
    EXPECT_EQ(ActReal("action_if_health", self, {0, 0}), 1);
    EXPECT_EQ(ActReal("action_if_life", self, {1, 2}), 0);
    g_RunState.score = 10;
    Relative(true);
    // The amount is rounded to 2 before it is added, so the score is 12 and not 13. The question
    // after it still compares 12 with 13 although the flag is on.
    ActReal("action_set_score", self, {2.5});
    EXPECT_EQ(g_RunState.score, 12);
    EXPECT_EQ(ActReal("action_if_score", self, {13, 1}), 1);
    g_RunState.lives = -1;
}

// ---- messages ----

TEST_F(ActionFunctions, MessageBreaksLinesInItsOwnCopy)
{
    CScriptedResponder responder;
    IDialogResponder* old = Dialog_SetResponder(&responder);
    SValue arg = SValue_MakeString("one#two");
    SValue result = SValue_MakeReal(0);
    // Called directly and not through Act, because the test has to look at the argument
    // afterwards. The string value belongs to the test, which frees it.
    Code_Function_Entry(builtinstest::IdOf("action_message"))->function(&result, self, nullptr, 1, &arg);
    EXPECT_STREQ(SValue_AsText(&arg), "one#two");
    EXPECT_EQ(SValue_AsReal(&result), 1);
    SValue_Free(&arg);
    EXPECT_EQ(ActReal("action_message", self, {nullptr}), 1);  // a string without text shows nothing
    ActReal("action_message", self, {2.5});
    // The old responder goes back before the ASSERT below, which leaves the function on failure
    // and would otherwise keep a pointer to a dead local object.
    Dialog_SetResponder(old);
    // Three calls but two dialogs: the null string still answered 1 without opening one.
    ASSERT_EQ(responder.Requests().size(), 2u);
    const std::string& shown = responder.Requests()[0].text;
    EXPECT_EQ(shown.find('#'), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, 3), "one");
    EXPECT_EQ(shown.substr(shown.size() - 3), "two");
    // A number is shown in exponent form with six decimals.
    EXPECT_EQ(responder.Requests()[1].text, "2.500000e+00");
}

// ---- scripts ----

TEST_F(ActionFunctions, ExecuteScriptOfNoScriptRunsNothing)
{
    // Script 42 does not exist here. The action still has to fill in its result, a real 0, and
    // must not report anything.
    mathtest::Result r = Act("action_execute_script", self, {42, "a", 1, 2, 3, 4});
    EXPECT_EQ(r.kind, VALUE_REAL);
    EXPECT_EQ(r.real, 0);
    EXPECT_EQ(LastError(), "");
}

TEST_F(ActionFunctions, QuestionBreaksLinesInACopy)
{
    CScriptedResponder responder;
    IDialogResponder* old = Dialog_SetResponder(&responder);
    // The answer is queued before the action asks. Yes becomes 1 and no becomes 0.
    responder.Push(DIALOG_YES);
    EXPECT_EQ(ActReal("action_if_question", self, {"Quit?#Sure"}), 1);
    responder.Push(DIALOG_NO);
    EXPECT_EQ(ActReal("action_if_question", self, {"x"}), 0);
    Dialog_SetResponder(old);
    ASSERT_EQ(responder.Requests().size(), 2u);
    const std::string& shown = responder.Requests()[0].text;
    EXPECT_EQ(shown.find('#'), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, 5), "Quit?");
    EXPECT_EQ(shown.substr(shown.size() - 4), "Sure");
}

TEST_F(ActionFunctions, TimelinesCaptionsAndCursor)
{
    // The position 2.5 rounds to 2 and the start code 0.4 to 0. In the next call the start code is
    // 1, which leaves the timeline stopped, and the loop value 0.4 rounds to no loop.
    ActReal("action_timeline_set", self, {3, 2.5, 0.4, 1});
    EXPECT_EQ(self->timeline_index, 3);
    EXPECT_FLOAT_EQ(self->timeline_position, 2);
    EXPECT_TRUE(self->timeline_running);  // a start code of 0 starts it
    EXPECT_TRUE(self->timeline_loop);
    ActReal("action_timeline_set", self, {3, 0, 1, 0.4});
    EXPECT_FALSE(self->timeline_running);
    EXPECT_FALSE(self->timeline_loop);
    ActReal("action_timeline_start", self, {});
    EXPECT_TRUE(self->timeline_running);
    ActReal("action_timeline_stop", self, {});
    EXPECT_FALSE(self->timeline_running);
    EXPECT_FLOAT_EQ(self->timeline_position, 0);

    g_RunState.captionChanged = false;
    // Three pairs of switch and caption, for score, lives and health. Only a switch that rounds to
    // 1 shows its part, so 2 hides health, though its caption is still stored. A null caption
    // becomes an empty one.
    Act("action_set_caption", self, {1, "Points: ", 0.6, nullptr, 2, "HP"});
    EXPECT_TRUE(g_RunState.captionChanged);
    EXPECT_TRUE(g_RunState.showScore);
    EXPECT_TRUE(g_RunState.showLives);  // 0.6 rounds to 1
    EXPECT_FALSE(g_RunState.showHealth);
    EXPECT_STREQ(g_RunState.scoreCaption, "Points: ");
    EXPECT_STREQ(g_RunState.livesCaption, "");
    EXPECT_STREQ(g_RunState.healthCaption, "HP");

    ActReal("action_set_cursor", self, {4, 0});
    // The sprite and the system cursor are set independently: the second argument decides only
    // whether the window's own cursor is shown, where -1 is hidden and 0 the default one.
    EXPECT_EQ(g_RunState.cursorSprite, 4);
    EXPECT_FALSE(GameOptions.showCursor);
    EXPECT_EQ(Window_GetCursor(), -1);
    ActReal("action_set_cursor", self, {-1, 1});
    EXPECT_TRUE(GameOptions.showCursor);
    EXPECT_EQ(Window_GetCursor(), 0);
    EXPECT_EQ(ActReal("action_cd_present", self, {}), 0);
    EXPECT_EQ(ActReal("action_cd_playing", self, {}), 0);
}

// The CD actions drive the CD routines: each one's commands, and the two
// queries answer from the disc.
TEST_F(ActionFunctions, CdActionsDriveTheCdDevice)
{
    testsupport::RecordingMci mci;
    // A disc with five tracks that is playing. The track count matters for the play commands
    // below.
    mci.Disc(5, "playing", "02:01:30:12");
    EXPECT_EQ(ActReal("action_cd_present", self, {}), 1);
    EXPECT_EQ(ActReal("action_cd_playing", self, {}), 1);
    const struct
    {
        const char* name;
        std::vector<Arg> args;
        const char* command;
    } cases[] = {
        {"action_cd_play", {1, 1}, "play cdaudio from 1 to 2"},
        {"action_cd_play", {2.5, 9}, "play cdaudio from 2"},
        {"action_cd_stop", {}, "stop cdaudio"},
        {"action_cd_pause", {}, "pause cdaudio"},
        {"action_cd_resume", {}, "play cdaudio"},
    };
    for (const auto& c : cases)
    {
        mci.commands.clear();
        ActReal(c.name, self, c.args);
        ASSERT_FALSE(mci.commands.empty()) << c.name;
        // Only the last command is compared, since an action may question the device first.
        EXPECT_EQ(mci.commands.back(), c.command) << c.name;
    }
    // A paused disc does not count as playing.
    mci.answers["status cdaudio mode"] = "paused";
    EXPECT_EQ(ActReal("action_cd_playing", self, {}), 0);
}

TEST_F(ActionFunctions, SoundsThatAreNotThereAreReported)
{
    ActReal("action_sound", self, {5, 0});
    EXPECT_TRUE(Reported("Trying to play non-existing sound.")) << LastError();
    ClearReport();
    ActReal("action_end_sound", self, {5});
    EXPECT_TRUE(Reported("Trying to stop non-existing sound.")) << LastError();
    ClearReport();
    // Asking about a missing sound is no error: the answer is 0 and no report is made, unlike
    // starting or stopping one.
    EXPECT_EQ(ActReal("action_if_sound", self, {5}), 0);
    EXPECT_TRUE(Reported(""));
}

// ---- replacing resources ----

class ActionReplace : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        ClearReport();
        table = std::make_unique<builtinstest::RegisteredTable>();
    }
    void TearDown() override
    {
        // The table goes first, then the sprites and backgrounds that the tests added, and the
        // sandbox folder last.
        table.reset();
        Sprite_Free();
        Background_Free();
        ClearReport();
        SandboxFixture::TearDown();
    }
    std::unique_ptr<builtinstest::RegisteredTable> table;
    builtinstest::RecordingConsole console;
};

TEST_F(ActionReplace, ReadsOnlyThroughTheSandbox)
{
    // Empty resources are enough: their indices exist, so the action gets past its index check and
    // on to the file.
    const int32_t sprite = Sprite_AddEmpty();
    const int32_t background = Background_AddEmpty();
    ASSERT_TRUE(Sprite_Exists(sprite));
    ASSERT_TRUE(Background_Exists(background));
    std::string outside = Root() + "/outside.png";
    // This file really exists, so the "does not exist" report for it comes from the sandbox and
    // not from a missing file.
    testsupport::WriteFile(outside, "not an image");
    testsupport::WriteFile(m_Program + "inside.png", "not an image");
    struct Case
    {
        const char* action;
        double index;
        std::string file;
        // The text that the report must contain; "" demands that nothing was reported.
        const char* reported;
    } cases[] = {
        {"action_replace_sprite", 40, "inside.png", "Trying to replace non-existing resource."},
        {"action_replace_background", 40, "inside.png", "Trying to replace non-existing resource."},
        {"action_replace_sprite", static_cast<double>(sprite), outside, "File does not exist."},
        {"action_replace_sprite", static_cast<double>(sprite), "../outside.png", "File does not exist."},
        {"action_replace_background", static_cast<double>(background), "/etc/hostname", "File does not exist."},
        {"action_replace_sprite", static_cast<double>(sprite), "missing.png", "File does not exist."},
        // Found: the broken image is refused by the loader without a report.
        {"action_replace_sprite", static_cast<double>(sprite), "inside.png", ""},
        {"action_replace_background", static_cast<double>(background), "inside.png", ""},
    };
    for (const Case& c : cases)
    {
        ClearReport();
        // The result is 0 for every row, so the report alone tells a refused path from an image
        // that could not be loaded.
        EXPECT_EQ(Act(c.action, nullptr, {c.index, c.file.c_str(), 1}).real, 0);
        EXPECT_TRUE(Reported(c.reported)) << c.action << " " << c.file << ": " << LastError();
    }
}

// ---- the web page ----

class ActionWebpage : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        Code_Error_Reset();
        table = std::make_unique<builtinstest::RegisteredTable>();
    }
    void TearDown() override
    {
        table.reset();
        Code_Error_Reset();
        SandboxFixture::TearDown();
    }
    std::unique_ptr<builtinstest::RegisteredTable> table;
    builtinstest::RecordingConsole console;
};

TEST_F(ActionWebpage, OpensOnlyWebAndMailAddressesAsOneArgument)
{
    // Stands in for the program that opens addresses. It writes one line per start, with the
    // number of arguments, a bar and then the arguments.
    builtinstest::RecordingLauncher launcher(Root());
    // A local file, a program, an option, a script address and an empty text: none of them is a
    // web or mail address, so each must be reported.
    for (const char* refused : {"file:///etc/passwd", "/usr/bin/xterm", "--help", "javascript:x", ""})
    {
        ClearReport();
        Act("action_webpage", nullptr, {refused});
        EXPECT_TRUE(Reported("Failed to open the webpage.")) << refused;
    }
    ClearReport();
    // The space, the semicolon and the $( ) would be split or expanded by a shell. The line
    // starting with "1|" and holding the address unchanged proves that it went through as a single
    // argument.
    Act("action_webpage", nullptr, {"http://example.org/a b;$(true)"});
    Act("action_webpage", nullptr, {"mailto:x@example.org"});
    EXPECT_EQ(LastError(), "");
    std::string seen = launcher.WaitForLines(2);
    EXPECT_NE(seen.find("1|http://example.org/a b;$(true)\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("1|mailto:x@example.org\n"), std::string::npos) << seen;
    // Exactly two lines: the five refused addresses started nothing. The lines are searched for
    // above instead of compared in sequence, so their order does not matter.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 2) << seen;
}
}  // namespace
