// Room drawing on the software renderer: views and their ports, the depth
// merge of instances, tiles and particle systems, surfaces, the GUI pass.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "RoomDrawTestSupport.h"
#include "TestSupport.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "scene/RoomDraw/Room_Draw.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

using namespace roomdraw;
using gfxtest::Pixel;

namespace
{
std::vector<uint32_t> ReadPNG(const std::string& path, int* w, int* h)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> out;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    image.format = PNG_FORMAT_BGRA;
    out.resize(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        out.clear();
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    return out;
}

class RoomDraw : public RoomFixture
{
};

// The desktop editor room: view 0 shows the editing area across the whole
// screen, view 1 the tool column at the right edge and view 2 the part
// panel over the left edge; later views cover earlier ones.
TEST_F(RoomDraw, ThreeOverlappingViewsPortsColoursAndDepthOrder)
{
    LoadSprites({kRed, kGreen, kYellow, kMagenta, kCyan});
    LoadBackgrounds({kBlue});
    m_Room->m_Width = 1344;
    m_Room->m_Height = 544;
    m_Room->m_ViewsEnabled = true;
    SetView(0, 672, 32, 640, 480, 0, 0, 640, 480);
    SetView(1, 608, 32, 32, 480, 608, 0, 32, 480);
    SetView(2, 480, 32, 96, 480, 0, 0, 96, 480);

    int32_t red = MakeObject(0, 0), green = MakeObject(1, -10), yellow = MakeObject(2, 0),
            magenta = MakeObject(3, 0), cyan = MakeObject(4, 0), hidden = MakeObject(4, -100, false);
    Place(red, 800, 132);      // screen 128..160 x 100..132 in view 0
    Place(green, 816, 148);    // nearer: covers red at 144..160 x 116..132
    AddTile(0, 784, 116, 5);   // deeper than red: under it at 128..144 x 100..116
    AddTile(0, 800, 200, 0);   // same depth as the yellow instance: the tile goes on top
    Place(yellow, 816, 200);
    Place(magenta, 480, 64);   // view 2: screen 0..32 x 32..64
    Place(cyan, 700, 300);     // view 0 at 28, 268, but view 2 covers that part
    Place(yellow, 608, 64);    // view 1: screen 608..640 x 32..64
    Place(cyan, 1290, 300);    // view 0 at 618, 268, under view 1
    Place(hidden, 900, 300);   // invisible: screen 228, 268 stays grey

    Room_Draw();
    EXPECT_EQ(g_RunState.viewCurrent, 0);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    testsupport::TempDir dir;
    std::string path = dir / "three_views.png";
    ASSERT_TRUE(gfxtest::WritePNG(path, screen, 640, 480));
    int w = 0, h = 0;
    std::vector<uint32_t> png = ReadPNG(path, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);

    struct Probe
    {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    const Probe probes[] = {
        {140, 110, kRed, "red over the deeper tile"},
        {120, 90, kBlue, "the deeper tile beside red"},
        {150, 120, kGreen, "green (nearer) over red"},
        {135, 125, kRed, "red beside green"},
        {150, 170, kBlue, "tile over the instance of equal depth"},
        {170, 170, kYellow, "the instance beside the tile"},
        {10, 40, kMagenta, "view 2's port"},
        {40, 280, kGrey, "view 2 covers view 0"},
        {620, 40, kYellow, "view 1's port"},
        {620, 280, kGrey, "view 1 covers view 0"},
        {240, 280, kGrey, "an invisible instance"},
        {300, 400, kGrey, "room colour"},
        {111, 99, kGrey, "left of the deeper tile"},
        {159, 131, kGreen, "inside green, last row of red"},
        {175, 147, kGreen, "green's bottom-right pixel"},
        {176, 148, kGrey, "past green's bottom-right"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(png, p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;
}

// One view whose port is half the screen fills it (scale 2); the same view
// with a surface is drawn into the surface at its own port size.
TEST_F(RoomDraw, PortStretchedToScreenOrDrawnIntoSurface)
{
    LoadSprites({kRed});
    m_Room->m_ViewsEnabled = true;
    SetView(0, 0, 0, 320, 240, 0, 0, 320, 240);
    Place(MakeObject(0, 0), 10, 10);
    Room_Draw();
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    EXPECT_EQ(Pixel(screen, 20, 20), kRed);
    EXPECT_EQ(Pixel(screen, 83, 83), kRed);
    EXPECT_EQ(Pixel(screen, 84, 84), kGrey);
    EXPECT_EQ(Pixel(screen, 19, 19), kGrey);

    int32_t surface = Surface_Create(320, 240);
    ASSERT_GE(surface, 0);
    m_Room->m_Views[0]->surfaceId = surface;
    gfxtest::EndFrame();
    gfxtest::BeginFrame(kBlack);
    int32_t depth = GR_RenderTarget_Depth();
    Room_Draw();
    EXPECT_EQ(GR_RenderTarget_Depth(), depth);
    screen = gfxtest::ReadScreen();
    EXPECT_EQ(Pixel(screen, 30, 30), kBlack) << "the screen only gets the window colour";
    uint32_t* pixels = GR_Texture_ReadPixels(Texture_Get(Surface_GetTexture(surface)), 0, 0, 320, 240);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[10 * 320 + 10], kRed);
    EXPECT_EQ(pixels[41 * 320 + 41], kRed);
    EXPECT_EQ(pixels[42 * 320 + 42], kGrey);
    MEM_FREE(pixels);
    Surface_Free(surface);
}

// Draw GUI runs only for visible instances with the event; a visible
// instance with only a Draw GUI event still gets its sprite in the views;
// 3D mode switched on by Draw GUI code does not outlast the pass.
TEST_F(RoomDraw, GuiPassAndDefaultDraw)
{
    LoadSprites({kRed, kGreen});
    std::vector<std::string> log;
    int32_t gui = MakeObject(0, 0), hiddenGui = MakeObject(1, 0, false), drawn = MakeObject(1, 0);
    On(gui, ev_draw, 64, [&](CInstance*) {
        log.push_back("gui");
        D3D_SetEnabled(true);
    });
    On(hiddenGui, ev_draw, 64, [&](CInstance*) { log.push_back("hidden gui"); });
    On(drawn, ev_draw, 0, [&](CInstance* self) {
        log.push_back("draw " + std::to_string(g_RunState.viewCurrent));
        Sprite_Data(1)->DrawSimple(0, self->x, self->y);
    });
    Place(gui, 100, 100);
    Place(hiddenGui, 200, 100);
    Place(drawn, 300, 100);
    ASSERT_FALSE(D3D_GetEnabled());
    Room_Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"draw 0", "gui"}));
    EXPECT_FALSE(D3D_GetEnabled());
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    EXPECT_EQ(Pixel(screen, 110, 110), kRed);
    EXPECT_EQ(Pixel(screen, 210, 110), kGrey);
    EXPECT_EQ(Pixel(screen, 310, 110), kGreen);
}

// Whether an instance runs a Draw event or shows its sprite follows every
// change to the events and parents between frames: a parent's event
// inherited and given up, an own event cleared, the parent deleted.
TEST_F(RoomDraw, DrawEventOrSpriteFollowsEventAndParentChanges)
{
    LoadSprites({kRed, kGreen});
    std::vector<std::string> log;
    int32_t parent = MakeObject(-1, 0), child = MakeObject(0, 0), own = MakeObject(1, 0);
    On(parent, ev_draw, 0, [&](CInstance*) { log.push_back("parent"); });
    On(own, ev_draw, 0, [&](CInstance*) { log.push_back("own"); });
    Place(child, 100, 100);
    Place(own, 200, 100);
    struct SDrawStep
    {
        std::function<void()> change;
        std::vector<std::string> events;
        uint32_t child, own;  // the pixels of their places
    } steps[] = {
        {[] {}, {"own"}, kRed, kGrey},
        {[&] { Object_SetParent(child, parent); }, {"parent", "own"}, kGrey, kGrey},
        {[&] { Object_Get(own)->GetEvent(ev_draw, 0)->Clear(); }, {"parent"}, kGrey, kGreen},
        {[&] { Object_Delete(parent); }, {}, kRed, kGreen},
    };
    for (size_t k = 0; k < std::size(steps); ++k)
    {
        steps[k].change();
        log.clear();
        Room_Draw();
        std::sort(log.begin(), log.end(), std::greater<>());
        EXPECT_EQ(log, steps[k].events) << k;
        std::vector<uint32_t> screen = gfxtest::ReadScreen();
        EXPECT_EQ(Pixel(screen, 110, 110), steps[k].child) << k;
        EXPECT_EQ(Pixel(screen, 210, 110), steps[k].own) << k;
    }
}

// Particle systems merge by depth: after an instance of equal depth, before
// a tile of equal depth. The fake systems draw a cyan block where they are.
struct FakeParticles
{
    static inline std::vector<float> depths;
    static inline std::vector<std::string>* log = nullptr;
    static float Highest() { return depths.empty() ? -1e9f : depths.front(); }
    static float Next(float d)
    {
        for (float x : depths)
            if (x < d)
                return x;
        return -1e9f;
    }
    static void Draw(float d)
    {
        log->push_back("particles " + std::to_string(static_cast<int>(d)));
        Sprite_Data(2)->DrawSimple(0, 100, 100);
    }
};

TEST_F(RoomDraw, ParticleSystemsMergeByDepth)
{
    LoadSprites({kRed, kGreen, kCyan});
    LoadBackgrounds({kBlue});
    std::vector<std::string> log;
    FakeParticles::log = &log;
    FakeParticles::depths = {10, 0};
    const SRoomDrawParticles fake{FakeParticles::Highest, FakeParticles::Next, FakeParticles::Draw};
    Room_SetParticleSource(&fake);
    int32_t deep = MakeObject(0, 20), level = MakeObject(1, 10);
    On(deep, ev_draw, 0, [&](CInstance*) { log.push_back("depth 20"); });
    On(level, ev_draw, 0, [&](CInstance*) { log.push_back("depth 10"); });
    Place(deep, 0, 0);
    Place(level, 0, 0);
    // Without tiles: instance, then particles at its depth, then the rest.
    Room_Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"depth 20", "depth 10", "particles 10", "particles 0"}));
    // With a tile at depth 0 over the particles' block: particles first.
    log.clear();
    AddTile(0, 100, 100, 0);
    Room_Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"depth 20", "depth 10", "particles 10", "particles 0"}));
    EXPECT_EQ(Pixel(gfxtest::ReadScreen(), 110, 110), kBlue);
    Room_SetParticleSource(nullptr);
}

