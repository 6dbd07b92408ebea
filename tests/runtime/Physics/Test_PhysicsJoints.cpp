// Joints on a real world, collision categories and filters, and the
// preconditions the adapter refuses instead of letting the library abort.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "../Test_RunGame.h"
#include "core/Error/Code_Error.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/Physics/Physics.h"

using rungame::RunGame;
using ::testing::HasSubstr;

namespace
{
// The error pointer may be null, and a std::string must not be built from null.
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}

// Two dynamic boxes in a world of their own, without rooms.
struct Pair
{
    // The scale is 0.1, so the box placed at x = 20 stands at x = 2 in the world. Joint anchors in
    // these tests are given in world units.
    CPhysicsWorld world{0.1f, 60};
    CInstance* a = Instance_CreateWithId(0, 0, 100001, -1, false);
    CInstance* b = Instance_CreateWithId(20, 0, 100002, -1, false);

    Pair()
    {
        for (CInstance* i : {a, b})
        {
            // The fixture only describes the shape. Once it is bound to the instance it can be
            // deleted, and the body keeps its own.
            CPhysicsFixture* f = PhysicsFixture_Create();
            f->SetBoxShape(0.5f, 0.5f);
            f->def.density = 1;
            world.AddFixtureToInstance(f, i, 0, 0);
            PhysicsFixture_Delete(f->id);
        }
    }
    // The body of the destructor runs before `world` is destroyed, so the instances go while the
    // world that holds their bodies still stands.
    ~Pair()
    {
        delete a;
        delete b;
    }
    CPhysicsObject* A() { return a->physics_object; }
    CPhysicsObject* B() { return b->physics_object; }
};

class PhysicsJoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last error and the assert handler are global. Resetting both keeps one test from
        // seeing the report or the mode of another.
        Code_Error_Reset();
        Physics_ResetAssertHandler();
    }
};
}  // namespace

