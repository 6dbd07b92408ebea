// Display adapters and modes, device creation, frames, the screen texture
// stretched into the window, presenting, viewport and view set-up.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Exit.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Device/Graphics_Projection.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Device/Graphics_FrameTiming.h"
#include "graphics/DebugText/DebugText.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Window/Window_Main.h"
#include "platform/sdl/SDLWindow.h"

using namespace gfx9;

// Finds the display adapters, creates the device and carries each frame from the game's drawing to
// the window. A frame begins by binding the screen texture as target; its end stretches that
// texture into the back buffer, or gives it to the window directly when the sizes match, and
// GR_D3D_Present shows the result. The inFrame count pairs the begin and the end, so a call out of
// turn does nothing. The Display functions change the display mode or leave choices in
// g_DeviceState that the next device reset picks up. Three sizes are kept apart: the game screen,
// the back buffer and the device screen limited to the display.
TLayerState<SDeviceState> g_DeviceState(EStateLayer::Graphics, "device");

// Resets the fields that belong to a run and leaves device, window, sizes and caps alone, because
// the device can outlive the run. The values come from a default-built copy, so the defaults are
// written once, in the header. A new field that belongs to a run must be added to this list or it
// carries over.
void SDeviceState::Reset()
{
    const SDeviceState fresh;
    keepWindowPosition = fresh.keepWindowPosition;
    settingsChanged = fresh.settingsChanged;
    directPresentAllowed = fresh.directPresentAllowed;
    presentTime = fresh.presentTime;
    pendingWindowWidth = fresh.pendingWindowWidth;
    pendingWindowHeight = fresh.pendingWindowHeight;
    viewportX = fresh.viewportX;
    viewportY = fresh.viewportY;
    viewportWidth = fresh.viewportWidth;
    viewportHeight = fresh.viewportHeight;
    viewX = fresh.viewX;
    viewY = fresh.viewY;
    viewW = fresh.viewW;
    viewH = fresh.viewH;
    viewAngle = fresh.viewAngle;
    fogNear = fresh.fogNear;
    fogFar = fresh.fogFar;
    orthographic = fresh.orthographic;
}

namespace
{

// Uses the steady clock, so setting the system time does not disturb a measurement. The value has
// meaning only as a difference between two calls.
int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ends the process, which lets GR_D3D_CreateDevice go on after its checks without testing the
// device or the screen texture again.
[[noreturn]] void FatalDevice(const char* text)
{
    Display_ShowMessage(text);
    Process_Exit(-1);
}

// Answers from the stored options, not from the command line itself, and knows just these two
// names. Any other name gives false.
bool CommandLineHas(const char* option)
{
    if (std::strcmp(option, "-software") == 0)
        return g_DeviceState.options.softwareVertexProcessing;
    if (std::strcmp(option, "-vanillaGFX") == 0)
        return g_DeviceState.options.skipAdapterDetection;
    return false;
}
}  // namespace

// Has to run before GR_D3D_CreateDevice, which reads the vertex processing and clearing options
// once. The message pump is read later, when the window is first shown.
void GR_D3D_SetOptions(const SGraphicsOptions& options)
{
    g_DeviceState.options = options;
}

void Display_ShowMessage(const char* text)
{
    const char* caption = Window_GetCaption() ? Window_GetCaption() : "Tessary";
    DebugConsole->Output("%s\n", text ? text : "");
    Platform_ShowMessage(caption, text);
}

