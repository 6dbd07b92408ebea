/*
 * Draws a diagnostic layer over a frame and unlocks its parts through tap sequences.
 * DebugOverlay_EndFrame drives it: input first changes the host's flag bits, then BeginDraw swaps
 * in a plain 2D device state, the bits pick what is drawn, and EndDraw puts the kept state back.
 * The printf functions format into a fixed buffer and end in DebugOverlay_DrawText, which turns
 * bytes into textured quads in the batch. The saved state, the tap counter and the font texture
 * are single shared slots, so one BeginDraw has to be closed by EndDraw before the next.
 */
#include "graphics/DebugOverlay/DebugOverlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Text/Text_BuiltinFont.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

namespace
{
constexpr int32_t kDebugFontImage = 15;
// Size with the terminating zero, so 2047 bytes of text fit.
constexpr int32_t kTextBuffer = 2048;

// Filled by DebugOverlay_BeginDraw and written back by DebugOverlay_EndDraw. This is one slot and
// no stack: a second BeginDraw before the EndDraw would replace the caller's values with the
// overlay's own.
struct SOverlaySaved
{
    uint32_t cull = 0;
    bool zTest = false, lighting = false, fog = false;
    float view[16] = {}, projection[16] = {};
    float fogNear = 1.0f, fogFar = 32000.0f;
    bool orthographic = true;
};

// The taps seen and the device state kept across the overlay's drawing.
struct SOverlayState
{
    STapMatcher taps;
    SOverlaySaved saved;
};
TLayerState<SOverlayState> g_Overlay(EStateLayer::Graphics, "debug overlay");

// Installed by the runner before main(): constant-initialised, never reset.
SDebugOverlayHost g_OverlayHost;

// The font texture lives with the device (DebugOverlay_Init, DebugOverlay_End).
struct SOverlayFont
{
    STexture* texture = nullptr;
    bool made = false;  // ours to free, not the built-in table's
};
SOverlayFont g_OverlayFont;

// Turns 0xAABBGGRR into the 0xAARRGGBB order the vertices take: opaque red 0xFF0000FF becomes
// 0xFFFF0000. Alpha and green stay in place, and applying it twice gives the input back.
uint32_t SwapRedBlue(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

uint32_t Flags()
{
    return g_OverlayHost.flags ? *g_OverlayHost.flags : 0;
}

// Four bytes per glyph, read here as left, top, width and height in font texels. The byte must
// have passed HasGlyph, as the index is not checked.
const uint8_t* Glyph(uint8_t c)
{
    return BuiltinFont_Records() + static_cast<size_t>(c - BUILTIN_FONT_FIRST) * 4;
}

bool HasGlyph(uint8_t c)
{
    return c >= BUILTIN_FONT_FIRST && c < BUILTIN_FONT_FIRST + BUILTIN_FONT_COUNT;
}

// Makes the texture on first use and hands out the same one afterwards. Without a device, or when
// both sources fail, it returns null and the next call tries again.
STexture* Font()
{
    if (!g_OverlayFont.texture && g_DeviceState.device)
    {
        g_OverlayFont.texture = Texture_LoadBuiltIn(kDebugFontImage);
        if (!g_OverlayFont.texture)
        {
            // The program's image table leaves the font out: the same
            // picture the default font is drawn from.
            std::vector<uint32_t> pixels = BuiltinFont_Pixels();
            SImageInfo info{};
            g_OverlayFont.texture =
                GR_Texture_CreateFromPixels(pixels.data(), BUILTIN_FONT_WIDTH, BUILTIN_FONT_HEIGHT, &info);
        }
        g_OverlayFont.made = g_OverlayFont.texture != nullptr;
    }
    return g_OverlayFont.texture;
}

// vsnprintf returns the length the whole text would have had, so it is clamped to what the buffer
// holds: 3000 gives 2047. A formatting error gives 0, which callers treat as an empty line.
int32_t Format(char* out, const char* format, va_list args)
{
    int n = std::vsnprintf(out, kTextBuffer, format, args);
    if (n < 0)
        return 0;
    return n < kTextBuffer ? n : kTextBuffer - 1;  // longer texts are cut
}
}  // namespace

// Cells of a ten by ten grid over the screen, in the order they must be tapped: three corners by
// way of the first one again, then the fourth, the centre and the first corner. The length 7 is
// repeated at the DebugOverlay_MatchTaps call and must change with the table.
const uint32_t DEBUG_OVERLAY_PANEL_TAPS[7] = {
    DebugOverlay_Tap(0, 0, 1), DebugOverlay_Tap(9, 0, 1), DebugOverlay_Tap(0, 0, 1), DebugOverlay_Tap(9, 9, 1),
    DebugOverlay_Tap(0, 9, 1), DebugOverlay_Tap(5, 5, 1), DebugOverlay_Tap(0, 0, 1),
};
// Counted only while the panel is open and its FPS button is still locked. Its length 8 is
// repeated at the call in DebugOverlay_HandleInput.
const uint32_t DEBUG_OVERLAY_FPS_TAPS[8] = {
    DebugOverlay_Tap(9, 9, 1), DebugOverlay_Tap(0, 9, 1), DebugOverlay_Tap(9, 9, 1), DebugOverlay_Tap(0, 9, 1),
    DebugOverlay_Tap(5, 5, 1), DebugOverlay_Tap(9, 0, 1), DebugOverlay_Tap(5, 5, 1), DebugOverlay_Tap(0, 0, 1),
};

SDebugOverlayHost& DebugOverlay_Host()
{
    return g_OverlayHost;
}

STapMatcher& DebugOverlay_Taps()
{
    return g_Overlay.taps;
}

// Drops the old texture pointer without freeing it, so a font whose device still lives has to go
// through DebugOverlay_End first. With no device yet, Font makes nothing here and a later draw
// makes it.
void DebugOverlay_Init()
{
    g_Overlay.taps = STapMatcher{};
    // A font of an earlier device went with it: made again for this one.
    g_OverlayFont.texture = nullptr;
    g_OverlayFont.made = false;
    Font();
}

// Clearing the pointer lets a second call find nothing to free, and lets Font build a new texture
// later.
void DebugOverlay_End()
{
    if (g_OverlayFont.texture && g_OverlayFont.made)
        GR_Texture_Free(g_OverlayFont.texture);
    g_OverlayFont.texture = nullptr;
    g_OverlayFont.made = false;
}

void DebugOverlay_BeginFrame()
{
    GR_Texture_ResetSwapCount();
    GR_Batch_ResetCount();
}

void DebugOverlay_EndFrame(const SOverlayBar* bars, int32_t count, uint64_t frameStart, int32_t rate)
{
    // Read before the overlay's own drawing adds to them.
    const int32_t swaps = GR_Texture_SwapCount(), batches = GR_Batch_Count();
    // Runs before the device check, so taps count even when nothing can be drawn, and before the
    // flags are read, so a tap shows its effect in this same frame.
    DebugOverlay_HandleInput();
    if (!g_DeviceState.device)
        return;
    DebugOverlay_BeginDraw();
    const uint32_t flags = Flags();
    if (flags & DEBUG_OVERLAY_FPS)
    {
        // Depth testing is off, so the order of drawing decides what covers what: the text lies
        // over the bars, and the panel over both.
        DebugOverlay_DrawTimingBars(bars, count, frameStart);
        DebugOverlay_PrintfOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", rate, swaps, batches);
    }
    if (flags & DEBUG_OVERLAY_PANEL)
        DebugOverlay_DrawPanel();
    DebugOverlay_EndDraw();
}

// Keeps the current state, then sets up one unit per back-buffer pixel with the origin at the top
// left and y growing downwards.
void DebugOverlay_BeginDraw()
{
    if (!g_DeviceState.device)
        return;
    SOverlaySaved& s = g_Overlay.saved;
    s.cull = g_RenderShadow.cullValue;
    s.zTest = g_RenderShadow.zTestOn;
    s.lighting = g_RenderShadow.lightingOn;
    s.fog = g_RenderShadow.fogOn;
    GR_D3D_GetMatrix(MATRIX_VIEW, s.view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, s.projection);
    s.fogNear = g_DeviceState.fogNear;
    s.fogFar = g_DeviceState.fogFar;
    s.orthographic = g_DeviceState.orthographic;

    int32_t w = 0, h = 0;
    GR_D3D_GetBackBufferSize(&w, &h);
    // Keeps the divisions by w and h below away from zero when the back buffer has no size.
    if (w <= 0 || h <= 0)
        w = h = 1;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 16000.0f, 1};
    // Moves the origin from the centre to the corner, with a tiny nudge: a width of 1280 gives
    // -640 - 1/1280. The z shift of 16000 puts the overlay's small depths midway between the
    // planes at 1 and 32000.
    view[12] = static_cast<float>(-(w / 2)) - 1.0f / static_cast<float>(w);
    view[13] = static_cast<float>(-(h / 2)) + 1.0f / static_cast<float>(h);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    Matrix projection;
    // The negative height turns the y axis over, so larger y is further down.
    Matrix_OrthoLH(&projection, static_cast<float>(w), static_cast<float>(-h), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection.m);
    g_DeviceState.fogNear = 1.0f;
    g_DeviceState.fogFar = 32000.0f;
    g_DeviceState.orthographic = true;
    // States 8, 1, 21 and 13 are the cull mode, depth test, lighting and fog kept above.
    // DebugOverlay_EndDraw writes the saved values back under the same numbers, so the two lists
    // must stay in step.
    GR_D3D_ApplyRenderState(8, 0);
    GR_D3D_ApplyRenderState(1, 0);
    GR_D3D_ApplyRenderState(21, 0);
    GR_D3D_ApplyRenderState(13, 0);
    Matrix identity;
    Matrix_Identity(&identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, identity.m);
    GR_D3D_ApplyRenderState(12, 1);
    GR_Texture_Set(0, Font());
}

