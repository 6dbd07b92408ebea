// The drawing built-ins: colour arithmetic, the drawing state they set and
// read, their reports, and a scene drawn with them on the software renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "BuiltinsTestSupport.h"
#include "TestSupport.h"
#include "builtins/Function_GraphicBodies.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Background/Background.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Run/Run_State.h"

using namespace builtinstest;

namespace
{
// Maps the null pointer that means "no report" to empty text, and copies the report so that a
// later reset cannot change what was read.
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}

// Calls a built-in with the given argument values; the caller frees the result.
std::vector<double> ArrayReals(const SValue& v)
{
    // Copies the first row out, so the caller may free the array value afterwards. A value that is
    // no array, or an array without rows, gives an empty list, which then fails the caller's
    // comparison instead of crashing.
    std::vector<double> out;
    if (!SValue_IsArray(&v) || !v.array || v.array->rowCount < 1)
        return out;
    const SArrayRow& row = v.array->rows[0];
    for (int32_t i = 0; i < row.length; ++i) out.push_back(SValue_AsReal(&row.values[i]));
    return out;
}

// Registers the built-ins and puts the drawing state and the error report at their defaults before
// and after each test, since both are global and would otherwise leak from one test to the next.
class DrawFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = new RegisteredTable();
        Code_Error_Reset();
        Draw_InitDefaults();
    }
    void TearDown() override
    {
        Draw_InitDefaults();
        // Corner ids are switched off explicitly because StrictFlagsNeedMoreThanAHalf finishes
        // with them on, and a later test expects them off.
        GR_SetCornerIds(false);
        Code_Error_Reset();
        delete table;
    }
    RegisteredTable* table = nullptr;
};

// ---- colour arithmetic ----

struct ColourCase
{
    const char* name;
    std::vector<double> args;
    double expected;
};

// Runs one table row per test, so a wrong colour number does not hide the rows after it.
class ColourFunctions : public DrawFunctions, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(ColourFunctions, GiveTheDocumentedNumbers)
{
    const ColourCase& c = GetParam();
    // Several rows share a function name and the assertion prints numbers alone; the trace adds
    // the name to a failure.
    SCOPED_TRACE(c.name);
    std::vector<SValue> args;
    for (double r : c.args) args.push_back(SValue_MakeReal(r));
    SValue r = CallValues(c.name, nullptr, args);
    EXPECT_EQ(SValue_AsReal(&r), c.expected);
    SValue_Free(&r);
}

// A colour is red + 256 * green + 65536 * blue, so (255, 128, 64) gives 255 + 32768 + 4194304 =
// 4227327. Reading 4235519 back gives 255, 160 and 64. For colour_get_red, 255.5 rounds to 256,
// whose remainder by 256 is 0. Merging 255 and 16711680 at 0.25 gives red 191.25, rounded to 191,
// and blue 63.75, rounded to 64: 191 + 64 * 65536 = 4194495.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourFunctions,
    ::testing::Values(
        // No masking: a red of 256 is a green of 1; arguments are truncated.
        ColourCase{"make_colour", {256, 0, 0}, 256}, ColourCase{"make_colour_rgb", {0, 1, 0}, 256},
        ColourCase{"make_color", {255, 128, 64}, 4227327}, ColourCase{"make_color_rgb", {1.9, 0, 0}, 1},
        ColourCase{"make_colour", {-1.5, 0, 0}, -1},
        // Each HSV component keeps its low 8 bits after rounding.
        ColourCase{"make_colour_hsv", {0, 0, 255}, 16777215}, ColourCase{"make_color_hsv", {0, 0, 256}, 0},
        ColourCase{"make_colour_hsv", {0, 255, 255}, 255}, ColourCase{"make_colour_hsv", {85, 255, 255}, 65280},
        ColourCase{"make_colour_hsv", {0, 0, 254.5}, 16711422},
        // Truncating division and a remainder with the colour's sign.
        ColourCase{"colour_get_red", {-1}, -1}, ColourCase{"colour_get_red", {4235519}, 255},
        ColourCase{"color_get_green", {4235519}, 160}, ColourCase{"colour_get_blue", {4235519}, 64},
        ColourCase{"color_get_blue", {-65536}, -1}, ColourCase{"colour_get_green", {-256}, -1},
        ColourCase{"colour_get_red", {255.5}, 0}, ColourCase{"colour_get_red", {254.5}, 254},
        ColourCase{"colour_get_hue", {255}, 0}, ColourCase{"color_get_hue", {65280}, 85},
        ColourCase{"colour_get_saturation", {255}, 255}, ColourCase{"color_get_saturation", {8421504}, 0},
        ColourCase{"colour_get_value", {8421504}, 128}, ColourCase{"color_get_value", {0}, 0},
        // Channels rounded to the nearest, halves to even.
        ColourCase{"merge_colour", {0, 16777215, 0.5}, 8421504},
        ColourCase{"merge_color", {255, 16711680, 0.25}, 4194495}));

