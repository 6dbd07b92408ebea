// The 3D lights as the device and the shader state receive them, on the
// recording device.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingDevice.h"
#include "graphics/D3D/D3D_Light.h"

using namespace gfxtest;

namespace
{
// Sets lights through the D3D_Light functions and reads each result from two places: the recording
// device and D3D_ShaderLights, which keeps the lights in the form shaders use. The shader state
// outlives a test, so TearDown switches the lights off and then resets it, while the device member
// still exists.
class D3DLights : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t i = 0; i < D3D_LIGHT_COUNT; ++i)
            D3D_LightSetEnabled(i, false);
        D3D_ShaderLights() = SShaderLights{};
    }
    ScopedRecordingDevice dev;
};

TEST_F(D3DLights, DirectionsAreNormalisedForTheDeviceAndNegatedForShaders)
{
    // The vector (0, 1, -1) has length sqrt(2), so its parts become 0.7071. The colour is
    // 0xBBGGRR: red 255, green 128, blue 0.
    D3D_LightSetDirection(0, 0, 1, -1, 0x0080FF);
    const gfx9::SLight& l = dev->lights[0];
    EXPECT_EQ(l.Type, gfx9::LIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(l.Direction[0], 0);
    EXPECT_FLOAT_EQ(l.Direction[1], 0.70710677f);
    EXPECT_FLOAT_EQ(l.Direction[2], -0.70710677f);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 1);
    EXPECT_FLOAT_EQ(l.Diffuse.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(l.Diffuse.b, 0);
    EXPECT_FLOAT_EQ(l.Diffuse.a, 0);
    const SShaderLights& s = D3D_ShaderLights();
    EXPECT_FLOAT_EQ(s.direction[0][0], 0);
    EXPECT_FLOAT_EQ(s.direction[0][1], -0.70710677f);
    EXPECT_FLOAT_EQ(s.direction[0][2], 0.70710677f);
    // The fourth number tells the kinds apart: 1 for a directional light, 0 for a point light.
    EXPECT_FLOAT_EQ(s.direction[0][3], 1);
    EXPECT_FLOAT_EQ(s.colour[0][1], 128 * 0.003921568859368563f);
    EXPECT_FLOAT_EQ(s.colour[0][3], 1);
    // Defining does not enable.
    EXPECT_FALSE(dev->lightOn[0]);
    EXPECT_EQ(s.enabled[0], 0);
}

TEST_F(D3DLights, PointLightsAttenuateByTheirRange)
{
    struct
    {
        float range, attenuation1;
    } cases[] = {{0, 0}, {200, 0.005f}, {-5, 0}};
    // The expected factor is 1 / range, so 200 gives 0.005. Zero and negative ranges give 0 and so
    // avoid a division by zero or a negative falloff.
    for (const auto& c : cases)
    {
        D3D_LightSetPoint(3, 1, 2, 3, c.range, 0xFFFFFF);
        const gfx9::SLight& l = dev->lights[3];
        EXPECT_EQ(l.Type, gfx9::LIGHT_POINT);
        EXPECT_EQ(l.Attenuation0, 1);
        EXPECT_FLOAT_EQ(l.Attenuation1, c.attenuation1) << c.range;
        EXPECT_EQ(l.Range, c.range);
        EXPECT_EQ(l.Position[2], 3);
        const float* pr = D3D_ShaderLights().posRange[3];
        // The shader copy keeps the range as given, even when negative.
        EXPECT_EQ(pr[3], c.range);
        EXPECT_EQ(D3D_ShaderLights().direction[3][3], 0);
    }
}

TEST_F(D3DLights, AmbientSwapsRedAndBlueForTheDeviceAndSetsTheWhiteMaterial)
{
    float ambient[4];
    D3D_ShaderAmbient(ambient);
    EXPECT_EQ(std::vector<float>(ambient, ambient + 4), (std::vector<float>{1, 1, 1, 1}));
    D3D_LightSetAmbient(0x0000FF);
    // Red sits in the low byte of the input and in bits 16 to 23 for the device.
    EXPECT_EQ(dev->rs[gfx9::RS_AMBIENT], 0x00FF0000u);
    EXPECT_EQ(dev->material.Diffuse.r, 1);
    EXPECT_EQ(dev->material.Ambient.b, 1);
    EXPECT_EQ(dev->material.Emissive.g, 0);
    EXPECT_EQ(dev->material.Power, 1);
    D3D_ShaderAmbient(ambient);
    EXPECT_EQ(std::vector<float>(ambient, ambient + 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(D3DLights, ShaderColoursCountOnlyEnabledLights)
{
    D3D_LightSetPoint(1, 0, 0, 0, 10, 0xFFFFFF);
    D3D_LightSetDirection(2, 1, 0, 0, 0x00FF00);
    D3D_LightSetEnabled(2, true);
    float colours[D3D_LIGHT_COUNT * 4];
    D3D_ShaderLightColours(colours);
    // Each light takes four floats, so index 4 is the red of light 1, which was defined but not
    // enabled, and 8 + 1 is the green of light 2.
    EXPECT_EQ(colours[4], 0);
    EXPECT_EQ(colours[8 + 1], 1);
    EXPECT_EQ(colours[8 + 3], 1);
    EXPECT_TRUE(dev->lightOn[2]);
    EXPECT_FALSE(dev->lightOn[1]);
    D3D_LightSetLighting(true);
    EXPECT_TRUE(D3D_ShaderLights().lighting);
    // TearDown makes no such call, so lighting is switched off here.
    D3D_LightSetLighting(false);
}
}  // namespace