// What each field reads for each kind: the fields of another kind read 0.
TEST_F(PhysicsJoints, EveryFieldPerKind)
{
    Pair p;
    // All four joints tie the same two boxes together, so each field can be compared across the
    // kinds in one row.
    int32_t distance = p.world.CreateDistanceJoint(p.A(), p.B(), 0, 0, 2, 0, false);
    int32_t revolute = p.world.CreateRevoluteJoint(p.A(), p.B(), 1, 0, -0.5f, 0.5f, true, 3, 2, true, false);
    int32_t prismatic = p.world.CreatePrismaticJoint(p.A(), p.B(), 1, 0, 1, 0, -1, 1, true, 4, 5, true, false);
    int32_t pulley = p.world.CreatePulleyJoint(p.A(), p.B(), 0, -5, 2, -5, 0, 0, 0, 0, 1, 20, 20, false);
    ASSERT_GT(distance, 0);
    ASSERT_GT(revolute, 0);
    ASSERT_GT(prismatic, 0);
    ASSERT_GT(pulley, 0);
    // Marks a field that the kind does not have. It is checked as 0 below, but stays apart in the
    // table from a real 0, such as field 8 of the revolute joint.
    constexpr double kNotThis = -999;  // "reads 0" for this kind
    struct Row
    {
        int32_t field;
        double distance, revolute, prismatic, pulley;
    };
    // The angle limits are passed in radians but read in degrees: 0.5 comes back as about 28.65.
    const double deg = 180.0 / 3.14159274;
    // The values follow from the create calls. Field 15 is 2 for the distance joint, whose anchors
    // are at x = 0 and x = 2, and 5 for the pulley, whose rope runs from y = -5 to 0. Field 7 is
    // the last number given to the revolute and prismatic calls, 2 and 5.
    const Row rows[] = {
        {0, 0, 1, 1, 0},  // anchor 1 x
        {2, 2, 1, 1, 2},  // anchor 2 x
        {7, kNotThis, 2, 5, kNotThis},
        {8, kNotThis, 0, kNotThis, kNotThis},
        {10, kNotThis, kNotThis, kNotThis, kNotThis},
        {11, kNotThis, kNotThis, 0, kNotThis},
        {12, kNotThis, kNotThis, 0, kNotThis},
        {14, kNotThis, kNotThis, kNotThis, kNotThis},
        {15, 2, kNotThis, kNotThis, 5},
        {16, kNotThis, kNotThis, kNotThis, 5},
        {17, 0, kNotThis, kNotThis, kNotThis},
        {18, 0, kNotThis, kNotThis, kNotThis},
        {19, kNotThis, -0.5 * deg, kNotThis, kNotThis},
        {20, kNotThis, 0.5 * deg, kNotThis, kNotThis},
        {21, kNotThis, 1, kNotThis, kNotThis},
        {99, kNotThis, kNotThis, kNotThis, kNotThis},
    };
    for (const Row& r : rows)
    {
        const double want[4] = {r.distance, r.revolute, r.prismatic, r.pulley};
        const int32_t ids[4] = {distance, revolute, prismatic, pulley};
        for (int k = 0; k < 4; ++k)
        {
            double got = PhysicsJoint_GetValue(PhysicsJoint_Find(ids[k]), r.field);
            EXPECT_NEAR(got, want[k] == kNotThis ? 0.0 : want[k], 1e-3) << "field " << r.field << " kind " << k;
        }
    }
    // Setting a field of another kind changes nothing; the own kind's field takes it.
    PhysicsJoint_SetValue(PhysicsJoint_Find(distance), 19, 45);
    // Setting takes degrees as well. -45 stays below the upper limit of about 28.65, so the two
    // limits remain in order.
    PhysicsJoint_SetValue(PhysicsJoint_Find(revolute), 19, -45);
    // Field 21 is a switch: it read 1 above, and 0.5 counts as off, so it reads back 0 and not
    // 0.5.
    PhysicsJoint_SetValue(PhysicsJoint_Find(revolute), 21, 0.5f);
    PhysicsJoint_SetValue(PhysicsJoint_Find(revolute), 7, 9);
    PhysicsJoint_SetValue(PhysicsJoint_Find(prismatic), 7, 8);
    PhysicsJoint_SetValue(PhysicsJoint_Find(distance), 15, 3);
    PhysicsJoint_SetValue(PhysicsJoint_Find(distance), 18, 4);
    PhysicsJoint_SetValue(PhysicsJoint_Find(distance), 17, 0.5f);
    EXPECT_NEAR(PhysicsJoint_GetValue(PhysicsJoint_Find(revolute), 19), -45, 1e-3);
    EXPECT_EQ(PhysicsJoint_GetValue(PhysicsJoint_Find(revolute), 21), 0);
    EXPECT_EQ(PhysicsJoint_GetValue(PhysicsJoint_Find(revolute), 7), 9);
    EXPECT_EQ(PhysicsJoint_GetValue(PhysicsJoint_Find(prismatic), 7), 8);
    EXPECT_EQ(PhysicsJoint_GetValue(PhysicsJoint_Find(distance), 15), 3);
    EXPECT_EQ(PhysicsJoint_GetValue(PhysicsJoint_Find(distance), 18), 4);
    EXPECT_EQ(PhysicsJoint_GetValue(PhysicsJoint_Find(distance), 17), 0.5);
    // A joint that is not found is passed on as null, and reading it gives 0.
    EXPECT_EQ(PhysicsJoint_GetValue(nullptr, 15), 0);
}

