// The debugger window's work per step: CDebugForm::Update with ten watches
// and the instances window listing 1,000 unchanged instances; and one frame
// timing marker opened and closed on the real clock.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/File/LoadSave.h"
#include "core/Time/Timer.h"
#include "debugger/DebugForm/DebugForm.h"
#include "scene/Timing/Timing_Main.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_State.h"

namespace
{
// A running room of 1,000 instances of one object.
void StartRoom(CRoom* room)
{
    Object_Init();
    Object_Get(Object_Add())->SetName("obj_enemy");
    room->MakeListsRunning();
    g_RunState.currentRoom = room;
    g_RunState.running = 1;
    g_RunState.paused = 0;
    g_RunState.lastInstanceId = 100000;
    g_Runner.debugMode = true;
    for (int32_t i = 0; i < 1000; ++i)
        Instance_Create(static_cast<float>(i), 0, 0);
}

void EndRoom(CRoom* room)
{
    g_RunState.currentRoom = nullptr;
    Instance_DeleteList(&room->m_Active);
    Instance_SetRunningLists(nullptr, nullptr);
    Object_Free();
}

void BM_DebugFormUpdate(benchmark::State& state)
{
    CScriptedResponder responder;
    Dialog_SetResponder(&responder);
    // Debug.ini is looked for (and not found) in a folder of its own.
    char folder[] = "/tmp/tq_bench_debugXXXXXX";
    if (!mkdtemp(folder))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    LoadSave_SetSaveDirectory(folder);
    LoadSave_SetProgramDirectory(folder);
    CRoom room;
    StartRoom(&room);
    DebugForm_Create();
    CDebugForm& form = *DebugForm_Get();
    const char* const watches[10] = {"1 + 2",     "3 * 4.5",      "10 / 4",        "2 - 7",  "1 / 3",
                                     "\"a\" + \"b\"", "(1 + 2) * 3", "100000 * 3", "0.125", "7 mod 3"};
    for (const char* w : watches)
        form.AddWatch(w);
    form.Update();
    form.Command(DEBUG_CMD_SHOW_INSTANCES);
    form.Update();
    for (auto _ : state)
        form.Update();
    state.counters["rows"] = static_cast<double>(form.windows[DEBUG_WINDOW_INSTANCES].columns[0].size());
    DebugForm_Close();
    EndRoom(&room);
    Dialog_SetResponder(nullptr);
    std::remove((std::string(folder) + "/Debug.ini").c_str());
    rmdir(folder);
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
}
BENCHMARK(BM_DebugFormUpdate)->Unit(benchmark::kMicrosecond);

void BM_TimingPushPop(benchmark::State& state)
{
    static_cast<STimingState&>(g_Timing) = STimingState{};
    Timing_Init();
    Timing_BeginFrame();
    int32_t n = 0;
    for (auto _ : state)
    {
        Timing_Push("Text", 0x00FFFF00u);
        Timing_Pop();
        // A frame holds 1024 markers; start another before it fills.
        if (++n == 1000)
        {
            state.PauseTiming();
            Timing_BeginFrame();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TimingPushPop);

// One read of the microsecond clock, for comparison: a marker takes two.
void BM_ClockRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Timer_GetTime());
}
BENCHMARK(BM_ClockRead);
}  // namespace
