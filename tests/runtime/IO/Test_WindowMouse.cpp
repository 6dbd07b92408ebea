// The window mouse in room coordinates: through the view ports of the last
// frame, with the letterbox bars of a kept aspect ratio taken off first.
#include <gtest/gtest.h>

#include "graphics/Device/Graphics_Device.h"
#include "graphics/ViewPort/ViewPort.h"
#include "platform/sdl/SDLInput.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Mouse.h"

namespace
{
class WindowMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = g_DeviceState;
        IO_SetInputFile(nullptr, false, false);
        IO_Init();
        IO_StartStep();  // the first step starts both copies equal
        ViewPort_ClearAll();
        // A 640 x 480 game screen in an 800 x 480 window: 80-pixel bars.
        g_DeviceState.keepAspect = true;
        g_DeviceState.screenWidth = 640;
        g_DeviceState.screenHeight = 480;
        g_DeviceState.backBufferWidth = g_DeviceState.windowClientWidth = 800;
        g_DeviceState.backBufferHeight = g_DeviceState.windowClientHeight = 480;
    }
    void TearDown() override
    {
        ViewPort_ClearAll();
        IO_Shutdown();
        g_DeviceState.keepAspect = saved.keepAspect;
        g_DeviceState.screenWidth = saved.screenWidth;
        g_DeviceState.screenHeight = saved.screenHeight;
        g_DeviceState.backBufferWidth = saved.backBufferWidth;
        g_DeviceState.backBufferHeight = saved.backBufferHeight;
        g_DeviceState.windowClientWidth = saved.windowClientWidth;
        g_DeviceState.windowClientHeight = saved.windowClientHeight;
    }
    static void MoveTo(int32_t x, int32_t y)
    {
        SPlatformMessage m;
        m.kind = EPlatformMessage::MouseMove;
        m.x = x;
        m.y = y;
        IO_WindowMessage(m);
        IO_StartStep();
    }
    SDeviceState saved;
};

TEST_F(WindowMouse, DevicesMapThroughTheViewsPastTheBars)
{
    // View (100, 50) 320 x 240 shown on the whole game screen.
    ViewPort_Set(0, 0, 0, 640, 480, 100, 50, 320, 240, 0, 0);
    struct
    {
        int32_t wx, wy, device, x, y;
    } cases[] = {
        {80 + 64, 48, 0, 132, 74},  // inside the image
        {80, 0, 0, 100, 50},        // its top-left corner
        {10, 48, 0, 65, 74},        // on the left bar: left of the view
        {80 + 64, 48, 5, 0, 0},     // no such device
        {80 + 64, 48, -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.wx << "," << c.wy << " device " << c.device);
        MoveTo(c.wx, c.wy);
        EXPECT_EQ(Window_MouseGetX(), c.wx);
        EXPECT_EQ(Window_MouseGetY(), c.wy);
        EXPECT_EQ(Window_DeviceMouseX(c.device), c.x);
        EXPECT_EQ(Window_DeviceMouseY(c.device), c.y);
    }
}

TEST_F(WindowMouse, TheHigherViewWinsWhereItHoldsThePoint)
{
    ViewPort_Set(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, 0);
    ViewPort_Set(3, 320, 0, 320, 240, 1000, 1000, 320, 240, 0, 0);
    MoveTo(80 + 400, 100);  // inside port 3
    EXPECT_EQ(Window_DeviceMouseX(0), 1080);
    EXPECT_EQ(Window_DeviceMouseY(0), 1100);
    MoveTo(80 + 100, 100);  // port 3 maps it outside its view: port 0 stands
    EXPECT_EQ(Window_DeviceMouseX(0), 100);
    EXPECT_EQ(Window_DeviceMouseY(0), 100);
}

TEST_F(WindowMouse, OneViewByIdAndAnEntryThatCannotMap)
{
    ViewPort_Set(2, 0, 0, 640, 480, 100, 50, 320, 240, 0, 0);
    MoveTo(80 + 64, 48);
    EXPECT_EQ(Window_ViewMouseGetX(2), 132);
    EXPECT_EQ(Window_ViewMouseGetY(2), 74);
    for (int32_t id : {1, 32, -1})
    {
        EXPECT_EQ(Window_ViewMouseGetX(id), 64) << id;
        EXPECT_EQ(Window_ViewMouseGetY(id), 48) << id;
    }
}
}  // namespace