// Builds the adapter list anew, freeing the old one first, so it can be called again. Without an
// interface or adapters the list ends up empty, with a count of 0.
void GR_D3D_EnumerateAdapters()
{
    if (g_DeviceState.adapters)
    {
        for (int32_t i = 0; i < g_DeviceState.adapterCount; ++i)
            if (g_DeviceState.adapters[i].modes)
                MEM_FREE(g_DeviceState.adapters[i].modes);
        MEM_FREE(g_DeviceState.adapters);
    }
    g_DeviceState.adapters = nullptr;
    g_DeviceState.adapterCount = 0;
    if (!g_DeviceState.d3d)
        return;
    uint32_t count = g_DeviceState.d3d->GetAdapterCount();
    if (count == 0)
        return;
    g_DeviceState.adapters = static_cast<SAdapterInfo*>(MEM_ALLOC(sizeof(SAdapterInfo) * count));
    int32_t kept = 0;
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal)
    {
        // The slot is chosen by the number kept so far, not by the ordinal, so skipped adapters
        // leave no gap. If ordinal 1 of three is rejected, ordinal 2 lands in slot 1. Code that
        // needs the device's number must therefore use the ordinal field.
        SAdapterInfo& a = g_DeviceState.adapters[kept];
        // The block from MEM_ALLOC is raw storage, and a rejected adapter may have left its caps
        // in this slot, so it is cleared before use.
        a = SAdapterInfo{};
        if (g_DeviceState.d3d->GetDeviceCaps(ordinal, &a.caps) != OK || a.caps.DeviceType != DEVTYPE_HAL)
            continue;
        g_DeviceState.d3d->GetAdapterIdentifier(ordinal, a.description, sizeof a.description, a.deviceName,
                                                sizeof a.deviceName);
        a.headsInGroup = static_cast<int32_t>(a.caps.NumberOfAdaptersInGroup);
        a.ordinal = static_cast<int32_t>(ordinal);
        SPlatformDisplayMode m;
        int32_t x = 0, y = 0;
        if (PlatformDisplay_Current(static_cast<int32_t>(ordinal), &m, &x, &y))
        {
            a.desktopX = x;
            a.desktopY = y;
            a.desktopWidth = m.width;
            a.desktopHeight = m.height;
            a.desktopBits = m.bitsPerPixel;
            a.desktopRefresh = m.refresh;
        }
        else
        {
            a.desktopWidth = 640;
            a.desktopHeight = 480;
            a.desktopBits = 8;
            a.desktopRefresh = 60;
        }
        // The modes are walked twice, first to count the 16-bit and 32-bit ones and then to copy
        // them. The n < usable test in the second walk keeps it inside the block even if the list
        // has grown in between.
        int32_t modes = PlatformDisplay_ModeCount(static_cast<int32_t>(ordinal));
        int32_t usable = 0;
        for (int32_t i = 0; i < modes; ++i)
        {
            SPlatformDisplayMode dm;
            if (PlatformDisplay_Mode(static_cast<int32_t>(ordinal), i, &dm) &&
                (dm.bitsPerPixel == 16 || dm.bitsPerPixel == 32))
                ++usable;
        }
        if (usable > 0)
        {
            // The leading :: selects the program's own SDisplayMode; gfx9 has a type of the same
            // name, and its namespace is open in this file.
            a.modes = static_cast<::SDisplayMode*>(MEM_ALLOC(sizeof(::SDisplayMode) * usable));
            int32_t n = 0;
            for (int32_t i = 0; i < modes && n < usable; ++i)
            {
                SPlatformDisplayMode dm;
                if (PlatformDisplay_Mode(static_cast<int32_t>(ordinal), i, &dm) &&
                    (dm.bitsPerPixel == 16 || dm.bitsPerPixel == 32))
                    a.modes[n++] = ::SDisplayMode{static_cast<uint16_t>(dm.width), static_cast<uint16_t>(dm.height),
                                                static_cast<uint8_t>(dm.bitsPerPixel),
                                                static_cast<uint8_t>(dm.refresh), static_cast<uint16_t>(i),
                                                static_cast<int32_t>(ordinal)};
            }
            a.modeCount = n;
        }
        if (a.desktopWidth < a.desktopHeight)
            a.flags |= 1;
        // Direct3D 9 reports a group size of 0 for an adapter that is not the master of its group,
        // so such an adapter is marked as a secondary head.
        if (a.headsInGroup == 0)
        {
            a.flags |= 2;
            a.masterOrdinal = static_cast<int32_t>(a.caps.MasterAdapterOrdinal);
        }
        ++kept;
    }
    g_DeviceState.adapterCount = kept;
    // Linking waits until the list is complete, because a master may be listed after its heads. A
    // head is inserted directly behind its master, so heads B and then C give master, C, B. If the
    // master was rejected above, the head's master pointer stays null.
    for (int32_t i = 0; i < kept; ++i)
    {
        SAdapterInfo& a = g_DeviceState.adapters[i];
        if (!(a.flags & 2))
            continue;
        for (int32_t j = 0; j < kept; ++j)
            if (j != i && g_DeviceState.adapters[j].ordinal == a.masterOrdinal)
            {
                a.master = &g_DeviceState.adapters[j];
                a.nextHead = g_DeviceState.adapters[j].nextHead;
                g_DeviceState.adapters[j].nextHead = &a;
                break;
            }
    }
}

