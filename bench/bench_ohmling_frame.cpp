// Ohmling's heaviest frames, headless on the game's own data: the grid the
// desktop controller draws every frame (774 outlines), the loaders of a
// project load (714 cells, each opening the project file), and the step of a
// running circuit whose markers pile up at a dead end (nothing bounds them:
// a source adds 30 a second). Dialogs, the INI document and drawing are
// stand-ins, so the figures are the game code's and the engine's own; the
// last row runs whole frames of the real program, drawn on the software
// renderer (SDL_VIDEODRIVER=offscreen), with a pile of markers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "builtins/Builtins.h"
#include "core/File/LoadSave.h"
#include "core/Function/Code_Function.h"
#include "core/GameData/GameData_View.h"
#include "game/Code/Game_Code.h"
#include "game/Ohmling.h"
#include "graphics/Sprite/Sprite.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runner/Runner/Runner_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Compiled/Compiled.h"

namespace
{
constexpr int32_t kController = 0, kPPrawo = 5, kZrodlo = 29, kZarowka = 17, kAmperomierz = 27, kPrad = 31,
                  kCreator = 52;
constexpr int32_t kSlotPlik1 = ohmling::G_plik1, kSlotRun = ohmling::G_run, kSlotAkcja123 = ohmling::I_akcja123;

std::map<std::string, std::string> g_Ini;  // section -> nazwa

std::string Text(const SValue* v)
{
    if (SValue_IsString(v))
        return SValue_AsText(v);
    char t[32];
    std::snprintf(t, sizeof t, "%g", SValue_AsReal(v));
    return t;
}

void Yes(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, 1);
}
void Name(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetString(result, "Bench");
}
void Nothing(SValue*, CInstance*, CInstance*, int32_t, SValue*) {}
void IniWrite(SValue*, CInstance*, CInstance*, int32_t, SValue* args)
{
    g_Ini[Text(&args[0])] = Text(&args[2]);
}
void IniRead(SValue* result, CInstance*, CInstance*, int32_t, SValue* args)
{
    auto s = g_Ini.find(Text(&args[0]));
    if (s != g_Ini.end())
        SValue_SetString(result, s->second.c_str());
    else
        SValue_Copy(result, &args[2]);
}
void IniExists(SValue* result, CInstance*, CInstance*, int32_t, SValue* args)
{
    SValue_SetReal(result, g_Ini.count(Text(&args[0])) ? 1 : 0);
}
void IniDelete(SValue*, CInstance*, CInstance*, int32_t, SValue* args)
{
    g_Ini.erase(Text(&args[0]));
}
void FindNone(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetString(result, "");
}

struct SStandIn
{
    const char* name;
    BuiltinFunctionProc proc;
};
const SStandIn kStandIns[] = {
    {"show_message", Nothing},     {"show_question", Yes},      {"get_string", Name},
    {"ini_write_string", IniWrite}, {"ini_read_string", IniRead}, {"ini_section_exists", IniExists},
    {"ini_section_delete", IniDelete}, {"ini_close", Nothing},   {"draw_sprite", Nothing},
    {"draw_rectangle", Nothing},   {"draw_text", Nothing},      {"file_find_first", FindNone},
    {"file_find_next", FindNone},  {"file_find_close", Nothing},
};

// Every sprite of the game stands in as 32 x 32 with two images; the
// benchmark reads no pixels.
constexpr int32_t kSpriteCount = 64;

// The sprite table with those stand-ins (no pixels, no device).
void LoadSprites()
{
    SSpriteChunkRecord record{};
    record.name = "";
    record.width = record.height = 32;
    record.right = record.bottom = 31;
    record.frameCount = 2;
    std::vector<const SSpriteChunkRecord*> records(kSpriteCount, &record);
    Sprite_Load(records.data(), kSpriteCount);
}

std::vector<uint8_t> g_Bytes;

