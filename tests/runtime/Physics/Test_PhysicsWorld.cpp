// The room physics world on the real library: stepping, contacts and their
// collision events, categories, bodies made from objects, joints and the
// refused preconditions.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "../Test_RunGame.h"
#include "core/Error/Code_Error.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/Physics/Physics.h"

using rungame::RunGame;
using Lines = std::vector<std::string>;
using ::testing::HasSubstr;

namespace
{
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}

class PhysicsGame : public RunGame
{
protected:
    void SetUp() override
    {
        RunGame::SetUp();
        Code_Error_Reset();
        Sprite_Free();
        // Bodies need an existing sprite; the game's start puts it in the table.
        rungame::g_Sprites[0] = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 1, false};
        Physics_ResetAssertHandler();
    }
    void TearDown() override
    {
        RunGame::TearDown();
        Sprite_Free();
        Physics_ResetAssertHandler();
    }

    // A physics object: shape 0 circle (points[1].x is the radius), 1 polygon.
    int32_t AddBody(const std::string& name, int32_t shape, float density,
                    std::vector<gamedata::PhysicsPoint> points)
    {
        int32_t o = AddObject(name, 0);
        gamedata::Object& obj = *m_Game.objects[o];
        obj.usesPhysics = 1;
        obj.shape = shape;
        obj.density = density;
        obj.restitution = 0.0f;
        obj.linearDamping = 0.0f;
        obj.angularDamping = 0.0f;
        obj.points = std::move(points);
        return o;
    }
    gamedata::Room& PhysicsRoom(int32_t speed = 30)
    {
        gamedata::Room& r = AddRoom("room0");
        r.physicsWorld = 1;
        r.gravityX = 0;
        r.gravityY = 10;
        r.pixelsToMetres = 0.1f;
        r.speed = speed;
        return r;
    }
    // Rooms read their world only from a container whose header says so.
    void Start()
    {
        std::vector<uint8_t> bytes = gamedata::WriteContainer(m_Game);
        LoadGameHeader(bytes.data(), bytes.size());
        RunGame::Start();
    }
    static CPhysicsWorld* World() { return g_RunState.currentRoom ? g_RunState.currentRoom->m_pPhysicsWorld : nullptr; }
};

const std::vector<gamedata::PhysicsPoint> kBall = {{0, 0}, {8, 0}};
const std::vector<gamedata::PhysicsPoint> kFloor = {{0, 0}, {64, 0}, {64, 16}, {0, 16}};
}  // namespace

// A ball falls onto a static floor: both collision events fire from the
// contact, fixture A's instance first, at a fixed step; the contact's points
// answer only inside the event; the ordinary collision pass stays off.
TEST_F(PhysicsGame, BallLandsOnFloorAndBothEventsFireFromTheContact)
{
    int32_t ball = AddBody("ball", 0, 0.5f, kBall);
    int32_t floor = AddBody("floor", 1, 0.0f, kFloor);
    int32_t ghost = AddObject("ghost", 0);  // overlaps the floor, no body
    struct Seen
    {
        int32_t points = 0;
        float x = 0, y = 0, nx = 0, ny = 0;
        bool got = false;
    } seen;
    int32_t firstStep = -1;
    On(ball, ev_collision, floor, [&](CInstance* self, CInstance*) {
        if (firstStep < 0)
            firstStep = g_RunState.stepCounter;
        if (seen.got)
            return;
        seen.points = World()->GetCollisionPointCount(self);
        seen.got = World()->GetCollisionPoint(self, 0, &seen.x, &seen.y) &&
                   World()->GetCollisionNormal(self, 0, &seen.nx, &seen.ny);
    });
    Log(floor, ev_collision, ball);
    Log(ghost, ev_collision, floor);
    gamedata::Room& room = PhysicsRoom();
    Place(room, floor, 100, 200, 100001);
    Place(room, ball, 132, 100, 100002);
    Place(room, ghost, 110, 190, 100003);
    Start();
    ASSERT_NE(World(), nullptr);
    CInstance* b = Instance_Find(100002);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->physics_object, nullptr);
    EXPECT_EQ(PhyBody_GetType(b->physics_object->m_pBody), PHY_BODY_DYNAMIC);
    EXPECT_EQ(PhyBody_GetType(Instance_Find(100001)->physics_object->m_pBody), PHY_BODY_STATIC);

    Frames(60);
    Lines log = Take();
    ASSERT_GE(log.size(), 2u);
    // Fixture A of the contact is the floor (made first); its event runs first.
    EXPECT_EQ(log[0], "floor.collision:ball");
    EXPECT_EQ(log[1], "ball.collision:floor");
    EXPECT_THAT(log, ::testing::Not(::testing::Contains("ghost.collision:floor")));
    EXPECT_EQ(firstStep, 40);  // regression value of this world
    EXPECT_GE(seen.points, 1);
    EXPECT_TRUE(seen.got);
    EXPECT_NEAR(seen.y, 200.0f, 1.0f);
    EXPECT_NEAR(seen.nx, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(seen.ny), 1.0f, 1e-4f);
    // The ball rests on the floor, and its instance follows its body.
    EXPECT_NEAR(b->y, 192.0f, 0.5f);
    // Outside an event nothing answers.
    float x = 0, y = 0;
    EXPECT_EQ(World()->GetCollisionPointCount(b), 0);
    EXPECT_FALSE(World()->GetCollisionPoint(b, 0, &x, &y));
    EXPECT_FALSE(World()->GetCollisionNormal(b, 0, &x, &y));
}

