// Particle systems: the table, creation messages, the update order (aging
// and spawns, motion, looks, streams) and the depth queries.
#include <chrono>
#include <cmath>

#include "ParticleTestSupport.h"

using particletest::ConsoleRecorder;
using particletest::ParticleFixture;

namespace
{
// Exercises the system table and the life of particles inside a system. One update ages particles
// and lets them spawn others, moves them, works out their looks, and finally runs the emitter
// streams; many expected numbers here depend on that order. Several tests take a system, a type
// and one particle from One and write the particle's fields directly, since later changes to a
// type do not rewrite the life or speed a particle already has. Particle_UpdateAll steps only
// systems with automatic updating on, while ParticleSystem_Update steps a system regardless.
class ParticleSystem : public ParticleFixture
{
};

TEST_F(ParticleSystem, SlotsAreReusedAndClearResetsEverything)
{
    EXPECT_EQ(ParticleSystem_Create(), 0);
    EXPECT_EQ(ParticleSystem_Create(), 1);
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    // Asking for the count of a destroyed system gives 0 rather than failing, so callers need not
    // test for existence first.
    EXPECT_EQ(ParticleSystem_ParticleCount(0), 0);
    EXPECT_EQ(ParticleSystem_Create(), 0);

    int32_t t = ParticleType_Create();
    ParticleSystem_CreateParticles(1, 0, 0, t, 3);
    // The settings below all differ from what is expected after the clear, so a field that
    // ParticleSystem_Clear forgot would show up.
    ParticleSystem_DrawOrder(1, false);
    ParticleSystem_Depth(1, 12);
    ParticleSystem_Position(1, 5, 6);
    ParticleSystem_AutomaticUpdate(1, false);
    ParticleSystem_AutomaticDraw(1, false);
    ParticleEmitter_Create(1);
    ParticleAttractor_Create(1);
    ParticleDestroyer_Create(1);
    ParticleDeflector_Create(1);
    ParticleChanger_Create(1);
    ParticleSystem_Clear(1);
    const SParticleSystem* s = ParticleSystem_Get(1);
    EXPECT_EQ(s->particleCount, 0);
    EXPECT_EQ(s->drawOldToNew, 1);
    EXPECT_EQ(s->depth, 0);
    EXPECT_EQ(s->x, 0);
    EXPECT_EQ(s->y, 0);
    EXPECT_EQ(s->automaticUpdate, 1);
    EXPECT_EQ(s->automaticDraw, 1);
    for (int32_t count : {s->emitters.count, s->attractors.count, s->destroyers.count, s->deflectors.count,
                          s->changers.count})
        EXPECT_EQ(count, 0);
}

TEST_F(ParticleSystem, CreationReportsAMissingSystemOrType)
{
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    struct Case
    {
        int32_t system, type;
        const char* text;
    };
    const Case cases[] = {
        {s + 1, t, "part_particles_create :: particle system does not exist!"},
        {-1, t, "part_particles_create :: particle system does not exist!"},
        {s, t + 1, "part_particles_create :: particle type does not exist!"},
        {s, t, ""},
    };
    for (const Case& c : cases)
    {
        ConsoleRecorder console;
        // Number 2 here and 0 in the next call: the system and type are checked before the number,
        // so even a request for no particles reports a missing one. That is why the message is
        // expected twice, and why the valid row leaves just 2 particles.
        ParticleSystem_CreateParticles(c.system, 1, 2, c.type, 2);
        ParticleSystem_CreateParticlesColour(c.system, 1, 2, c.type, 0xFF, 0);
        EXPECT_EQ(console.text, c.text + std::string(c.text[0] ? c.text : ""));
    }
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
    // A negative number makes nothing here, unlike an emitter burst, where it stands for a chance.
    ParticleSystem_CreateParticles(s, 0, 0, t, -5);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
}

TEST_F(ParticleSystem, ArrayGrowsToCountPlusAHundred)
{
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    // The array grows when it is full, to the current count plus 100: 0 + 100 = 100 for the first
    // particle, then 100 + 100 = 200 when the 101st arrives. The remaining ones up to 151 fit
    // without growing again.
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    EXPECT_EQ(ParticleSystem_Get(s)->particleCapacity, 100);
    ParticleSystem_CreateParticles(s, 0, 0, t, 150);
    EXPECT_EQ(ParticleSystem_Get(s)->particleCapacity, 200);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 151);
}

