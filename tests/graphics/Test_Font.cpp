// Fonts: measuring, page-font and TrueType glyphs drawn on the software
// renderer, sprite fonts and the glyph cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "GraphicsTestSupport.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Font/Font.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
constexpr uint32_t kBlackClear = 0xFF000000u;
// The TrueType tests are skipped on a machine without this file.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Fonts : public DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        Font_Init();
        BeginFrame(kBlackClear);
    }
    void TearDownOnDevice() override
    {
        // Fonts end first, as a sprite font is built on a sprite; sprites follow, and the textures
        // beneath both go last.
        Font_End();
        Sprite_Free();
        for (int32_t id : m_Ids)
            Texture_Free(id);
    }
    // A game-data font: 'A' a red 3 x 4 box at (1, 1) of its page, 'B' at
    // (6, 1); the rest of the page is transparent.
    CFontTQ* PageFont()
    {
        std::vector<uint32_t> px(16 * 8, 0);
        for (int y = 1; y < 5; ++y)
            for (int x = 1; x < 4; ++x)
                px[static_cast<size_t>(y) * 16 + x] = 0xFFFF0000u;
        int32_t page = MakeTexture(16, 8, px);
        m_Ids.push_back(page);
        m_Entry = STexturePageEntry{0, 0, 16, 8, 0, 0, 16, 8, 16, 8, static_cast<uint16_t>(page)};
        // One word packs three values: the first character 32 in the low 16 bits, the character
        // set 1 in the next byte and 3 in the top byte, which the font reports as anti-alias level
        // 2.
        SFontChunkRecord r{"fnt_page", "Page Sans", 12, false, false, 32 | 1u << 16 | 3u << 24, 127, &m_Entry, 1, 1,
                           {}};
        // After the character come its x, y, width and height on the page, then the shift: 7 for
        // 'A' and 8 for 'B'.
        r.glyphs.push_back({'A', 1, 1, 3, 4, 7, 0, {}});
        // The page is left transparent where 'B' lies, so this glyph is good for measuring but
        // would draw nothing visible.
        r.glyphs.push_back({'B', 6, 1, 3, 4, 8, 0, {}});
        const SFontChunkRecord* records[1] = {&r};
        Font_Load(records, 1, nullptr);
        return Font_Data(0);
    }
    // Kept in the fixture and not in PageFont, so the pointer given to the font record stays valid
    // after that function returns.
    STexturePageEntry m_Entry{};
    std::vector<int32_t> m_Ids;
};

TEST_F(Fonts, PageFontMeasuresByShiftsAndDrawsItsGlyphRectangle)
{
    CFontTQ* f = PageFont();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->m_CharSet, 1);
    EXPECT_EQ(f->m_AntiAlias, 2);
    // The shifts add up, 7 + 8 = 15; the glyphs' drawn width of 3 plays no part.
    EXPECT_EQ(f->TextWidth(u"AB"), 15);
    f->m_XScale = 3;
    EXPECT_EQ(f->TextWidth(u"AB"), 15);  // no scale in measuring
    f->m_XScale = 1;
    // The missing 'z' takes the 7 of 'A', so the sum is 7 + 7 + 8 = 22.
    EXPECT_EQ(f->TextWidth(u"AzB"), 22);  // a missing character counts the lowest glyph's shift
    // Empty text still has the height of a line, here the 4 rows of the glyphs.
    EXPECT_EQ(f->TextHeight(u""), 4);

    f->DrawText(200, 100, u"A", 0xFFFFFF, 1.0);
    f->DrawText(300, 100, u"zA", 0xFFFFFF, 1.0);  // 'z' draws nothing and does not move the pen
    std::vector<uint32_t> s = ReadScreen();
    // The area read is larger than the 3 x 4 glyph on every side, so stray pixels around it fail
    // too.
    for (int y = 99; y <= 104; ++y)
        for (int x = 198; x <= 204; ++x)
        {
            bool inside = x >= 200 && x < 203 && y >= 100 && y < 104;
            EXPECT_EQ(Pixel(s, x, y), inside ? 0xFFFF0000u : kBlackClear) << x << "," << y;
        }
    // Measuring counts 7 for a missing character but drawing does not move for it, so 'A' still
    // starts at column 300 and not 307.
    EXPECT_EQ(Pixel(s, 300, 100), 0xFFFF0000u);
    EXPECT_EQ(Pixel(s, 302, 103), 0xFFFF0000u);
}

TEST_F(Fonts, SpriteFontGetsASpaceAsWideAsItsWidestGlyph)
{
    // Three 8 x 8 frames side by side make a strip of 24 x 8, all opaque white.
    std::vector<uint32_t> px(3 * 8 * 8, 0xFFFFFFFFu);
    int32_t sprite = Sprite_AddEmpty();
    SSpriteLoadOptions o;
    o.frames = 3;
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(px.data(), 24, 8, o));
    int32_t font = Font_AddSpriteExt(sprite, "ABC", false, 2);
    CFontTQ* f = Font_Data(font);
    // The three characters take the three frames, and the space that the string does not name is
    // added as a fourth glyph. It sorts first, so it is at index 0.
    ASSERT_EQ(f->m_Glyphs.size(), 4u);
    EXPECT_EQ(f->m_Glyphs[0]->character, ' ');
    // The widest frame is 8 and the separation passed above is 2, which makes 10. Three such
    // shifts give the 30 measured below.
    EXPECT_EQ(f->m_Glyphs[0]->shift, 10);
    EXPECT_EQ(f->GetFirst(), ' ');
    EXPECT_EQ(f->TextWidth(u"A B"), 30);
    EXPECT_STREQ(Font_Name(font), ("__newfont" + std::to_string(font)).c_str());
}

