// Block-compressed textures from DDS files, and copies between render
// targets, on the software renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A DDS header for w x h with a four-character code, then the data.
Bytes MakeDDS(uint32_t w, uint32_t h, const char* fourCC, const Bytes& data)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1007);
    Put32(b, 12, h);
    Put32(b, 16, w);
    Put32(b, 76, 32);
    Put32(b, 80, 0x4);
    std::memcpy(b.data() + 84, fourCC, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Solid DXT1 blocks; a block whose second end point is the larger one
// has transparent pixels where its index is 3.
Bytes SolidBlock(uint16_t colour)
{
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
}
Bytes HoleBlock(uint16_t colour)
{
    // c0 0 <= c1: index 1 is the colour, index 3 transparent; left half 1, right half 3.
    uint32_t row = 1 | 1 << 2 | 3 << 4 | 3 << 6;
    uint32_t bits = row | row << 8 | row << 16 | row << 24;
    return {0,
            0,
            static_cast<uint8_t>(colour),
            static_cast<uint8_t>(colour >> 8),
            static_cast<uint8_t>(bits),
            static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TextureFormats : public DeviceTest
{
protected:
    void TearDownOnDevice() override
    {
        for (int32_t id : m_Ids) Texture_Free(id);
    }
    int32_t Keep(int32_t id)
    {
        m_Ids.push_back(id);
        return id;
    }
    std::vector<int32_t> m_Ids;
};

TEST_F(TextureFormats, DxtFileKeepsItsBlocksAndDrawsThem)
{
    // 8 x 4: a red block, then a block half blue, half transparent.
    Bytes dds = MakeDDS(8, 4, "DXT1", Concat(SolidBlock(0xF800), HoleBlock(0x001F)));
    SImageInfo info{};
    STexture* t = GR_Texture_LoadImage(dds.data(), dds.size(), &info, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(t->kind, TEXKIND_DXT1);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.kind, TEXKIND_DXT1);

    uint32_t* px = GR_Texture_ReadPixels(t, 0, 0, 8, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], kRed);
    EXPECT_EQ(px[3 * 8 + 3], kRed);
    EXPECT_EQ(px[5], kBlue);
    EXPECT_EQ(px[7] >> 24, 0u) << "index 3 of a three-colour block is transparent";
    MEM_FREE(px);

    int32_t id = Keep(Texture_Wrap(t, 8, 4));
    BeginFrame(0xFF00FF00u);  // green, 0xAABBGGRR
    ASSERT_TRUE(Texture_Draw(id, 100, 50));
    std::vector<uint32_t> s = ReadScreen();
    EXPECT_EQ(Pixel(s, 100, 50), kRed);
    EXPECT_EQ(Pixel(s, 103, 53), kRed);
    EXPECT_EQ(Pixel(s, 104, 50), kBlue);
    EXPECT_EQ(Pixel(s, 106, 50), kGreen) << "the transparent half shows the screen";
    EXPECT_EQ(Pixel(s, 108, 50), kGreen);
}

TEST_F(TextureFormats, DxtFileAskedForAsPixelsIsDecoded)
{
    Bytes alpha = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};  // DXT5: every pixel alpha 255
    Bytes dds = MakeDDS(4, 4, "DXT5", Concat(alpha, SolidBlock(0x07E0)));
    SImageInfo info{};
    STexture* t = GR_Texture_LoadImage(dds.data(), dds.size(), &info, TEXKIND_A8R8G8B8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, TEXKIND_A8R8G8B8);
    uint32_t* px = GR_Texture_ReadPixels(t, 0, 0, 4, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], kGreen);
    EXPECT_EQ(px[15], kGreen);
    MEM_FREE(px);
    Keep(Texture_Wrap(t, 4, 4));
}

TEST_F(TextureFormats, BrokenDdsFilesGiveNoBlockTexture)
{
    Bytes block = SolidBlock(0xF800);
    Bytes cut = MakeDDS(4, 4, "DXT1", block);
    cut.resize(90);
    struct
    {
        const char* what;
        Bytes data;
    } cases[] = {
        {"data shorter than the blocks", MakeDDS(8, 4, "DXT1", block)},
        {"width 0", MakeDDS(0, 4, "DXT1", block)},
        {"wider than a texture can be", MakeDDS(5000, 4, "DXT1", Bytes(1250 * 8, 0))},
        {"an unknown code", MakeDDS(4, 4, "ATI2", Bytes(16, 0))},
        {"cut inside the header", cut},
    };
    for (auto& c : cases)
    {
        SImageInfo info{};
        STexture* t = GR_Texture_LoadImage(c.data.data(), c.data.size(), &info, 0);
        // Not a DDS the reader takes: at most an empty record, never blocks.
        if (t)
        {
            EXPECT_EQ(t->texture, nullptr) << c.what;
            GR_Texture_Free(t);
        }
    }
}

TEST_F(TextureFormats, BlockTexturesTakeNoPixelUploads)
{
    STexture* t = GR_Texture_Create(8, 8, 1, 0, TEXKIND_DXT5);
    ASSERT_NE(t, nullptr);
    std::vector<uint32_t> pixels(64, kRed);
    EXPECT_FALSE(GR_Texture_Upload(t, 0, 8, 8, pixels.data()));
    EXPECT_FALSE(GR_Texture_UploadRect(t, 0, 0, 8, 8));
    EXPECT_EQ(GR_Texture_Create(8, 8, 1, 1, TEXKIND_DXT1), nullptr) << "blocks are no render target";
    GR_Texture_Free(t);
}

TEST_F(TextureFormats, CopyBetweenTargetsIsCutToBoth)
{
    int32_t source = Keep(Texture_Create(16, 16, true));
    int32_t dest = Keep(Texture_Create(8, 8, true));
    ASSERT_GE(source, 0);
    ASSERT_GE(dest, 0);
    BeginFrame(0xFF000000u);
    auto fill = [](int32_t id, uint32_t clear)
    {
        ASSERT_TRUE(GR_RenderTarget_Push());
        ASSERT_TRUE(GR_RenderTarget_Set(0, Texture_Get(id)));
        Graphics::Clear(clear, 1.0f, 0, 7);
        ASSERT_TRUE(GR_RenderTarget_Pop());
    };
    fill(source, 0xFF0000FFu);  // red
    fill(dest, 0xFFFF0000u);    // blue
    // From (-3, 10) of the source: x counts from 0 and 6 rows are left; at
    // (5, 4) of the destination only 3 x 4 fit.
    GR_Texture_Copy(Texture_Get(dest), 5, 4, Texture_Get(source), -3, 10, 100, 100);
    // A destination left of the target copies nothing.
    GR_Texture_Copy(Texture_Get(dest), -1, 0, Texture_Get(source), 0, 0, 4, 4);
    uint32_t* px = GR_Texture_ReadPixels(Texture_Get(dest), 0, 0, 8, 8);
    ASSERT_NE(px, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(px[y * 8 + x], (x >= 5 && y >= 4) ? kRed : kBlue) << x << ", " << y;
    MEM_FREE(px);
}
}  // namespace
