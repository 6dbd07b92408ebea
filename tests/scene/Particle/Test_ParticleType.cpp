// Particle types: the table, the setters and the shared helpers (random
// ranges, colours at birth and later, motion from a vector).
#include <cmath>
#include <set>

#include "ParticleTestSupport.h"
#include "graphics/Colour/Graphics_Colour.h"

using particletest::ParticleFixture;

namespace
{
// Checks how particle types are stored and how their ranges, colours and motion end up in
// particles. Types are addressed by index: a test fills one through the setters, then reads the
// record back with ParticleType_Get or makes particles from it and looks at those. The table and
// the random generator are shared state, and the slot tests count on starting with an empty table.
// Random results are checked by reseeding and replaying the same draws, or by limits over many
// draws.
class ParticleType : public ParticleFixture
{
};

TEST_F(ParticleType, LowestFreeSlotIsReusedAndTheTableGrowsByOne)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ParticleType_Create(), i);
    // Freeing 2 leaves 0, 1, 3 and 4 in use, so the next type fills the hole and the one after it
    // goes to the end as 5. The count of 6 makes index 6 the first one past the table.
    ParticleType_Destroy(2);
    EXPECT_FALSE(ParticleType_Exists(2));
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_Create(), 5);
    EXPECT_EQ(ParticleType_Count(), 6);
    for (int32_t bad : {-1, 6, 1000})
        EXPECT_FALSE(ParticleType_Exists(bad)) << bad;
}

TEST_F(ParticleType, ClearGivesTheDefaultsButKeepsAdditiveAndTheUpperColourWords)
{
    int32_t t = ParticleType_Create();
    ParticleType_Blend(t, true);
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Sprite(t, 3, false, true, true);
    ParticleType_Life(t, 5, 7);
    ParticleType_Gravity(t, 2, 90);
    // Each setter above has moved a field away from its default, so the checks below can tell a
    // reset from a value that was never changed.
    ParticleType_Clear(t);
    const SParticleType* r = ParticleType_Get(t);
    EXPECT_EQ(r->sprite, -1);
    EXPECT_EQ(r->animate, 1);
    EXPECT_EQ(r->stretch, 0);
    EXPECT_EQ(r->lifeMin, 100);
    EXPECT_EQ(r->lifeMax, 100);
    EXPECT_EQ(r->gravityAmount, 0.0f);
    EXPECT_EQ(r->gravityDirection, 270.0f);
    EXPECT_EQ(r->colourMode, 0);
    EXPECT_EQ(r->colour[0], 0xFFFFFFu);
    // Only the first colour word goes back to white. The fourth still holds the 4 given to
    // ParticleType_ColourRGB.
    EXPECT_EQ(r->colour[3], 4u);
    EXPECT_EQ(r->alpha2, 1.0f);
    EXPECT_EQ(r->additive, 1);

    // Destroyed and made again: the record comes back still additive.
    ParticleType_Destroy(t);
    EXPECT_EQ(ParticleType_Create(), t);
    EXPECT_EQ(ParticleType_Get(t)->additive, 1);
}