// Looks at the first listed adapter's description in lower case, so the spelling in capitals does
// not matter. It can switch manual clears on but not off, which leaves a choice already made by
// the options in force.
void GR_D3D_DetectManualClears()
{
    if (CommandLineHas("-vanillaGFX") || g_DeviceState.adapterCount < 1)
        return;
    char lower[512];
    std::snprintf(lower, sizeof lower, "%s", g_DeviceState.adapters[0].description);
    for (char* p = lower; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    if (std::strstr(lower, "intel"))
    {
        g_DeviceState.manualClears = true;
        g_DeviceState.oneBatchPerBuffer = true;
        DebugConsole->Output("Switching to manual clears\n");
    }
}

// Creates the interface, the device and the screen texture. Flag bits read here: 1 full-screen, 2
// vsync, 4 software vertex processing, 8 interpolation, 16 keep aspect; a value of 26 means 16 + 8
// + 2. GR_D3D_Init must have set the game screen size before. Early failures show a message and
// return false, while a failure to make the device or its screen texture ends the program.
bool GR_D3D_CreateDevice(SPlatformWindow* window, int32_t width, int32_t height, uint32_t flags)
{
    g_DeviceState.window = window;
    g_DeviceState.graphicsFlags = flags;
    g_DeviceState.vsync = (flags & 2) != 0;
    g_DeviceState.interpolationOption = (flags & 8) != 0;
    // The option is copied into the eight stages because GR_GetInterpolation and GR_D3D_DrawScreen
    // read the stored settings and not the option.
    for (bool& f : g_RenderSettings.interpolation) f = g_DeviceState.interpolationOption;
    bool software = (flags & 4) != 0 || CommandLineHas("-software");
    // Without the preserve flag Direct3D 9 may lower the floating-point precision of the calling
    // thread, which would affect double arithmetic elsewhere in the program.
    g_DeviceState.behaviour = software ? (CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_FPU_PRESERVE)
                                       : (CREATE_HARDWARE_VERTEXPROCESSING | CREATE_FPU_PRESERVE);
    g_DeviceState.keepAspect = (flags & 16) != 0;
    if (g_DeviceState.options.intelManualClears)
        g_DeviceState.manualClears = g_DeviceState.oneBatchPerBuffer = true;

    DebugConsole->Output("Create D3D9 interface\n");
    const char* why = nullptr;
    g_DeviceState.d3d = Graphics_CreateGL(&why);
    if (!g_DeviceState.d3d)
    {
        if (why)
            DebugConsole->Output("%s\n", why);
        Display_ShowMessage("Failed to create Direct3D 9 device");
        return false;
    }
    g_DeviceState.managedPool = g_DeviceState.plain9;
    g_DeviceState.resourcePool = g_DeviceState.plain9 ? POOL_MANAGED : POOL_DEFAULT;

    DebugConsole->Output("Enumerate Adapters\n");
    GR_D3D_EnumerateAdapters();
    GR_D3D_DetectManualClears();
    if (g_DeviceState.adapterCount < 1)
    {
        Display_ShowMessage("Failed to retrieve display mode.");
        return false;
    }
    // The first kept adapter need not be adapter 0 of the interface, so its own ordinal is used
    // for the calls below.
    uint32_t adapter = static_cast<uint32_t>(g_DeviceState.adapters[0].ordinal);
    // The options' display mode at start holds the window full-screen.
    g_DeviceState.fullscreen = (flags & 1) != 0 || PlatformWindow_HasDisplayMode(window);
    if (g_DeviceState.fullscreen)
    {
        // In full-screen the back buffer takes the size of the display and not the one passed in.
        // The screen texture keeps the game's size and is stretched to fit.
        width = g_DeviceState.adapters[0].desktopWidth;
        height = g_DeviceState.adapters[0].desktopHeight;
        // A display mode set before (the options' mode at start) is the screen.
        SPlatformDisplayMode active;
        if (PlatformDisplay_Active(0, &active))
        {
            width = active.width;
            height = active.height;
        }
    }
    DebugConsole->Output("Selected Resolution: %dx%d\n", width, height);
    DebugConsole->Output("Get Current Desktop Display Mode\n");
    gfx9::SDisplayMode mode;
    if (g_DeviceState.d3d->GetAdapterDisplayMode(adapter, &mode) != OK)
    {
        Display_ShowMessage("Failed to retrieve display mode.");
        return false;
    }
    DebugConsole->Output("Prepare to create device\n");
    g_DeviceState.presentParams = SPresentParams{};
    g_DeviceState.presentParams.BackBufferWidth = static_cast<uint32_t>(width);
    g_DeviceState.presentParams.BackBufferHeight = static_cast<uint32_t>(height);
    g_DeviceState.presentParams.BackBufferFormat = FMT_A8R8G8B8;
    g_DeviceState.presentParams.BackBufferCount = 1;
    g_DeviceState.presentParams.MultiSampleType = 0;
    g_DeviceState.presentParams.SwapEffect = SWAPEFFECT_COPY;
    g_DeviceState.presentParams.Windowed = !g_DeviceState.fullscreen;
    g_DeviceState.presentParams.EnableAutoDepthStencil = true;
    g_DeviceState.presentParams.AutoDepthStencilFormat = FMT_D24S8;
    g_DeviceState.presentParams.PresentationInterval =
        g_DeviceState.vsync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
    g_DeviceState.multisampleType = 0;
    g_DeviceState.swapEffect = SWAPEFFECT_COPY;
    g_DeviceState.depthFormat = FMT_D24S8;
    g_DeviceState.sharedData[0] = g_DeviceState.fullscreen ? 1 : 0;
    if (g_DeviceState.fullscreen)
        PlatformWindow_SetFullscreen(window, true);

    DebugConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                         (g_DeviceState.behaviour & CREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing"
                                                                                      : "Hardware vertex processing");
    if (g_DeviceState.d3d->CreateDevice(adapter, window, g_DeviceState.behaviour, &g_DeviceState.presentParams,
                                        &g_DeviceState.device) != OK)
    {
        // The fallback asks for less: a 16-bit depth buffer, the discard swap effect and software
        // vertex processing. The depth format is recorded because the depth surfaces of render
        // targets use it as well.
        g_DeviceState.presentParams.AutoDepthStencilFormat = FMT_D16;
        g_DeviceState.presentParams.SwapEffect = SWAPEFFECT_DISCARD;
        g_DeviceState.depthFormat = FMT_D16;
        DebugConsole->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        if (g_DeviceState.d3d->CreateDevice(adapter, window, CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_FPU_PRESERVE,
                                            &g_DeviceState.presentParams, &g_DeviceState.device) != OK)
            FatalDevice("Failed to create Direct3D Screen requirements and that your drivers are up-to-date. If "
                        "your graphics card has little memory, try switching your computer to a lower resolution.");
    }

    DebugConsole->Output("Creating screen render target\n");
    g_DeviceState.baseViewWidth = g_DeviceState.screenWidth;
    g_DeviceState.baseViewHeight = g_DeviceState.screenHeight;
    g_DeviceState.backBufferWidth = width;
    g_DeviceState.backBufferHeight = height;
    g_DeviceState.caps = g_DeviceState.device->GetCaps();
    if (g_DeviceState.screenTexture)
        GR_Texture_Free(g_DeviceState.screenTexture);
    g_DeviceState.screenTexture =
        GR_Texture_Create(g_DeviceState.screenWidth, g_DeviceState.screenHeight, 1, 1, TEXKIND_A8R8G8B8);
    if (!g_DeviceState.screenTexture)
    {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to create a screen that is %d x %d - please ensure settings are correct",
                      width, height);
        FatalDevice(text);
    }
    DebugConsole->Output("Get Device Caps\n");
    // Each level is its own bit, so support for 2, 4 and 8 gives 14. A level needs both the format
    // check and a place within MaxSamples: with a maximum of 8, level 16 is left out.
    g_DeviceState.multisampleMask = 0;
    for (uint32_t level : {2u, 4u, 8u, 16u})
        if (g_DeviceState.d3d->CheckDeviceMultiSampleType(0, mode.Format, !g_DeviceState.fullscreen, level) == OK &&
            level <= g_DeviceState.caps.MaxSamples)
            g_DeviceState.multisampleMask |= level;
    // The number of simultaneous targets is held between 1 and 4, whatever the device reports.
    g_DeviceState.renderTargetSlots =
        static_cast<int32_t>(g_DeviceState.caps.NumSimultaneousRTs > 4 ? 4 : g_DeviceState.caps.NumSimultaneousRTs);
    if (g_DeviceState.renderTargetSlots < 1)
        g_DeviceState.renderTargetSlots = 1;
    g_DeviceState.pendingWindowWidth = g_DeviceState.pendingWindowHeight = -1;
    DebugConsole->Output("Graphics initialisation end...\n");
    return true;
}

