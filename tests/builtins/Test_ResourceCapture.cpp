// Sprites and backgrounds captured from the screen and from surfaces on the
// software renderer, saved as PNGs into the save area, and sprites added
// from a loopback HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "../graphics/RecordingDevice.h"
#include "LoopbackHttpServer.h"
#include "MathTestSupport.h"
#include "ResourceTestSupport.h"
#include "TestSupport.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/File/LoadSave.h"
#include "core/Http/Http.h"
#include "graphics/Background/Background.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "platform/http/Http_Curl.h"

using mathtest::Arg;
using mathtest::CallArgs;

namespace
{
constexpr uint32_t kRed = 0xFFFF0000u, kBlack = 0xFF000000u, kGreen = 0xFF00FF00u;

// Keeps the numeric part of the result. Built-ins called for their effect go through it as well,
// with the return value ignored.
double Real(const char* name, std::vector<Arg> args)
{
    return CallArgs(name, std::move(args)).real;
}

// Draws a known picture before each test and sends saved files to a temporary folder. Tests
// capture part of that picture, save it and check single pixels of the PNG, so capture and saving
// are checked together.
class ResourceCapture : public gfxtest::TDeviceTest<mathtest::GroupTest>
{
protected:
    void SetUpOnDevice() override
    {
        LoadSave_SetSaveDirectory((m_Root.Path() + "/save/").c_str());
        gfxtest::BeginFrame(0xFF000000u);
        // A red square at (10, 10) .. (19, 19) on black.
        Real("draw_set_colour", {0x0000FF});
        // Both corners are included, so the square is 10 pixels wide and high; the expected
        // positions below depend on it.
        Real("draw_rectangle", {10, 10, 19, 19, 0});
    }
    void TearDownOnDevice() override
    {
        // Surfaces, sprites and backgrounds are freed here while the device still exists. The save
        // directory is reset because its folder goes away with m_Root.
        Surface_FreeAll();
        Sprite_Free();
        Background_Free();
        LoadSave_SetSaveDirectory(nullptr);
    }
    // The PNG in the save area as 0xAARRGGBB words.
    std::vector<uint32_t> Saved(const std::string& name, int32_t* w, int32_t* h) const
    {
        return resourcetest::ReadPNG(m_Root.Path() + "/save/" + name, w, h);
    }

