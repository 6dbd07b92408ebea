/*
 * Times nested sections of a frame as markers and turns the frame's length into frame rate
 * figures. Timing_BeginFrame opens a root marker in slot 0, Timing_Push and Timing_Pop nest others
 * inside it through a stack of slot numbers, and Timing_EndFrame closes what is open and reads
 * slot 0 for the total. The state is shared in g_Timing, and a push or an end without an open
 * frame begins one.
 */
#include "scene/Timing/Timing_Main.h"

#include "core/Console/Console.h"
#include "core/Time/Timer.h"

TLayerState<STimingState> g_Timing(EStateLayer::Scene, "frame timing");

namespace
{
STimingHooks g_TimingHooks;

// The first frames come while the game is still loading; they would only
// drag the statistics down.
constexpr int32_t kSettleFrames = 100;

uint64_t Now()
{
    return g_TimingHooks.clock ? g_TimingHooks.clock() : Timer_GetTime();
}
}  // namespace

STimingHooks& Timing_Hooks()
{
    return g_TimingHooks;
}

void Timing_Init()
{
    g_Timing.depth = 0;
    g_Timing.skipped = 0;
    g_Timing.inFrame = false;
}

void Timing_BeginFrame()
{
    g_Timing.depth = 0;
    g_Timing.skipped = 0;
    // Must be set before the push below, which would otherwise call back into this function
    // without end.
    g_Timing.inFrame = true;
    g_Timing.frameStart = Now();
    g_Timing.used = 0;
    Timing_Push("Total", 0xFF000080u);
}

void Timing_Push(const char* name, uint32_t colour)
{
    if (!g_Timing.inFrame)
        Timing_BeginFrame();
    // Pushes beyond the stack are counted, so that their pops are used up before a real marker is
    // closed.
    if (g_Timing.depth >= TIMING_DEPTH)
    {
        ++g_Timing.skipped;
        return;
    }
    if (g_Timing.used >= TIMING_MARKERS)
        return;
    const int32_t slot = g_Timing.used++;
    STimingMarker& m = g_Timing.markers[slot];
    m.start = Now();
    m.colour = colour;
    m.name = name;
    g_Timing.stack[g_Timing.depth++] = slot;
}

void Timing_Pop()
{
    if (g_Timing.skipped > 0)
    {
        --g_Timing.skipped;
        return;
    }
    if (g_Timing.depth <= 0)
        return;
    --g_Timing.depth;
    g_Timing.markers[g_Timing.stack[g_Timing.depth]].end = Now();
}

void Timing_EndFrame(int64_t lastPresent)
{
    if (!g_Timing.inFrame)
        Timing_BeginFrame();
    // Markers left open (a step that returned early) end with the frame
    // rather than keeping an earlier frame's end time.
    g_Timing.skipped = 0;
    while (g_Timing.depth > 0)
        Timing_Pop();
    const STimingMarker& total = g_Timing.markers[0];
    const int64_t frameTime = static_cast<int64_t>(total.end - total.start) + lastPresent;
    // Times are in microseconds: 20000 gives 50. A frame time of zero or less counts as one
    // microsecond.
    const float rate = frameTime > 0 ? 1000000.0f / static_cast<float>(frameTime) : 1000000.0f;
    const int32_t whole = rate >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(rate);
    if (g_Timing.framesEnded > kSettleFrames)
    {
        if (whole < g_Timing.minimum)
            g_Timing.minimum = whole;
        if (whole > g_Timing.maximum)
            g_Timing.maximum = whole;
        // Each frame weighs as much as all before it: 60 followed by 50 gives 55.
        g_Timing.average = static_cast<int32_t>((static_cast<int64_t>(g_Timing.average) + whole) / 2);
    }
    if (g_Timing.framesEnded < INT32_MAX)
        ++g_Timing.framesEnded;
    g_Timing.fpsReal = rate;
    g_Timing.rate = whole;
    g_Timing.inFrame = false;
}

void Timing_ReportFPS()
{
    static const char kLine[] = "---------------------------------------------------------------\n";
    DebugConsole->Output(kLine);
    DebugConsole->Output("minFPS, maxFPS, avgFPS\n");
    DebugConsole->Output("%d, %d, %d\n", g_Timing.minimum, g_Timing.maximum, g_Timing.average);
    DebugConsole->Output(kLine);
}
