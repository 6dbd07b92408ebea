// The fixed order in which modules start and stop.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "builtins/Builtins.h"
#include "core/Checksum/Checksum.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/Support_File.h"
#include "core/Function/Code_Function.h"
#include "core/Http/Http.h"
#include "core/Process/Process_Quit.h"
#include "core/Variable/Code_Variable.h"
#include "graphics/Background/Background.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Font/Font.h"
#include "scene/Particle/Particle.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/ViewPort/ViewPort.h"
#include "graphics/Window/Window_Main.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "net/Networking/Networking_Manager.h"
#include "debugger/DebugForm/DebugForm.h"
#include "net/Steam/Steam.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Gamepad/Gamepad_Main.h"
#include "runtime/Highscore/Highscore.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Motion/Motion_Grid.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runner/Runner/Runner_HookCheck.h"
#include "runner/Runner/Runner_Main.h"
#include "runtime/Save/GameSave.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Constant/Code_Constant.h"
#include "script/Extension/Extension_Main.h"
#include "script/External/External.h"
#include "script/Script/Script_Main.h"
#include "script/VM/VM.h"

namespace
{
// Common controls and GDI+ have no counterpart here.
void InitCommonControlsAndGdiPlus() {}
void ShutdownGdiPlus() {}

struct SDisplayCode
{
    int width, height;
};
// An unknown code gives -1 rather than a default depth: 1 gives 16, 2 gives 32, and 0 or 3 gives
// -1.
int ColourDepthFromCode(int code)
{
    return code == 1 ? 16 : code == 2 ? 32 : -1;
}
SDisplayCode ResolutionFromCode(int code)
{
    // Row 0 doubles as the answer for codes outside 1 to 6, so the codes index the table without
    // an offset: code 4 gives 1024 by 768, while code 7 falls back to -1 by -1.
    static const SDisplayCode table[] = {{-1, -1}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    return (code >= 1 && code <= 6) ? table[code] : table[0];
}
int FrequencyFromCode(int code)
{
    // Indexed by the code itself, so code 3 gives 85; the range check below keeps every other
    // value from reading outside the table.
    static const int table[] = {-1, 60, 70, 85, 100, 120};
    return (code >= 1 && code <= 5) ? table[code] : -1;
}

// The game will not run: whoever started it learns why, on the output
// console and on the error stream.
void StartFailed(const std::string& text)
{
    // An empty text means the failing step has already reported its reason; only the result is
    // recorded then, so the user doesn't see a second message.
    if (!text.empty())
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        OutputConsole->Output("%s\n", text.c_str());
    }
    g_RunnerStart.result = ERunnerStart::Failed;
}

// A quit (closed window, Ctrl+C, TERM) ends a load that is still going.
bool QuitWhileLoading()
{
    if (!Window_QuitPending())
        return false;
    OutputConsole->Output("Quit while loading: the game was not started.\n");
    // Runner_Main returns 1 only for Failed, so a start broken off by a quit ends with exit status
    // 0.
    g_RunnerStart.result = ERunnerStart::Quit;
    return true;
}

// Why the first room did not start, or "" when the game simply ended in it.
std::string WhyNotStarted()
{
    // The order matters: a recorded error explains more than the room checks, and the first room
    // is looked up only once the room count is known to be above zero.
    if (g_ErrorOccurred)
        return g_pErrorLast != nullptr ? g_pErrorLast : "an error stopped it";
    if (Room_Number() <= 0)
        return "no room to start: the game has no rooms";
    int32_t first = Room_First();
    if (first < 0 || !Room_Exists(first))
        return "no room to start: the room order names room " + std::to_string(first) + ", which does not exist";
    return std::string();
}
}  // namespace

TLayerState<SRunnerStartState> g_RunnerStart(EStateLayer::Runner, "start-up");

