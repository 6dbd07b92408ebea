// The frame loop: pacing to the room speed, one step per frame with its
// passes in a fixed order, presenting and acting on room requests.
#include "graphics/Device/Graphics_Device.h"
#include "scene/RoomDraw/Room_Draw.h"
#include "runtime/IO/IO_Main.h"
#include "runner/Loop/Run_Main.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "builtins/Builtins.h"
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Quit.h"
#include "core/State/State.h"
#include "core/Time/Timer.h"
#include "scene/Particle/Particle.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "net/Networking/Networking_Manager.h"
#include "debugger/DebugForm/DebugForm.h"
#include "net/Steam/Steam.h"
#include "scene/Timing/Timing_Main.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Room/Room_Services.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runner/Runner/Runner_Main.h"
#include "runtime/Save/GameSave.h"
#include "script/Code/CCode.h"

namespace
{
// The frame loop's clock and counters and how it runs.
struct SFrameLoopState
{
    int64_t frameReference = 0;  // when the previous frame was due
    int64_t fpsBase = 0;
    int32_t frameCounter = 0;
    int64_t stepTime = 0;
    bool windowResized = false;
    bool headless = false;
    bool paced = true;
};
TLayerState<SFrameLoopState> g_FrameLoop(EStateLayer::Runner, "frame loop");

// The running room's active list copied into an array in list order, as of
// the list's stamp. The walks over every instance read the array while the
// list stays as it was: the instances' addresses are known ahead, so their
// lines are fetched many at a time instead of one link after another.
struct SActiveOrder
{
    const InstanceList* list = nullptr;  // null: no copy
    uint64_t stamp = 0;
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool walking = false;

    void Reset()
    {
        MEM_FREE(items);
        *this = SActiveOrder{};
    }
};
TLayerState<SActiveOrder> g_ActiveOrder(EStateLayer::Runner, "active order");

// Instances ahead of the one handled whose first line is fetched; the
// array ends in as many empty entries, so the fetch needs no bound check.
constexpr int32_t kOrderAhead = 16;

// fn(instance) for each instance of the list as a walk along its links that
// reads the next link before it hands an instance on, whatever fn changes.
// While the list is as the copy has it the copy is read; once fn changed
// it, the walk goes on along the links from the instance it read as next.
// A walk with no good copy follows the links and writes the order down.
// lines: the lines of each instance fetched ahead (1 or 2).
template <typename Fn>
void WalkLinks(CInstance* from, Fn& fn)
{
    for (CInstance* inst = from; inst != nullptr;)
    {
        CInstance* next = inst->m_pNext;
        fn(inst);
        inst = next;
    }
}

// skip(instance): true when fn would do nothing to it (nor to the list); the
// walk over the copy then leaves fn out, and looks at the list's stamp only
// after an fn that ran, which is where anything could have changed it.
template <int lines, typename Fn, typename Skip>
void ForEachActive(InstanceList* list, Fn fn, Skip skip)
{
    SActiveOrder& order = g_ActiveOrder;
    if (order.walking)
    {
        WalkLinks(list->first, fn);
        return;
    }
    order.walking = true;
    if (order.list != list || order.stamp != list->stamp)
    {
        order.list = nullptr;
        order.count = 0;
        if (order.items == nullptr || order.capacity < list->count)
        {
            MEM_FREE(order.items);
            order.capacity = list->count + list->count / 4 + 64;
            order.items = static_cast<CInstance**>(
                MEM_ALLOC_NOCLEAR(sizeof(CInstance*) * static_cast<size_t>(order.capacity + kOrderAhead)));
        }
        const uint64_t stamp = list->stamp;
        for (CInstance* inst = list->first; inst != nullptr;)
        {
            CInstance* next = inst->m_pNext;
            if (order.count < order.capacity)
                order.items[order.count++] = inst;
            fn(inst);
            inst = next;
        }
        if (list->stamp == stamp && order.count == list->count)
        {
            order.list = list;
            order.stamp = stamp;
            for (int32_t k = 0; k < kOrderAhead; ++k)
                order.items[order.count + k] = nullptr;
        }
        order.walking = false;
        return;
    }
    CInstance* const* items = order.items;
    const int32_t count = order.count;
    const uint64_t stamp = order.stamp;
    for (int32_t k = 0; k < kOrderAhead && k < count; ++k)
    {
        __builtin_prefetch(items[k]);
        if (lines > 1)
            __builtin_prefetch(reinterpret_cast<const char*>(items[k]) + 64);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        __builtin_prefetch(items[i + kOrderAhead]);
        if (lines > 1)
            __builtin_prefetch(reinterpret_cast<const char*>(items[i + kOrderAhead]) + 64);
        CInstance* inst = items[i];
        if (skip(inst)) [[likely]]
            continue;
        fn(inst);
        if (list->stamp != stamp)
        {
            // items[i + 1] is what the walk along the links read as next
            // (after the last, the empty entry: nothing).
            WalkLinks(items[i + 1], fn);
            break;
        }
    }
    order.walking = false;
}

template <int lines, typename Fn>
void ForEachActive(InstanceList* list, Fn fn)
{
    ForEachActive<lines>(list, fn, [](const CInstance*) { return false; });
}

// No speed, friction, gravity or path: the motion pass changes nothing. The
// four numbers lie side by side and are tested as bits two at a time (a
// number is not 0 when a bit other than the sign is set, NaN included).
bool AtRest(const CInstance* inst)
{
    static_assert(offsetof(CInstance, vspeed) == offsetof(CInstance, hspeed) + 4 &&
                      offsetof(CInstance, friction) == offsetof(CInstance, hspeed) + 8 &&
                      offsetof(CInstance, gravity) == offsetof(CInstance, hspeed) + 12,
                  "speeds, friction and gravity side by side");
    const char* motion = reinterpret_cast<const char*>(inst) + offsetof(CInstance, hspeed);
    uint64_t speeds, forces;
    std::memcpy(&speeds, motion, 8);
    std::memcpy(&forces, motion + 8, 8);
    return ((speeds | forces) & 0x7FFFFFFF7FFFFFFFull) == 0 && inst->path_index < 0;
}

bool RequestSet()
{
    return g_RunState.newRoom != ROOM_REQUEST_NONE;
}

void RemoveMarked()
{
    if (g_RunState.currentRoom)
        g_RunState.currentRoom->RemoveMarked();
}

// Step 10 of a frame; false when the game ended.
bool ActOnRequest(bool reseed)
{
    int32_t request = g_RunState.newRoom;
    if (request == ROOM_REQUEST_RESTART)
    {
        Run_EndGame();
        if (reseed)
            std::srand(2101988);
        StartGame();
        if (g_RunState.currentRoom == nullptr)
        {
            g_RunState.running = 0;
            return false;
        }
    }
    else if (request == ROOM_REQUEST_END || request == ROOM_REQUEST_ABORT)
    {
        g_RunState.running = 0;
        return false;
    }
    else if (request >= 0)
    {
        Run_EndRoom(false);
        Run_StartRoom(request, false);
    }
    return true;
}
}  // namespace