void DebugOverlay_EndDraw()
{
    if (!g_DeviceState.device)
        return;
    // Must come before the state is put back: vertices still queued belong to the overlay's
    // matrices and font.
    GR_Batch_Flush();
    GR_Texture_Set(0, nullptr);
    GR_D3D_ApplyRenderState(12, 1);
    const SOverlaySaved& s = g_Overlay.saved;
    GR_D3D_ApplyRenderState(8, s.cull);
    GR_D3D_ApplyRenderState(1, s.zTest ? 1 : 0);
    GR_D3D_ApplyRenderState(21, s.lighting ? 1 : 0);
    GR_D3D_ApplyRenderState(13, s.fog ? 1 : 0);
    g_DeviceState.fogNear = s.fogNear;
    g_DeviceState.fogFar = s.fogFar;
    g_DeviceState.orthographic = s.orthographic;
    GR_D3D_SetMatrix(MATRIX_PROJECTION, s.projection);
    GR_D3D_SetMatrix(MATRIX_VIEW, s.view);
    g_RenderStateCache.ApplyAll();
}

// Reserves six vertices for each byte, fills them for the glyphs that show and gives the rest
// back. The max test comes before strlen, so the unwritten buffer of a failed format is not read.
void DebugOverlay_DrawText(float x, float y, float xs, float ys, uint32_t colour, const char* text, int32_t max)
{
    if (!text || max <= 0 || !g_DeviceState.device)
        return;
    int32_t n = static_cast<int32_t>(std::strlen(text));
    if (n > max)
        n = max;
    if (n == 0)
        return;
    auto* v = static_cast<SVertexPCT*>(GR_Batch_Alloc(gfx9::PT_TRIANGLELIST, Font(), 24, 6 * n));
    if (!v)
        return;
    const uint32_t c = SwapRedBlue(colour);
    // Whole-pixel start, rounded towards zero: 30.5 becomes 30.
    float pen = std::trunc(x);
    const float top = std::trunc(y);
    int32_t unused = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch == '\t')
        {
            // Rounds up to a multiple of 64: a pen at 10 moves to 64, while one already at 64
            // stays there.
            pen = std::floor((pen + 63.0f) / 64.0f) * 64.0f;
            // v is not moved on for a skipped byte, so the drawn quads stay packed and the spare
            // vertices gather at the end.
            unused += 6;
            continue;
        }
        // Bytes without a glyph draw nothing and leave the pen where it is.
        if (!HasGlyph(ch))
        {
            unused += 6;
            continue;
        }
        const uint8_t* g = Glyph(ch);
        const float advance = static_cast<float>(g[2]) * xs;
        if (ch == ' ')
        {
            pen += advance;
            unused += 6;
            continue;
        }
        const float x0 = pen, x1 = pen + advance, y0 = top, y1 = top + static_cast<float>(g[3]) * ys;
        // Texel positions become fractions of a 256 by 128 texture: a left edge of 64 gives u
        // 0.25. The sums below are done in int, so they do not wrap at 255.
        const float u0 = g[0] / 256.0f, v0 = g[1] / 128.0f;
        const float u1 = (g[0] + g[2]) / 256.0f, v1 = (g[1] + g[3]) / 128.0f;
        // Two triangles sharing the diagonal from top left to bottom right, hence the two repeated
        // corners.
        v[0] = {x0, y0, 0.7f, c, u0, v0};
        v[1] = {x1, y0, 0.7f, c, u1, v0};
        v[2] = {x1, y1, 0.7f, c, u1, v1};
        v[3] = {x1, y1, 0.7f, c, u1, v1};
        v[4] = {x0, y1, 0.7f, c, u0, v1};
        v[5] = {x0, y0, 0.7f, c, u0, v0};
        v += 6;
        pen += advance;
    }
    // For "A B", 18 vertices were reserved and the space hands back 6, which leaves the two quads.
    // Without this the batch would hold vertices nobody wrote.
    GR_Batch_ReturnVertices(unused);
}

