// The Ohmling test fixture: the game's own objects and rooms loaded from the
// packed game data and run by the engine headless. Dialogs, the INI
// document, file search, keys, mouse buttons and drawing are stand-ins that
// record what the game asks of them; everything else is the engine's.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SpriteTableSupport.h"
#include "TestGame.h"
#include "TestSupport.h"
#include "builtins/Builtins.h"
#include "core/File/LoadSave.h"
#include "core/Function/Code_Function.h"
#include "core/GameData/GameData_View.h"
#include "core/Variable/Code_Variable.h"
#include "graphics/Device/Graphics_Device.h"
#include "platform/sdl/SDLInput.h"
#include "game/Ohmling.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Compiled/Compiled.h"

using namespace testsupport;

namespace
{
// ---- the stand-ins ----
struct SCall
{
    std::string name;
    std::vector<std::string> args;
};
std::vector<SCall> g_Calls;
std::vector<double> g_QuestionAnswers;  // taken in order; 0 when none is left
// The names typed at the name prompt, taken in order; then it is cancelled.
std::vector<std::string> g_TypedNames;
// Moves the mouse to a room point: with no window, the device keeps the
// client size the room asked for; a client area the room's own size (and
// no views drawn) maps each window point to the same room point. The move
// comes as the window reports it and is latched as a step would (the first
// latch settles a new run's copies).
inline void MoveMouse(int32_t x, int32_t y)
{
    if (const CRoom* room = g_RunState.currentRoom)
    {
        g_DeviceState.windowClientWidth = room->m_Width;
        g_DeviceState.windowClientHeight = room->m_Height;
    }
    IO_LatchInput();
    SPlatformMessage move;
    move.kind = EPlatformMessage::MouseMove;
    move.x = x;
    move.y = y;
    IO_WindowMessage(move);
    IO_LatchInput();
}
// The one INI document: section -> key -> value.
std::map<std::string, std::map<std::string, std::string>> g_Ini;
int g_IniClosed = 0;
// The project folder as the file search sees it, and what was deleted.
std::vector<std::string> g_Files;
size_t g_FileCursor = 0;
std::vector<std::string> g_Deleted;
// Input of the current step.
std::set<int> g_KeysPressed;
bool g_ButtonHeld = false, g_ButtonPressed = false, g_WheelUp = false, g_WheelDown = false;

std::string Arg(const SValue* v)
{
    if (SValue_IsString(v))
        return SValue_AsText(v);
    char text[64];
    std::snprintf(text, sizeof text, "%g", SValue_AsReal(v));
    return text;
}

template <int N>
void Record(const char* name, SValue* args, int32_t argc)
{
    SCall c{name, {}};
    for (int32_t i = 0; i < argc; ++i)
        c.args.push_back(Arg(&args[i]));
    g_Calls.push_back(c);
}

void FakeShowMessage(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("show_message", args, argc);
}
void FakeShowQuestion(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("show_question", args, argc);
    double answer = 0;
    if (!g_QuestionAnswers.empty())
    {
        answer = g_QuestionAnswers.front();
        g_QuestionAnswers.erase(g_QuestionAnswers.begin());
    }
    SValue_SetReal(result, answer);
}
void FakeGetString(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("get_string", args, argc);
    std::string typed;
    if (!g_TypedNames.empty())
    {
        typed = g_TypedNames.front();
        g_TypedNames.erase(g_TypedNames.begin());
    }
    SValue_SetString(result, typed.c_str());
}
void FakeIniWrite(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("ini_write_string", args, argc);
    g_Ini[Arg(&args[0])][Arg(&args[1])] = Arg(&args[2]);
}
void FakeIniRead(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("ini_read_string", args, argc);
    auto s = g_Ini.find(Arg(&args[0]));
    if (s != g_Ini.end() && s->second.count(Arg(&args[1])))
        SValue_SetString(result, s->second[Arg(&args[1])].c_str());
    else
        SValue_Copy(result, &args[2]);
}
void FakeIniExists(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("ini_section_exists", args, argc);
    SValue_SetReal(result, g_Ini.count(Arg(&args[0])) ? 1 : 0);
}
void FakeIniDelete(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("ini_section_delete", args, argc);
    g_Ini.erase(Arg(&args[0]));
}
void FakeIniClose(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    ++g_IniClosed;
}
void FakeUrlOpen(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("url_open", args, argc);
}
void FakeDraw(SValue*, CInstance*, CInstance*, int32_t, SValue*) {}
void FakeDrawSprite(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("draw_sprite", args, argc);
}
void FakeFindFirst(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("file_find_first", args, argc);
    g_FileCursor = 0;
    SValue_SetString(result, g_FileCursor < g_Files.size() ? g_Files[g_FileCursor++].c_str() : "");
}
void FakeFindNext(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetString(result, g_FileCursor < g_Files.size() ? g_Files[g_FileCursor++].c_str() : "");
}
void FakeFindClose(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("file_find_close", args, argc);
}
// Deleting takes the file out of the folder the search sees.
void FakeFileDelete(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("file_delete", args, argc);
    const std::string path = Arg(&args[0]);
    g_Deleted.push_back(path);
    for (auto it = g_Files.begin(); it != g_Files.end(); ++it)
        if (path.size() > it->size() && path.compare(path.size() - it->size() - 1, std::string::npos, "/" + *it) == 0)
        {
            g_Files.erase(it);
            break;
        }
}
void FakeKeyPressed(SValue* result, CInstance*, CInstance*, int32_t, SValue* args)
{
    SValue_SetReal(result, g_KeysPressed.count(static_cast<int>(SValue_AsReal(&args[0]))) ? 1 : 0);
}
void FakeButton(SValue* result, CInstance*, CInstance*, int32_t, SValue* args)
{
    SValue_SetReal(result, g_ButtonHeld && SValue_AsReal(&args[0]) == 1 ? 1 : 0);
}
void FakeButtonPressed(SValue* result, CInstance*, CInstance*, int32_t, SValue* args)
{
    SValue_SetReal(result, g_ButtonPressed && SValue_AsReal(&args[0]) == 1 ? 1 : 0);
}
void FakeWheelUp(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, g_WheelUp ? 1 : 0);
}
void FakeWheelDown(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, g_WheelDown ? 1 : 0);
}
void FakeDrawText(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("draw_text", args, argc);
}