// Opens a frame, restoring a lost device first, and sends the game's drawing to the screen
// texture. A call inside an open frame returns at once. The inFrame count is still 0 during the
// reset, so WindowedMode leaves the binding of the new texture to the lines below.
void GR_D3D_BeginScene()
{
    if (!g_DeviceState.device || g_DeviceState.inFrame != 0)
        return;
    int32_t state = g_DeviceState.device->TestCooperativeLevel();
    // Plain Direct3D 9 cannot reset a device that is still lost; it must wait until the device
    // reports that it can be reset. The other kind is reset as soon as it is lost.
    if (state == ERR_DEVICENOTRESET || (state == ERR_DEVICELOST && !g_DeviceState.plain9))
        GR_D3D_Reset();
    g_DeviceState.device->BeginScene();
    g_DeviceState.inScene = true;
    GR_RenderTarget_PopAll();
    GR_RenderTarget_Push();
    GR_RenderTarget_Set(0, g_DeviceState.screenTexture);
    // The user may have resized the window since the last frame, so its client size is read
    // afresh.
    PlatformWindow_GetClientSize(g_DeviceState.window, &g_DeviceState.windowClientWidth,
                                 &g_DeviceState.windowClientHeight);
    GR_Timing_BeginFrame();
    ++g_DeviceState.inFrame;
}

void GR_D3D_EndScene()
{
    if (!g_DeviceState.device || g_DeviceState.inFrame != 1)
        return;
    // Whatever the game still has queued must be drawn into its own target before the targets are
    // undone below.
    GR_Batch_Flush();
    // The present time passed on here is that of the previous present, as this frame's has not
    // happened yet. GR_D3D_EndFrame measures it after this function returns.
    GR_Timing_EndFrame(g_DeviceState.presentTime);
    GR_D3D_UpdateFrameTiming();
    --g_DeviceState.inFrame;
    GR_Batch_Flush();
    // A surface target left bound by the game would otherwise receive the
    // screen quad; every level is undone so the back buffer is bound again.
    if (GR_RenderTarget_Depth() >= 1)
        GR_RenderTarget_PopAll();
    GR_D3D_DrawScreen();
    // The screen quad has to reach the device before the scene is closed.
    GR_Batch_Flush();
    GR_VertexBuffer_EndFrame();
    g_DeviceState.device->EndScene();
    g_DeviceState.inScene = false;
    GR_RenderTarget_PopAll();
}

