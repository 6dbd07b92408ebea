// The built-in effects: the time scale, the shared types each call sets up,
// where the one-at-a-time effects place their particles, and clearing.
#include <memory>

#include "ParticleTestSupport.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

using particletest::ParticleFixture;

namespace
{
// Exercises effects that need no set-up from the caller: Effect_Create places particles of a given
// kind in one of two systems, upper or lower, using types that are made once and shared. The
// fixture installs an 800 by 600 room in g_RunState, because the time scale depends on the room
// speed and frame rate, while rain and snow take their spread and life from the room's size. Both
// globals are put back afterwards. Loops that call Particle_Init start from empty tables, so
// system pointers taken before that call must be fetched again through Upper or Lower.
class ParticleEffect : public ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        m_SavedRoom = g_RunState.currentRoom;
        m_SavedFps = g_RunState.fps;
        m_Room = std::make_unique<CRoom>();
        m_Room->m_Width = 800;
        m_Room->m_Height = 600;
        g_RunState.currentRoom = m_Room.get();
        // 30 and 30 give a time scale of 1, so a test that does not call SetSpeed sees unscaled
        // lives and speeds.
        SetSpeed(30, 30);
    }
    void TearDown() override
    {
        // The saved pointer goes back while m_Room is still alive; otherwise g_RunState would
        // point at a freed room once the fixture is destroyed.
        g_RunState.currentRoom = m_SavedRoom;
        g_RunState.fps = m_SavedFps;
        ParticleFixture::TearDown();
    }
    void SetSpeed(int32_t roomSpeed, int32_t fps)
    {
        m_Room->m_Speed = roomSpeed;
        g_RunState.fps = fps;
    }
    static const SParticleSystem* Upper() { return ParticleSystem_Get(Effect_UpperSystem()); }
    static const SParticleSystem* Lower() { return ParticleSystem_Get(Effect_LowerSystem()); }

    std::unique_ptr<CRoom> m_Room;
    CRoom* m_SavedRoom = nullptr;
    int32_t m_SavedFps = 0;
};

TEST_F(ParticleEffect, TimeScaleByRoomSpeedAndMeasuredFrameRate)
{
    struct Case
    {
        int32_t roomSpeed, fps;
        float scale;
    };
    // The scale is 30 divided by a rate, and at most 1. A frame rate close to the room speed
    // counts as the room speed: 55 of 60 gives 30 / 60 = 0.5. One further off is used as measured:
    // 40 of 60 gives 30 / 40 = 0.75, and 100 of 120 gives 0.3. At 20 of 60 the quotient 1.5 is cut
    // to 1.
    const Case cases[] = {{30, 30, 1}, {20, 60, 1}, {60, 60, 0.5f}, {60, 55, 0.5f},
                          {60, 40, 0.75f}, {60, 20, 1}, {31, 31, 30.0f / 31}, {120, 100, 0.3f}};
    for (const Case& c : cases)
    {
        SetSpeed(c.roomSpeed, c.fps);
        EXPECT_FLOAT_EQ(Effect_TimeScale(), c.scale) << c.roomSpeed << " / " << c.fps;
    }
    g_RunState.currentRoom = nullptr;
    EXPECT_EQ(Effect_TimeScale(), 1.0f);
}

TEST_F(ParticleEffect, FirstUseMakesTwoSystemsAndTheSharedTypesEvenForAnUnknownKind)
{
    // This type takes a slot before the effects do, so the 35 shared types follow it:
    // Effect_Type(0) is mine + 1, Effect_Type(34) is mine + 35, and the total is 36.
    int32_t mine = ParticleType_Create();
    Effect_Create(true, 12, 0, 0, 1, 0xFFFFFF);
    ASSERT_NE(Lower(), nullptr);
    ASSERT_NE(Upper(), nullptr);
    EXPECT_EQ(Lower()->depth, 100000.0f);
    EXPECT_EQ(Upper()->depth, -100000.0f);
    EXPECT_EQ(Lower()->particleCount + Upper()->particleCount, 0);
    EXPECT_EQ(ParticleType_Count(), 36);
    EXPECT_EQ(Effect_Type(0), mine + 1);
    EXPECT_EQ(Effect_Type(34), mine + 35);

    // A script that destroys an effect system gets a new one at the next effect.
    int32_t lower = Effect_LowerSystem();
    ParticleSystem_Destroy(lower);
    Effect_Create(true, EF_RING, 0, 0, 1, 0xFFFFFF);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_LowerSystem()), 1);
    EXPECT_EQ(ParticleType_Count(), 36) << "the types are made once";
}

