// The debug overlay on the software renderer: bars, ticks, the debug font's
// tab stops, the panel band, and the taps that open and close the panel.
#include <gtest/gtest.h>

#include "../GraphicsTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/DebugOverlay/DebugOverlay.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Text/Text_BuiltinFont.h"

using namespace gfxtest;

namespace
{
constexpr uint32_t kClear = 0xFF000000u;  // 0xAABBGGRR black
constexpr uint32_t kBlack = 0xFF000000u;  // 0xAARRGGBB
constexpr uint32_t kWhite = 0xFFFFFFFFu;

struct SOverlayFake
{
    uint32_t flags = 0;
    bool paused = false, tap = false;
    int32_t mouseX = 0, mouseY = 0;
};
SOverlayFake g_Fake;

class DebugOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = DebugOverlay_Host();
        g_Fake = SOverlayFake{};
        SDebugOverlayHost& h = DebugOverlay_Host();
        h = SDebugOverlayHost{};
        h.flags = &g_Fake.flags;
        h.paused = [] { return g_Fake.paused; };
        h.tapped = [] { return g_Fake.tap; };
        h.mouseWindow = [](int32_t* x, int32_t* y) { *x = g_Fake.mouseX, *y = g_Fake.mouseY; };
        DebugOverlay_Taps() = STapMatcher{};
        std::string why;
        if (!EnsureDevice(&why))
            GTEST_SKIP() << "No OpenGL 3.3 context: " << why;
        BeginFrame(kClear);
    }
    void TearDown() override
    {
        if (g_DeviceState.inFrame)
            EndFrame();
        DebugOverlay_Host() = m_Saved;
    }
    // The first column in rows [y0, y1) whose pixel is not black; -1 when none.
    static int FirstLit(const std::vector<uint32_t>& s, int y0, int y1, int x0 = 0)
    {
        for (int x = x0; x < 640; ++x)
            for (int y = y0; y < y1; ++y)
                if (Pixel(s, x, y) != kBlack)
                    return x;
        return -1;
    }
    std::vector<uint32_t> Draw(void (*draw)())
    {
        DebugOverlay_BeginDraw();
        draw();
        DebugOverlay_EndDraw();
        return ReadScreen();
    }
    SDebugOverlayHost m_Saved;
};

const uint64_t kStart = 5000000;
const SOverlayBar kBars[] = {
    {kStart, kStart + 33333, 0xFF0000FFu},         // red, to half the width
    {kStart + 16667, kStart + 20000, 0xFF00FF00u},  // green, drawn over it
};

TEST_F(DebugOverlayTest, BarsSpanTheirTimesAndTicksMarkQuarters)
{
    auto s = Draw([] { DebugOverlay_DrawTimingBars(kBars, 2, kStart); });
    // 66666.664 microseconds fill 640 pixels: 33333 end at 320, 16667 start at 160.
    EXPECT_EQ(Pixel(s, 100, 15), 0xFFFF0000u);
    EXPECT_EQ(Pixel(s, 318, 15), 0xFFFF0000u);
    EXPECT_EQ(Pixel(s, 322, 15), kBlack);
    EXPECT_EQ(Pixel(s, 170, 15), 0xFF00FF00u);
    EXPECT_EQ(Pixel(s, 100, 9), kBlack);   // bars from y 10 to 20
    EXPECT_EQ(Pixel(s, 100, 21), kBlack);
    for (int x : {0, 160, 320, 480})
    {
        // Ticks from y 8 to 20, one pixel wide; the view's shift of 1/w
        // puts a line on a whole x into the column left of it.
        EXPECT_EQ(Pixel(s, x == 0 ? 639 : x - 1, 9), kWhite) << x;
        EXPECT_EQ(Pixel(s, x + 1, 9), kBlack) << x;
        EXPECT_EQ(Pixel(s, x == 0 ? 637 : x - 2, 9), kBlack) << x;
    }
    EXPECT_EQ(Pixel(s, 159, 7), kBlack);
}

TEST_F(DebugOverlayTest, NoBarsWhilePaused)
{
    g_Fake.paused = true;
    auto s = Draw([] { DebugOverlay_DrawTimingBars(kBars, 2, kStart); });
    EXPECT_EQ(FirstLit(s, 0, 30), -1);
}