TEST_F(ParticleType, SettersStoreTheirArgumentsAndIgnoreMissingTypes)
{
    int32_t t = ParticleType_Create();
    ParticleType_Sprite(t, 4, true, false, true);
    ParticleType_Shape(t, 7);
    // The middle alpha is the midpoint of the two given: 0 and 1 store 0, 0.5 and 1.
    ParticleType_Alpha2(t, 0, 1);
    const SParticleType* r = ParticleType_Get(t);
    EXPECT_EQ(r->sprite, -1) << "shape switches back from the sprite";
    EXPECT_EQ(r->shape, 7);
    EXPECT_FLOAT_EQ(r->alpha1, 0);
    EXPECT_FLOAT_EQ(r->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(r->alpha3, 1);

    // The next three calls use a destroyed, a never created and a negative index. The type made
    // afterwards takes slot t again, so a write that got through would show as shape 3, and an
    // added record as a count above 1.
    ParticleType_Destroy(t);
    ParticleType_Shape(t, 3);
    ParticleType_Life(99, 1, 1);
    ParticleType_Blend(-1, true);
    ParticleType_Create();
    EXPECT_EQ(ParticleType_Get(t)->shape, 0) << "a destroyed type keeps its cleared values";
    EXPECT_EQ(ParticleType_Count(), 1);
}

TEST_F(ParticleType, RandomRangeByDistribution)
{
    EXPECT_EQ(Particle_RandomRange(0.4f, 0.3f, PS_DISTR_LINEAR), 0.4f) << "minimum above maximum";
    EXPECT_EQ(Particle_RandomRange(5, 5, PS_DISTR_GAUSSIAN), 5.0f);
    // The second number after the seed is noted, then the sequence is replayed with two empty
    // ranges in between. Had either of them drawn a number, the last Random_Next would be one step
    // ahead.
    Random_Seed(1);
    Random_Next();
    uint32_t second = Random_Next();
    Random_Seed(1);
    Random_Next();
    Particle_RandomRange(2, 2, PS_DISTR_LINEAR);
    Particle_RandomRange(3, 1, PS_DISTR_INVGAUSSIAN);
    EXPECT_EQ(Random_Next(), second) << "an empty range draws no number";

    struct Case
    {
        int32_t distribution;
        double lowMean, highMean;   // mean of the draws
        double lowEdge, highEdge;   // share of draws within 0.1 of either end
    };
    // An even spread puts 0.2 of the draws within 0.1 of an end, hence 0.17 to 0.23. The Gaussian
    // gathers in the middle and its inverse at the ends. Distribution 7 is none of the named ones
    // and must behave as linear.
    const Case cases[] = {
        {PS_DISTR_LINEAR, 0.47, 0.53, 0.17, 0.23},
        {PS_DISTR_GAUSSIAN, 0.47, 0.53, 0.0, 0.05},
        {PS_DISTR_INVGAUSSIAN, 0.45, 0.55, 0.38, 0.55},
        {7, 0.47, 0.53, 0.17, 0.23},
    };
    for (const Case& c : cases)
    {
        double sum = 0;
        int edges = 0;
        const int n = 4000;
        for (int i = 0; i < n; ++i)
        {
            float v = Particle_RandomRange(0, 1, c.distribution);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            sum += v;
            edges += (v < 0.1f || v > 0.9f) ? 1 : 0;
        }
        EXPECT_GT(sum / n, c.lowMean) << c.distribution;
        EXPECT_LT(sum / n, c.highMean) << c.distribution;
        EXPECT_GE(edges / double(n), c.lowEdge) << c.distribution;
        EXPECT_LE(edges / double(n), c.highEdge) << c.distribution;
    }
}

TEST_F(ParticleType, LivesAreTruncatedFromTheRange)
{
    int32_t s = 0, t = 0;
    One(&s, &t);
    ParticleType_Life(t, 10, 20);
    ParticleSystem_CreateParticles(s, 0, 0, t, 2000);
    std::set<int32_t> lives;
    // Index 0 is the particle that was there before the life range was set, so the 2000 new ones
    // are 1 to 2000.
    for (int32_t i = 1; i <= 2000; ++i)
        lives.insert(At(s, i)->life);
    EXPECT_EQ(*lives.begin(), 10);
    // Truncation gives 10 to 19 an equal share of the range, while 20 needs a draw at the very
    // top. The largest life may therefore be either 19 or 20.
    EXPECT_GE(*lives.rbegin(), 19);
    EXPECT_LE(*lives.rbegin(), 20);
    EXPECT_GE(lives.size(), 10u);
}

TEST_F(ParticleType, VectorToMotion)
{
    struct Case
    {
        float vx, vy, direction, speed;
    };
    // Directions run anticlockwise from the right while y grows downwards, so (0, 5) is 270 and
    // (3, -3) is 45 with speed sqrt(18). A zero vector gives 0 for both.
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 5, 270, 5}, {0, -5, 90, 5}, {-3, 0, 180, 3},
        {3, 0, 0, 3}, {3, -3, 45, 4.2426405f}, {1, 1, 315, 1.4142135f}, {-2, 2, 225, 2.828427f},
    };
    for (const Case& c : cases)
    {
        // Starting at -1, a result that is never written fails the range checks below.
        float direction = -1, speed = -1;
        Particle_VectorToMotion(c.vx, c.vy, &direction, &speed);
        EXPECT_NEAR(direction, c.direction, 1e-4) << c.vx << ", " << c.vy;
        EXPECT_FLOAT_EQ(speed, c.speed) << c.vx << ", " << c.vy;
        EXPECT_GE(direction, 0.0f);
        EXPECT_LT(direction, 360.0f);
    }
}