TEST_F(ParticleEffect, ExplosionLivesAndSpeedsFollowTheTimeScale)
{
    struct Case
    {
        int32_t roomSpeed, fps;
        int32_t lifeMin, lifeMax;
        float speed;
    };
    // A scale of 0.5 at 60 / 60 doubles the life range from 10..15 to 20..30 steps and halves the
    // speed from 2 to 1, so the burst covers the same distance in the same time.
    const Case cases[] = {{30, 30, 10, 15, 2}, {20, 20, 10, 15, 2}, {60, 60, 20, 30, 1}};
    for (const Case& c : cases)
    {
        Particle_Init();
        SetSpeed(c.roomSpeed, c.fps);
        Effect_Create(false, EF_EXPLOSION, 100, 200, 0, 0x00FF00);
        const SParticleSystem* s = Upper();
        // Twenty coloured particles come first and the single smoke particle last, which is why
        // the loop stops at 20 and the smoke is read at index 20.
        ASSERT_EQ(s->particleCount, 21);
        for (int32_t i = 0; i < 20; ++i)
        {
            const SParticle* p = &s->particles[i];
            EXPECT_GE(p->life, c.lifeMin) << c.roomSpeed;
            EXPECT_LE(p->life, c.lifeMax) << c.roomSpeed;
            EXPECT_FLOAT_EQ(p->speed, c.speed) << c.roomSpeed;
            EXPECT_EQ(p->colour, 0x00FF00u);
            EXPECT_EQ(p->x, 100);
        }
        const SParticle* smoke = &s->particles[20];
        EXPECT_EQ(smoke->colour, 0u) << "the smoke is black";
        EXPECT_EQ(smoke->type, Effect_Type(1));
    }
}

TEST_F(ParticleEffect, RainFallsFromAboveTheRoomWhateverThePoint)
{
    Effect_Create(false, EF_RAIN, 500, 500, 2, 0xFFFFFF);
    const SParticleSystem* s = Upper();
    ASSERT_EQ(s->particleCount, 9);
    for (int32_t i = 0; i < 9; ++i)
    {
        // Only the room decides the placement: x reaches 800 x 1.2 = 960, past the right edge, and
        // direction 260 leans left of straight down (270). The life is 600 x 0.2 = 120.
        const SParticle* p = &s->particles[i];
        EXPECT_GE(p->y, -30.0f);
        EXPECT_LT(p->y, -10.0f);
        EXPECT_GE(p->x, 0.0f);
        EXPECT_LT(p->x, 960.0f);
        EXPECT_EQ(p->life, 120) << "room height x 0.2";
        EXPECT_EQ(p->direction, 260.0f);
    }

    struct Case
    {
        int32_t kind, size, count;
    };
    // The count depends on kind and size, and a size outside 0..2 acts as size 1: rain of size 7
    // makes 5, like size 1. Star and cloud place a single particle.
    const Case counts[] = {{EF_RAIN, 0, 2},  {EF_RAIN, 1, 5},  {EF_RAIN, 7, 5},    {EF_SNOW, 0, 1},
                           {EF_SNOW, 2, 7},  {EF_SMOKE, 0, 6}, {EF_SMOKEUP, 2, 16}, {EF_FIREWORK, 0, 75},
                           {EF_FIREWORK, 2, 250}, {EF_STAR, 1, 1}, {EF_CLOUD, 2, 1}};
    for (const Case& c : counts)
    {
        Particle_Init();
        Effect_Create(true, c.kind, 50, 50, c.size, 0);
        EXPECT_EQ(Lower()->particleCount, c.count) << c.kind << " size " << c.size;
    }
}

TEST_F(ParticleEffect, SmokeAndSnowPlacement)
{
    Effect_Create(true, EF_SMOKE, 100, 100, 0, 0);
    for (int32_t i = 0; i < Lower()->particleCount; ++i)
    {
        const SParticle* p = &Lower()->particles[i];
        EXPECT_GE(p->x, 95.0f);
        EXPECT_LT(p->x, 105.0f);
        EXPECT_GE(p->y, 95.0f);
        EXPECT_LT(p->y, 105.0f);
    }
    Particle_Init();
    // Snow ignores the point as rain does: x runs from -60 to 900, and the life is half the room
    // height, 600 x 0.5 = 300.
    Effect_Create(true, EF_SNOW, 0, 0, 2, 0);
    for (int32_t i = 0; i < Lower()->particleCount; ++i)
    {
        const SParticle* p = &Lower()->particles[i];
        EXPECT_GE(p->x, -60.0f);
        EXPECT_LT(p->x, 900.0f);
        EXPECT_EQ(p->life, 300);
    }
}

TEST_F(ParticleEffect, SmallStarStartsAtItsMinimumAndShrinks)
{
    Effect_Create(false, EF_STAR, 0, 0, 0, 0xFFFFFF);
    SParticle* p = &Upper()->particles[0];
    // One step at scale 1 takes 0.02 off the size, from 0.4 to 0.38.
    EXPECT_FLOAT_EQ(p->size, 0.4f);
    Particle_UpdateAll();
    EXPECT_FLOAT_EQ(p->size, 0.38f);
}

TEST_F(ParticleEffect, ClearRemovesTheParticlesButKeepsSystemsAndTypes)
{
    Effect_Create(true, EF_FIREWORK, 0, 0, 1, 0xFF);
    Effect_Create(false, EF_RING, 0, 0, 1, 0xFF);
    // The handles are taken before the clear, so the last check can show that the next effect goes
    // into the same system and not a new one.
    int32_t lower = Effect_LowerSystem(), upper = Effect_UpperSystem();
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_ParticleCount(lower), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(upper), 0);
    EXPECT_TRUE(ParticleSystem_Exists(lower));
    EXPECT_TRUE(ParticleType_Exists(Effect_Type(12)));
    Effect_Create(true, EF_RING, 0, 0, 1, 0xFF);
    EXPECT_EQ(Effect_LowerSystem(), lower);
}
}  // namespace