// Without a world the same room runs the ordinary collision pass.
TEST_F(PhysicsGame, WithoutAWorldTheOrdinaryCollisionPassRuns)
{
    int32_t floor = AddBody("floor", 1, 0.0f, kFloor);
    int32_t ghost = AddObject("ghost", 0);
    Log(ghost, ev_collision, floor);
    gamedata::Room& room = AddRoom("room0");
    Place(room, floor, 100, 200, 100001);
    Place(room, ghost, 110, 190, 100003);
    Start();
    EXPECT_EQ(World(), nullptr);
    EXPECT_EQ(Instance_Find(100001)->physics_object, nullptr);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"ghost.collision:floor"}));
}

// One room step advances the world by 1/room speed in slices of at most
// 1/update speed; a paused world and a room speed of 0 do not step.
TEST_F(PhysicsGame, SubStepsFollowUpdateAndRoomSpeed)
{
    struct Case
    {
        int32_t update, room;
        bool paused;
        float velocity;  // after one room step under gravity 10
    };
    const Case cases[] = {
        {60, 30, false, 10.0f * 2.0f / 60.0f},
        {60, 40, false, 10.0f * 1.5f / 60.0f},
        {30, 30, false, 10.0f / 30.0f},
        {60, 30, true, 0.0f},
        {60, 0, false, 0.0f},
    };
    int32_t ball = AddBody("ball", 0, 0.5f, kBall);
    gamedata::Room& room = PhysicsRoom();
    Place(room, ball, 100, 100, 100001);
    Start();
    CInstance* b = Instance_Find(100001);
    ASSERT_NE(b->physics_object, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.update) + "/" + std::to_string(c.room));
        PhyBody* body = b->physics_object->m_pBody;
        PhyBody_SetLinearVelocity(body, PhyVec{0, 0});
        World()->m_UpdateSpeed = c.update;
        World()->m_Paused = c.paused;
        World()->Step(c.room, false);
        EXPECT_NEAR(PhyBody_GetLinearVelocity(body).y, c.velocity, 1e-5f);
    }
}