// A distance joint of frequency 0 is a rod; a spring lets the bodies part.
TEST_F(PhysicsJoints, DistanceRodHoldsItsLengthAndASpringStretches)
{
    for (float frequency : {0.0f, 1.0f})
    {
        SCOPED_TRACE(frequency);
        Pair p;
        int32_t id = p.world.CreateDistanceJoint(p.A(), p.B(), 0, 0, 2, 0, false);
        PhysicsJoint_SetValue(PhysicsJoint_Find(id), 18, frequency);
        // Without gravity, the push on B is the only thing that can change the distance.
        p.world.SetGravity(0, 0);
        // B is thrown away from A along the line between them. A rod has to drag A along in the
        // same step, while a spring gives way first.
        PhyBody_SetLinearVelocity(p.B()->m_pBody, PhyVec{20, 0});
        p.world.Step(60, false);
        // The gap is measured between the two bodies, since the pair as a whole drifts and neither
        // position alone says anything about the joint.
        float apart = PhyBody_GetPosition(p.B()->m_pBody).x - PhyBody_GetPosition(p.A()->m_pBody).x;
        if (frequency == 0.0f)
            EXPECT_NEAR(apart, 2.0f, 0.01f);
        else
            EXPECT_GT(apart, 2.1f);
    }
}

