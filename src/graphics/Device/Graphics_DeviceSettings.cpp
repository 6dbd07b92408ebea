// The render-state cache, the script-facing device settings, start-up of
// the device and its reset.
#include <bit>
#include <cstring>
#include <initializer_list>

#include "core/Console/Console.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Window/Window_Main.h"
#include "platform/sdl/SDLWindow.h"

using namespace gfx9;

// Holds the render settings a run asks for, passes them to the device through a cache with dirty
// bits, and starts and resets the device. A setter stores its value in g_RenderSettings and
// requests a numbered cache slot, and Flush later sends the slots whose requested value differs
// from the one last sent. After a device is created or reset, GR_D3D_SettingsInit replays the
// stored settings and ends with ApplyAll, because the device no longer holds what the cache
// believes it does. WindowedMode performs the reset itself, taking the window mode, pending size,
// vsync and multisampling that other code left in g_DeviceState.
TLayerState<SRenderSettings> g_RenderSettings(EStateLayer::Graphics, "render settings");
// After the settings, so its reset sends the settings as they start again.
TLayerState<CRenderStateCache> g_RenderStateCache(EStateLayer::Graphics, "render-state cache");

namespace
{
// Render states travel as 32-bit integers, so a float is passed as its bit pattern and not
// converted: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// Sends the stored fog back through GR_D3D_SetFog. The casts lose nothing, because the stored
// distances are whole numbers: 0 and 1 at the start, 16-bit integers once GR_D3D_SetFog has run.
void RequestFog()
{
    SRenderSettings& s = g_RenderSettings;
    GR_D3D_SetFog(s.fogEnabled, s.fogColour, static_cast<int32_t>(s.fogStart), static_cast<int32_t>(s.fogEnd));
}
}  // namespace

// ---- Cache ----------------------------------------------------------------
void CRenderStateCache::Init()
{
    // Indexed by cache slot, so the position of a value matters: entries 6 and 7 are the blend
    // pair 5, 6, entry 24 is the full colour mask 15, and entries 17 and 18 are the fog range as
    // float bits.
    static constexpr uint32_t kInitial[RS_CACHE_COUNT] = {
        0, 0, 3, 1, 1, 0, 5, 6, 0, 4, 1, 5, 1, 0, 0, 0, 1, std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(1.0f),
        0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    renderDirty = 0;
    samplerDirty = 0;
    // Applied and requested start equal, which is what lets both dirty masks start at 0.
    std::memcpy(applied, kInitial, sizeof applied);
    std::memcpy(requested, kInitial, sizeof requested);
    std::memcpy(savedRender, kInitial, sizeof savedRender);
    std::memset(appliedSampler, 0, sizeof appliedSampler);
    std::memset(requestedSampler, 0, sizeof requestedSampler);
    std::memset(savedSampler, 0, sizeof savedSampler);
}

// Records a request without touching the device. The dirty bit follows the difference from the
// applied value, so a change that is undone before the next Flush costs nothing: slot 6 going 5,
// 1, 5 ends with its bit clear again. An index outside the cache is ignored.
void CRenderStateCache::SetRenderState(int32_t index, uint32_t value)
{
    if (index < 0 || index >= RS_CACHE_COUNT || value == requested[index])
        return;
    uint32_t bit = 1u << (index % 32);
    if (value == applied[index])
        renderDirty &= ~bit;
    else
        renderDirty |= bit;
    requested[index] = value;
}

void CRenderStateCache::SetSamplerState(int32_t stage, int32_t kind, uint32_t value)
{
    if (stage < 0 || stage > 7 || kind < 0 || kind > 3)
        return;
    // Four kinds to a stage, so stage 2, kind 3 is slot 11 and stage 7, kind 3 is slot 31. Flush,
    // Restore and the setters all depend on this layout, undoing it with i / 4 and i % 4.
    int32_t i = stage * 4 + kind;
    if (value == requestedSampler[i])
        return;
    uint64_t bit = uint64_t{1} << i;
    if (value == appliedSampler[i])
        samplerDirty &= ~bit;
    else
        samplerDirty |= bit;
    requestedSampler[i] = value;
}

// Sends the marked slots in rising order and then records them as applied, so a second call with
// no new requests in between sends nothing.
void CRenderStateCache::Flush()
{
    if (renderDirty != 0)
    {
        for (int32_t i = 0; i < RS_CACHE_COUNT; ++i)
            if (renderDirty & (1u << (i % 32)))
            {
                GR_D3D_ApplyRenderState(i, requested[i]);
                applied[i] = requested[i];
            }
        renderDirty = 0;
    }
    if (samplerDirty != 0)
    {
        for (int32_t i = 0; i < SAMPLER_CACHE_COUNT; ++i)
            if (samplerDirty & (uint64_t{1} << i))
            {
                GR_D3D_ApplySamplerState(i / 4, i % 4, requestedSampler[i]);
                appliedSampler[i] = requestedSampler[i];
            }
        samplerDirty = 0;
    }
}

// Keeps one level of saved state: a second Save overwrites the first. The requested values are
// copied, not the applied ones, so changes still waiting for a Flush are part of what is saved.
void CRenderStateCache::Save()
{
    std::memcpy(savedRender, requested, sizeof savedRender);
    std::memcpy(savedSampler, requestedSampler, sizeof savedSampler);
}

// Goes through the setters so that slots differing from the device become dirty and the rest stay
// clean. The device sees the restored values at the next Flush.
void CRenderStateCache::Restore()
{
    for (int32_t i = 0; i < RS_CACHE_COUNT; ++i)
        SetRenderState(i, savedRender[i]);
    for (int32_t i = 0; i < SAMPLER_CACHE_COUNT; ++i)
        SetSamplerState(i / 4, i % 4, savedSampler[i]);
}

// Hands the listed slots and all 32 sampler slots to the device even where the cache sees no
// change. It is needed when the device was altered behind the cache, as by a reset or by the
// direct state calls in GR_D3D_DrawScreen.
void CRenderStateCache::ApplyAll()
{
    renderDirty = 0;
    for (int32_t i : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 23, 24})
        renderDirty |= 1u << i;
    // Every stage's samplers, so stages 2 to 7 also come back after a reset.
    samplerDirty = 0xFFFFFFFFull;
    Flush();
}

