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
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Services/Graphics_DeviceNeighbours.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Window/Window_Main.h"
#include "platform/sdl/SDLWindow.h"

using namespace gfx9;

SAdapterInfo* g_Adapters = nullptr;
int32_t g_AdapterCount = 0;

gfx9::IGraphics* GR_D3D = nullptr;
gfx9::IDevice* GR_Device = nullptr;
uint32_t GR_ResourcePool = POOL_MANAGED;
bool GR_ManagedPool = true;
bool GR_OneBatchPerBuffer = false;
bool GR_ManualClears = false;
int32_t GR_BaseTextureStage = 0;
int32_t GR_RenderTargetSlots = 1;
uint32_t GR_MultisampleType = 0;
uint32_t GR_DepthFormat = FMT_D24S8;
uint32_t GR_MultisampleMask = 0;
gfx9::SCaps GR_Caps;
gfx9::SPresentParams GR_PresentParams;
int32_t GR_InFrame = 0;
bool GR_InScene = false;
STexture* GR_ScreenTexture = nullptr;
int32_t GR_ScreenWidth = 640, GR_ScreenHeight = 480;
int32_t GR_BackBufferWidth = 640, GR_BackBufferHeight = 480;
int32_t GR_WindowClientWidth = 640, GR_WindowClientHeight = 480;
int32_t GR_BaseViewWidth = 640, GR_BaseViewHeight = 480;
int32_t GR_DeviceScreenWidth = 640, GR_DeviceScreenHeight = 480;
int32_t GR_PendingWindowWidth = -1, GR_PendingWindowHeight = -1;
uint32_t GR_GraphicsFlags = 0;
bool GR_KeepAspect = false;
bool GR_InterpolationOption = true;
bool GR_Fullscreen = false;
bool GR_ShowPending = true;
bool GR_VSync = false;
uint32_t GR_SwapEffect = SWAPEFFECT_COPY;
bool GR_KeepWindowPosition = false;
int64_t GR_PresentTime = 0;
uint8_t GR_SharedData[8] = {};
int32_t GR_ViewportX = 0, GR_ViewportY = 0, GR_ViewportWidth = -1, GR_ViewportHeight = -1;
float GR_ViewX = 0, GR_ViewY = 0, GR_ViewW = 0, GR_ViewH = 0, GR_ViewAngle = 0;
float GR_FogNear = 1.0f, GR_FogFar = 32000.0f;
bool GR_Orthographic = true;

namespace
{
SPlatformWindow* g_DeviceWindow = nullptr;
uint32_t g_Behaviour = 0;
bool g_Plain9 = true;  // no desktop compositor interface here: plain Direct3D 9 rules

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void FatalDevice(const char* text)
{
    Display_ShowMessage(text);
    Process_Exit(-1);
}

SGraphicsOptions g_Options;

bool CommandLineHas(const char* option)
{
    if (std::strcmp(option, "-software") == 0)
        return g_Options.softwareVertexProcessing;
    if (std::strcmp(option, "-vanillaGFX") == 0)
        return g_Options.skipAdapterDetection;
    return false;
}
}  // namespace

void GR_D3D_SetOptions(const SGraphicsOptions& options)
{
    g_Options = options;
}

void Display_ShowMessage(const char* text)
{
    const char* caption = Window_GetCaption() ? Window_GetCaption() : "Tessary";
    DebugConsole->Output("%s\n", text ? text : "");
    Platform_ShowMessage(caption, text);
}

void GR_D3D_EnumerateAdapters()
{
    if (g_Adapters)
    {
        for (int32_t i = 0; i < g_AdapterCount; ++i)
            if (g_Adapters[i].modes)
                MEM_FREE(g_Adapters[i].modes);
        MEM_FREE(g_Adapters);
    }
    g_Adapters = nullptr;
    g_AdapterCount = 0;
    if (!GR_D3D)
        return;
    uint32_t count = GR_D3D->GetAdapterCount();
    if (count == 0)
        return;
    g_Adapters = static_cast<SAdapterInfo*>(MEM_ALLOC(sizeof(SAdapterInfo) * count));
    int32_t kept = 0;
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal)
    {
        SAdapterInfo& a = g_Adapters[kept];
        a = SAdapterInfo{};
        if (GR_D3D->GetDeviceCaps(ordinal, &a.caps) != OK || a.caps.DeviceType != DEVTYPE_HAL)
            continue;
        GR_D3D->GetAdapterIdentifier(ordinal, a.description, sizeof a.description, a.deviceName,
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
        if (a.headsInGroup == 0)
        {
            a.flags |= 2;
            a.masterOrdinal = static_cast<int32_t>(a.caps.MasterAdapterOrdinal);
        }
        ++kept;
    }
    g_AdapterCount = kept;
    for (int32_t i = 0; i < kept; ++i)
    {
        SAdapterInfo& a = g_Adapters[i];
        if (!(a.flags & 2))
            continue;
        for (int32_t j = 0; j < kept; ++j)
            if (j != i && g_Adapters[j].ordinal == a.masterOrdinal)
            {
                a.master = &g_Adapters[j];
                a.nextHead = g_Adapters[j].nextHead;
                g_Adapters[j].nextHead = &a;
                break;
            }
    }
}

