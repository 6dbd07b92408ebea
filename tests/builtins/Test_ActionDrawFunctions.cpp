// The drawing, score and particle actions: health bar colour codes and the
// texts the actions compose, drawn on the software renderer, and the action
// particle system's numbered types and emitters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "ActionTestSupport.h"
#include "builtins/Function_ActionBodies.h"
#include "graphics/Device/Graphics_Device.h"
#include "scene/Particle/Particle.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Text/Graphics_Text.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Run/Run_State.h"

using actiontest::Act;
using actiontest::Arg;

namespace
{
// BeginFrame in the fixture takes the bytes in the order alpha, blue, green, red, so its
// 0xFF302010 (blue 30, green 20, red 10) comes back as 0xFF102030. The two constants must change
// together.
constexpr uint32_t kClear = 0xFF102030u;  // 0xAARRGGBB as read back

// g_pErrorLast is null while nothing has been reported, and a std::string must not be built from
// null, so that state reads as "".
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}
bool Reported(const char* message)
{
    return LastError().find(message) != std::string::npos;
}

// A script colour (0xBBGGRR) as the screen reads back.
uint32_t Screen(uint32_t bgr)
{
    // Red and blue trade places, green stays and alpha is set to full: yellow, 0x00FFFF in a
    // script, becomes 0xFFFFFF00 here.
    return 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Holds the frame and drawing state that the tests start from. Colours, score, health and the
// relative flag live in globals, so TearDown puts them back for the tests that follow.
class ActionDraw : public gfxtest::DeviceTest
{
protected:
    void SetUp() override
    {
        Code_Error_Reset();
        // The table comes before the device set-up because SetUpOnDevice already runs an action.
        table = new builtinstest::RegisteredTable();
        TDeviceTest::SetUp();
    }
    void SetUpOnDevice() override
    {
        gfxtest::BeginFrame(0xFF302010u);  // 0xAABBGGRR: kClear
        Text_SetFont(-1);
        Text_SetHAlign(0);
        Act("action_colour", nullptr, {0xFFFFFF});
    }
    void TearDown() override
    {
        TDeviceTest::TearDown();
        g_RunState.argumentRelative = 0;
        g_RunState.health = 100;
        g_RunState.score = 0;
        // Needs the registered actions, so the table is deleted only after this call.
        Act("action_colour", nullptr, {0});
        delete table;
        Code_Error_Reset();
    }
    // The pixels of a w x h box at (x, y).
    static std::vector<uint32_t> Box(const std::vector<uint32_t>& s, int x, int y, int w, int h)
    {
        // Pixels go in row by row from the box's own corner, so two boxes of equal size compare
        // equal when they hold the same picture at different places.
        std::vector<uint32_t> out;
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx)
                out.push_back(gfxtest::Pixel(s, x + dx, y + dy));
        return out;
    }
    // Keeps a comparison of two boxes from passing merely because neither text was drawn.
    static bool Blank(const std::vector<uint32_t>& box)
    {
        for (uint32_t p : box)
            if (p != kClear)
                return false;
        return true;
    }
    builtinstest::RegisteredTable* table = nullptr;
};

// ---- health bar colours ----

struct HealthCase
{
    // The two codes are doubles so that the table can also hold fractions, which the action
    // rounds.
    double back, bar, health;
    uint32_t filled;  // script colour of the filled part
    // Wider than a colour, so that -1 cannot be mistaken for one of the 32-bit values.
    int64_t rest;     // script colour of the part past the bar; -1: not drawn
};

class ActionDrawHealth : public ActionDraw, public ::testing::WithParamInterface<HealthCase>
{
};

TEST_P(ActionDrawHealth, CodesGiveBackAndBarColours)
{
    const HealthCase& c = GetParam();
    g_RunState.health = c.health;
    // The bar's box runs from 10 to 109 across and 10 to 29 down. At health 50 it is filled to
    // about x = 60, so the probe at 20 lies in the filled part, the one at 100 past it and the one
    // at 5 outside the box. At health 100 the probe at 100 is filled too.
    Act("action_draw_health", nullptr, {10, 10, 109, 29, c.back, c.bar});
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    EXPECT_EQ(gfxtest::Pixel(s, 20, 20), Screen(c.filled));
    EXPECT_EQ(gfxtest::Pixel(s, 100, 20), c.rest < 0 ? kClear : Screen(static_cast<uint32_t>(c.rest)));
    EXPECT_EQ(gfxtest::Pixel(s, 5, 20), kClear);
}

