/*
 * Draws the debug overlay, which is timing bars with a frame rate line and a panel with buttons,
 * and reads the taps that switch them. DebugOverlay_BeginFrame zeroes the counters, and
 * DebugOverlay_EndFrame closes the timing and calls DebugOverlay_Draw, which handles input before
 * it draws. What is shown depends on g_Runner.debugOverlayFlags, while g_Taps holds the last mouse
 * position and the progress through a tap sequence. The font made in DebugOverlay_Init is freed in
 * DebugOverlay_End.
 */
#include "scene/DebugOverlay/DebugOverlay.h"

#include <cstdlib>

#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/DebugText/DebugText.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_State.h"
#include "scene/Timing/Timing_Main.h"

namespace
{
// The taps seen since graphics start.
TLayerState<STapMatcher> g_Taps(EStateLayer::Scene, "debug overlay");

// Exchanges the lowest and third bytes and keeps the other two: 0xFF112233 becomes 0xFF332211.
uint32_t SwapRedBlue(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// The taps' reference size: the room's, or view 0's port when views show it.
bool ReferenceSize(int32_t* w, int32_t* h)
{
    // Without a room the outputs stay untouched, and DebugOverlay_HandleInput relies on this to
    // keep the back buffer's size.
    const CRoom* room = g_RunState.currentRoom;
    if (!room)
        return false;
    *w = room->m_Width;
    *h = room->m_Height;
    if (room->m_ViewsEnabled && room->m_Views[0] && room->m_Views[0]->visible)
    {
        *w = room->m_Views[0]->wport;
        *h = room->m_Views[0]->hport;
    }
    return true;
}
}  // namespace

// The taps must come in this order. DebugOverlay_HandleInput passes the length as a plain number,
// so a change in length has to be made there too.
const uint32_t DEBUG_OVERLAY_PANEL_TAPS[7] = {
    DebugOverlay_Tap(0, 0, 1), DebugOverlay_Tap(9, 0, 1), DebugOverlay_Tap(0, 0, 1), DebugOverlay_Tap(9, 9, 1),
    DebugOverlay_Tap(0, 9, 1), DebugOverlay_Tap(5, 5, 1), DebugOverlay_Tap(0, 0, 1),
};
const uint32_t DEBUG_OVERLAY_FPS_TAPS[8] = {
    DebugOverlay_Tap(9, 9, 1), DebugOverlay_Tap(0, 9, 1), DebugOverlay_Tap(9, 9, 1), DebugOverlay_Tap(0, 9, 1),
    DebugOverlay_Tap(5, 5, 1), DebugOverlay_Tap(9, 0, 1), DebugOverlay_Tap(5, 5, 1), DebugOverlay_Tap(0, 0, 1),
};

STapMatcher& DebugOverlay_Taps()
{
    return g_Taps;
}

void DebugOverlay_Init()
{
    Timing_Init();
    // Forgets a half-finished tap sequence from an earlier graphics start.
    static_cast<STapMatcher&>(g_Taps) = STapMatcher{};
    DebugText_MakeFont();
}

void DebugOverlay_End()
{
    Timing_ReportFPS();
    DebugText_FreeFont();
}

void DebugOverlay_BeginFrame()
{
    Timing_BeginFrame();
    // Zeroed at the start of the frame, so the counts DebugOverlay_Draw shows cover this frame's
    // drawing.
    GR_Texture_ResetSwapCount();
    GR_Batch_ResetCount();
}

void DebugOverlay_EndFrame(int64_t lastPresent)
{
    Timing_EndFrame(lastPresent);
    // The values are taken from g_Timing after Timing_EndFrame has run, so the call above has to
    // stay first.
    DebugOverlay_Draw(g_Timing.markers, g_Timing.used, g_Timing.frameStart, g_Timing.rate);
}

void DebugOverlay_Draw(const STimingMarker* markers, int32_t count, uint64_t frameStart, int32_t rate)
{
    // Read before the overlay's own drawing adds to them.
    const int32_t swaps = GR_Texture_SwapCount(), batches = GR_Batch_Count();
    // Comes before the flags are read, so a tap takes effect in the same frame, and before the
    // device check, so taps are followed even without a device.
    DebugOverlay_HandleInput();
    if (!g_DeviceState.device)
        return;
    DebugText_BeginDraw();
    const uint32_t flags = g_Runner.debugOverlayFlags;
    if (flags & DEBUG_OVERLAY_FPS)
    {
        DebugOverlay_DrawTimingBars(markers, count, frameStart);
        DebugText_PrintfOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", rate, swaps, batches);
    }
    if (flags & DEBUG_OVERLAY_PANEL)
        DebugOverlay_DrawPanel();
    DebugText_EndDraw();
}

void DebugOverlay_DrawTimingBars(const STimingMarker* markers, int32_t count, uint64_t frameStart)
{
    // A paused run hides the bars, but the caller still prints the frame rate line.
    if (g_RunState.paused || !g_DeviceState.device)
        return;
    const float W = static_cast<float>(GR_GetScreenWidth());
    if (count > 0 && markers)
    {
        // Two triangles, six vertices, for each marker. When no room is given the loop ends at
        // once and the scale lines are still tried.
        auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(gfx9::PT_TRIANGLELIST, nullptr, 16, 6 * count));
        for (int32_t i = 0; v && i < count; ++i)
        {
            const STimingMarker& b = markers[i];
            // The signed cast turns a marker that began before the frame into a small negative
            // offset instead of a huge one, so its bar starts left of the screen.
            // DEBUG_OVERLAY_BAR_SPAN covers the full width: half a span lands at W / 2.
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
    // Five lines divide the span into quarters. The integer division drops the remainder, so a
    // width of 1366 puts them at 0, 341, 682, 1023 and 1364.
    const int32_t q = GR_GetScreenWidth() / 4;
    for (int32_t i = 0; i < 5; ++i)
    {
        const float x = static_cast<float>(q * i);
        l[2 * i] = {x, 8, 0.4f, 0xFFFFFFFFu};
        l[2 * i + 1] = {x, 20, 0.4f, 0xFFFFFFFFu};
    }
}

void DebugOverlay_DrawPanel()
{
    if (!g_DeviceState.device)
        return;
    const float W = static_cast<float>(GR_GetScreenWidth());
    if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(gfx9::PT_TRIANGLESTRIP, nullptr, 16, 4)))
    {
        // The strip needs this zigzag order, bottom then top on the left and the same on the
        // right, to fill the rectangle.
        v[0] = {0, 100, 0, 0xC0000000u};
        v[1] = {0, 0, 0, 0xC0000000u};
        v[2] = {W, 100, 0, 0xC0000000u};
        v[3] = {W, 0, 0, 0xC0000000u};
    }
    const bool marker = Object_SpriteMarker() != 0;
    DebugText_PrintfCentred(40, W, 0xFFFFFFFFu, "Zudo Games Runner v%d.%d(%d)[%s]%c", 1, 2, 0, "r0",
                               marker ? '*' : ' ');
    if (GameHeader_Loaded())
    {
        const char* name = GameHeader_DisplayName();
        DebugText_PrintfCentred(54, W, 0xFFFFFFFFu, "Game : %s v%d.%d", name ? name : "", GameOptions.versionMajor,
                                GameOptions.versionMinor);
    }
    // DebugOverlay_HandleInput tests fixed areas for this label and the FPS one below. Moving
    // either text means moving its area as well.
    DebugText_Printf(W - 80, 80, 0xFFFFFFFFu, "CLOSE");
    const uint32_t flags = g_Runner.debugOverlayFlags;
    if (flags & DEBUG_OVERLAY_FPS_BUTTON)
        DebugText_Printf(10, 10, 0xFFFFFFFFu, (flags & DEBUG_OVERLAY_FPS) ? "FPS : ON" : "FPS : OFF");
}

