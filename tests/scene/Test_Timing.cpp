// Frame-rate statistics: the first frames are left out, then each frame
// moves the minimum, maximum and running average that shutdown reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/Timing/Timing_Main.h"

namespace
{
std::string Report()
{
    ::testing::internal::CaptureStdout();
    Timing_ReportFPS();
    return ::testing::internal::GetCapturedStdout();
}

const std::string kLine(63, '-');

TEST(Timing, SlowFramesAfterTheFirstHundredMoveTheReport)
{
    static_cast<STimingState&>(g_Timing) = STimingState{};
    Timing_Init();
    for (int i = 0; i < 101; ++i)
    {
        Timing_BeginFrame();
        Timing_EndFrame(400000);
    }
    EXPECT_EQ(Report(), kLine + "\nminFPS, maxFPS, avgFPS\n2147483647, -2147483648, 30\n" + kLine + "\n");

    // A present of 0.4 s gives 2 frames a second, of 0.11 s 9.
    Timing_BeginFrame();
    Timing_Push("Update", 0xFF0000FFu);
    Timing_Pop();
    Timing_EndFrame(400000);
    EXPECT_GT(g_Timing.fpsReal, 2.0f);
    EXPECT_LT(g_Timing.fpsReal, 2.6f);
    Timing_Push("Draw", 0xFF00FFFFu);  // opens a frame of its own
    EXPECT_TRUE(g_Timing.inFrame);
    EXPECT_STREQ(g_Timing.markers[0].name, "Total");
    Timing_EndFrame(110000);
    EXPECT_EQ(g_Timing.depth, 0);
    EXPECT_EQ(Report(), kLine + "\nminFPS, maxFPS, avgFPS\n2, 9, 12\n" + kLine + "\n");
}
}  // namespace

namespace
{
// A clock the tests move by hand.
struct SFakeClock
{
    uint64_t now = 1000000;
};
SFakeClock g_Clock;

class TimingClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static_cast<STimingState&>(g_Timing) = STimingState{};
        g_Clock = SFakeClock{};
        Timing_Hooks().clock = [] { return g_Clock.now; };
        Timing_Init();
    }
    void TearDown() override
    {
        static_cast<STimingState&>(g_Timing) = STimingState{};
        Timing_Hooks().clock = nullptr;
    }
};

TEST_F(TimingClock, FrameTimeGivesTheRate)
{
    struct SCase
    {
        uint64_t frame;
        int64_t present;
        int32_t rate;
    };
    const SCase cases[] = {{16666, 0, 60}, {16000, 666, 60}, {33333, 0, 30}, {1000000, 0, 1}, {0, 0, 1000000}};
    for (const SCase& c : cases)
    {
        Timing_BeginFrame();
        g_Clock.now += c.frame;
        Timing_EndFrame(c.present);
        EXPECT_EQ(g_Timing.rate, c.rate) << c.frame;
        EXPECT_TRUE(std::isfinite(g_Timing.fpsReal));
    }
    Timing_BeginFrame();
    g_Clock.now += 16666;
    Timing_EndFrame(0);
    EXPECT_FLOAT_EQ(g_Timing.fpsReal, 60.0024f);
}

TEST_F(TimingClock, MarkersNestAndCloseInOrder)
{
    Timing_BeginFrame();
    g_Clock.now += 10;
    Timing_Push("Update", 0xFF0000FFu);
    g_Clock.now += 20;
    Timing_Push("Text", 0x00FFFF00u);
    g_Clock.now += 5;
    Timing_Pop();
    g_Clock.now += 5;
    Timing_Pop();
    Timing_Pop();
    Timing_Pop();  // nothing open: nothing happens
    ASSERT_EQ(g_Timing.used, 3);
    EXPECT_EQ(g_Timing.markers[1].start - g_Timing.frameStart, 10u);
    EXPECT_EQ(g_Timing.markers[1].end - g_Timing.frameStart, 40u);
    EXPECT_EQ(g_Timing.markers[2].end - g_Timing.markers[2].start, 5u);
    EXPECT_EQ(g_Timing.markers[0].end - g_Timing.frameStart, 40u);
    EXPECT_EQ(g_Timing.depth, 0);
}

TEST_F(TimingClock, MarkersLeftOpenEndWithTheFrame)
{
    Timing_BeginFrame();
    g_Timing.markers[1].end = 7;  // what an earlier frame left in the slot
    Timing_Push("Update", 0xFF0000FFu);
    g_Clock.now += 25000;
    Timing_EndFrame(0);
    EXPECT_EQ(g_Timing.markers[1].end - g_Timing.frameStart, 25000u);
    EXPECT_EQ(g_Timing.markers[0].end - g_Timing.frameStart, 25000u);
    EXPECT_EQ(g_Timing.rate, 40);
}

TEST_F(TimingClock, PushesBeyondTheLimitsAreIgnored)
{
    Timing_BeginFrame();
    for (int i = 0; i < 30; ++i)
        Timing_Push("Deep", 1);
    EXPECT_EQ(g_Timing.depth, TIMING_DEPTH);
    EXPECT_EQ(g_Timing.used, TIMING_DEPTH);
    // "Total" and 19 more fit; the eleven ignored pushes take their pops
    // with them, and the next pop closes the innermost real marker.
    for (int i = 0; i < 11; ++i)
        Timing_Pop();
    EXPECT_EQ(g_Timing.depth, TIMING_DEPTH);
    g_Clock.now += 3;
    Timing_Pop();
    EXPECT_EQ(g_Timing.depth, TIMING_DEPTH - 1);
    EXPECT_EQ(g_Timing.markers[TIMING_DEPTH - 1].end, g_Clock.now);

    Timing_BeginFrame();
    for (int i = 0; i < 2000; ++i)
    {
        Timing_Push("Wide", 1);
        Timing_Pop();
    }
    // Past 1024 markers a pop still closes the innermost one: "Total".
    EXPECT_EQ(g_Timing.used, TIMING_MARKERS);
    EXPECT_EQ(g_Timing.depth, 0);
}
}  // namespace