// Init alone would claim that the device holds the initial values. A device that is still alive
// may hold others, so GR_D3D_SettingsInit follows and sends the settings for real.
void CRenderStateCache::Reset()
{
    Init();
    if (g_DeviceState.device)
        GR_D3D_SettingsInit();
}

void RenderStateCache_Construct()
{
    g_RenderStateCache.Init();
}

// ---- Setters --------------------------------------------------------------
void GR_D3D_SetPerspective(bool flag) { g_RenderSettings.perspective = flag; }
// GR_D3D_SetView reads this flag when it builds the projection, so a change shows at the next
// GR_D3D_SetView and not at once.
bool GR_D3D_GetPerspective() { return g_RenderSettings.perspective; }

// Both factors are in the cache's own numbering, the one GR_SetBlendMode also uses. Nothing
// reaches the device before the next Flush.
void GR_SetBlendModeExt(int32_t source, int32_t destination)
{
    g_RenderSettings.blendSource = source;
    g_RenderSettings.blendDestination = destination;
    g_RenderStateCache.SetRenderState(6, static_cast<uint32_t>(source));
    g_RenderStateCache.SetRenderState(7, static_cast<uint32_t>(destination));
}

// An unknown mode falls back to the pair 5, 6, which is also the start value in SRenderSettings,
// so mode 0 restores the default blending.
void GR_SetBlendMode(int32_t mode)
{
    switch (mode)
    {
    case 1: GR_SetBlendModeExt(5, 2); break;
    case 2: GR_SetBlendModeExt(5, 4); break;
    case 3: GR_SetBlendModeExt(1, 4); break;
    default: GR_SetBlendModeExt(5, 6); break;
    }
}

void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
    // One bit per channel: red and blue alone give 1 + 4 = 5, all four give 15.
    uint32_t mask = (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u);
    g_RenderSettings.colourWriteMask = mask;
    g_RenderStateCache.SetRenderState(24, mask);
}

