// The texture table, raw and PNG pages, TXTR loading and quad geometry, on the
// recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "RecordingDevice.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
// Lays out a raw page: the four tag bytes, then width, height and kind as 32-bit values with the
// low byte first, so the pixels begin at byte 16. The sizes are not compared with the pixel data,
// which lets a test state a size that its data does not have.
std::vector<uint8_t> RawBlock(uint32_t w, uint32_t h, uint32_t kind, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> b = {'R', 'A', 'W', ' '};
    for (uint32_t v : {w, h, kind})
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The texture table is global, so it is emptied on both sides of each test and ids start again at
// 0. The device is a member and therefore exists before SetUp and until after TearDown, which both
// need it.
class Textures : public ::testing::Test
{
protected:
    void SetUp() override { Texture_FreeAll(); }
    void TearDown() override
    {
        // Drawing still pending goes out before the table is emptied, so no batch is left that
        // refers to a freed texture.
        GR_Batch_Flush();
        Texture_FreeAll();
    }
    // The vertices of the last flushed batch.
    std::vector<SVertexPCT> Drawn()
    {
        // Draws collect in a batch and reach the recording device when it is flushed, so reading
        // without this would miss the latest quad.
        GR_Batch_Flush();
        if (dev->drawnVertices.empty())
            return {};
        // Earlier batches stay recorded. Taking the last one lets a test draw, look, and draw
        // again.
        const auto& bytes = dev->drawnVertices.back();
        std::vector<SVertexPCT> v(bytes.size() / sizeof(SVertexPCT));
        // The record is plain bytes; copying them into real vertices avoids reading through a
        // pointer of the wrong type or alignment.
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(SVertexPCT));
        return v;
    }
    ScopedRecordingDevice dev;
};

TEST_F(Textures, IdsStartAtZeroAreReusedAndTheTableGrowsByOne)
{
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    EXPECT_EQ(Texture_CreateFromPixels(2, 2, px.data(), 16), 0);
    EXPECT_EQ(Texture_CreateFromPixels(2, 2, px.data(), 16), 1);
    // Freeing slot 0 leaves a hole that the next creation fills, so the count stays at 2. With no
    // hole left, the creation after that appends slot 2 and the count becomes 3.
    Texture_Free(0);
    EXPECT_FALSE(Texture_Exists(0));
    EXPECT_EQ(Texture_CreateFromPixels(2, 2, px.data(), 16), 0);
    EXPECT_EQ(g_TextureTable.count, 2);
    EXPECT_EQ(Texture_CreateFromPixels(2, 2, px.data(), 16), 2);
    EXPECT_EQ(g_TextureTable.count, 3);
}

TEST_F(Textures, UsedFractionOfAPowerOfTwoTexture)
{
    std::vector<uint32_t> px(100 * 60, 0xFFFFFFFFu);
    int32_t id = Texture_CreateFromPixels(100, 60, px.data(), px.size() * 4);
    // The 100 x 60 image sits in a 128 x 64 texture: 100 / 128 = 0.78125 and 60 / 64 = 0.9375.
    EXPECT_DOUBLE_EQ(Texture_GetWidth(id), 0.78125);
    EXPECT_DOUBLE_EQ(Texture_GetHeight(id), 0.9375);
    // Ids past the end and below zero answer 1.0, the fraction of a fully used texture.
    EXPECT_DOUBLE_EQ(Texture_GetWidth(99), 1.0);
    EXPECT_DOUBLE_EQ(Texture_GetHeight(-1), 1.0);
}

TEST_F(Textures, PlainTexturesRoundToPowersOfTwoAndTargetsKeepTheirSize)
{
    // Each size goes up to the next power of two: 100 to 128, 300 to 512, while 1 is one already.
    // 5000 is held at 4096. With flag 1, a render target, the size is taken as it is.
    struct
    {
        int w, h, flags, tw, th;
    } cases[] = {{100, 300, 0, 128, 512}, {5000, 1, 0, 4096, 1}, {100, 300, 1, 100, 300}};
    for (const auto& c : cases)
    {
        STexture* t = GR_Texture_Create(c.w, c.h, 1, c.flags, TEXKIND_A8R8G8B8);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width(), c.tw);
        EXPECT_EQ(t->Height(), c.th);
        GR_Texture_Free(t);
    }
}

