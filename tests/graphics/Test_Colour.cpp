// Draw colour and alpha, and the colour conversions.
#include <gtest/gtest.h>

#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Primitive/Graphics_Primitive.h"

namespace
{
// Leaves the draw state as start-up makes it, for the tests that follow.
class DrawColour : public ::testing::Test
{
protected:
    void SetUp() override { Draw_InitDefaults(); }
    void TearDown() override { Draw_InitDefaults(); }
};

TEST_F(DrawColour, AlphaIsAByteTruncatedAndClamped)
{
    // 0.5 * 255 = 127.5 becomes 127 and 0.999 * 255 = 254.7 becomes 254, so the fraction is cut
    // off and not rounded.
    struct
    {
        double in;
        int byte;
    } cases[] = {{0.5, 127}, {2.0, 255}, {-1.0, 0}, {1.0, 255}, {0.999, 254}};
    for (const auto& c : cases)
    {
        GR_SetAlpha(c.in);
        EXPECT_EQ(GR_GetAlphaByte(), c.byte) << c.in;
        EXPECT_EQ(GR_GetDrawColourARGB() >> 24, static_cast<uint32_t>(c.byte));
    }
    GR_SetAlpha(0.5);
    // Alpha is kept as the byte, so 0.5 reads back as about 0.498.
    EXPECT_FLOAT_EQ(GR_GetAlpha(), 127.0f / 255.0f);
}

TEST_F(DrawColour, ColourKeepsItsValueWhateverTheAlpha)
{
    EXPECT_EQ(GR_GetDrawColourARGB(), 0xFF000000u);  // opaque black at start
    // Script colours are 0xBBGGRR: blue 0x12, green 0x34, red 0x56. The draw colour reverses them
    // and puts alpha on top, where 0.25 * 255 = 63.75 is cut to 0x3F.
    GR_SetColour(0x123456);
    GR_SetAlpha(0.25);
    EXPECT_EQ(GR_GetColour() & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(GR_GetDrawColourARGB(), 0x3F563412u);
}

TEST(ColourConversions, HueSaturationValue)
{
    // Hue runs over a byte and not over degrees, so green lies at 255 / 3 = 85 and blue at 170.
    // Greys have no hue, and it is reported as 0.
    struct
    {
        uint32_t colour;
        int h, s, v;
    } cases[] = {{0x0000FF, 0, 255, 255}, {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255},
                 {0x000000, 0, 0, 0},     {0xFFFFFF, 0, 0, 255},     {0x808080, 0, 0, 128}};
    for (const auto& c : cases)
    {
        SColourHSV hsv = Colour_ToHSV(c.colour);
        EXPECT_EQ(hsv.h, c.h) << std::hex << c.colour;
        EXPECT_EQ(hsv.s, c.s) << std::hex << c.colour;
        EXPECT_EQ(hsv.v, c.v) << std::hex << c.colour;
    }
    EXPECT_EQ(Colour_FromHSV({0, 0, 255}), 0xFFFFFFu);
    EXPECT_EQ(Colour_FromHSV({0, 255, 255}), 0x0000FFu);
    // Only the green byte is compared, which leaves red and blue open.
    EXPECT_EQ(Colour_FromHSV({85, 255, 255}) & 0x00FF00u, 0x00FF00u);
}

TEST(ColourConversions, MergeRoundsHalvesToEven)
{
    // Each channel is 127.5 here and goes to 128, the even neighbour.
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);
    EXPECT_EQ(Colour_Merge(0x000001, 0x000002, 0.5), 0x000002u);  // 1.5 -> 2
    EXPECT_EQ(Colour_Merge(0x000002, 0x000003, 0.5), 0x000002u);  // 2.5 -> 2
    // Bits above the low byte of a channel must not spill into the next one: red 0x1FF gives 0xFF
    // and green stays 2.
    EXPECT_EQ(Colour_MakeRGB(0x1FF, 2, 3), 0x0302FFu);
    EXPECT_EQ(GR_ColourToARGB(0x0000FF, 0x80), 0x80FF0000u);
    EXPECT_EQ(GR_ReplaceAlpha(0x12345678u, 0xAB), 0xAB345678u);
}

TEST(Primitives, CirclePrecisionIsAMultipleOfFourFrom4To64)
{
    // Values go down to a multiple of 4 and are held to 4..64: 30 gives 28, 7 gives 4, and 0 is
    // raised to 4.
    struct
    {
        int in, out;
    } cases[] = {{7, 4}, {70, 64}, {30, 28}, {0, 4}, {24, 24}};
    for (const auto& c : cases)
    {
        GR_Draw_SetCirclePrecision(c.in);
        EXPECT_EQ(g_Primitive.circlePrecision, c.out) << c.in;
        // The table repeats its first entry at index circlePrecision, so a loop can close the
        // circle without wrapping its index. At 64 that takes 65 entries.
        EXPECT_FLOAT_EQ(g_Primitive.circleCos[c.out], g_Primitive.circleCos[0]);
    }
    GR_Draw_Init();
}
}  // namespace