void GR_D3D_StartFrame()
{
    GR_D3D_BeginScene();
}

// Closes the frame and, if asked, presents it while measuring the time taken. The result is false
// only when a present was asked for and failed. Without one the measured time is close to 0.
bool GR_D3D_EndFrame(bool present)
{
    GR_D3D_EndScene();
    int64_t t0 = NowMicroseconds();
    bool ok = true;
    if (present)
        ok = GR_D3D_Present();
    g_DeviceState.presentTime = NowMicroseconds() - t0;
    return ok;
}

void GR_D3D_ShowWindow()
{
    // A dialog shown before the device has a window (no game running yet)
    // leaves the showing to the window's first frame: clearing the flag then
    // would keep the window hidden for good.
    if (!g_DeviceState.showPending || !g_DeviceState.window)
        return;
    // Showing and message handling alternate, so that the window system's answers to the show are
    // dealt with before the first present. The flag then makes later calls return at once.
    for (int i = 0; i < 10; ++i)
    {
        PlatformWindow_Show(g_DeviceState.window);
        if (g_DeviceState.options.pumpMessages)
            g_DeviceState.options.pumpMessages();
        else
            PlatformEvents_Pump();
    }
    g_DeviceState.showPending = false;
}

bool GR_D3D_Present()
{
    if (!g_DeviceState.device)
        return false;
    GR_D3D_ShowWindow();
    return g_DeviceState.device->Present() == OK;
}

namespace
{
// The game screen fills the window pixel for pixel: the stretch would copy
// every pixel as it is, so the window takes them from the screen texture.
bool ScreenMapsOneToOne(float x1, float y1, float x2, float y2)
{
    // Multisampling rules out the direct way, and the game screen must equal the back buffer in
    // size.
    if (!g_DeviceState.directPresentAllowed || !g_DeviceState.screenTexture || !g_DeviceState.screenTexture->surface ||
        g_DeviceState.multisampleType != 0 || g_DeviceState.screenWidth != g_DeviceState.backBufferWidth ||
        g_DeviceState.screenHeight != g_DeviceState.backBufferHeight)
        return false;
    // With black or coloured bars at the sides the picture does not cover the whole back buffer,
    // so the stretch is needed.
    if (x1 != 0.0f || y1 != 0.0f || x2 != static_cast<float>(g_DeviceState.backBufferWidth) ||
        y2 != static_cast<float>(g_DeviceState.backBufferHeight))
        return false;
    if (static_cast<int32_t>(g_DeviceState.screenTexture->surface->Width()) != g_DeviceState.backBufferWidth ||
        static_cast<int32_t>(g_DeviceState.screenTexture->surface->Height()) != g_DeviceState.backBufferHeight)
        return false;
    int32_t dw = 0, dh = 0;
    // The window is measured in real pixels. On a display scaled by 2, a 1280x720 window has
    // 2560x1440 of them, so it takes the stretch.
    PlatformWindow_GetDrawableSize(g_DeviceState.window, &dw, &dh);
    return dw == g_DeviceState.backBufferWidth && dh == g_DeviceState.backBufferHeight;
}
}  // namespace

void GR_D3D_AllowDirectPresent(bool allowed)
{
    g_DeviceState.directPresentAllowed = allowed;
}