TEST_F(Textures, RawPagesConvertTheirPixels)
{
    // The first and third bytes of each 32-bit pixel trade places, while the second and the
    // fourth, alpha, stay: 11 22 33 44 becomes 33 22 11 44.
    auto b32 = RawBlock(1, 1, 0, {0x11, 0x22, 0x33, 0x44});
    SImageInfo info;
    STexture* t = GR_Texture_LoadImage(b32.data(), b32.size(), &info, 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.kind, TEXKIND_A8R8G8B8);
    EXPECT_EQ(std::vector<uint8_t>(t->pixels, t->pixels + 4), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));
    // Byte 16 is the first pixel byte after the header. It would read 0x33 if the swap were done
    // in the caller's buffer.
    EXPECT_EQ(b32[16], 0x11) << "the game data itself is left as it is";
    GR_Texture_Free(t);

    // In a 16-bit page the order of the four nibbles is reversed, so 0x1234, stored as 34 12,
    // comes out as 0x4321.
    auto b16 = RawBlock(1, 1, 1, {0x34, 0x12});  // 0x1234
    t = GR_Texture_LoadImage(b16.data(), b16.size(), &info, 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, TEXKIND_A4R4G4B4);
    uint16_t v;
    std::memcpy(&v, t->pixels, 2);
    EXPECT_EQ(v, 0x4321);
    GR_Texture_Free(t);
}

TEST_F(Textures, BrokenRawPagesGiveNoTexture)
{
    SImageInfo info;
    // The data has the right length for one 32-bit pixel, so the kind is what gets this block
    // refused.
    auto kind2 = RawBlock(1, 1, 2, {0, 0, 0, 0});
    EXPECT_EQ(GR_Texture_LoadImage(kind2.data(), kind2.size(), &info, 6), nullptr);
    // 64 x 64 pixels of 4 bytes need 16384 bytes, and 100 are there.
    auto shortBlock = RawBlock(64, 64, 0, std::vector<uint8_t>(100));
    EXPECT_EQ(GR_Texture_LoadImage(shortBlock.data(), shortBlock.size(), &info, 6), nullptr);
    // All 20000 bytes are present; the width above 4096 is the reason for refusal. Unlike
    // GR_Texture_Create, the loader does not reduce the size.
    auto huge = RawBlock(5000, 1, 0, std::vector<uint8_t>(5000 * 4));
    EXPECT_EQ(GR_Texture_LoadImage(huge.data(), huge.size(), &info, 6), nullptr);
    // Ten bytes end in the middle of the height field, so the header itself is incomplete.
    EXPECT_EQ(GR_Texture_LoadImage(kind2.data(), 10, &info, 6), nullptr);
}

TEST_F(Textures, AnImageThatCantBeReadGivesARecordWithoutTexture)
{
    const char junk[] = "not an image at all";
    // A failed decode still takes up an id. Code that uses a page must therefore check the
    // record's texture for null as well as the id.
    int32_t id = Texture_LoadPage(junk, sizeof junk, 0);
    ASSERT_TRUE(Texture_Exists(id));
    ASSERT_NE(Texture_Get(id), nullptr);
    EXPECT_EQ(Texture_Get(id)->texture, nullptr);
}

TEST_F(Textures, AnImageInMemoryIsUploadedRowByRow)
{
    // Every pixel gets its own value, so a shifted row shows up as a wrong number.
    std::vector<uint32_t> px(100 * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i);
    int32_t id = Texture_CreateFromPixels(100, 3, px.data(), px.size() * 4);
    STexture* t = Texture_Get(id);
    ASSERT_NE(t, nullptr);
    const auto* p = reinterpret_cast<const uint32_t*>(t->pixels);
    // The texture is 128 texels wide and the image 100, so row 1 starts at texel 128 but at source
    // pixel 100. One block copy of the whole image would put px[128] there instead.
    EXPECT_EQ(p[128], px[100]) << "pixel (0, 1) of the image is texel (0, 1)";
}