TEST_F(ParticleSystem, LifeOneDiesInItsFirstStepAfterItsDeathSpawnWhichAgesToo)
{
    int32_t s = ParticleSystem_Create(), a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_Life(a, 1, 1);
    ParticleType_Death(a, 2, b);
    ParticleType_Life(b, 5, 5);
    ParticleSystem_CreateParticles(s, 3, 4, a, 1);
    // The dying particle appends its two spawns to the array while the aging pass is still
    // running, and the pass goes on to reach them. They therefore end the step with age 1, and the
    // first particle is gone.
    ParticleSystem_Update(s);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(At(s, i)->type, b);
        EXPECT_EQ(At(s, i)->age, 1) << "aged in the pass that made it";
        EXPECT_EQ(At(s, i)->x, 3);
    }
}

TEST_F(ParticleSystem, SelfSpawningTypesEndTheirStep)
{
    struct Case
    {
        const char* what;
        bool death;
        int32_t life, number;
        int32_t expected;  // particles after one step
    };
    // Particles spawned by a step number must not spawn again in the same pass, or the pass would
    // never end: 1 particle making 3 gives 4. A type that spawns itself on death with life 1
    // leaves nothing at the end of the step.
    const Case cases[] = {
        {"step type is itself", false, 100, 1, 2},
        {"step type is itself, three each", false, 100, 3, 4},
        {"death type is itself with life 1", true, 1, 1, 0},
        {"death type is itself, two each", true, 1, 2, 0},
    };
    for (const Case& c : cases)
    {
        Particle_Init();
        int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
        ParticleType_Life(t, c.life, c.life);
        if (c.death)
            ParticleType_Death(t, c.number, t);
        else
            ParticleType_Step(t, c.number, t);
        ParticleSystem_CreateParticles(s, 0, 0, t, 1);
        ParticleSystem_Update(s);
        EXPECT_EQ(ParticleSystem_ParticleCount(s), c.expected) << c.what;
        for (int i = 0; i < 5; ++i)
            ParticleSystem_Update(s);
        // The fastest case multiplies the count by 4 in each of six steps, and 4 to the 6th is
        // 4096, so the bound is met exactly.
        EXPECT_LE(ParticleSystem_ParticleCount(s), 4096) << c.what;
    }
}

TEST_F(ParticleSystem, NegativeDeathNumberSpawnsWithChanceOneIn)
{
    int32_t s = ParticleSystem_Create(), a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_Life(a, 1, 1);
    ParticleType_Death(a, -4, b);
    ParticleType_Life(b, 50, 50);
    ParticleSystem_CreateParticles(s, 0, 0, a, 2000);
    // All 2000 particles of type a die in this step, and b lives for 50, so the count that remains
    // is the number of spawns. A chance of 1 in 4 gives about 500, and the bounds lie about four
    // standard deviations (19 each) away.
    ParticleSystem_Update(s);
    int32_t spawned = ParticleSystem_ParticleCount(s);
    EXPECT_GT(spawned, 420);
    EXPECT_LT(spawned, 580);
}

TEST_F(ParticleSystem, MotionGravityAndFloors)
{
    int32_t s = 0, t = 0;
    One(&s, &t, 10, 20);
    // Gravity joins the motion before the move: from rest, a pull of 0.5 towards 270 gives speed
    // 0.5 and takes y from 20 to 20.5 in the same step. Y grows downwards, so 270 is down.
    ParticleType_Gravity(t, 0.5f, 270);
    ParticleSystem_Update(s);
    SParticle* p = At(s, 0);
    EXPECT_FLOAT_EQ(p->speed, 0.5f);
    EXPECT_NEAR(p->direction, 270.0f, 1e-3);
    EXPECT_NEAR(p->x, 10.0f, 1e-5);
    EXPECT_NEAR(p->y, 20.5f, 1e-5);
    EXPECT_EQ(p->xPrevious, 10);
    EXPECT_EQ(p->yPrevious, 20);

    ParticleType_Gravity(t, 0, 270);
    // The speed would go from 0.5 to -0.5, but is held at 0 before the move. Without that floor
    // the particle would travel backwards, and y would leave 20.5.
    ParticleType_Speed(t, 0, 0, -1, 0);
    ParticleType_Size(t, 1, 1, -0.75f, 0);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(p->speed, 0.0f);
    EXPECT_EQ(p->size, 0.0f);
    EXPECT_NEAR(p->y, 20.5f, 1e-5) << "a stopped particle stays";
}