namespace
{
// A formatted line of at most 2047 bytes; longer texts are cut.
struct STextLine
{
    char text[kTextBuffer];
    int32_t n = 0;
    STextLine(const char* format, va_list args) { n = Format(text, format, args); }
};

void DrawLine(float x, float y, uint32_t colour, const STextLine& line)
{
    DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, line.text, line.n);
}
}  // namespace

void DebugOverlay_Printf(float x, float y, uint32_t colour, const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const STextLine line(format, args);
    va_end(args);
    DrawLine(x, y, colour, line);
}

// Formats once and draws the buffer five times. The coloured copy must be last, since with no
// depth test it covers the outline by order alone.
void DebugOverlay_PrintfOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const STextLine line(format, args);
    va_end(args);
    DrawLine(x - 1, y, outline, line);
    DrawLine(x + 1, y, outline, line);
    DrawLine(x, y - 1, outline, line);
    DrawLine(x, y + 2, outline, line);
    DrawLine(x, y, colour, line);
}

void DebugOverlay_PrintfCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const STextLine line(format, args);
    va_end(args);
    int32_t textWidth = 0;
    for (int32_t i = 0; i < line.n; ++i)
    {
        const uint8_t ch = static_cast<uint8_t>(line.text[i]);
        if (HasGlyph(ch))
            textWidth += Glyph(ch)[2];
    }
    // A width of 100 and a text 41 wide start at (100 + 1 - 41) / 2 = 30. The sum of unscaled
    // glyph widths fits because DrawLine draws at scale 1.
    DrawLine((width + 1.0f - static_cast<float>(textWidth)) * 0.5f, y, colour, line);
}