void GR_D3D_SetCulling(bool flag)
{
    g_RenderSettings.culling = flag;
    g_RenderStateCache.SetRenderState(8, flag ? 2 : 0);
}

// The wish is stored as given, but slot 1 is switched on only while 3D is enabled as well.
// GR_D3D_GetHidden can therefore return true while the slot holds 0, and GR_D3D_SettingsInit works
// the slot out afresh from the stored wish.
void GR_D3D_SetHidden(bool flag)
{
    g_RenderSettings.hidden = flag;
    g_RenderStateCache.SetRenderState(1, (D3D_GetEnabled() && flag) ? 1 : 0);
}

bool GR_D3D_GetHidden() { return g_RenderSettings.hidden; }

void GR_D3D_SetLighting(bool flag)
{
    g_RenderSettings.lighting = flag;
    g_RenderStateCache.SetRenderState(21, flag ? 1 : 0);
}

void GR_D3D_SetShading(bool smooth)
{
    g_RenderSettings.smoothShading = smooth;
    g_RenderStateCache.SetRenderState(3, smooth ? 2 : 1);
}

// Stores the fog, then requests the slots that suit the fog mode the device reports. Disabling
// returns early and leaves the colour and range slots as they were. If the device reports neither
// mode 1 nor mode 2, the stored flag is cleared too, so a later replay does not ask for fog again.
void GR_D3D_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end)
{
    SRenderSettings& s = g_RenderSettings;
    s.fogEnabled = enable;
    s.fogColour = colour;
    // The distances are cut to 16 bits before they are stored: 32000 is kept, while 70000 wraps to
    // 4464.
    s.fogStart = static_cast<float>(static_cast<int16_t>(start));
    s.fogEnd = static_cast<float>(static_cast<int16_t>(end));
    // Swaps red and blue, since colours arrive with red in the low byte and the device wants it in
    // the third. The alpha byte is set to 255: 0x102030 becomes 0xFF302010.
    uint32_t argb = 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
    int32_t caps = GR_D3D_GetFogMode();
    if (!enable)
    {
        g_RenderStateCache.SetRenderState(13, 0);
        return;
    }
    g_RenderStateCache.SetRenderState(13, 1);
    if (caps == 1)
        g_RenderStateCache.SetRenderState(16, 3);
    else if (caps == 2)
    {
        g_RenderStateCache.SetRenderState(23, 3);
        g_RenderStateCache.SetRenderState(20, 1);
    }
    else
    {
        s.fogEnabled = false;
        g_RenderStateCache.SetRenderState(13, 0);
        return;
    }
    g_RenderStateCache.SetRenderState(15, argb);
    GR_D3D_UpdateFogRange();
}

// Sends the fog distances in the unit the current projection needs. It depends on orthographic,
// fogNear and fogFar, which GR_D3D_SetView writes.
void GR_D3D_UpdateFogRange()
{
    const SRenderSettings& s = g_RenderSettings;
    if (g_DeviceState.orthographic)
    {
        // An orthographic view takes the distances as a fraction of the depth range. With near 1
        // and far 32000 the span is 31999, so a start of 1 gives 0 and an end of 32000 gives 1.
        // These go straight to the device under its own state codes, not through cache slots.
        float span = g_DeviceState.fogFar - g_DeviceState.fogNear;
        GR_D3D_SetRenderStateRaw(RS_FOGSTART, FloatBits((s.fogStart - g_DeviceState.fogNear) / span));
        GR_D3D_SetRenderStateRaw(RS_FOGEND, FloatBits((s.fogEnd - g_DeviceState.fogNear) / span));
    }
    else
    {
        // A perspective view takes the distances unscaled, and they wait in the cache for the next
        // Flush.
        g_RenderStateCache.SetRenderState(17, FloatBits(s.fogStart));
        g_RenderStateCache.SetRenderState(18, FloatBits(s.fogEnd));
    }
}