TEST_F(ParticleSystem, AlphaFollowsTheThreeAlphasOverTheLife)
{
    int32_t s = 0, t = 0;
    SParticle* p = One(&s, &t);
    ParticleType_Life(t, 8, 8);
    ParticleType_Alpha3(t, 0, 1, 0.5f);
    // The particle was made before its type got a life of 8, so its own life is set as well.
    p->life = 8;
    // Alpha runs from 0 to 1 over the first half of the life and from 1 to 0.5 over the second.
    // Age 1 gives 1 / 4 = 0.25, age 4 gives 1, and age 5 gives 1 - 0.5 / 4 = 0.875. The list ends
    // at age 7, because the particle dies at 8.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.875f, 0.75f, 0.625f};
    for (float e : expected)
    {
        ParticleSystem_Update(s);
        EXPECT_FLOAT_EQ(p->alpha, e) << "age " << p->age;
    }
}

TEST_F(ParticleSystem, AutomaticUpdateOffFreezesUntilUpdatedByHand)
{
    int32_t s = 0, t = 0;
    SParticle* p = One(&s, &t);
    int32_t other = ParticleSystem_Create();
    ParticleSystem_CreateParticles(other, 0, 0, t, 1);
    ParticleSystem_AutomaticUpdate(s, false);
    Particle_UpdateAll();
    Particle_UpdateAll();
    EXPECT_EQ(p->age, 0);
    EXPECT_EQ(At(other, 0)->age, 2);
    ParticleSystem_Update(s);
    EXPECT_EQ(p->age, 1);
}

TEST_F(ParticleSystem, CompactionKeepsOrderAndRecords)
{
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    ParticleType_Life(t, 1000, 1000);
    ParticleSystem_CreateParticles(s, 0, 0, t, 6);
    SParticle* first = At(s, 0);
    for (int i = 0; i < 6; ++i)
        At(s, i)->x = static_cast<float>(i);
    At(s, 1)->life = 1;
    At(s, 4)->life = 1;
    ParticleSystem_Update(s);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 4);
    const float order[] = {0, 2, 3, 5};
    // The survivors close up in their old order, so slot 1 now holds 2 and slot 3 holds 5. The
    // previous x is the position before this step's move, which is the value written above.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(s, i)->xPrevious, order[i]);
    EXPECT_EQ(At(s, 0), first) << "records stay; their contents move";
}

TEST_F(ParticleSystem, WigglesMoveWithoutChangingStoredMotion)
{
    int32_t s = 0, t = 0;
    SParticle* p = One(&s, &t);
    ParticleType_Speed(t, 2, 2, 0, 1);
    ParticleType_Direction(t, 0, 0, 0, 30);
    p->speed = 2;
    p->direction = 0;
    // The seed shifts the phase of the wiggle, so it is fixed at 0 to make the result predictable.
    p->wiggleSeed = 0;
    // Age 1 after aging: m = 1 / 6, u = 1 / 5, so w(m) = -5/6 and w(u) = -4/5.
    ParticleSystem_Update(s);
    EXPECT_EQ(p->speed, 2.0f);
    EXPECT_EQ(p->direction, 0.0f);
    const double pi = 3.141592653589793;
    // The wiggle amounts are 30 for direction and 1 for speed, so this step uses 0 + 30 x (-5/6) =
    // -25 degrees and 2 + 1 x (-4/5) = 1.2. Both serve only this move, and the stored values stay
    // 0 and 2.
    double direction = -25.0 * pi / 180, speed = 2 - 0.8;
    EXPECT_NEAR(p->x, std::cos(direction) * speed, 1e-4);
    EXPECT_NEAR(p->y, -std::sin(direction) * speed, 1e-4);
}

