// The render-state cache, its translation to device states and the setters.
#include <gtest/gtest.h>

#include "RecordingDevice.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"

using namespace gfxtest;
using namespace gfx9;

namespace
{
// There is no SetUp: the tests count on the cache starting with its defaults applied and nothing
// dirty, such as state 6 at 5.
class RenderState : public ::testing::Test
{
protected:
    ScopedRecordingDevice dev;
};

// Each request is compared with the applied value. Asking for 2 marks bit 6, and going back to 5
// clears it, so the flush has nothing to send.
TEST_F(RenderState, RequestingTheAppliedValueAgainClearsTheDirtyBit)
{
    g_RenderStateCache.SetRenderState(6, 2);
    EXPECT_NE(g_RenderStateCache.renderDirty & (1u << 6), 0u);
    g_RenderStateCache.SetRenderState(6, 5);  // the applied value
    EXPECT_EQ(g_RenderStateCache.renderDirty, 0u);
    g_RenderStateCache.Flush();
    EXPECT_EQ(dev->Count("SetRenderState"), 0u);
}

// The dirty mask has 32 bits, so state 32 has none of its own and uses bit 0. A flush that finds
// bit 0 set has to look at both states; here exactly one call goes out, because state 0 has not
// changed.
TEST_F(RenderState, StencilWriteMaskSharesBitZero)
{
    g_RenderStateCache.SetRenderState(32, 0xFF);
    EXPECT_EQ(g_RenderStateCache.renderDirty, 1u);
    g_RenderStateCache.Flush();
    ASSERT_EQ(dev->Count("SetRenderState"), 1u);
    EXPECT_EQ(dev->rs[RS_STENCILWRITEMASK], 0xFFu);
    EXPECT_EQ(g_RenderStateCache.applied[32], 0xFFu);
}

// Requested as 24, 6, 1 but sent as 1, 6, 24: the flush walks the indices and keeps no record of
// the request order.
TEST_F(RenderState, FlushAppliesInIndexOrder)
{
    g_RenderStateCache.SetRenderState(24, 3);
    g_RenderStateCache.SetRenderState(6, 2);
    g_RenderStateCache.SetRenderState(1, 1);
    g_RenderStateCache.Flush();
    auto sets = dev->Named("SetRenderState");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].a, RS_ZENABLE);
    EXPECT_EQ(sets[1].a, RS_SRCBLEND);
    EXPECT_EQ(sets[2].a, RS_COLORWRITEENABLE);
}

// index and value use the cache's own numbering, while state and expected use the device's.
struct STranslation
{
    int32_t index;
    uint32_t value;
    uint32_t state;  // 0: nothing is set
    uint32_t expected;
};

// The fixture comes from RenderState; the second base only adds GetParam.
class Translation : public RenderState, public ::testing::WithParamInterface<STranslation>
{
};

TEST_P(Translation, SetsTheDeviceStateAndValue)
{
    const STranslation& t = GetParam();
    // Goes to the device at once, without a request or a flush.
    GR_D3D_ApplyRenderState(t.index, t.value);
    if (t.state == 0)
    {
        EXPECT_EQ(dev->Count("SetRenderState"), 0u);
        return;
    }
    EXPECT_EQ(dev->rs[t.state], t.expected);
}

// Besides plain mappings the table covers values outside a mapping, which fall back to a fixed
// one: cull 7 to none, fill 9 to solid, stencil operation 9 to keep. The write mask 0x1F is cut to
// its low four bits, 15. The last four rows are indices that set nothing on the device.
INSTANTIATE_TEST_SUITE_P(
    Maps, Translation,
    ::testing::Values(STranslation{6, 5, RS_SRCBLEND, BLEND_SRCALPHA}, STranslation{6, 0, RS_SRCBLEND, BLEND_ZERO},
                      STranslation{7, 18, RS_DESTBLEND, BLEND_ZERO}, STranslation{24, 0x1F, RS_COLORWRITEENABLE, 15},
                      STranslation{8, 1, RS_CULLMODE, CULL_CW}, STranslation{8, 2, RS_CULLMODE, CULL_CCW},
                      STranslation{8, 7, RS_CULLMODE, CULL_NONE}, STranslation{2, 1, RS_FILLMODE, FILL_POINT},
                      STranslation{2, 9, RS_FILLMODE, FILL_SOLID}, STranslation{3, 1, RS_SHADEMODE, SHADE_FLAT},
                      STranslation{3, 0, RS_SHADEMODE, SHADE_GOURAUD}, STranslation{16, 7, RS_FOGTABLEMODE, FOG_LINEAR},
                      STranslation{23, 1, RS_FOGVERTEXMODE, FOG_EXP}, STranslation{9, 0, RS_ZFUNC, CMP_ALWAYS},
                      STranslation{11, 7, RS_ALPHAFUNC, CMP_GREATEREQUAL},
                      STranslation{26, 9, RS_STENCILFAIL, STENCILOP_KEEP},
                      STranslation{28, 3, RS_STENCILPASS, STENCILOP_REPLACE}, STranslation{14, 5, 0, 0},
                      STranslation{19, 5, 0, 0}, STranslation{22, 5, 0, 0}, STranslation{40, 5, 0, 0}));