// Maps time since frameStart to the screen's width. At 1280 wide, a marker 16667 microseconds in
// lands at about x = 320, on the second tick.
void DebugOverlay_DrawTimingBars(const SOverlayBar* bars, int32_t count, uint64_t frameStart)
{
    if ((g_OverlayHost.paused && g_OverlayHost.paused()) || !g_DeviceState.device)
        return;
    const float W = static_cast<float>(GR_GetScreenWidth());
    if (count > 0 && bars)
    {
        auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(gfx9::PT_TRIANGLELIST, nullptr, 16, 6 * count));
        for (int32_t i = 0; v && i < count; ++i)
        {
            const SOverlayBar& b = bars[i];
            // The unsigned difference wraps when a marker precedes the frame start; the signed
            // cast turns it back into a small negative number, so the bar begins just left of the
            // screen and not far to the right.
            const float x0 = static_cast<float>(static_cast<int64_t>(b.start - frameStart)) / DEBUG_OVERLAY_BAR_SPAN * W;
            const float x1 = static_cast<float>(static_cast<int64_t>(b.end - frameStart)) / DEBUG_OVERLAY_BAR_SPAN * W;
            const uint32_t c = SwapRedBlue(b.colour);
            v[0] = {x0, 10, 0.5f, c};
            v[1] = {x1, 10, 0.5f, c};
            v[2] = {x1, 20, 0.5f, c};
            v[3] = {x1, 20, 0.5f, c};
            v[4] = {x0, 20, 0.5f, c};
            v[5] = {x0, 10, 0.5f, c};
            v += 6;
        }
    }
    auto* l = static_cast<SVertexPC*>(GR_Batch_Alloc(gfx9::PT_LINELIST, nullptr, 16, 10));
    if (!l)
        return;
    // Whole division, so the last tick can fall short of the edge: a width of 1366 gives steps of
    // 341 and a last tick at 1364. Ticks start at y = 8, two above the bars.
    const int32_t q = GR_GetScreenWidth() / 4;
    for (int32_t i = 0; i < 5; ++i)
    {
        const float x = static_cast<float>(q * i);
        l[2 * i] = {x, 8, 0.4f, 0xFFFFFFFFu};
        l[2 * i + 1] = {x, 20, 0.4f, 0xFFFFFFFFu};
    }
}