// One code can mean different colours in its two roles: 1 is black as the back but grey as the
// bar, and 2 is grey as the back but black as the bar. Back code 0.4 rounds to 0 and draws no
// back, while 15.6 rounds to 16 and gives that code's 0xFFFF00. A back of -1 draws nothing, yet a
// bar of -1 is black.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionDrawHealth,
    ::testing::Values(HealthCase{0, 0, 50, 0x00FFFF, -1},        // no back; red, yellow, green
                      HealthCase{0, 0, 100, 0x00FF00, 0x00FF00}, HealthCase{0.4, 0, 50, 0x00FFFF, -1},
                      HealthCase{1, 1, 50, 0x808080, 0x000000}, HealthCase{2, 5, 50, 0xFFFFFF, 0x808080},
                      HealthCase{16, 14, 50, 0x00FFFF, 0xFFFF00}, HealthCase{17, 17, 50, 0xFFFF00, 0x000000},
                      HealthCase{15.6, 2, 50, 0x000000, 0xFFFF00},  // codes rounded
                      HealthCase{99, 99, 50, 0x000000, 0x000000},   // outside the table: black
                      HealthCase{-1, -1, 50, 0x000000, -1}));

// ---- composed texts ----

TEST_F(ActionDraw, VariablesScoresAndLivesDrawTheirTexts)
{
    CInstance self(300, 0, 100001, 0, false);
    g_RunState.score = 12;
    struct Pair
    {
        // A whole number is drawn bare, a fraction with two decimals padded to ten characters: 2.5
        // gets six leading spaces and -2.5 five.
        std::vector<Arg> action;  // draw_variable's value, x, y
        const char* text;         // drawn the plain way 40 pixels lower
    } pairs[] = {{{3, 10, 100}, "3"},
                 {{2.5, 10, 180}, "      2.50"},
                 {{-2.5, 10, 260}, "     -2.50"},
                 {{"a#b", 200, 100}, "a#b"}};
    for (const Pair& p : pairs)
        Act("action_draw_variable", nullptr, p.action);
    Act("action_draw_score", nullptr, {200, 180, "Score: "});
    Act("action_set_relative", &self, {1});
    Act("action_draw_variable", &self, {7, 10, 340});  // at 310, 340
    g_RunState.argumentRelative = 0;

    // The expected texts go into the same frame with the same font and colour. Boxes are 32 pixels
    // high and the copies 40 lower, so a box starting at y = 100 ends at 131 and its copy begins
    // at 140, without overlap.
    for (const Pair& p : pairs)
        Text_Draw(static_cast<float>(p.action[1].real), static_cast<float>(p.action[2].real + 40), p.text, -1, -1);
    Text_Draw(200, 220, "Score: 12", -1, -1);
    Text_Draw(310, 380, "7", -1, -1);
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    struct Where
    {
        int x, y;
    } places[] = {{10, 100}, {10, 180}, {10, 260}, {200, 100}, {200, 180}, {310, 340}};
    for (const Where& w : places)
    {
        std::vector<uint32_t> drawn = Box(s, w.x, w.y, 120, 32);
        EXPECT_FALSE(Blank(drawn)) << w.x << ", " << w.y;
        EXPECT_EQ(drawn, Box(s, w.x, w.y + 40, 120, 32)) << w.x << ", " << w.y;
    }
    // The rounded form of 2.5 would differ.
    Text_Draw(400, 180, "2", -1, -1);
    // The screen is read again because the "2" was drawn after the first read.
    s = gfxtest::ReadScreen();
    EXPECT_NE(Box(s, 10, 180, 120, 32), Box(s, 400, 180, 120, 32));
}

// With the instance at (100, 50) and the flag on, the rectangle covers 100 to 109 by 50 to 59 and
// the gradient 120 to 129. The probe at x = 115 falls in the gap between them. With the flag off,
// the same corners land at the screen's origin.
TEST_F(ActionDraw, ShapesTakeRelativeCorners)
{
    CInstance self(100, 50, 100001, 0, false);
    Act("action_set_relative", &self, {1});
    Act("action_colour", nullptr, {0x0000FF});
    Act("action_draw_rectangle", &self, {0, 0, 9, 9, 0});
    // Both ends have the same colour, so the expected pixel does not depend on where in the
    // gradient it is read.
    Act("action_draw_gradient_hor", &self, {20, 0, 29, 9, 0x00FF00, 0x00FF00});
    g_RunState.argumentRelative = 0;
    Act("action_draw_rectangle", &self, {0, 0, 9, 9, 0});
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    EXPECT_EQ(gfxtest::Pixel(s, 105, 55), Screen(0x0000FF));
    EXPECT_EQ(gfxtest::Pixel(s, 125, 55), Screen(0x00FF00));
    EXPECT_EQ(gfxtest::Pixel(s, 5, 5), Screen(0x0000FF));
    EXPECT_EQ(gfxtest::Pixel(s, 115, 55), kClear);
    Act("action_draw_sprite", &self, {99, 0, 0, 0});
    EXPECT_TRUE(Reported("Trying to draw a non-existing sprite.")) << LastError();
    Code_Error_Reset();
    Act("action_draw_background", &self, {99, 0, 0, 0});
    EXPECT_TRUE(Reported("Trying to draw a non-existing background.")) << LastError();
}