// The last value sent is remembered per state, and an equal one is dropped.
TEST_F(RenderState, TheSameValueTwiceReachesTheDeviceOnce)
{
    GR_D3D_ApplyRenderState(6, 5);
    GR_D3D_ApplyRenderState(6, 5);
    EXPECT_EQ(dev->Count("SetRenderState"), 1u);
}

// A reset ignores the remembered values, so the second one sends all 26 again. It does record what
// it sent, which is why applying 128 to state 10, the alpha reference, afterwards sends nothing.
TEST_F(RenderState, ResetSetsEveryDefaultEvenWhenTheDeviceHoldsIt)
{
    GR_D3D_ResetRenderStates();
    size_t first = dev->Count("SetRenderState");
    EXPECT_EQ(first, 26u);
    GR_D3D_ResetRenderStates();
    EXPECT_EQ(dev->Count("SetRenderState"), 2 * first);
    // The integer 1, not the bit pattern of 1.0f.
    EXPECT_EQ(dev->rs[RS_FOGEND], 1u) << "the raw value 1";
    EXPECT_EQ(dev->rs[RS_ALPHAREF], 128u);
    dev->Forget();
    GR_D3D_ApplyRenderState(10, 128);
    EXPECT_EQ(dev->Count("SetRenderState"), 0u);
}

// Stages 0 to 7 are accepted. Three calls are made and two reach the device.
TEST_F(RenderState, SamplerKindsMapToFiltersAndAddressing)
{
    GR_D3D_ApplySamplerState(3, 0, 1);
    GR_D3D_ApplySamplerState(3, 2, 0);
    GR_D3D_ApplySamplerState(8, 0, 1);
    EXPECT_EQ(dev->samp[3][SAMP_MAGFILTER], TEXF_POINT);
    EXPECT_EQ(dev->samp[3][SAMP_ADDRESSU], TADDRESS_WRAP);
    EXPECT_EQ(dev->Count("SetSamplerState"), 2u) << "stage 8 is ignored";
}

// Colour channels are bits, red 1, green 2 and blue 4, so red with blue gives 5. The values read
// here are requests in the cache's numbering.
TEST_F(RenderState, SettersRequestThroughTheCache)
{
    GR_SetBlendMode(7);
    EXPECT_EQ(g_RenderStateCache.requested[6], 5u);
    EXPECT_EQ(g_RenderStateCache.requested[7], 6u);
    GR_SetBlendMode(1);
    EXPECT_EQ(g_RenderStateCache.requested[7], 2u);
    GR_SetColourWriteEnable(true, false, true, false);
    EXPECT_EQ(g_RenderStateCache.requested[24], 5u);
    EXPECT_EQ(dev->Count("SetRenderState"), 0u) << "nothing reaches the device before a flush";
}

// The same call has no effect on state 1 in 2D mode and turns it on in 3D mode. Leaving 3D mode
// withdraws the request without another SetHidden call.
TEST_F(RenderState, HiddenTurnsTheDepthTestOnOnlyIn3DMode)
{
    GR_D3D_SetHidden(true);
    EXPECT_EQ(g_RenderStateCache.requested[1], 0u);
    D3D_SetEnabled(true);
    GR_D3D_SetHidden(true);
    EXPECT_EQ(g_RenderStateCache.requested[1], 1u);
    D3D_SetEnabled(false);
    EXPECT_EQ(g_RenderStateCache.requested[1], 0u);
}

// Without the capability the fog setting itself is stored as off, so a reader of the settings sees
// what the device really does. The colour comes in as 0xBBGGRR, hence 0x0000FF is red and turns
// into 0xFFFF0000.
TEST_F(RenderState, FogWithoutDeviceSupportIsStoredAsOff)
{
    g_DeviceState.caps.RasterCaps = 0;
    GR_D3D_SetFog(true, 0x0000FF, 10, 100);
    EXPECT_FALSE(g_RenderSettings.fogEnabled);
    EXPECT_EQ(g_RenderStateCache.requested[13], 0u);
    g_DeviceState.caps.RasterCaps = PRASTERCAPS_FOGTABLE;
    GR_D3D_SetFog(true, 0x0000FF, 10, 100);
    EXPECT_TRUE(g_RenderSettings.fogEnabled);
    EXPECT_EQ(g_RenderStateCache.requested[15], 0xFFFF0000u) << "red as ARGB with alpha 255";
    EXPECT_EQ(g_RenderStateCache.requested[16], 3u);
}