TEST_F(Textures, TXTRChunkLoadsPagesAndRejectsOffsetsOutsideTheFile)
{
    auto page = RawBlock(2, 2, 0, std::vector<uint8_t>(16, 0xFF));
    std::vector<uint8_t> file(64, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Chunk body at 8: count 1, record offset 20; record: flags 0, data at 28.
    put(8, 1);
    put(12, 20);
    put(20, 0);
    put(24, 28);
    // Cutting the file to 28 bytes makes the page start exactly at the offset stored in the
    // record. With its 16 header and 16 pixel bytes the file ends at 60.
    file.resize(28);
    file.insert(file.end(), page.begin(), page.end());
    // The chunk covers bytes 8 to 19, yet the record at 20 and the image at 28 are accepted:
    // offsets count from the start of the file and are held to the file, not to the chunk.
    ASSERT_TRUE(Texture_LoadTXTR(file.data(), file.size(), 8, 12));
    ASSERT_EQ(Texture_PageCount(), 1);
    int32_t id = Texture_PageId(0);
    EXPECT_TRUE(Texture_Exists(id));
    EXPECT_EQ(Texture_Info(id)->imageWidth, 2);

    // An entry's tp arrives as a page number of the chunk and is replaced by the texture id. Page
    // 0 exists here; page 7 does not.
    STexturePageEntry entry{};
    entry.tp = 0;
    Texture_RemapEntryPage(&entry);
    EXPECT_EQ(entry.tp, static_cast<uint16_t>(id));
    entry.tp = 7;
    Texture_RemapEntryPage(&entry);
    EXPECT_EQ(entry.tp, 7) << "a page outside the chunk keeps its value";

    // Three separate failures in a file of 60 bytes: a record offset past its end, a count whose
    // offset list would need 4000000 bytes, and a chunk that runs from 40 to 1040.
    put(12, 60000);
    EXPECT_FALSE(Texture_LoadTXTR(file.data(), file.size(), 8, 12));
    put(8, 1000000);
    EXPECT_FALSE(Texture_LoadTXTR(file.data(), file.size(), 8, 12));
    EXPECT_FALSE(Texture_LoadTXTR(file.data(), file.size(), 40, 1000));
}

// A TXTR chunk at offset 8 whose pages point at the given images: page i
// uses image imageOf[i].
std::vector<uint8_t> PagesFile(const std::vector<std::vector<uint8_t>>& images, const std::vector<size_t>& imageOf,
                               size_t* chunkSize)
{
    std::vector<uint8_t> file(8, 0);
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The count and one offset per page come first, then one 8-byte record per page, then the
    // images. For 40 pages the records start at 8 + 4 + 160 = 172 and the images at 172 + 320 =
    // 492.
    size_t records = 8 + 4 + 4 * imageOf.size();
    size_t data = records + 8 * imageOf.size();
    // Image positions are worked out before anything is written, because the records that hold
    // them precede the images.
    std::vector<uint32_t> imageAt;
    for (const auto& image : images)
    {
        imageAt.push_back(static_cast<uint32_t>(data));
        data += image.size();
    }
    put(static_cast<uint32_t>(imageOf.size()));
    for (size_t i = 0; i < imageOf.size(); ++i)
        put(static_cast<uint32_t>(records + 8 * i));
    // Pages with the same image get records with the same data offset. That equal offset is how
    // the file expresses sharing.
    for (size_t i : imageOf)
    {
        put(0);
        put(imageAt[i]);
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    *chunkSize = file.size() - 8;
    return file;
}

// The first bytes of a PNG file up to its header (with a wrong checksum, so
// a decoder gives up at once): all that states the image's size.
std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h)
{
    // The PNG signature, then the header chunk's length of 13 and its name.
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first, the reverse of the game file's order.
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // Eight bits per channel, colour type 6 (RGBA), three zero bytes for compression, filter and
    // interlace, then four zero bytes in the checksum's place.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// Freed slots remain in the table, so its count alone would be too high; the flag tells which are
// in use.
int32_t UsedTextures()
{
    int32_t used = 0;
    for (int32_t i = 0; i < g_TextureTable.count; ++i)
        used += g_TextureTable.textures[i]->used ? 1 : 0;
    return used;
}

TEST_F(Textures, PagesThatShareAnImageShareOneTexture)
{
    auto shared = RawBlock(2, 2, 0, std::vector<uint8_t>(16, 0x7F));
    auto other = RawBlock(1, 1, 0, {1, 2, 3, 4});
    // All 40 pages use image 0 except page 17, which interrupts the run: sharing has to work for
    // pages that are not neighbours too.
    std::vector<size_t> imageOf(40, 0);
    imageOf[17] = 1;
    size_t size = 0;
    auto file = PagesFile({shared, other}, imageOf, &size);
    ASSERT_TRUE(Texture_LoadTXTR(file.data(), file.size(), 8, size));
    ASSERT_EQ(Texture_PageCount(), 40);
    EXPECT_EQ(UsedTextures(), 2);
    for (int32_t i = 0; i < 40; ++i)
    {
        if (i != 17)
            EXPECT_EQ(Texture_PageId(i), Texture_PageId(0)) << "page " << i;
    }
    EXPECT_NE(Texture_PageId(17), Texture_PageId(0));
    EXPECT_EQ(Texture_Info(Texture_PageId(0))->imageWidth, 2);
}

// The pixels of all page images, each image counted once, are held to a
// budget before anything is decoded.
struct SBudgetCase
{
    // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
    const char* label;
    std::vector<std::vector<uint8_t>> images;
    std::vector<size_t> imageOf;
    bool accepted;
};

class TextureBudget : public Textures, public ::testing::WithParamInterface<SBudgetCase>
{
};

TEST_P(TextureBudget, PagesAreHeldToAPixelBudget)
{
    const SBudgetCase& c = GetParam();
    size_t size = 0;
    auto file = PagesFile(c.images, c.imageOf, &size);
    std::string error;
    EXPECT_EQ(Texture_LoadTXTR(file.data(), file.size(), 8, size, &error), c.accepted) << error;
    if (c.accepted)
    {
        EXPECT_EQ(Texture_PageCount(), static_cast<int32_t>(c.imageOf.size()));
        // These PNG headers cannot be decoded, but each distinct image still takes one record, so
        // the count shows the sharing all the same.
        EXPECT_EQ(UsedTextures(), static_cast<int32_t>(c.images.size()));
        return;
    }
    EXPECT_NE(error.find("more than " + std::to_string(TEXTURE_PAGE_PIXEL_BUDGET) + " pixels"), std::string::npos)
        << error;
    EXPECT_EQ(UsedTextures(), 0) << "nothing is decoded before the check";
}

// One such image has 67108864 pixels. Two, 134217728 together, are accepted and three are refused.
const uint32_t kFull = 8192;

// The absurd sizes also guard the arithmetic. 2^20 x 2^20 is 2^40, whose low 32 bits are 0, and
// the largest PNG size squared leaves 1, so a 32-bit product would let both through.
INSTANTIATE_TEST_SUITE_P(
    Table, TextureBudget,
    ::testing::Values(
        SBudgetCase{"OneFullImageSharedByAThousandPages", {PngHeader(kFull, kFull)}, std::vector<size_t>(1000, 0),
                    true},
        SBudgetCase{"TwoFullImagesFillTheBudget", {PngHeader(kFull, kFull), PngHeader(kFull, kFull)}, {0, 1, 0, 1},
                    true},
        SBudgetCase{"ThreeFullImagesPassIt",
                    {PngHeader(kFull, kFull), PngHeader(kFull, kFull), PngHeader(kFull, kFull)},
                    {0, 1, 2},
                    false},
        SBudgetCase{"AnAbsurdImage", {PngHeader(0xFFFFFFFFu, 0xFFFFFFFFu)}, {0}, false},
        SBudgetCase{"AnAbsurdRawBlock", {RawBlock(1u << 20, 1u << 20, 0, {})}, {0, 0}, false}),
    [](const ::testing::TestParamInfo<SBudgetCase>& info) { return std::string(info.param.label); });

TEST_F(Textures, PageEntryWithZeroTargetWidthDrawsOnePixelWideAndKeepsIt)
{
    std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
    int32_t page = Texture_CreateFromPixels(16, 16, px.data(), px.size() * 4);
    // The seventh field, cw, is the target width, here 0 for a region 4 pixels wide. Drawing
    // writes the 1 back into the entry, so later draws see it as well.
    STexturePageEntry e{0, 0, 4, 4, 0, 0, 0, 4, 4, 4, static_cast<uint16_t>(page)};
    ASSERT_TRUE(TPE_Draw(&e, 10, 20));
    EXPECT_EQ(e.cw, 1);
    auto v = Drawn();
    // Page entries are drawn as two triangles, six vertices, whereas Texture_DrawExt below yields
    // four.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[1].x, 11.0f);
    EXPECT_EQ(v[2].y, 24.0f);
}

TEST_F(Textures, PartDrawInsideTheCroppedBorderMovesRightByTheCrop)
{
    std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
    int32_t page = Texture_CreateFromPixels(64, 64, px.data(), px.size() * 4);
    // Region 10 x 10 at (8, 8) on the page, offset (5, 5) in a 20 x 20 image.
    STexturePageEntry e{8, 8, 10, 10, 5, 5, 10, 10, 20, 20, static_cast<uint16_t>(page)};
    // The part covers columns 2 to 9 of the image, but stored pixels begin at column 5. Three
    // columns are lost on the left, 3 x 2 = 6 units, and five remain, 10 units wide. Vertically
    // the five empty rows above the region move the top to 105.
    ASSERT_TRUE(TPE_DrawPart(&e, 2, 0, 8, 20, 100, 100, 2.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0));
    auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 106.0f) << "moved right by 3 scaled by 2";
    EXPECT_EQ(v[0].y, 105.0f);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64.0f) << "the texture starts at the stored region's edge";
    EXPECT_EQ(v[1].x, 106.0f + 5.0f * 2.0f);
}