TEST_F(DebugOverlayTest, TabsMoveThePenToMultiplesOf64)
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
        DebugOverlay_BeginDraw();
        DebugOverlay_DrawText(0, 40, 1, 1, 0xFFFFFFFFu, c.text, 100);
        DebugOverlay_EndDraw();
        auto s = ReadScreen();
        const int last = FirstLit(s, 40, 60, c.from > 0 ? c.from - 8 : 0);
        const uint8_t* glyph = BuiltinFont_Records() + ('A' - 32) * 4;
        EXPECT_GE(last, c.from) << c.text;
        EXPECT_LT(last, c.from + glyph[2]) << c.text;
        EndFrame();
    }
}

TEST_F(DebugOverlayTest, FrameRateTextIsOutlinedWhiteAtTheTopLeft)
{
    g_Fake.flags = DEBUG_OVERLAY_FPS;
    DebugOverlay_EndFrame(kBars, 2, kStart, 60);
    auto s = ReadScreen();
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            white += Pixel(s, x, y) == kWhite;
    EXPECT_GT(white, 10);
    g_Fake.flags = 0;
    BeginFrame(kClear);
    DebugOverlay_EndFrame(kBars, 2, kStart, 60);
    EXPECT_EQ(FirstLit(ReadScreen(), 0, 100), -1);
}

TEST_F(DebugOverlayTest, PanelDarkensTheTopHundredRows)
{
    BeginFrame(0xFFFFFFFFu);
    auto s = Draw([] { DebugOverlay_DrawPanel(); });
    // Black at alpha 0xc0 over white leaves about a quarter.
    EXPECT_NEAR(Red(Pixel(s, 600, 99)), 63, 2);
    EXPECT_NEAR(Red(Pixel(s, 5, 2)), 63, 2);
    EXPECT_EQ(Pixel(s, 600, 101), kWhite);
    EXPECT_EQ(Pixel(s, 300, 110), kWhite);
}

TEST_F(DebugOverlayTest, ATapOnCloseHidesThePanelAndItsButton)
{
    g_Fake.flags = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON | DEBUG_OVERLAY_FPS;
    g_Fake.mouseX = 640 - 50;
    g_Fake.mouseY = 88;
    DebugOverlay_HandleInput();  // no tap yet
    EXPECT_EQ(g_Fake.flags, DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON | DEBUG_OVERLAY_FPS);
    g_Fake.tap = true;
    DebugOverlay_HandleInput();
    EXPECT_EQ(g_Fake.flags, DEBUG_OVERLAY_FPS);
}

TEST_F(DebugOverlayTest, TheFpsButtonFlipsTheFrameRate)
{
    g_Fake.flags = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON;
    g_Fake.mouseX = 20;
    g_Fake.mouseY = 15;
    g_Fake.tap = true;
    DebugOverlay_HandleInput();
    EXPECT_EQ(g_Fake.flags & DEBUG_OVERLAY_FPS, DEBUG_OVERLAY_FPS);
    DebugOverlay_HandleInput();
    EXPECT_EQ(g_Fake.flags & DEBUG_OVERLAY_FPS, 0u);
}

// Taps in the middle of a table's cells, on the 640 x 480 screen.
void TapCell(uint32_t entry)
{
    g_Fake.mouseX = static_cast<int32_t>((entry & 0xFF) * 64 + 32);
    g_Fake.mouseY = static_cast<int32_t>(((entry >> 8) & 0xFF) * 48 + 24);
    DebugOverlay_HandleInput();
}

TEST_F(DebugOverlayTest, TheTapSequencesOpenThePanelAndThenItsButton)
{
    g_Fake.tap = true;
    for (int i = 0; i < 6; ++i)
        TapCell(DEBUG_OVERLAY_PANEL_TAPS[i]);
    EXPECT_EQ(g_Fake.flags, 0u);
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[6]);
    EXPECT_EQ(g_Fake.flags, DEBUG_OVERLAY_PANEL);
    for (uint32_t entry : DEBUG_OVERLAY_FPS_TAPS)
        TapCell(entry);
    EXPECT_EQ(g_Fake.flags, DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON);
}

TEST_F(DebugOverlayTest, AWrongTapStartsTheSequenceOverWithoutCountingItself)
{
    g_Fake.tap = true;
    int32_t& step = DebugOverlay_Taps().step;
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[0]);
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[1]);
    EXPECT_EQ(step, 2);
    // A tap off the grid neither advances nor resets.
    g_Fake.mouseX = 640;
    DebugOverlay_HandleInput();
    EXPECT_EQ(step, 2);
    // The table's first cell, out of turn: a mismatch, and not a new first tap.
    TapCell(DebugOverlay_Tap(5, 5, 0));
    EXPECT_EQ(step, 0);
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[0]);
    EXPECT_EQ(step, 1);
}
}  // namespace