// Loads the game's objects and rooms and starts the desktop editor.
bool StartEditor(benchmark::State& state)
{
    std::ifstream in(TQ_OHMLING_WIN, std::ios::binary);
    g_Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_Bytes.empty())
    {
        state.SkipWithError("ohmling.win is made by the build");
        return false;
    }
    g_Ini.clear();
    Variable_BuiltIn_Init();
    InitTQLFunctions(false);
    for (const SStandIn& s : kStandIns)
        Code_Function_Entry(Code_Function_FindBuiltin(s.name))->function = s.proc;
    Run_InitGlobals();
    g_RunState.lastInstanceId = 200000;
    g_RunState.lastTileId = 10000000;
    Compiled_SetGameCode(Ohmling_GameCode());
    Compiled_ResolveNames();
    Compiled_AllocGlobalSlots();
    LoadSprites();
    Instance_SetRunningLists(nullptr, nullptr);
    Run_SetHeadless(true);
    Run_SetPaced(false);
    SGameDataChunk chunks[64];
    std::string error;
    int n = GameData_WalkChunks(g_Bytes.data(), g_Bytes.size(), chunks, 64, &error);
    CGameDataView view(g_Bytes.data(), g_Bytes.size());
    Object_Init();
    Room_Init();
    for (int i = 0; i < n; ++i)
    {
        std::string tag = chunks[i].name;
        if (tag == "OBJT")
            Object_LoadVersion(view, chunks[i].body, chunks[i].size, 13);
        else if (tag == "ROOM")
            Room_Load(view, chunks[i].body, chunks[i].size);
    }
    const int32_t order[] = {0, 1, 2};
    Room_LoadOrder(order, 3);
    // The game's folder, where projects are saved, is a temporary one, as a
    // real run has one: without it a project path leaves the file sandbox
    // and the name prompt asks again for ever.
    static const std::string folder = [] {
        char pattern[] = "/tmp/ohmling_frame.XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    LoadSave_SetGamePath((folder + "/ohmling.win").c_str());
    LoadSave_SetWorkingDirectory(folder.c_str());
    LoadSave_SetSaveDirectory(folder.c_str());
    g_RunState.running = 0;
    Run_Start();
    for (int i = 0; i < 3; ++i)
        Run_DoFrame();
    return true;
}

void EndGame()
{
    if (g_RunState.currentRoom != nullptr)
        Run_EndGame();
    g_RunState.running = 0;
    Room_Free();
    g_RunState.runningRooms.SetLength(0);
    Run_ClearDeferredChanges();
    ObjectLists_Free();
    Object_Free();
    Instance_SetRunningLists(nullptr, nullptr);
    Compiled_FreeGlobalSlots();
    Compiled_SetGameCode(nullptr);
    Sprite_Free();
    Code_Function_Free();
}

CInstance* First(int32_t object)
{
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CInstance* found = nullptr;
    SWithIterator it{};
    if (Compiled_WithBegin(&it, &self, &other, object) > 0)
        found = self;
    Compiled_WithEnd(&it, &self, &other);
    return found;
}

void RunEvent(CInstance* self, const char* name)
{
    const SCompiledGameCode* code = Ohmling_GameCode();
    for (int32_t i = 0; i < code->entryCount; ++i)
        if (std::string(name) == code->entries[i].name)
            code->entries[i].Event()(self, self);
}

float CellX(int col)
{
    return 672.0f + 32.0f * col;
}
float CellY(int row)
{
    return 32.0f + 32.0f * row;
}

// A running circuit: a source, a wire, a bulb and an ammeter on the way, and
// `markers` markers waiting at the wire's dead end.
void LayCircuit(int markers)
{
    Compiled_InstanceCreate(CellX(1), CellY(2), kZrodlo);
    for (int col : {2, 4, 6, 7})
        Compiled_InstanceCreate(CellX(col), CellY(2), kPPrawo);
    Compiled_InstanceCreate(CellX(3), CellY(2), kZarowka);
    Compiled_InstanceCreate(CellX(5), CellY(2), kAmperomierz);
    for (int i = 0; i < markers; ++i)
        Compiled_InstanceCreate(CellX(7), CellY(2), kPrad);
}

// Drops the markers the source added, so every iteration steps the same pile.
void KeepMarkers(int markers)
{
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    SWithIterator it{};
    int seen = 0;
    if (Compiled_WithBegin(&it, &self, &other, kPrad) > 0)
        do
            if (++seen > markers)
                Compiled_InstanceDestroy(self);
        while (Compiled_WithNext(&it, &self));
    Compiled_WithEnd(&it, &self, &other);
}

// Times a frame per iteration, each over the same pile of markers.
void FramesOverMarkers(benchmark::State& state, int markers)
{
    for (auto _ : state)
    {
        Run_DoFrame();
        state.PauseTiming();
        KeepMarkers(markers);
        state.ResumeTiming();
    }
}

// The desktop controller's draw: cursor, 774 grid outlines, status line.
void BM_GridDraw(benchmark::State& state)
{
    if (!StartEditor(state))
        return;
    CInstance* controller = First(kController);
    for (auto _ : state)
        RunEvent(controller, "tql_Object_o_HUD_AppControl_Draw_0");
    EndGame();
}
BENCHMARK(BM_GridDraw)->Unit(benchmark::kMicrosecond);