// Colours at birth and after steps, by colour mode; part_particles_create_color
// keeps its colour only where the mode does not blend over the life.
TEST_F(ParticleType, ColourModesAtBirthAndLater)
{
    struct Case
    {
        const char* what;
        void (*setup)(int32_t type);
        uint32_t birth;       // expected at birth (0xFFFFFFFF: random, checked below)
        uint32_t afterFive;   // after five of ten steps (0xFFFFFFFF: the birth colour)
        bool keepsGiven;      // a colour given at creation survives a step
    };
    const uint32_t kSame = 0xFFFFFFFFu;
    // Red is the low byte. Halfway through a life of ten, two colours give 0xFE / 2 = 0x7F, and
    // three colours have just reached the middle one.
    const Case cases[] = {
        {"one colour", [](int32_t t) { ParticleType_Colour1(t, 0x123456); }, 0x123456, kSame, true},
        {"two colours", [](int32_t t) { ParticleType_Colour2(t, 0x000000, 0x0000FE); }, 0, 0x00007F, false},
        {"three colours", [](int32_t t) { ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000); }, 0x0000FF,
         0x00FF00, false},
        {"rgb ranges", [](int32_t t) { ParticleType_ColourRGB(t, 0, 255, 0, 0, 255, 255); }, kSame, kSame, true},
        {"hsv ranges", [](int32_t t) { ParticleType_ColourHSV(t, 0, 0, 0, 0, 255, 255); }, 0xFFFFFF, kSame, true},
        {"mix", [](int32_t t) { ParticleType_ColourMix(t, 0x000000, 0x0000FF); }, kSame, kSame, true},
    };
    for (const Case& c : cases)
    {
        // Starts each case afresh, so the particle coloured by its type is index 0 and the one
        // with a given colour is index 1.
        Particle_Init();
        int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
        ParticleType_Life(t, 10, 10);
        c.setup(t);
        ParticleSystem_CreateParticles(s, 0, 0, t, 1);
        ParticleSystem_CreateParticlesColour(s, 0, 0, t, 0xABCDEF, 1);
        SParticle* p = At(s, 0);
        // Copied before any step, since the modes that don't blend are compared with it after five
        // steps.
        uint32_t birth = p->colour;
        if (c.birth != kSame)
            EXPECT_EQ(birth, c.birth) << c.what;
        else if (std::string(c.what) == "rgb ranges")
            EXPECT_EQ(birth & 0xFFFF00u, 0xFF0000u) << c.what << ": green 0, blue 255";
        else
            EXPECT_EQ(birth & 0xFFFF00u, 0u) << c.what << ": only red between the two";
        ParticleSystem_Update(s);
        EXPECT_EQ(At(s, 1)->colour == 0xABCDEFu, c.keepsGiven) << c.what;
        // Starts at 1 because one step has already run, which makes five in total.
        for (int i = 1; i < 5; ++i)
            ParticleSystem_Update(s);
        EXPECT_EQ(At(s, 0)->colour, c.afterFive == kSame ? birth : c.afterFive) << c.what;
    }
}

TEST_F(ParticleType, RgbRangesDrawEveryRedAndTheirLowByte)
{
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    ParticleType_ColourRGB(t, 0, 255, 0, 0, 255, 255);
    ParticleSystem_CreateParticles(s, 0, 0, t, 500);
    std::set<uint32_t> reds;
    for (int32_t i = 0; i < 500; ++i)
        reds.insert(At(s, i)->colour & 0xFFu);
    // 500 draws over 255 values give far more than 100 different reds, so the limit only catches a
    // red that hardly varies.
    EXPECT_GT(reds.size(), 100u);

    // Channel bounds above a byte keep the low byte of the truncated draw.
    ParticleType_ColourRGB(t, 256 + 7, 256 + 7, 0, 0, 0, 0);
    // Equal bounds leave nothing to chance: 263 is 0x107, whose low byte is 7. The particle
    // follows the first 500, so its index is 500.
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    EXPECT_EQ(At(s, 500)->colour, 7u);
}

TEST_F(ParticleType, InitFromTypeDrawsInOrderAndSkipsMissingTypes)
{
    int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 1, 3, 0, 0);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    ParticleType_Sprite(t, -1, true, false, true);
    SParticle p{};
    Random_Seed(7);
    Particle_InitFromType(4, 5, t, &p);
    // Going back to the same seed repeats the first draw, which scales the speed as minimum + draw
    // * (3 - 1).
    Random_Seed(7);
    float speed = static_cast<float>(1 + Random_Real(1) * 2);
    EXPECT_FLOAT_EQ(p.speed, speed) << "the speed is the first draw";
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.yPrevious, 5);
    EXPECT_EQ(p.size, 0.5f);
    EXPECT_GE(p.startFrame, 0);
    EXPECT_LT(p.startFrame, 10000);
    EXPECT_GE(p.wiggleSeed, 0);
    EXPECT_LT(p.wiggleSeed, 100000);

    SParticle untouched{};
    untouched.x = 77;
    // No type has the index t + 1, so the particle must come back exactly as it went in.
    Particle_InitFromType(1, 1, t + 1, &untouched);
    EXPECT_EQ(untouched.x, 77);
    EXPECT_EQ(untouched.alive, 0);
}
}  // namespace