// A paused world still moves its path followers' non-dynamic bodies; it fires
// no collision event.
TEST_F(PhysicsGame, PausedWorldStepsPathsOnly)
{
    int32_t floor = AddBody("floor", 1, 0.0f, kFloor);
    gamedata::Room& room = PhysicsRoom();
    Place(room, floor, 100, 200, 100001);
    Start();
    CInstance* f = Instance_Find(100001);
    World()->m_Paused = true;
    // Moved by hand here, as a path would: the step takes the body along.
    f->path_index = -1;
    f->x = 150;
    f->y = 250;
    World()->Step(30, false);
    PhyVec p = PhyBody_GetPosition(f->physics_object->m_pBody);
    EXPECT_FLOAT_EQ(p.x, 10.0f);  // not moved: the instance follows no path
    f->path_index = 99;           // no such path: FollowPath gives up, the body still follows
    World()->Step(30, true);
    p = PhyBody_GetPosition(f->physics_object->m_pBody);
    EXPECT_FLOAT_EQ(p.x, 15.0f);
    EXPECT_FLOAT_EQ(p.y, 25.0f);
    f->path_index = -1;
}

TEST_F(PhysicsGame, CircleRadiusFollowsEqualScalesOnly)
{
    struct Case
    {
        float xs, ys, radius;
        bool message;
    };
    const Case cases[] = {{1, 1, 0.8f, false}, {2, 2, 1.6f, false}, {-2, -2, 1.6f, false}, {2, 1, 0.8f, true}};
    int32_t ball = AddBody("ball", 0, 0.5f, kBall);
    gamedata::Room& room = PhysicsRoom();
    Place(room, ball, 0, 0, 100001);
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xs);
        Code_Error_Reset();
        CInstance* inst = Instance_Create(50, 50, ball);
        ASSERT_NE(inst, nullptr);
        inst->image_xscale = c.xs;
        inst->image_yscale = c.ys;
        Physics_RebuildInstanceBody(World(), inst);
        ASSERT_NE(inst->physics_object, nullptr);
        PhyShapeInfo s = PhyFixture_GetShape(inst->physics_object->FindFixture(0));
        EXPECT_EQ(s.kind, PHY_SHAPE_CIRCLE);
        EXPECT_FLOAT_EQ(s.radius, c.radius);
        EXPECT_EQ(LastError().find("Image scale for physics object using circle collision should not vary across "
                                   "axes: ball") != std::string::npos,
                  c.message);
    }
}

TEST_F(PhysicsGame, CircleWithoutTwoPointsReportsAndGetsNoBody)
{
    int32_t ball = AddBody("ball", 0, 0.5f, {{0, 0}});
    gamedata::Room& room = PhysicsRoom();
    Place(room, ball, 0, 0, 100001);
    Start();
    EXPECT_EQ(Instance_Find(100001)->physics_object, nullptr);
    EXPECT_THAT(LastError(), HasSubstr("Corrupt shape data for ball\n"));
}

TEST_F(PhysicsGame, FixtureDefinitionsMakeBodiesOfTheirKind)
{
    gamedata::Room& room = PhysicsRoom();
    int32_t thing = AddObject("thing", 0);
    Place(room, thing, 10, 20, 100001);
    Start();
    CInstance* inst = Instance_Find(100001);
    struct Case
    {
        float density;
        bool kinematic;
        EPhyBodyType type;
    };
    for (Case c : {Case{0, false, PHY_BODY_STATIC}, Case{0, true, PHY_BODY_KINEMATIC}, Case{1, true, PHY_BODY_DYNAMIC}})
    {
        Physics_ReleaseInstance(inst);
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(1, 1);
        f->def.density = c.density;
        f->kinematic = c.kinematic;
        EXPECT_EQ(World()->AddFixtureToInstance(f, inst, 0, 0), 0);
        ASSERT_NE(inst->physics_object, nullptr);
        EXPECT_EQ(PhyBody_GetType(inst->physics_object->m_pBody), c.type);
        PhysicsFixture_Delete(f->id);
    }
    // A second binding adds fixture 1 to the same body.
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetCircleShape(0.5f);
    PhyBody* body = inst->physics_object->m_pBody;
    EXPECT_EQ(World()->AddFixtureToInstance(f, inst, 0, 0), 1);
    EXPECT_EQ(inst->physics_object->m_pBody, body);
    // Setting a velocity on a static body makes it kinematic.
    Physics_ReleaseInstance(inst);
    f->def.density = 0;
    World()->AddFixtureToInstance(f, inst, 0, 0);
    inst->physics_object->SetLinearVelocity(1, 0);
    EXPECT_EQ(PhyBody_GetType(inst->physics_object->m_pBody), PHY_BODY_KINEMATIC);
    // Without a shape nothing is bound.
    CPhysicsFixture* empty = PhysicsFixture_Create();
    EXPECT_EQ(World()->AddFixtureToInstance(empty, inst, 0, 0), -1);
    EXPECT_THAT(LastError(), HasSubstr("No fixture shape data present for thing\n"));
}

