// A new run starts from the drawing state a fresh program has: what the last
// run set is gone once the graphics layer resets.
#include <gtest/gtest.h>

#include <vector>

#include "core/State/State.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/ViewPort/ViewPort.h"
#include "RecordingDevice.h"

namespace
{
TEST(GraphicsRunState, ResetReturnsTheDrawingStateToItsStart)
{
    GR_SetColour(0x123456);
    GR_SetAlpha(0.5);
    Text_SetHAlign(2);
    Text_SetVAlign(1);
    g_RenderSettings.blendSource = 2;
    g_RenderSettings.fogEnabled = true;
    ASSERT_TRUE(D3D_TransformStackPush());
    ViewPort_Set(0, 0, 0, 320, 240, 0, 0, 320, 240, 0, 0);
    GR_SetCornerIds(true);
    g_SurfaceTargets.slots[1] = 5;
    Surface_SetSkipSpriteCulling(true);
    D3D_LightSetAmbient(0x102030);
    g_Primitive.count = 7;
    static const STexturePageEntry entry{};
    const int64_t handle = Texture_EntryHandle(&entry);
    ASSERT_EQ(Texture_EntryFromHandle(handle), &entry);

    State_ResetLayer(EStateLayer::Graphics);

    EXPECT_EQ(GR_GetColour(), 0xFF000000u);
    EXPECT_EQ(GR_GetAlphaByte(), 255);
    EXPECT_EQ(Text_GetHAlign(), 0);
    EXPECT_EQ(Text_GetVAlign(), 0);
    EXPECT_EQ(g_RenderSettings.blendSource, 5);
    EXPECT_FALSE(g_RenderSettings.fogEnabled);
    EXPECT_TRUE(g_RenderSettings.interpolation[7]);
    EXPECT_TRUE(D3D_TransformStackEmpty());
    EXPECT_EQ(ViewPort_ActiveCount(), 0);
    EXPECT_FALSE(GR_CornerIds());
    EXPECT_EQ(g_SurfaceTargets.slots[1], -1);
    EXPECT_FALSE(Surface_SkipsSpriteCulling());
    EXPECT_EQ(D3D_ShaderLights().ambient, 0xFFFFFFFFu);
    EXPECT_EQ(g_Primitive.count, 0);
    // A handle of the last run names no entry; the next run's count from the first again.
    EXPECT_EQ(Texture_EntryFromHandle(handle), nullptr);
    EXPECT_EQ(Texture_EntryHandle(&entry), TEXTURE_FIRST_ENTRY_HANDLE);
    // The circle tables are there again, not zeroed.
    EXPECT_EQ(g_Primitive.circlePrecision, 24);
    EXPECT_FLOAT_EQ(g_Primitive.circleCos[0], 1.0f);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A device a process keeps open across runs (as the test programs do) stays
// open; what the last run set on it does not reach the next: a projection
// set before any viewport carries no half pixel of the old viewport.
TEST(GraphicsRunState, ADeviceKeptOpenStartsTheNextRunFromFreshSettings)
{
    gfxtest::ScopedRecordingDevice dev;
    GR_D3D_SetViewPort(0, 0, 640, 480);
    GR_D3D_SetView(10, 20, 640, 480, 0);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, kIdentity);
    float m[16];
    GR_D3D_GetMatrix(MATRIX_PROJECTION, m);
    ASSERT_FLOAT_EQ(m[12], -1.0f / 640.0f);
    GR_SetBlendModeExt(2, 2);
    g_RenderStateCache.Flush();
    g_DeviceState.pendingWindowWidth = 800;
    g_DeviceState.settingsChanged = true;

    State_ResetLayer(EStateLayer::Graphics);

    EXPECT_EQ(g_DeviceState.device, &*dev);
    EXPECT_EQ(g_DeviceState.viewportWidth, -1);
    EXPECT_EQ(g_DeviceState.viewX, 0.0f);
    EXPECT_EQ(g_DeviceState.pendingWindowWidth, -1);
    EXPECT_FALSE(g_DeviceState.settingsChanged);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, m);
    EXPECT_EQ(std::vector<float>(m, m + 16), std::vector<float>(kIdentity, kIdentity + 16));
    EXPECT_EQ(std::vector<float>(dev->transforms[1], dev->transforms[1] + 16),
              std::vector<float>(kIdentity, kIdentity + 16));
    // The blend the run asked for is gone from the cache and from the device.
    EXPECT_EQ(g_RenderStateCache.requested[6], 5u);
    EXPECT_EQ(g_RenderStateCache.applied[7], 6u);
    EXPECT_EQ(dev->rs[gfx9::RS_SRCBLEND], GR_D3D_MapBlend(5));

    GR_D3D_SetMatrix(MATRIX_PROJECTION, kIdentity);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, m);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
}
}  // namespace
