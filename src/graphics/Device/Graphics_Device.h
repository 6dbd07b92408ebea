// The drawing device: creation, frames, presentation, the render-state cache
// and its setters, device state application, matrices and clears.
#pragma once
#include <cstdint>

#include "core/State/State.h"
#include "platform/gl/GfxDevice9.h"
#include "platform/sdl/SDLShared.h"

struct STexture;
struct SPlatformWindow;

// ---- Display adapters and modes ------------------------------------------
struct SDisplayMode
{
    uint16_t width, height;
    uint8_t bitsPerPixel, refresh;
    uint16_t modeNumber;
    int32_t adapter;
};

struct SAdapterInfo
{
    uint32_t flags;  // bit 0 portrait desktop, bit 1 secondary head
    int32_t headsInGroup;
    int32_t modeCount;
    gfx9::SCaps caps;
    char description[512];
    char deviceName[512];
    int32_t desktopX, desktopY, desktopWidth, desktopHeight, desktopBits, desktopRefresh;
    int32_t ordinal;
    int32_t masterOrdinal;
    SAdapterInfo* master;
    SAdapterInfo* nextHead;
    SDisplayMode* modes;
};

// Command-line options the device reads at creation, set by start-up.
struct SGraphicsOptions
{
    bool softwareVertexProcessing = false;  // "-software"
    bool intelManualClears = false;         // "-intel"
    bool skipAdapterDetection = false;      // "-vanillaGFX"
    // The program's message pump, run while the window is first shown (the
    // window system's own pump when none is given).
    void (*pumpMessages)() = nullptr;
};
// The device's state. The device, its window, caps and sizes live as long as
// the device (GR_D3D_CreateDevice to GR_D3D_ReleaseDevice); what a run set on
// it (viewport, view, fog range, a pending window size, present choices)
// starts over with the graphics layer.
struct SDeviceState
{
    SAdapterInfo* adapters = nullptr;
    int32_t adapterCount = 0;
    gfx9::IGraphics* d3d = nullptr;     // the adapter interface
    gfx9::IDevice* device = nullptr;    // null before creation and after release
    SPlatformWindow* window = nullptr;  // the window the device presents to
    uint32_t behaviour = 0;
    bool plain9 = true;                          // no desktop compositor interface here: plain Direct3D 9 rules
    uint32_t resourcePool = gfx9::POOL_MANAGED;  // managed with plain 9, default with 9Ex
    bool managedPool = true;
    bool oneBatchPerBuffer = false;
    bool manualClears = false;
    int32_t baseTextureStage = 0;
    int32_t renderTargetSlots = 1;
    uint32_t multisampleType = 0;            // of every render target
    uint32_t depthFormat = gfx9::FMT_D24S8;  // of every render target's depth surface
    uint32_t multisampleMask = 0;            // bits 2, 4, 8, 16 of the supported levels
    gfx9::SCaps caps;
    gfx9::SPresentParams presentParams;
    int32_t inFrame = 0;  // 1 between the begin and the end of a frame
    bool inScene = false;
    STexture* screenTexture = nullptr;
    int32_t screenWidth = 640, screenHeight = 480;  // game screen
    int32_t backBufferWidth = 640, backBufferHeight = 480;
    int32_t windowClientWidth = 640, windowClientHeight = 480;
    int32_t baseViewWidth = 640, baseViewHeight = 480;
    int32_t deviceScreenWidth = 640, deviceScreenHeight = 480;
    int32_t pendingWindowWidth = -1, pendingWindowHeight = -1;
    uint32_t graphicsFlags = 0;
    bool keepAspect = false;
    bool interpolationOption = true;
    bool fullscreen = false;
    bool showPending = true;
    bool vsync = false;
    uint32_t swapEffect = gfx9::SWAPEFFECT_COPY;
    bool keepWindowPosition = false;  // set by the window built-ins before a reset
    bool settingsChanged = false;     // set by the window built-ins; the next frame resets the device
    bool directPresentAllowed = true;
    int64_t presentTime = 0;     // microseconds spent in the last present
    // Seen by every running copy: byte 0 fullscreen, byte 1 window active.
    uint8_t* sharedData = PlatformShared_Block();
    int32_t viewportX = 0, viewportY = 0, viewportWidth = -1, viewportHeight = -1;  // -1 before the first
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0, viewAngle = 0;
    float fogNear = 1.0f, fogFar = 32000.0f;
    bool orthographic = true;
    SGraphicsOptions options;

