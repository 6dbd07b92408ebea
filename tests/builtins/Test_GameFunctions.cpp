/*
 * Drives the instance, collision, room, motion and sleep built-ins by name and checks their
 * results together with the state they leave in the runtime. Each test starts from a fresh world
 * with a registered table, builds objects, sprites and instances, then goes through Call, or
 * through the Compiled_ functions where both ways in must agree. Tests with many similar inputs
 * take their rows from case tables, and those rows carry the expected numbers. Effects that a
 * return value can't show are read from instance fields, g_RunState, the last error text or event
 * counters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "../runtime/Test_InstanceWorld.h"
#include "BuiltinsTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/Time/Timer.h"

using namespace builtinstest;

namespace
{
// The number instance_find and collision_point answer when nothing matches. It is a double because
// that is how results are compared here.
constexpr double kNoone = -4;

// The world is set up before the table is made, and the table is deleted before the world is torn
// down. A derived fixture with its own SetUp has to call this one first, since making objects
// needs the world.
class GameFunctions : public testworld::World
{
protected:
    void SetUp() override
    {
        testworld::World::SetUp();
        table = new RegisteredTable();
    }
    void TearDown() override
    {
        delete table;
        testworld::World::TearDown();
    }

    CInstance* Make(int32_t object, float x = 0, float y = 0)
    {
        return Command_CreateInstance(object, x, y);
    }
    // A null error pointer is turned into an empty string, because building a std::string from
    // null is undefined behaviour.
    static std::string LastError() { return g_pErrorLast ? g_pErrorLast : ""; }

    RegisteredTable* table = nullptr;
};

// ---- instance_exists and instance_number over every kind of target ----

struct TargetCase
{
    const char* what;
    // Values with no entry in the code list below, such as -1 to -5, 77 and 199999, go to the
    // built-in unchanged.
    int32_t target;  // resolved by the fixture's codes below
    double exists;
    double number;
};

// Codes the table uses for things only the fixture knows.
constexpr int32_t kParentObject = 1000, kChildObject = 1001, kEmptyObject = 1002, kLiveId = 1003,
                  kDestroyedId = 1004, kDeactivatedId = 1005;

// Holds one instance for each state the table asks about: self of the parent object, and a live, a
// destroyed and a deactivated one of the child. Only self and live should ever be counted, which
// is where the expected 2 for the parent comes from.
class InstanceTargets : public GameFunctions, public ::testing::WithParamInterface<TargetCase>
{
protected:
    void SetUp() override
    {
        GameFunctions::SetUp();
        parent = MakeObject();
        child = MakeObject(parent);
        empty = MakeObject();
        self = Make(parent);
        live = Make(child);
        destroyed = Make(child);
        deactivated = Make(child);
        // The pointer is kept after the destroy because Resolve still reads its id, so the
        // instance's memory must outlive this call. No cleanup of marked instances may run before
        // the test body.
        Command_DestroyInstance(destroyed);
        Instance_SetDeactivated(deactivated, true);
    }
    // Test parameters are built before any fixture exists, so a row can't hold a real object index
    // or instance id. It holds a code instead, which is swapped for the real value here, once
    // SetUp has run.
    int32_t Resolve(int32_t code) const
    {
        switch (code)
        {
        case kParentObject: return parent;
        case kChildObject: return child;
        case kEmptyObject: return empty;
        case kLiveId: return live->id;
        case kDestroyedId: return destroyed->id;
        case kDeactivatedId: return deactivated->id;
        default: return code;
        }
    }
    int32_t parent = 0, child = 0, empty = 0;
    CInstance *self = nullptr, *live = nullptr, *destroyed = nullptr, *deactivated = nullptr;
};

TEST_P(InstanceTargets, ExistsAndNumber)
{
    const TargetCase& c = GetParam();
    double target = Resolve(c.target);
    EXPECT_EQ(Call("instance_exists", self, nullptr, {target}), c.exists);
    EXPECT_EQ(Call("instance_number", self, nullptr, {target}), c.number);
}

// instance_exists answers 0 or 1 while instance_number counts: for -3, self and live give 1 and 2.
// The parent row gives 2 because the child's instance belongs to the parent too, while the child
// row counts live alone.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceTargets,
    ::testing::Values(TargetCase{"self", -1, 1, 1}, TargetCase{"other, absent", -2, 0, 0},
                      TargetCase{"all: the two live ones", -3, 1, 2}, TargetCase{"noone", -4, 0, 0},
                      TargetCase{"global code", -5, 0, 0},
                      TargetCase{"parent object counts its child's instances", kParentObject, 1, 2},
                      TargetCase{"child object", kChildObject, 1, 1},
                      TargetCase{"object without instances", kEmptyObject, 0, 0},
                      TargetCase{"undefined object", 77, 0, 0}, TargetCase{"live id", kLiveId, 1, 1},
                      TargetCase{"destroyed id", kDestroyedId, 0, 0},
                      TargetCase{"deactivated id", kDeactivatedId, 0, 0},
                      TargetCase{"unused id", 199999, 0, 0}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return "case" + std::to_string(info.index); });

// Only b has an instance, so the answer tells which index was used. a + 0.9 truncates to a and
// finds nothing, but rounds to b and counts 1. The a + 0.5 line needs a to be even: with an odd a,
// the half would round up to b.
TEST_F(GameFunctions, InstanceExistsTruncatesAndInstanceNumberRoundsTheTarget)
{
    int32_t a = MakeObject();
    int32_t b = MakeObject();
    ASSERT_EQ(b, a + 1);
    Make(b);
    EXPECT_EQ(Call("instance_exists", nullptr, nullptr, {a + 0.9}), 0);  // a
    EXPECT_EQ(Call("instance_number", nullptr, nullptr, {a + 0.9}), 1);  // b
    EXPECT_EQ(Call("instance_number", nullptr, nullptr, {a + 0.5}), 0);  // halves to even: a
}

// The deactivation is settled by Instance_ProcessDeferred, but the activation is deliberately not.
// The count of 1 at the end proves that the activation is still pending when instance_exists
// already finds the instance through its object.
TEST_F(GameFunctions, AnInstanceReactivatedInThisPassExistsThroughItsObject)
{
    int32_t obj = MakeObject();
    CInstance* inst = Make(obj);
    Call("instance_deactivate_object", nullptr, nullptr, {static_cast<double>(obj)});
    // Deactivation hides the instance from the "all" target at once, before the deferred work has
    // run.
    EXPECT_EQ(Call("instance_exists", nullptr, nullptr, {-3}), 0);
    Instance_ProcessDeferred();
    Call("instance_activate_object", nullptr, nullptr, {static_cast<double>(obj)});
    EXPECT_FALSE(inst->deactivated);
    EXPECT_EQ(Call("instance_exists", nullptr, nullptr, {static_cast<double>(obj)}), 1);
    EXPECT_EQ(Instance_Activations()->count, 1);
}

TEST_F(GameFunctions, DirectEntryOfInstanceExistsAnswersLikeTheTable)
{
    int32_t obj = MakeObject();
    CInstance* inst = Make(obj);
    EXPECT_EQ(Compiled_InstanceExists(inst, nullptr, -1), 1);
    EXPECT_EQ(Compiled_InstanceExists(inst, nullptr, -2), 0);
    EXPECT_EQ(Compiled_InstanceExists(inst, inst, inst->id), 1);
    EXPECT_EQ(Compiled_InstanceExists(inst, inst, -4), 0);
}

// ---- instance_create ----

struct CreateCase
{
    const char* what;
    bool textArgument;
    bool definedObject;
    // 0.99 must still create obj itself; rounding would have picked the next index.
    double objectOffset;  // added to the object index (truncated)
    bool made;
    const char* error;
};

class InstanceCreate : public GameFunctions, public ::testing::WithParamInterface<CreateCase>
{
};

TEST_P(InstanceCreate, ResultAndReport)
{
    const CreateCase& c = GetParam();
    int32_t obj = MakeObject();
    int creates = 0;
    // The handler is attached before the call because the Create event is expected to run inside
    // instance_create, not later.
    On(obj, ev_create, 0, [&creates](CInstance*, CInstance*) { ++creates; });
    double index = (c.definedObject ? obj : 50) + c.objectOffset;
    SValue args[3] = {SValue_MakeReal(10), SValue_MakeReal(20), SValue_MakeReal(index)};
    if (c.textArgument)
        args[1] = SValue_MakeString("20");
    // Starts at 0 so that the -1 expected on failure can only come from the built-in writing it.
    SValue result = SValue_MakeReal(0);
    // The table entry is called directly because the argument list given to Call holds numbers
    // only, and one case needs a text argument.
    Code_Function_Entry(IdOf("instance_create"))->function(&result, nullptr, nullptr, 3, args);
    SValue_Free(&args[1]);
    EXPECT_EQ(LastError().find(c.error) != std::string::npos, true) << LastError();
    if (!c.made)
    {
        EXPECT_EQ(result.real, -1);
        EXPECT_EQ(creates, 0);
        // A failed call must leave no half-made instance behind, so the active list is checked as
        // well as the result.
        EXPECT_EQ(Instance_ActiveList()->count, 0);
        return;
    }
    CInstance* made = Instance_Find(static_cast<int32_t>(result.real));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->object_index, obj);
    EXPECT_FLOAT_EQ(made->x, 10);
    EXPECT_FLOAT_EQ(made->y, 20);
    EXPECT_EQ(creates, 1);
    EXPECT_TRUE(made->create_done);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstanceCreate,
    ::testing::Values(CreateCase{"made", false, true, 0, true, ""},
                      CreateCase{"object index truncated", false, true, 0.99, true, ""},
                      CreateCase{"text argument", true, true, 0, false, "instance_create( ) error: Illegal type"},
                      CreateCase{"undefined object", false, false, 0, false,
                                 "Creating instance for non-existing object: 50"}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return "case" + std::to_string(info.index); });

// The bound of 100000 separates a real instance id from the -1 of a failure and from a small
// object index.
TEST_F(GameFunctions, DirectEntryOfInstanceCreateGivesMinusOneForAnUndefinedObject)
{
    EXPECT_EQ(Compiled_InstanceCreate(1, 2, 40), -1);
    int32_t obj = MakeObject();
    EXPECT_GT(Compiled_InstanceCreate(1, 2, obj), 100000);
}

// ---- instance_destroy and instance_change ----

TEST_F(GameFunctions, InstanceDestroyRunsTheDestroyEventOnceAndMarks)
{
    int32_t obj = MakeObject();
    int destroys = 0;
    On(obj, ev_destroy, 0, [&destroys](CInstance*, CInstance*) { ++destroys; });
    CInstance* inst = Make(obj);
    Call("instance_destroy", inst, nullptr, {});
    // The repeat by name and the direct entry both meet an instance that is already marked.
    // Neither may run the event again, so the counter stays at 1.
    Call("instance_destroy", inst, nullptr, {});
    Compiled_InstanceDestroy(inst);
    EXPECT_EQ(destroys, 1);
    EXPECT_TRUE(inst->marked);
    EXPECT_EQ(Call("instance_exists", nullptr, nullptr, {static_cast<double>(inst->id)}), 0);
    Call("instance_destroy", nullptr, nullptr, {});  // no self: nothing
}

struct ChangeCase
{
    const char* what;
    double objectOffset;  // to the target object's index
    double perform;
    bool changes;
    // The old object handles only Destroy and the new one only Create, so 2 means that each ran.
    // The Create of the old object, run when the instance is first made, is not counted.
    int events;  // Destroy + Create runs
};

class InstanceChange : public GameFunctions, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(InstanceChange, ObjectAndEvents)
{
    const ChangeCase& c = GetParam();
    int32_t from = MakeObject();
    int32_t to = MakeObject();
    int events = 0;
    On(from, ev_destroy, 0, [&events](CInstance*, CInstance*) { ++events; });
    On(to, ev_create, 0, [&events](CInstance*, CInstance*) { ++events; });
    CInstance* inst = Make(from);
    Call("instance_change", inst, nullptr, {to + c.objectOffset, c.perform});
    // Deferred work is run before the checks, so they see the settled object index and any event
    // that came late.
    Instance_ProcessDeferred();
    EXPECT_EQ(inst->object_index, c.changes ? to : from);
    EXPECT_EQ(events, c.events);
}

// The perform flag turns true at one half: 0.49 runs no events and 0.5 runs both, yet the object
// changes either way. An index 0.9 too high still reaches the intended object, while 40 past it is
// undefined and leaves instance and counter untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceChange,
    ::testing::Values(ChangeCase{"with events", 0, 1, true, 2}, ChangeCase{"flag below one half", 0, 0.49, true, 0},
                      ChangeCase{"flag one half", 0, 0.5, true, 2},
                      ChangeCase{"index truncated", 0.9, 0, true, 0},
                      ChangeCase{"undefined object", 40, 1, false, 0}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return "case" + std::to_string(info.index); });

// ---- place_free ----

struct PlaceCase
{
    const char* what;
    double x, y;
    bool otherSolid;
    double expected;
};

class PlaceFree : public GameFunctions, public ::testing::WithParamInterface<PlaceCase>
{
};

// Each position is asked by name and through the direct entry, which must agree. The mover is
// tried at the given place and has to be back at 0, 0 afterwards, or a mere question would move
// the instance.
TEST_P(PlaceFree, AgainstOneBlock)
{
    const PlaceCase& c = GetParam();
    testworld::AddSprite(0, 16, 16);
    int32_t mover = MakeObject(-1, 0);
    int32_t wall = MakeObject(-1, 0);
    CInstance* self = Make(mover, 0, 0);
    CInstance* block = Make(wall, 32, 32);
    // Solidity is set on the instance, so the same block at the same place can be tested as an
    // obstacle and as something to pass through.
    block->solid = c.otherSolid;
    EXPECT_EQ(Call("place_free", self, nullptr, {c.x, c.y}), c.expected);
    EXPECT_EQ(Compiled_PlaceFree(self, static_cast<float>(c.x), static_cast<float>(c.y)), c.expected);
    EXPECT_FLOAT_EQ(self->x, 0);  // the test puts self back
    EXPECT_FLOAT_EQ(self->y, 0);
}

// A 16 pixel box at 32 covers 32 to 47. The mover at 16 covers 16 to 31 and is free; at 17 it
// covers 17 to 32 and shares the one pixel at 32, 32, which is enough to block it.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceFree,
    ::testing::Values(PlaceCase{"over the block", 32, 32, true, 0}, PlaceCase{"touching its corner", 17, 17, true, 0},
                      PlaceCase{"just clear of it", 16, 16, true, 1}, PlaceCase{"far away", 200, 0, true, 1},
                      PlaceCase{"over a block that is not solid", 32, 32, false, 1}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(GameFunctions, PlaceFreeWithoutSelfIsZero)
{
    EXPECT_EQ(Call("place_free", nullptr, nullptr, {0, 0}), 0);
}

// ---- instance_find and the activation built-ins ----

TEST_F(GameFunctions, InstanceFindCountsLiveInstancesOnly)
{
    // With b destroyed, position 1 is c, so positions close up over dead instances. An index past
    // the end or below 0 gives noone. An instance id as target acts as a list of one: 0 finds it
    // and 1 does not.
    int32_t obj = MakeObject();
    CInstance* a = Make(obj);
    CInstance* b = Make(obj);
    CInstance* c = Make(obj);
    Command_DestroyInstance(b);
    double o = obj;
    EXPECT_EQ(Call("instance_find", nullptr, nullptr, {o, 0}), a->id);
    EXPECT_EQ(Call("instance_find", nullptr, nullptr, {o, 1}), c->id);
    EXPECT_EQ(Call("instance_find", nullptr, nullptr, {o, 2}), kNoone);
    EXPECT_EQ(Call("instance_find", nullptr, nullptr, {o, -1}), kNoone);
    EXPECT_EQ(Call("instance_find", nullptr, nullptr, {static_cast<double>(a->id), 0}), a->id);
    EXPECT_EQ(Call("instance_find", nullptr, nullptr, {static_cast<double>(a->id), 1}), kNoone);
}

// Asked twice at one state, instance_find and instance_number answer from
// an index of the object's list; every change between queries shows at once.
TEST_F(GameFunctions, InstanceFindAndNumberSeeEveryChangeBetweenQueries)
{
    int32_t parent = MakeObject();
    int32_t child = MakeObject(parent);
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < 4; ++i)
        made.push_back(Make(i % 2 ? child : parent));
    const double o = parent;
    // The expected answer is rebuilt from the object's linked list on each check, skipping marked
    // and deactivated instances. It doesn't use the built-ins, so a stale index can't hide behind
    // a matching stale expectation.
    auto walked = [&] {
        std::vector<double> ids;
        for (const SLinkedListNode* n = Object_Get(parent)->m_AllInstances.first; n; n = n->next)
            if (!n->value->marked && !n->value->deactivated)
                ids.push_back(n->value->id);
        return ids;
    };
    auto check = [&](const char* after) {
        // The first round asks right after a change, the second with nothing changed in between,
        // so both a refreshed and a reused answer are compared with the list.
        for (int round = 0; round < 2; ++round)
        {
            std::vector<double> want = walked(), got;
            for (size_t n = 0; n < want.size(); ++n)
                got.push_back(Call("instance_find", nullptr, nullptr, {o, static_cast<double>(n)}));
            EXPECT_EQ(got, want) << after;
            EXPECT_EQ(Call("instance_find", nullptr, nullptr, {o, static_cast<double>(want.size())}), kNoone) << after;
            EXPECT_EQ(Call("instance_number", nullptr, nullptr, {o}), static_cast<double>(want.size())) << after;
        }
    };
    // The changes build on each other and their order matters: the activation brings back made[2],
    // which the step before switched off. Starting from 4 live instances, the counts go 3, 2, 3,
    // 4, 3.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a destroy", [&] { Command_DestroyInstance(made[1]); }},
        {"a deactivation", [&] { Call("instance_deactivate_object", nullptr, nullptr, {double(made[2]->id)}); }},
        {"an activation", [&] { Call("instance_activate_object", nullptr, nullptr, {double(made[2]->id)}); }},
        {"a child made", [&] { made.push_back(Make(child)); }},
        {"the first destroyed", [&] { Command_DestroyInstance(made[0]); }},
    };
    check("the start");
    for (const auto& c : changes)
    {
        c.change();
        check(c.name);
    }
}

// The flag is read as true at 1 and false at 0.4. Everything is activated again in between, so the
// last call shows the caller being switched off by that call.
TEST_F(GameFunctions, DeactivateAllKeepsTheCallerWhenAsked)
{
    int32_t obj = MakeObject();
    CInstance* self = Make(obj);
    CInstance* other = Make(obj);
    Call("instance_deactivate_all", self, nullptr, {1});
    EXPECT_FALSE(self->deactivated);
    EXPECT_TRUE(other->deactivated);
    Call("instance_activate_all", self, nullptr, {});
    EXPECT_FALSE(other->deactivated);
    Call("instance_deactivate_all", self, nullptr, {0.4});
    EXPECT_TRUE(self->deactivated);
}

// The region starts at 0, 0 and is 10 by 10, so its far edge lies at 10. The instance at 10, 10
// counts as inside and the one at x 11 does not. Activating only what lies outside must then leave
// the edge instance off.
TEST_F(GameFunctions, RegionEdgesCountAsInside)
{
    int32_t obj = MakeObject();
    CInstance* onEdge = Make(obj, 10, 10);
    CInstance* outside = Make(obj, 11, 5);
    Call("instance_deactivate_region", nullptr, nullptr, {0, 0, 10, 10, 1, 0});
    EXPECT_TRUE(onEdge->deactivated);
    EXPECT_FALSE(outside->deactivated);
    Call("instance_activate_region", nullptr, nullptr, {0, 0, 10, 10, 0});  // outside the region only
    EXPECT_TRUE(onEdge->deactivated);
}

// ---- rooms and the game ----

TEST_F(GameFunctions, GameEndAndRestartSetTheRoomRequest)
{
    Call("game_end", nullptr, nullptr, {});
    EXPECT_EQ(g_RunState.newRoom, ROOM_REQUEST_END);
    Call("game_restart", nullptr, nullptr, {});
    EXPECT_EQ(g_RunState.newRoom, ROOM_REQUEST_RESTART);
    // The request already holds the restart value from the call by name. Without this reset, the
    // check after the direct entry would pass even if that entry wrote nothing.
    g_RunState.newRoom = ROOM_REQUEST_NONE;
    Compiled_GameRestart();
    EXPECT_EQ(g_RunState.newRoom, ROOM_REQUEST_RESTART);
}

TEST_F(GameFunctions, GameSaveAndLoadAnswerMinusOneWhateverHappens)
{
    EXPECT_EQ(Call("game_save_buffer", nullptr, nullptr, {3}), -1);
    EXPECT_EQ(Call("game_load_buffer", nullptr, nullptr, {}), -1);
    EXPECT_EQ(Call("game_save", nullptr, nullptr, {1}), -1);  // not a text: nothing
}

// 21 and 22 sit on either side of the limit, so a shift by one in the range fails one of the two
// checks.
TEST_F(GameFunctions, TransitionExistsForTheBuiltInKindsOnly)
{
    RecordingConsole console;
    EXPECT_EQ(Call("transition_exists", nullptr, nullptr, {21}), 1);
    EXPECT_EQ(Call("transition_exists", nullptr, nullptr, {22}), 0);
    EXPECT_EQ(console.text, "TransFunctionExists()\n");
}

// ---- motion and places ----

TEST_F(GameFunctions, PlaceSnapped)
{
    // The position may miss the grid by a little: 0.0005 passes and 0.01 does not. A grid step of
    // 0 puts no demand on its axis, so 64.01 passes with 0, 0. Both axes must fit, which is why y
    // 33 fails although x 64 is exact.
    int32_t obj = MakeObject();
    CInstance* self = Make(obj, 64.0005f, 32);
    EXPECT_EQ(Call("place_snapped", self, nullptr, {32, 32}), 1);
    self->SetPosition(64.01f, 32);
    EXPECT_EQ(Call("place_snapped", self, nullptr, {32, 32}), 0);
    EXPECT_EQ(Call("place_snapped", self, nullptr, {0, 0}), 1);
    self->SetPosition(64, 33);
    EXPECT_EQ(Call("place_snapped", self, nullptr, {32, 32}), 0);
}

TEST_F(GameFunctions, DistanceToPointIsZeroInsideTheBox)
{
    testworld::AddSprite(0, 10, 10);
    int32_t obj = MakeObject(-1, 0);
    CInstance* self = Make(obj, 0, 0);  // box 0..9
    EXPECT_EQ(Call("distance_to_point", self, nullptr, {5, 5}), 0);
    // The distance runs from the nearest box edge, not from the origin: 12 - 9 = 3 and 13 - 9 = 4,
    // which gives 5.
    EXPECT_EQ(Call("distance_to_point", self, nullptr, {12, 13}), 5);
}

// Of the two instances of b the nearest decides, so the overlapping one gives 0 and the one 21
// away is ignored. With nothing to measure to, the answer is 1000000 instead of an error; target
// -1 gives that same number.
TEST_F(GameFunctions, DistanceToObject)
{
    testworld::AddSprite(0, 10, 10);
    int32_t a = MakeObject(-1, 0);
    int32_t b = MakeObject(-1, 0);
    int32_t none = MakeObject(-1, 0);
    CInstance* self = Make(a, 0, 0);
    Make(b, 5, 0);   // overlaps
    Make(b, 0, 30);  // 21 below
    EXPECT_EQ(Call("distance_to_object", self, nullptr, {static_cast<double>(b)}), 0);
    EXPECT_EQ(Call("distance_to_object", self, nullptr, {-1}), 1000000);
    EXPECT_EQ(Call("distance_to_object", self, nullptr, {static_cast<double>(none)}), 1000000);
}

TEST_F(GameFunctions, CollisionPointNeverReturnsSelfWithNotMe)
{
    testworld::AddSprite(0, 10, 10);
    int32_t obj = MakeObject(-1, 0);
    CInstance* self = Make(obj, 0, 0);
    EXPECT_EQ(Call("collision_point", self, nullptr, {5, 5, static_cast<double>(obj), 0, 1}), kNoone);
    EXPECT_EQ(Call("collision_point", self, nullptr, {5, 5, static_cast<double>(obj), 0, 0}), self->id);
    // A circle of radius 0 still hits as a point would, here with the target "all" and self
    // allowed.
    EXPECT_EQ(Call("collision_circle", self, nullptr, {5, 5, 0, -3, 0, 0}), self->id);
}

// No path 3 has been made, so the planner has nowhere to store its result. It must answer 0 and
// also leave the message in the last error.
TEST_F(GameFunctions, PlannersReportAPathThatDoesNotExist)
{
    int32_t obj = MakeObject();
    CInstance* self = Make(obj);
    EXPECT_EQ(Call("mp_linear_path", self, nullptr, {3, 10, 10, 2, 0}), 0);
    EXPECT_NE(LastError().find("Trying to assign to a non-existing path."), std::string::npos);
}

// Direction 90 points up and y grows downwards, so the vertical speed is -4. Adding 3 to the right
// gives a 3, 4, 5 triangle and a total speed of 5. The comparisons allow a small error because the
// parts come from floating point trigonometry.
TEST_F(GameFunctions, MotionSetAndAdd)
{
    int32_t obj = MakeObject();
    CInstance* self = Make(obj);
    Call("motion_set", self, nullptr, {90, 4});
    EXPECT_NEAR(self->vspeed, -4, 1e-4);
    Call("motion_add", self, nullptr, {0, 3});
    EXPECT_NEAR(self->hspeed, 3, 1e-4);
    EXPECT_NEAR(self->speed, 5, 1e-4);
}

// The replacement sleeper captures nothing, so it has to leave what it saw in globals.
uint32_t g_SleptMs = 0;
int g_Sleeps = 0;

TEST_F(GameFunctions, SleepTakesMillisecondsAsMicroseconds)
{
    TimerSleepProc previous = Timer_SetSleeper([](uint32_t ms) {
        g_SleptMs = ms;
        ++g_Sleeps;
    });
    Call("sleep", nullptr, nullptr, {1.4});  // 1,400 us: spun, not slept
    EXPECT_EQ(g_Sleeps, 0);
    Call("sleep", nullptr, nullptr, {2.5});  // 2,500 us: one millisecond slept, the rest spun
    EXPECT_EQ(g_Sleeps, 1);
    EXPECT_EQ(g_SleptMs, 1u);
    // The earlier sleeper is put back because the setting outlives this test, and later ones would
    // otherwise call the recorder.
    Timer_SetSleeper(previous);
}
}  // namespace