void GR_D3D_DetectManualClears()
{
    if (CommandLineHas("-vanillaGFX") || g_AdapterCount < 1)
        return;
    char lower[512];
    std::snprintf(lower, sizeof lower, "%s", g_Adapters[0].description);
    for (char* p = lower; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    if (std::strstr(lower, "intel"))
    {
        GR_ManualClears = true;
        GR_OneBatchPerBuffer = true;
        DebugConsole->Output("Switching to manual clears\n");
    }
}

bool GR_D3D_CreateDevice(SPlatformWindow* window, int32_t width, int32_t height, uint32_t flags)
{
    g_DeviceWindow = window;
    GR_GraphicsFlags = flags;
    GR_VSync = (flags & 2) != 0;
    GR_InterpolationOption = (flags & 8) != 0;
    for (bool& f : g_RenderSettings.interpolation)
        f = GR_InterpolationOption;
    bool software = (flags & 4) != 0 || CommandLineHas("-software");
    g_Behaviour = software ? (CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_FPU_PRESERVE)
                           : (CREATE_HARDWARE_VERTEXPROCESSING | CREATE_FPU_PRESERVE);
    GR_KeepAspect = (flags & 16) != 0;
    if (g_Options.intelManualClears)
        GR_ManualClears = GR_OneBatchPerBuffer = true;

    DebugConsole->Output("Create D3D9 interface\n");
    const char* why = nullptr;
    GR_D3D = Graphics_CreateGL(&why);
    if (!GR_D3D)
    {
        if (why)
            DebugConsole->Output("%s\n", why);
        Display_ShowMessage("Failed to create Direct3D 9 device");
        return false;
    }
    GR_ManagedPool = g_Plain9;
    GR_ResourcePool = g_Plain9 ? POOL_MANAGED : POOL_DEFAULT;

    DebugConsole->Output("Enumerate Adapters\n");
    GR_D3D_EnumerateAdapters();
    GR_D3D_DetectManualClears();
    if (g_AdapterCount < 1)
    {
        Display_ShowMessage("Failed to retrieve display mode.");
        return false;
    }
    uint32_t adapter = static_cast<uint32_t>(g_Adapters[0].ordinal);
    GR_Fullscreen = (flags & 1) != 0;
    if (GR_Fullscreen)
    {
        width = g_Adapters[0].desktopWidth;
        height = g_Adapters[0].desktopHeight;
    }
    DebugConsole->Output("Selected Resolution: %dx%d\n", width, height);
    DebugConsole->Output("Get Current Desktop Display Mode\n");
    gfx9::SDisplayMode mode;
    if (GR_D3D->GetAdapterDisplayMode(adapter, &mode) != OK)
    {
        Display_ShowMessage("Failed to retrieve display mode.");
        return false;
    }
    DebugConsole->Output("Prepare to create device\n");
    GR_PresentParams = SPresentParams{};
    GR_PresentParams.BackBufferWidth = static_cast<uint32_t>(width);
    GR_PresentParams.BackBufferHeight = static_cast<uint32_t>(height);
    GR_PresentParams.BackBufferFormat = FMT_A8R8G8B8;
    GR_PresentParams.BackBufferCount = 1;
    GR_PresentParams.MultiSampleType = 0;
    GR_PresentParams.SwapEffect = SWAPEFFECT_COPY;
    GR_PresentParams.Windowed = !GR_Fullscreen;
    GR_PresentParams.EnableAutoDepthStencil = true;
    GR_PresentParams.AutoDepthStencilFormat = FMT_D24S8;
    GR_PresentParams.PresentationInterval = GR_VSync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
    GR_MultisampleType = 0;
    GR_SwapEffect = SWAPEFFECT_COPY;
    GR_DepthFormat = FMT_D24S8;
    GR_SharedData[0] = GR_Fullscreen ? 1 : 0;
    if (GR_Fullscreen)
        PlatformWindow_SetFullscreen(window, true);

    DebugConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                         (g_Behaviour & CREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing"
                                                                          : "Hardware vertex processing");
    if (GR_D3D->CreateDevice(adapter, window, g_Behaviour, &GR_PresentParams, &GR_Device) != OK)
    {
        GR_PresentParams.AutoDepthStencilFormat = FMT_D16;
        GR_PresentParams.SwapEffect = SWAPEFFECT_DISCARD;
        GR_DepthFormat = FMT_D16;
        DebugConsole->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        if (GR_D3D->CreateDevice(adapter, window, CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_FPU_PRESERVE,
                                 &GR_PresentParams, &GR_Device) != OK)
            FatalDevice("Failed to create Direct3D Screen requirements and that your drivers are up-to-date. If "
                        "your graphics card has little memory, try switching your computer to a lower resolution.");
    }

    DebugConsole->Output("Creating screen render target\n");
    GR_BaseViewWidth = GR_ScreenWidth;
    GR_BaseViewHeight = GR_ScreenHeight;
    GR_BackBufferWidth = width;
    GR_BackBufferHeight = height;
    GR_Caps = GR_Device->GetCaps();
    if (GR_ScreenTexture)
        GR_Texture_Free(GR_ScreenTexture);
    GR_ScreenTexture = GR_Texture_Create(GR_ScreenWidth, GR_ScreenHeight, 1, 1, TEXKIND_A8R8G8B8);
    if (!GR_ScreenTexture)
    {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to create a screen that is %d x %d - please ensure settings are correct",
                      width, height);
        FatalDevice(text);
    }
    DebugConsole->Output("Get Device Caps\n");
    GR_MultisampleMask = 0;
    for (uint32_t level : {2u, 4u, 8u, 16u})
        if (GR_D3D->CheckDeviceMultiSampleType(0, mode.Format, !GR_Fullscreen, level) == OK &&
            level <= GR_Caps.MaxSamples)
            GR_MultisampleMask |= level;
    GR_RenderTargetSlots = static_cast<int32_t>(GR_Caps.NumSimultaneousRTs > 4 ? 4 : GR_Caps.NumSimultaneousRTs);
    if (GR_RenderTargetSlots < 1)
        GR_RenderTargetSlots = 1;
    GR_PendingWindowWidth = GR_PendingWindowHeight = -1;
    DebugConsole->Output("Graphics initialisation end...\n");
    return true;
}

