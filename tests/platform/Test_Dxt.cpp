// Software decoding of DXT blocks: the colour modes, both alpha forms and
// images that are not whole blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gl/GLDxt.h"
#include "platform/gl/GLResources.h"
#include "platform/gl/GfxDevice9.h"
#include "platform/sdl/SDLWindow.h"

using namespace gfx9;

namespace
{
using Bytes = std::vector<uint8_t>;
// Red is the larger number of the two. Their order as end points therefore chooses the DXT1 mode:
// red first gives four colours, blue first gives three and transparent black.
constexpr uint16_t kRed565 = 0xF800, kBlue565 = 0x001F;

// A colour block: two 5:6:5 end points and a 2-bit index per pixel.
Bytes ColourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // End points and indices are stored low byte first, so 0xF800 becomes 00 F8.
    return {static_cast<uint8_t>(c0),
            static_cast<uint8_t>(c0 >> 8),
            static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8),
            static_cast<uint8_t>(indices),
            static_cast<uint8_t>(indices >> 8),
            static_cast<uint8_t>(indices >> 16),
            static_cast<uint8_t>(indices >> 24)};
}

// Pixels 0..3 of the first row take indices 0, 1, 2, 3.
constexpr uint32_t kFirstRowIndices = 0 | 1 << 2 | 2 << 4 | 3 << 6;

// The output starts out as 0xDEADBEEF so that a pixel the decoder leaves out shows up in a
// comparison. Reading the bytes as words gives 0xAARRGGBB on a little-endian machine.
std::vector<uint32_t> Decode(uint32_t format, const Bytes& blocks, uint32_t w = 4, uint32_t h = 4)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEFu);
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
    EXPECT_TRUE(DxtDecode(format, blocks.data(), blocks.size(), w, h, reinterpret_cast<uint8_t*>(out.data())));
    return out;
}

// The block is 8 bytes for DXT1 and 16 for the other formats, with the alpha half before the
// colour half.
struct BlockCase
{
    const char* what;
    uint32_t format;
    Bytes block;
    uint32_t first[4];  // the first row as 0xAARRGGBB
};

class DxtBlocks : public ::testing::TestWithParam<BlockCase>
{
};

// Only the first row is compared, because the test blocks give different indices to that row
// alone.
TEST_P(DxtBlocks, DecodeTheFirstRow)
{
    const BlockCase& c = GetParam();
    std::vector<uint32_t> px = Decode(c.format, c.block);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[static_cast<size_t>(i)], c.first[i]) << c.what << " pixel " << i;
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// Explicit alpha: 4 bits a pixel, pixel 0 in the low nibble.
const Bytes kAlpha4 = {0x10, 0xF8, 0, 0, 0, 0, 0, 0};
// Interpolated alpha: end points, then 3-bit indices 0, 1, 2, 7 for pixels 0..3.
Bytes AlphaBlock(uint8_t a0, uint8_t a1)
{
    // The four indices make 0xE88, stored as 88 0E. They need 12 bits, so two bytes hold them, and
    // the zero bytes after them give the remaining pixels index 0.
    uint64_t bits = 0 | 1 << 3 | 2 << 6 | 7 << 9;
    return {a0, a1, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0, 0, 0};
}

