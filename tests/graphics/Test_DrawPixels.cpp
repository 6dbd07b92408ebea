// Sprites, primitives and screen saving drawn on the software renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GraphicsTestSupport.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
constexpr uint32_t kBlackClear = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;  // 0xAARRGGBB

class DrawPixels : public DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        Draw_InitDefaults();
        BeginFrame(kBlackClear);
    }
    void TearDownOnDevice() override
    {
        Draw_InitDefaults();
        // Sprites go before the textures, since their page entries refer to textures by id.
        Sprite_Free();
        for (int32_t id : m_Ids)
            Texture_Free(id);
    }
    // Columns [x0, x1) of row y that are `colour`, as a bit pattern check.
    static void ExpectRow(const std::vector<uint32_t>& s, int y, int from, int to, uint32_t inside, uint32_t outside)
    {
        // Looks two pixels past either end, so a run that is too wide fails as well as one that is
        // too short. With 114 and 123 it reads columns 112 to 124 and expects 114 to 122 to be
        // filled.
        for (int x = from - 2; x < to + 2; ++x)
            EXPECT_EQ(Pixel(s, x, y), (x >= from && x < to) ? inside : outside) << "x " << x << " y " << y;
    }
    // Each test adds the textures it makes here, and the teardown frees them even when an
    // assertion ends the test early.
    std::vector<int32_t> m_Ids;
};

// A 32 x 32 image cropped to a 9-pixel column at x 14: the page holds only
// the column, and the entry places it back.
TEST_F(DrawPixels, TrimmedPageEntryLandsOnItsOwnColumns)
{
    int32_t page = MakeTexture(16, 32, std::vector<uint32_t>(16 * 32, kRed));
    m_Ids.push_back(page);
    // The 9 x 32 piece at 0, 0 of the page belongs 14 columns into a 32 x 32 image. The texture id
    // is narrowed to 16 bits to fit the entry.
    STexturePageEntry entry{0, 0, 9, 32, 14, 0, 9, 32, 32, 32, static_cast<uint16_t>(page)};
    STexturePageEntry* entries[1] = {&entry};
    SSpriteChunkRecord r{"spr_column", 32, 32, 14, 22, 31, 0, true, false, true, 0, false, 0, 0, 1, entries, 0,
                         nullptr};
    const SSpriteChunkRecord* records[1] = {&r};
    ASSERT_TRUE(Sprite_Load(records, 1));
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);

    // With the origin still at 0, 0 the column starts at 100 + 14 = 114 and covers rows 50 to 81.
    s->DrawSimple(0, 100, 50);
    s->m_XOrigin = 16;
    s->m_YOrigin = 16;
    // Here x is 300 - 16 + 14 = 298 and y is 200 - 16 = 184, so the rows run to 215.
    s->Draw(0, 300, 200, 1, 1, 0, 0xFFFFFF, 1.0);  // origin 16, 16: columns 298 .. 306
    std::vector<uint32_t> screen = ReadScreen();
    // First, middle and last row of the sprite; the two checks after the loop look just above and
    // just below it.
    for (int y : {50, 65, 81})
        ExpectRow(screen, y, 114, 123, kRed, kBlackClear);
    EXPECT_EQ(Pixel(screen, 118, 49), kBlackClear);
    EXPECT_EQ(Pixel(screen, 118, 82), kBlackClear);
    for (int y : {184, 215})
        ExpectRow(screen, y, 298, 307, kRed, kBlackClear);
    EXPECT_EQ(Pixel(screen, 300, 183), kBlackClear);
    EXPECT_EQ(Pixel(screen, 300, 216), kBlackClear);
}

TEST_F(DrawPixels, FrameIndexWrapsBothWays)
{
    // Sized up front, because entries keeps pointers to its elements and a later reallocation
    // would leave them dangling.
    std::vector<STexturePageEntry> e(4);
    std::vector<STexturePageEntry*> entries;
    // Four different colours, so the colour read back tells which frame was drawn.
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int i = 0; i < 4; ++i)
    {
        int32_t page = MakeTexture(4, 4, std::vector<uint32_t>(16, colours[i]));
        m_Ids.push_back(page);
        e[static_cast<size_t>(i)] = STexturePageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<uint16_t>(page)};
        entries.push_back(&e[static_cast<size_t>(i)]);
    }
    SSpriteChunkRecord r{"spr_four", 4, 4, 0, 3, 3, 0, true, false, true, 0, false, 0, 0, 4, entries.data(), 0, nullptr};
    const SSpriteChunkRecord* records[1] = {&r};
    ASSERT_TRUE(Sprite_Load(records, 1));
    // With four frames, -1 wraps to the last one, 3, and 9 wraps to 9 - 8 = 1.
    Sprite_Data(0)->DrawSimple(-1, 10, 10);
    Sprite_Data(0)->DrawSimple(9, 20, 10);
    std::vector<uint32_t> screen = ReadScreen();
    EXPECT_EQ(Pixel(screen, 11, 11), colours[3]);
    EXPECT_EQ(Pixel(screen, 21, 11), colours[1]);
}