// A particle moves along its direction of the moment: from its first step
// (a new particle's direction is 0), after anything turns it, and when it
// comes back to a direction it had before.
TEST_F(ParticleSystem, ATurnedParticleMovesAlongItsNewDirection)
{
    int32_t s = 0, t = 0;
    One(&s, &t, 100, 100);
    ParticleType_Speed(t, 1, 1, 0, 0);
    At(s, 0)->speed = 1;
    const float turns[] = {0, 0, 90, 90, 180, 0, 270, 90};
    for (float d : turns)
    {
        SParticle* p = At(s, 0);
        p->direction = d;
        // The move is measured from the position before each step, so errors do not add up over
        // the turns. At direction 90 and speed 1 it is 0 in x and -1 in y, which is up.
        float x = p->x, y = p->y;
        ParticleSystem_Update(s);
        p = At(s, 0);
        const double a = d * 3.141592653589793 / 180.0;
        EXPECT_NEAR(p->x - x, std::cos(a), 1e-4) << "direction " << d;
        EXPECT_NEAR(p->y - y, -std::sin(a), 1e-4) << "direction " << d;
    }
}

TEST_F(ParticleSystem, AttractorsByKindAndAdditiveFlag)
{
    struct Case
    {
        const char* what;
        float force, distance;
        int32_t kind;
        bool additive;
        float dx;        // expected move along x in one step (attractor at x 10, particle at 0)
        float speedAfter;
    };
    // The attractor is 10 away with a reach of 20, so the linear pull is 1 - 10 / 20 = 0.5 of the
    // force and the quadratic pull is its square, 0.25. An additive pull stays in the particle's
    // speed, while the other kind shifts only its position and leaves the speed at 0. A reach of 5
    // is too short.
    const Case cases[] = {
        {"constant", 1, 20, 0, true, 1, 1},
        {"linear", 1, 20, 1, true, 0.5f, 0.5f},
        {"quadratic", 1, 20, 2, true, 0.25f, 0.25f},
        {"not additive: a displacement for this step only", 1, 20, 0, false, 1, 0},
        {"out of reach", 1, 5, 0, true, 0, 0},
        {"force 0", 0, 20, 0, true, 0, 0},
        {"distance 0", 1, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        Particle_Init();
        int32_t s = 0, t = 0;
        SParticle* p = One(&s, &t);
        int32_t a = ParticleAttractor_Create(s);
        ParticleAttractor_Position(s, a, 10, 0);
        ParticleAttractor_Force(s, a, c.force, c.distance, c.kind, c.additive);
        ParticleSystem_Update(s);
        EXPECT_NEAR(p->x, c.dx, 1e-5) << c.what;
        EXPECT_NEAR(p->y, 0, 1e-5) << c.what;
        EXPECT_NEAR(p->speed, c.speedAfter, 1e-5) << c.what;
    }
}

TEST_F(ParticleSystem, StreamsRunAfterTheLooksSoNewParticlesAreUnaged)
{
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Region(s, e, 0, 10, 0, 10, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_Stream(s, e, t, 3);
    ParticleSystem_Update(s);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 3);
    EXPECT_EQ(At(s, 0)->age, 0);
    // The second step ages the first three to 1 before the stream appends three more behind them,
    // so index 0 is still an old particle.
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 6);
    EXPECT_EQ(At(s, 0)->age, 1);
}

TEST_F(ParticleSystem, DepthQueries)
{
    EXPECT_EQ(Particle_HighestDepth(), -1e9f);
    int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create(), hidden = ParticleSystem_Create();
    ParticleSystem_Depth(a, 10);
    ParticleSystem_Depth(b, -5);
    ParticleSystem_Depth(hidden, 50);
    ParticleSystem_AutomaticDraw(hidden, false);
    struct Case
    {
        float below, next;
    };
    // The search is strictly below the given depth: 10 leads to -5, while 10.001 still finds 10.
    // Feeding each result back in visits the depths from highest to lowest until -1e9, which means
    // none is left. The system at 50 is skipped because its automatic drawing is off.
    const Case cases[] = {{1e30f, 10}, {10, -5}, {-5, -1e9f}, {10.001f, 10}, {0, -5}};
    EXPECT_EQ(Particle_HighestDepth(), 10);
    for (const Case& c : cases)
        EXPECT_EQ(Particle_NextDepth(c.below), c.next) << c.below;
    ParticleSystem_Destroy(a);
    EXPECT_EQ(Particle_HighestDepth(), -5);
}
}  // namespace
