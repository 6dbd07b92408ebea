// Ohmling's editor code running in the engine on the game's own objects and
// rooms: start-up with its dialogs, placement, the missing-name question, the
// tool and part buttons, and the project file written and read back. The
// dialogs, the INI document and drawing are stand-ins that record what the
// game asks of them; everything else is the engine's.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TestGame.h"
#include "TestSupport.h"
#include "builtins/Builtins.h"
#include "core/Function/Code_Function.h"
#include "core/GameData/GameData_View.h"
#include "core/Variable/Code_Variable.h"
#include "game/Ohmling.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_Main.h"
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
std::string g_TypedName;
float g_MouseX = 0, g_MouseY = 0;
// The one INI document: section -> key -> value.
std::map<std::string, std::map<std::string, std::string>> g_Ini;
int g_IniClosed = 0;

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
    SValue_SetString(result, g_TypedName.c_str());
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
void FakeDrawText(SValue*, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    Record<0>("draw_text", args, argc);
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
    {"draw_sprite", FakeDraw},           {"draw_rectangle", FakeDraw},        {"draw_text", FakeDrawText},
};

bool SpriteInfo(int32_t sprite, SInstanceSpriteInfo* out)
{
    if (sprite < 0)
        return false;
    *out = SInstanceSpriteInfo{0, 0, 31, 31, 0, 0, 32, 32, 2, false};
    return true;
}

class OhmlingEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string packed = std::string(TQ_BINARY_DIR) + "/ohmling.win";
        if (!FileExists(packed))
            GTEST_SKIP() << packed << " is made by the build";
        std::string bytes = ReadFile(packed);
        m_Bytes.assign(bytes.begin(), bytes.end());

        g_Calls.clear();
        g_QuestionAnswers.clear();
        g_TypedName.clear();
        g_Ini.clear();
        g_IniClosed = 0;
        g_MouseX = g_MouseY = 0;

        Variable_BuiltIn_Init();
        InitTQLFunctions(false);
        for (const SStandIn& s : kStandIns)
        {
            int32_t id = Code_Function_FindBuiltin(s.name);
            ASSERT_GE(id, 0) << s.name;
            Code_Function_Entry(id)->function = s.proc;
        }
        Builtins_Hooks().mouseX = [] { return g_MouseX; };
        Builtins_Hooks().mouseY = [] { return g_MouseY; };

        Run_InitGlobals();
        g_RunState.lastInstanceId = 200000;
        g_RunState.lastTileId = 10000000;
        Compiled_SetGameCode(Ohmling_GameCode());
        ASSERT_TRUE(Compiled_ResolveNames());
        Compiled_AllocGlobalSlots();
        Instance_SetSpriteInfoProc(SpriteInfo);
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
        if (!m_Loaded)
            return;
        EndAndFreeGame();
        Compiled_FreeGlobalSlots();
        Instance_SetSpriteInfoProc(nullptr);
        Builtins_Hooks().mouseX = nullptr;
        Builtins_Hooks().mouseY = nullptr;
        Code_Function_Free();
    }

    // Runs the first room and the step that leaves it for the editor.
    void StartEditor(std::vector<double> answers, const std::string& typed)
    {
        g_QuestionAnswers = std::move(answers);
        g_TypedName = typed;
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

    static const SValue* Global(int slot) { return &g_CompiledGlobals[slot]; }
    static std::string GlobalText(int slot) { return SValue_AsText(Global(slot)); }
    static double GlobalReal(int slot) { return SValue_AsReal(Global(slot)); }
    static void SetGlobal(int slot, double value) { SValue_SetReal(&g_CompiledGlobals[slot], value); }
    static void SetGlobalText(int slot, const char* text) { SValue_SetString(&g_CompiledGlobals[slot], text); }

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
    void PressGrid(float x, float y)
    {
        g_MouseX = x;
        g_MouseY = y;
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
};

// Object indices used below.
constexpr int kPGora = 4, kPPrawo = 5, kZrodlo = 29, kPrad = 31, kCreator = 52;

TEST_F(OhmlingEditor, StartUpShowsTheAboutBoxAsksForANameAndSetsTheGlobals)
{
    StartEditor({1}, "Lampa");
    std::vector<SCall> messages = Calls("show_message");
    ASSERT_EQ(messages.size(), 1u);
    const std::string& about = messages[0].args.at(0);
    EXPECT_EQ(about.rfind("Ohmling ver1.2\r\n\r\nData rozpoczęcia projektu: 30 listopad 2013\r\n", 0), 0u) << about;
    for (const char* line :
         {"\r\nProgram stworzony przez: Tamberlo Team:\r\nProgramowanie: Varrelin\r\nGrafika: Varrelin\r\n\r\n",
          "\r\nOhmling jest prostą aplikacją, dzięki której nauczysz się tworzyć obwody elektryczne.\r\n\r\nUWAGA!!!\r\n",
          "\r\nSkrzyżowania, Zakręty i elementy nie mogą być obok siebie! Musi być między nimi minimum jeden obiekt "
          "prostego przewodu\r\n\r\nMogą występować błędy, które powinieneś zgłaszać na stronie "})
        EXPECT_NE(about.find(line), std::string::npos) << line;
    EXPECT_NE(about.find(" lub na E-mail: "), std::string::npos);

    std::vector<SCall> questions = Calls("show_question");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].args.at(0), "Rozpocząć nowy projekt?");
    std::vector<SCall> prompts = Calls("get_string");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].args.at(0), "Podaj nazwę nowego projektu");
    EXPECT_EQ(prompts[0].args.at(1).rfind("projekt", 0), 0u) << prompts[0].args.at(1);

    EXPECT_EQ(GlobalText(0), ".ohl");    // plik1
    EXPECT_EQ(GlobalText(1), "Lampa");   // nowy
    EXPECT_EQ(GlobalReal(2), 0);         // akcja
    EXPECT_EQ(GlobalReal(3), -1);        // item
    EXPECT_EQ(GlobalReal(4), 13);        // itemmax
    EXPECT_EQ(GlobalReal(5), 0);         // menu
    EXPECT_EQ(GlobalText(6), "Lampa");   // plik
    EXPECT_EQ(GlobalReal(7), 0);         // run
    EXPECT_TRUE(SValue_IsString(Global(8)) && GlobalText(8).empty());  // volt
    EXPECT_TRUE(SValue_IsString(Global(9)) && GlobalText(9).empty());  // amper
    EXPECT_EQ(GlobalReal(10), 0);        // nowypakcja
    CInstance* c = Controller();
    EXPECT_EQ(Builtin(c, "view_xview", 2), 480);
    EXPECT_EQ(Builtin(c, "view_wview", 2), 96);
    EXPECT_EQ(Builtin(c, "view_wport", 2), 96);
}