// Mixed values are cut, not rounded. Two thirds red and one third blue give AA and 55; the half of
// 255 gives 7F. The nibbles 0, 1, 8 and F widen to 00, 11, 88 and FF. With end points 255 and 0,
// alpha index 2 is 6 * 255 / 7 = 218, or DA, and index 7 is 255 / 7 = 36, or 24. With 0 and 255,
// index 2 is 255 / 5 = 51, or 33, and index 7 is a fixed 255.
INSTANTIATE_TEST_SUITE_P(Table, DxtBlocks,
                         ::testing::Values(BlockCase{"DXT1, four colours (c0 > c1)",
                                                     FMT_DXT1,
                                                     ColourBlock(kRed565, kBlue565, kFirstRowIndices),
                                                     {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
                                           BlockCase{"DXT1, three colours and transparent black",
                                                     FMT_DXT1,
                                                     ColourBlock(kBlue565, kRed565, kFirstRowIndices),
                                                     {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0}},
                                           BlockCase{"DXT3, explicit alpha; colours always four",
                                                     FMT_DXT3,
                                                     Concat(kAlpha4, ColourBlock(kBlue565, kRed565, kFirstRowIndices)),
                                                     {0x000000FFu, 0x11FF0000u, 0x885500AAu, 0xFFAA0055u}},
                                           BlockCase{"DXT2 reads as DXT3",
                                                     FMT_DXT2,
                                                     Concat(kAlpha4, ColourBlock(kBlue565, kRed565, kFirstRowIndices)),
                                                     {0x000000FFu, 0x11FF0000u, 0x885500AAu, 0xFFAA0055u}},
                                           BlockCase{"DXT5, eight alphas (a0 > a1)",
                                                     FMT_DXT5,
                                                     Concat(AlphaBlock(255, 0), ColourBlock(kRed565, kRed565, 0)),
                                                     {0xFFFF0000u, 0x00FF0000u, 0xDAFF0000u, 0x24FF0000u}},
                                           BlockCase{"DXT5, six alphas with 0 and 255",
                                                     FMT_DXT5,
                                                     Concat(AlphaBlock(0, 255), ColourBlock(kRed565, kRed565, 0)),
                                                     {0x00FF0000u, 0xFFFF0000u, 0x33FF0000u, 0xFFFF0000u}},
                                           BlockCase{"DXT4 reads as DXT5",
                                                     FMT_DXT4,
                                                     Concat(AlphaBlock(255, 0), ColourBlock(kRed565, kRed565, 0)),
                                                     {0xFFFF0000u, 0x00FF0000u, 0xDAFF0000u, 0x24FF0000u}}));

TEST(DxtImages, PartialBlocksCoverTheEdgesAndShortDataIsRefused)
{
    // 5 x 5 needs 2 x 2 blocks: red, blue, blue, red.
    Bytes red = ColourBlock(kRed565, kRed565, 0), blue = ColourBlock(kBlue565, kBlue565, 0);
    Bytes four = Concat(Concat(red, blue), Concat(blue, red));
    // Sizes round up to whole blocks: 5 pixels need 2 blocks each way, so 4 blocks of 8 bytes, or
    // of 16 for DXT5.
    EXPECT_EQ(DxtImageBytes(FMT_DXT1, 5, 5), 32u);
    EXPECT_EQ(DxtImageBytes(FMT_DXT5, 5, 5), 64u);
    std::vector<uint32_t> px = Decode(FMT_DXT1, four, 5, 5);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[4], 0xFF0000FFu);          // first pixel of the second block
    EXPECT_EQ(px[4 * 5 + 4], 0xFFFF0000u);  // the corner, from the fourth block

    std::vector<uint32_t> out(25, 0x12345678u);
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    // One byte less than the 32 needed. This call and the two after it, with a format that has no
    // blocks and with null data, must be refused before a pixel is written.
    EXPECT_FALSE(DxtDecode(FMT_DXT1, four.data(), 31, 5, 5, o));
    EXPECT_FALSE(DxtDecode(FMT_A8R8G8B8, four.data(), four.size(), 5, 5, o));
    EXPECT_FALSE(DxtDecode(FMT_DXT1, nullptr, 32, 5, 5, o));
    EXPECT_EQ(out[0], 0x12345678u);
    EXPECT_EQ(DxtBlockBytes(FMT_A8R8G8B8), 0u);
}
// Where the context takes no S3TC the texture holds the decoded pixels; the
// blocks stay the texture's copy either way.
TEST(DxtTextures, WithoutS3TCTheContextGetsDecodedPixels)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The test needs a GL context but no visible window, so any other video driver skips it, as
    // does a machine where no context can be made.
    if (!driver || std::strcmp(driver, "offscreen") != 0)
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen (set by CTest)";
    const char* why = nullptr;
    SPlatformWindow* w = PlatformWindow_Create(64, 64, "t", SPlatformWindowStyle{}, &why);
    if (!w)
        GTEST_SKIP() << "no GL context on this machine: " << (why ? why : "");
    IGraphics* g = Graphics_CreateGL(&why);
    ASSERT_NE(g, nullptr);
    SPresentParams params;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    IDevice* device = nullptr;
    ASSERT_EQ(g->CreateDevice(0, w, 0, &params, &device), OK);

    // The flag is handed to the texture directly, so both paths run whatever the context itself
    // supports.
    for (bool s3tc : {false, true})
    {
        SFormatInfo info;
        ASSERT_TRUE(ColourFormat(FMT_DXT1, &info));
        auto* t = new CGLTexture(8, 4, FMT_DXT1, 0, POOL_MANAGED, info, s3tc);
        ASSERT_TRUE(t->CreateDeviceTexture());
        SLockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), OK);
        // The pitch counts a row of blocks, not of pixels: 8 pixels are 2 blocks of 8 bytes.
        EXPECT_EQ(lr.Pitch, 16);
        // In the second block blue comes before red, which chooses the three-colour mode, and all
        // its indices are 3: the whole block is transparent black.
        Bytes blocks = Concat(ColourBlock(kRed565, kRed565, 0), ColourBlock(kBlue565, kRed565, 0xFFFFFFFFu));
        std::memcpy(lr.pBits, blocks.data(), blocks.size());
        ASSERT_EQ(t->UnlockRect(0), OK);

        std::vector<uint32_t> px(32, 0x12345678u);
        glBindTexture(GL_TEXTURE_2D, t->Name());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // This pair of format and type returns words as 0xAARRGGBB, so the same constants serve as
        // in the block tests.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        EXPECT_EQ(px[0], 0xFFFF0000u) << "s3tc " << s3tc;
        // Column 3 of the second row, the last column that still belongs to the first block.
        EXPECT_EQ(px[8 + 3], 0xFFFF0000u) << "s3tc " << s3tc;
        EXPECT_EQ(px[4], 0u) << "transparent black, s3tc " << s3tc;

        // A lock must start on a block.
        SRect inside{1, 0, 4, 4};
        // The left edge of 1 is not a multiple of 4.
        EXPECT_NE(t->LockRect(0, &lr, &inside, 0), OK);
        // The texture is let go while the device and its context still exist; device, graphics
        // object and window then follow in reverse order of creation.
        t->Release();
    }
    delete device;
    delete g;
    PlatformWindow_Destroy(w);
}
}  // namespace
