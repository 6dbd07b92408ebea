// The text and surface built-ins over the text layout and the surface table,
// on the software renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "BuiltinsTestSupport.h"
#include "TestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Text/Graphics_Text.h"

using namespace builtinstest;

namespace
{
// Opaque black, alpha in the top byte. Frames are cleared to it, so a pixel of any other value was
// drawn by the test.
constexpr uint32_t kBlack = 0xFF000000u;

// g_pErrorLast is null while no error is recorded; mapping that to an empty text lets a test
// search the message without a check of its own.
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}

// Takes over the arguments: they are freed here after the call, so a caller must not free them
// again. The result belongs to the caller, who frees it. An unknown name fails the test and gives
// the real 0 instead of calling through a bad id.
SValue CallValues(const char* name, std::vector<SValue> args)
{
    SValue result = SValue_MakeReal(0);
    int32_t id = IdOf(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0)
        Code_Function_Entry(id)->function(&result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    for (SValue& v : args) SValue_Free(&v);
    return result;
}

// Places the text between two runs of reals, since built-ins differ in where they take it: {20,
// 60} before gives draw_text its x and y, while {-1, -1} after gives string_height_ext its
// separation and width. The arguments are not freed here because CallValues does that.
double CallText(const char* name, const char* text, std::vector<double> before, std::vector<double> after = {})
{
    std::vector<SValue> args;
    for (double r : before) args.push_back(SValue_MakeReal(r));
    args.push_back(SValue_MakeString(text));
    for (double r : after) args.push_back(SValue_MakeReal(r));
    SValue r = CallValues(name, args);
    double v = SValue_AsReal(&r);
    SValue_Free(&r);
    return v;
}

class TextSurfaceFunctions : public gfxtest::DeviceTest
{
protected:
    void SetUp() override
    {
        // The table of built-ins is there before the device comes up and is deleted last in
        // TearDown, so calls by name can be resolved during the whole test.
        table = new RegisteredTable();
        Code_Error_Reset();
        TDeviceTest::SetUp();
    }
    void SetUpOnDevice() override
    {
        // Drawing state is reset before the frame begins, so that colour and alpha start at their
        // defaults over a black screen.
        Draw_InitDefaults();
        gfxtest::BeginFrame(kBlack);
    }
    void TearDown() override
    {
        TDeviceTest::TearDown();
        // Surfaces, font, alignments, draw state and the last error are global and would leak into
        // the next test if they were not put back here.
        Surface_FreeAll();
        Text_SetFont(-1);
        Text_SetHAlign(0);
        Text_SetVAlign(0);
        Draw_InitDefaults();
        Code_Error_Reset();
        delete table;
    }
    static double Do(const char* name, std::initializer_list<double> args)
    {
        return Call(name, nullptr, nullptr, args);
    }
    // The drawn pixels of [x, x + w) x [y, y + h) that are not black.
    static std::vector<uint32_t> Region(const std::vector<uint32_t>& s, int x, int y, int w, int h)
    {
        // Pixels are gathered row by row, background included, and without their coordinates. Two
        // regions of the same size therefore compare equal exactly when they show the same
        // picture, wherever they lie on the screen.
        std::vector<uint32_t> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) out.push_back(gfxtest::Pixel(s, i, j));
        return out;
    }
    RegisteredTable* table = nullptr;
};

TEST_F(TextSurfaceFunctions, AlignmentsRoundHalvesToEvenAndFallBackToZero)
{
    // Rounding comes before the range check: 1.5 goes to 2 and 0.5 to 0, both even, and 2.49 goes
    // to 2, which is still valid. 7 and -1 lie outside 0..2 and become 0 rather than the nearest
    // end.
    struct
    {
        double set;
        int32_t read;
    } cases[] = {{1.5, 2}, {0.5, 0}, {1, 1}, {2.49, 2}, {7, 0}, {-1, 0}};
    for (auto& c : cases)
    {
        Do("draw_set_halign", {c.set});
        EXPECT_EQ(Text_GetHAlign(), c.read) << c.set;
        Do("draw_set_valign", {c.set});
        EXPECT_EQ(Text_GetVAlign(), c.read) << c.set;
    }
    // The Compiled_ functions are called directly with an integer, not through the table, and have
    // to leave the same state behind. Neither font 123 nor font 55 is made by this test, so both
    // ways end at -1, no font.
    Compiled_DrawSetHalign(2);
    EXPECT_EQ(Text_GetHAlign(), 2);
    Do("draw_set_font", {123});
    EXPECT_EQ(Text_GetFont(), -1);
    Compiled_DrawSetFont(55);
    EXPECT_EQ(Text_GetFont(), -1);
}