// Points must turn clockwise on screen; a ninth is refused.
TEST(PhysicsFixture, PolygonPointsAreCheckedAsTheyCome)
{
    Code_Error_Reset();
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    EXPECT_TRUE(f->AddPoint(0, 0));
    EXPECT_TRUE(f->AddPoint(1, 0));
    EXPECT_TRUE(f->AddPoint(1, 1));
    CPhysicsFixture* g = PhysicsFixture_Create();
    g->SetPolygonShape();
    EXPECT_TRUE(g->AddPoint(0, 0));
    EXPECT_TRUE(g->AddPoint(1, 1));
    EXPECT_FALSE(g->AddPoint(1, 0));  // anticlockwise on screen
    EXPECT_THAT(LastError(), HasSubstr("ERROR: The polygon shape for fixture " + std::to_string(g->id) +
                                       " is concave or ordered anti-clockwise"));
    CPhysicsFixture* h = PhysicsFixture_Create();
    h->SetPolygonShape();
    for (int i = 0; i < 8; ++i)
    {
        float a = -static_cast<float>(i) * 2.0f * 3.14159265f / 8.0f;
        EXPECT_TRUE(h->AddPoint(std::cos(a), -std::sin(a))) << i;
    }
    EXPECT_FALSE(h->AddPoint(0.5f, 0.5f));
    EXPECT_EQ(h->pointCount, 8);
    // Only a shape made as a polygon takes points.
    h->SetBoxShape(1, 1);
    EXPECT_FALSE(h->AddPoint(0, 0));
    int32_t last = h->id;  // h is gone after its delete
    for (CPhysicsFixture* d : {f, g, h})
        EXPECT_TRUE(PhysicsFixture_Delete(d->id));
    EXPECT_FALSE(PhysicsFixture_Delete(last));
    EXPECT_EQ(PhysicsFixture_Find(last), nullptr);
}

// 32 categories in all: the floor and 31 balls take them; the 33rd object
// (ball31) is reported by name, and it and those after it keep category 0
// and mask 0.
TEST_F(PhysicsGame, TheThirtyThirdObjectNeedingACategoryIsReported)
{
    int32_t floor = AddBody("floor", 1, 0.0f, {{0, 0}, {2000, 0}, {2000, 16}, {0, 16}});
    std::vector<int32_t> balls;
    for (int32_t i = 0; i < 33; ++i)
    {
        balls.push_back(AddBody("ball" + std::to_string(i), 0, 0.5f, kBall));
        Log(balls.back(), ev_collision, floor);
    }
    gamedata::Room& room = PhysicsRoom();
    Place(room, floor, 0, 200, 100001);
    for (int32_t i = 0; i < 33; ++i)
        Place(room, balls[static_cast<size_t>(i)], 20 + 40 * i, 100, 100002 + i);
    Start();
    ASSERT_NE(World(), nullptr);
    auto slot = [](int32_t id) {
        CInstance* inst = Instance_Find(id);
        return inst && inst->physics_object ? inst->physics_object->m_CategorySlot : -2;
    };
    EXPECT_GE(slot(100001), 0);
    for (int32_t i = 0; i < 31; ++i)
        EXPECT_GE(slot(100002 + i), 0) << i;
    EXPECT_EQ(slot(100002 + 31), -1);
    EXPECT_EQ(slot(100002 + 32), -1);
    EXPECT_NE(LastError().find("Unable to assign a collision category for object ball31.\nConsider using parenting "
                               "to reduce collision overheads where possible."),
              std::string::npos)
        << LastError();
}