void GR_D3D_SetZWriteEnable(bool flag)
{
    g_RenderSettings.zWrite = flag;
    g_RenderStateCache.SetRenderState(4, flag ? 1 : 0);
}

// Without a device the call is dropped whole: unlike the neighbouring setters, it does not even
// store the flag.
void GR_SetAlphaTest(bool flag)
{
    if (!g_DeviceState.device)
        return;
    g_RenderSettings.alphaTest = flag;
    g_RenderStateCache.SetRenderState(5, flag ? 1 : 0);
}

bool GR_GetAlphaTest() { return g_RenderSettings.alphaTest; }

void GR_SetAlphaTestRef(int32_t value)
{
    g_RenderSettings.alphaRef = value;
    g_RenderStateCache.SetRenderState(10, static_cast<uint32_t>(value));
}

int32_t GR_GetAlphaTestRef() { return g_RenderSettings.alphaRef; }

// Kinds 0 and 1 of a stage are kept equal, with 0 meaning interpolated. The range check must come
// before the array write, as the stage is used directly as an index.
void GR_SetInterpolationExt(int32_t stage, bool flag)
{
    if (stage < 0 || stage > 7)
        return;
    g_RenderSettings.interpolation[stage] = flag;
    g_RenderStateCache.SetSamplerState(stage, 0, flag ? 0 : 1);
    g_RenderStateCache.SetSamplerState(stage, 1, flag ? 0 : 1);
}

void GR_SetInterpolation(bool flag)
{
    for (int32_t i = 0; i < 8; ++i)
        GR_SetInterpolationExt(i, flag);
}

// Kinds 2 and 3 of a stage are kept equal, with 0 meaning repeat.
void GR_SetRepeatExt(int32_t stage, bool flag)
{
    if (stage < 0 || stage > 7)
        return;
    g_RenderSettings.repeat[stage] = flag;
    g_RenderStateCache.SetSamplerState(stage, 2, flag ? 0 : 1);
    g_RenderStateCache.SetSamplerState(stage, 3, flag ? 0 : 1);
}

void GR_SetRepeat(bool flag)
{
    for (int32_t i = 0; i < 8; ++i)
        GR_SetRepeatExt(i, flag);
}

// Texture blending does not go through the cache, so the batch is flushed first. Geometry already
// queued is then drawn under the old setting.
void GR_SetTextureBlending(bool flag)
{
    g_RenderSettings.textureBlending = flag;
    GR_Batch_Flush();
    GR_Texture_SetBlending(flag);
}

// Reports stage 0. A choice made for another stage with GR_SetRepeatExt does not show here, and
// the same holds for GR_GetInterpolation.
bool GR_GetRepeat() { return g_RenderSettings.repeat[0]; }
bool GR_GetInterpolation() { return g_RenderSettings.interpolation[0]; }

// ---- Device life ----------------------------------------------------------
void GR_D3D_SettingsInit()
{
    if (!g_DeviceState.device)
        return;
    SRenderSettings& s = g_RenderSettings;
    g_DeviceState.baseTextureStage = 0;
    GR_D3D_ResetRenderStates();
    g_RenderStateCache.SetRenderState(12, 1);
    GR_D3D_SetCulling(s.culling);
    GR_SetBlendModeExt(s.blendSource, s.blendDestination);
    GR_D3D_SetLighting(s.lighting);
    GR_D3D_SetShading(s.smoothShading);
    GR_D3D_SetHidden(s.hidden);
    RequestFog();
    GR_Texture_Set(0, nullptr);
    GR_SetInterpolation(g_DeviceState.interpolationOption);
    GR_SetTextureBlending(s.textureBlending);
    GR_SetRepeat(s.repeat[0]);
    g_RenderStateCache.SetRenderState(24, s.colourWriteMask);
    GR_SetAlphaTest(s.alphaTest);
    GR_SetAlphaTestRef(s.alphaRef);
    g_RenderStateCache.SetRenderState(11, static_cast<uint32_t>(s.alphaFunc));
    // The setters skip a value that was already requested, so after a reset they could leave the
    // device without it. This call sends the slots regardless and has to come last, once the
    // requests are complete.
    g_RenderStateCache.ApplyAll();
}

