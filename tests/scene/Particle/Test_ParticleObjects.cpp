// Emitters, attractors, destroyers, deflectors and changers: their lists,
// burst regions and distributions, and the update steps that apply them.
#include <cmath>

#include "ParticleTestSupport.h"

using particletest::ConsoleRecorder;
using particletest::ParticleFixture;

namespace
{
// Exercises the objects that belong to a particle system: emitters that place particles, and
// attractors, destroyers, deflectors and changers that act on them. An object is created in a
// system, given a region, kind or types through its handle, and then takes effect either at once,
// as with a burst, or during ParticleSystem_Update. Tables of cases run the same steps with
// different shapes and kinds, and Particle_Init at the start of a case discards the systems and
// types of the one before. Random results are checked as shares of many draws, with bounds wide
// enough for chance.
class ParticleObjects : public ParticleFixture
{
};

TEST_F(ParticleObjects, ListsReuseTheLowestFreeSlot)
{
    int32_t s = ParticleSystem_Create();
    struct Kind
    {
        const char* name;
        int32_t (*create)(int32_t);
        void (*destroy)(int32_t, int32_t);
        bool (*exists)(int32_t, int32_t);
        void (*destroyAll)(int32_t);
    };
    // The five kinds share the same function signatures, so one loop can drive them through
    // pointers. They also share system s: an object left behind by one kind must not shift the
    // handles of the next, since each kind has its own list starting at 0.
    const Kind kinds[] = {
        {"emitter", ParticleEmitter_Create, ParticleEmitter_Destroy, ParticleEmitter_Exists, ParticleEmitter_DestroyAll},
        {"attractor", ParticleAttractor_Create, ParticleAttractor_Destroy, ParticleAttractor_Exists,
         ParticleAttractor_DestroyAll},
        {"destroyer", ParticleDestroyer_Create, ParticleDestroyer_Destroy, ParticleDestroyer_Exists,
         ParticleDestroyer_DestroyAll},
        {"deflector", ParticleDeflector_Create, ParticleDeflector_Destroy, ParticleDeflector_Exists,
         ParticleDeflector_DestroyAll},
        {"changer", ParticleChanger_Create, ParticleChanger_Destroy, ParticleChanger_Exists, ParticleChanger_DestroyAll},
    };
    for (const Kind& k : kinds)
    {
        EXPECT_EQ(k.create(s), 0) << k.name;
        EXPECT_EQ(k.create(s), 1) << k.name;
        EXPECT_TRUE(k.exists(s, 0)) << k.name;
        k.destroy(s, 0);
        EXPECT_FALSE(k.exists(s, 0)) << k.name;
        // Slot 0 was just freed and slot 1 is still taken, so the next two handles are 0 and then
        // 2.
        EXPECT_EQ(k.create(s), 0) << k.name;
        EXPECT_EQ(k.create(s), 2) << k.name;
        EXPECT_EQ(k.create(s + 1), -1) << k.name << " on a missing system";
        EXPECT_FALSE(k.exists(s + 1, 0)) << k.name;
        EXPECT_FALSE(k.exists(s, -1)) << k.name;
        // Slots 0 to 2 are in use by now, so 3 is the first index past the end.
        EXPECT_FALSE(k.exists(s, 3)) << k.name;
        // Destroying all empties the list itself, so the numbering begins at 0 again.
        k.destroyAll(s);
        EXPECT_FALSE(k.exists(s, 0)) << k.name;
        EXPECT_EQ(k.create(s), 0) << k.name;
    }
}

TEST_F(ParticleObjects, ClearValues)
{
    int32_t s = ParticleSystem_Create();
    int32_t a = ParticleAttractor_Create(s), c = ParticleChanger_Create(s);
    ParticleAttractor_Force(s, a, 3, 4, 2, false);
    // Clearing resets the attractor's settings but does not free it: the handle stays in use, with
    // force 0 and additive on, although additive was set to false above.
    ParticleAttractor_Clear(s, a);
    const SParticleAttractor* ar = ParticleSystem_Get(s)->attractors.items[a];
    EXPECT_EQ(ar->additive, 1);
    EXPECT_EQ(ar->force, 0);
    EXPECT_EQ(ar->inUse, 1);
    const SParticleChanger* cr = ParticleSystem_Get(s)->changers.items[c];
    // A new changer has -1 for both types, which is no type's index, so it names neither a source
    // nor a target until ParticleChanger_Types is called.
    EXPECT_EQ(cr->fromType, -1);
    EXPECT_EQ(cr->toType, -1);
}

// Every particle of a burst lies in its region's shape.
TEST_F(ParticleObjects, BurstShapesAndDistributions)
{
    struct Case
    {
        const char* what;
        int32_t shape, distribution;
        bool (*inside)(float x, float y);
        double centreShareMin, centreShareMax;  // share within the middle half of the box in x
    };
    // The region is 100 by 50, centred on (50, 25), and the share counts x from 25 to 75. An even
    // spread gives 0.5 for the rectangle and the line, about 0.61 for the ellipse and 1 - 0.5 x
    // 0.5 = 0.75 for the diamond. Gaussian draws crowd the middle and inverse Gaussian draws the
    // edges. The line joins (0, 0) to (100, 50), hence y = x / 2.
    const Case cases[] = {
        {"rectangle", PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR,
         [](float x, float y) { return x >= 0 && x <= 100 && y >= 0 && y <= 50; }, 0.45, 0.55},
        {"ellipse", PS_SHAPE_ELLIPSE, PS_DISTR_LINEAR,
         [](float x, float y) {
             float nx = (x - 50) / 50, ny = (y - 25) / 25;
             // The small excess over 1 allows for float rounding of points right on the edge.
             return nx * nx + ny * ny <= 1.0001f;
         },
         0.55, 0.70},
        {"diamond", PS_SHAPE_DIAMOND, PS_DISTR_LINEAR,
         [](float x, float y) { return std::fabs(x - 50) / 50 + std::fabs(y - 25) / 25 <= 1.0001f; }, 0.70, 0.80},
        {"line", PS_SHAPE_LINE, PS_DISTR_LINEAR, [](float x, float y) { return std::fabs(y - x / 2) < 1e-3f; },
         0.45, 0.55},
        {"gaussian", PS_SHAPE_RECTANGLE, PS_DISTR_GAUSSIAN,
         [](float x, float y) { return x >= 0 && x <= 100 && y >= 0 && y <= 50; }, 0.80, 0.95},
        {"inverse gaussian", PS_SHAPE_RECTANGLE, PS_DISTR_INVGAUSSIAN,
         [](float x, float y) { return x >= 0 && x <= 100 && y >= 0 && y <= 50; }, 0.25, 0.45},
        {"inverse gaussian line", PS_SHAPE_LINE, PS_DISTR_INVGAUSSIAN,
         [](float x, float y) { return std::fabs(y - x / 2) < 1e-3f; }, 0.05, 0.20},
    };
    for (const Case& c : cases)
    {
        Particle_Init();
        int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
        int32_t e = ParticleEmitter_Create(s);
        ParticleEmitter_Region(s, e, 0, 100, 0, 50, c.shape, c.distribution);
        ParticleEmitter_Burst(s, e, t, 2000);
        ASSERT_EQ(ParticleSystem_ParticleCount(s), 2000) << c.what;
        int centre = 0;
        for (int32_t i = 0; i < 2000; ++i)
        {
            const SParticle* p = At(s, i);
            // An assertion rather than an expectation, so a wrong shape stops at its first stray
            // particle instead of printing up to 2000 failures.
            ASSERT_TRUE(c.inside(p->x, p->y)) << c.what << " at " << p->x << ", " << p->y;
            centre += (p->x >= 25 && p->x <= 75) ? 1 : 0;
        }
        EXPECT_GE(centre / 2000.0, c.centreShareMin) << c.what;
        EXPECT_LE(centre / 2000.0, c.centreShareMax) << c.what;
    }
}

TEST_F(ParticleObjects, NegativeBurstMakesAtMostOneWithChanceOneIn)
{
    int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
    int32_t e = ParticleEmitter_Create(s);
    int32_t made = 0;
    // A number of -3 means one particle with chance 1 in 3, so 3000 bursts make about 1000. The
    // standard deviation is about 26, which puts the bounds of 900 and 1100 nearly four deviations
    // away. No step runs in between, so particles do not die and the count only grows.
    for (int i = 0; i < 3000; ++i)
    {
        int32_t before = ParticleSystem_ParticleCount(s);
        ParticleEmitter_Burst(s, e, t, -3);
        int32_t now = ParticleSystem_ParticleCount(s);
        ASSERT_LE(now - before, 1);
        made += now - before;
    }
    EXPECT_GT(made, 900);
    EXPECT_LT(made, 1100);

    // The most negative number draws its chance without overflowing.
    for (int i = 0; i < 50; ++i)
        ParticleEmitter_Burst(s, e, t, INT32_MIN);
    // INT32_MIN has no positive counterpart in 32 bits. Its chance is about 1 in 2 to the 31st, so
    // fifty tries should add nothing, and one particle is tolerated.
    EXPECT_LE(ParticleSystem_ParticleCount(s), made + 1);
}

TEST_F(ParticleObjects, BurstOfAMissingTypeReportsEachParticle)
{
    int32_t s = ParticleSystem_Create();
    int32_t e = ParticleEmitter_Create(s);
    ConsoleRecorder console;
    // The type is looked up again for each particle, so a burst of 3 writes the message three
    // times, and nothing is made.
    ParticleEmitter_Burst(s, e, 4, 3);
    std::string line = "part_particles_create :: particle type does not exist!";
    EXPECT_EQ(console.text, line + line + line);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(ParticleObjects, Deflectors)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        float direction;
        float friction;
        float expectedDirection, expectedSpeed;
        float x, y;  // position after the step
    };
    const float c30 = 4 * std::cos(30 * 3.14159265f / 180), s30 = 4 * std::sin(30 * 3.14159265f / 180);
    // A horizontal deflector turns direction d into 180 - d: 30 becomes 150, and 200 becomes -20,
    // stored as 340. A vertical one turns it into 360 - d, so 30 becomes 330. Friction is then
    // taken off the speed, which stops at 0: 4 - 5 gives 0. The move of this step still has the
    // full length 4 along the new direction, even where friction 1 leaves a speed of 3.
    const Case cases[] = {
        {"horizontal", 1, 30, 0, 150, 4, 50 - c30, 50 - s30},
        {"vertical", 0, 30, 1, 330, 3, 50 + c30, 50 + s30},
        {"horizontal from 200", 1, 200, 5, 340, 0, 50, 50},
    };
    for (const Case& c : cases)
    {
        Particle_Init();
        int32_t s = 0, t = 0;
        SParticle* p = One(&s, &t, 50, 50);
        ParticleType_Speed(t, 4, 4, 0, 0);
        // The particle already exists when the type's speed is set, so its own speed and direction
        // have to be written by hand.
        p->speed = 4;
        p->direction = c.direction;
        int32_t d = ParticleDeflector_Create(s);
        ParticleDeflector_Region(s, d, 0, 100, 0, 100);
        ParticleDeflector_Kind(s, d, c.kind);
        ParticleDeflector_Friction(s, d, c.friction);
        ParticleSystem_Update(s);
        EXPECT_NEAR(p->direction, c.expectedDirection, 1e-3) << c.what;
        EXPECT_NEAR(p->speed, c.expectedSpeed, 1e-5) << c.what;
        // The row that ends at speed 0 gives no real expected position, so only its direction and
        // speed are compared.
        if (c.expectedSpeed > 0)
        {
            EXPECT_NEAR(p->x, c.x, 1e-4) << c.what;
            EXPECT_NEAR(p->y, c.y, 1e-4) << c.what;
        }
    }
}