// The places of CLOSE and the FPS label are tied to the tap boxes in DebugOverlay_HandleInput, so
// moving one means moving the other.
void DebugOverlay_DrawPanel()
{
    if (!g_DeviceState.device)
        return;
    const float W = static_cast<float>(GR_GetScreenWidth());
    if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(gfx9::PT_TRIANGLESTRIP, nullptr, 16, 4)))
    {
        v[0] = {0, 100, 0, 0xC0000000u};
        v[1] = {0, 0, 0, 0xC0000000u};
        v[2] = {W, 100, 0, 0xC0000000u};
        v[3] = {W, 0, 0, 0xC0000000u};
    }
    const SDebugOverlayHost& host = g_OverlayHost;
    const bool marker = host.objectDataMarker && host.objectDataMarker();
    DebugOverlay_PrintfCentred(40, W, 0xFFFFFFFFu, "Zudo Games Runner v%d.%d(%d)[%s]%c", 1, 2, 0, "r0",
                               marker ? '*' : ' ');
    const char* name = nullptr;
    int32_t major = 0, minor = 0;
    if (host.gameInfo && host.gameInfo(&name, &major, &minor))
        DebugOverlay_PrintfCentred(54, W, 0xFFFFFFFFu, "Game : %s v%d.%d", name ? name : "", major, minor);
    DebugOverlay_Printf(W - 80, 80, 0xFFFFFFFFu, "CLOSE");
    const uint32_t flags = Flags();
    if (flags & DEBUG_OVERLAY_FPS_BUTTON)
        DebugOverlay_Printf(10, 10, 0xFFFFFFFFu, (flags & DEBUG_OVERLAY_FPS) ? "FPS : ON" : "FPS : OFF");
}