bool Runner_Init()
{
    Texture_SetBuiltInTable(Particle_BuiltInImageTable());
    InitCommonControlsAndGdiPlus();
    CRC32_InitTable();
    File_CreateRunTempFolder();
    Draw_InitDefaults();
    // Reads a flag of g_Runner, so the command line has to be parsed before Runner_Init is called.
    Code_Constant_Init(g_Runner.steam);
    Code_Constant_AddOS();
    Window_ClearViewPorts();
    Particle_Init();
    RunState_InitDefaults();
    Variable_BuiltIn_Init();
    // Installs the function registration that Runner_CheckHooks counts as required, so it must
    // happen before Runner_Startup reaches that check.
    Runner_InstallRunHooks();
    Path_Init();
    TimeLine_Init();
    Score_Init();
    Run_ClearDeferredChanges();
    IO_ServeMessages();
    return true;
}

// The options' display mode; they are read with the game's chunks, after
// the device started, so the mode is set once they are known.
static void ApplyDisplayModeOption()
{
    // Without this option the display keeps its current mode.
    if (!g_DisplayOptions.setResolution)
        return;
    // Codes 4 (resolution), 1 (frequency) and 2 (depth) end as Display_SetAll(1024, 768, 60, 32);
    // an unknown code passes -1 for its own part and leaves the others as chosen.
    SDisplayCode r = ResolutionFromCode(g_DisplayOptions.resolutionCode);
    Display_SetAll(r.width, r.height, FrequencyFromCode(g_DisplayOptions.frequencyCode),
                   ColourDepthFromCode(g_DisplayOptions.colourDepthCode));
}