TEST_F(ParticleObjects, DestroyersByShapeAndEmptyRegion)
{
    struct Case
    {
        const char* what;
        float xMin, xMax;
        int32_t shape;
        int32_t left;  // of the centre particle and the corner particle
    };
    // For the corner particle at (2, 2) both offsets from the centre are 48 / 50 = 0.96 of the
    // half width. The ellipse sum is 1.84 and the diamond sum 1.92, both above 1, so it survives
    // there. A region of no width destroys nothing, not even the particle at exactly x = 50.
    const Case cases[] = {
        {"rectangle", 0, 100, PS_SHAPE_RECTANGLE, 0},
        {"ellipse keeps the corner", 0, 100, PS_SHAPE_ELLIPSE, 1},
        {"diamond keeps the corner", 0, 100, PS_SHAPE_DIAMOND, 1},
        {"x min = x max does nothing", 50, 50, PS_SHAPE_RECTANGLE, 2},
        {"line shape does nothing", 0, 100, PS_SHAPE_LINE, 2},
    };
    for (const Case& c : cases)
    {
        Particle_Init();
        int32_t s = ParticleSystem_Create(), t = ParticleType_Create();
        ParticleSystem_CreateParticles(s, 50, 50, t, 1);
        ParticleSystem_CreateParticles(s, 2, 2, t, 1);
        int32_t d = ParticleDestroyer_Create(s);
        ParticleDestroyer_Region(s, d, c.xMin, c.xMax, 0, 100, c.shape);
        ParticleSystem_Update(s);
        EXPECT_EQ(ParticleSystem_ParticleCount(s), c.left) << c.what;
        // The corner particle was created second, so finding it at index 0 shows that the centre
        // one was removed and the gap closed.
        if (c.left == 1)
            EXPECT_EQ(At(s, 0)->x, 2) << c.what;
    }
}