// ---- the action particle system ----

class ActionParticles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Error_Reset();
        table = new builtinstest::RegisteredTable();
    }
    void TearDown() override
    {
        // The numbered ids outlive a test, so the system is destroyed through its action, which
        // also sets its id back to -1.
        Act("action_partsyst_destroy", nullptr, {});
        ParticleType_DeleteAll();
        delete table;
        Code_Error_Reset();
    }
    builtinstest::RegisteredTable* table = nullptr;
};

TEST_F(ActionParticles, NumberedTypesAndEmittersAreMadeOnFirstUse)
{
    // A run starts with nothing made.
    EXPECT_EQ(Action_ParticleSystem(), -1);
    for (int n = 0; n < 16; ++n)
    {
        EXPECT_EQ(Action_ParticleType(n), -1);
        EXPECT_EQ(Action_ParticleEmitter(n), -1);
    }
    Act("action_partemit_burst", nullptr, {0, 0, 5});
    EXPECT_TRUE(Reported("The particle emitter must first be created.")) << LastError();
    Code_Error_Reset();
    // The failed burst has still made the particle system: actions create it when they first need
    // it.
    EXPECT_GE(Action_ParticleSystem(), 0);

    Act("action_parttype_life", nullptr, {3, 10, 20});
    const int32_t type3 = Action_ParticleType(3);
    // Stops the test here on a missing type, since the result of ParticleType_Get is dereferenced
    // below.
    ASSERT_GE(type3, 0);
    EXPECT_EQ(Action_ParticleType(0), -1);
    EXPECT_EQ(ParticleType_Get(type3)->lifeMin, 10);
    Act("action_parttype_gravity", nullptr, {3, 0.5, 270});
    EXPECT_EQ(Action_ParticleType(3), type3);  // made once

    // Numbers outside 0..15 do nothing.
    const int32_t types = ParticleType_Count();
    // 1e10 does not fit in 32 bits, so it must be turned away and not wrapped into a valid number.
    // The unchanged type count and the empty error text together show that nothing was made and
    // nothing was said.
    for (double n : {-1.0, 16.0, 1e10})
    {
        Act("action_parttype_life", nullptr, {n, 1, 2});
        Act("action_partemit_create", nullptr, {n, 0, 0, 10, 0, 10});
        Act("action_partemit_burst", nullptr, {n, 3, 5});
        Act("action_partemit_destroy", nullptr, {n});
    }
    EXPECT_EQ(ParticleType_Count(), types);
    EXPECT_EQ(LastError(), "");

    const int32_t system = Action_ParticleSystem();
    Act("action_partemit_create", nullptr, {2, 0, 0, 10, 0, 10});
    const int32_t emitter = Action_ParticleEmitter(2);
    ASSERT_GE(emitter, 0);
    EXPECT_TRUE(ParticleEmitter_Exists(system, emitter));
    // Emitter 2 sends out four particles of type 3, the type made above.
    Act("action_partemit_burst", nullptr, {2, 3, 4});
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 4);
    Act("action_partsyst_clear", nullptr, {});
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
    Act("action_partemit_destroy", nullptr, {2});
    EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
    EXPECT_EQ(Action_ParticleEmitter(2), emitter);  // the stored id stays

    // Creating again while a system exists keeps its id and sets the new depth, but the numbered
    // types and emitters are forgotten and read -1 until they are made again.
    Act("action_partsyst_create", nullptr, {-5});
    EXPECT_EQ(Action_ParticleSystem(), system);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(system)->depth, -5);
    EXPECT_EQ(Action_ParticleType(3), -1);
    EXPECT_EQ(Action_ParticleEmitter(2), -1);
    Act("action_partsyst_destroy", nullptr, {});
    EXPECT_EQ(Action_ParticleSystem(), -1);
    EXPECT_FALSE(ParticleSystem_Exists(system));
}
}  // namespace