// The pointer is put back before the checks, so the rest of the test and its teardown have their
// device again. Neither the getter nor the cache may show the refused change.
TEST_F(RenderState, AlphaTestWithoutADeviceChangesNothing)
{
    IDevice* saved = g_DeviceState.device;
    g_DeviceState.device = nullptr;
    GR_SetAlphaTest(true);
    g_DeviceState.device = saved;
    EXPECT_FALSE(GR_GetAlphaTest());
    EXPECT_EQ(g_RenderStateCache.requested[5], 0u);
}

// Each setting is moved away from its default first, so a value found on the device afterwards
// must come from the stored settings. Repeat survives, but the separate interpolation choice made
// for stage 5 does not.
TEST_F(RenderState, SettingsInitRestoresTheGamesSettingsAndSendsEveryStage)
{
    g_DeviceState.interpolationOption = true;
    GR_SetBlendMode(1);
    GR_D3D_SetCulling(true);
    GR_SetAlphaTest(true);
    GR_SetAlphaTestRef(40);
    GR_SetColourWriteEnable(true, true, true, false);
    GR_SetInterpolationExt(5, false);
    GR_SetRepeat(true);
    GR_Batch_Flush();
    // A device reset forgets every state; the shadows are cleared with it.
    std::memset(dev->rs, 0xFF, sizeof dev->rs);
    // 0xFFFFFFFF is none of the values expected below, so a check passes only if SettingsInit
    // really wrote that state.
    std::memset(dev->samp, 0xFF, sizeof dev->samp);
    // With the old shadows in place, values equal to the remembered ones would be skipped and the
    // device would keep its filler.
    GR_D3D_ClearStateShadows();
    GR_D3D_SettingsInit();
    EXPECT_EQ(dev->rs[RS_SRCBLEND], BLEND_SRCALPHA);
    EXPECT_EQ(dev->rs[RS_DESTBLEND], BLEND_ONE);
    EXPECT_EQ(dev->rs[RS_CULLMODE], CULL_CCW);
    EXPECT_EQ(dev->rs[RS_ALPHATESTENABLE], 1u);
    EXPECT_EQ(dev->rs[RS_ALPHAREF], 40u);
    // Red, green and blue without alpha: 1 + 2 + 4.
    EXPECT_EQ(dev->rs[RS_COLORWRITEENABLE], 7u);
    EXPECT_EQ(dev->rs[RS_ALPHABLENDENABLE], 1u);
    for (uint32_t stage = 0; stage < 8; ++stage)
    {
        EXPECT_EQ(dev->samp[stage][SAMP_MINFILTER], TEXF_LINEAR) << "interpolation back at the option, stage " << stage;
        EXPECT_EQ(dev->samp[stage][SAMP_ADDRESSU], TADDRESS_WRAP) << "repeat kept, stage " << stage;
    }
}
}  // namespace

namespace
{
// After the shadows are cleared the device's states are unknown: a request to
// turn a state off must still reach it, as start-up clears them after applying.
TEST_F(RenderState, ClearedShadowsStillSendEveryLaterRequest)
{
    GR_D3D_SettingsInit();
    GR_Batch_Flush();
    // Confirms that depth writing is on, so the later 0 is a real change.
    ASSERT_EQ(dev->rs[RS_ZWRITEENABLE], 1u);
    GR_D3D_ClearStateShadows();
    dev->Forget();
    GR_D3D_SetZWriteEnable(false);
    GR_Batch_Flush();
    EXPECT_EQ(dev->rs[RS_ZWRITEENABLE], 0u);
    // Values a zeroed record would have claimed the device holds.
    GR_D3D_ClearStateShadows();
    // The log is emptied so that the counts below cover these three calls alone. The first sampler
    // call must go out, and its repeat is dropped because the shadow is known again.
    dev->Forget();
    GR_D3D_ApplyRenderState(13, 0);
    GR_D3D_ApplySamplerState(0, 0, 1);
    GR_D3D_ApplySamplerState(0, 0, 1);
    EXPECT_EQ(dev->Count("SetRenderState"), 1u);
    EXPECT_EQ(dev->Count("SetSamplerState"), 1u);
    // Depth writing is switched back on, as the settings and the cache are global.
    GR_D3D_SetZWriteEnable(true);
    GR_Batch_Flush();
}
}  // namespace
