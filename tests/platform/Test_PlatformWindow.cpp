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

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace
{
// Called inside the child process of each exit test, so the changed environment never reaches the
// other tests. The video goes down first, so that the window call after this has to start it again
// with the variables gone.
void ForgetDisplays()
{
    // A test before this one in the same process may have left the video up.
    PlatformVideo_Quit();
    // CTest sets this one to the offscreen driver, which needs no display. Left in place, it could
    // let the window be made and the refusal would not be seen.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

// A GL device on a window of the offscreen driver, made by Open and ended
// with the test.
class OffscreenDevice : public ::testing::Test
{
protected:
    // The skips and asserts in here return from Open only, not from the test that called it. Each
    // caller therefore wraps the call in ASSERT_NO_FATAL_FAILURE and then looks at IsSkipped
    // before it touches device.
    void Open(int width, int height)
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::strcmp(driver, "offscreen") != 0)
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen (set by CTest)";
        const char* why = nullptr;
        w = PlatformWindow_Create(width, height, "t", SPlatformWindowStyle{}, &why);
        if (!w)
            GTEST_SKIP() << "no GL context on this machine: " << (why ? why : "");
        g = gfx9::Graphics_CreateGL(&why);
        ASSERT_NE(g, nullptr);
        gfx9::SPresentParams params;
        params.BackBufferWidth = static_cast<uint32_t>(width);
        params.BackBufferHeight = static_cast<uint32_t>(height);
        ASSERT_EQ(g->CreateDevice(0, w, 0, &params, &device), gfx9::OK);
    }
    // Runs after a skip or a failed assert too, so any of the three may still be null: delete
    // accepts that, and the window is checked. The order is the reverse of Open, so the window
    // outlives the device that draws to it.
    void TearDown() override
    {
        delete device;
        delete g;
        if (w)
            PlatformWindow_Destroy(w);
    }
    SPlatformWindow* w = nullptr;
    gfx9::IGraphics* g = nullptr;
    gfx9::IDevice* device = nullptr;
};

