// Text layout with a font whose every character is one unit wide, and text
// drawn with the built-in font on the software renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GraphicsTestSupport.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Font/Font.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/Text/Text_BuiltinFont.h"

namespace
{
// Keeps the low byte of each unit, which is enough for the ASCII text used here. The input must
// end in a zero and must not be null.
std::string Narrow(const char16_t* s)
{
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

// Copies the lines out of the linked list so that they can be compared as a whole, and checks on
// the way that the list's own count agrees with the nodes reached from its head.
std::vector<std::string> Lines(const char* text, int32_t width)
{
    TStringList list;
    Text_SplitLines(text, width, list);
    std::vector<std::string> out;
    for (TStringList::Node* n = list.head; n; n = n->next)
        out.push_back(Narrow(n->text));
    EXPECT_EQ(static_cast<size_t>(list.count), out.size());
    return out;
}

// Font 0: characters 10 .. 126 one unit wide, lines 10 high.
class TextLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Record.name = "fnt_unit";
        m_Record.displayName = nullptr;
        m_Record.size = 10;
        m_Record.bold = m_Record.italic = false;
        m_Record.rangeWord = 10;
        m_Record.last = 126;
        m_Record.entry = nullptr;
        m_Record.xScale = m_Record.yScale = 1;
        // Every character from 10 to 126 gets a glyph, line feed and carriage return included. A
        // line's width in units is thus its number of characters, and the widths in the cases can
        // be counted by hand.
        for (uint16_t c = 10; c <= 126; ++c)
        {
            SFontGlyph g;
            g.character = c;
            g.width = 1;
            g.height = 10;
            g.shift = 1;
            m_Record.glyphs.push_back(g);
        }
        const SFontChunkRecord* records[1] = {&m_Record};
        ASSERT_TRUE(Font_Load(records, 1, nullptr));
        // The font has to be loaded first: selecting an index without a font stores -1, as
        // FontAndAlignmentSettings shows.
        Text_SetFont(0);
        Text_SetHAlign(0);
        Text_SetVAlign(0);
    }
    void TearDown() override
    {
        // Font and alignment are global settings, so the selection is dropped along with the font
        // for the sake of later tests.
        Text_SetFont(-1);
        Font_Load(nullptr, 0, nullptr);
        Text_End();
    }
    SFontChunkRecord m_Record;
};

TEST_F(TextLayout, SplittingCases)
{
    struct Case
    {
        const char* text;
        int32_t width;
        std::vector<std::string> lines;
    };
    // Width -1 turns wrapping off; then carriage return and line feed each end a line, which
    // leaves an empty one between them. A word wider than the limit stays whole on its own line.
    // Spaces at the end of a line go, but those left after a break can lead the next, as in "
    // world". Width 0 yields no lines at all.
    const Case cases[] = {
        {"a#b", -1, {"a", "b"}},
        {"a\\#b", -1, {"a#b"}},
        {"a##b", -1, {"a", "", "b"}},
        {"a\r\nb", -1, {"a", "", "b"}},
        {"a\r\nb", 100, {"a", "\nb"}},  // wrapping breaks at carriage returns only
        {"a#b", 100, {"a", "b"}},
        {"hello world foo", 7, {"hello", "world", "foo"}},
        {"x  yyyyyyy z", 3, {"x", "yyyyyyy", "z"}},
        {"hello   world", 5, {"hello", "  world"}},
        {"ab   ", 10, {"ab"}},
        {"abc def", 0, {}},
        {"ab cd", 2, {"ab", "cd"}},
        {"abc", 3, {"abc"}},
        {"", -1, {}},
        {nullptr, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.width), c.lines) << (c.text ? c.text : "(null)") << " width " << c.width;
}

