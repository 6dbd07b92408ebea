// Services that the device, texture and batch code call from its neighbours:
// 3D lights, and what belongs to a layer above (hooks).
#pragma once
#include <cstdint>

// The 3D lights follow the view matrix.
void D3D_OnViewChanged();
// Frame timing and the debug overlay belong to the scene above this layer,
// yet the device's frame and text drawing must mark them: the runner
// installs the scene's entries here. An unset entry does nothing.
struct SFrameTimingHooks
{
    void (*init)() = nullptr;        // graphics start reaches up to start the timing and the overlay's font
    void (*beginFrame)() = nullptr;  // the scene's start reaches up to open the timing frame
    // The scene's end reaches up to close the timing frame and draw the
    // overlay (lastPresent: microseconds the previous present took).
    void (*endFrame)(int64_t lastPresent) = nullptr;
    void (*reportFPS)() = nullptr;  // graphics end reaches up for the frame-rate report
    // Text drawing reaches up to mark its time in the frame.
    void (*push)(const char* name, uint32_t colour) = nullptr;
    void (*pop)() = nullptr;         // closes what push opened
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
// Text in the debug font and the 2D state it is drawn in.
#include "graphics/DebugText/DebugText.h"
// Sprites skip view culling while a script projection is in force.
bool Surface_SkipsSpriteCulling();
void Surface_SetSkipSpriteCulling(bool skip);
// Corner ids for shaders (shader_enable_corner_id).
void GR_SetCornerIds(bool enabled);
bool GR_CornerIds();
// draw_texture_flush: every surface entry stops being in use.
void Surface_MarkAllUnused();
