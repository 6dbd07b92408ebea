// The frame loop's commands for the debugger window, the scene's frame
// timing and debug overlay for the device's frame, and the console's lines
// for the messages window, installed with the other hooks before main().
#include "runner/Runner/Runner_DebugHooks.h"

#include "core/Console/Console.h"
#include "debugger/DebugForm/DebugForm.h"
#include "graphics/Device/Graphics_FrameTiming.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Run/Run_State.h"
#include "scene/DebugOverlay/DebugOverlay.h"
#include "scene/Timing/Timing_Main.h"

namespace
{
void DebugRestart()
{
    Command_GameRestart();
    if (!g_RunState.paused)
        return;
    Run_Start();
    Run_DoFrame();
    if (!g_RunState.running)
        Run_EndGame();
}

// The debugger window's commands drive the frame loop.
void InstallDebugFormHost()
{
    SDebugFormHost& h = DebugForm_Host();
    h.run = [] {
        Run_Start();
        if (!g_RunState.running)
            Run_Stop();
    };
    h.pause = Run_Pause;
    h.step = Run_StepIfPaused;
    h.restart = DebugRestart;
    h.stop = Run_Stop;
}
}  // namespace

void Runner_InstallDebugHooks()
{
    InstallDebugFormHost();
    SFrameTimingHooks& timing = GR_FrameTimingHooks();
    timing.init = DebugOverlay_Init;
    timing.beginFrame = DebugOverlay_BeginFrame;
    timing.endFrame = DebugOverlay_EndFrame;
    timing.reportFPS = DebugOverlay_End;
    timing.push = Timing_Push;
    timing.pop = Timing_Pop;
    // Every console line reaches the messages window while a form exists.
    Console_SetForwarders(Debug_AddMessage, nullptr);
}