TEST_F(TextLayout, MeasuringCases)
{
    struct Case
    {
        const char* text;
        int32_t separation, width;
        int32_t stringWidth, stringHeight;
    };
    // Separation -1 stands for the line height of 10. Several lines measure one separation per
    // step plus the last line's height, so two lines at 4 give 4 + 10 = 14. Empty and null text
    // measure 1 x 1, not 0. The width is that of the longest line after wrapping.
    const Case cases[] = {
        {"", -1, -1, 1, 1},
        {nullptr, -1, -1, 1, 1},
        {"abc", 50, -1, 3, 10},  // one line: the line height, whatever the separation
        {"a##b", -1, -1, 1, 30},
        {"ab#abcd", 4, -1, 4, 14},
        {"hello world foo", -1, 7, 5, 30},
        {"a\\#b", -1, -1, 3, 10},
    };
    for (const Case& c : cases)
    {
        const char* name = c.text ? c.text : "(null)";
        EXPECT_EQ(Text_StringWidth(c.text, c.separation, c.width), c.stringWidth) << name;
        EXPECT_EQ(Text_StringHeight(c.text, c.separation, c.width), c.stringHeight) << name;
    }
}

TEST_F(TextLayout, CallerTextIsNotRewritten)
{
    // A writable array, so that splitting in place would succeed and be caught by the comparison.
    // The escaped # does not break the line, which leaves two lines and a height of 20.
    char text[] = "a#b\\#c";
    EXPECT_EQ(Text_StringHeight(text, -1, -1), 20);
    EXPECT_STREQ(text, "a#b\\#c");
}

TEST_F(TextLayout, FontAndAlignmentSettings)
{
    EXPECT_EQ(Text_GetFont(), 0);
    EXPECT_EQ(Text_ActiveFont(), Font_Data(0));
    // A deleted font falls back to the built-in one; the index stays.
    ASSERT_TRUE(Font_Delete(0));
    EXPECT_EQ(Text_GetFont(), 0);
    CFontTQ* builtin = Text_ActiveFont();
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->CharShift('A'), 6);
    EXPECT_EQ(Text_StringWidth("AB#C", -1, -1), 12);
    EXPECT_EQ(Text_StringHeight("AB#C", -1, -1), 18);
    // No font has index 7, so -1 is stored. This differs from deleting the selected font, which
    // leaves the index alone.
    Text_SetFont(7);
    EXPECT_EQ(Text_GetFont(), -1);

    struct Case
    {
        int32_t value, stored;
    };
    // Values outside 0 to 2 are stored as 0; they are not clamped to the nearest end, or 3 would
    // become 2.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 0}})
    {
        Text_SetHAlign(c.value);
        Text_SetVAlign(c.value);
        EXPECT_EQ(Text_GetHAlign(), c.stored) << c.value;
        EXPECT_EQ(Text_GetVAlign(), c.stored) << c.value;
    }
}

// The built-in font drawn: glyph cells of 6 x 9 with the 5 x 7 face one
// row down.
class TextDraw : public gfxtest::DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        Draw_InitDefaults();
        Text_SetFont(-1);
        Text_SetHAlign(0);
        Text_SetVAlign(0);
        gfxtest::BeginFrame(0xFF000000u);
    }
    void TearDownOnDevice() override
    {
        Text_SetHAlign(0);
        Text_SetVAlign(0);
        Draw_InitDefaults();
        Text_End();
    }
    // The 'H' face: columns 0 and 4 on every row, the bar on row 3.
    static bool HBit(int col, int row) { return col == 0 || col == 4 || (row == 3 && col < 5); }
    // Checks the 5 x 7 face and a border one pixel wide around it, so a glyph that is too large or
    // shifted fails as well. The extra 1 in y skips the blank row at the top of the cell.
    void ExpectH(const std::vector<uint32_t>& s, int x, int y, uint32_t colour, const char* what)
    {
        for (int row = -1; row < 8; ++row)
            for (int col = -1; col < 6; ++col)
            {
                // The range tests must come before HBit, which answers true for column -1 on row 3
                // and for column 0 on any row.
                bool on = row >= 0 && row < 7 && col >= 0 && col < 5 && HBit(col, row);
                EXPECT_EQ(gfxtest::Pixel(s, x + col, y + 1 + row), on ? colour : 0xFF000000u)
                    << what << ": column " << col << " row " << row;
            }
    }
};