// A gear joins two revolute or prismatic joints only; deleting a joint, or
// the body under it, takes the gears built on it first.
TEST_F(PhysicsJoints, GearsNeedRevoluteOrPrismaticJointsAndGoWithThem)
{
    Pair p;
    CInstance* ground = Instance_CreateWithId(10, 10, 100003, -1, false);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(0.5f, 0.5f);
    p.world.AddFixtureToInstance(f, ground, 0, 0);
    CPhysicsObject* g = ground->physics_object;
    // Both revolute joints name the ground first and the turning box second, so the gear can link
    // the rotation of the two boxes.
    int32_t r1 = p.world.CreateRevoluteJoint(g, p.A(), 0, 0, 0, 0, false, 0, 0, false, false);
    int32_t r2 = p.world.CreateRevoluteJoint(g, p.B(), 2, 0, 0, 0, false, 0, 0, false, false);
    int32_t d = p.world.CreateDistanceJoint(g, p.B(), 1, 1, 2, 0, false);
    // One distance joint in the pair is enough for a refusal, reported as -1 and not as a joint
    // id.
    EXPECT_EQ(p.world.CreateGearJoint(p.A(), p.B(), PhysicsJoint_Find(r1), PhysicsJoint_Find(d), 1), -1);
    int32_t gear = p.world.CreateGearJoint(p.A(), p.B(), PhysicsJoint_Find(r1), PhysicsJoint_Find(r2), 2);
    ASSERT_GT(gear, 0);
    // A gear refers to the two joints it was built on. It has to go before either of them, or the
    // world would step a gear whose joint is gone.
    EXPECT_TRUE(p.world.DestroyJoint(r1));
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    // The id is no longer known, so a second call reports false and does nothing.
    EXPECT_FALSE(p.world.DestroyJoint(r1));
    // Only r1 has to be made again, as r2 outlived the gear.
    r1 = p.world.CreateRevoluteJoint(g, p.A(), 0, 0, 0, 0, false, 0, 0, false, false);
    gear = p.world.CreateGearJoint(p.A(), p.B(), PhysicsJoint_Find(r1), PhysicsJoint_Find(r2), 2);
    ASSERT_GT(gear, 0);
    // The ground goes: its joints and the gear on them go, the world steps on.
    delete ground;
    // All three joints hang on the ground body, the distance joint included, so none of their ids
    // may still be found.
    EXPECT_EQ(PhysicsJoint_Find(r1), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(r2), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(d), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    // Stepping once more shows that the world kept no link to the deleted body or its joints.
    p.world.Step(30, false);
    PhysicsFixture_Delete(f->id);
}

// The pulley's maximum lengths hold: a side cannot be pulled beyond its own.
TEST_F(PhysicsJoints, PulleyKeepsEachSideWithinItsMaximumLength)
{
    Pair p;
    // Fixed anchors 5 m above each body; side A may not grow beyond 6 m.
    int32_t id = p.world.CreatePulleyJoint(p.A(), p.B(), 0, -5, 2, -5, 0, 0, 0, 0, 1, 6, 20, false);
    ASSERT_GT(id, 0);
    // Negative y is up. As B rises its side of the rope gets shorter, and side A may grow by the
    // same amount until it reaches its limit of 6.
    PhyBody_SetLinearVelocity(p.B()->m_pBody, PhyVec{0, -10});  // B flies up, A follows down
    for (int i = 0; i < 120; ++i)
        p.world.Step(30, false);
    // The solver corrects lengths step by step, so the check leaves 0.05 of play above the limit.
    EXPECT_LE(PhysicsJoint_GetValue(PhysicsJoint_Find(id), 15), 6.05);
    EXPECT_TRUE(p.world.DestroyJoint(id));
    // While the rope held, A could sink no lower than y = -5 + 6 = 1. Passing y = 2 is possible
    // only once the joint is really gone.
    for (int i = 0; i < 30; ++i)
        p.world.Step(30, false);
    EXPECT_GT(PhyBody_GetPosition(p.A()->m_pBody).y, 2.0f);  // free of its rope
}

// Filters carry 32 bits, and new bits reach contacts that already exist.
TEST_F(PhysicsJoints, FiltersOf32BitsRefilterExistingContacts)
{
    Pair p;
    // With gravity off, the boxes stay where they are placed and the contact count depends on the
    // filters alone.
    p.world.SetGravity(0, 0);
    PhyBody_SetTransform(p.B()->m_pBody, PhyVec{0.5f, 0}, 0);  // overlapping A
    PhyFixture* fa = p.A()->FindFixture(0);
    PhyFixture* fb = p.B()->FindFixture(0);
    // Reads the present filter first and writes it back, so that the group is kept and only the
    // two bit sets change.
    auto set = [](PhyFixture* f, uint32_t category, uint32_t mask) {
        PhyFilter filter = PhyFixture_GetFilter(f);
        filter.category = category;
        filter.mask = mask;
        PhyFixture_SetFilter(f, filter);
    };
    set(fa, 1u << 31, 1u << 30);
    set(fb, 1u << 30, 0);
    // A accepts B's bit 30, but B's mask is 0. Both sides must accept, so there is no contact.
    p.world.Step(60, false);
    EXPECT_EQ(PhyWorld_ContactCount(p.world.m_pWorld), 0);
    set(fb, 1u << 30, 1u << 31);
    // Now each mask holds the other's category. Bits 30 and 31 would be lost in a 16-bit filter,
    // so this contact also proves the width.
    p.world.Step(60, false);
    EXPECT_EQ(PhyWorld_ContactCount(p.world.m_pWorld), 1);
    set(fa, 1u << 31, 0);
    // The contact already exists, so it goes only if the new mask makes the world look at it
    // again.
    p.world.Step(60, false);
    EXPECT_EQ(PhyWorld_ContactCount(p.world.m_pWorld), 0);
    // A shared positive group collides whatever the bits say.
    PhyFilter filter = PhyFixture_GetFilter(fa);
    // A's mask is still 0 here, so the contact that follows can come only from the group.
    filter.group = 3;
    PhyFixture_SetFilter(fa, filter);
    filter = PhyFixture_GetFilter(fb);
    filter.group = 3;
    PhyFixture_SetFilter(fb, filter);
    p.world.Step(60, false);
    EXPECT_EQ(PhyWorld_ContactCount(p.world.m_pWorld), 1);
}

// Each precondition the library would assert is refused: the program lives
// on, and under -debug the condition is reported as a runtime error.
namespace
{
// `condition` is a piece of the assertion text that must turn up in the reported error, and `call`
// breaks that one rule on a fresh Pair.
struct Refusal
{
    const char* name;
    const char* condition;
    std::function<void(Pair&)> call;
};

const Refusal kRefusals[] = {
    {"position", "position.IsValid()",
     [](Pair& p) { PhyBody_SetTransform(p.A()->m_pBody, PhyVec{std::nanf(""), 0}, 0); }},
    {"angle", "b2IsValid(angle)",
     [](Pair& p) {
         PhyBody_SetTransform(p.A()->m_pBody, PhyVec{0, 0}, std::numeric_limits<float>::infinity());
     }},
    {"velocity", "v.IsValid()", [](Pair& p) { p.A()->SetLinearVelocity(std::nanf(""), 0); }},
    {"angular velocity", "b2IsValid(omega)", [](Pair& p) { p.A()->SetAngularVelocity(std::nanf("")); }},
    {"damping", "linearDamping >= 0.0f", [](Pair& p) { PhyBody_SetLinearDamping(p.A()->m_pBody, -1); }},
    {"density", "density >= 0.0f", [](Pair& p) { p.A()->SetDensity(0, -1); }},
    {"welded polygon", "area > b2_epsilon",
     [](Pair& p) {
         // The corners are only 0.001 apart, too close together to leave a polygon with a usable
         // area.
         CPhysicsFixture* f = PhysicsFixture_Create();
         f->SetPolygonShape();
         f->AddPoint(0, 0);
         f->AddPoint(0.001f, 0);
         f->AddPoint(0, 0.001f);
         p.world.AddFixtureToInstance(f, p.a, 0, 0);
     }},
    {"edge", "b2_linearSlop",
     [](Pair& p) {
         CPhysicsFixture* f = PhysicsFixture_Create();
         // Both ends are the same point, so the edge has no length.
         f->SetEdgeShape(1, 1, 1, 1);
         p.world.AddFixtureToInstance(f, p.a, 0, 0);
     }},
    {"limits", "lower <= upper",
     [](Pair& p) {
         // The joint starts with both limits at 0. Raising the lower one to 90 then puts it above
         // the upper one.
         int32_t id = p.world.CreateRevoluteJoint(p.A(), p.B(), 0, 0, 0, 0, false, 0, 0, false, false);
         PhysicsJoint_SetValue(PhysicsJoint_Find(id), 19, 90);
     }},
    {"prismatic limits", "m_lowerTranslation <= m_upperTranslation",
     [](Pair& p) { p.world.CreatePrismaticJoint(p.A(), p.B(), 0, 0, 1, 0, 1, -1, false, 0, 0, false, false); }},
    {"inertia", "massData->I - m_mass",
     [](Pair& p) { p.A()->SetMassProperties(1, 1, 0, 0.5f); }},
    {"pulley ratio", "ratio > b2_epsilon",
     [](Pair& p) { p.world.CreatePulleyJoint(p.A(), p.B(), 0, -5, 2, -5, 0, 0, 0, 0, 0, 10, 10, false); }},
    {"one body", "def->bodyA != def->bodyB",
     [](Pair& p) { p.world.CreateDistanceJoint(p.A(), p.A(), 0, 0, 1, 0, false); }},
};

// Runs in a child process and answers through its exit code: 0 if the condition was reported
// exactly when `debug` is set, 3 if not. An abort ends with neither code, so it fails the test as
// well.
void RunRefusal(const Refusal& r, bool debug)
{
    // Clears the last error first, so that an old text cannot pass for this report.
    Code_Error_Reset();
    if (debug)
        Physics_InstallAssertHandler();
    {
        Pair p;
        r.call(p);
        // A refused value must leave nothing behind, so the world has to get through a few more
        // steps with it.
        for (int i = 0; i < 5; ++i)
            p.world.Step(30, false);
    }
    bool reported = LastError().find(r.condition) != std::string::npos;
    std::exit(reported == debug ? 0 : 3);
}
}  // namespace

// Every refusal runs twice, with and without the handler, and each run has a process of its own.
// An installed handler or an abort therefore cannot reach the next run.
TEST(PhysicsRefusalsDeathTest, EachPreconditionIsRefusedAndReportedOnlyInDebugMode)
{
    // In this style the child starts the test program afresh instead of going on from a fork in
    // the middle of the parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Refusal& r : kRefusals)
        for (bool debug : {false, true})
        {
            SCOPED_TRACE(std::string(r.name) + (debug ? " (-debug)" : ""));
            EXPECT_EXIT(RunRefusal(r, debug), ::testing::ExitedWithCode(0), "");
        }
}