TEST_F(Fonts, MissingTrueTypeFileGivesAFontThatDrawsNothing)
{
    ::testing::internal::CaptureStdout();
    int32_t font = Font_Add("no_such_font.ttf", 12, false, false, -5, 300);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("FreeType :: unable to find font file no_such_font.ttf"), std::string::npos);
    CFontTQ* f = Font_Data(font);
    ASSERT_NE(f, nullptr);
    // The range asked for was -5 to 300 and is held to 0 to 255.
    EXPECT_EQ(f->GetFirst(), 0);
    EXPECT_EQ(f->GetLast(), 255);
    // The failed load still yields a usable font index, so measuring and drawing have to cope with
    // a font that has no glyphs.
    EXPECT_EQ(f->TextWidth(u"Hello"), 0);
    f->DrawText(10, 10, u"Hello", 0xFFFFFF, 1);
    std::vector<uint32_t> s = ReadScreen();
    EXPECT_EQ(Pixel(s, 12, 15), kBlackClear);
}

class TrueType : public Fonts
{
protected:
    void SetUp() override
    {
        Fonts::SetUp();
        // A skip in the base SetUp only returns from that function, so it must be checked here
        // before going on to use the device.
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << kDejaVu << " is missing (fonts-dejavu-core)";
        // The face is copied to a directory of the test's own, which then becomes the program
        // directory, so Font_Add can find it by its bare name.
        std::filesystem::copy_file(kDejaVu, m_Dir / "face.ttf");
        LoadSave_SetProgramDirectory(m_Dir.Path().c_str());
        LoadSave_SetSaveDirectory((m_Dir / "save").c_str());
    }
    testsupport::TempDir m_Dir;
};

TEST_F(TrueType, GlyphsAreMeasuredRenderedAndDrawnWhite)
{
    int32_t font = Font_Add("face.ttf", 32, false, false, 32, 127);
    CFontTQ* f = Font_Data(font);
    ASSERT_NE(f, nullptr);
    // The range 32 to 127 names only 96 characters, so the font lists more glyphs than were asked
    // for.
    ASSERT_GT(f->m_Glyphs.size(), 100u);
    EXPECT_EQ(f->m_TexelOffset, 0.0f);
    SFontGlyph* i = f->FindGlyph('I');
    ASSERT_NE(i, nullptr);
    EXPECT_NE(i->x, -1);  // looked up, so rendered into a cell
    int32_t w = f->TextWidth(u"II");
    EXPECT_EQ(w, 2 * i->shift);
    f->DrawText(100, 100, u"I", 0xFFFFFF, 1.0);
    std::vector<uint32_t> s = ReadScreen();
    // The stem of an I: a column of white somewhere inside its box.
    int lit = 0;
    // Only fully white pixels count; the softer edges of an anti-aliased stem do not add to the
    // total.
    for (int y = 100; y < 100 + f->m_LineHeight; ++y)
        for (int x = 100; x < 100 + i->shift; ++x)
            lit += (Pixel(s, x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(Pixel(s, 100 + i->shift + 2, 110), kBlackClear);
}

TEST_F(TrueType, TheCellRenderedLongestAgoIsTakenOver)
{
    int32_t font = Font_Add("face.ttf", 12, false, false, 32, 127);
    CFontTQ* f = Font_Data(font);
    const CFontGlyphCache& c = f->m_Cache;
    ASSERT_GT(c.cellCount, 0);
    // Each cell takes its size plus 2 pixels, out of a 512 texture less 4, and partial cells are
    // dropped on each axis. If cells were 14 x 14, 508 / 16 gives 31 a side and 961 cells.
    EXPECT_EQ(c.cellCount, ((512 - 4) / (c.cellWidth + 2)) * ((512 - 4) / (c.cellHeight + 2)));
    // The tail has to be noted before the first lookup, since rendering a glyph changes the order
    // of the cells.
    SGlyphCacheCell* last = c.tail;
    SFontGlyph* first = f->FindGlyph('a');
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, last->x);  // the first glyph goes to the last cell made
    EXPECT_EQ(first->y, last->y);
    int32_t rendered = 0;
    for (SFontGlyph* g : f->m_Glyphs)
    {
        // Stops one short of the cell count because 'a' already holds a cell; together they fill
        // the cache exactly.
        if (rendered == c.cellCount - 1)
            break;
        if (g != first && g->x == -1 && g->y == -1)
        {
            // Called for its side effect: looking a glyph up renders it into a cell.
            f->FindGlyph(g->character);
            ++rendered;
        }
    }
    // Fails if the font has too few glyphs to fill the cache, as the next lookup would then have
    // no need to take over a cell.
    ASSERT_EQ(rendered, c.cellCount - 1);
    EXPECT_NE(first->x, -1);  // every cell used once: still cached
    for (SFontGlyph* g : f->m_Glyphs)
        if (g->x == -1 && g->y == -1)
        {
            // Exactly one more glyph than there are cells, so one cached glyph must give way.
            f->FindGlyph(g->character);
            break;
        }
    EXPECT_EQ(first->x, -1);  // one more: 'a' was rendered longest ago
    // A glyph that lost its cell is rendered again on its next lookup.
    f->FindGlyph('a');
    EXPECT_NE(first->x, -1);
}
}  // namespace