// Puts the finished game screen into the back buffer, or names the screen texture as the source of
// the present when no stretch is needed. It changes device states directly and restores them at
// the end through ApplyAll. GR_D3D_EndScene calls it after the targets are undone and while the
// scene is still open.
void GR_D3D_DrawScreen()
{
    GR_Batch_Flush();
    float W = static_cast<float>(g_DeviceState.backBufferWidth), H = static_cast<float>(g_DeviceState.backBufferHeight);
    int32_t sw = g_DeviceState.screenWidth, sh = g_DeviceState.screenHeight;
    bool interpolation = g_RenderSettings.interpolation[0];
    float x1 = 0, y1 = 0, x2 = W, y2 = H;
    if (g_DeviceState.keepAspect && sw > 0 && sh > 0)
    {
        // Fits the picture into the back buffer without distortion. A 640x480 game in 1920x1080
        // has r = 1.333 and W / r = 1440, more than H, so it becomes 1440 wide with x1 = 240 and
        // x2 = 1680. In 1000x1000, W / r is 750, so y1 = 125 and y2 = 875.
        float r = static_cast<float>(sw) / static_cast<float>(sh);
        if (H > W / r)
        {
            float h = (static_cast<float>(sh) / static_cast<float>(sw)) * W;
            float top = (H - h) * 0.5f;
            y1 = top;
            y2 = top + h;
        }
        else if (H < W / r)
        {
            float w = H * r;
            float left = (W - w) * 0.5f;
            x1 = left;
            x2 = left + w;
        }
    }
    // Must run before the two assignments below. Once the game screen size has been replaced by
    // that of the back buffer, the size comparison inside would hold for any game screen.
    bool direct = ScreenMapsOneToOne(x1, y1, x2, y2);
    // The null source matters as well: it ends direct presenting left over from an earlier frame.
    g_DeviceState.device->SetPresentSource(direct ? g_DeviceState.screenTexture->surface : nullptr);
    // While the screen is being copied, code that asks for the game screen size gets the back
    // buffer's. The true size stays in sw and sh and is put back before returning.
    g_DeviceState.screenWidth = g_DeviceState.backBufferWidth;
    g_DeviceState.screenHeight = g_DeviceState.backBufferHeight;
    DebugText_BeginDraw();
    // This call bypasses the cache, so the cache does not know of the change. That is why the
    // function ends with ApplyAll.
    GR_D3D_ApplyRenderState(12, 0);
    GR_SetInterpolationExt(0, g_DeviceState.interpolationOption);
    // The whole back buffer is cleared, so the bars beside a fitted picture show the window
    // colour, made opaque. For a direct present the back buffer is not shown and the clear is
    // saved.
    if (!direct)
        Graphics::Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, 7);
    // Moves the centre of the back buffer to the origin and the z = 0 plane to depth 16000, midway
    // through the 1 to 32000 range. Together with the negative height in the projection, (0, 0)
    // lands in the top left corner.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -W * 0.5f, -H * 0.5f, 16000.0f, 1};
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    Matrix proj;
    Matrix_OrthoLH(&proj, W, -H, 1.0f, 32000.0f);
    // The clip range is 2 wide, so a game screen pixel covers 2 / sw of it and 1 / sw is half a
    // pixel. Direct3D 9 places pixel centres on whole coordinates while texel centres lie at
    // halves, and this shift lines them up.
    proj.m[12] -= 1.0f / static_cast<float>(sw);
    proj.m[13] += 1.0f / static_cast<float>(sh);
    g_DeviceState.device->SetTransform(TS_PROJECTION, proj.m);
    GR_D3D_ApplyRenderState(12, 0);
    GR_D3D_ApplyRenderState(21, 0);  // lighting: the copy's vertices have no normals and would come out black
    if (!direct)
        GR_D3D_BlitTexture(g_DeviceState.screenTexture, x1, y1, x2, y2, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    // The quad must be drawn before the filter of stage 0 goes back to what the game had chosen.
    GR_Batch_Flush();
    GR_SetInterpolationExt(0, interpolation);
    DebugText_EndDraw();
    GR_D3D_ApplyRenderState(12, 1);
    g_DeviceState.screenWidth = sw;
    g_DeviceState.screenHeight = sh;
    // Sends the cached values again, which undoes the direct changes to slots 12 and 21 made
    // above.
    g_RenderStateCache.ApplyAll();
}

// Gives the size of the left or top bar for a fitted picture, cut to whole pixels, and 0 for both
// when the aspect is not kept. The arithmetic must agree with GR_D3D_DrawScreen: a 640x480 game in
// 1920x1080 gives x = 240, y = 0.
void GR_D3D_GetLetterboxOffsets(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    if (!g_DeviceState.keepAspect || g_DeviceState.screenWidth <= 0 || g_DeviceState.screenHeight <= 0)
        return;
    float W = static_cast<float>(g_DeviceState.backBufferWidth), H = static_cast<float>(g_DeviceState.backBufferHeight);
    float r = static_cast<float>(g_DeviceState.screenWidth) / static_cast<float>(g_DeviceState.screenHeight);
    if (H > W / r)
        *y = static_cast<int32_t>(
            (H - (static_cast<float>(g_DeviceState.screenHeight) / g_DeviceState.screenWidth) * W) * 0.5f);
    else
        *x = static_cast<int32_t>((W - H * r) * 0.5f);
}

void GR_D3D_ApplyViewport()
{
    if (!g_DeviceState.device)
        return;
    SViewport v;
    // The device's fields are unsigned, so a negative value must become 0 first; the -1 that
    // stands for a size not yet set would otherwise turn into 4294967295.
    v.X = static_cast<uint32_t>(g_DeviceState.viewportX > 0 ? g_DeviceState.viewportX : 0);
    v.Y = static_cast<uint32_t>(g_DeviceState.viewportY > 0 ? g_DeviceState.viewportY : 0);
    v.Width = static_cast<uint32_t>(g_DeviceState.viewportWidth > 0 ? g_DeviceState.viewportWidth : 0);
    v.Height = static_cast<uint32_t>(g_DeviceState.viewportHeight > 0 ? g_DeviceState.viewportHeight : 0);
    v.MinZ = 0.0f;
    v.MaxZ = 1.0f;
    g_DeviceState.device->SetViewport(v);
}

