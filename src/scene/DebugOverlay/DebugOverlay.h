// The debug overlay drawn over the finished frame: the frame timing's bars
// with quarter ticks, the frame-rate text, and a hidden information panel
// opened by tap sequences; and the frame's timing around it, as the device
// calls it at graphics start, at each scene's start and end, and at
// graphics end. Text uses the built-in debug font. Main thread.
#pragma once
#include <cstdint>

struct STimingMarker;

// DebugOverlayFlags bits (g_Runner.debugOverlayFlags).
constexpr uint32_t DEBUG_OVERLAY_PANEL = 1u << 0;
constexpr uint32_t DEBUG_OVERLAY_FPS = 1u << 1;
constexpr uint32_t DEBUG_OVERLAY_FPS_BUTTON = 1u << 3;

// 66666.664 microseconds span the game screen's width.
constexpr float DEBUG_OVERLAY_BAR_SPAN = 66666.664f;

// Graphics start: the timing starts, the taps start over and the debug font
// is made for the device.
void DebugOverlay_Init();
// Graphics end: the frame-rate report, and the font goes with the device.
void DebugOverlay_End();
// The scene's start: a timing frame, and the texture-swap and batch
// counters begin again.
void DebugOverlay_BeginFrame();
// The scene's end, while the game screen is still the target: the timing
// frame ends (lastPresent: microseconds the previous present took), then
// the overlay reads the taps and draws.
void DebugOverlay_EndFrame(int64_t lastPresent);

// Taps, then the bars, the rate text and the panel as the flags ask.
void DebugOverlay_Draw(const STimingMarker* markers, int32_t count, uint64_t frameStart, int32_t rate);
void DebugOverlay_DrawTimingBars(const STimingMarker* markers, int32_t count, uint64_t frameStart);
void DebugOverlay_DrawPanel();
void DebugOverlay_HandleInput();

// The tap matcher: one step counter shared by both sequences.
struct STapMatcher
{
    int32_t step = 0;
    int32_t tapX = 0, tapY = 0;  // the last tap position, reference units
};
STapMatcher& DebugOverlay_Taps();
// Entries: column in bits 0-7, row in 8-15, tolerance in cells in 16-23.
constexpr uint32_t DebugOverlay_Tap(uint32_t column, uint32_t row, uint32_t tolerance)
{
    return column | (row << 8) | (tolerance << 16);
}
extern const uint32_t DEBUG_OVERLAY_PANEL_TAPS[7];
extern const uint32_t DEBUG_OVERLAY_FPS_TAPS[8];
bool DebugOverlay_MatchTaps(int32_t* step, const uint32_t* table, int32_t length);
