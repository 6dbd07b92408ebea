// Frame-rate statistics: the first frames are left out, then each frame
// moves the minimum, maximum and running average that shutdown reports.
#include <gtest/gtest.h>

#include <string>

#include "net/Timing/Timing_Main.h"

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
    g_Timing = STimingState{};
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