TEST_F(Textures, AnEmptyImageIsDrawnAsEightByEight)
{
    int32_t id = Texture_Wrap(nullptr, 0, 0);
    ASSERT_TRUE(Texture_DrawExt(id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0));
    // The substitute size is found in the record too, not just in the quad, and the texel size
    // follows from it as 1 / 8.
    EXPECT_EQ(Texture_Info(id)->imageWidth, 8);
    EXPECT_FLOAT_EQ(Texture_Info(id)->texelWidth, 0.125f);
    auto v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[2].x, 8.0f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
}

TEST_F(Textures, SmallRotationsAreIgnored)
{
    std::vector<uint32_t> px(32 * 32, 0xFFFFFFFFu);
    int32_t id = Texture_CreateFromPixels(32, 32, px.data(), px.size() * 4);
    Texture_DrawExt(id, 0, 0, 50, 50, 1, 1, 0.0009f, 0xFFFFFF, 1.0);
    auto v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    // Vertex 1 is the top right corner, 50 + 32 = 82. Even this tiny turn would shift its y by
    // about 0.0005, which the exact comparison would notice.
    EXPECT_EQ(v[1].x, 82.0f);
    EXPECT_EQ(v[1].y, 50.0f);
    Texture_DrawGeneral(id, 0, 0, 32, 32, 50, 50, 1, 1, 0.009f, 0xFF, 0xFF00, 0xFF0000, 0, 0.5);
    v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[1].y, 50.0f);
    // Colours are passed with red in the low byte, so 0xFF turns into 0xFF0000. Alpha 0.5 x 255 =
    // 127.5 is cut to 0x7F.
    EXPECT_EQ(v[0].colour, 0x7FFF0000u) << "corner colours in ARGB with the alpha byte";
    EXPECT_EQ(v[2].colour, 0x7F0000FFu);
}