void GR_D3D_BeginScene()
{
    if (!GR_Device || GR_InFrame != 0)
        return;
    int32_t state = GR_Device->TestCooperativeLevel();
    if (state == ERR_DEVICENOTRESET || (state == ERR_DEVICELOST && !g_Plain9))
        GR_D3D_Reset();
    GR_Device->BeginScene();
    GR_InScene = true;
    GR_RenderTarget_PopAll();
    GR_RenderTarget_Push();
    GR_RenderTarget_Set(0, GR_ScreenTexture);
    PlatformWindow_GetClientSize(g_DeviceWindow, &GR_WindowClientWidth, &GR_WindowClientHeight);
    Timing_BeginFrame();
    ++GR_InFrame;
}

void GR_D3D_EndScene()
{
    if (!GR_Device || GR_InFrame != 1)
        return;
    GR_Batch_Flush();
    Timing_EndFrame();
    GR_D3D_UpdateFrameTiming();
    --GR_InFrame;
    GR_Batch_Flush();
    // A surface target left bound by the game would otherwise receive the
    // screen quad; every level is undone so the back buffer is bound again.
    if (GR_RenderTarget_Depth() >= 1)
        GR_RenderTarget_PopAll();
    GR_D3D_DrawScreen();
    GR_Batch_Flush();
    GR_VertexBuffer_EndFrame();
    GR_Device->EndScene();
    GR_InScene = false;
    GR_RenderTarget_PopAll();
}

void GR_D3D_StartFrame()
{
    GR_D3D_BeginScene();
}

bool GR_D3D_EndFrame(bool present)
{
    GR_D3D_EndScene();
    int64_t t0 = NowMicroseconds();
    bool ok = true;
    if (present)
        ok = GR_D3D_Present();
    GR_PresentTime = NowMicroseconds() - t0;
    return ok;
}

void GR_D3D_ShowWindow()
{
    if (!GR_ShowPending)
        return;
    for (int i = 0; i < 10; ++i)
    {
        PlatformWindow_Show(g_DeviceWindow);
        if (g_Options.pumpMessages)
            g_Options.pumpMessages();
        else
            Window_ProcessMessages();
    }
    GR_ShowPending = false;
}