// ---- the text a drawn number becomes ----

TEST(GraphicValueToText, NumbersAreWholeOrTwoDecimalsWithAPoint)
{
    // The results follow single precision: 2.0000001 is nearest to 2 and counts as whole, 16777217
    // cannot be held and becomes 16777216, and 0.005 is stored slightly below itself, so it rounds
    // down to "0.00". 1e10 is whole but still gets decimals.
    struct
    {
        double value;
        const char* text;
    } cases[] = {{12, "12"},
                 {1.5, "1.50"},
                 {0.1, "0.10"},
                 {-0.5, "-0.50"},
                 {2.0000001, "2"},
                 {-3, "-3"},
                 {1e10, "10000000000.00"},
                 {16777217, "16777216"},
                 {0.005, "0.00"}};
    for (auto& c : cases)
    {
        SValue v = SValue_MakeReal(c.value);
        char buffer[1024];
        Graphic_ValueToText(&v, sizeof buffer, buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
    // Text passes through unchanged; a hash is not turned into a line break at this stage.
    SValue text = SValue_MakeString("a#b");
    char buffer[8];
    Graphic_ValueToText(&text, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "a#b");
    SValue_Free(&text);
    // "123456" needs seven bytes with its terminator and four are offered. What remains of the
    // number is left open; just the termination inside the buffer is checked.
    char tiny[4];
    SValue big = SValue_MakeReal(123456);
    Graphic_ValueToText(&big, sizeof tiny, tiny);
    EXPECT_EQ(std::strlen(tiny) < sizeof tiny, true) << "never past the buffer";
}

// ---- drawing state ----

TEST_F(DrawFunctions, AlphaIsStoredAsAByteAndClamped)
{
    // The value is clamped to 0 .. 1, then scaled to a byte and truncated: 0.5 gives 127.5, kept
    // as 127, and 0.25 gives 63.75, kept as 63. Reading divides by 255, so 0.5 does not come back
    // exactly.
    struct
    {
        double set, read;
    } cases[] = {{0.5, 127.0 / 255.0}, {2, 1}, {-1, 0}, {1, 1}, {0.25, 63.0 / 255.0}};
    for (auto& c : cases)
    {
        Call("draw_set_alpha", nullptr, nullptr, {c.set});
        EXPECT_FLOAT_EQ(static_cast<float>(Call("draw_get_alpha", nullptr, nullptr, {})), static_cast<float>(c.read))
            << c.set;
    }
}

TEST_F(DrawFunctions, ColourReadsBackWithoutTheAlpha)
{
    // An alpha other than 1 is set first, so the colour would read back wrong if the alpha byte
    // leaked into it. In the same way, the top byte of 0x10203040 is dropped on reading.
    Call("draw_set_alpha", nullptr, nullptr, {0.3});
    Call("draw_set_colour", nullptr, nullptr, {255});
    EXPECT_EQ(Call("draw_get_colour", nullptr, nullptr, {}), 255);
    Call("draw_set_color", nullptr, nullptr, {0x10203040});
    EXPECT_EQ(Call("draw_get_color", nullptr, nullptr, {}), 0x203040);
    Call("draw_set_colour", nullptr, nullptr, {127.5});  // halves to even
    EXPECT_EQ(Call("draw_get_colour", nullptr, nullptr, {}), 128);
    // The Compiled_ functions write the same state that the built-ins read, so the two ways of
    // setting it can be mixed.
    Compiled_DrawSetColour(0x00FF00);
    Compiled_DrawSetAlpha(1.0f);
    EXPECT_EQ(Call("draw_get_colour", nullptr, nullptr, {}), 0x00FF00);
    EXPECT_EQ(Call("draw_get_alpha", nullptr, nullptr, {}), 1.0);
}

TEST_F(DrawFunctions, StrictFlagsNeedMoreThanAHalf)
{
    Call("draw_set_alpha_test_ref_value", nullptr, nullptr, {100.5});
    EXPECT_EQ(Call("draw_get_alpha_test_ref_value", nullptr, nullptr, {}), 100);

    Call("draw_set_color_write_enable", nullptr, nullptr, {1, 0.5, 0.51, 0});
    // The first argument sets bit 1 and the third bit 4. The second, at exactly 0.5, does not
    // count as on, so its bit stays clear.
    EXPECT_EQ(g_RenderSettings.colourWriteMask, 1u | 4u);
    // Turns all four channels back on, so the reduced mask does not outlast this check.
    Call("draw_set_color_write_enable", nullptr, nullptr, {1, 1, 1, 1});

    // The call answers -1 whether it turns the flag on or off, so the outcome has to be read
    // through GR_CornerIds.
    EXPECT_EQ(Call("shader_enable_corner_id", nullptr, nullptr, {0.5}), -1);
    EXPECT_FALSE(GR_CornerIds());
    EXPECT_EQ(Call("shader_enable_corner_id", nullptr, nullptr, {0.6}), -1);
    EXPECT_TRUE(GR_CornerIds());
}

TEST_F(DrawFunctions, BlendModesSetTheirFactors)
{
    // Modes outside the known ones, here 7 and -1, fall back to the same factors as mode 0, so a
    // bad mode still leaves a defined blend.
    struct
    {
        double mode;
        int32_t source, destination;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (auto& c : cases)
    {
        Call("draw_set_blend_mode", nullptr, nullptr, {c.mode});
        EXPECT_EQ(g_RenderSettings.blendSource, c.source) << c.mode;
        EXPECT_EQ(g_RenderSettings.blendDestination, c.destination) << c.mode;
    }
    // The extended form stores the two factors as given, without going through the mode table.
    Call("draw_set_blend_mode_ext", nullptr, nullptr, {2, 1});
    EXPECT_EQ(g_RenderSettings.blendSource, 2);
    EXPECT_EQ(g_RenderSettings.blendDestination, 1);
    Call("draw_set_blend_mode", nullptr, nullptr, {0});
}

TEST_F(DrawFunctions, DrawEventFlagChecksItsArgument)
{
    // Set to true first so that 0.49 has to cause a visible change. This flag is on from 0.5
    // upwards, unlike the strict flags, which need more than a half.
    g_RunState.automaticDraw = true;
    Call("draw_enable_drawevent", nullptr, nullptr, {0.49});
    EXPECT_FALSE(g_RunState.automaticDraw);
    Call("draw_enable_drawevent", nullptr, nullptr, {0.5});
    EXPECT_TRUE(g_RunState.automaticDraw);

    // Each report is read before the next; a report can end the run's reporting.
    SValue r = CallValues("draw_enable_drawevent", nullptr, {SValue_MakeString("0")});
    SValue_Free(&r);
    EXPECT_NE(LastError().find("Illegal argument type"), std::string::npos);
    EXPECT_TRUE(g_RunState.automaticDraw);

    // The registered count is one; a call with two is refused by the body.
    Code_Error_Reset();
    // Both values are 0, which would switch drawing off if the body accepted them, so the flag
    // staying true shows that the refusal comes before any change.
    SValue two[2] = {SValue_MakeReal(0), SValue_MakeReal(0)};
    SValue result = SValue_MakeReal(0);
    // Goes straight to the registered function pointer, because the argument count has to differ
    // from the registered one.
    Code_Function_Entry(IdOf("draw_enable_drawevent"))->function(&result, nullptr, nullptr, 2, two);
    EXPECT_NE(LastError().find("Illegal argument count"), std::string::npos);
    EXPECT_TRUE(g_RunState.automaticDraw);

    Code_Error_Reset();
    r = CallValues("shader_enable_corner_id", nullptr, {SValue_MakeString("1")});
    EXPECT_EQ(SValue_AsReal(&r), -1);
    // The report names draw_enable_corner_id although the script called shader_enable_corner_id;
    // search for the former when tracing such an error.
    EXPECT_NE(LastError().find("draw_enable_corner_id: Illegal argument type"), std::string::npos);
    EXPECT_FALSE(GR_CornerIds());
}

TEST_F(DrawFunctions, MissingResourcesAreReportedAndNothingIsReturned)
{
    // This fixture loads no sprites, backgrounds or fonts, so index 90 is missing for each kind.
    // The texts are matched as parts of the report, exactly as spelled, including the lower-case
    // one for fonts.
    struct
    {
        const char* name;
        std::vector<double> args;
        const char* report;
    } cases[] = {
        {"draw_sprite", {90, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_ext", {90, 0, 0, 0, 1, 1, 0, 0, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_pos", {90, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite."},
        {"draw_self", {}, "Trying to draw non-existing sprite."},
        {"draw_background", {90, 0, 0}, "Trying to draw non-existing background."},
        {"draw_background_tiled", {90, 0, 0}, "Trying to draw non-existing background."},
        {"sprite_get_texture", {90, 0}, "Trying to get texture from non-existing sprite."},
        {"background_get_texture", {90}, "Trying to get texture from non-existing background."},
        {"font_get_texture", {90}, "trying to get texture from non-existing font"},
        {"sprite_get_uvs", {90, 0}, "Trying to get texture from non-existing sprite."},
    };
    for (auto& c : cases)
    {
        // Clears the previous report; otherwise a function that reported nothing could pass on the
        // text left by the one before it.
        Code_Error_Reset();
        std::vector<SValue> args;
        for (double r : c.args) args.push_back(SValue_MakeReal(r));
        SValue r = CallValues(c.name, nullptr, args);
        EXPECT_EQ(LastError().find(c.report) != std::string::npos, true) << c.name << ": " << LastError();
        // Even sprite_get_uvs, which gives an array on success, falls back to the real 0 here, so
        // a script must not index the result unchecked.
        EXPECT_TRUE(SValue_IsReal(&r)) << c.name;
        EXPECT_EQ(SValue_AsReal(&r), 0) << c.name;
        SValue_Free(&r);
    }
}

TEST_F(DrawFunctions, TextureQueriesOfUnknownIds)
{
    EXPECT_EQ(Call("texture_exists", nullptr, nullptr, {-1}), 0);
    EXPECT_EQ(Call("texture_exists", nullptr, nullptr, {5000}), 0);
    // An unknown texture has size 1 rather than 0, so a script that divides by the size gets a
    // finite result.
    EXPECT_EQ(Call("texture_get_width", nullptr, nullptr, {5000}), 1.0);
    EXPECT_EQ(Call("texture_get_height", nullptr, nullptr, {-3}), 1.0);
    // The extended forms take a stage number first. The plain forms that follow clear stages 1 and
    // 2, so they reach beyond stage 0. Interpolation counts 0.5 as on.
    Call("texture_set_repeat_ext", nullptr, nullptr, {1, 1});
    EXPECT_TRUE(g_RenderSettings.repeat[1]);
    Call("texture_set_repeat", nullptr, nullptr, {0.4});
    EXPECT_FALSE(g_RenderSettings.repeat[1]);
    Call("texture_set_interpolation_ext", nullptr, nullptr, {2, 0.5});
    EXPECT_TRUE(g_RenderSettings.interpolation[2]);
    Call("texture_set_interpolation", nullptr, nullptr, {0});
    EXPECT_FALSE(g_RenderSettings.interpolation[2]);
}

// ---- a scene drawn with the built-ins, checked in pixels ----

constexpr uint32_t kBlack = 0xFF000000u;  // 0xAARRGGBB as read back
// Screen pixels have red in the third byte and blue in the lowest, while the built-ins take red in
// the lowest. A script colour of 255 is therefore kRed, and 16711680 is kBlue.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFFFF00u, kCyan = 0xFF00FFFFu, kWhite = 0xFFFFFFFFu;

// Adds a software device, one texture page, a three-frame sprite and two backgrounds to the state
// handling of DrawFunctions. Its own setup runs in the on-device hooks, since textures can be made
// once the device exists.
class DrawScene : public gfxtest::TDeviceTest<DrawFunctions>
{
protected:
    void SetUpOnDevice() override
    {
        gfxtest::BeginFrame(kBlack);
        // One page: three 4 x 4 frames red, green, blue along the top row,
        // two 8 x 8 backgrounds yellow and cyan below them.
        std::vector<uint32_t> page(16 * 16, 0);
        // Paints a rectangle into the page, stored row by row at 16 pixels a row: pixel (8, 8),
        // the first of the cyan background, is element 8 * 16 + 8 = 136.
        auto fill = [&](int x0, int y0, int w, int h, uint32_t c)
        {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) page[static_cast<size_t>(y) * 16 + x] = c;
        };
        fill(0, 0, 4, 4, kRed);
        fill(4, 0, 4, 4, kGreen);
        fill(8, 0, 4, 4, kBlue);
        fill(0, 8, 8, 8, kYellow);
        fill(8, 8, 8, 8, kCyan);
        pageId = gfxtest::MakeTexture(16, 16, page);
        auto tp = static_cast<uint16_t>(pageId);
        for (int i = 0; i < 3; ++i)
        {
            // Frame i starts at x = 4 * i on the top row, so frame 2 covers x 8 to 11, the blue
            // square.
            frames[i] = STexturePageEntry{static_cast<int16_t>(4 * i), 0, 4, 4, 0, 0, 4, 4, 4, 4, tp};
            // Frames, list and background entries are fixture members, so pointers to them stay
            // good for the whole test; the chunk records below are locals and end with this
            // function.
            frameList[i] = &frames[i];
        }
        backs[0] = STexturePageEntry{0, 8, 8, 8, 0, 0, 8, 8, 8, 8, tp};
        backs[1] = STexturePageEntry{8, 8, 8, 8, 0, 0, 8, 8, 8, 8, tp};
        SSpriteChunkRecord s{"spr_rgb", 4, 4, 0, 3, 3, 0, true, false, true, 0, false, 0, 0, 3, frameList, 0, nullptr};
        const SSpriteChunkRecord* sprites[1] = {&s};
        ASSERT_TRUE(Sprite_Load(sprites, 1));
        SBackgroundChunkRecord b0{"bg_yellow", false, false, true, &backs[0]};
        SBackgroundChunkRecord b1{"bg_cyan", false, false, true, &backs[1]};
        // The order fixes the indices the tests use: background 0 is yellow and background 1 is
        // cyan.
        const SBackgroundChunkRecord* backgrounds[2] = {&b0, &b1};
        ASSERT_TRUE(Background_Load(backgrounds, 2));
    }
    void TearDownOnDevice() override
    {
        // Sprites and backgrounds go first, as their page entries refer to the texture that is
        // freed last.
        Sprite_Free();
        Background_Free();
        // The id is still -1 if setup stopped before the page was made; then there is no texture
        // to free.
        if (pageId >= 0)
            Texture_Free(pageId);
    }
    // Drops the call's result. An instance is needed just where a built-in reads from it, as
    // draw_sprite does for image -1.
    static void Draw(const char* name, std::initializer_list<double> args, CInstance* self = nullptr)
    {
        Call(name, self, nullptr, args);
    }
    // The square [x, x + size) x [y, y + size) is `inside` and the pixels just
    // outside its corners are black.
    static void ExpectSquare(const std::vector<uint32_t>& s, int x, int y, int size, uint32_t inside)
    {
        // Samples the four corners and one pixel to the left, right and below; neither the
        // interior nor the row above is checked. For x 100 and size 8 it expects colour at 107 and
        // black at 108. The square needs a black margin and must not touch the screen edge.
        for (int dy : {0, size - 1})
            for (int dx : {0, size - 1})
                EXPECT_EQ(gfxtest::Pixel(s, x + dx, y + dy), inside) << "at " << x + dx << ", " << y + dy;
        EXPECT_EQ(gfxtest::Pixel(s, x - 1, y), kBlack) << "left of " << x << ", " << y;
        EXPECT_EQ(gfxtest::Pixel(s, x + size, y + size - 1), kBlack) << "right of " << x << ", " << y;
        EXPECT_EQ(gfxtest::Pixel(s, x, y + size), kBlack) << "below " << x << ", " << y;
    }

    int32_t pageId = -1;
    STexturePageEntry frames[3] = {};
    STexturePageEntry* frameList[3] = {};
    STexturePageEntry backs[2] = {};
};

// Draws all shapes first, well apart, and reads the screen once. A new shape needs its own free
// area, or it will break a neighbour's check for black.
TEST_F(DrawScene, BuiltinsLandOnTheirPixels)
{
    // Exists to supply image_index for the one sprite drawn with image -1; 2.7 is floored to frame
    // 2.
    CInstance self(0, 0, 100001, 0, false);
    self.image_index = 2.7f;

    Draw("draw_set_colour", {255});
    // Both end coordinates are drawn, so 10 to 20 covers 11 pixels, the size checked below.
    Draw("draw_rectangle", {10, 10, 20, 20, 0});
    Draw("draw_set_colour", {65280});
    Draw("draw_rectangle", {30, 10, 40, 20, 0.5});  // outline: the flag is on at 0.5
    Draw("draw_line_colour", {50, 60, 59, 60, 16777215, 16777215});
    Draw("draw_point_colour", {5, 7, 65535});
    Draw("draw_sprite", {0, 1.9, 100, 100});        // frame 1 (floor)
    Draw("draw_sprite", {0, 5, 110, 100});          // frame 2 (5 modulo 3)
    Draw("draw_sprite", {0, -1, 120, 100}, &self);  // frame 2 from image_index 2.7
    Draw("draw_sprite", {0.9, 0, 130, 100});        // sprite 0 (truncated)
    // Scale 2 in both directions turns the 4 x 4 frame into 8 x 8 pixels.
    Draw("draw_sprite_ext", {0, 0, 140, 100, 2, 2, 0, 16777215, 1});
    Draw("draw_sprite_stretched", {0, 1, 160, 100, 8, 8});
    // Takes the 2 x 2 piece at (1, 1) of frame 2, so the result is two pixels wide instead of
    // four.
    Draw("draw_sprite_part", {0, 2, 1, 1, 2, 2, 180, 100});
    Draw("draw_background", {0.6, 200, 100});  // background 1 (rounded)
    Draw("draw_background_stretched", {0, 220, 100, 4, 4});
    double texture = Call("sprite_get_texture", nullptr, nullptr, {0, 1.5});  // frame 2 (halves to even)
    // Frame 2 covers x 8 to 12 and y 0 to 4 of the 16 x 16 page: 8/16, 0/16, 12/16 and 4/16 give
    // left 0.5, top 0, right 0.75 and bottom 0.25.
    SValue uvs = CallValues("sprite_get_uvs", nullptr, {SValue_MakeReal(0), SValue_MakeReal(2)});
    std::vector<double> uv = ArrayReals(uvs);
    SValue_Free(&uvs);
    ASSERT_EQ(uv.size(), 4u);
    // A page-entry texture takes coordinates inside the entry's image.
    Draw("draw_set_colour", {16777215});
    // The vertices run left to right along the top, then along the bottom. Coordinates 0 to 1 span
    // the 4 x 4 frame alone, so the square is blue throughout; measured over the whole page, its
    // first corner would show the red of frame 0.
    Draw("draw_primitive_begin_texture", {5, texture});
    Draw("draw_vertex_texture", {300, 100, 0, 0});
    Draw("draw_vertex_texture", {310, 100, 1, 0});
    Draw("draw_vertex_texture", {300, 110, 0, 1});
    Draw("draw_vertex_texture", {310, 110, 1, 1});
    Draw("draw_primitive_end", {});
    Draw("draw_set_colour", {16711680});
    // The same shape without a texture: its blue comes from the current drawing colour, set just
    // before.
    Draw("draw_primitive_begin", {5});
    Draw("draw_vertex", {320, 100});
    Draw("draw_vertex", {330, 100});
    Draw("draw_vertex", {320, 110});
    Draw("draw_vertex", {330, 110});
    Draw("draw_primitive_end", {});

    std::vector<uint32_t> s = gfxtest::ReadScreen();
    ExpectSquare(s, 10, 10, 11, kRed);
    EXPECT_EQ(gfxtest::Pixel(s, 30, 15), kGreen);
    EXPECT_EQ(gfxtest::Pixel(s, 40, 15), kGreen);
    EXPECT_EQ(gfxtest::Pixel(s, 35, 15), kBlack);  // an outline only
    EXPECT_EQ(gfxtest::Pixel(s, 55, 60), kWhite);
    EXPECT_EQ(gfxtest::Pixel(s, 5, 7), kYellow);
    ExpectSquare(s, 100, 100, 4, kGreen);
    ExpectSquare(s, 110, 100, 4, kBlue);
    ExpectSquare(s, 120, 100, 4, kBlue);
    ExpectSquare(s, 130, 100, 4, kRed);
    ExpectSquare(s, 140, 100, 8, kRed);
    ExpectSquare(s, 160, 100, 8, kGreen);
    ExpectSquare(s, 180, 100, 2, kBlue);
    ExpectSquare(s, 200, 100, 8, kCyan);
    ExpectSquare(s, 220, 100, 4, kYellow);
    ExpectSquare(s, 300, 100, 10, kBlue);
    ExpectSquare(s, 320, 100, 10, kBlue);

    EXPECT_GT(texture, 16384);  // a page-entry handle, above every texture id
    EXPECT_EQ(uv, (std::vector<double>{0.5, 0, 0.75, 0.25}));
    EXPECT_EQ(Call("draw_getpixel", nullptr, nullptr, {15, 15}), 255);
    // The number is 0xFF0000FF: full alpha on top and red in the lowest byte, the script's order.
    // The pixel helper would read the same red as 0xFFFF0000.
    EXPECT_EQ(Call("draw_getpixel_ext", nullptr, nullptr, {15, 15}), 4278190335.0);
    EXPECT_EQ(Call("draw_getpixel_ext", nullptr, nullptr, {5, 7}), 0xFF00FFFF);
    // Confirms that none of the calls above was reported as an error, which missing pixels alone
    // might not explain.
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(DrawScene, AlphaTestFlagIsOnlyAboveAHalf)
{
    Draw("draw_set_alpha_test", {0.5});
    EXPECT_EQ(Call("draw_get_alpha_test", nullptr, nullptr, {}), 0);
    Draw("draw_set_alpha_test", {0.51});
    EXPECT_EQ(Call("draw_get_alpha_test", nullptr, nullptr, {}), 1);
    // Switches the test off again so that it cannot discard pixels drawn later.
    Draw("draw_set_alpha_test", {0});
}

TEST_F(DrawScene, ClearFillsTheScreenWithFullAlpha)
{
    // A half alpha is set beforehand to show that draw_clear ignores it and writes 0xFF. The
    // second clear takes its alpha from the argument, so 0 leaves 0x0000FF00.
    Draw("draw_set_alpha", {0.5});
    Draw("draw_clear", {0x0000FF});
    EXPECT_EQ(Call("draw_getpixel_ext", nullptr, nullptr, {320, 240}), 0xFF0000FF);
    Draw("draw_clear_alpha", {0x00FF00, 0});
    EXPECT_EQ(Call("draw_getpixel_ext", nullptr, nullptr, {1, 1}), 0x0000FF00);
}

TEST_F(DrawScene, RunTimeSpriteGivesATextureIdAndTheWholeTexture)
{
    int32_t index = Sprite_AddEmpty();
    ASSERT_GE(index, 0);
    // Sixteen pixels are exactly the 4 x 4 image that is loaded next.
    std::vector<uint32_t> pixels(16, kRed);
    SSpriteLoadOptions options;
    ASSERT_TRUE(Sprite_Data(index)->LoadFromPixels(pixels.data(), 4, 4, options));
    // The cast is needed because an int32_t variable may not narrow to double inside a braced
    // list.
    double texture = Call("sprite_get_texture", nullptr, nullptr, {static_cast<double>(index), 0});
    // A sprite made at run time has its own texture, so it returns a plain id below the page-entry
    // handles, and its coordinates cover the full 0 to 1.
    EXPECT_LT(texture, 16385);
    EXPECT_EQ(Call("texture_exists", nullptr, nullptr, {texture}), 1);
    SValue uvs = CallValues("sprite_get_uvs", nullptr, {SValue_MakeReal(index), SValue_MakeReal(0)});
    EXPECT_EQ(ArrayReals(uvs), (std::vector<double>{0, 0, 1, 1}));
    SValue_Free(&uvs);
    SValue back = CallValues("background_get_uvs", nullptr, {SValue_MakeReal(1), SValue_MakeReal(0)});
    // The cyan background covers 8 to 16 of 16 in both directions, hence 0.5 to 1.
    EXPECT_EQ(ArrayReals(back), (std::vector<double>{0.5, 0.5, 1, 1}));
    SValue_Free(&back);
}

TEST_F(DrawScene, ScreenSavePartClipsToTheScreen)
{
    testsupport::TempDir dir;
    // Saved files go to a temporary folder, the same one that is searched for them below.
    LoadSave_SetSaveDirectory(dir.Path().c_str());
    Draw("draw_set_colour", {255});
    Draw("draw_rectangle", {0, 0, 4, 2, 0});
    // The first rectangle spans x -10 to 10, so 10 columns remain. The second leaves 10 x 10
    // before the screen ends at 640 x 480. The third starts beyond the right edge, and the fourth
    // spans y -5 to 0, which leaves no row; neither of these writes a file.
    struct
    {
        std::vector<double> rect;
        int w, h;  // 0: no file
    } cases[] = {{{-10, 0, 20, 3}, 10, 3}, {{630, 470, 50, 50}, 10, 10}, {{700, 0, 5, 5}, 0, 0}, {{0, -5, 5, 5}, 0, 0}};
    int n = 0;
    for (auto& c : cases)
    {
        std::string name = "part" + std::to_string(n++) + ".png";
        std::vector<SValue> args{SValue_MakeString(name.c_str())};
        for (double r : c.rect) args.push_back(SValue_MakeReal(r));
        SValue r = CallValues("screen_save_part", nullptr, args);
        SValue_Free(&r);
        // Existence is checked before reading, so a file that was not written becomes empty text
        // and not a read error.
        std::string bytes = std::filesystem::exists(dir / name) ? testsupport::ReadFile(dir / name) : "";
        bool exists = !bytes.empty();
        ASSERT_EQ(exists, c.w > 0) << name;
        if (!exists)
            continue;
        int32_t w = 0, h = 0;
        uint8_t* px = PNG_Decode(bytes.data(), bytes.size(), &w, &h, false);
        ASSERT_NE(px, nullptr) << name;
        EXPECT_EQ(w, c.w) << name;
        EXPECT_EQ(h, c.h) << name;
        // The counter has already moved on when the name was built, so 1 means the first
        // rectangle.
        if (n == 1)
        {
            // Pixels are blue, green, red, alpha bytes: x 0 .. 4 of the first rows are red.
            EXPECT_EQ(px[2], 255);
            EXPECT_EQ(px[0], 0);
            // Red of pixel 5, just past the rectangle's last column at x = 4. It also shows that
            // the cut-off columns were dropped and not kept as a margin.
            EXPECT_EQ(px[5 * 4 + 2], 0);
        }
        // Comes after the last use of px, since the decoder's buffer is released here. The skipped
        // cases decode nothing and so do not need it.
        PNG_Free();
    }
    Code_Error_Reset();
    // An empty name is reported as an error of its own; the reset above makes sure that the report
    // comes from this call.
    SValue r = CallValues("screen_save", nullptr, {SValue_MakeString("")});
    SValue_Free(&r);
    EXPECT_NE(LastError().find("Trying to save screen to empty image file name."), std::string::npos);
}
}  // namespace