void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_DeviceState.device)
        return;
    // Queued geometry belongs to the old viewport, so it is drawn before the new one is set.
    GR_Batch_Flush();
    g_DeviceState.viewportX = x;
    g_DeviceState.viewportY = y;
    g_DeviceState.viewportWidth = w;
    g_DeviceState.viewportHeight = h;
    GR_D3D_ApplyViewport();
    GR_D3D_ShiftProjectionToViewport();
}

// Builds the view and projection for a rectangle of the room turned by an angle in degrees. It
// also records the depth range and the kind of projection, which GR_D3D_UpdateFogRange uses. In
// perspective, w must not be 0, because h is divided by it.
void GR_D3D_SetView(float x, float y, float w, float h, float angle)
{
    g_DeviceState.viewX = x;
    g_DeviceState.viewY = y;
    g_DeviceState.viewW = w;
    g_DeviceState.viewH = h;
    g_DeviceState.viewAngle = angle;
    float cx = x + w * 0.5f, cy = y + h * 0.5f;
    float a = -angle * 0.017453292f;
    // The camera is turned by tilting its up vector: angle 0 gives (0, 1, 0) and angle 90 gives
    // (-1, 0, 0).
    Vec3 up{std::sin(a), std::cos(a), 0.0f};
    Matrix view, proj;
    if (D3D_GetEnabled() && GR_D3D_GetPerspective())
    {
        // The eye stands w away from the z = 0 plane and the projection is 1 wide at distance 1,
        // so that plane shows exactly w by h. For 640x480 the height is 0.75 at distance 1 and 480
        // at distance 640.
        Vec3 eye{cx, cy, -w}, target{cx, cy, 0.0f};
        Matrix_LookAtLH(&view, &eye, &target, &up);
        g_DeviceState.fogNear = 1.0f;
        g_DeviceState.fogFar = 32000.0f;
        g_DeviceState.orthographic = false;
        Matrix_PerspectiveLH(&proj, 1.0f, h / w, 1.0f, 32000.0f);
    }
    else
    {
        // The eye stands 16000 in front, so depths from -15999 to 16000 fall inside the near and
        // far planes. The negative height below makes y grow downwards.
        Vec3 eye{cx, cy, -16000.0f}, target{cx, cy, 0.0f};
        Matrix_LookAtLH(&view, &eye, &target, &up);
        g_DeviceState.fogNear = 1.0f;
        g_DeviceState.fogFar = 32000.0f;
        g_DeviceState.orthographic = true;
        Matrix_OrthoLH(&proj, w, -h, 1.0f, 32000.0f);
    }
    GR_D3D_SetMatrix(MATRIX_VIEW, view.m);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, proj.m);
}

// Returns the device size, limited to the display. GR_GetScreenWidth and GR_GetScreenHeight give
// the game screen, which can be larger.
void GR_D3D_GetScreenSize(int32_t* w, int32_t* h)
{
    *w = g_DeviceState.deviceScreenWidth;
    *h = g_DeviceState.deviceScreenHeight;
}

bool GR_D3D_ShadersSupported()
{
    // The low word of a version holds major and minor in one byte each, so 0x0200 is 2.0 and
    // 0x0300 passes. The high word marks the shader type and is masked off.
    return g_DeviceState.device && (g_DeviceState.caps.VertexShaderVersion & 0xFFFF) >= 0x0200 &&
           (g_DeviceState.caps.PixelShaderVersion & 0xFFFF) >= 0x0200;
}

void GR_D3D_End()
{
    if (g_DeviceState.screenTexture)
        GR_Texture_Free(g_DeviceState.screenTexture);
    g_DeviceState.screenTexture = nullptr;
    GR_Timing_ReportFPS();
}

void GR_D3D_Shutdown()
{
    GR_D3D_ReleaseDevice();
}

void GR_D3D_InitComplete() {}

// ---- Display built-ins ----------------------------------------------------
namespace
{
// Reads the mode now in use on display 0, including one the game has set. PlatformDisplay_Current
// gives the desktop's own mode instead, and Display_SetAll compares the two.
bool Current(SPlatformDisplayMode* m)
{
    return PlatformDisplay_Active(0, m);
}

// True when the display offers a mode with every field above 0 as asked.
bool ModeExists(int32_t w, int32_t h, int32_t frequency, int32_t depth)
{
    SPlatformDisplayMode cur;
    if (!Current(&cur))
        return false;
    auto matches = [&](const SPlatformDisplayMode& m) {
        return (w <= 0 || m.width == w) && (h <= 0 || m.height == h) && (frequency <= 0 || m.refresh == frequency) &&
               (depth <= 0 || m.bitsPerPixel == depth);
    };
    // The mode in use counts as available even if the list below does not contain it.
    if (matches(cur))
        return true;
    int32_t n = PlatformDisplay_ModeCount(0);
    for (int32_t i = 0; i < n; ++i)
    {
        SPlatformDisplayMode m;
        if (PlatformDisplay_Mode(0, i, &m) && matches(m))
            return true;
    }
    return false;
}
}  // namespace