bool GR_D3D_Present()
{
    if (!GR_Device)
        return false;
    GR_D3D_ShowWindow();
    return GR_Device->Present() == OK;
}

namespace
{
bool g_DirectPresentAllowed = true;

// The game screen fills the window pixel for pixel: the stretch would copy
// every pixel as it is, so the window takes them from the screen texture.
bool ScreenMapsOneToOne(float x1, float y1, float x2, float y2)
{
    if (!g_DirectPresentAllowed || !GR_ScreenTexture || !GR_ScreenTexture->surface || GR_MultisampleType != 0 ||
        GR_ScreenWidth != GR_BackBufferWidth || GR_ScreenHeight != GR_BackBufferHeight)
        return false;
    if (x1 != 0.0f || y1 != 0.0f || x2 != static_cast<float>(GR_BackBufferWidth) ||
        y2 != static_cast<float>(GR_BackBufferHeight))
        return false;
    if (static_cast<int32_t>(GR_ScreenTexture->surface->Width()) != GR_BackBufferWidth ||
        static_cast<int32_t>(GR_ScreenTexture->surface->Height()) != GR_BackBufferHeight)
        return false;
    int32_t dw = 0, dh = 0;
    PlatformWindow_GetDrawableSize(g_DeviceWindow, &dw, &dh);
    return dw == GR_BackBufferWidth && dh == GR_BackBufferHeight;
}
}  // namespace

void GR_D3D_AllowDirectPresent(bool allowed)
{
    g_DirectPresentAllowed = allowed;
}

void GR_D3D_DrawScreen()
{
    GR_Batch_Flush();
    float W = static_cast<float>(GR_BackBufferWidth), H = static_cast<float>(GR_BackBufferHeight);
    int32_t sw = GR_ScreenWidth, sh = GR_ScreenHeight;
    bool interpolation = g_RenderSettings.interpolation[0];
    float x1 = 0, y1 = 0, x2 = W, y2 = H;
    if (GR_KeepAspect && sw > 0 && sh > 0)
    {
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
    bool direct = ScreenMapsOneToOne(x1, y1, x2, y2);
    GR_Device->SetPresentSource(direct ? GR_ScreenTexture->surface : nullptr);
    GR_ScreenWidth = GR_BackBufferWidth;
    GR_ScreenHeight = GR_BackBufferHeight;
    DebugOverlay_BeginDraw();
    GR_D3D_ApplyRenderState(12, 0);
    GR_SetInterpolationExt(0, GR_InterpolationOption);
    if (!direct)
        Graphics::Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, 7);
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -W * 0.5f, -H * 0.5f, 16000.0f, 1};
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    Matrix proj;
    Matrix_OrthoLH(&proj, W, -H, 1.0f, 32000.0f);
    proj.m[12] -= 1.0f / static_cast<float>(sw);
    proj.m[13] += 1.0f / static_cast<float>(sh);
    GR_Device->SetTransform(TS_PROJECTION, proj.m);
    GR_D3D_ApplyRenderState(12, 0);
    if (!direct)
        GR_D3D_BlitTexture(GR_ScreenTexture, x1, y1, x2, y2, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    GR_Batch_Flush();
    GR_SetInterpolationExt(0, interpolation);
    DebugOverlay_EndDraw();
    GR_D3D_ApplyRenderState(12, 1);
    GR_ScreenWidth = sw;
    GR_ScreenHeight = sh;
    g_RenderStateCache.ApplyAll();
}

void GR_D3D_GetLetterboxOffsets(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    if (!GR_KeepAspect || GR_ScreenWidth <= 0 || GR_ScreenHeight <= 0)
        return;
    float W = static_cast<float>(GR_BackBufferWidth), H = static_cast<float>(GR_BackBufferHeight);
    float r = static_cast<float>(GR_ScreenWidth) / static_cast<float>(GR_ScreenHeight);
    if (H > W / r)
        *y = static_cast<int32_t>((H - (static_cast<float>(GR_ScreenHeight) / GR_ScreenWidth) * W) * 0.5f);
    else
        *x = static_cast<int32_t>((W - H * r) * 0.5f);
}

void GR_D3D_ApplyViewport()
{
    if (!GR_Device)
        return;
    SViewport v;
    v.X = static_cast<uint32_t>(GR_ViewportX > 0 ? GR_ViewportX : 0);
    v.Y = static_cast<uint32_t>(GR_ViewportY > 0 ? GR_ViewportY : 0);
    v.Width = static_cast<uint32_t>(GR_ViewportWidth > 0 ? GR_ViewportWidth : 0);
    v.Height = static_cast<uint32_t>(GR_ViewportHeight > 0 ? GR_ViewportHeight : 0);
    v.MinZ = 0.0f;
    v.MaxZ = 1.0f;
    GR_Device->SetViewport(v);
}

