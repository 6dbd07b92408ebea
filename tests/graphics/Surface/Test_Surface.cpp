// Surfaces: the table, binding them as render targets, drawing with them,
// reading them back, and their loss on a device reset.
#include <gtest/gtest.h>

#include <vector>

#include "../GraphicsTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// Creates surfaces, binds them as targets, draws with them and reads them back, checking both the
// pixels and the shared state. g_SurfaceTargets holds the bound id per slot, with -1 for none, and
// g_DeviceState holds the viewport and view that a binding replaces. The fixture opens a frame
// before each test, and a test unbinds a surface before drawing it to the screen. The constants
// here are 0xAARRGGBB as read from pixels, while the drawing calls take 0xBBGGRR.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

class Surface : public gfxtest::DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        Draw_InitDefaults();
        gfxtest::BeginFrame(kBlack);
    }
    // The surfaces go before the frame ends.
    void TearDown() override
    {
        if (m_Device)
        {
            // A test that stopped early may have left a surface bound, so it is unbound before the
            // surfaces are freed.
            if (g_SurfaceTargets.slots[0] != -1)
                Surface_ResetTarget();
            Surface_FreeAll();
        }
        TDeviceTest::TearDown();
    }
    void TearDownOnDevice() override { Draw_InitDefaults(); }
    // Fills a surface with one colour (0xBBGGRR).
    static void Fill(int32_t id, uint32_t colour)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Surface_SetTarget(id));
        // Callers give three colour bytes, so full alpha is added here.
        GR_Draw_Clear(colour | 0xFF000000u);
        ASSERT_TRUE(Surface_ResetTarget());
    }
};

TEST_F(Surface, TableReusesFreedEntries)
{
    int32_t a = Surface_Create(16, 16), b = Surface_Create(32, 8), c = Surface_Create(8, 8);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(Surface_GetWidth(b), 32);
    EXPECT_EQ(Surface_GetHeight(b), 8);
    Surface_Free(b);
    // A freed id, a negative one, the first past the table and one far beyond it must all act
    // alike.
    for (int32_t id : {b, -1, 3, 1000})
    {
        EXPECT_FALSE(Surface_Exists(id)) << id;
        EXPECT_EQ(Surface_GetWidth(id), -1) << id;
        EXPECT_EQ(Surface_GetHeight(id), -1) << id;
        EXPECT_EQ(Surface_GetTexture(id), -1) << id;
        EXPECT_FALSE(Surface_SetTarget(id)) << id;
    }
    // Entry 1 is free, so it is filled before the table grows.
    EXPECT_EQ(Surface_Create(4, 4), 1);
    EXPECT_EQ(Surface_Count(), 3);
    EXPECT_EQ(Surface_Create(0, 4), -1);
    EXPECT_EQ(Surface_Create(-5, -5), -1);
}

TEST_F(Surface, BindingPushesOnceAndResetRestoresViewport)
{
    int32_t a = Surface_Create(64, 32), b = Surface_Create(16, 16);
    // These values differ from both surface sizes, so a missed restore would show.
    GR_D3D_SetViewPort(10, 20, 300, 200);
    GR_D3D_SetView(5, 6, 300, 200, 0);
    // Kept as a base, so the checks do not depend on how many levels are already in use.
    int32_t depth = GR_RenderTarget_Depth();
    ASSERT_TRUE(Surface_SetTarget(a));
    EXPECT_EQ(GR_RenderTarget_Depth(), depth + 1);
    EXPECT_EQ(g_DeviceState.viewportWidth, 64);
    EXPECT_EQ(g_DeviceState.viewportHeight, 32);
    EXPECT_TRUE(g_SurfaceTargets.skipSpriteCulling);
    ASSERT_TRUE(Surface_SetTarget(a));
    EXPECT_EQ(GR_RenderTarget_Depth(), depth + 1);
    // Another surface on slot 0 resets the first: still one level.
    ASSERT_TRUE(Surface_SetTarget(b));
    EXPECT_EQ(GR_RenderTarget_Depth(), depth + 1);
    EXPECT_EQ(g_SurfaceTargets.slots[0], b);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(GR_RenderTarget_Depth(), depth);
    EXPECT_EQ(g_SurfaceTargets.slots[0], -1);
    EXPECT_FALSE(g_SurfaceTargets.skipSpriteCulling);
    // The values from before the first binding must return, not the 64 by 32 of surface a that b
    // replaced.
    EXPECT_EQ(g_DeviceState.viewportX, 10);
    EXPECT_EQ(g_DeviceState.viewportY, 20);
    EXPECT_EQ(g_DeviceState.viewportWidth, 300);
    EXPECT_EQ(g_DeviceState.viewX, 5.0f);
    EXPECT_EQ(g_DeviceState.viewY, 6.0f);
    EXPECT_FALSE(Surface_SetTargetExt(4, a));
    EXPECT_FALSE(Surface_SetTargetExt(-1, a));
}