// Text 6 pixels per character, as wide as the browser's font at its narrowest;
// as the engine measures it, "#" breaks the line, "\#" is one "#", and the
// widest line counts.
void FakeStringWidth(SValue* result, CInstance*, CInstance*, int32_t, SValue* args)
{
    double characters = 0, widest = 0;
    for (const char* c = SValue_AsText(&args[0]); *c; ++c)
    {
        if (*c == '#')
        {
            if (c > SValue_AsText(&args[0]) && c[-1] == '\\')
                continue;  // the backslash before it was counted as the "#"
            widest = std::max(widest, characters);
            characters = 0;
            continue;
        }
        characters += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    }
    SValue_SetReal(result, 6 * std::max(widest, characters));
}

struct SStandIn
{
    const char* name;
    BuiltinFunctionProc proc;
};
const SStandIn kStandIns[] = {
    {"show_message", FakeShowMessage},   {"show_question", FakeShowQuestion}, {"get_string", FakeGetString},
    {"ini_write_string", FakeIniWrite},  {"ini_read_string", FakeIniRead},    {"ini_section_exists", FakeIniExists},
    {"ini_section_delete", FakeIniDelete}, {"ini_close", FakeIniClose},       {"url_open", FakeUrlOpen},
    {"draw_sprite", FakeDrawSprite},     {"draw_rectangle", FakeDraw},        {"draw_text", FakeDrawText},
    {"file_find_first", FakeFindFirst},  {"file_find_next", FakeFindNext},    {"file_find_close", FakeFindClose},
    {"file_delete", FakeFileDelete},     {"keyboard_check_pressed", FakeKeyPressed},
    {"mouse_check_button", FakeButton},  {"mouse_check_button_pressed", FakeButtonPressed},
    {"mouse_wheel_up", FakeWheelUp},     {"mouse_wheel_down", FakeWheelDown},
    {"string_width", FakeStringWidth},
};

// Every sprite of the game stands in as 32 x 32 with two images; the test
// reads no pixels.
constexpr int32_t kSpriteCount = 64;
const SInstanceSpriteInfo kSprite{0, 0, 31, 31, 0, 0, 32, 32, 2, false};

class OhmlingEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ClientWidth = g_DeviceState.windowClientWidth;
        m_ClientHeight = g_DeviceState.windowClientHeight;
        const std::string packed = std::string(TQ_BINARY_DIR) + "/ohmling.win";
        if (!FileExists(packed))
            GTEST_SKIP() << packed << " is made by the build";
        std::string bytes = ReadFile(packed);
        m_Bytes.assign(bytes.begin(), bytes.end());

        g_Calls.clear();
        g_QuestionAnswers.clear();
        g_TypedNames.clear();
        g_Ini.clear();
        g_IniClosed = 0;
        g_Files.clear();
        g_FileCursor = 0;
        g_Deleted.clear();
        g_KeysPressed.clear();
        g_ButtonHeld = g_ButtonPressed = g_WheelUp = g_WheelDown = false;

        Variable_BuiltIn_Init();
        InitTQLFunctions(false);
        // The game's folder and save area, so the file sandbox takes the
        // project files as in the program. working_directory is set once
        // per process, so the sandbox follows what it reads.
        static TempDir s_Game;
        LoadSave_SetGamePath((s_Game / "ohmling.win").c_str());
        SValue folder = SValue_MakeReal(0);
        Variable_GetValue(nullptr, Code_Variable_GetId("working_directory"), -1, &folder);
        LoadSave_SetWorkingDirectory(SValue_AsText(&folder));
        SValue_Free(&folder);
        LoadSave_SetSaveDirectory((s_Game / "save").c_str());
        for (const SStandIn& s : kStandIns)
        {
            int32_t id = Code_Function_FindBuiltin(s.name);
            ASSERT_GE(id, 0) << s.name;
            Code_Function_Entry(id)->function = s.proc;
        }

        Run_InitGlobals();
        g_RunState.lastInstanceId = 200000;
        g_RunState.lastTileId = 10000000;
        Compiled_SetGameCode(Ohmling_GameCode());
        ASSERT_TRUE(Compiled_ResolveNames());
        Compiled_AllocGlobalSlots();
        LoadUniformSprites(kSpriteCount, kSprite);
        Instance_SetRunningLists(nullptr, nullptr);
        Run_SetHeadless(true);
        Run_SetPaced(false);

        SGameDataChunk chunks[64];
        std::string error;
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &error);
        ASSERT_GT(n, 0) << error;
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        Object_Init();
        Room_Init();
        for (int i = 0; i < n; ++i)
        {
            std::string tag = chunks[i].name;
            if (tag == "OBJT")
            {
                ASSERT_TRUE(Object_LoadVersion(view, chunks[i].body, chunks[i].size, 13)) << view.Error();
            }
            else if (tag == "ROOM")
            {
                ASSERT_TRUE(Room_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
            }
        }
        const int32_t order[] = {0, 1, 2};
        Room_LoadOrder(order, 3);
        m_Loaded = true;
    }

    void TearDown() override
    {
        g_DeviceState.windowClientWidth = m_ClientWidth;
        g_DeviceState.windowClientHeight = m_ClientHeight;
        if (!m_Loaded)
            return;
        EndAndFreeGame();
        Compiled_FreeGlobalSlots();
        Sprite_Free();
        Code_Function_Free();
        LoadSave_SetSaveDirectory(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
    }

    // Runs the first room and the step that leaves it for the editor.
    void StartEditor(std::vector<double> answers, const std::string& typed)
    {
        StartEditor(std::move(answers), std::vector<std::string>{typed});
    }
    void StartEditor(std::vector<double> answers, std::vector<std::string> typed)
    {
        g_QuestionAnswers = std::move(answers);
        g_TypedNames = std::move(typed);
        g_RunState.running = 0;
        Run_Start();
        Frames(3);
        ASSERT_NE(Controller(), nullptr) << "the desktop editor room did not start";
    }

    void Frames(int n)
    {
        for (int i = 0; i < n && Run_IsRunning(); ++i)
            Run_DoFrame();
    }

    static std::vector<CInstance*> InstancesOf(int32_t object)
    {
        std::vector<CInstance*> out;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        SWithIterator it{};
        if (Compiled_WithBegin(&it, &self, &other, object) > 0)
            do
                out.push_back(self);
            while (Compiled_WithNext(&it, &self));
        Compiled_WithEnd(&it, &self, &other);
        return out;
    }

    static CInstance* Controller()
    {
        std::vector<CInstance*> c = InstancesOf(0);
        return c.empty() ? nullptr : c.front();
    }

    static const SValue* Global(int slot) { return &Compiled_GlobalSlots()[slot]; }
    static std::string GlobalText(int slot) { return SValue_AsText(Global(slot)); }
    static double GlobalReal(int slot) { return SValue_AsReal(Global(slot)); }
    static void SetGlobal(int slot, double value) { SValue_SetReal(&Compiled_GlobalSlots()[slot], value); }
    static void SetGlobalText(int slot, const char* text) { SValue_SetString(&Compiled_GlobalSlots()[slot], text); }

    static double Builtin(CInstance* self, const char* name, int32_t index = -1)
    {
        SValue v = SValue_MakeReal(0);
        Variable_GetValue(self, Code_Variable_GetId(name), index, &v);
        double r = SValue_AsReal(&v);
        SValue_Free(&v);
        return r;
    }

    static std::vector<SCall> Calls(const std::string& name)
    {
        std::vector<SCall> out;
        for (const SCall& c : g_Calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }

    // A left press on the editing area at a room point: the controller's
    // draw has followed the mouse there, then its global press runs.
    void PressGrid(int32_t x, int32_t y)
    {
        MoveMouse(x, y);
        CInstance* c = Controller();
        Run(c, "tql_Object_o_HUD_AppControl_Draw_0");
        Run(c, "tql_Object_o_HUD_AppControl_Mouse_53");
    }

    static void Run(CInstance* self, const std::string& entry)
    {
        const SCompiledGameCode* code = Ohmling_GameCode();
        for (int32_t i = 0; i < code->entryCount; ++i)
            if (entry == code->entries[i].name)
            {
                ASSERT_NE(code->entries[i].function, nullptr) << entry;
                code->entries[i].Event()(self, self);
                return;
            }
        FAIL() << "no entry " << entry;
    }

    std::vector<uint8_t> m_Bytes;
    bool m_Loaded = false;
    int32_t m_ClientWidth = 0, m_ClientHeight = 0;  // the device's, kept for TearDown
};
}  // namespace