TEST_F(TextDraw, AlignedLinesInPixels)
{
    // Colours are given with red in the low byte, while the screen is read back as ARGB: 0x0000FF
    // here is 0xFFFF0000 in the checks below.
    GR_SetColour(0x0000FF);  // red
    Text_Draw(10, 10, "H", -1, -1);
    Text_SetHAlign(1);
    Text_Draw(100, 10, "HH", -1, -1);  // 12 wide: starts at 94
    Text_SetHAlign(2);
    Text_SetVAlign(2);
    // The right edge gives 200 - 6 = 194. The block is 2 x 9 = 18 high, so its lines start at 82
    // and 91.
    Text_Draw(200, 100, "H#H", -1, -1);  // two lines of 9 above y 100, right edge at 200
    Text_SetHAlign(0);
    Text_SetVAlign(1);
    // Centring a single line uses the separation: 100 - 10 = 90. Half the line height of 9 would
    // put it near 96.
    Text_Draw(300, 100, "H", 20, -1);  // middle: up by 20 / 2
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    ExpectH(s, 10, 10, 0xFFFF0000u, "plain");
    ExpectH(s, 94, 10, 0xFFFF0000u, "centred, first");
    ExpectH(s, 100, 10, 0xFFFF0000u, "centred, second");
    ExpectH(s, 194, 82, 0xFFFF0000u, "bottom right, first line");
    ExpectH(s, 194, 91, 0xFFFF0000u, "bottom right, second line");
    ExpectH(s, 300, 90, 0xFFFF0000u, "middle");
}

TEST_F(TextDraw, ColourAndTransformedText)
{
    // Four equal corner colours leave no gradient, so each lit pixel can be compared with one
    // value.
    Text_DrawColour(10, 10, "H", -1, -1, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 1.0);
    Text_DrawTransformed(50, 50, "I", -1, -1, 2, 2, 0);
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    ExpectH(s, 10, 10, 0xFF00FF00u, "colour");
    GR_SetColour(0xFF0000);  // blue
    // Covers the first "I" at the same place and scale, so the pixels read below are the blue
    // ones.
    Text_DrawTransformed(50, 50, "I", -1, -1, 2, 2, 0);
    // Rotated by 90 degrees: successive lines move to the right.
    Text_DrawTransformed(200, 100, "I#I", -1, -1, 1, 1, 90);
    s = gfxtest::ReadScreen();
    // 'I' scaled by 2: its stem (column 2) covers x 54..55 on y 52..65.
    for (int y : {56, 58, 61})
    {
        // These rows lie in the middle of the scaled face, clear of its top and bottom rows. The
        // pixels at 53 and 56 show that the stem is exactly two wide.
        EXPECT_EQ(gfxtest::Pixel(s, 54, y), 0xFF0000FFu) << y;
        EXPECT_EQ(gfxtest::Pixel(s, 55, y), 0xFF0000FFu) << y;
        EXPECT_EQ(gfxtest::Pixel(s, 53, y), 0xFF000000u) << y;
        EXPECT_EQ(gfxtest::Pixel(s, 56, y), 0xFF000000u) << y;
    }
    // The blank cell row is scaled too and covers y 50 and 51; y 66 is the first row below the
    // face.
    EXPECT_EQ(gfxtest::Pixel(s, 54, 50), 0xFF000000u);
    EXPECT_EQ(gfxtest::Pixel(s, 54, 66), 0xFF000000u);
    // The rotated lines: the second starts one line step (9) to the right.
    int first = 0, second = 0;
    // Counts blue pixels on both sides of x 209, one line step of 9 from the origin at 200. Both
    // lines hold the same letter, so the counts must match, and the check for more than zero keeps
    // two empty halves from passing.
    for (int x = 190; x < 230; ++x)
        for (int y = 80; y < 110; ++y)
            if (gfxtest::Pixel(s, x, y) == 0xFF0000FFu)
                (x < 209 ? first : second) += 1;
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, second);
}
}  // namespace