TEST_F(OhmlingEditor, AddToolAndAPartPlaceItOnTheCellAndTheLoaderBringsItBackOnce)
{
    StartEditor({1}, "Lampa");
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Przewod_Mouse_4");
    EXPECT_EQ(GlobalReal(2), 2);
    EXPECT_EQ(GlobalReal(3), 1);

    // (700, 100) is in cell (0, 2): the corner (672, 96).
    PressGrid(700, 100);
    EXPECT_EQ(GlobalText(0), "Lampa.ohl");
    std::vector<CInstance*> wires = InstancesOf(kPGora);
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0]->x, 672);
    EXPECT_EQ(wires[0]->y, 96);
    EXPECT_EQ(Builtin(wires[0], "image_index"), 0);
    ASSERT_EQ(g_Ini.size(), 1u);
    EXPECT_EQ(g_Ini["obj0_2"]["nazwa"], "o_PGora");
    EXPECT_GE(g_IniClosed, 1);

    // The next step runs the loader over every cell: it finds the section just
    // written and places a second wire on the same cell, once.
    Frames(1);
    EXPECT_EQ(InstancesOf(kCreator).size(), 42u * 17u);
    wires = InstancesOf(kPGora);
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires[1]->x, 672);
    EXPECT_EQ(wires[1]->y, 96);
    Frames(2);
    EXPECT_EQ(InstancesOf(kCreator).size(), 42u * 17u);
    EXPECT_EQ(InstancesOf(kPGora).size(), 2u);
    EXPECT_EQ(g_Ini.size(), 1u);
}