void Run_RestartClock()
{
    Timer_Init();
}

int64_t Run_ClockNow()
{
    return static_cast<int64_t>(Timer_GetTime());
}

void Run_SetWindowResized()
{
    g_FrameLoop.windowResized = true;
}

void Run_SetHeadless(bool headless)
{
    g_FrameLoop.headless = headless;
}

bool Run_IsHeadless()
{
    return g_FrameLoop.headless;
}

void Run_SetPaced(bool paced)
{
    g_FrameLoop.paced = paced;
}

bool Run_IsRunning()
{
    return g_RunState.running != 0;
}

void Run_SetRunning(bool running)
{
    g_RunState.running = running ? 1 : 0;
}

void RunState_InitDefaults()
{
    Run_InitGlobals();
}

void Run_Start()
{
    if (g_RunState.running == 0)
    {
        g_RunState.running = 1;
        StartGame();
    }
    // A game that could not start its first room has nothing to run; a quit
    // that ended code of the first room's start (TERM during a Create event)
    // ends the game before its first frame.
    if (g_RunState.currentRoom == nullptr || Process_QuitRequested())
    {
        g_RunState.running = 0;
        return;
    }
    g_RunState.running = 1;
    g_RunState.paused = 0;
    Run_EnterMainLoop();
}

void Run_EnterMainLoop()
{
    Run_RestartClock();
    int64_t now = Run_ClockNow();
    g_FrameLoop.frameReference = now;
    g_FrameLoop.fpsBase = now;
    g_FrameLoop.stepTime = now;
    g_RunState.fps = 0;
    g_FrameLoop.frameCounter = 0;
    if (!g_FrameLoop.headless)
        IO_ServeMessages();
    DebugConsole->Output("**********************************.\n");
    DebugConsole->Output("Entering main loop.\n");
    DebugConsole->Output("**********************************.\n");
}