TEST_F(TextSurfaceFunctions, MeasuringFollowsLinesAndWrapping)
{
    // The height of one line is the unit for what follows. It has to be above 0, or the
    // comparisons with 2 * line would hold for a layout that measures nothing.
    double line = CallText("string_height", "a", {});
    ASSERT_GT(line, 0);
    EXPECT_EQ(CallText("string_height", "a#b", {}), 2 * line);
    // A separation of -1 stands for the font's own line height, and a width of -1 for no wrapping,
    // so the result equals that of string_height.
    EXPECT_EQ(CallText("string_height_ext", "a#b", {}, {-1, -1}), 2 * line);
    // The separation is the distance from one line to the next, and the last line adds its own
    // height: (line + 5) + line.
    EXPECT_EQ(CallText("string_height_ext", "a#b", {}, {line + 5, -1}), 2 * line + 5);
    // '#' starts a new line and the width is that of the widest one, here "abc".
    double wide = CallText("string_width", "abc#a", {});
    EXPECT_EQ(wide, CallText("string_width", "abc", {}));
    EXPECT_EQ(CallText("string_width_ext", "abc#a", {}, {-1, -1}), wide);
    EXPECT_EQ(CallText("string_width_ext", "abc#a", {}, {40, -1}), wide) << "the separation changes no width";
    EXPECT_EQ(CallText("string_width", "", {}), 1);
    EXPECT_EQ(CallText("string_height", "", {}), 1) << "no lines measure 1";
    // A number is measured as the text it is drawn as.
    EXPECT_EQ(Do("string_width", {1.5}), CallText("string_width", "1.50", {}));
}

TEST_F(TextSurfaceFunctions, NumbersAreDrawnAsTheirTexts)
{
    Do("draw_set_colour", {16777215});
    // Each number is drawn 30 pixels above its text at the same x, so that the two regions line up
    // pixel for pixel. A whole number has no decimals, while 1.5 is written with two, as "1.50".
    Do("draw_text", {10, 10, 12});
    CallText("draw_text", "12", {10, 40});
    Do("draw_text", {100, 10, 1.5});
    CallText("draw_text", "1.50", {100, 40});
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    std::vector<uint32_t> a = Region(s, 10, 10, 40, 20), b = Region(s, 10, 40, 40, 20);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, std::vector<uint32_t>(a.size(), kBlack)) << "something was drawn";
    EXPECT_EQ(Region(s, 100, 10, 60, 20), Region(s, 100, 40, 60, 20));
}

TEST_F(TextSurfaceFunctions, ColouredTextLeavesTheDrawStateAlone)
{
    // State that differs from what draw_text_colour is given: 255 is red and alpha is one half,
    // against four green corners (65280) and alpha 1. If the call left its own values behind, the
    // getters below would show them.
    Do("draw_set_colour", {255});
    Do("draw_set_alpha", {0.5});
    CallText("draw_text_colour", "Hi", {20, 20}, {65280, 65280, 65280, 65280, 1});
    EXPECT_EQ(Do("draw_get_colour", {}), 255);
    // Alpha is kept as a byte: 0.5 * 255 = 127.5 is cut to 127, so it reads back as 127/255 and
    // not as 0.5.
    EXPECT_FLOAT_EQ(static_cast<float>(Do("draw_get_alpha", {})), 127.0f / 255.0f);
    // Plain text drawn with the same green and full alpha is the reference for the coloured text
    // 40 pixels above it.
    Do("draw_set_colour", {65280});
    Do("draw_set_alpha", {1});
    CallText("draw_text", "Hi", {20, 60});
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    EXPECT_EQ(Region(s, 20, 20, 30, 20), Region(s, 20, 60, 30, 20));
}

