// The window built-ins' back ends: caption, colour, position, and the size
// and full-screen requests the next frame applies.
#include <gtest/gtest.h>

#include "../GraphicsTestSupport.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Main.h"

namespace
{
// Checks that the window calls store what they are given and flag a reset only when one is due.
// The requests land in the global g_DeviceState, where the tests read them back without running a
// frame. Each test therefore starts from cleared request fields, and the earlier values are put
// back afterwards.
class WindowControl : public gfxtest::DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        saved = g_DeviceState;
        g_DeviceState.settingsChanged = false;
        g_DeviceState.keepWindowPosition = false;
        // No request uses -1, so a size found here later must come from the call under test.
        g_DeviceState.pendingWindowWidth = g_DeviceState.pendingWindowHeight = -1;
    }
    void TearDownOnDevice() override
    {
        // Only these fields are restored, not the whole struct, so a test that changes another one
        // has to undo it itself.
        g_DeviceState.settingsChanged = saved.settingsChanged;
        g_DeviceState.keepWindowPosition = saved.keepWindowPosition;
        g_DeviceState.pendingWindowWidth = saved.pendingWindowWidth;
        g_DeviceState.pendingWindowHeight = saved.pendingWindowHeight;
        g_DeviceState.fullscreen = saved.fullscreen;
        g_DeviceState.sharedData[1] = saved.sharedData[1];
    }
    SDeviceState saved;
};

TEST_F(WindowControl, CaptionIsKeptAndNoneBecomesEmpty)
{
    Window_SetCaption("Zażółć gęślą jaźń");
    EXPECT_STREQ(Window_GetCaption(), "Zażółć gęślą jaźń");
    Window_SetCaption(nullptr);
    ASSERT_NE(Window_GetCaption(), nullptr);
    EXPECT_STREQ(Window_GetCaption(), "");
}

TEST_F(WindowControl, ColourDropsTheAlphaByte)
{
    for (uint32_t c : {0x00000000u, 0x00123456u, 0xFF654321u, 0x80FFFFFFu})
    {
        Window_SetColour(c);
        EXPECT_EQ(Window_GetColour(), c & 0xFFFFFFu) << std::hex << c;
    }
    // The colour is not among the fields the fixture restores.
    Window_SetColour(0);
}

TEST_F(WindowControl, SizeRequestsFlagAResetOnlyForANewSize)
{
    ASSERT_EQ(Window_GetWidth(), 640);
    ASSERT_EQ(Window_GetHeight(), 480);
    // The size is recorded as pending even when it equals the current one; only the flags stay
    // down.
    Window_SetSize(640, 480);
    EXPECT_EQ(g_DeviceState.pendingWindowWidth, 640);
    EXPECT_EQ(g_DeviceState.pendingWindowHeight, 480);
    EXPECT_FALSE(g_DeviceState.settingsChanged);
    EXPECT_FALSE(g_DeviceState.keepWindowPosition);

    // A change in one dimension is enough to ask for the reset.
    Window_SetSize(800, 480);
    EXPECT_EQ(g_DeviceState.pendingWindowWidth, 800);
    EXPECT_TRUE(g_DeviceState.settingsChanged);
    EXPECT_TRUE(g_DeviceState.keepWindowPosition);
}

TEST_F(WindowControl, RectangleMovesAndAlwaysKeepsThePosition)
{
    // Unlike Window_SetSize, this sets keepWindowPosition even when the size is unchanged.
    Window_SetRectangle(30, 40, 640, 480);
    EXPECT_EQ(Window_GetX(), 30);
    EXPECT_EQ(Window_GetY(), 40);
    EXPECT_FALSE(g_DeviceState.settingsChanged) << "same size: no reset";
    EXPECT_TRUE(g_DeviceState.keepWindowPosition);

    Window_SetPosition(5, 7);
    EXPECT_EQ(Window_GetX(), 5);
    EXPECT_EQ(Window_GetY(), 7);
}

TEST_F(WindowControl, FullscreenIsARequestForTheNextFrame)
{
    const bool was = Window_GetFullscreen();
    Window_SetFullscreen(!was);
    // The getter reports the requested mode at once, before a frame has applied it.
    EXPECT_EQ(Window_GetFullscreen(), !was);
    EXPECT_TRUE(g_DeviceState.settingsChanged);
    Window_SetFullscreen(was);
}
}  // namespace