TEST_F(Surface, FreeingABoundSurfaceResetsTheTargets)
{
    int32_t a = Surface_Create(16, 16);
    int32_t depth = GR_RenderTarget_Depth();
    ASSERT_TRUE(Surface_SetTarget(a));
    // Freeing must unbind by itself: no reset call follows, yet the slot and depth go back.
    Surface_Free(a);
    EXPECT_EQ(g_SurfaceTargets.slots[0], -1);
    EXPECT_EQ(GR_RenderTarget_Depth(), depth);
}

TEST_F(Surface, DrawnIntoDrawnWithAndReadBack)
{
    int32_t s = Surface_Create(20, 10);
    Fill(s, 0x0000FF);  // red
    ASSERT_TRUE(Surface_SetTarget(s));
    GR_SetColour(0x00FF00);
    // With false the rectangle is filled, as the green pixel at (2, 2) shows below.
    GR_Draw_Rectangle(0, 0, 4, 4, false);
    ASSERT_TRUE(Surface_ResetTarget());

    Surface_Draw(s, 100, 100);
    Surface_DrawStretched(s, 200, 100, 0, 50, 0xFFFFFF, 1.0);   // nothing
    Surface_DrawStretched(s, 300, 100, 20, 10, 0xFFFFFF, 1.0);  // scale 1
    Surface_DrawExt(s, 400, 100, 2, 2, 0, 0xFFFFFF, 1.0);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    // (102, 102) is surface pixel (2, 2), inside the green corner; x = 120 is the first column
    // past the width of 20.
    EXPECT_EQ(gfxtest::Pixel(screen, 102, 102), kGreen);
    EXPECT_EQ(gfxtest::Pixel(screen, 110, 105), kRed);
    EXPECT_EQ(gfxtest::Pixel(screen, 120, 105), kBlack);
    EXPECT_EQ(gfxtest::Pixel(screen, 200, 100), kBlack);
    EXPECT_EQ(gfxtest::Pixel(screen, 319, 109), kRed);
    EXPECT_EQ(gfxtest::Pixel(screen, 320, 110), kBlack);
    // At scale 2 the 20 by 10 surface covers 40 by 20, so (439, 119) is its last pixel.
    EXPECT_EQ(gfxtest::Pixel(screen, 439, 119), kRed);
    EXPECT_EQ(gfxtest::Pixel(screen, 440, 120), kBlack);

    // Copies 6 by 4 pixels from (2, 2), so bitmap pixel (5, 3) is surface pixel (7, 5), outside
    // the green corner.
    TBitmap* b = Surface_ToBitmap(s, 2, 2, 6, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 6);
    EXPECT_EQ(b->GetHeight(), 4);
    int32_t stride = 0;
    uint8_t* rows = b->Lock(0, nullptr, &stride);
    // The stride is in bytes and each pixel takes four.
    auto at = [&](int x, int y) { return *reinterpret_cast<uint32_t*>(rows + y * stride + x * 4); };
    EXPECT_EQ(at(0, 0), kGreen);
    EXPECT_EQ(at(5, 3), kRed);
    b->Unlock(rows);
    delete b;
    EXPECT_EQ(Surface_ToBitmap(s + 7, 0, 0, 4, 4), nullptr);
}

TEST_F(Surface, DeviceResetLosesEverySurface)
{
    int32_t a = Surface_Create(16, 16), b = Surface_Create(16, 16);
    ASSERT_TRUE(Surface_SetTarget(b));
    // The frame is closed before the device is reset, while b is still bound, so the reset has to
    // clear the slot too.
    gfxtest::EndFrame();
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_FALSE(Surface_Exists(a));
    EXPECT_FALSE(Surface_Exists(b));
    EXPECT_EQ(g_SurfaceTargets.slots[0], -1);
    EXPECT_EQ(Surface_Create(8, 8), 0);
    // The fixture's teardown ends a frame, so one must be open again.
    gfxtest::BeginFrame(kBlack);
}
}  // namespace