TEST(PlatformWindow, WithoutADisplayTheWindowIsRefusedWithAReason)
{
    // The child exits with 0 only if no window came back, and the reason it prints to stderr must
    // contain the expected text. Both have to hold for the test to pass.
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
    // Nothing is printed here, so the expected text has to come from the start-up calls
    // themselves. The device is tried even though the window has failed, and must leave
    // g_DeviceState.device null.
    EXPECT_EXIT(
        {
            ForgetDisplays();
            bool window = Window_CreateMain(640, 480, "", 0);
            bool device = GR_D3D_Init(640, 480, 0);
            std::exit(!window && !device && g_DeviceState.device == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "No display available");
}

TEST_F(OffscreenDevice, OffscreenDriverGivesAnOpenGL33Device)
{
    ASSERT_NO_FATAL_FAILURE(Open(320, 200));
    // A skip is not a fatal failure, so the line above lets it through; without this return the
    // test would go on with a null device.
    if (IsSkipped())
        return;
    EXPECT_GE(device->GetCaps().NumSimultaneousRTs, 1u);
    gfx9::ISurface* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), gfx9::OK);
    EXPECT_EQ(back->Width(), 320u);
    // The four bytes of the colour all differ, so swapped channels would show in the value read
    // back.
    device->Clear(gfx9::CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    uint32_t px = 0;
    ASSERT_EQ(device->ReadSurface(back, gfx9::SRect{5, 5, 6, 6}, &px, 4), gfx9::OK);
    EXPECT_EQ(px, 0xFF102030u);
    back->Release();
    EXPECT_EQ(device->Present(), gfx9::OK);
}
// The window shows what the present source holds, top row first, whether
// the frame is one clear (presented as a clear of the window) or anything
// drawn or copied over it after the clear (presented as a copy).
TEST_F(OffscreenDevice, PresentGivesTheWindowTheSourcesPixels)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 32));
    if (IsSkipped())
        return;
    gfx9::ISurface* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), gfx9::OK);
    // Holds the second colour as the source for the Copy case. It is filled again in every round,
    // before back is bound, so each case starts with back as the target.
    gfx9::ISurface* other = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 32, gfx9::FMT_A8R8G8B8, 0, &other), gfx9::OK);

    const uint32_t base = 0xFF204060u, over = 0xFFC08010u;
    enum class EThen { Nothing, ClearPart, Draw, Copy, ClearAgain };
    struct
    {
        EThen then;
        uint32_t topLeft;  // pixel (1, 1); (40, 20) always keeps its colour
    } cases[] = {{EThen::Nothing, base},
                 {EThen::ClearPart, over},
                 {EThen::Draw, over},
                 {EThen::Copy, over},
                 {EThen::ClearAgain, over}};
    for (const auto& c : cases)
    {
        device->SetRenderTarget(0, other);
        device->Clear(gfx9::CLEAR_TARGET, over, 1.0f, 0);
        device->SetRenderTarget(0, back);
        device->Clear(gfx9::CLEAR_TARGET, base, 1.0f, 0);
        uint32_t keep = base;
        switch (c.then)
        {
        case EThen::Nothing:
            break;
        case EThen::ClearPart:
        {
            // The clear is limited to the viewport: (1, 1) lies within 8 x 8 and (40, 20) does
            // not. The full size is set again afterwards for the cases that follow.
            gfx9::SViewport v;
            v.Width = 8;
            v.Height = 8;
            device->SetViewport(v);
            device->Clear(gfx9::CLEAR_TARGET, over, 1.0f, 0);
            v.Width = 64;
            v.Height = 32;
            device->SetViewport(v);
            break;
        }
        case EThen::Draw:
        {
            // The slanted edge runs along x + y = 8, so (1, 1) is covered and (40, 20) is far
            // outside.
            struct
            {
                float x, y, z, rhw;
                uint32_t argb;
            } tri[3] = {{0, 0, 0, 1, over}, {8, 0, 0, 1, over}, {0, 8, 0, 1, over}};
            device->SetFVF(gfx9::FVF_XYZRHW | gfx9::FVF_DIFFUSE);
            device->DrawPrimitiveUP(gfx9::PT_TRIANGLELIST, 1, tri, sizeof tri[0]);
            break;
        }
        case EThen::Copy:
        {
            gfx9::SRect r{0, 0, 8, 8};
            device->StretchRect(other, &r, back, &r, gfx9::TEXF_POINT);
            break;
        }
        case EThen::ClearAgain:
            device->Clear(gfx9::CLEAR_TARGET, over, 1.0f, 0);
            // A clear of the whole target also recolours (40, 20), so this is the one case where
            // both pixels change.
            keep = over;
            break;
        }
        ASSERT_EQ(device->Present(), gfx9::OK);
        // The window's row 0 is its bottom row.
        uint32_t px[2] = {};
        // The window is read with plain GL, past the device, so the check does not rest on the
        // device's own read path. GL_BGRA with the reversed 8888 type packs a pixel as 0xAARRGGBB,
        // the layout of the constants above.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        // Row 1 from the top of 32 rows is row 30 from the bottom; for the second pixel, row 20
        // becomes row 11.
        glReadPixels(1, 32 - 1 - 1, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &px[0]);
        glReadPixels(40, 32 - 1 - 20, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &px[1]);
        EXPECT_EQ(px[0], c.topLeft) << "case " << static_cast<int>(c.then);
        EXPECT_EQ(px[1], keep) << "case " << static_cast<int>(c.then);
    }
    other->Release();
    back->Release();
}

