// 3D drawing on the software renderer: fixed-function lighting against the
// Direct3D 9 formula evaluated here, depth, flat shading and linear fog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "GraphicsTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/D3D/D3D_Primitive.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"

using namespace gfxtest;

namespace
{
// Channels are fractions of 1 held as doubles, so light terms can add up past 1 and are clamped
// just once, at the end of Expected.
struct SRGB
{
    double r, g, b;
};

// A script colour keeps red in its low byte: 0x4080C0 gives r = 0xC0 / 255, g = 0x80 / 255 and b =
// 0x40 / 255.
SRGB Bytes(uint32_t scriptColour)
{
    return {(scriptColour & 0xFF) / 255.0, ((scriptColour >> 8) & 0xFF) / 255.0,
            ((scriptColour >> 16) & 0xFF) / 255.0};
}

// One light's term as Direct3D 9 sums it.
struct STerm
{
    SRGB colour;
    double ndotl, attenuation;
};

// clamp(ambient + vertex colour x sum of light x max(N.L, 0) x attenuation).
uint32_t Expected(uint32_t ambient, uint32_t vertex, std::initializer_list<STerm> terms)
{
    SRGB a = Bytes(ambient), v = Bytes(vertex), sum{0, 0, 0};
    for (const STerm& t : terms)
    {
        // A surface turned away from a light has a negative N.L; without the max it would take
        // light away from the other terms.
        double k = std::max(t.ndotl, 0.0) * t.attenuation;
        sum.r += t.colour.r * k;
        sum.g += t.colour.g * k;
        sum.b += t.colour.b * k;
    }
    // The clamp comes before the rounding, so a channel cannot spill into its neighbour: 1.3 gives
    // 255, and 0.5 gives 127.5, which rounds to 128.
    auto byte = [](double x) { return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    // The result is a screen pixel with red in bits 16 to 23, the reverse of the order that Bytes
    // reads.
    return 0xFF000000u | byte(a.r + v.r * sum.r) << 16 | byte(a.g + v.g * sum.g) << 8 | byte(a.b + v.b * sum.b);
}

::testing::AssertionResult Near(uint32_t got, uint32_t want)
{
    // Alpha is not compared. A colour channel may be off by 2 to allow for rounding: 0x80 matches
    // 0x82 but not 0x83.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
    return ::testing::AssertionSuccess();
}

class D3DPixels : public DeviceTest
{
protected:
    void SetUpOnDevice() override { BeginFrame(0xFF000000u); }
    // The 3D state goes back to its defaults before the frame ends.
    void TearDown() override
    {
        // Without a device the state calls are skipped, but the base TearDown still runs.
        if (m_Device)
        {
            for (int32_t i = 0; i < D3D_LIGHT_COUNT; ++i)
                D3D_LightSetEnabled(i, false);
            D3D_LightSetAmbient(0);
            D3D_LightSetLighting(false);
            GR_D3D_SetFog(false, 0, 0, 0);
            GR_D3D_SetShading(false);
            D3D_SetEnabled(false);
            GR_D3D_SetPerspective(true);
            GR_D3D_SetHidden(true);
        }
        TDeviceTest::TearDown();
    }
    // A 20 x 20 square around (320, 240) at z, facing the viewer (normal
    // toward -z), in the given explicit colour; or without normals.
    static void Square(float z, uint32_t colour, bool normals = true)
    {
        // Kind 6 is a fan, so the four corners make two triangles sharing the diagonal from (310,
        // 230) to (330, 250). The sampled point (320, 240) lies halfway along it, so its colour is
        // an even mix of those two corners.
        D3D_PrimitiveBegin(6, -1);
        const float xs[4] = {310, 330, 330, 310}, ys[4] = {230, 230, 250, 250};
        for (int i = 0; i < 4; ++i)
            if (normals)
                D3D_VertexNormalColour(xs[i], ys[i], z, 0, 0, -1, colour, 1);
            else
                D3D_VertexColour(xs[i], ys[i], z, colour, 1);
        D3D_PrimitiveEnd();
    }
    static uint32_t Centre() { return Pixel(ReadScreen(), 320, 240); }
};

constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(D3DPixels, DirectionalLightAtSixtyDegreesGivesHalfItsColour)
{
    const uint32_t light = 0x4080C0;
    D3D_LightSetLighting(true);
    // The light travels along (0, -0.866, 0.5) and the normal is (0, 0, -1), so N.L is 0.5. Red
    // 0xC0 comes out as 0x60, green 0x80 as 0x40 and blue 0x40 as 0x20.
    D3D_LightSetDirection(0, -0.8660254f, 0, 0.5f, light);
    D3D_LightSetEnabled(0, true);
    Square(0, kWhite);
    EXPECT_TRUE(Near(Centre(), Expected(0, kWhite, {{Bytes(light), 0.5, 1}})));
}

TEST_F(D3DPixels, PointLightShinesJustInsideItsRangeAndNotJustOutside)
{
    // Corners of the square lie sqrt(10^2 + 10^2 + 100^2) from the light.
    const double dist = std::sqrt(10200.0);
    struct
    {
        // The corners are about 100.995 away, between the two ranges, while the middle of the
        // square is only 100 away. A range of 100.5 reaches the middle but no corner, so the dark
        // case holds only if light is worked out at the vertices.
        float range;
        bool lit;
    } cases[] = {{101.5f, true}, {100.5f, false}};
    D3D_LightSetLighting(true);
    D3D_LightSetAmbient(0x101010);
    for (const auto& c : cases)
    {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        D3D_LightSetPoint(1, 320, 240, -100, c.range, kWhite);
        D3D_LightSetEnabled(1, true);
        Square(0, 0x80FF40);
        // An explicit vertex colour gets bit 0 of red set, so 0x40 is drawn as 0x41. In the lit
        // case N.L is 0.990 and the attenuation 0.501, so red becomes 16 + 65 x 0.496 = 48.
        uint32_t want = c.lit ? Expected(0x101010, 0x80FF41, {{Bytes(kWhite), 100 / dist, 1 / (1 + dist / c.range)}})
                              : Expected(0x101010, 0x80FF41, {});
        EXPECT_TRUE(Near(Centre(), want)) << c.range;
    }
}

TEST_F(D3DPixels, AmbientAloneAndLightsThatDoNotCount)
{
    const uint32_t ambient = 0x204080;
    D3D_LightSetLighting(true);
    D3D_LightSetAmbient(ambient);
    struct
    {
        const char* what;
        bool defineLight, enableLight, normals;
    } cases[] = {{"no light", false, false, true},
                 {"a defined light not enabled", true, false, true},
                 {"an enabled light on vertices without normals", true, true, false}};
    for (const auto& c : cases)
    {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        // Switched off first, so that no case starts with the light an earlier one enabled.
        D3D_LightSetEnabled(2, false);
        if (c.defineLight)
            D3D_LightSetDirection(2, 0, 0, 1, kWhite);  // straight at the square
        D3D_LightSetEnabled(2, c.enableLight);
        Square(0, kWhite, c.normals);
        // Had the light counted, white on white would saturate every channel; ambient alone gives
        // 0xFF804020.
        EXPECT_TRUE(Near(Centre(), Expected(ambient, kWhite, {}))) << c.what;
    }
}

TEST_F(D3DPixels, LightingOffDrawsTheVertexColour)
{
    D3D_LightSetDirection(0, 0, 0, 1, 0x0000FF);
    D3D_LightSetEnabled(0, true);
    // White ambient would turn the square white if lighting were still applied.
    D3D_LightSetAmbient(0xFFFFFF);
    D3D_LightSetLighting(false);
    Square(0, 0x3060C0);
    EXPECT_EQ(Centre(), 0xFFC16030u);
}

TEST_F(D3DPixels, ANearBlockHidesAFarOneDrawnAfterIt)
{
    D3D_SetEnabled(true);
    struct
    {
        bool hidden;
        uint32_t centre;
    } cases[] = {{true, 0xFFFF0000u}, {false, 0xFF0000FEu}};
    for (const auto& c : cases)
    {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        // With hidden on, depth decides and the near red block stays in front; with it off, the
        // blue block wins because it is drawn later.
        GR_D3D_SetHidden(c.hidden);
        GR_SetColour(0x0000FF);
        D3D_DrawBlock(300, 220, -200, 340, 260, -100, -1, 1, 1);
        GR_SetColour(0xFF0000);
        D3D_DrawBlock(290, 210, 100, 350, 270, 200, -1, 1, 1);
        uint32_t got = Centre();
        EXPECT_EQ(got, c.centre) << "hidden " << c.hidden;
        // The far block shows around the near one either way.
        EXPECT_EQ(Pixel(ReadScreen(), 295, 215), 0xFF0000FEu);
    }
    // TearDown does not reset the draw colour, so the test does it here.
    GR_SetColour(0xFFFFFF);
}

TEST_F(D3DPixels, FlatShadingTakesTheFirstVertexColour)
{
    struct
    {
        bool smooth;
        bool allFirst;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        GR_D3D_SetShading(c.smooth);
        D3D_PrimitiveBegin(4, -1);
        D3D_VertexColour(100, 100, 0, 0x0000FF, 1);
        D3D_VertexColour(300, 100, 0, 0x00FF00, 1);
        D3D_VertexColour(100, 300, 0, 0xFF0000, 1);
        D3D_PrimitiveEnd();
        auto s = ReadScreen();
        // At (160, 160) the corners weigh 0.4, 0.3 and 0.3, so smooth shading gives green and blue
        // about 76 each, well above the limit of 40.
        uint32_t middle = Pixel(s, 160, 160);
        if (c.allFirst)
        {
            EXPECT_EQ(middle, 0xFFFF0000u);
            // This point is close to the green corner, so red here cannot come from blending.
            EXPECT_EQ(Pixel(s, 280, 110), 0xFFFF0000u);
        }
        else
        {
            EXPECT_GT(Green(middle), 40);
            EXPECT_GT(Blue(middle), 40);
        }
    }
}

TEST_F(D3DPixels, LinearFogBlendsHalfWayInTheMiddleOfItsRange)
{
    // The square lies 16000 in front of the eye, fog runs from 15000 to 17000.
    GR_D3D_SetFog(true, 0x000000, 15000, 17000);
    Square(0, kWhite, false);
    // The fog factor is (17000 - 16000) / 2000 = 0.5, which leaves half of white over black fog.
    EXPECT_TRUE(Near(Centre(), 0xFF808080u));
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    GR_D3D_SetFog(true, 0xFF0000, 17000, 18000);  // blue fog, square before it
    Square(0, kWhite, false);
    // Here the factor would be (18000 - 16000) / 1000 = 2; it has to be clamped to 1, which leaves
    // the square white.
    EXPECT_TRUE(Near(Centre(), 0xFFFFFFFFu));
}
}  // namespace
