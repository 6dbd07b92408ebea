// The window built-ins over the window's back ends, without a window.
#include <gtest/gtest.h>

#include "MathTestSupport.h"
#include "graphics/Device/Graphics_Device.h"
#include "runtime/Options/Options.h"

namespace
{
using mathtest::CallArgs;

class WindowFunctions : public mathtest::GroupTest
{
};

TEST_F(WindowFunctions, CaptionIsACopyAndCursorSetsTheShowOption)
{
    CallArgs("window_set_caption", {"Ohmling"});
    // Held across the second set: if the result still pointed at the stored caption, its text
    // would now read "Other".
    const auto earlier = CallArgs("window_get_caption", {});
    CallArgs("window_set_caption", {"Other"});
    EXPECT_EQ(earlier.text, "Ohmling");
    EXPECT_EQ(CallArgs("window_get_caption", {}).text, "Other");

    CallArgs("window_set_cursor", {-1});  // cr_none
    EXPECT_FALSE(GameOptions.showCursor);
    EXPECT_EQ(CallArgs("window_get_cursor", {}).real, -1);
    CallArgs("window_set_cursor", {-2});  // cr_arrow
    EXPECT_TRUE(GameOptions.showCursor);
    CallArgs("window_set_cursor", {0});
}

TEST_F(WindowFunctions, ColourFullscreenAndTheNamesThatDoNothing)
{
    CallArgs("window_set_colour", {255});  // c_red
    EXPECT_EQ(CallArgs("window_get_colour", {}).real, 255);
    // Only the low 24 bits are kept, so 0x1FFFFFF comes back as 0xFFFFFF.
    CallArgs("window_set_color", {0x1FFFFFF});
    EXPECT_EQ(CallArgs("window_get_color", {}).real, 0xFFFFFF);
    CallArgs("window_set_colour", {0});

    // The fullscreen calls change global device state, so both fields are put back by hand below;
    // otherwise later tests would inherit them.
    const bool was = g_DeviceState.fullscreen, changed = g_DeviceState.settingsChanged;
    // The switch turns on at exactly 0.5, unlike the vsync argument of display_reset, where 0.5
    // still means off.
    CallArgs("window_set_fullscreen", {0.5});
    EXPECT_EQ(CallArgs("window_get_fullscreen", {}).real, 1);
    CallArgs("window_set_fullscreen", {0.49});
    EXPECT_EQ(CallArgs("window_get_fullscreen", {}).real, 0);
    g_DeviceState.fullscreen = was;
    g_DeviceState.settingsChanged = changed;

    for (const char* name : {"window_get_showborder", "window_get_showicons", "window_get_stayontop",
                             "window_get_sizeable"})
        EXPECT_EQ(CallArgs(name, {}).real, 0) << name;
    EXPECT_EQ(CallArgs("window_get_visible", {}).real, 1);
    EXPECT_EQ(mathtest::LastError(), "");
}
// Without a display no mode is known: sets fail, and each still asks for a
// device reset, as display_reset does; it takes the low byte of its samples.
TEST_F(WindowFunctions, DisplaySetsAndDisplayResetAskForAReset)
{
    const SDeviceState saved = g_DeviceState;
    g_DeviceState.settingsChanged = false;
    EXPECT_EQ(CallArgs("display_get_orientation", {}).real, 0);
    // One more than the current width, so the request cannot match the size already in use.
    const double width = CallArgs("display_get_width", {}).real;
    EXPECT_EQ(CallArgs("display_test_all", {width + 1, 1, 0, 0}).real, 0);
    // Testing a mode only asks and must leave the reset flag alone, whereas the sets below raise
    // it even though they return 0.
    EXPECT_FALSE(g_DeviceState.settingsChanged);
    EXPECT_EQ(CallArgs("display_set_size", {width + 1, 1}).real, 0);
    EXPECT_TRUE(g_DeviceState.settingsChanged);
    // Cleared before each call, so the flag can only come from the call being checked.
    g_DeviceState.settingsChanged = false;
    EXPECT_EQ(CallArgs("display_set_frequency", {12345}).real, 0);
    EXPECT_TRUE(g_DeviceState.settingsChanged);
    g_DeviceState.settingsChanged = false;

    struct Case
    {
        double antialias, vsync;
        uint32_t samples;
        bool vsyncOn;
    };
    // 4.9 is cut to 4, 258 is 0x102 and leaves 2 in its low byte, 3 ends up as 0, and 16 is kept.
    // Vsync is on for 1 but off for 0, 0.5 and -1.
    const Case cases[] = {{4.9, 1, 4, true}, {258, 0, 2, false}, {3, 0.5, 0, false}, {16, -1, 16, false}};
    for (const Case& c : cases)
    {
        g_DeviceState.settingsChanged = false;
        CallArgs("display_reset", {c.antialias, c.vsync});
        EXPECT_EQ(g_DeviceState.multisampleType, c.samples) << c.antialias;
        EXPECT_EQ(g_DeviceState.vsync, c.vsyncOn) << c.vsync;
        EXPECT_TRUE(g_DeviceState.settingsChanged);
    }
    // The cast limits the assignment to the SDeviceState part, which is exactly what was copied
    // into saved at the start.
    static_cast<SDeviceState&>(g_DeviceState) = saved;
}
}  // namespace
