// 500 circles piled up in a box (about 1,500 contacts): one room step of
// the physics world (library step, positions back into the instances, the
// contact stack and the collision events it feeds) against the bare library
// stepping the same pile in the same run. Both piles are woken before each
// step so neither falls asleep.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <vector>

#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Services.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
// The product is the 500 circles, 20 in each of 25 rows. Both piles loop up to kColumns * kRows
// and place their balls with BallAt, so a change here alters the two sides alike.
constexpr int kColumns = 20, kRows = 25;
constexpr float kRadius = 0.5f;  // metres
// The box and the balls are laid out in metres; SEnginePile divides by this to get room
// coordinates, so a ball at x = 0.5 m is added at pixel 5.
constexpr float kScale = 0.1f;   // metres per pixel

struct SBox
{
    float x, y, hw, hh;  // metres
};
// A floor and two sides, open at the top, with y growing downward. The floor's upper edge lies at
// 31 - 1 = 30 and the sides' inner edges at -1 + 1 = 0 and 22 - 1 = 21.
const SBox kWalls[] = {{10.5f, 31.0f, 11.5f, 1.0f}, {-1.0f, 16.0f, 1.0f, 16.0f}, {22.0f, 16.0f, 1.0f, 16.0f}};

// Row 0 is the lowest and each further row starts 1 m higher, one ball's diameter. Odd rows are
// shifted by a quarter metre, so the balls do not stand in straight columns. Ball 25 has row 1 and
// column 5, which gives (5.75, 28).
b2Vec2 BallAt(int i)
{
    int row = i / kColumns, column = i % kColumns;
    return b2Vec2(0.5f + static_cast<float>(column) * 1.0f + (row % 2 ? 0.25f : 0.0f),
                  29.0f - static_cast<float>(row) * 1.0f);
}

struct SEnginePile
{
    CRoom* room = nullptr;
    CPhysicsWorld* world = nullptr;

    SEnginePile()
    {
        Run_InitGlobals();
        Run_SetHeadless(true);
        Object_Init();
        int32_t ball = Object_Add();
        int32_t wall = Object_Add();
        ObjectLists_Build();
        g_RunState.lastInstanceId = 100000;
        room = new CRoom();
        room->m_Speed = 60;
        g_RunState.currentRoom = room;
        room->MakeListsRunning();
        room->m_pPhysicsWorld = Room_CreatePhysicsWorld(kScale, 60, 0, 10);
        world = room->m_pPhysicsWorld;
        // One positive group: every pair collides and reaches the contact stack.
        CPhysicsFixture* box = PhysicsFixture_Create();
        box->def.filter.group = 1;
        for (const SBox& w : kWalls)
        {
            box->SetBoxShape(w.hw, w.hh);
            CInstance* inst = room->AddInstance(w.x / kScale, w.y / kScale, wall);
            world->AddFixtureToInstance(box, inst, 0, 0);
        }
        CPhysicsFixture* circle = PhysicsFixture_Create();
        circle->SetCircleShape(kRadius);
        circle->def.density = 1.0f;
        circle->def.filter.group = 1;
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            b2Vec2 p = BallAt(i);
            CInstance* inst = room->AddInstance(p.x / kScale, p.y / kScale, ball);
            world->AddFixtureToInstance(circle, inst, 0, 0);
        }
    }
    ~SEnginePile()
    {
        // The global pointer is cleared before the room goes and the running lists right after it,
        // so neither is left naming a deleted room.
        g_RunState.currentRoom = nullptr;
        delete room;
        Instance_SetRunningLists(nullptr, nullptr);
        ObjectLists_Free();
        Object_Free();
    }
    void Step()
    {
        for (PhyBody* b = PhyWorld_FirstBody(world->m_pWorld); b; b = PhyBody_Next(b))
            PhyBody_SetAwake(b, true);
        world->Step(60, false);
    }
};

struct SBarePile
{
    b2World world{b2Vec2(0.0f, 10.0f)};

    SBarePile()
    {
        for (const SBox& w : kWalls)
        {
            // A b2BodyDef is static by default, so the walls need no type and no density.
            b2BodyDef bd;
            bd.position.Set(w.x, w.y);
            b2PolygonShape shape;
            shape.SetAsBox(w.hw, w.hh);
            world.CreateBody(&bd)->CreateFixture(&shape, 0.0f);
        }
        b2CircleShape circle;
        circle.m_radius = kRadius;
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position = BallAt(i);
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1.0f;
            fd.friction = 0.2f;
            world.CreateBody(&bd)->CreateFixture(&fd);
        }
    }
    void Step()
    {
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
            b->SetAwake(true);
        // The step length matches the 60 steps a second of the room; the tens are Box2D's velocity
        // and position iterations.
        world.Step(1.0f / 60.0f, 10, 10);
    }
};

void BM_PhysicsRoomStep(benchmark::State& state)
{
    SEnginePile pile;
    // 240 steps are four seconds at 60 a second. The pile falls and settles in them, so the timed
    // steps work on a resting heap.
    for (int i = 0; i < 240; ++i)
        pile.Step();
    for (auto _ : state)
        pile.Step();
    state.counters["contacts"] = PhyWorld_ContactCount(pile.world->m_pWorld);
}
BENCHMARK(BM_PhysicsRoomStep)->Unit(benchmark::kMicrosecond);

void BM_Box2DBareStep(benchmark::State& state)
{
    SBarePile pile;
    for (int i = 0; i < 240; ++i)
        pile.Step();
    for (auto _ : state)
        pile.Step();
    state.counters["contacts"] = pile.world.GetContactCount();
}
BENCHMARK(BM_Box2DBareStep)->Unit(benchmark::kMicrosecond);
}  // namespace