TEST_F(TextSurfaceFunctions, SurfacesAreMadeDrawnIntoReadAndSaved)
{
    SValue r = CallValues("surface_create", {SValue_MakeReal(0), SValue_MakeReal(10)});
    EXPECT_EQ(SValue_AsReal(&r), 0);
    EXPECT_NE(LastError().find("Invalid surface dimensions"), std::string::npos);
    Code_Error_Reset();

    double id = Do("surface_create", {16, 8});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Do("surface_exists", {id}), 1);
    EXPECT_EQ(Do("surface_get_width", {id}), 16);
    EXPECT_EQ(Do("surface_get_height", {id}), 8);
    EXPECT_GE(Do("surface_get_texture", {id}), 0);
    EXPECT_EQ(Do("surface_set_target", {id}), 1);
    Do("draw_clear_alpha", {255, 1});
    EXPECT_EQ(Do("surface_reset_target", {}), 1);
    // 4278190335 is 0xFF0000FF: alpha in the top byte and red in the lowest. surface_getpixel
    // leaves the alpha out and gives 255 for the same red.
    EXPECT_EQ(Do("surface_getpixel_ext", {id, 1, 1}), 4278190335.0);
    EXPECT_EQ(Do("surface_getpixel", {id, 15, 7}), 255);

    Do("draw_surface", {id, 50.7, 60.2});  // floored to (50, 60)
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    // The 16 x 8 surface covers x 50 to 65 and y 60 to 67, so both corners are red and the columns
    // at 49 and 66 stay black. Screen pixels hold red in the third byte, unlike the colours the
    // built-ins take.
    EXPECT_EQ(gfxtest::Pixel(s, 50, 60), 0xFFFF0000u);
    EXPECT_EQ(gfxtest::Pixel(s, 65, 67), 0xFFFF0000u);
    EXPECT_EQ(gfxtest::Pixel(s, 66, 60), kBlack);
    EXPECT_EQ(gfxtest::Pixel(s, 49, 60), kBlack);

    testsupport::TempDir dir;
    LoadSave_SetSaveDirectory(dir.Path().c_str());
    // The part starts at (10, 4) and is 12 x 6, but the surface ends at 16 x 8. Only columns 0 to
    // 5 and rows 0 to 3 of the image have surface pixels behind them; the rest is still written,
    // as transparent pixels.
    SValue saved =
        CallValues("surface_save_part", {SValue_MakeReal(id), SValue_MakeString("part.png"), SValue_MakeReal(10),
                                         SValue_MakeReal(4), SValue_MakeReal(12), SValue_MakeReal(6)});
    SValue_Free(&saved);
    std::string bytes = testsupport::ReadFile(dir / "part.png");
    int32_t w = 0, h = 0;
    uint8_t* px = PNG_Decode(bytes.data(), bytes.size(), &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(px[2], 255);  // blue, green, red, alpha: red inside the surface
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[(0 * 12 + 6) * 4 + 3], 0) << "past the surface's right edge: transparent";
    EXPECT_EQ(px[(4 * 12 + 0) * 4 + 3], 0) << "below its bottom edge: transparent";
    PNG_Free();

    saved = CallValues("surface_save", {SValue_MakeReal(id), SValue_MakeString("")});
    SValue_Free(&saved);
    EXPECT_NE(LastError().find("Trying to save surface to empty image file name."), std::string::npos);

    Do("surface_free", {id});
    EXPECT_EQ(Do("surface_exists", {id}), 0);
    EXPECT_EQ(Do("surface_get_width", {id}), -1);
    EXPECT_EQ(Do("surface_get_texture", {id}), -1);
    // Clears what the calls on the freed surface may have reported, so that the message checked
    // next comes from draw_surface.
    Code_Error_Reset();
    Do("draw_surface", {id, 0, 0});
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
    Code_Error_Reset();
    EXPECT_EQ(Do("surface_getpixel_ext", {id, 0, 0}), 0);
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
}

TEST_F(TextSurfaceFunctions, SurfaceCopiesNeedBothSurfaces)
{
    // a is filled with red (255) and b with blue (16711680), so the colour of a pixel in b tells
    // whether it was copied.
    double a = Do("surface_create", {8, 8}), b = Do("surface_create", {8, 8});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Do("surface_set_target", {a});
    Do("draw_clear_alpha", {255, 1});
    Do("surface_reset_target", {});
    Do("surface_set_target", {b});
    Do("draw_clear_alpha", {16711680, 1});
    Do("surface_reset_target", {});
    // The destination and its position come first, then the source and its rectangle. The 2 x 2
    // block lands on (4, 4) to (5, 5), which leaves (6, 6) blue.
    Do("surface_copy_part", {b, 4, 4, a, 0, 0, 2, 2});
    EXPECT_EQ(Do("surface_getpixel", {b, 5, 5}), 255);
    EXPECT_EQ(Do("surface_getpixel", {b, 6, 6}), 16711680);
    // At x = 6 only two of the eight columns fit into b, and the rest is cut off: column 7 turns
    // red and column 5 keeps its blue.
    Do("surface_copy", {b, 6, 0, a});
    EXPECT_EQ(Do("surface_getpixel", {b, 7, 0}), 255);
    EXPECT_EQ(Do("surface_getpixel", {b, 5, 0}), 16711680);
    Code_Error_Reset();
    // No surface 99 exists. The copy is reported, and b keeps its blue at (0, 0), a pixel the
    // earlier copies did not touch.
    Do("surface_copy", {b, 0, 0, 99});
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
    EXPECT_EQ(Do("surface_getpixel", {b, 0, 0}), 16711680);
}
}  // namespace
