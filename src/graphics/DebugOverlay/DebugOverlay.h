// The debug overlay drawn over the finished frame: the frame's timing bars
// with quarter ticks, the frame-rate text, and a hidden information panel
// opened by tap sequences. Text uses the built-in debug font. Main thread.
#pragma once
#include <cstdint>

// DebugOverlayFlags bits.
constexpr uint32_t DEBUG_OVERLAY_PANEL = 1u << 0;
constexpr uint32_t DEBUG_OVERLAY_FPS = 1u << 1;
constexpr uint32_t DEBUG_OVERLAY_FPS_BUTTON = 1u << 3;

// 66666.664 microseconds span the game screen's width.
constexpr float DEBUG_OVERLAY_BAR_SPAN = 66666.664f;

// What the overlay reads of the world above it; the runner installs it. An
// unset entry answers "nothing there".
struct SDebugOverlayHost
{
    uint32_t* flags = nullptr;  // DebugOverlayFlags
    bool (*paused)() = nullptr;
    // The tap reference size: the room's, or view 0's port when views show it.
    bool (*referenceSize)(int32_t* w, int32_t* h) = nullptr;
    void (*mouseWindow)(int32_t* x, int32_t* y) = nullptr;  // device 0, in the window
    bool (*tapped)() = nullptr;                              // left button released this step
    bool (*objectDataMarker)() = nullptr;
    // The game's name and version; false before the header is loaded.
    bool (*gameInfo)(const char** name, int32_t* major, int32_t* minor) = nullptr;
};
SDebugOverlayHost& DebugOverlay_Host();

// One marker of the frame as the bars need it.
struct SOverlayBar
{
    uint64_t start, end;  // microseconds
    uint32_t colour;      // 0xAABBGGRR
};

// Graphics start and end: the debug font is made and freed with the device.
void DebugOverlay_Init();
void DebugOverlay_End();
// The frame start: the texture-swap and batch counters begin again.
void DebugOverlay_BeginFrame();
// The frame end: taps, then the bars, the rate text and the panel.
void DebugOverlay_EndFrame(const SOverlayBar* bars, int32_t count, uint64_t frameStart, int32_t rate);

void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
void DebugOverlay_DrawText(float x, float y, float xs, float ys, uint32_t colour, const char* text, int32_t max);
void DebugOverlay_Printf(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintfOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_PrintfCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_DrawTimingBars(const SOverlayBar* bars, int32_t count, uint64_t frameStart);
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
