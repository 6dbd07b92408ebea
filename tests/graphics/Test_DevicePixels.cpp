// Pixels drawn through the engine's device layer on the software renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "GraphicsTestSupport.h"
#include "TestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
// Draws small scenes through the engine and compares the pixels read back with values worked out
// by hand. A test opens a frame, sets state, draws, then reads the screen or a texture. Clear and
// draw colours have red in the low byte, while texels and read-back pixels are 0xAARRGGBB, so a
// clear to 0xFF0000FF is expected back as 0xFFFF0000. Viewport, view and render state are global
// to the device, so tests that change them in mid-frame set them back before going on.
constexpr uint32_t kBlack = 0xFF000000u;     // clear colours are 0xAABBGGRR
constexpr uint32_t kGreyClear = 0xFF646464u;  // 100, 100, 100

// Remembers the textures a test makes and frees them in the device teardown hook, so an assertion
// that ends a test early leaks none of them.
class DevicePixels : public DeviceTest
{
protected:
    void TearDownOnDevice() override
    {
        for (int32_t id : m_Ids)
            Texture_Free(id);
    }
    int32_t Texture(int w, int h, const std::vector<uint32_t>& pixels)
    {
        int32_t id = MakeTexture(w, h, pixels);
        m_Ids.push_back(id);
        return id;
    }
    // 32 x 32 texels, every one different.
    static uint32_t PatternTexel(int i, int j) { return 0xFF000000u | (i * 8u) << 16 | (j * 8u) << 8 | 0x80u; }
    // Texels are stored row by row from the top, at j * 32 + i. Since each one is different, a
    // shift, a flip or a blend of neighbours shows up as a wrong value.
    int32_t PatternTexture()
    {
        std::vector<uint32_t> p(32 * 32);
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i)
                p[j * 32 + i] = PatternTexel(i, j);
        return Texture(32, 32, p);
    }
    int32_t SolidTexture(uint32_t argb)
    {
        return Texture(32, 32, std::vector<uint32_t>(32 * 32, argb));
    }
    std::vector<int32_t> m_Ids;
};