bool Runner_InitGraphics()
{
    SGraphicsOptions options;
    options.softwareVertexProcessing = g_Runner.softwareVertexProcessing;
    options.intelManualClears = g_Runner.intelManualClears;
    options.skipAdapterDetection = g_Runner.skipAdapterDetection;
    // Lets device creation serve window messages while it runs.
    options.pumpMessages = [] { IO_ServeMessages(); };
    GR_D3D_SetOptions(options);
    DebugConsole->Output("GR_D3D_Init()\n");
    // The options must be set before this call, and the texture steps below run only once it has
    // succeeded. On false, Runner_Startup records the failed start.
    if (!GR_D3D_Init(GameHeader_Width(), GameHeader_Height(), GameHeader_Flags()))
        return false;
    DebugConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    DebugConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    DebugConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

// The outcome travels in g_RunnerStart, since Runner_Startup does not read the return value. A
// pending quit is looked for after loading and again after preparing, so it takes effect between
// the long steps.
bool LoadAndStartGame()
{
    // The fixed seed makes std::rand start from the same sequence in each run.
    std::srand(2101988);
    if (!LoadGameData())
    {
        DebugConsole->Output("Failed to load the game\n");
        // A quit can be pending when the load returns false, so it is asked about first; otherwise
        // a closed window would be recorded as Failed and give exit status 1.
        if (!QuitWhileLoading())
            StartFailed("");  // LoadGameData gave the reason
        return false;
    }
    if (QuitWhileLoading())
        return false;
    ApplyDisplayModeOption();
    Variable_CreateGlobalList();
    DebugConsole->Output("PrepareGame()\n");
    if (!PrepareGame())
    {
        StartFailed("");  // the failed step showed its message
        return false;
    }
    if (QuitWhileLoading())
        return false;
    DebugConsole->Output("Run_Start\n");
    Run_Start();
    // Not running here has two meanings: the game ended normally in its first room, or it never
    // started. An empty reason means the former, and the result stays Started with exit status 0.
    if (!Run_IsRunning())
    {
        std::string why = WhyNotStarted();
        if (!why.empty())
        {
            StartFailed("The game could not start: " + why);
            return false;
        }
    }
    return true;
}

// Each early return goes back to Runner_Main, which skips the frame loop if nothing is running but
// still makes all the shutdown calls, so no step is undone here.
void Runner_Startup()
{
    // Set before the first step; after this, only StartFailed and QuitWhileLoading change it, so a
    // successful start needs no further write.
    g_RunnerStart.result = ERunnerStart::Started;
    if (!RunnerLoadGame())
    {
        if (!QuitWhileLoading())
            StartFailed("");  // RunnerLoadGame gave the reason
        return;
    }
    if (QuitWhileLoading())
        return;
    DebugConsole->Output("Get Resolution\n");
    size_t length = 0;
    const uint8_t* container = GameData_Container(&length);
    LoadGameHeader(container, length);
    // A broken header (size, game name, version) stops here, before a
    // window or device is made from it.
    if (GameData_LoadFailed())
    {
        StartFailed("The game data cannot be loaded: " + GameData_LastError());
        return;
    }
    if (QuitWhileLoading())
        return;
    DebugConsole->Output("Create Window\n");
    Window_CreateMain(GameHeader_Width(), GameHeader_Height(), GameHeader_Loaded() ? GameHeader_DisplayName() : "",
                      GameHeader_Loaded() ? GameHeader_Flags() : 0);
    DebugConsole->Output("Init Graphics\n");
    if (!Runner_InitGraphics())
    {
        StartFailed("");  // the device said why
        return;
    }
    DebugConsole->Output("IO Init\n");
    // The input file and its record or playback choice are handed over before IO_Init, so they are
    // in place when it runs.
    IO_SetInputFile(g_Runner.inputFileName, g_Runner.recordInput, g_Runner.playbackInput);
    IO_Init();
    Gamepad_Init();
    DebugConsole->Output("Process Messages\n");
    IO_ServeMessages();
    DebugConsole->Output("Start Frame\n");
    GR_D3D_StartFrame();
    // Each shape's texture is made at its first draw; the step keeps its
    // place in the log.
    DebugConsole->Output("Part Create Textures\n");
    DebugConsole->Output("Debug Init Remote Interface\n");
    Debug_Init();
    DebugConsole->Output("VM Init\n");
    VM_Init();
    VM_Host().trace = g_Runner.trace;
    // The server starts only if the header's byte is zero and no server exists yet; a nonzero byte
    // keeps it off.
    if (GameHeader_DebuggerDisabledByte() == 0 && !Debug_ServerExists())
    {
        DebugConsole->Output("Start Server\n");
        Debug_StartServer();
    }
    DebugConsole->Output("Create Score Form\n");
    Score_CreateForm();
    DebugConsole->Output("Create Load Form\n");
    DebugConsole->Output("Create Error Form\n");
    DebugConsole->Output("Do The Work\n");
    if (QuitWhileLoading())
        return;
    // The count is not used: an empty required hook is named on the output console and the start
    // goes on.
    Runner_CheckHooks();
    LoadAndStartGame();
}

// Called after Run_EndGame and before Runner_Shutdown, so input and sound stop ahead of the
// resources being freed.
void Runner_LateShutdown()
{
    IO_Shutdown();
    Sound_Quit();
}

// Runs after failed and interrupted starts too, so each step here can meet a module whose start-up
// step was never reached, such as a device that was not created.
void Runner_Shutdown()
{
    Zudo_Services_Shutdown();
    Http_Shutdown();
    Network_End();
    Debug_StopServer();
    Steam_Shutdown();
    // Scores are saved before their form is freed.
    Score_Save();
    Score_FreeForm();
    Code_Constant_Free();
    Function_FreeTable();
    Code_FreeArguments();
    MPGrid_FreeAll();
    Path_Clear();
    Room_FreeTables();
    TimeLine_Free();
    GameLoad_ClearQueue();
    // Instances are deleted before the objects further down, because an instance can hold a
    // pointer to its object.
    Instance_DeleteAll();
    Room_FreeCarriedPersistent();
    Event_FreeObjectLists();
    Object_DeleteAll();
    Particle_End();
    Sprite_FreeAll();
    // Counterpart of File_CreateRunTempFolder in Runner_Init.
    File_DeleteRunTempFolder();
    GR_D3D_End();
    Background_FreeAll();
    Texture_FreeAll();
    Script_FreeAll();
    Extension_Free();
    DLL_Shutdown();
    Variable_FreeAll();
    Compiled_FreeGlobalSlots();
    Font_FreeAll();
    Text_End();
    File_CloseAll();
    Sound_End();
    // The device itself is released only after the sprites, backgrounds, textures and fonts have
    // been freed; GR_D3D_End above is a separate, earlier step.
    GR_D3D_ReleaseDevice();
    ShutdownGdiPlus();
}

// Used at the end of Runner_Main and by the error host's abortGame, which first sets a room
// request of -400.
void PostQuitToMainWindow()
{
    Window_PostQuit();
}
