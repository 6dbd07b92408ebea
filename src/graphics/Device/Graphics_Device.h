// The drawing device: creation, frames, presentation, the render-state cache
// and its setters, device state application, matrices and clears.
#pragma once
#include <cstdint>

#include "platform/gl/GfxDevice9.h"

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

extern SAdapterInfo* g_Adapters;
extern int32_t g_AdapterCount;

// ---- Device state shared with the other graphics modules ------------------
extern gfx9::IGraphics* GR_D3D;   // the adapter interface
extern gfx9::IDevice* GR_Device;  // null before creation and after release
extern uint32_t GR_ResourcePool;  // managed with plain 9, default with 9Ex
extern bool GR_ManagedPool;
extern bool GR_OneBatchPerBuffer;
extern bool GR_ManualClears;
extern int32_t GR_BaseTextureStage;
extern int32_t GR_RenderTargetSlots;
extern uint32_t GR_MultisampleType;  // of every render target
extern uint32_t GR_DepthFormat;      // of every render target's depth surface
extern uint32_t GR_MultisampleMask;  // bits 2, 4, 8, 16 of the supported levels
extern gfx9::SCaps GR_Caps;
extern gfx9::SPresentParams GR_PresentParams;
extern int32_t GR_InFrame;           // 1 between the begin and the end of a frame
extern bool GR_InScene;
extern STexture* GR_ScreenTexture;
extern int32_t GR_ScreenWidth, GR_ScreenHeight;          // game screen
extern int32_t GR_BackBufferWidth, GR_BackBufferHeight;
extern int32_t GR_WindowClientWidth, GR_WindowClientHeight;
extern int32_t GR_BaseViewWidth, GR_BaseViewHeight;
extern int32_t GR_DeviceScreenWidth, GR_DeviceScreenHeight;
extern int32_t GR_PendingWindowWidth, GR_PendingWindowHeight;
extern uint32_t GR_GraphicsFlags;
extern bool GR_KeepAspect;
extern bool GR_InterpolationOption;
extern bool GR_Fullscreen;
extern bool GR_ShowPending;
extern bool GR_VSync;
extern uint32_t GR_SwapEffect;
extern bool GR_KeepWindowPosition;  // set by the window built-ins before a reset
extern int64_t GR_PresentTime;      // microseconds spent in the last present
extern uint8_t GR_SharedData[8];    // byte 0 fullscreen, byte 1 window active
extern int32_t GR_ViewportX, GR_ViewportY, GR_ViewportWidth, GR_ViewportHeight;  // -1 before the first
extern float GR_ViewX, GR_ViewY, GR_ViewW, GR_ViewH, GR_ViewAngle;
extern float GR_PrimitiveOffsetX, GR_PrimitiveOffsetY;
extern bool GR_HalfPixelOffset;
extern float GR_FogNear, GR_FogFar;
extern bool GR_Orthographic;
extern float GR_FrameTimeMs;
extern int32_t GR_FramesPerSecond;

// ---- Device and frame -----------------------------------------------------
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

class CRenderStateCache
{
public:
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
};
extern CRenderStateCache g_RenderStateCache;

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
struct SRenderSettings
{
    int32_t blendSource, blendDestination;
    uint32_t colourWriteMask;
    bool culling, hidden, zWrite, lighting, smoothShading, alphaTest;
    int32_t alphaRef, alphaFunc;
    bool fogEnabled;
    uint32_t fogColour;
    float fogStart, fogEnd;
    bool perspective, textureBlending;
    bool interpolation[8];
    bool repeat[8];
};
extern SRenderSettings g_RenderSettings;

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
// Mirrors of the last requested values.
extern bool GR_ZTestOn, GR_FogOn, GR_LightingOn;
extern uint32_t GR_CullValue;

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
// Set by the window built-ins; the next frame resets the device.
extern bool GR_SettingsChanged;
bool GR_D3D_ResetIfRequested();