TEST_F(OhmlingEditor, PressesOutsideTheEditingAreaOrWithoutAPartPlaceNothing)
{
    StartEditor({1}, "Lampa");
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    // No part chosen: the file gets its name, nothing is made.
    PressGrid(800, 200);
    EXPECT_EQ(GlobalText(0), "Lampa.ohl");
    EXPECT_TRUE(g_Ini.empty());
    Run(c, "tql_Object_o_HUD_Zrodlo_Mouse_4");
    for (float x : {640.0f, 1280.0f, 1300.0f, 600.0f})
        PressGrid(x, 200);
    EXPECT_TRUE(InstancesOf(kZrodlo).empty());
    EXPECT_TRUE(g_Ini.empty());
    // The rotate tool with a part chosen places nothing either.
    Run(c, "tql_Object_o_HUD_Rotate_Mouse_4");
    PressGrid(800, 200);
    EXPECT_TRUE(InstancesOf(kZrodlo).empty());
}

TEST_F(OhmlingEditor, WithoutANameAPressAsksTheMissingNameQuestionAndYesRestarts)
{
    StartEditor({0}, "");
    EXPECT_TRUE(Calls("get_string").empty());
    EXPECT_EQ(GlobalText(1), "");
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Przewod_Mouse_4");
    g_Calls.clear();
    g_QuestionAnswers = {0};
    PressGrid(800, 200);
    std::vector<SCall> asked = Calls("show_question");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args.at(0), "Nie możesz tworzyć projektu bez nazwy! Czy chcesz zacząć nowy projekt?");
    EXPECT_TRUE(InstancesOf(kPGora).empty());
    EXPECT_EQ(GlobalText(0), ".ohl");

    // Outside the editing area nothing is asked.
    g_Calls.clear();
    PressGrid(500, 200);
    EXPECT_TRUE(Calls("show_question").empty());

    // Yes starts the game again: the about box and the first question return.
    g_QuestionAnswers = {1, 0};
    PressGrid(800, 200);
    EXPECT_EQ(g_RunState.newRoom, -200);
    g_Calls.clear();
    Frames(4);
    EXPECT_EQ(Calls("show_message").size(), 1u);
    ASSERT_FALSE(Calls("show_question").empty());
    EXPECT_EQ(Calls("show_question")[0].args.at(0), "Rozpocząć nowy projekt?");
}

TEST_F(OhmlingEditor, ButtonsSetTheirGlobalAndShowTheSecondFrameOnlyWhileItHoldsTheirValue)
{
    StartEditor({1}, "Lampa");
    struct Button
    {
        const char* object;
        int global;
        double value;
    };
    const Button buttons[] = {
        {"o_HUD_Rotate", 2, 1},      {"o_HUD_Add", 2, 2},          {"o_HUD_Delete", 2, 3},
        {"o_HUD_Zrodlo", 3, 0},      {"o_HUD_Przewod", 3, 1},      {"o_HUD_Zakret", 3, 2},
        {"o_HUD_Krzyz", 3, 3},       {"o_HUD_Zarowka", 3, 4},      {"o_HUD_Woltomierz", 3, 5},
        {"o_HUD_Amperomierz", 3, 6}, {"o_HUD_Wylacznik", 3, 7},    {"o_HUD_Silnik", 3, 8},
        {"o_HUD_Rezystor", 3, 9},
    };
    auto instanceOf = [](const char* name) {
        for (int32_t i = 0; i < 54; ++i)
            if (std::string(Object_Name(i)) == name)
                return InstancesOf(i).at(0);
        return static_cast<CInstance*>(nullptr);
    };
    // After the start no button is lit: item -1 and tool 0 match none.
    Frames(1);
    for (const Button& b : buttons)
        EXPECT_EQ(Builtin(instanceOf(b.object), "image_index"), 0) << b.object;
    // The tool and the part chosen so far; each lights its own button.
    std::map<int, double> chosen = {{2, 0}, {3, -1}};
    for (const Button& b : buttons)
    {
        SCOPED_TRACE(b.object);
        chosen[b.global] = b.value;
        CInstance* self = instanceOf(b.object);
        Run(self, std::string("tql_Object_") + b.object + "_Mouse_4");
        EXPECT_EQ(GlobalReal(b.global), b.value);
        Frames(1);
        for (const Button& other : buttons)
        {
            bool lit = chosen[other.global] == other.value;
            EXPECT_EQ(Builtin(instanceOf(other.object), "image_index"), lit ? 1 : 0) << other.object;
        }
    }
    // A part button leaves the tool alone and the tool buttons leave the part.
    EXPECT_EQ(GlobalReal(2), 3);
    EXPECT_EQ(GlobalReal(3), 9);

    // Play toggles run; the web page button opens the page and never lights.
    CInstance* play = instanceOf("o_HUD_Play");
    Run(play, "tql_Object_o_HUD_Play_Mouse_4");
    Frames(1);
    EXPECT_EQ(GlobalReal(7), 1);
    EXPECT_EQ(Builtin(play, "image_index"), 1);
    Run(play, "tql_Object_o_HUD_Play_Mouse_4");
    Frames(1);
    EXPECT_EQ(GlobalReal(7), 0);
    EXPECT_EQ(Builtin(play, "image_index"), 0);
    CInstance* web = instanceOf("o_HUD_Program");
    Run(web, "tql_Object_o_HUD_Program_Mouse_4");
    Frames(1);
    ASSERT_EQ(Calls("url_open").size(), 1u);
    EXPECT_EQ(Builtin(web, "image_index"), 0);
    EXPECT_EQ(GlobalReal(2), 3);
}

