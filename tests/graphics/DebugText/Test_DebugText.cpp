// Text in the debug font on the software renderer: the tab stops and the
// bytes without a glyph.
#include <gtest/gtest.h>

#include "../GraphicsTestSupport.h"
#include "graphics/DebugText/DebugText.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Text/Text_BuiltinFont.h"

namespace debugtexttest
{
using namespace gfxtest;

constexpr uint32_t kClear = 0xFF000000u;  // 0xAABBGGRR black
constexpr uint32_t kBlack = 0xFF000000u;  // 0xAARRGGBB

class DebugTextTest : public DeviceTest
{
protected:
    // The first column in rows [y0, y1) whose pixel is not black; -1 when none.
    static int FirstLit(const std::vector<uint32_t>& s, int y0, int y1, int x0 = 0)
    {
        for (int x = x0; x < 640; ++x)
            for (int y = y0; y < y1; ++y)
                if (Pixel(s, x, y) != kBlack)
                    return x;
        return -1;
    }
};

TEST_F(DebugTextTest, TabsMoveThePenToMultiplesOf64)
{
    struct SCase
    {
        const char* text;
        int from;  // where the last glyph starts
    };
    // A tab at a stop stays there; bytes without a glyph draw nothing and
    // leave the pen where it is.
    const SCase cases[] = {{"A", 0},          {"\tA", 0},           {"AB\tA", 64},
                           {"A\t\tA", 64},    {"A\t\x01\x90\tA", 64}, {"AB\t\x7f\tA", 128}};
    for (const SCase& c : cases)
    {
        BeginFrame(kClear);
        DebugText_BeginDraw();
        DebugText_Draw(0, 40, 1, 1, 0xFFFFFFFFu, c.text, 100);
        DebugText_EndDraw();
        auto s = ReadScreen();
        const int last = FirstLit(s, 40, 60, c.from > 0 ? c.from - 8 : 0);
        const uint8_t* glyph = BuiltinFont_Records() + ('A' - 32) * 4;
        EXPECT_GE(last, c.from) << c.text;
        EXPECT_LT(last, c.from + glyph[2]) << c.text;
        EndFrame();
    }
}
}  // namespace debugtexttest