// A clear of a buffer that has no storage yet waits on it; whatever first
// uses the buffer (a draw with depth or stencil tests, a partial clear, a
// copy, a read) sees the cleared contents.
TEST_F(OffscreenDevice, ClearsOfBuffersNotYetMadeReachTheirFirstUse)
{
    ASSERT_NO_FATAL_FAILURE(Open(64, 32));
    if (IsSkipped())
        return;

    // a is the first clear, b a later clear and c a drawn triangle, so the value read tells which
    // operation reached the pixel last.
    const uint32_t a = 0xFF204060u, b = 0xFFC08010u, c = 0xFF10E0A0u;
    struct SVertex
    {
        float x, y, z, rhw;
        uint32_t argb;
    };
    // A triangle over the top-left corner, pixel (1, 1), at depth z.
    auto corner = [&](float z, uint32_t argb) {
        // The slanted edge is x + y = 16, which leaves (40, 20) to show the cleared colour. With
        // rhw at 1 the vertices are already in screen space, and z is the depth that gets tested.
        SVertex tri[3] = {{0, 0, z, 1, argb}, {16, 0, z, 1, argb}, {0, 16, z, 1, argb}};
        device->SetFVF(gfx9::FVF_XYZRHW | gfx9::FVF_DIFFUSE);
        device->DrawPrimitiveUP(gfx9::PT_TRIANGLELIST, 1, tri, sizeof tri[0]);
    };
    enum class EThen { Read, ClearPart, ClearAgain, Copy, DepthNear, DepthFar, StencilEqual, StencilOther };
    struct
    {
        EThen then;
        uint32_t topLeft, rest;  // pixels (1, 1) and (40, 20) of what is read
    } cases[] = {{EThen::Read, a, a},         {EThen::ClearPart, b, a},  {EThen::ClearAgain, b, b},
                 {EThen::Copy, a, b},         {EThen::DepthNear, c, a},  {EThen::DepthFar, a, a},
                 {EThen::StencilEqual, c, a}, {EThen::StencilOther, a, a}};
    // Each case needs new surfaces, since a clear can only wait on a buffer that nothing has used
    // yet.
    for (const auto& k : cases)
    {
        gfx9::ISurface *colour = nullptr, *depth = nullptr, *other = nullptr;
        ASSERT_EQ(device->CreateRenderTarget(64, 32, gfx9::FMT_A8R8G8B8, 0, &colour), gfx9::OK);
        ASSERT_EQ(device->CreateDepthStencilSurface(64, 32, gfx9::FMT_D24S8, 0, &depth), gfx9::OK);
        ASSERT_EQ(device->CreateRenderTarget(64, 32, gfx9::FMT_A8R8G8B8, 0, &other), gfx9::OK);
        device->SetRenderTarget(0, colour);
        device->SetDepthStencilSurface(depth);
        // One call clears colour to a, depth to 0.5 and stencil to 3. The cases below differ only
        // in what uses these buffers first.
        device->Clear(gfx9::CLEAR_TARGET | gfx9::CLEAR_ZBUFFER | gfx9::CLEAR_STENCIL, a, 0.5f, 3);
        gfx9::ISurface* read = colour;
        switch (k.then)
        {
        case EThen::Read:
            break;
        case EThen::ClearPart:
        {
            gfx9::SViewport v;
            v.Width = 8;
            v.Height = 8;
            // The earlier clear to a must be carried out before this partial one, or (40, 20)
            // would not hold a. The viewport stays at 8 x 8, yet ClearAgain, which runs next,
            // expects b at (40, 20), so it relies on binding a new target to restore the full
            // size.
            device->SetViewport(v);
            device->Clear(gfx9::CLEAR_TARGET, b, 1.0f, 0);
            break;
        }
        case EThen::ClearAgain:
            device->Clear(gfx9::CLEAR_TARGET, b, 1.0f, 0);
            break;
        case EThen::Copy:
        {
            // Both sides of the copy have a clear waiting: the source must give a inside the 8 x 8
            // rectangle, and the destination must keep b outside it.
            device->SetRenderTarget(0, other);
            device->Clear(gfx9::CLEAR_TARGET, b, 1.0f, 0);
            gfx9::SRect r{0, 0, 8, 8};
            device->StretchRect(colour, &r, other, &r, gfx9::TEXF_POINT);
            read = other;
            break;
        }
        case EThen::DepthNear:
        case EThen::DepthFar:
            // Against the cleared depth of 0.5, a triangle at 0.25 passes CMP_LESS and draws c,
            // while one at 0.75 fails and leaves a. Together they show that the depth is neither
            // too low nor too high.
            device->SetRenderState(gfx9::RS_ZENABLE, 1);
            device->SetRenderState(gfx9::RS_ZFUNC, gfx9::CMP_LESS);
            corner(k.then == EThen::DepthNear ? 0.25f : 0.75f, c);
            device->SetRenderState(gfx9::RS_ZENABLE, 0);
            break;
        case EThen::StencilEqual:
        case EThen::StencilOther:
            // The stencil was cleared to 3, so a reference of 3 draws c and a reference of 2
            // leaves a. Depth testing is off again by now, so the z of 0 plays no part.
            device->SetRenderState(gfx9::RS_STENCILENABLE, 1);
            device->SetRenderState(gfx9::RS_STENCILFUNC, gfx9::CMP_EQUAL);
            device->SetRenderState(gfx9::RS_STENCILREF, k.then == EThen::StencilEqual ? 3u : 2u);
            corner(0.0f, c);
            device->SetRenderState(gfx9::RS_STENCILENABLE, 0);
            break;
        }
        uint32_t px[2] = {};
        // EXPECT rather than ASSERT, so that a failed read still gets to the unbinding and the
        // releases below.
        EXPECT_EQ(device->ReadSurface(read, gfx9::SRect{1, 1, 2, 2}, &px[0], 4), gfx9::OK);
        EXPECT_EQ(device->ReadSurface(read, gfx9::SRect{40, 20, 41, 21}, &px[1], 4), gfx9::OK);
        EXPECT_EQ(px[0], k.topLeft) << "case " << static_cast<int>(k.then);
        EXPECT_EQ(px[1], k.rest) << "case " << static_cast<int>(k.then);
        // The surfaces are unbound first, so the device does not have them as its targets when
        // they are released.
        device->SetRenderTarget(0, nullptr);
        device->SetDepthStencilSurface(nullptr);
        colour->Release();
        depth->Release();
        other->Release();
    }
}