// Returns 0 when the mode is unknown, as does Display_GetHeight, and callers take that to mean no
// limit. Frequency and colour depth return -1 instead.
int32_t Display_GetWidth()
{
    SPlatformDisplayMode m;
    return Current(&m) ? m.width : 0;
}

int32_t Display_GetHeight()
{
    SPlatformDisplayMode m;
    return Current(&m) ? m.height : 0;
}

int32_t Display_GetFrequency()
{
    SPlatformDisplayMode m;
    return Current(&m) ? m.refresh : -1;
}

int32_t Display_GetColourDepth()
{
    SPlatformDisplayMode m;
    return Current(&m) ? m.bitsPerPixel : -1;
}

bool Display_TestAll(int32_t w, int32_t h, int32_t frequency, int32_t depth)
{
    return ModeExists(w, h, frequency, depth);
}

// A mode other than the desktop's needs the window full-screen in it (the
// display server changes modes only for a full-screen window); asking for
// the desktop's own mode gives the desktop its mode back. The built-ins
// reset the device afterwards, which keeps the window's state.
bool Display_SetAll(int32_t w, int32_t h, int32_t frequency, int32_t depth)
{
    SPlatformDisplayMode desktop;
    if (!PlatformDisplay_Current(0, &desktop, nullptr, nullptr))
        return false;
    SPlatformWindow* window = Window_GetPlatformWindow();
    // A part that is 0 or less counts as matching. Asking for just the desktop's width and height
    // while another refresh rate is active therefore restores the desktop's whole mode.
    if ((w <= 0 || desktop.width == w) && (h <= 0 || desktop.height == h) &&
        (frequency <= 0 || desktop.refresh == frequency) && (depth <= 0 || desktop.bitsPerPixel == depth))
    {
        SPlatformDisplayMode active;
        // The mode is restored only if it differs from the desktop's; otherwise the call succeeds
        // without touching the window or the fullscreen flag.
        if (window && Current(&active) &&
            (active.width != desktop.width || active.height != desktop.height || active.refresh != desktop.refresh))
            g_DeviceState.fullscreen = PlatformWindow_RestoreDisplayMode(window);
        return true;
    }
    if (!PlatformWindow_SetDisplayMode(window, w, h, frequency, depth))
        return false;
    g_DeviceState.fullscreen = true;
    return true;
}

bool Display_SetSize(int32_t w, int32_t h) { return Display_SetAll(w, h, 0, 0); }
bool Display_SetFrequency(int32_t frequency) { return Display_SetAll(0, 0, frequency, 0); }
bool Display_SetColourDepth(int32_t depth) { return Display_SetAll(0, 0, 0, depth); }

int32_t Display_MouseGetX()
{
    int32_t x, y;
    PlatformMouse_GetGlobal(&x, &y);
    return x;
}

int32_t Display_MouseGetY()
{
    int32_t x, y;
    PlatformMouse_GetGlobal(&x, &y);
    return y;
}

void Display_MouseSet(int32_t x, int32_t y)
{
    // The pointer is shared by the whole desktop, so it is moved only while the window is marked
    // active.
    if (g_DeviceState.sharedData[1])
        PlatformMouse_WarpGlobal(x, y);
}

// Records the choice; the next WindowedMode applies it after checking that the level is supported.
// Direct3D 9 allows multisampling only with the discard swap effect, so the two change together. A
// level such as 3 turns it off.
void Display_SetAntialias(int32_t level)
{
    if (level == 2 || level == 4 || level == 8 || level == 16)
    {
        g_DeviceState.multisampleType = static_cast<uint32_t>(level);
        g_DeviceState.swapEffect = SWAPEFFECT_DISCARD;
    }
    else
    {
        g_DeviceState.multisampleType = 0;
        g_DeviceState.swapEffect = SWAPEFFECT_COPY;
    }
}

// Takes effect at the next device reset, when WindowedMode works out the presentation interval
// from it.
void Display_SetVSync(bool flag)
{
    g_DeviceState.vsync = flag;
}

// ---- Game screen and back buffer ---------------------------------------------
int32_t GR_GetScreenWidth()
{
    return g_DeviceState.screenWidth;
}

int32_t GR_GetScreenHeight()
{
    return g_DeviceState.screenHeight;
}

void GR_D3D_GetBackBufferSize(int32_t* width, int32_t* height)
{
    *width = g_DeviceState.backBufferWidth;
    *height = g_DeviceState.backBufferHeight;
}

bool GR_D3D_ResetIfRequested()
{
    if (!g_DeviceState.settingsChanged)
        return false;
    // The request is cleared before the reset, so one request leads to one attempt. The true
    // result says that a reset was tried, not that it succeeded.
    g_DeviceState.settingsChanged = false;
    GR_D3D_Reset();
    return true;
}
