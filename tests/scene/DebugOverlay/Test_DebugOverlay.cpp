// The debug overlay on the software renderer: bars, ticks, the rate text,
// the panel band, the taps that open and close the panel, read from the
// world's input and run state, and the frame's timing drawn at its end.
#include <gtest/gtest.h>

#include "../../graphics/GraphicsTestSupport.h"
#include "graphics/DebugText/DebugText.h"
#include "graphics/Device/Graphics_Device.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_State.h"
#include "scene/DebugOverlay/DebugOverlay.h"
#include "scene/Timing/Timing_Main.h"

namespace overlaytest
{
using namespace gfxtest;

constexpr uint32_t kClear = 0xFF000000u;  // 0xAABBGGRR black
constexpr uint32_t kBlack = 0xFF000000u;  // 0xAARRGGBB
constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint32_t& Flags()
{
    return g_Runner.debugOverlayFlags;
}

// The mouse of device 0 at (x, y) in the window for the next step; with a
// tap, the left button went down and up there.
void Step(int32_t x, int32_t y, bool tap)
{
    IO_OnMouseMove(x, y);
    if (tap)
    {
        IO_OnMouseDown(1, x, y);
        IO_OnMouseUp(1, x, y);
    }
    IO_StartStep();
}

class DebugOverlayTest : public DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        IO_Clear();
        IO_StartStep();  // the first step only takes up the input as it stands
        BeginFrame(kClear);
    }
    // The overlay is off before the frame ends.
    void TearDown() override
    {
        Flags() = 0;
        TDeviceTest::TearDown();
    }
    void TearDownOnDevice() override { IO_Clear(); }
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
        DebugText_BeginDraw();
        draw();
        DebugText_EndDraw();
        return ReadScreen();
    }
};

const uint64_t kStart = 5000000;
const STimingMarker kBars[] = {
    {kStart, kStart + 33333, 0xFF0000FFu, "red"},            // to half the width
    {kStart + 16667, kStart + 20000, 0xFF00FF00u, "green"},  // drawn over it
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
    g_RunState.paused = 1;
    auto s = Draw([] { DebugOverlay_DrawTimingBars(kBars, 2, kStart); });
    EXPECT_EQ(FirstLit(s, 0, 30), -1);
}

TEST_F(DebugOverlayTest, FrameRateTextIsOutlinedWhiteAtTheTopLeft)
{
    Flags() = DEBUG_OVERLAY_FPS;
    DebugOverlay_Draw(kBars, 2, kStart, 60);
    auto s = ReadScreen();
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            white += Pixel(s, x, y) == kWhite;
    EXPECT_GT(white, 10);
    Flags() = 0;
    BeginFrame(kClear);
    DebugOverlay_Draw(kBars, 2, kStart, 60);
    EXPECT_EQ(FirstLit(ReadScreen(), 0, 100), -1);
}

// The scene's end closes the frame's timing and draws its markers: the
// total from the frame's start, and a marker pushed inside it.
TEST_F(DebugOverlayTest, TheScenesEndDrawsTheFramesMarkers)
{
    static uint64_t s_Now;
    Timing_Hooks().clock = [] { return s_Now; };
    Flags() = DEBUG_OVERLAY_FPS;
    s_Now = kStart;
    DebugOverlay_BeginFrame();
    s_Now = kStart + 16667;
    Timing_Push("Draw", 0xFF00FF00u);
    s_Now = kStart + 20000;
    Timing_Pop();
    s_Now = kStart + 33333;
    DebugOverlay_EndFrame(0);
    Timing_Hooks().clock = nullptr;
    auto s = ReadScreen();
    EXPECT_EQ(g_Timing.rate, 30);
    // Below the rate text: the total in dark red, the marker over it.
    EXPECT_EQ(Pixel(s, 100, 18), 0xFF800000u);
    EXPECT_EQ(Pixel(s, 170, 18), 0xFF00FF00u);
    EXPECT_EQ(Pixel(s, 322, 18), kBlack);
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
    Flags() = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON | DEBUG_OVERLAY_FPS;
    Step(640 - 50, 88, false);
    DebugOverlay_HandleInput();  // no tap yet
    EXPECT_EQ(Flags(), DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON | DEBUG_OVERLAY_FPS);
    Step(640 - 50, 88, true);
    DebugOverlay_HandleInput();
    EXPECT_EQ(Flags(), DEBUG_OVERLAY_FPS);
}

TEST_F(DebugOverlayTest, TheFpsButtonFlipsTheFrameRate)
{
    Flags() = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON;
    Step(20, 15, true);
    DebugOverlay_HandleInput();
    EXPECT_EQ(Flags() & DEBUG_OVERLAY_FPS, DEBUG_OVERLAY_FPS);
    Step(20, 15, true);
    DebugOverlay_HandleInput();
    EXPECT_EQ(Flags() & DEBUG_OVERLAY_FPS, 0u);
}

// A tap in the middle of a table's cell, on the 640 x 480 screen.
void TapCell(uint32_t entry)
{
    Step(static_cast<int32_t>((entry & 0xFF) * 64 + 32), static_cast<int32_t>(((entry >> 8) & 0xFF) * 48 + 24), true);
    DebugOverlay_HandleInput();
}

TEST_F(DebugOverlayTest, TheTapSequencesOpenThePanelAndThenItsButton)
{
    for (int i = 0; i < 6; ++i)
        TapCell(DEBUG_OVERLAY_PANEL_TAPS[i]);
    EXPECT_EQ(Flags(), 0u);
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[6]);
    EXPECT_EQ(Flags(), DEBUG_OVERLAY_PANEL);
    for (uint32_t entry : DEBUG_OVERLAY_FPS_TAPS)
        TapCell(entry);
    EXPECT_EQ(Flags(), DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON);
}

TEST_F(DebugOverlayTest, AWrongTapStartsTheSequenceOverWithoutCountingItself)
{
    int32_t& step = DebugOverlay_Taps().step;
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[0]);
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[1]);
    EXPECT_EQ(step, 2);
    // A tap off the grid neither advances nor resets.
    Step(640, 24, true);
    DebugOverlay_HandleInput();
    EXPECT_EQ(step, 2);
    // The table's first cell, out of turn: a mismatch, and not a new first tap.
    TapCell(DebugOverlay_Tap(5, 5, 0));
    EXPECT_EQ(step, 0);
    TapCell(DEBUG_OVERLAY_PANEL_TAPS[0]);
    EXPECT_EQ(step, 1);
}
}  // namespace overlaytest