// Refreshes the tap position on each call, then lets a tap open the panel, close it, unlock the
// FPS button or toggle the rate display.
void DebugOverlay_HandleInput()
{
    const SDebugOverlayHost& host = g_OverlayHost;
    int32_t bw = 0, bh = 0;
    GR_D3D_GetBackBufferSize(&bw, &bh);
    // Starting from the back-buffer size makes the scale 1 when the host gives no reference size.
    int32_t cw = bw, ch = bh;
    if (host.referenceSize)
        host.referenceSize(&cw, &ch);
    int32_t mx = 0, my = 0;
    if (host.mouseWindow)
        host.mouseWindow(&mx, &my);
    STapMatcher& taps = g_Overlay.taps;
    // Window to reference units: 640 in a 1280 wide buffer with a 640 wide reference gives 320.
    // The 64-bit product cannot overflow before the division.
    taps.tapX = bw > 0 ? static_cast<int32_t>(static_cast<int64_t>(mx) * cw / bw) : 0;
    taps.tapY = bh > 0 ? static_cast<int32_t>(static_cast<int64_t>(my) * ch / bh) : 0;
    if (!host.flags)
        return;
    uint32_t& flags = *host.flags;
    // Asked once and kept, so the branches below all judge the same tap.
    const bool tap = host.tapped && host.tapped();
    if (!(flags & DEBUG_OVERLAY_PANEL))
    {
        if (tap && DebugOverlay_MatchTaps(&taps.step, DEBUG_OVERLAY_PANEL_TAPS, 7))
            flags |= DEBUG_OVERLAY_PANEL;
        // Returning here also keeps the tap that opens the panel out of the FPS sequence.
        return;
    }
    const int32_t W = GR_GetScreenWidth();
    const int32_t tx = taps.tapX, ty = taps.tapY;
    // Closing locks the FPS button again but leaves DEBUG_OVERLAY_FPS as it is, so the bars and
    // rate stay if they were on.
    if (tap && tx > W - 80 && tx < W - 16 && ty >= 81 && ty <= 95)
        flags &= ~(DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON);
    if (!(flags & DEBUG_OVERLAY_FPS_BUTTON))
    {
        if (tap && DebugOverlay_MatchTaps(&taps.step, DEBUG_OVERLAY_FPS_TAPS, 8))
            flags |= DEBUG_OVERLAY_FPS_BUTTON;
    }
    else if (tap && tx >= 11 && tx <= 73 && ty >= 11 && ty <= 25)
        flags ^= DEBUG_OVERLAY_FPS;
}

// Returns true only on the tap that completes the table. The position comes from g_Overlay.taps,
// so that must be set first. A tap off the grid leaves the step alone, while a wrong cell sends it
// back to 0 and is not tried as a new first tap.
bool DebugOverlay_MatchTaps(int32_t* step, const uint32_t* table, int32_t length)
{
    const int32_t W = GR_GetScreenWidth(), H = GR_GetScreenHeight();
    if (W <= 0 || H <= 0)
        return false;
    const double cx = static_cast<double>(g_Overlay.taps.tapX) / W * 10.0;
    const double cy = static_cast<double>(g_Overlay.taps.tapY) / H * 10.0;
    // Checked before the casts, which are undefined for doubles outside int32_t's range. The casts
    // cut towards zero, so -0.5 still counts as cell 0.
    if (!(cx > -1.0 && cx < 10.0 && cy > -1.0 && cy < 10.0))
        return false;
    const int32_t column = static_cast<int32_t>(cx), row = static_cast<int32_t>(cy);
    if (column < 0 || column > 9 || row < 0 || row > 9)
        return false;
    // The counter is shared: one left by the longer sequence starts over here.
    if (*step < 0 || *step >= length)
        *step = 0;
    // The step is now inside the table. An entry of 0x10909 reads as column 9, row 9, tolerance 1,
    // so columns and rows 8 and 9 match.
    const uint32_t entry = table[*step];
    const int32_t ec = static_cast<int32_t>(entry & 0xFF), er = static_cast<int32_t>((entry >> 8) & 0xFF);
    const int32_t tol = static_cast<int32_t>((entry >> 16) & 0xFF);
    if (std::abs(column - ec) <= tol && std::abs(row - er) <= tol)
    {
        if (++*step == length)
        {
            *step = 0;
            return true;
        }
        return false;
    }
    *step = 0;
    return false;
}