    testsupport::TempDir m_Root;
};

TEST_F(ResourceCapture, SpriteFromTheScreenSavesTheScreensPixels)
{
    double s = Real("sprite_create_from_screen", {5, 5, 20, 20, 0, 0, 3, 4});
    EXPECT_EQ(Real("sprite_get_width", {s}), 20);
    EXPECT_EQ(Real("sprite_get_xoffset", {s}), 3);
    EXPECT_EQ(Real("sprite_get_preload", {s}), 1);
    Real("sprite_save", {s, 0, "shots/screen.png"});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px = Saved("shots/screen.png", &w, &h);
    ASSERT_EQ(px.size(), 400u);
    // The capture starts at screen (5, 5), so a picture position is the screen position less 5:
    // the red square from 10 to 19 lands at 5 to 14.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(4, 4), kBlack);
    EXPECT_EQ(at(5, 5), kRed);   // screen (10, 10)
    EXPECT_EQ(at(14, 14), kRed); // screen (19, 19)
    EXPECT_EQ(at(15, 15), kBlack);
}

TEST_F(ResourceCapture, CapturesAreClippedToTheScreen)
{
    struct Case
    {
        // The area is cut to the 640 by 480 screen. From x -5 with width 20, 15 columns remain;
        // from 630 with width 50, 10 remain. An area wholly outside, or without width, leaves
        // nothing.
        std::vector<double> rect;
        double width, height;  // 0: an empty sprite
    } cases[] = {
        {{-5, -2, 20, 20}, 15, 18}, {{630, 470, 50, 50}, 10, 10}, {{700, 0, 5, 5}, 0, 0},
        {{0, 0, 0, 5}, 0, 0},       {{-100, 0, 50, 5}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect[0]);
        // The count before the call is the index the new sprite must get.
        double before = Sprite_Count();
        double s = Real("sprite_create_from_screen", {c.rect[0], c.rect[1], c.rect[2], c.rect[3], 0, 0, 0, 0});
        EXPECT_EQ(s, before);  // a new index even when nothing is left
        EXPECT_EQ(Real("sprite_get_number", {s}), c.width > 0 ? 1 : 0);
        if (c.width > 0)
        {
            EXPECT_EQ(Real("sprite_get_width", {s}), c.width);
            EXPECT_EQ(Real("sprite_get_height", {s}), c.height);
        }
        double b = Real("background_create_from_screen", {c.rect[0], c.rect[1], c.rect[2], c.rect[3], 0, 0});
        EXPECT_EQ(Real("background_get_width", {b}), c.width);
    }
    // A frame that yields no pixels leaves the sprite as it was.
    double s = Real("sprite_create_from_screen", {0, 0, 4, 4, 0, 0, 0, 0});
    Real("sprite_add_from_screen", {s, 900, 0, 4, 4, 0, 0});
    EXPECT_EQ(Real("sprite_get_number", {s}), 1);
    // The 8 by 8 area is scaled to the sprite's own 4 by 4, since all its frames share one size.
    // It starts in the black border and ends inside the red square.
    Real("sprite_add_from_screen", {s, 8, 8, 8, 8, 0, 0});  // resized to 4 x 4
    EXPECT_EQ(Real("sprite_get_number", {s}), 2);
    EXPECT_EQ(Real("sprite_get_width", {s}), 4);
    Real("sprite_save_strip", {s, "strip.png"});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px = Saved("strip.png", &w, &h);
    // Two frames of 4 side by side make 8 columns. The first pixel belongs to frame 0, and column
    // 7 of row 3 is the last pixel of frame 1, which is red.
    ASSERT_EQ(w, 8);
    EXPECT_EQ(px[0], kBlack);
    EXPECT_EQ(px[static_cast<size_t>(3) * w + 7], kRed);
}

TEST_F(ResourceCapture, RemoveBackgroundMakesTheBottomLeftColourTransparent)
{
    // The area covers screen 10 to 21, so red fills the first ten rows and columns and black the
    // last two. The bottom-left pixel is therefore black, and black becomes transparent while red
    // stays.
    double s = Real("sprite_create_from_screen", {10, 10, 12, 12, 1, 0, 0, 0});
    double b = Real("background_create_from_screen", {10, 10, 12, 12, 1, 0});
    EXPECT_EQ(Real("sprite_get_transparent", {s}), 1);
    Real("sprite_save", {s, 0, "keyed.png"});
    Real("background_save", {b, "keyed_bg.png"});
    for (const char* name : {"keyed.png", "keyed_bg.png"})
    {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px = Saved(name, &w, &h);
        ASSERT_EQ(px.size(), 144u) << name;
        EXPECT_EQ(px[0], kRed) << name;
        EXPECT_EQ(px[11 * 12] >> 24, 0u) << name;  // black, as the bottom-left pixel
        EXPECT_EQ(px[11 * 12 + 11] >> 24, 0u) << name;
    }
}

TEST_F(ResourceCapture, SurfaceCapturesAreClippedToTheSurface)
{
    double surface = Real("surface_create", {8, 6});
    ASSERT_GE(surface, 0);
    Real("surface_set_target", {surface});
    Real("draw_clear", {0x00FF00});
    // Drawing must return to the screen before the surface is captured.
    Real("surface_reset_target", {});
    // The surface is 8 by 6, so from (4, 2) just 4 by 4 pixels remain of the 10 by 10 asked for.
    // Unlike a screen capture, the sprite reports preload 0.
    double s = Real("sprite_create_from_surface", {surface, 4, 2, 10, 10, 0, 0, 1, 1});
    EXPECT_EQ(Real("sprite_get_width", {s}), 4);
    EXPECT_EQ(Real("sprite_get_height", {s}), 4);
    EXPECT_EQ(Real("sprite_get_preload", {s}), 0);
    // Columns -3 to 1 are asked for and two of them lie on the surface. The height of 99 is cut to
    // 6, which gives the 12 pixels checked below.
    double b = Real("background_create_from_surface", {surface, -3, 0, 5, 99, 0, 0});
    EXPECT_EQ(Real("background_get_width", {b}), 2);
    EXPECT_EQ(Real("background_get_height", {b}), 6);
    Real("background_save", {b, "surface.png"});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px = Saved("surface.png", &w, &h);
    ASSERT_EQ(px.size(), 12u);
    EXPECT_EQ(px[11], kGreen);
    // A missing surface gives an empty resource; adding from it changes nothing.
    double none = Real("sprite_create_from_surface", {surface + 7, 0, 0, 4, 4, 0, 0, 0, 0});
    EXPECT_EQ(Real("sprite_get_number", {none}), 0);
    Real("sprite_add_from_surface", {s, surface, 0, 0, 8, 6, 0, 0});
    EXPECT_EQ(Real("sprite_get_number", {s}), 2);
    Real("sprite_add_from_surface", {s, surface + 7, 0, 0, 8, 6, 0, 0});
    EXPECT_EQ(Real("sprite_get_number", {s}), 2);
}

// ---- sprites from URLs ----

struct SFired
{
    double id = -1;
    double status = -99;
};
std::vector<SFired> g_Fired;

// Receives each finished request and keeps those of subtype 60. The map is read here and copied
// out, as Http_AsyncLoad names the map of the event being delivered.
void Capture(int32_t subtype)
{
    if (subtype != 60)
        return;
    CDS_Map* map = DS_MapTable.Get(Http_AsyncLoad());
    ASSERT_NE(map, nullptr);
    SFired e;
    for (CDS_MapElement* el = map->FindFirst(); el; el = map->FindNext(&el->key))
    {
        std::string key = SValue_AsText(&el->key);
        if (key == "id")
            e.id = SValue_AsReal(&el->value);
        if (key == "status")
            e.status = SValue_AsReal(&el->value);
    }
    g_Fired.push_back(e);
}

class ResourceDownload : public mathtest::GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // Keeps a proxy set in the environment from catching the requests to the local server.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        HttpCurl_Install();
        g_Fired.clear();
        std::string png = testsupport::ReadFile(std::string(TQ_FIXTURES_DIR) + "/minimal/page0.png");
        ASSERT_FALSE(png.empty());
        server.Route("/a.png", png);
    }
    void TearDown() override
    {
        // Requests are shut down before the sprites and backgrounds they would fill are freed. The
        // transport is then installed again for later tests.
        Http_Shutdown();
        HttpCurl_Install();
        Sprite_Free();
        Background_Free();
        GroupTest::TearDown();
    }
    // Delivers finished requests on this thread until n events have arrived, or for at most 20
    // seconds. The exact comparison at the end fails on a timeout and on surplus events alike.
    void PumpUntil(size_t n)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_Fired.size() < n && std::chrono::steady_clock::now() < end)
        {
            HTTP_ProcessCompleted(Capture);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(g_Fired.size(), n);
    }
    gfxtest::ScopedRecordingDevice device;
    LoopbackHttpServer server;
};

