// What the debugger window, the frame timing and the debug overlay read of
// the running game, installed with the other hooks before main().
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/DebugOverlay/DebugOverlay.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Services/Graphics_DeviceNeighbours.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "core/Console/Console.h"
#include "debugger/DebugForm/DebugForm.h"
#include "scene/Timing/Timing_Main.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Mouse.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_Flags.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_DebugHooks.h"

namespace
{
constexpr int32_t kKeyControl = 17;

bool Usable(const CInstance* inst)
{
    return !inst->marked && !inst->deactivated;
}

void ForEachActive(bool (*visit)(CInstance*, void*), void* user)
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    for (CInstance* inst = room->m_Active.first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (Usable(inst) && !visit(inst, user))
            return;
        inst = next;
    }
}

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

void InstallDebugFormHost()
{
    SDebugFormHost& h = DebugForm_Host();
    h.running = [] { return g_RunState.running != 0; };
    h.paused = [] { return g_RunState.paused != 0; };
    h.roomExists = [] { return g_RunState.currentRoom != nullptr; };
    h.debugMode = [] { return g_Runner.debugMode; };
    h.run = [] {
        Run_Start();
        if (!g_RunState.running)
            Run_Stop();
    };
    h.pause = Run_Pause;
    h.step = Run_StepIfPaused;
    h.restart = DebugRestart;
    h.stop = Run_Stop;
    h.resume = [] {
        g_RunState.paused = 0;
        g_RunState.running = 1;
    };
    h.overlayFlags = &g_Runner.debugOverlayFlags;
    h.roomSpeed = [] { return g_RunState.fps; };
    h.fpsReal = [] { return g_Timing.fpsReal; };
    h.textureSwaps = GR_Texture_SwapCount;
    h.vertexBatches = GR_Batch_Count;
    h.instanceCount = [] { return g_RunState.currentRoom ? g_RunState.currentRoom->m_Active.count : 0; };
    h.forEachActive = ForEachActive;
    h.instanceId = [](CInstance* inst) { return inst->id; };
    h.objectName = [](CInstance* inst) { return Object_Name(inst->object_index); };
    h.spriteName = [](CInstance* inst) -> const char* {
        return inst->sprite_index >= 0 ? Sprite_Name(inst->sprite_index) : nullptr;
    };
    h.variables = [](CInstance* inst) { return inst->GetVariables(); };
    h.containsPoint = [](CInstance* inst, float x, float y) { return inst->CollisionPoint(x, y, true); };
    h.mouseRoom = [](float* x, float* y) {
        *x = static_cast<float>(Window_DeviceMouseX(0));
        *y = static_cast<float>(Window_DeviceMouseY(0));
    };
    h.ctrlDown = [] { return IO_KeyDown(kKeyControl); };
    h.makeScratch = [] { return new CInstance(0, 0, 0, 0, false); };
    h.freeScratch = [](CInstance* inst) { delete inst; };
    h.setErrorDialogs = [](bool shown) {
        const bool was = g_ShowErrorDialog;
        g_ShowErrorDialog = shown;
        return was;
    };
    h.inputQuery = [](const char* caption, const char* prompt, const char* defaultText, std::string& out) {
        return Dialog_InputQuery(caption, prompt, defaultText, out);
    };
}

bool ReferenceSize(int32_t* w, int32_t* h)
{
    const CRoom* room = g_RunState.currentRoom;
    if (!room)
        return false;
    *w = room->m_Width;
    *h = room->m_Height;
    if (room->m_ViewsEnabled && room->m_Views[0] && room->m_Views[0]->visible)
    {
        *w = room->m_Views[0]->wport;
        *h = room->m_Views[0]->hport;
    }
    return true;
}

void InstallOverlayHost()
{
    SDebugOverlayHost& h = DebugOverlay_Host();
    h.flags = &g_Runner.debugOverlayFlags;
    h.paused = [] { return g_RunState.paused != 0; };
    h.referenceSize = ReferenceSize;
    h.mouseWindow = [](int32_t* x, int32_t* y) {
        *x = IO_MouseWindowX();
        *y = IO_MouseWindowY();
    };
    h.tapped = [] { return IO_MouseButtonReleased(1, 0); };
    h.objectDataMarker = [] { return Object_SpriteMarker() != 0; };
    h.gameInfo = [](const char** name, int32_t* major, int32_t* minor) {
        if (!GameHeader_Loaded())
            return false;
        *name = GameHeader_DisplayName();
        *major = GameOptions.versionMajor;
        *minor = GameOptions.versionMinor;
        return true;
    };
}

// The bars of the frame's markers, handed down to the overlay, which draws
// them before it returns.
void FrameTimingEnd(int64_t lastPresent)
{
    Timing_EndFrame(lastPresent);
    const int32_t n = g_Timing.used;
    SOverlayBar bars[TIMING_MARKERS];
    for (int32_t i = 0; i < n; ++i)
    {
        const STimingMarker& m = g_Timing.markers[i];
        bars[i] = SOverlayBar{m.start, m.end, m.colour};
    }
    DebugOverlay_EndFrame(bars, n, g_Timing.frameStart, g_Timing.rate);
}
}  // namespace

void Runner_InstallDebugHooks()
{
    InstallDebugFormHost();
    InstallOverlayHost();
    SFrameTimingHooks& timing = GR_FrameTimingHooks();
    timing.init = [] {
        Timing_Init();
        DebugOverlay_Init();
    };
    timing.beginFrame = [] {
        Timing_BeginFrame();
        DebugOverlay_BeginFrame();
    };
    timing.endFrame = FrameTimingEnd;
    timing.reportFPS = [] {
        Timing_ReportFPS();
        DebugOverlay_End();
    };
    timing.push = Timing_Push;
    timing.pop = Timing_Pop;
    // Every console line reaches the messages window while a form exists.
    Console_SetForwarders(Debug_AddMessage, nullptr);
}