    void Reset();
};
extern TLayerState<SDeviceState> g_DeviceState;


// ---- Device and frame -----------------------------------------------------
void GR_D3D_SetOptions(const SGraphicsOptions& options);
bool GR_D3D_CreateDevice(SPlatformWindow* window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_EnumerateAdapters();
void GR_D3D_DetectManualClears();
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
void GR_D3D_StartFrame();
bool GR_D3D_EndFrame(bool present);
bool GR_D3D_Present();
void GR_D3D_ShowWindow();
void GR_D3D_DrawScreen();
// When the game screen maps 1:1 onto the window, the window takes the screen
// texture's pixels directly instead of through the stretch into the back
// buffer (the same pixels). Allowed by default.
void GR_D3D_AllowDirectPresent(bool allowed);
void GR_D3D_GetLetterboxOffsets(int32_t* x, int32_t* y);
void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_ApplyViewport();
void GR_D3D_SetView(float x, float y, float w, float h, float angle);
void GR_D3D_GetScreenSize(int32_t* w, int32_t* h);
bool GR_D3D_ShadersSupported();
void GR_D3D_End();
void GR_D3D_Shutdown();
void GR_D3D_InitComplete();
void Display_ShowMessage(const char* text);

// Display built-ins' back ends.
int32_t Display_GetWidth();
int32_t Display_GetHeight();
int32_t Display_GetFrequency();
int32_t Display_GetColourDepth();
bool Display_TestAll(int32_t w, int32_t h, int32_t frequency, int32_t depth);
bool Display_SetAll(int32_t w, int32_t h, int32_t frequency, int32_t depth);
bool Display_SetSize(int32_t w, int32_t h);
bool Display_SetFrequency(int32_t frequency);
bool Display_SetColourDepth(int32_t depth);
int32_t Display_MouseGetX();
int32_t Display_MouseGetY();
void Display_MouseSet(int32_t x, int32_t y);
void Display_SetAntialias(int32_t level);
void Display_SetVSync(bool flag);

// ---- Render-state cache ---------------------------------------------------
constexpr int RS_CACHE_COUNT = 33;
constexpr int SAMPLER_CACHE_COUNT = 32;

// What the run asked of the device and what it was last sent. A new run
// starts from the initial values, and a device that outlives the run is
// sent the run's start settings again (GR_D3D_SettingsInit).
class CRenderStateCache
{
public:
    CRenderStateCache() { Init(); }
    uint32_t renderDirty;
    uint32_t applied[RS_CACHE_COUNT];
    uint32_t requested[RS_CACHE_COUNT];
    uint64_t samplerDirty;
    uint32_t appliedSampler[SAMPLER_CACHE_COUNT];
    uint32_t requestedSampler[SAMPLER_CACHE_COUNT];
    uint32_t savedRender[RS_CACHE_COUNT];
    uint32_t savedSampler[SAMPLER_CACHE_COUNT];

    void Init();  // the initial values
    void SetRenderState(int32_t index, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t kind, uint32_t value);
    void Flush();
    void Save();
    void Restore();
    void ApplyAll();
    void Reset();
};
extern TLayerState<CRenderStateCache> g_RenderStateCache;

// Static construction step of the cache.
void RenderStateCache_Construct();

// Script-facing setters.
void GR_D3D_SetPerspective(bool flag);
void GR_SetBlendModeExt(int32_t source, int32_t destination);
void GR_SetBlendMode(int32_t mode);
void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_D3D_SetCulling(bool flag);
void GR_D3D_SetHidden(bool flag);
void GR_D3D_SetLighting(bool flag);
void GR_D3D_SetShading(bool smooth);
void GR_D3D_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end);
void GR_D3D_SetZWriteEnable(bool flag);
void GR_SetAlphaTest(bool flag);
bool GR_GetAlphaTest();
void GR_SetAlphaTestRef(int32_t value);
int32_t GR_GetAlphaTestRef();
void GR_SetInterpolation(bool flag);
void GR_SetInterpolationExt(int32_t stage, bool flag);
void GR_SetRepeat(bool flag);
void GR_SetRepeatExt(int32_t stage, bool flag);
void GR_SetTextureBlending(bool flag);
bool GR_GetRepeat();
bool GR_GetInterpolation();
bool GR_D3D_GetPerspective();
bool GR_D3D_GetHidden();

