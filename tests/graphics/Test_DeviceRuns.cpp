// The device gathers untextured point and line draws into runs and draws a
// run whose fragments are all alike as one line and one point draw, repeats
// left out where blending is off. Every scene must give the pixels of the
// reference path, which draws each primitive as it comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
// Outlines sharing their top-left corner, as the editor's grid is drawn:
// many exact repeats of edges and corners.
void NestedOutlines(float left, float top)
{
    // Steps of 16 give i 21 values and l 11, so 231 outlines, all touching the corner at left,
    // top. Where i or l is 0 the rectangle collapses to a line, and where both are 0 to a single
    // spot, so those shapes are covered too.
    for (int i = 0; i <= 320; i += 16)
        for (int l = 0; l <= 160; l += 16)
            GR_Draw_Rectangle(left, top, left + static_cast<float>(i), top + static_cast<float>(l), true);
}

struct SScene
{
    // Also becomes the GoogleTest parameter name at the end of the file, so it has to be unique
    // and hold only letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the scene lambdas cannot capture; the fixture's texture reaches
    // them as the argument instead.
    void (*draw)(int32_t texture);
};

const SScene kScenes[] = {
    {"opaque_nested_outlines", [](int32_t)
     {
         GR_SetColour(0x000000);
         NestedOutlines(20, 20);
         // Fractional corners put the edges off whole pixels, so both paths must also round alike.
         NestedOutlines(20.5f, 240.25f);
     }},
    {"translucent_nested_outlines", [](int32_t)
     {
         GR_SetColour(0x2080FF);
         // Below full alpha a pixel covered twice differs from one covered once, so a repeat left
         // out here would show up in the comparison.
         GR_SetAlpha(0.4);
         NestedOutlines(20, 20);
         GR_SetBlendMode(1);
         NestedOutlines(100, 200);
         GR_SetBlendMode(0);
     }},
    {"colours_change_inside_a_run", [](int32_t)
     {
         for (int k = 0; k < 40; ++k)
         {
             // Three colours against two alphas give six combinations before the pattern repeats:
             // k = 0 is red at alpha 1, k = 1 green at 0.5, k = 2 blue at 1.
             GR_SetColour(k % 3 == 0 ? 0x0000FF : k % 3 == 1 ? 0x00FF00 : 0xFF0000);
             GR_SetAlpha(k % 2 ? 0.5 : 1.0);
             // Each step moves 7 pixels while the outlines are 60 wide, so neighbours cross and
             // the drawing order decides the colour where they meet.
             float x = 30.0f + k * 7.0f;
             GR_Draw_Rectangle(x, 40, x + 60, 140, true);
             GR_Draw_Line(x, 150, x + 90, 260);
             GR_Draw_Point(x + 3, 45);
             GR_Draw_Circle(x + 20, 300, 15 + k % 5, true);
         }
         // The same outline drawn again over different colours must show.
         GR_SetColour(0x0000FF);
         GR_SetAlpha(1);
         // These are the corners of the outline drawn at k = 0, again red at alpha 1. It is an
         // exact repeat, but other primitives have been drawn across it since, so dropping it
         // would change the picture.
         GR_Draw_Rectangle(30, 40, 90, 140, true);
     }},
    {"gradient_outlines_and_curves", [](int32_t)
     {
         for (int k = 0; k < 12; ++k)
         {
             float x = 20.0f + k * 50.0f;
             // The corner colours differ, so colour varies within one primitive and not just from
             // one draw to the next.
             GR_Draw_RectangleColour(x, 20, x + 40, 100, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, true);
             GR_Draw_TriangleColour(x, 120, x + 40, 150, x + 10, 200, 0x00FFFF, 0xFF00FF, 0xFFFF00, true);
             GR_Draw_EllipseColour(x, 220, x + 45, 300, 0x808080, 0x4080C0, true);
             GR_Draw_RoundRect(x, 320, x + 40, 380, true);
         }
     }},
    {"textured_draws_between_outlines", [](int32_t texture)
     {
         GR_SetColour(0xFFFFFF);
         for (int k = 0; k < 10; ++k)
         {
             float x = 20.0f + k * 60.0f;
             GR_Draw_Rectangle(x, 20, x + 40, 60, true);
             // The textured draw falls between two identical outlines, so the order of textured
             // and untextured work has to hold as well.
             Texture_Draw(texture, x + 5, 25);
             GR_Draw_Rectangle(x, 20, x + 40, 60, true);
             GR_Draw_Line(x, 70, x + 40, 70);
         }
     }},
    {"fog_and_depth", [](int32_t)
     {
         GR_D3D_SetFog(true, 0x2080C0, 0, 24000);
         GR_SetColour(0xFFFFFF);
         NestedOutlines(20, 20);
         // Draw runs every scene twice and resets only colour and alpha, and the teardown does not
         // touch fog, so the scene has to switch it off itself.
         GR_D3D_SetFog(false, 0, 0, 0);
     }},
};

