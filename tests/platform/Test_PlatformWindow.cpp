// The SDL window layer: a clear refusal without a display, a GL 3.3 context
// with the offscreen driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Main.h"
#include "core/State/State.h"
#include "platform/gl/GfxDevice9.h"
#include "platform/sdl/SDLWindow.h"

namespace
{
void ForgetDisplays()
{
    // A test before this one in the same process may have left the video up.
    PlatformVideo_Quit();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

TEST(PlatformWindow, WithoutADisplayTheWindowIsRefusedWithAReason)
{
    EXPECT_EXIT(
        {
            ForgetDisplays();
            const char* why = nullptr;
            SPlatformWindow* w = PlatformWindow_Create(640, 480, "t", SPlatformWindowStyle{}, &why);
            std::fprintf(stderr, "%s\n", why ? why : "(none)");
            std::exit(w ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "No display available");
}

TEST(PlatformWindow, WithoutADisplayTheDeviceStartUpFailsCleanly)
{
    EXPECT_EXIT(
        {
            ForgetDisplays();
            bool window = Window_CreateMain(640, 480, "", 0);
            bool device = GR_D3D_Init(640, 480, 0);
            std::exit(!window && !device && g_DeviceState.device == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "No display available");
}

TEST(PlatformWindow, OffscreenDriverGivesAnOpenGL33Device)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::strcmp(driver, "offscreen") != 0)
        GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen (set by CTest)";
    const char* why = nullptr;
    SPlatformWindow* w = PlatformWindow_Create(320, 200, "t", SPlatformWindowStyle{}, &why);
    if (!w)
        GTEST_SKIP() << "no GL context on this machine: " << (why ? why : "");
    gfx9::IGraphics* g = gfx9::Graphics_CreateGL(&why);
    ASSERT_NE(g, nullptr);
    gfx9::SPresentParams params;
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 200;
    gfx9::IDevice* device = nullptr;
    ASSERT_EQ(g->CreateDevice(0, w, 0, &params, &device), gfx9::OK);
    EXPECT_GE(device->GetCaps().NumSimultaneousRTs, 1u);
    gfx9::ISurface* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), gfx9::OK);
    EXPECT_EQ(back->Width(), 320u);
    device->Clear(gfx9::CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    uint32_t px = 0;
    ASSERT_EQ(device->ReadSurface(back, gfx9::SRect{5, 5, 6, 6}, &px, 4), gfx9::OK);
    EXPECT_EQ(px, 0xFF102030u);
    back->Release();
    EXPECT_EQ(device->Present(), gfx9::OK);
    delete device;
    delete g;
    PlatformWindow_Destroy(w);
}
// The last run's shutdown posts a quit for its window; the next run must
// not take it as its own.
TEST(PlatformWindow, ANewRunStartsWithoutTheLastRunsQuit)
{
    PlatformEvents_PostQuit();
    ASSERT_TRUE(PlatformEvents_QuitPending());
    State_ResetAll();
    EXPECT_FALSE(PlatformEvents_QuitPending());
}
}  // namespace