TEST_F(DrawPixels, FilledAndOutlinedRectangles)
{
    GR_SetColour(0x0000FF);  // red as 0xBBGGRR
    GR_Draw_Rectangle(20, 20, 10, 10, false);  // corners given the other way round
    GR_Draw_Rectangle(30, 10, 40, 20, true);
    std::vector<uint32_t> s = ReadScreen();
    // Filled: pixels 10 .. 20 both ways.
    for (int y : {10, 15, 20})
        ExpectRow(s, y, 10, 21, kRed, kBlackClear);
    EXPECT_EQ(Pixel(s, 15, 9), kBlackClear);
    EXPECT_EQ(Pixel(s, 15, 21), kBlackClear);
    // Outline: the border rows and columns, corners included, nothing inside.
    ExpectRow(s, 10, 30, 41, kRed, kBlackClear);
    // The second corner belongs to the outline, so columns 30 to 40 are lit and the exclusive end
    // is 41.
    ExpectRow(s, 20, 30, 41, kRed, kBlackClear);
    // Rows 10 and 20 are solid and were checked above; in between only columns 30 and 40 may be
    // lit, with column 35 standing for the inside.
    for (int y = 11; y < 20; ++y)
    {
        EXPECT_EQ(Pixel(s, 30, y), kRed) << y;
        EXPECT_EQ(Pixel(s, 40, y), kRed) << y;
        EXPECT_EQ(Pixel(s, 35, y), kBlackClear) << y;
    }
    EXPECT_EQ(Pixel(s, 35, 9), kBlackClear);
    EXPECT_EQ(Pixel(s, 35, 21), kBlackClear);
}

TEST_F(DrawPixels, LinesAndPointsLandOnThePixelsTheyName)
{
    GR_SetColour(0xFFFFFF);
    GR_Draw_Point(5, 7);
    GR_Draw_Line(50, 60, 59, 60);
    std::vector<uint32_t> s = ReadScreen();
    EXPECT_EQ(Pixel(s, 5, 7), 0xFFFFFFFFu);
    // The diagonal neighbour must stay dark, so a point that spreads over or shifts to the next
    // pixel is caught.
    EXPECT_EQ(Pixel(s, 6, 8), kBlackClear);
    // The line runs along row 60, not between rows.
    for (int x = 52; x < 58; ++x)
    {
        // Only columns 52 to 57 of a line from 50 to 59 are read, so the test does not settle
        // which end pixels are lit.
        EXPECT_EQ(Pixel(s, x, 60), 0xFFFFFFFFu) << x;
        EXPECT_EQ(Pixel(s, x, 59), kBlackClear) << x;
        EXPECT_EQ(Pixel(s, x, 61), kBlackClear) << x;
    }
}

TEST_F(DrawPixels, ScreenSavedAsPngReadsBackTheSamePixels)
{
    testsupport::TempDir dir;
    // The picture is written under a bare file name, so the save directory points at the temporary
    // one it is read back from.
    LoadSave_SetSaveDirectory(dir.Path().c_str());
    GR_SetColour(0x00FF00);
    GR_Draw_Rectangle(0, 0, 7, 3, false);
    GR_SetColour(0xFF0000);
    // Both corners are filled, so the first box covers columns 0 to 7 and this one 8 to 15;
    // together they fill the 16 x 4 block with no gap.
    GR_Draw_Rectangle(8, 0, 15, 3, false);
    int32_t w = 16, h = 4;
    // Width and height go in as the wanted size and are passed by address, so they are checked
    // again before 64 words are copied from the block.
    uint32_t* block = GR_Screen_ReadPixels(640, 480, 0, 0, &w, &h);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 4);
    std::vector<uint32_t> original(block, block + 64);
    // PNG rows are R, G, B, A: swap the first and third bytes of each word.
    std::vector<uint8_t> rgba(64 * 4);
    for (size_t i = 0; i < 64; ++i)
    {
        uint32_t c = block[i];
        // A blue pixel 0xFF0000FF becomes the bytes 0, 0, 255, 255. Shifting the word keeps this
        // independent of the machine's byte order.
        rgba[4 * i] = static_cast<uint8_t>(c >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(c);
        rgba[4 * i + 3] = static_cast<uint8_t>(c >> 24);
    }
    // Both copies have been taken by now; nothing below reads the block.
    MEM_FREE(block);
    ASSERT_TRUE(write_png_file("shot.png", rgba.data(), 16, 4));
    std::string bytes = testsupport::ReadFile(dir / "shot.png");
    int32_t rw = 0, rh = 0;
    uint8_t* back = PNG_Decode(bytes.data(), bytes.size(), &rw, &rh, false);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(rw, 16);
    ASSERT_EQ(rh, 4);
    std::vector<uint32_t> read(64);
    std::memcpy(read.data(), back, 64 * 4);
    // The decoded image belongs to the decoder, so it is copied out before this call releases it.
    PNG_Free();
    EXPECT_EQ(read, original);
    EXPECT_EQ(original[0], 0xFF00FF00u);
    // Index 8 is the first pixel of the second box. Its colour 0xFF0000 is blue as 0xBBGGRR, which
    // reads back as 0xFF0000FF.
    EXPECT_EQ(original[8], 0xFF0000FFu);
}
}  // namespace