class DeviceRuns : public TDeviceTest<::testing::TestWithParam<SScene>>
{
protected:
    void SetUpOnDevice() override
    {
        std::vector<uint32_t> px(16 * 16);
        // The unsigned product wraps and its low 24 bits become the colour under an opaque top
        // byte. For i = 1 the product is 0x9E3779B1, which gives the pixel 0xFF3779B1, so
        // neighbouring texels differ clearly.
        for (int i = 0; i < 16 * 16; ++i)
            px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        m_Texture = MakeTexture(16, 16, px);
    }
    void TearDownOnDevice() override
    {
        g_DeviceState.device->SetReferencePath(false);
        GR_SetAlpha(1);
        GR_SetBlendMode(0);
        // The id stays at -1 until SetUpOnDevice has made the texture, so one that was never made
        // is not freed.
        if (m_Texture >= 0)
            Texture_Free(m_Texture);
    }
    std::vector<uint32_t> Draw(const SScene& scene, bool reference)
    {
        BeginFrame(0xFF403020u);
        // The path is chosen before the scene's first draw and put back before returning, so a
        // reference run does not leak into the next call.
        g_DeviceState.device->SetReferencePath(reference);
        GR_SetColour(0xFFFFFF);
        GR_SetAlpha(1);
        scene.draw(m_Texture);
        auto s = ReadScreen();
        EndFrame();
        g_DeviceState.device->SetReferencePath(false);
        return s;
    }
    int32_t m_Texture = -1;
};

TEST_P(DeviceRuns, DrawTheReferencePixels)
{
    const SScene& scene = GetParam();
    // Both runs use the same scene, clear colour and texture, which leaves the drawing path as the
    // only difference.
    std::vector<uint32_t> reference = Draw(scene, true);
    std::vector<uint32_t> chosen = Draw(scene, false);
    ASSERT_EQ(reference.size(), chosen.size());
    size_t drawn = 0, differ = 0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        // Pixels equal to 0xFF203040 count as background: it is the clear colour 0xFF403020 passed
        // in Draw with its first and third colour bytes exchanged.
        drawn += reference[i] != 0xFF203040u;
        // The count goes up only for pixels that differ, because && stops first otherwise. The
        // first five are printed and the rest only counted. Index 1283 on the 640-wide screen
        // prints as 3,2.
        if (reference[i] != chosen[i] && differ++ < 5)
            ADD_FAILURE() << scene.name << ": pixel " << i % 640 << "," << i / 640 << " is " << std::hex << chosen[i]
                          << " not " << reference[i];
    }
    EXPECT_EQ(differ, 0u);
    // Two empty screens would match perfectly, so a minimum of drawn pixels keeps a scene that
    // shows nothing from passing.
    EXPECT_GT(drawn, 1000u) << "the scene draws something";
}

INSTANTIATE_TEST_SUITE_P(Scenes, DeviceRuns, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SScene>& info) { return std::string(info.param.name); });
}  // namespace
