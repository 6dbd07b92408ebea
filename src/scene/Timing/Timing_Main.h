// Frame timing: nested named markers per frame, the frame rate, and its
// minimum, maximum and average for the report at shutdown.
#pragma once
#include <cstdint>

#include "core/State/State.h"

constexpr int32_t TIMING_MARKERS = 1024;
constexpr int32_t TIMING_DEPTH = 20;

struct STimingMarker
{
    uint64_t start = 0, end = 0;  // microseconds
    uint32_t colour = 0;
    const char* name = nullptr;
};

struct STimingState
{
    STimingMarker markers[TIMING_MARKERS];
    int32_t used = 0;
    int32_t stack[TIMING_DEPTH] = {};
    int32_t depth = 0;
    int32_t skipped = 0;  // pushes past the stack's depth, whose pops are ignored too
    uint64_t frameStart = 0;
    bool inFrame = false;
    int32_t framesEnded = 0;
    int32_t minimum = INT32_MAX, maximum = INT32_MIN, average = 30;
    float fpsReal = 0.0f;
    int32_t rate = 0;  // fpsReal cut to an integer
};
extern TLayerState<STimingState> g_Timing;

struct STimingHooks
{
    uint64_t (*clock)() = nullptr;  // tests move time themselves through it; null: the microsecond timer
};
STimingHooks& Timing_Hooks();

void Timing_Init();
void Timing_BeginFrame();
void Timing_Push(const char* name, uint32_t colour);
void Timing_Pop();
// lastPresent: microseconds the previous present took.
void Timing_EndFrame(int64_t lastPresent);
void Timing_ReportFPS();