int32_t Run_DoFrame()
{
    MemoryManager::NewFrame();
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
    {
        g_RunState.running = 0;
        return 60;
    }
    int64_t now = Run_ClockNow();
    if (now < g_FrameLoop.frameReference)
        g_FrameLoop.frameReference = now;
    if (room->m_Speed <= 0)
        room->m_Speed = 1;

    int64_t elapsed = now - g_FrameLoop.frameReference;
    double waitReal = 1000000.0 / static_cast<double>(room->m_Speed) - static_cast<double>(elapsed);
    if (waitReal < 0.0)
        waitReal = 0.0;
    int64_t wait = static_cast<int64_t>(waitReal);
    if (wait > 1000000)
        wait = 1000000;
    if (g_FrameLoop.paced)
        Timer_Wait(wait);
    g_FrameLoop.frameReference = now + wait;

    if (g_FrameLoop.frameReference < g_FrameLoop.fpsBase)
        g_FrameLoop.fpsBase = g_FrameLoop.frameReference;
    if (g_FrameLoop.frameReference / 1000000 > g_FrameLoop.fpsBase / 1000000)
    {
        g_RunState.fps = g_FrameLoop.frameCounter;
        g_FrameLoop.frameCounter = 0;
        g_FrameLoop.fpsBase = g_FrameLoop.frameReference;
    }
    ++g_FrameLoop.frameCounter;

    Sound_Tick();

    if (!g_RunState.paused)
    {
        if (!g_FrameLoop.headless)
        {
            GR_D3D_ResetIfRequested();
            GR_D3D_StartFrame();
        }
        Run_DoStep();
        if (!g_FrameLoop.headless)
        {
            IO_DrawVirtualKeys();
            GR_D3D_EndFrame(g_RunState.newRoom < 0 && g_RunState.automaticDraw);
        }
        if (!ActOnRequest(false))
            return 60;
    }

    Debug_Poll();
    room = g_RunState.currentRoom;
    if (room == nullptr)
        return 60;
    if (room->m_Speed < 1)
        room->m_Speed = 1;
    return room->m_Speed;
}

void Run_DoStep()
{
    int64_t now = Run_ClockNow();
    g_RunState.deltaTime = now - g_FrameLoop.stepTime;
    g_FrameLoop.stepTime = now;

    GameLoad_Perform();

    Timing_Push("IO&Zudo", 0xFF00FF00u);
    IO_StartStep();
    Zudo_Services_Tick();
    Timing_Pop();

    if (GameOptions.freezeWhenInactive && !Window_IsActive())
        return;

    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;

    Timing_Push("Update", 0xFF0000FFu);
    if (g_FrameLoop.windowResized)
    {
        g_FrameLoop.windowResized = false;
        RemoveMarked();
        PerformEventAll(ev_draw, 65);
        RemoveMarked();
    }

    bool anyTimeline = false, anyPath = false;
    // No object with an animation end event (its list is empty): the search
    // for one, which found nothing, is left out for every instance.
    const bool animationEnds = ObjectLists_Get(ev_other, ev_other_animation_end)->count > 0;
    // The image count of the sprite looked up last: instances share a few
    // sprites, and only code changes a sprite's images, so it holds until an
    // event ran.
    int32_t lastSprite = -1;
    float lastImages = 0.0f;
    int32_t noPaths = -1;
    ForEachActive<2>(&room->m_Active, [&](CInstance* inst) {
        inst->xprevious = inst->x;
        inst->yprevious = inst->y;
        inst->path_positionprevious = inst->path_position;
        const float index = inst->image_index + inst->image_speed;
        const int32_t sprite = inst->sprite_index;
        float n = 0.0f;
        if (sprite >= 0)
        {
            if (sprite != lastSprite)
            {
                lastImages = static_cast<float>(inst->GetImageNumber());
                lastSprite = sprite;
            }
            n = lastImages;
        }
        // trunc(index) >= n for a whole n: truncation moves a negative index
        // up, so below 0 any index above n - 1 counts (only n <= 0 reaches).
        if (index >= n || (n <= 0.0f && index > n - 1.0f))
        {
            inst->image_index = index - n;
            if (animationEnds)
            {
                PerformEvent(inst, inst, inst->object_index, ev_other, ev_other_animation_end);
                lastSprite = -1;
            }
        }
        else if (index < 0.0f)
        {
            inst->image_index = index + n;
            if (animationEnds)
            {
                PerformEvent(inst, inst, inst->object_index, ev_other, ev_other_animation_end);
                lastSprite = -1;
            }
        }
        else
            inst->image_index = index;
        anyTimeline |= inst->timeline_running;
        noPaths &= inst->path_index;  // the sign bit stays while no path is set
    });
    anyPath = noPaths >= 0;

// After every pass: apply the deferred changes; a room request ends the step.
#define TQ_AFTER_PASS()        \
    do                         \
    {                          \
        Run_ProcessDeferred(); \
        if (RequestSet())      \
        {                      \
            Timing_Pop();      \
            return;            \
        }                      \
    } while (0)

    HandleStepEvents(ev_step_begin);
    TQ_AFTER_PASS();
    Network_Process();
    Steam_Tick();
    TQ_AFTER_PASS();
    if (anyTimeline)
    {
        HandleTimelines();
        TQ_AFTER_PASS();
    }
    HandleAlarmEvents();
    TQ_AFTER_PASS();
    HandleKeyboardEvents();
    TQ_AFTER_PASS();
    HandleJoystickEvents();
    TQ_AFTER_PASS();
    HandleMouseEvents();
    TQ_AFTER_PASS();
    HandleStepEvents(ev_step_normal);
    TQ_AFTER_PASS();
    bool physics = Run_Motion(anyPath);
    TQ_AFTER_PASS();
    HandleOtherEvents();
    TQ_AFTER_PASS();
    HandleAsyncEvents();
    TQ_AFTER_PASS();
    if (!physics)
    {
        HandleCollisionEvents();
        TQ_AFTER_PASS();
    }
    HandleStepEvents(ev_step_end);
    TQ_AFTER_PASS();
#undef TQ_AFTER_PASS
    Particle_UpdateAll();
    Timing_Pop();

    Timing_Push("Draw", 0xFF00FFFFu);
    room = g_RunState.currentRoom;
    if (room)
        room->RemoveMarked();
    if (g_RunState.automaticDraw)
    {
        if (!g_FrameLoop.headless)
            Room_Draw();
        Run_ProcessDeferred();
    }
    Timing_Pop();

    Timing_Push("Scroll", 0xFF008080u);
    if (room)
        room->ScrollBackgrounds();
    Run_ProcessDeferred();
    Code_TrimArguments();
    ++g_RunState.stepCounter;
    if (g_Runner.debugMode && DebugForm_Exists())
        Debug_UpdateForm();
    Timing_Pop();
}