TEST_F(ParticleObjects, ChangersByKind)
{
    struct Case
    {
        int32_t kind;
        bool colourFromB, speedFromB, ageReset;
    };
    // The type changes for all three kinds. Kind 0 takes over everything and restarts the age,
    // kind 1 takes only the looks (colour and size), and kind 2 only the motion (speed and
    // direction).
    const Case cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, true, false}};
    for (const Case& c : cases)
    {
        Particle_Init();
        int32_t s = ParticleSystem_Create(), a = ParticleType_Create(), b = ParticleType_Create();
        ParticleType_Colour1(a, 0x0000FF);
        ParticleType_Size(a, 0.5f, 0.5f, 0, 0);
        ParticleType_Colour1(b, 0x00FF00);
        ParticleType_Size(b, 2, 2, 0, 0);
        ParticleType_Speed(b, 3, 3, 0.5f, 0);
        ParticleType_Direction(b, 90, 90, 0, 0);
        ParticleSystem_CreateParticles(s, 10, 10, a, 1);
        ParticleSystem_CreateParticles(s, 500, 500, a, 1);  // outside the region
        int32_t ch = ParticleChanger_Create(s);
        ParticleChanger_Region(s, ch, 0, 100, 0, 100, PS_SHAPE_RECTANGLE);
        ParticleChanger_Types(s, ch, a, b);
        ParticleChanger_Kind(s, ch, c.kind);
        ParticleSystem_Update(s);
        const SParticle* p = At(s, 0);
        EXPECT_EQ(p->type, b) << c.kind;
        EXPECT_EQ(p->colour, c.colourFromB ? 0x00FF00u : 0x0000FFu) << c.kind;
        EXPECT_EQ(p->size, c.colourFromB ? 2.0f : 0.5f) << c.kind;
        EXPECT_EQ(p->speed, c.speedFromB ? 3.0f : 0.0f) << c.kind;
        EXPECT_EQ(p->direction, c.speedFromB ? 90.0f : 0.0f) << c.kind;
        // Changers run after aging: the step first makes the age 1, and only kind 0 then sets it
        // back to 0.
        EXPECT_EQ(p->age, c.ageReset ? 0 : 1) << c.kind;
        EXPECT_EQ(At(s, 1)->type, a) << c.kind;
        // B's increment applies from the next step on.
        ParticleSystem_Update(s);
        // The increment is read from the current type, so B's 0.5 applies even where kind 1 kept
        // A's speed: 0 becomes 0.5, while 3 becomes 3.5.
        EXPECT_EQ(p->speed, c.speedFromB ? 3.5f : 0.5f) << c.kind;
    }
}

TEST_F(ParticleObjects, ChangerToAMissingTypeLeavesTheParticle)
{
    int32_t s = ParticleSystem_Create(), a = ParticleType_Create();
    ParticleSystem_CreateParticles(s, 10, 10, a, 1);
    int32_t ch = ParticleChanger_Create(s);
    ParticleChanger_Region(s, ch, 0, 100, 0, 100, PS_SHAPE_ELLIPSE);
    ParticleChanger_Types(s, ch, a, 9);
    ParticleSystem_Update(s);
    EXPECT_EQ(At(s, 0)->type, a);
}
}  // namespace