TEST_F(DevicePixels, ClearCoversTheViewportOnlyAndIgnoresWriteMasks)
{
    BeginFrame(kBlack);
    GR_D3D_SetViewPort(100, 50, 200, 100);
    // All four channels are masked off while clearing, so the red below proves that a clear does
    // not obey the masks. They are switched on again before the screen is read.
    GR_SetColourWriteEnable(false, false, false, false);
    Graphics::Clear(0xFF0000FFu, 1.0f, 0, 1);  // red
    GR_SetColourWriteEnable(true, true, true, true);
    GR_D3D_SetViewPort(0, 0, 640, 480);
    auto s = ReadScreen();
    // The viewport covers x 100 to 299 and y 50 to 149. Two opposite corners and the middle are
    // checked, then one pixel just outside each of the four sides.
    struct
    {
        int x, y;
        uint32_t argb;
    } cases[] = {{100, 50, 0xFFFF0000u}, {299, 149, 0xFFFF0000u}, {200, 100, 0xFFFF0000u}, {99, 50, 0xFF000000u},
                 {300, 50, 0xFF000000u}, {100, 49, 0xFF000000u}, {100, 150, 0xFF000000u}, {0, 0, 0xFF000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(Pixel(s, c.x, c.y), c.argb) << "at " << c.x << "," << c.y;
}

// The parameter is the interpolation setting, so the same placement is checked with point and with
// linear sampling.
class QuadPlacement : public DevicePixels, public ::testing::WithParamInterface<bool>
{
};

TEST_P(QuadPlacement, A32x32QuadLandsOnExactlyItsPixels)
{
    int32_t id = PatternTexture();
    BeginFrame(kGreyClear);
    // With linear sampling the texels come through unchanged only if each pixel samples exactly at
    // a texel centre. A half-pixel offset would mix neighbours and fail here.
    GR_SetInterpolation(GetParam());
    ASSERT_TRUE(Texture_Draw(id, 40, 60));
    auto s = ReadScreen();
    int wrong = 0;
    // The loops run one pixel past the quad on each side, so an extra row or column of drawn
    // pixels is caught as well.
    for (int j = -1; j <= 32; ++j)
        for (int i = -1; i <= 32; ++i)
        {
            bool inside = i >= 0 && i < 32 && j >= 0 && j < 32;
            uint32_t want = inside ? PatternTexel(i, j) : 0xFF646464u;
            // wrong goes up only on a mismatch, because && stops before it otherwise. All
            // mismatches are counted but only the first five are printed.
            if (Pixel(s, 40 + i, 60 + j) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel " << i << "," << j << " is " << std::hex << Pixel(s, 40 + i, 60 + j)
                              << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(PointAndLinear, QuadPlacement, ::testing::Bool());

// One blend mode with the formula expected of it. The formula is a plain function pointer, so the
// lambdas given for it cannot capture anything.
struct SBlendCase
{
    int mode;
    const char* name;
    // per channel: source, alpha, destination (all 0..1) -> result
    double (*blend)(double s, double a, double d);
};

class BlendModes : public DevicePixels, public ::testing::WithParamInterface<SBlendCase>
{
};

TEST_P(BlendModes, MatchTheirFactors)
{
    const SBlendCase& c = GetParam();
    // A white texture leaves the draw colour unchanged, so the source values in the formula are
    // just the colour passed to the draw call.
    int32_t white = SolidTexture(0xFFFFFFFFu);
    BeginFrame(kGreyClear);
    GR_SetBlendMode(c.mode);
    // Script colour 0xBBGGRR: red 200, green 50, blue 0; alpha 0.5 -> byte 127.
    ASSERT_TRUE(Texture_DrawExt(white, 0, 0, 10, 10, 1, 1, 0, 0x0032C8u, 0.5));
    auto s = ReadScreen();
    uint32_t p = Pixel(s, 20, 20);
    double a = 127.0 / 255.0;
    const double src[3] = {200 / 255.0, 50 / 255.0, 0.0};
    const int got[3] = {Red(p), Green(p), Blue(p)};
    for (int ch = 0; ch < 3; ++ch)
    {
        // For red in normal mode this is 200 * 0.498 + 100 * 0.502, about 149.8. The clamp mirrors
        // the saturation of an 8-bit target, and the tolerance of 2 leaves room for rounding.
        double want = std::min(1.0, std::max(0.0, c.blend(src[ch], a, 100 / 255.0))) * 255.0;
        EXPECT_NEAR(got[ch], want, 2.0) << c.name << " channel " << ch;
    }
    EXPECT_EQ(Pixel(s, 9, 9), 0xFF646464u) << "outside the quad";
}

// Modes 2 and 3 weaken the background by the source colour and not by alpha. Mode 3 ignores alpha
// entirely: red leaves 100 * (1 - 200 / 255), about 21.6.
INSTANTIATE_TEST_SUITE_P(
    FourModes, BlendModes,
    ::testing::Values(SBlendCase{0, "normal", [](double s, double a, double d) { return s * a + d * (1 - a); }},
                      SBlendCase{1, "add", [](double s, double a, double d) { return s * a + d; }},
                      SBlendCase{2, "max", [](double s, double a, double d) { return s * a + d * (1 - s); }},
                      SBlendCase{3, "subtract", [](double s, double, double d) { return d * (1 - s); }}),
    [](const ::testing::TestParamInfo<SBlendCase>& info) { return std::string(info.param.name); });

TEST_F(DevicePixels, AlphaTestDropsPixelsAtOrBelowTheReference)
{
    std::vector<uint32_t> p(32 * 32);
    // The left half has alpha 0x40 and the right half 0xFF, so a reference of 0x80 separates them.
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
            p[j * 32 + i] = (i < 16 ? 0x40000000u : 0xFF000000u) | 0x00FF0000u;  // red
    int32_t id = Texture(32, 32, p);
    BeginFrame(0xFFFF0000u);  // blue
    GR_SetAlphaTest(true);
    GR_SetAlphaTestRef(0x80);
    ASSERT_TRUE(Texture_Draw(id, 0, 0));
    // The first quad may still be waiting in the batch, so turning the test off has to draw it
    // before the state changes.
    GR_SetAlphaTest(false);
    ASSERT_TRUE(Texture_Draw(id, 100, 0));
    auto s = ReadScreen();
    EXPECT_EQ(Pixel(s, 5, 5), 0xFF0000FFu) << "below the reference: the background stays";
    EXPECT_EQ(Pixel(s, 20, 5), 0xFFFF0000u) << "above the reference: drawn";
    EXPECT_NE(Pixel(s, 105, 5), 0xFF0000FFu) << "without the test the faint half blends in";
    // Red comes out near 255 * 64 / 255 = 64, or 0x40, so the limit of 0x30 leaves some slack.
    EXPECT_GT(Red(Pixel(s, 105, 5)), 0x30);
}

TEST_F(DevicePixels, RenderTargetPushedDrawnIntoAndPopped)
{
    int32_t pattern = PatternTexture();
    int32_t target = Texture_Create(64, 64, true);
    ASSERT_GE(target, 0);
    // Created without the fixture's helper, so it has to be added by hand to be freed.
    m_Ids.push_back(target);
    BeginFrame(kGreyClear);
    // The push keeps the current target so that the pop can bring it back. Viewport and view are
    // set by hand for the 64 x 64 target, and again for the screen after the pop.
    ASSERT_TRUE(GR_RenderTarget_Push());
    ASSERT_TRUE(GR_RenderTarget_Set(0, Texture_Get(target)));
    GR_D3D_SetViewPort(0, 0, 64, 64);
    GR_D3D_SetView(0, 0, 64, 64, 0);
    Graphics::Clear(0xFF00FF00u, 1.0f, 0, 7);  // green
    ASSERT_TRUE(Texture_Draw(pattern, 16, 16));
    ASSERT_TRUE(GR_RenderTarget_Pop());
    GR_D3D_SetViewPort(0, 0, 640, 480);
    GR_D3D_SetView(0, 0, 640, 480, 0);

    auto before = ReadScreen();
    // The pattern would have covered this pixel if it had gone to the screen.
    EXPECT_EQ(Pixel(before, 16, 16), 0xFF646464u) << "drawing into the target left the screen alone";
    EXPECT_EQ(Pixel(before, 63, 63), 0xFF646464u);

    // The block belongs to the caller and is released with MEM_FREE. Rows are 64 pixels wide, so
    // the pattern drawn at 16 fills rows and columns 16 to 47.
    uint32_t* rt = GR_Texture_ReadPixels(Texture_Get(target), 0, 0, 64, 64);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt[0], 0xFF00FF00u);
    EXPECT_EQ(rt[16 * 64 + 16], PatternTexel(0, 0));
    EXPECT_EQ(rt[47 * 64 + 47], PatternTexel(31, 31));
    EXPECT_EQ(rt[16 * 64 + 47], PatternTexel(31, 0)) << "top-right of the pattern stays top-right";
    MEM_FREE(rt);

    // Shown at (200, 100), the target puts the pattern's first texel at 200 + 16 = 216 and its
    // last column at 247. The target itself ends at (263, 163), so (264, 164) is background.
    ASSERT_TRUE(Texture_Draw(target, 200, 100));
    auto after = ReadScreen();
    EXPECT_EQ(Pixel(after, 200, 100), 0xFF00FF00u);
    EXPECT_EQ(Pixel(after, 216, 116), PatternTexel(0, 0));
    EXPECT_EQ(Pixel(after, 247, 116), PatternTexel(31, 0));
    EXPECT_EQ(Pixel(after, 216, 147), PatternTexel(0, 31));
    EXPECT_EQ(Pixel(after, 263, 163), 0xFF00FF00u);
    EXPECT_EQ(Pixel(after, 264, 164), 0xFF646464u);
}

TEST_F(DevicePixels, ScreenReadBackIsTopDownBGRA)
{
    BeginFrame(kBlack);
    GR_D3D_SetViewPort(0, 0, 640, 2);
    Graphics::Clear(0xFF0000FFu, 1.0f, 0, 1);  // the two top rows red
    GR_D3D_SetViewPort(0, 0, 640, 480);
    // The read below goes straight to the screen texture, so anything still batched has to be
    // drawn first.
    GR_Batch_Flush();
    uint32_t* block = GR_Texture_ReadPixels(g_DeviceState.screenTexture, 0, 0, 640, 480);
    ASSERT_NE(block, nullptr);
    // On a little-endian machine 0xFFFF0000 lies in memory as 00 00 FF FF, which is blue, green,
    // red, alpha.
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    EXPECT_EQ(bytes[0], 0x00);  // blue
    EXPECT_EQ(bytes[1], 0x00);  // green
    EXPECT_EQ(bytes[2], 0xFF);  // red
    EXPECT_EQ(bytes[3], 0xFF);  // alpha
    // Row 1 is red while rows 2 and 479 are black, so the block starts at the top of the screen.
    EXPECT_EQ(block[640 * 1 + 5], 0xFFFF0000u);
    EXPECT_EQ(block[640 * 2 + 5], 0xFF000000u);
    EXPECT_EQ(block[640 * 479 + 5], 0xFF000000u);
    MEM_FREE(block);
}

TEST_F(DevicePixels, ReadBackOfARectangleOutsideTheTextureGivesNothing)
{
    // Column 640 is the first one past the right edge, so nothing overlaps. A zero width is
    // refused too, even at a valid position.
    EXPECT_EQ(GR_Texture_ReadPixels(g_DeviceState.screenTexture, 640, 0, 10, 10), nullptr);
    EXPECT_EQ(GR_Texture_ReadPixels(g_DeviceState.screenTexture, 0, 0, 0, 10), nullptr);
    // Only 5 x 5 of these pixels are on the screen. The last one would be (644, 484), which is
    // outside and reads as 0, but the block keeps its full 10 x 10 size.
    uint32_t* part = GR_Texture_ReadPixels(g_DeviceState.screenTexture, 635, 475, 10, 10);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part[9 * 10 + 9], 0u) << "the part outside stays transparent black";
    MEM_FREE(part);
}

TEST_F(DevicePixels, FrameWithQuadsAndTexturesWritesAScreenshot)
{
    // A checker, a gradient and a ring texture.
    std::vector<uint32_t> checker(32 * 32), gradient(64 * 64), ring(64 * 64);
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
            checker[j * 32 + i] = ((i / 8 + j / 8) % 2) ? 0xFFF0F0F0u : 0xFF202060u;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
        {
            gradient[j * 64 + i] = 0xFF000000u | uint32_t(i * 4) << 16 | uint32_t(j * 4) << 8 | uint32_t(255 - i * 4);
            double d = std::hypot(i - 31.5, j - 31.5);
            // Opaque between radius 18 and 30, faint with alpha 60 inside it, and clear outside.
            // The blended draws below thus meet three different alphas.
            uint32_t a = d < 30 && d > 18 ? 255u : d <= 18 ? 60u : 0u;
            ring[j * 64 + i] = a << 24 | 0x00FFC020u;
        }
    int32_t idChecker = Texture(32, 32, checker);
    int32_t idGradient = Texture(64, 64, gradient);
    int32_t idRing = Texture(64, 64, ring);
    int32_t target = Texture_Create(128, 128, true);
    m_Ids.push_back(target);

    BeginFrame(0xFF302010u);
    // Row of 32 x 32 sprites at integer positions.
    for (int k = 0; k < 12; ++k)
        Texture_Draw(idChecker, 16.0f + k * 48.0f, 16.0f);
    // Scaled and rotated gradients.
    Texture_DrawExt(idGradient, 0, 0, 16, 80, 2.0f, 2.0f, 0.0f, 0xFFFFFF, 1.0);
    Texture_DrawExt(idGradient, 32, 32, 260, 150, 1.5f, 1.5f, 0.5f, 0xFFFFFF, 1.0);
    // Blend modes over the checker row.
    GR_SetBlendMode(1);
    Texture_DrawExt(idRing, 0, 0, 360, 70, 2.0f, 2.0f, 0.0f, 0x80FFFF, 1.0);
    GR_SetBlendMode(0);
    Texture_DrawExt(idRing, 0, 0, 500, 90, 1.5f, 1.5f, 0.0f, 0xFFFFFF, 0.7);
    // Something drawn into a render target, then shown twice.
    GR_RenderTarget_Push();
    GR_RenderTarget_Set(0, Texture_Get(target));
    GR_D3D_SetViewPort(0, 0, 128, 128);
    GR_D3D_SetView(0, 0, 128, 128, 0);
    Graphics::Clear(0xFF402000u, 1.0f, 0, 7);
    // 64 texels at scale 2 cover the 128 x 128 target completely.
    Texture_DrawExt(idGradient, 0, 0, 0, 0, 2.0f, 2.0f, 0.0f, 0xFFFFFF, 1.0);
    Texture_Draw(idRing, 32, 32);
    GR_RenderTarget_Pop();
    GR_D3D_SetViewPort(0, 0, 640, 480);
    GR_D3D_SetView(0, 0, 640, 480, 0);
    Texture_Draw(target, 40, 320);
    Texture_DrawExt(target, 64, 64, 480, 380, 0.75f, 0.75f, 0.3f, 0x80C0FF, 1.0);
    // Tiled strip along the bottom.
    Texture_DrawTiled(idChecker, 0, 0, 0, 456, 0.75f, 0.75f, true, false, 0, 0, 640, 480, 0xFFFFFF, 1.0);
    auto s = ReadScreen();
    EndFrame();

    // The first sprite starts at (16, 16) and its squares are 8 texels wide, so x 24 is the first
    // pixel of the second, light square.
    EXPECT_EQ(Pixel(s, 16, 16), 0xFF202060u);
    EXPECT_EQ(Pixel(s, 24, 16), 0xFFF0F0F0u);
    testsupport::TempDir dir;
    std::string path = dir / "frame.png";
    ASSERT_TRUE(WritePNG(path, s, 640, 480));
    EXPECT_TRUE(testsupport::FileExists(path));
    // A copy for a person to look at, when asked for.
    if (const char* copy = std::getenv("TQ_SCREENSHOT_OUT"))
    {
        EXPECT_TRUE(WritePNG(copy, s, 640, 480));
    }
}
}  // namespace

namespace
{
// What the window receives, read before the present.
std::vector<uint32_t> ReadPresented()
{
    std::vector<uint32_t> out(640 * 480, 0);
    gfx9::ISurface* source = nullptr;
    // A failure gives an empty vector. The caller checks the size before it indexes the pixels,
    // since two empty frames would compare as equal.
    if (g_DeviceState.device->GetPresentSource(&source) != gfx9::OK || !source)
        return {};
    gfx9::SRect r{0, 0, 640, 480};
    EXPECT_EQ(g_DeviceState.device->ReadSurface(source, r, out.data(), 640 * 4), gfx9::OK);
    // GetPresentSource hands out a reference that has to be released after reading.
    source->Release();
    return out;
}

// The window's pixels from the screen texture directly, when it maps 1:1,
// equal those of the stretch through the back buffer.
TEST_F(DevicePixels, DirectPresentShowsTheSamePixelsAsTheStretchedScreen)
{
    int32_t id = PatternTexture();
    int32_t soft = Texture(32, 32, std::vector<uint32_t>(32 * 32, 0x80FF8000u));
    // Index 0 holds the stretched frame and index 1 the direct one.
    std::vector<uint32_t> frames[2];
    for (int direct = 0; direct < 2; ++direct)
    {
        GR_D3D_AllowDirectPresent(direct == 1);
        // The frame without interpolation must come first, because it is stored and the second one
        // is compared with it.
        for (bool interpolate : {false, true})
        {
            g_DeviceState.interpolationOption = interpolate;
            BeginFrame(kGreyClear);
            for (int k = 0; k < 20; ++k)
            {
                Texture_Draw(id, 13.0f + k * 31, 7.0f + k * 23);
                Texture_DrawExt(soft, 16, 16, 320, 240, 3.0f, 1.5f, k * 18.0f, 0xFFFFFF, 0.5);
            }
            GR_D3D_EndFrame(false);
            std::vector<uint32_t> shown = ReadPresented();
            if (!interpolate)
                frames[direct] = shown;
            else
                EXPECT_EQ(shown, frames[direct]) << "the interpolation option changes nothing at 1:1";
        }
    }
    // Both settings are global, so they are put back for later tests. The last check also relies
    // on direct present being allowed.
    GR_D3D_AllowDirectPresent(true);
    g_DeviceState.interpolationOption = false;
    ASSERT_EQ(frames[0].size(), 640u * 480u);
    // Two fixed pixels, one of the pattern and one of the background, show that the scene was
    // really drawn. Two blank frames would match each other too.
    EXPECT_EQ(Pixel(frames[0], 13, 7), PatternTexel(0, 0));
    EXPECT_EQ(Pixel(frames[0], 0, 479), 0xFF646464u);
    size_t differ = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
        differ += frames[0][i] != frames[1][i];
    EXPECT_EQ(differ, 0u);
    // A 1:1 screen goes to the window straight from the screen texture.
    gfx9::ISurface* source = nullptr;
    ASSERT_EQ(g_DeviceState.device->GetPresentSource(&source), gfx9::OK);
    EXPECT_EQ(source, g_DeviceState.screenTexture->surface) << "direct present chosen for a 1:1 screen";
    source->Release();
}
}  // namespace