// A project of `parts` cells opened: the step that places 714 loaders, each
// reading its cell and recreating the part that was saved there.
void BM_ProjectLoad(benchmark::State& state)
{
    const auto parts = static_cast<int>(state.range(0));
    if (!StartEditor(state))
        return;
    for (int i = 0; i < parts; ++i)
        g_Ini["obj" + std::to_string(i % 20) + "_" + std::to_string(i / 20)] = "o_PPrawo";
    CInstance* controller = First(kController);
    for (auto _ : state)
    {
        state.PauseTiming();
        SValue_SetString(&Compiled_GlobalSlots()[kSlotPlik1], ".ohl");
        SValue_SetReal(&controller->GetSlots()[kSlotAkcja123], 0);
        Run_DoFrame();                                   // closed: the canvas clears
        SValue_SetString(&Compiled_GlobalSlots()[kSlotPlik1], "Bench.ohl");
        state.ResumeTiming();
        Run_DoFrame();
    }
    state.counters["loaders"] = 42 * 17;
    EndGame();
}
BENCHMARK(BM_ProjectLoad)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// One step of a running circuit with `markers` markers piled at a dead end.
void BM_StepWithMarkers(benchmark::State& state)
{
    const auto markers = static_cast<int>(state.range(0));
    if (!StartEditor(state))
        return;
    SValue_SetString(&Compiled_GlobalSlots()[kSlotPlik1], "Bench.ohl");
    Run_DoFrame();
    SValue_SetReal(&Compiled_GlobalSlots()[kSlotRun], 1);
    LayCircuit(markers);
    Run_DoFrame();
    FramesOverMarkers(state, markers);
    state.SetItemsProcessed(state.iterations() * markers);
    EndGame();
}
BENCHMARK(BM_StepWithMarkers)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The heaviest frame: a project load, the grid and 1,000 markers together.
void BM_HeaviestFrame(benchmark::State& state)
{
    if (!StartEditor(state))
        return;
    for (int i = 0; i < 100; ++i)
        g_Ini["obj" + std::to_string(i % 20) + "_" + std::to_string(8 + i / 20)] = "o_PPrawo";
    CInstance* controller = First(kController);
    SValue_SetReal(&Compiled_GlobalSlots()[kSlotRun], 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Close the last load (the canvas and its markers clear), lay the
        // running circuit and its pile of markers, and open the project.
        SValue_SetString(&Compiled_GlobalSlots()[kSlotPlik1], ".ohl");
        SValue_SetReal(&controller->GetSlots()[kSlotAkcja123], 0);
        Run_DoFrame();
        Run_DoFrame();
        LayCircuit(1000);
        SValue_SetString(&Compiled_GlobalSlots()[kSlotPlik1], "Bench.ohl");
        state.ResumeTiming();
        Run_DoFrame();  // 714 loaders, the parts and 1,000 markers step
        RunEvent(controller, "tql_Object_o_HUD_AppControl_Draw_0");
    }
    EndGame();
}
BENCHMARK(BM_HeaviestFrame)->Unit(benchmark::kMillisecond);

// The packed game; OHMLING_WIN names another build of it, so that two builds
// of the game data run side by side in one sitting.
std::string PackedGame()
{
    const char* other = std::getenv("OHMLING_WIN");
    return other && *other ? other : TQ_OHMLING_WIN;
}

// Whole frames of the ohmling program (step, drawing of the three views,
// present) with `markers` markers piled at a dead end, as a running circuit
// with a forgotten dead end shows them; steps_per_s is what the player gets.
void BM_DrawnFrameWithMarkers(benchmark::State& state)
{
    const auto markers = static_cast<int>(state.range(0));
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char home[] = "/tmp/ohmling_drawn.XXXXXX";
    if (!mkdtemp(home))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("HOME", home, 1);
    setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The about box, Yes to a new project, and the proposed name.
    CScriptedResponder answers;
    Dialog_SetResponder(&answers);
    Runner_ResetRunState();
    Ohmling_Register();
    std::vector<std::string> args = {"ohmling", "-game", PackedGame(), "-noaudio"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Runner_BuildCommandLine(static_cast<int>(args.size()), argv.data(), g_CommandLine, sizeof g_CommandLine);
    ParseCommandLine(g_CommandLine);
    if (!Runner_Init())
    {
        Dialog_SetResponder(nullptr);
        state.SkipWithError("the game did not start (no OpenGL 3.3 context?)");
        return;
    }
    Runner_Startup();
    Run_SetPaced(false);
    for (int i = 0; i < 4; ++i)
        Run_DoFrame();
    SValue_SetString(&Compiled_GlobalSlots()[kSlotPlik1], "Bench.ohl");
    Run_DoFrame();
    SValue_SetReal(&Compiled_GlobalSlots()[kSlotRun], 1);
    LayCircuit(markers);
    for (int i = 0; i < 3; ++i)
        Run_DoFrame();
    FramesOverMarkers(state, markers);
    state.counters["steps_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    Run_EndGame();
    Runner_LateShutdown();
    PostQuitToMainWindow();
    Runner_Shutdown();
    Dialog_SetResponder(nullptr);
}
BENCHMARK(BM_DrawnFrameWithMarkers)->Arg(1000)->Arg(7000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