// Stored copies (read by the 3D code and the tests).
// What the run asked of the device; sent again whenever the device starts over.
struct SRenderSettings
{
    int32_t blendSource = 5, blendDestination = 6;
    uint32_t colourWriteMask = 15;
    bool culling = false, hidden = true, zWrite = true, lighting = false, smoothShading = false, alphaTest = false;
    int32_t alphaRef = 0, alphaFunc = 5;
    bool fogEnabled = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
    bool perspective = true, textureBlending = true;
    bool interpolation[8] = {true, true, true, true, true, true, true, true};
    bool repeat[8] = {};
};
extern TLayerState<SRenderSettings> g_RenderSettings;

// Device life.
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags);
void GR_D3D_SettingsInit();
bool GR_D3D_Reset();
bool WindowedMode();
void GR_D3D_ExitFullscreen();
void GR_D3D_SetScreenSize(int32_t width, int32_t height);
void GR_D3D_UpdateFogRange();

// ---- Render and sampler state application --------------------------------
void GR_D3D_ApplyRenderState(int32_t index, uint32_t value);
void GR_D3D_ApplySamplerState(int32_t stage, int32_t kind, uint32_t value);
void GR_D3D_SetRenderStateRaw(uint32_t state, uint32_t value);
void GR_D3D_ResetRenderStates();
void GR_D3D_ClearStateShadows();
uint32_t GR_D3D_MapBlend(uint32_t v);
uint32_t GR_D3D_MapCull(uint32_t v);
uint32_t GR_D3D_MapFill(uint32_t v);
uint32_t GR_D3D_MapShade(uint32_t v);
uint32_t GR_D3D_MapFogMode(uint32_t v);
uint32_t GR_D3D_MapCompare(uint32_t v);
uint32_t GR_D3D_MapStencilOp(uint32_t v);
// What the device was last sent, with mirrors of the last requested values.
struct SRenderShadow
{
    bool zTestOn = false, fogOn = false, lightingOn = false;
    uint32_t cullValue = 0;
    uint32_t render[gfx9::RS_COUNT] = {};
    bool renderKnown[gfx9::RS_COUNT] = {};
    uint32_t sampler[8][gfx9::SAMP_COUNT] = {};
    bool samplerKnown[8][gfx9::SAMP_COUNT] = {};

    // With no device, a new run knows nothing; a device that outlives the
    // run is sent every state afresh.
    void Reset();
};
extern TLayerState<SRenderShadow> g_RenderShadow;

// ---- Frame services -------------------------------------------------------
enum
{
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
};
void GR_D3D_GetMatrix(int32_t slot, float* out);
void GR_D3D_SetMatrix(int32_t slot, const float* matrix);
int32_t GR_D3D_GetFogMode();
void GR_D3D_BlitTexture(STexture* texture, float x1, float y1, float x2, float y2, float s1, float t1, float s2,
                        float t2, uint32_t colour);
void GR_D3D_Start();
void GR_D3D_ReleaseDevice();
void GR_D3D_UpdateFrameTiming();
const float* GR_D3D_Matrices();  // the five matrices, 16 floats each

namespace Graphics
{
// colour 0xAABBGGRR; flags 1 target, 2 depth, 4 stencil.
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
}  // namespace Graphics

// ---- Queries of the game screen and back buffer ---------------------------
int32_t GR_GetScreenWidth();
int32_t GR_GetScreenHeight();
void GR_D3D_GetBackBufferSize(int32_t* width, int32_t* height);
bool GR_D3D_ResetIfRequested();