void Run_ProcessDeferred()
{
    Instance_ProcessDeferred();
    Object_FreeDeleted();
}

bool Run_Motion(bool anyPath)
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return false;
    if (room->m_pPhysicsWorld != nullptr)
        return Room_StepPhysicsWorld(room->m_pPhysicsWorld, room->m_Speed, anyPath);
    // Nothing was given motion since a pass found every instance at rest:
    // this one would find them so again.
    if (!Instance_TakeMotionNote())
        return false;
    uint64_t pass = Run_TakePassValue();
    auto move = [&](CInstance* inst) {
        // Each call below does nothing for an instance at rest; testing
        // first spares thousands of still instances the calls.
        if (AtRest(inst))
            return;
        Instance_NoteMotion();  // the next pass looks again
        if (inst->friction != 0.0f || inst->gravity != 0.0f)
            inst->ApplyFrictionGravity();
        if (inst->path_index >= 0 && inst->FollowPath() && static_cast<uint64_t>(inst->creation_stamp) <= pass)
            PerformEvent(inst, inst, inst->object_index, ev_other, ev_other_end_of_path);
        if (inst->hspeed != 0.0f || inst->vspeed != 0.0f)
            inst->SetPosition(static_cast<float>(static_cast<double>(inst->x) + static_cast<double>(inst->hspeed)),
                              static_cast<float>(static_cast<double>(inst->y) + static_cast<double>(inst->vspeed)));
    };
    ForEachActive<1>(&room->m_Active, move, AtRest);
    return false;
}

void Run_Pause()
{
    g_RunState.paused = 1;
}

void Run_StepIfPaused()
{
    if (g_RunState.running && g_RunState.paused)
        Run_DebugStep();
}

void Run_DebugStep()
{
    if (!g_FrameLoop.headless)
        IO_ServeMessages();
    Run_DoStep();
    if (g_RunState.newRoom == ROOM_REQUEST_NONE && g_RunState.automaticDraw && !g_FrameLoop.headless)
    {
        GR_D3D_EndFrame(true);
        GR_D3D_StartFrame();
    }
    if (!ActOnRequest(true))
        return;
    if (!g_FrameLoop.headless)
        IO_ServeMessages();
}

void Run_Stop()
{
    g_RunState.running = 0;
    g_RunState.paused = 0;
    if (!g_Runner.debugMode)
    {
        Run_EndGame();
        DebugForm_Hide();
        PostQuitToMainWindow();
    }
}

void Room_FreeTables()
{
    Room_Free();
}