// A tile is drawn when its box meets the view rectangle, edges included;
// a negative scale extends the box to the left of x.
TEST_F(RoomDraw, TileCulledAgainstViewRectangleEdgesIncluded)
{
    LoadBackgrounds({kBlue});
    AddTile(0, 110, 0, 0, -1, 1);  // covers 78..110
    struct Case
    {
        int32_t left;
        uint32_t colour;
    };
    for (const Case& c : {Case{110, kBlue}, Case{111, kBlack}, Case{60, kBlue}})
    {
        gfxtest::EndFrame();
        gfxtest::BeginFrame(kBlack);
        GR_D3D_SetView(100, 0, 640, 480, 0);
        Room_DrawInstancesTiles({c.left, 0, c.left + 640, 480});
        EXPECT_EQ(Pixel(gfxtest::ReadScreen(), 5, 5), c.colour) << "view rectangle left " << c.left;
    }
}

// A rotated view culls against a rectangle wide enough for any rotation.
TEST_F(RoomDraw, RotatedViewRectangle)
{
    m_Room->m_ViewsEnabled = true;
    SetView(0, 0, 0, 640, 480, 0, 0, 640, 480);
    m_Room->m_Views[0]->angle = 45;
    SCullRect seen{};
    int32_t probe = MakeObject(-1, 0);
    On(probe, ev_draw, 0, [&](CInstance*) { seen = GR_ViewRect(); });
    Place(probe, 0, 0);
    Room_Draw();
    EXPECT_EQ(seen.left, -240);
    EXPECT_EQ(seen.top, -320);
    EXPECT_EQ(seen.right, 880);
    EXPECT_EQ(seen.bottom, 800);
    SCullRect after = GR_ViewRect();
    EXPECT_EQ(after.right, GR_GetScreenWidth());
}
}  // namespace
