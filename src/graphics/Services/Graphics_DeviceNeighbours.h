// Services that the device, texture and batch code call from its neighbours:
// 3D lights, and what belongs to a layer above (hooks).
#pragma once
#include <cstdint>

// The 3D lights follow the view matrix.
void D3D_OnViewChanged();
// Frame timing and its frame-rate report belong to the debug overlay above
// this layer; the runner installs them. An unset entry does nothing.
struct SFrameTimingHooks
{
    void (*init)() = nullptr;
    void (*beginFrame)() = nullptr;
    void (*endFrame)(int64_t lastPresent) = nullptr;  // microseconds the previous present took
    void (*reportFPS)() = nullptr;
    // Markers of the frame timing overlay around a piece of drawing.
    void (*push)(const char* name, uint32_t colour) = nullptr;
    void (*pop)() = nullptr;
};
SFrameTimingHooks& GR_FrameTimingHooks();
inline void GR_Timing_Init()
{
    if (auto f = GR_FrameTimingHooks().init)
        f();
}
inline void GR_Timing_BeginFrame()
{
    if (auto f = GR_FrameTimingHooks().beginFrame)
        f();
}
inline void GR_Timing_EndFrame(int64_t lastPresent)
{
    if (auto f = GR_FrameTimingHooks().endFrame)
        f(lastPresent);
}
inline void GR_Timing_ReportFPS()
{
    if (auto f = GR_FrameTimingHooks().reportFPS)
        f();
}
inline void GR_Timing_Push(const char* name, uint32_t colour)
{
    if (auto f = GR_FrameTimingHooks().push)
        f(name, colour);
}
inline void GR_Timing_Pop()
{
    if (auto f = GR_FrameTimingHooks().pop)
        f();
}
// The debug overlay.
#include "graphics/DebugOverlay/DebugOverlay.h"
// Sprites skip view culling while a script projection is in force.
bool Surface_SkipsSpriteCulling();
void Surface_SetSkipSpriteCulling(bool skip);
// Corner ids for shaders (shader_enable_corner_id).
void GR_SetCornerIds(bool enabled);
bool GR_CornerIds();
// draw_texture_flush: every surface entry stops being in use.
void Surface_MarkAllUnused();