TEST_F(ResourceDownload, SpriteAddOfAUrlCompletesAsEvent60)
{
    double loaded = Real("sprite_add", {server.Url("/a.png").c_str(), 2, 0, 0, 1, 2});
    // The server holds this reply until Release is called, so the sprite can be deleted while its
    // download is still under way.
    double deleted = Real("sprite_add", {server.Url("/gate").c_str(), 1, 0, 0, 0, 0});
    double background = Real("background_add", {server.Url("/a.png").c_str(), 0, 0});
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(background, 0);
    EXPECT_EQ(Real("sprite_exists", {loaded}), 1);
    EXPECT_EQ(Real("sprite_get_number", {loaded}), 0);  // nothing until the event
    EXPECT_EQ(Real("sprite_delete", {deleted}), 1);
    // Just the two requests for the picture can finish now; the held one must not be among them.
    PumpUntil(2);
    EXPECT_EQ(Real("sprite_get_number", {loaded}), 2);
    EXPECT_EQ(Real("sprite_get_width", {loaded}), 32);  // 64 wide, two frames
    EXPECT_EQ(Real("sprite_get_yoffset", {loaded}), 2);
    EXPECT_EQ(Real("background_get_width", {background}), 64);
    server.Release(1);
    PumpUntil(3);
    // The late reply still fires its event with the old id. The slot also still counts, so
    // Sprite_Count stays at 2 although the sprite no longer exists.
    EXPECT_EQ(g_Fired[2].id, deleted);
    EXPECT_EQ(Real("sprite_exists", {deleted}), 0);  // the slot stays empty
    EXPECT_EQ(Sprite_Count(), 2);
}
}  // namespace