// Starts the graphics: checks window and colour depth, creates the device, then sets up states,
// viewport and view. A width or height of 0 or less keeps the game screen size already in
// g_DeviceState.
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags)
{
    SPlatformWindow* window = Window_GetPlatformWindow();
    if (!window)
    {
        // Without a window there is nothing to draw into: say why and stop.
        const char* why = Window_CreationError();
        Display_ShowMessage(why && *why ? why : "No window to draw into");
        return false;
    }
    if (width > 0 && height > 0)
    {
        g_DeviceState.screenWidth = width;
        g_DeviceState.screenHeight = height;
    }
    int32_t sw = Display_GetWidth(), sh = Display_GetHeight();
    // The device size is held to the display while the game screen keeps the size asked for: 2560
    // wide on a 1920 display gives a device size of 1920 and a game screen of 2560. A display size
    // of 0 means it is unknown, so nothing is limited.
    g_DeviceState.deviceScreenWidth = (sw > 0 && width > sw) ? sw : width;
    g_DeviceState.deviceScreenHeight = (sh > 0 && height > sh) ? sh : height;
    int32_t depth = Display_GetColourDepth();
    // Display_GetColourDepth returns -1 when no mode can be read, so that case ends here too.
    if (depth != 16 && depth != 32)
    {
        Display_ShowMessage("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change "
                            "this in your display properties and run again.");
        return false;
    }
    // A failure does not return at once. GR_D3D_SettingsInit and the viewport block below test for
    // the device themselves, and the result is handed back at the end.
    bool result = GR_D3D_CreateDevice(window, g_DeviceState.deviceScreenWidth, g_DeviceState.deviceScreenHeight, flags);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_WORLD, kIdentity);
    Texture_FreeTable();
    GR_D3D_SettingsInit();
    Graphics::Clear(0, 1.0f, 0, 7);
    if (g_DeviceState.device)
    {
        GR_Batch_Flush();
        g_DeviceState.viewportX = g_DeviceState.viewportY = 0;
        g_DeviceState.viewportWidth = g_DeviceState.baseViewWidth;
        g_DeviceState.viewportHeight = g_DeviceState.baseViewHeight;
        GR_D3D_ApplyViewport();
    }
    GR_D3D_SetView(0, 0, static_cast<float>(g_DeviceState.baseViewWidth),
                   static_cast<float>(g_DeviceState.baseViewHeight), 0);
    GR_D3D_Start();
    return result;
}

