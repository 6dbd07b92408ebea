// The particle built-ins: argument conversion (rounding, flags at 0.5),
// results of the creating and enquiring entries, shared bodies, and the
// registered argument counts.
#include "BuiltinsTestSupport.h"
#include "core/Random/Random.h"
#include "scene/Particle/Particle.h"
#include "scene/Particle/Particle_Effect.h"

using builtinstest::Call;
using builtinstest::IdOf;
using builtinstest::RegisteredTable;

namespace
{
// Calls the particle built-ins by their registered names and then looks at the type records and
// particle counts they leave behind. F passes numbers only, with no instance as self or other.
// Types and systems live in global tables, so Particle_Init empties them before and after each
// test, which is why ids can be expected to start at 0. The random seed is fixed as well, so that
// effects come out the same on every run.
class ParticleFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Particle_Init();
        Random_Seed(5);
    }
    void TearDown() override { Particle_Init(); }
    double F(const char* name, std::initializer_list<double> args) { return Call(name, nullptr, nullptr, args); }
    // Built with the fixture, so the names are registered before SetUp and the test body run.
    RegisteredTable m_Table;
};

TEST_F(ParticleFunctions, ArgumentsAreRoundedHalfToEvenAndFlagsTrueFromAHalf)
{
    double t = F("part_type_create", {});
    EXPECT_EQ(t, 0);
    // The type id 0.4 becomes 0, and 10.5 and 20.5 become 10 and 20; rounding halves up would give
    // 11 and 21.
    F("part_type_life", {t + 0.4, 10.5, 20.5});
    // Fetched once and read again after each later call; no further type is created in this test
    // while it is held.
    const SParticleType* r = ParticleType_Get(0);
    EXPECT_EQ(r->lifeMin, 10);
    EXPECT_EQ(r->lifeMax, 20);
    // As flags, 0.5 counts as true and 0.49 as false.
    F("part_type_sprite", {t, 3, 0.5, 0.49, 1});
    EXPECT_EQ(r->sprite, 3);
    EXPECT_EQ(r->animate, 1);
    EXPECT_EQ(r->stretch, 0);
    EXPECT_EQ(r->randomStart, 1);
    // 255.5 lies midway and goes to the even 256; the colour is not cut to one byte.
    F("part_type_color1", {t, 255.5});
    EXPECT_EQ(r->colour[0], 256u);
    // Sizes are kept as fractions. These have exact binary forms, so the float fields can be
    // compared without a tolerance.
    F("part_type_size", {t, 0.25, 0.75, -0.125, 0.5});
    EXPECT_EQ(r->sizeMin, 0.25f);
    EXPECT_EQ(r->sizeIncrement, -0.125f);
    F("part_type_orientation", {t, 1, 2, 3, 4, 0.5});
    EXPECT_EQ(r->orientationRelative, 1);
}

TEST_F(ParticleFunctions, ResultsOfCreateExistsAndCount)
{
    struct Case
    {
        const char* name;
        std::initializer_list<double> args;
        double result;
    };
    double s = F("part_system_create", {});
    double t = F("part_type_create", {});
    F("part_particles_create", {s, 1, 2, t, 3});
    // With the 3 particles above, these 2 make the count of 5 expected below.
    F("part_particles_create_color", {s, 1, 2, t, 0xFF, 2});
    // The rows run in order and build on each other: the two part_attractor_create rows give 0 and
    // then 1, and the part_attractor_exists row asks about the second.
    const Case cases[] = {
        {"part_system_exists", {s}, 1},
        {"part_system_exists", {-1}, 0},
        {"part_type_exists", {t}, 1},
        {"part_type_exists", {t + 1}, 0},
        {"part_particles_count", {s}, 5},
        {"part_emitter_create", {s + 1}, -1},
        {"part_attractor_create", {s}, 0},
        {"part_attractor_create", {s}, 1},
        {"part_attractor_exists", {s, 1}, 1},
        {"part_changer_exists", {s, 0}, 0},
        {"part_system_depth", {s, 5}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(F(c.name, c.args), c.result) << c.name;
    F("part_attractor_destroy", {s, 0});
    // The freed id 0 is handed out again, although attractor 1 still exists.
    EXPECT_EQ(F("part_attractor_create", {s}), 0);
    F("part_system_destroy", {s});
    // A destroyed system answers 0, not an error value.
    EXPECT_EQ(F("part_particles_count", {s}), 0);
}

TEST_F(ParticleFunctions, AliasesShareOneBody)
{
    const char* pairs[][2] = {{"part_type_color", "part_type_color3"}, {"part_type_alpha", "part_type_alpha3"}};
    for (auto& pair : pairs)
    {
        int32_t a = IdOf(pair[0]), b = IdOf(pair[1]);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // Comparing the function pointers proves that both names run one body, so testing either
        // covers the other.
        EXPECT_EQ(Code_Function_Entry(a)->function, Code_Function_Entry(b)->function) << pair[0];
    }
    double t = F("part_type_create", {});
    F("part_type_color", {t, 1, 2, 3});
    // Three colours are stored as mode 2, with the last one in colour[2].
    EXPECT_EQ(ParticleType_Get(0)->colourMode, 2);
    EXPECT_EQ(ParticleType_Get(0)->colour[2], 3u);
    F("part_type_alpha", {t, 0.1, 0.2, 0.3});
    EXPECT_FLOAT_EQ(ParticleType_Get(0)->alpha3, 0.3f);
}

TEST_F(ParticleFunctions, RegisteredArgumentCounts)
{
    struct Case
    {
        const char* name;
        int32_t count;
    };
    const Case cases[] = {
        {"part_type_create", 0},          {"part_type_sprite", 5},           {"part_type_orientation", 6},
        {"part_type_color_rgb", 7},       {"part_system_position", 3},       {"part_particles_create_color", 6},
        {"part_emitter_region", 8},       {"part_emitter_destroy", 2},       {"part_emitter_destroy_all", 1},
        {"part_attractor_destroy", 2},    {"part_attractor_exists", 2},      {"part_attractor_clear", 2},
        {"part_attractor_force", 6},      {"part_destroyer_destroy", 2},     {"part_destroyer_region", 7},
        {"part_deflector_clear", 2},      {"part_deflector_friction", 3},    {"part_changer_exists", 2},
        {"part_changer_types", 4},        {"effect_create_below", 5},        {"effect_clear", 0},
    };
    for (const Case& c : cases)
    {
        int32_t id = IdOf(c.name);
        ASSERT_GE(id, 0) << c.name;
        // Compares the count declared at registration; no built-in is called here.
        EXPECT_EQ(Code_Function_Entry(id)->argCount, c.count) << c.name;
    }
    // Ids follow registration order, so a built-in added, dropped or moved between these two
    // changes the distance of 78.
    EXPECT_EQ(IdOf("part_changer_types") - IdOf("part_type_create"), 78) << "the group is registered in order";
}

TEST_F(ParticleFunctions, EffectsThroughTheirEntries)
{
    // The "above" form fills the upper system and the "below" form the lower one, so each is
    // counted by itself.
    F("effect_create_above", {EF_RAIN, 500, 500, 2, 0xFFFFFF});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_UpperSystem()), 9);
    F("effect_create_below", {EF_RING, 10, 10, 1.5, 0xFF});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_LowerSystem()), 1);
    // One call empties both systems.
    F("effect_clear", {});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_UpperSystem()), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_LowerSystem()), 0);
}
}  // namespace
