// Frame pacing: 90 frames at room speed 30 should take 3 s (within 2 %).
#include <benchmark/benchmark.h>

#include <chrono>

#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Builds a headless game with one room at speed 30, turns pacing on and times blocks of 90 frames
// by the steady clock. Each block's wall time goes to the library as manual time, and the largest
// deviation from 3 s over the iterations becomes a counter.
void BM_FramePacing90At30(benchmark::State& state)
{
    Run_InitGlobals();
    Run_SetHeadless(true);
    Run_SetPaced(true);
    Room_Init();
    CRoom* definition = new CRoom();
    definition->m_Speed = 30;
    Room_AppendDefinition(definition, "room0");
    int32_t order[] = {0};
    Room_LoadOrder(order, 1);
    Run_Start();
    double worstError = 0.0;
    for (auto _ : state)
    {
        Run_EnterMainLoop();
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < 90; ++i)
            Run_DoFrame();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        // Relative error, made absolute below so that early and late blocks count alike: 3.03 s
        // gives 0.01, reported as 1 percent.
        double error = (seconds - 3.0) / 3.0;
        if (error < 0)
            error = -error;
        if (error > worstError)
            worstError = error;
    }
    state.counters["worst_error_percent"] = worstError * 100.0;
    state.counters["fps"] = g_RunState.fps;
    Run_EndGame();
    Room_Free();
    g_RunState.running = 0;
}
}  // namespace

BENCHMARK(BM_FramePacing90At30)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