void DebugOverlay_HandleInput()
{
    int32_t bw = 0, bh = 0;
    GR_D3D_GetBackBufferSize(&bw, &bh);
    int32_t cw = bw, ch = bh;
    // The result can be ignored: with no room, cw and ch stay at the back buffer's size and the
    // mapping is one to one.
    ReferenceSize(&cw, &ch);
    const int32_t mx = IO_MouseWindowX(), my = IO_MouseWindowY();  // device 0, in the window
    STapMatcher& taps = g_Taps;
    // Scales the mouse from the back buffer to the reference size: 640 of 1280 with a reference
    // width of 320 gives 160. The product is taken in 64 bits, and an empty back buffer gives 0
    // instead of a division by zero.
    taps.tapX = bw > 0 ? static_cast<int32_t>(static_cast<int64_t>(mx) * cw / bw) : 0;
    taps.tapY = bh > 0 ? static_cast<int32_t>(static_cast<int64_t>(my) * ch / bh) : 0;
    uint32_t& flags = g_Runner.debugOverlayFlags;
    const bool tap = IO_MouseButtonReleased(1, 0);  // the left button released this step
    if (!(flags & DEBUG_OVERLAY_PANEL))
    {
        if (tap && DebugOverlay_MatchTaps(&taps.step, DEBUG_OVERLAY_PANEL_TAPS, 7))
            flags |= DEBUG_OVERLAY_PANEL;
        // Leaves here even when the panel has just opened, so the tap that opened it cannot press
        // a button as well.
        return;
    }
    const int32_t W = GR_GetScreenWidth();
    const int32_t tx = taps.tapX, ty = taps.tapY;
    // Closing also hides the FPS button but keeps DEBUG_OVERLAY_FPS, so bars that were on remain
    // on screen.
    if (tap && tx > W - 80 && tx < W - 16 && ty >= 81 && ty <= 95)
        flags &= ~(DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_FPS_BUTTON);
    // The button's own sequence counts while the panel is open and the button hidden. Once it
    // shows, a tap inside its area toggles the bars.
    if (!(flags & DEBUG_OVERLAY_FPS_BUTTON))
    {
        if (tap && DebugOverlay_MatchTaps(&taps.step, DEBUG_OVERLAY_FPS_TAPS, 8))
            flags |= DEBUG_OVERLAY_FPS_BUTTON;
    }
    else if (tap && tx >= 11 && tx <= 73 && ty >= 11 && ty <= 25)
        flags ^= DEBUG_OVERLAY_FPS;
}

