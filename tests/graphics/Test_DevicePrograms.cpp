// The device picks a fragment program per state set and leaves blending off
// where it changes nothing; every such choice must give the pixels of the one
// general program with blending as requested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
// Renders one scene twice under each state set, first on the device's reference path and then on
// the path it picks itself, and requires every pixel to match. SStateSet holds the switches and
// the name shown in the test. The fixture makes the two textures and Draw sets all the switches
// each time, so the two runs differ only in the path. The device keeps these settings between
// frames, so teardown puts them back.
struct SStateSet
{
    const char* name;
    bool smooth, alphaTest, fog, textureBlending;
};

class ProgramVariants : public TDeviceTest<::testing::TestWithParam<SStateSet>>
{
protected:
    void SetUpOnDevice() override
    {
        std::vector<uint32_t> opaque(32 * 32), soft(32 * 32);
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i)
            {
                uint32_t rgb = uint32_t(i * 8) << 16 | uint32_t(j * 8) << 8 | uint32_t(255 - i * 4);
                opaque[j * 32 + i] = 0xFF000000u | rgb;
                // The alpha wraps at 256: along column 31 it is 254 in row 2 and 1 in row 3. This
                // spreads values on both sides of the alpha test reference over the texture.
                soft[j * 32 + i] = uint32_t((i * 8 + j * 3) & 0xFF) << 24 | rgb;
            }
        m_Opaque = MakeTexture(32, 32, opaque);
        m_Soft = MakeTexture(32, 32, soft);
    }
    void TearDownOnDevice() override
    {
        g_DeviceState.device->SetReferencePath(false);
        GR_D3D_SetShading(false);
        GR_SetAlphaTest(false);
        GR_D3D_SetFog(false, 0, 0, 0);
        GR_SetTextureBlending(true);
        // The ids start at -1, so a set-up that stopped half way frees only what it made.
        for (int32_t id : {m_Opaque, m_Soft})
            if (id >= 0)
                Texture_Free(id);
    }

    // Opaque and translucent textures, one colour and four colours a quad,
    // vertex alpha 255 and below, untextured triangles at several depths.
    std::vector<uint32_t> Draw(const SStateSet& set, bool reference)
    {
        // Red is in the low byte here, so the background reads back as 0xFF203040, the value the
        // test compares with when it counts drawn pixels.
        BeginFrame(0xFF403020u);
        // The path stays selected until the screen has been read and the frame ended, so batches
        // drawn late still use it.
        g_DeviceState.device->SetReferencePath(reference);
        GR_D3D_SetShading(set.smooth);
        GR_SetAlphaTest(set.alphaTest);
        // The reference 0x60 is 96. An opaque texel drawn with alpha 0.4 has 102 and just passes,
        // while the soft texture has texels on both sides.
        GR_SetAlphaTestRef(0x60);
        GR_D3D_SetFog(set.fog, 0x2080C0, 0, 24000);
        GR_SetTextureBlending(set.textureBlending);
        for (int k = 0; k < 8; ++k)
        {
            float x = 10.0f + k * 70.0f;
            Texture_Draw(m_Opaque, x, 10);
            Texture_Draw(m_Soft, x + 20, 30);
            Texture_DrawGeneral(m_Opaque, 0, 0, 32, 32, x, 80, 1.5f, 1.5f, k * 0.3f, 0x0000FF, 0x00FF00, 0xFF0000,
                                0xFFFFFF, 1.0);
            Texture_DrawGeneral(m_Soft, 0, 0, 32, 32, x, 150, 1.2f, 1.2f, 0.0f, 0x808080, 0x00FFFF, 0xFF00FF,
                                0x40FF40, 0.6);
            Texture_DrawExt(m_Opaque, 0, 0, x + 10, 220, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 0.4);
        }
        // Nine vertices of 16 bytes make three triangles. The batcher owns this memory, so it is
        // filled at once, before another batch call.
        auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(4, nullptr, 16, 9));
        const uint32_t colours[3] = {0xFFFF2020u, 0x8020FF20u, 0xFF2020FFu};
        for (int t = 0; t < 3; ++t)
            for (int c = 0; c < 3; ++c)
            {
                float x = 40.0f + t * 180.0f, y = 300.0f;
                // Depth runs from -3000 to 6800 and changes within each triangle, so fog has to
                // vary across its surface. The colours rotate by one corner per triangle, and one
                // of them is half transparent, so alpha varies as well.
                v[t * 3 + c] = SVertexPC{c == 1 ? x + 150 : x, c == 2 ? y + 150 : y, -3000.0f + t * 4000.0f + c * 900.0f,
                                         colours[(t + c) % 3]};
            }
        auto s = ReadScreen();
        EndFrame();
        g_DeviceState.device->SetReferencePath(false);
        return s;
    }

    int32_t m_Opaque = -1, m_Soft = -1;
};

TEST_P(ProgramVariants, DrawTheGeneralProgramsPixels)
{
    const SStateSet& set = GetParam();
    std::vector<uint32_t> reference = Draw(set, true);
    std::vector<uint32_t> chosen = Draw(set, false);
    ASSERT_EQ(reference.size(), chosen.size());
    size_t drawn = 0, differ = 0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        // Counts the pixels that are not background, so a run where both paths drew nothing cannot
        // pass.
        drawn += reference[i] != 0xFF203040u;
        if (reference[i] != chosen[i] && differ++ < 5)
            ADD_FAILURE() << set.name << ": pixel " << i % 640 << "," << i / 640 << " is " << std::hex << chosen[i]
                          << " not " << reference[i];
    }
    EXPECT_EQ(differ, 0u);
    // 40000 is about 13 percent of the 307200 pixels.
    EXPECT_GT(drawn, 40000u) << "the scene covers a good part of the screen";
}

// The flags stand in the order smooth, alpha test, fog, texture blending. The last set is the only
// one with texture blending off. The names become part of the test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StateSets, ProgramVariants,
                         ::testing::Values(SStateSet{"flat", false, false, false, true},
                                           SStateSet{"smooth", true, false, false, true},
                                           SStateSet{"alpha_test", false, true, false, true},
                                           SStateSet{"alpha_test_smooth", true, true, false, true},
                                           SStateSet{"fog", false, false, true, true},
                                           SStateSet{"fog_smooth_alpha_test", true, true, true, true},
                                           SStateSet{"texture_only", false, false, false, false}),
                         [](const ::testing::TestParamInfo<SStateSet>& info) { return std::string(info.param.name); });
}  // namespace