// Long running code pumps many times a millisecond; the system is asked at
// most once a millisecond, but every pump takes what reached the queue.
TEST_F(OffscreenDevice, EveryPumpTakesWhatWasQueuedSinceTheLast)
{
    ASSERT_NO_FATAL_FAILURE(Open(16, 16));
    if (IsSkipped())
        return;
    // Takes whatever making the window left in the queue, and shows that no quit is waiting before
    // the loop starts.
    EXPECT_TRUE(PlatformEvents_Pump());
    for (int i = 0; i < 3; ++i)
    {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
        // False means a quit was taken, and the pump after it must return true, so each quit is
        // reported once. The rounds follow each other so quickly that several can fall within one
        // millisecond, where a pump that skipped the queue would miss the event.
        EXPECT_FALSE(PlatformEvents_Pump()) << "pump " << i;
        EXPECT_TRUE(PlatformEvents_Pump()) << "pump " << i;
    }
}

// The last run's shutdown posts a quit for its window; the next run must
// not take it as its own.
TEST(PlatformWindow, ANewRunStartsWithoutTheLastRunsQuit)
{
    PlatformEvents_PostQuit();
    // Checked first, so that the false after the reset shows State_ResetAll took the quit away
    // rather than that none was ever posted.
    ASSERT_TRUE(PlatformEvents_QuitPending());
    State_ResetAll();
    EXPECT_FALSE(PlatformEvents_QuitPending());
}
}  // namespace