bool DebugOverlay_MatchTaps(int32_t* step, const uint32_t* table, int32_t length)
{
    const int32_t W = GR_GetScreenWidth(), H = GR_GetScreenHeight();
    if (W <= 0 || H <= 0)
        return false;
    const double cx = static_cast<double>(g_Taps.tapX) / W * 10.0;
    const double cy = static_cast<double>(g_Taps.tapY) / H * 10.0;
    // Checked before the cast, because converting a double that an int cannot hold is undefined.
    // The cast truncates toward zero, so -0.5 still counts as cell 0, and 950 of 1000 gives 9.5
    // and cell 9. A tap outside the grid leaves the progress as it was.
    if (!(cx > -1.0 && cx < 10.0 && cy > -1.0 && cy < 10.0))
        return false;
    const int32_t column = static_cast<int32_t>(cx), row = static_cast<int32_t>(cy);
    if (column < 0 || column > 9 || row < 0 || row > 9)
        return false;
    // The counter is shared: one left by the longer sequence starts over here.
    if (*step < 0 || *step >= length)
        *step = 0;
    const uint32_t entry = table[*step];
    // Column, row and tolerance sit in the three low bytes. An entry 0x010900 means column 0, row
    // 9, tolerance 1, which accepts columns 0 to 1 and rows 8 to 9.
    const int32_t ec = static_cast<int32_t>(entry & 0xFF), er = static_cast<int32_t>((entry >> 8) & 0xFF);
    const int32_t tol = static_cast<int32_t>((entry >> 16) & 0xFF);
    // A hit moves one entry on, and the last one resets the counter and reports success. A miss
    // starts the sequence over, and the missed tap is not tried again as a first entry.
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