void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!GR_Device)
        return;
    GR_Batch_Flush();
    GR_ViewportX = x;
    GR_ViewportY = y;
    GR_ViewportWidth = w;
    GR_ViewportHeight = h;
    GR_D3D_ApplyViewport();
}

void GR_D3D_SetView(float x, float y, float w, float h, float angle)
{
    GR_ViewX = x;
    GR_ViewY = y;
    GR_ViewW = w;
    GR_ViewH = h;
    GR_ViewAngle = angle;
    float cx = x + w * 0.5f, cy = y + h * 0.5f;
    float a = -angle * 0.017453292f;
    Vec3 up{std::sin(a), std::cos(a), 0.0f};
    Matrix view, proj;
    if (g_D3DEnabled && GR_D3D_GetPerspective())
    {
        Vec3 eye{cx, cy, -w}, target{cx, cy, 0.0f};
        Matrix_LookAtLH(&view, &eye, &target, &up);
        GR_FogNear = 1.0f;
        GR_FogFar = 32000.0f;
        GR_Orthographic = false;
        Matrix_PerspectiveLH(&proj, 1.0f, h / w, 1.0f, 32000.0f);
    }
    else
    {
        Vec3 eye{cx, cy, -16000.0f}, target{cx, cy, 0.0f};
        Matrix_LookAtLH(&view, &eye, &target, &up);
        GR_FogNear = 1.0f;
        GR_FogFar = 32000.0f;
        GR_Orthographic = true;
        Matrix_OrthoLH(&proj, w, -h, 1.0f, 32000.0f);
    }
    GR_D3D_SetMatrix(MATRIX_VIEW, view.m);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, proj.m);
}

void GR_D3D_GetScreenSize(int32_t* w, int32_t* h)
{
    *w = GR_DeviceScreenWidth;
    *h = GR_DeviceScreenHeight;
}

bool GR_D3D_ShadersSupported()
{
    return GR_Device && (GR_Caps.VertexShaderVersion & 0xFFFF) >= 0x0200 &&
           (GR_Caps.PixelShaderVersion & 0xFFFF) >= 0x0200;
}

void GR_D3D_End()
{
    if (GR_ScreenTexture)
        GR_Texture_Free(GR_ScreenTexture);
    GR_ScreenTexture = nullptr;
    Timing_ReportFPS();
}

void GR_D3D_Shutdown()
{
    GR_D3D_ReleaseDevice();
}

void GR_D3D_InitComplete() {}

// ---- Display built-ins ----------------------------------------------------
namespace
{
bool Current(SPlatformDisplayMode* m)
{
    return PlatformDisplay_Current(0, m, nullptr, nullptr);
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

// The desktop mode is not changed on this platform: a request succeeds only
// when the desktop already is in that mode.
bool Display_SetAll(int32_t w, int32_t h, int32_t frequency, int32_t depth)
{
    SPlatformDisplayMode cur;
    if (!Current(&cur))
        return false;
    return (w <= 0 || cur.width == w) && (h <= 0 || cur.height == h) && (frequency <= 0 || cur.refresh == frequency) &&
           (depth <= 0 || cur.bitsPerPixel == depth);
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
    if (GR_SharedData[1])
        PlatformMouse_WarpGlobal(x, y);
}

void Display_SetAntialias(int32_t level)
{
    if (level == 2 || level == 4 || level == 8 || level == 16)
    {
        GR_MultisampleType = static_cast<uint32_t>(level);
        GR_SwapEffect = SWAPEFFECT_DISCARD;
    }
    else
    {
        GR_MultisampleType = 0;
        GR_SwapEffect = SWAPEFFECT_COPY;
    }
}

void Display_SetVSync(bool flag)
{
    GR_VSync = flag;
}

// ---- Game screen and back buffer ---------------------------------------------
bool GR_SettingsChanged = false;

int32_t GR_GetScreenWidth()
{
    return GR_ScreenWidth;
}

int32_t GR_GetScreenHeight()
{
    return GR_ScreenHeight;
}

void GR_D3D_GetBackBufferSize(int32_t* width, int32_t* height)
{
    *width = GR_BackBufferWidth;
    *height = GR_BackBufferHeight;
}

bool GR_D3D_ResetIfRequested()
{
    if (!GR_SettingsChanged)
        return false;
    GR_SettingsChanged = false;
    GR_D3D_Reset();
    return true;
}