TEST_F(OhmlingEditor, StoppingTheCircuitClearsTheMarkersInTheNextStep)
{
    StartEditor({1}, "Lampa");
    SetGlobal(7, 1);
    Compiled_InstanceCreate(700, 100, kPrad);
    Compiled_InstanceCreate(800, 100, kPrad);
    Frames(1);
    EXPECT_EQ(InstancesOf(kPrad).size(), 2u);
    SetGlobal(7, 0);
    Frames(1);
    EXPECT_TRUE(InstancesOf(kPrad).empty());
}

TEST_F(OhmlingEditor, RotateAndDeleteToolsRewriteAndRemoveThePartsSection)
{
    StartEditor({1}, "Lampa");
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Przewod_Mouse_4");
    PressGrid(768 + 5, 192 + 5);  // cell (3, 5)
    ASSERT_EQ(g_Ini["obj3_5"]["nazwa"], "o_PGora");
    CInstance* wire = InstancesOf(kPGora).at(0);
    int32_t id = wire->id;

    Run(c, "tql_Object_o_HUD_Rotate_Mouse_4");
    Run(wire, "tql_Object_o_PGora_Mouse_4");
    EXPECT_EQ(wire->object_index, kPPrawo);
    EXPECT_EQ(wire->id, id);
    EXPECT_EQ(g_Ini["obj3_5"]["nazwa"], "o_PPrawo");
    EXPECT_EQ(Builtin(wire, "image_index"), 1);

    // While the circuit runs, presses change nothing.
    SetGlobal(7, 1);
    Run(wire, "tql_Object_o_PPrawo_Mouse_4");
    EXPECT_EQ(wire->object_index, kPPrawo);
    SetGlobal(7, 0);

    Run(c, "tql_Object_o_HUD_Delete_Mouse_4");
    Run(wire, "tql_Object_o_PPrawo_Mouse_4");
    EXPECT_TRUE(wire->marked);
    EXPECT_EQ(g_Ini.count("obj3_5"), 0u);
}

TEST_F(OhmlingEditor, LoaderCreatesOnlyKnownNamesOfExistingSections)
{
    StartEditor({1}, "Lampa");
    g_Ini["obj1_1"]["nazwa"] = "o_Zrodlo1";
    g_Ini["obj2_1"]["nazwa"] = "o_Nieznany";  // edited by hand: matches no row
    g_Ini["obj3_1"]["inny"] = "o_PGora";      // no "nazwa" key
    SetGlobalText(0, "Lampa.ohl");
    Frames(1);
    std::vector<CInstance*> sources = InstancesOf(30);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0]->x, 672 + 32);
    EXPECT_EQ(sources[0]->y, 32 + 32);
    // Nothing stands on the other two cells, and no controller was made.
    EXPECT_EQ(InstancesOf(0).size(), 1u);
    EXPECT_TRUE(InstancesOf(kPGora).empty());
}
}  // namespace
