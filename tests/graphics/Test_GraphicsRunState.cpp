// A new run starts from the drawing state a fresh program has: what the last
// run set is gone once the graphics layer resets.
#include <gtest/gtest.h>

#include "core/State/State.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Services/Graphics_DeviceNeighbours.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/ViewPort/ViewPort.h"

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
    // The circle tables are there again, not zeroed.
    EXPECT_EQ(g_Primitive.circlePrecision, 24);
    EXPECT_FLOAT_EQ(g_Primitive.circleCos[0], 1.0f);
}
}  // namespace