TEST_F(Textures, TilingWithATileBelowOnePixelDrawsNothing)
{
    std::vector<uint32_t> px(4 * 4, 0xFFFFFFFFu);
    int32_t id = Texture_CreateFromPixels(4, 4, px.data(), px.size() * 4);
    // A tile is 4 x 0.2 = 0.8 units wide. The call still reports success, so true does not prove
    // that something was drawn.
    EXPECT_TRUE(Texture_DrawTiled(id, 0, 0, 0, 0, 0.2f, 1.0f, true, true, 0, 0, 640, 480, 0xFFFFFF, 1.0));
    GR_Batch_Flush();
    EXPECT_EQ(dev->Count("DrawPrimitive"), 0u);
}

TEST_F(Textures, TilingStartsLeftOfTheViewAndCoversIt)
{
    std::vector<uint32_t> px(32 * 32, 0xFFFFFFFFu);
    int32_t id = Texture_CreateFromPixels(32, 32, px.data(), px.size() * 4);
    // Tiling runs along x alone. From 10 it steps back one tile of 32 to -22, the last start left
    // of the view, and goes on until the tile at 74 reaches past 100.
    ASSERT_TRUE(Texture_DrawTiled(id, 0, 0, 10, 0, 1, 1, true, false, 0, 0, 100, 100, 0xFFFFFF, 1.0));
    GR_Batch_Flush();
    auto v = dev->drawnVertices;
    // Every tile is recorded as its own batch, so the number of entries is the number of columns.
    ASSERT_EQ(v.size(), 4u) << "columns at -22, 10, 42 and 74";
    const auto* first = reinterpret_cast<const SVertexPCT*>(v[0].data());
    EXPECT_EQ(first[0].x, -22.0f);
}
}  // namespace
