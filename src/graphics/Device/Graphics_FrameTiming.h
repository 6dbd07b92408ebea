// The frame-timing hooks through which the device reaches the scene above it.
#pragma once
#include <cstdint>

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