void GR_D3D_SetScreenSize(int32_t width, int32_t height)
{
    // The size is limited to the display before the comparison, so asking again for an oversized
    // screen that was already limited changes nothing.
    int32_t sw = Display_GetWidth(), sh = Display_GetHeight();
    if (sw > 0 && width > sw)
        width = sw;
    if (sh > 0 && height > sh)
        height = sh;
    if (width == g_DeviceState.deviceScreenWidth && height == g_DeviceState.deviceScreenHeight)
        return;
    g_DeviceState.deviceScreenWidth = width;
    g_DeviceState.deviceScreenHeight = height;
    if (g_DeviceState.device)
        GR_D3D_SetViewPort(0, 0, width, height);
    // Runs after the viewport change, so the projection built here for the whole new screen is the
    // one that remains.
    GR_D3D_SetView(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

bool WindowedMode()
{
    DebugConsole->Output("--Reset Begin\n");
    DebugConsole->Output("Restore Target\n");
    // The targets are unbound first, because the screen texture is freed further down. If a frame
    // is open, the new texture is bound again near the end.
    GR_RenderTarget_PopAll();
    if (!g_DeviceState.device || !g_DeviceState.d3d)
        return false;
    DebugConsole->Output("Check Display Mode\n");
    gfx9::SDisplayMode mode;
    if (g_DeviceState.d3d->GetAdapterDisplayMode(0, &mode) != OK)
        return false;
    // A multisample level the display format does not support is dropped before the reset,
    // together with the swap effect chosen for it.
    if (g_DeviceState.d3d->CheckDeviceMultiSampleType(0, mode.Format, !g_DeviceState.fullscreen,
                                                      g_DeviceState.multisampleType) != OK)
    {
        g_DeviceState.multisampleType = 0;
        g_DeviceState.swapEffect = SWAPEFFECT_COPY;
    }
    g_DeviceState.presentParams.PresentationInterval =
        g_DeviceState.vsync ? PRESENT_INTERVAL_DEFAULT : PRESENT_INTERVAL_IMMEDIATE;
    DebugConsole->Output("Free Screen Texture\n");
    int32_t oldW = -1, oldH = -1;
    bool hadScreen = g_DeviceState.screenTexture != nullptr;
    // Direct3D 9 does not reset a device while render targets exist, so the screen texture is
    // freed here. Its size is kept so that an equal one can be made afterwards.
    if (hadScreen)
    {
        oldW = g_DeviceState.screenTexture->Width();
        oldH = g_DeviceState.screenTexture->Height();
        GR_Texture_Free(g_DeviceState.screenTexture);
        g_DeviceState.screenTexture = nullptr;
    }
    DebugConsole->Output("Toggle Fullscreen/windowed mode settings\n");
    // A pending size counts when both parts are 0 or more; -1 means that none was asked for.
    bool pending = g_DeviceState.pendingWindowWidth >= 0 && g_DeviceState.pendingWindowHeight >= 0;
    int32_t bw = pending ? g_DeviceState.pendingWindowWidth : oldW;
    int32_t bh = pending ? g_DeviceState.pendingWindowHeight : oldH;
    SPlatformWindow* window = Window_GetPlatformWindow();
    if (!g_DeviceState.fullscreen)
    {
        PlatformWindow_SetFullscreen(window, false);
        PlatformWindow_SetResizable(window, (g_DeviceState.graphicsFlags & 64) != 0);
        g_DeviceState.presentParams.Windowed = true;
        g_DeviceState.sharedData[0] = 0;
    }
    else
    {
        g_DeviceState.sharedData[0] = 1;
        g_DeviceState.presentParams.Windowed = false;
        PlatformWindow_SetFullscreen(window, true);
        // The screen's mode now: a mode the game set, else the desktop's.
        SPlatformDisplayMode active;
        if (PlatformDisplay_Active(0, &active))
        {
            bw = g_DeviceState.backBufferWidth = active.width;
            bh = g_DeviceState.backBufferHeight = active.height;
        }
        else if (g_DeviceState.adapterCount > 0)
        {
            bw = g_DeviceState.backBufferWidth = g_DeviceState.adapters[0].desktopWidth;
            bh = g_DeviceState.backBufferHeight = g_DeviceState.adapters[0].desktopHeight;
        }
    }
    g_DeviceState.presentParams.MultiSampleType = g_DeviceState.multisampleType;
    g_DeviceState.presentParams.SwapEffect = g_DeviceState.swapEffect;
    g_DeviceState.presentParams.BackBufferWidth = static_cast<uint32_t>(bw > 0 ? bw : g_DeviceState.backBufferWidth);
    g_DeviceState.presentParams.BackBufferHeight = static_cast<uint32_t>(bh > 0 ? bh : g_DeviceState.backBufferHeight);
    DebugConsole->Output("Execute Reset()\n");
    int32_t hr = g_DeviceState.device->Reset(&g_DeviceState.presentParams);
    if (hr != OK)
    {
        DebugConsole->Output("Reset() Failed: %X\n", static_cast<uint32_t>(hr));
        // The second try uses the least demanding presentation. The choice is written to
        // g_DeviceState as well, so later resets start from it.
        g_DeviceState.swapEffect = SWAPEFFECT_DISCARD;
        g_DeviceState.multisampleType = 0;
        g_DeviceState.presentParams.SwapEffect = SWAPEFFECT_DISCARD;
        g_DeviceState.presentParams.MultiSampleType = 0;
        DebugConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
        if (g_DeviceState.device->Reset(&g_DeviceState.presentParams) != OK)
            return false;
    }
    // The device forgot its sampler states; the shadow must forget them too.
    GR_D3D_ClearStateShadows();
    if (pending)
    {
        g_DeviceState.baseViewWidth = g_DeviceState.pendingWindowWidth;
        g_DeviceState.baseViewHeight = g_DeviceState.pendingWindowHeight;
        GR_D3D_SetScreenSize(g_DeviceState.pendingWindowWidth, g_DeviceState.pendingWindowHeight);
    }
    if (!g_DeviceState.fullscreen)
    {
        DebugConsole->Output("WindowedMode: Setup window prefs\n");
        int32_t cw = g_DeviceState.screenWidth, ch = g_DeviceState.screenHeight;
        if (pending)
        {
            cw = g_DeviceState.screenWidth = g_DeviceState.pendingWindowWidth;
            ch = g_DeviceState.screenHeight = g_DeviceState.pendingWindowHeight;
        }
        g_DeviceState.windowClientWidth = g_DeviceState.backBufferWidth = cw;
        g_DeviceState.windowClientHeight = g_DeviceState.backBufferHeight = ch;
        int32_t x, y;
        // The position is kept for one reset and the flag is then cleared. Otherwise the window is
        // centred: 640x480 on a 1920x1080 display goes to x = 640, y = 300.
        if (g_DeviceState.keepWindowPosition)
            PlatformWindow_GetPosition(window, &x, &y);
        else
        {
            x = (Display_GetWidth() - cw) / 2;
            y = (Display_GetHeight() - ch) / 2;
        }
        PlatformWindow_SetClientRect(window, x, y, cw, ch);
        g_DeviceState.keepWindowPosition = false;
    }
    else if (pending)
    {
        // In full-screen a pending size changes the game screen but not the back buffer, which
        // stays at the display's mode. GR_D3D_DrawScreen stretches one into the other.
        g_DeviceState.screenWidth = g_DeviceState.pendingWindowWidth;
        g_DeviceState.screenHeight = g_DeviceState.pendingWindowHeight;
    }
    if (hadScreen || pending)
    {
        DebugConsole->Output("Recreate screen texture\n");
        int32_t w = pending ? g_DeviceState.pendingWindowWidth : oldW,
                h = pending ? g_DeviceState.pendingWindowHeight : oldH;
        g_DeviceState.screenTexture = GR_Texture_Create(w, h, 1, 1, TEXKIND_A8R8G8B8);
        // With a frame open, drawing must go on into the new texture. Between frames nothing is
        // bound, since GR_D3D_BeginScene binds it.
        if (g_DeviceState.inFrame > 0 && g_DeviceState.screenTexture)
        {
            GR_RenderTarget_Push();
            GR_RenderTarget_Set(0, g_DeviceState.screenTexture);
        }
    }
    Graphics::Clear(0, 1.0f, 0, 7);
    g_DeviceState.pendingWindowWidth = g_DeviceState.pendingWindowHeight = -1;
    DebugConsole->Output("--Reset End\n");
    GR_D3D_SettingsInit();
    return true;
}

// Surfaces are freed before the device reset and are not made again here, so their contents are
// lost.
bool GR_D3D_Reset()
{
    DebugConsole->Output("Free all surfaces\n");
    Surface_FreeAll();
    DebugConsole->Output("Graphics::Reset()\n");
    if (!WindowedMode())
        return false;
    DebugConsole->Output("Graphics::Clear()\n");
    Graphics::Clear(0, 1.0f, 0, 7);
    DebugConsole->Output("D3D Settings Init\n");
    GR_D3D_SettingsInit();
    return true;
}

void GR_D3D_ExitFullscreen()
{
    GR_D3D_ShowWindow();
    if (!g_DeviceState.fullscreen)
        return;
    g_DeviceState.fullscreen = false;
    bool ended = false;
    // An open frame is closed without presenting before the device is reset, and a new one is
    // opened afterwards, so the caller is still inside a frame when this returns.
    if (g_DeviceState.inFrame > 0)
    {
        GR_D3D_EndFrame(false);
        ended = true;
    }
    WindowedMode();
    if (ended)
        GR_D3D_StartFrame();
}
