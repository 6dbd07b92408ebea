// Ohmling's editor code running in the engine on the game's own objects and
// rooms: start-up with its dialogs, placement, the missing-name question, the
// tool and part buttons, and the project file written and read back. The
// dialogs, the INI document and drawing are stand-ins that record what the
// game asks of them; everything else is the engine's.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>

#include "OhmlingFixture.h"

namespace
{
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

TEST_F(OhmlingEditor, AddToolAndAPartPlaceItOnTheCellAndTheLoaderDoesNotStackACopy)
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

    // The next step runs the loader over every cell, once. It finds the
    // section just written, but the wire that wrote it already stands there:
    // no copy is stacked under it.
    Frames(1);
    EXPECT_EQ(InstancesOf(kCreator).size(), 42u * 17u);
    wires = InstancesOf(kPGora);
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0]->x, 672);
    EXPECT_EQ(wires[0]->y, 96);
    Frames(2);
    EXPECT_EQ(InstancesOf(kCreator).size(), 42u * 17u);
    EXPECT_EQ(InstancesOf(kPGora).size(), 1u);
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
    for (int32_t x : {640, 1280, 1300, 600})
        PressGrid(x, 200);
    EXPECT_TRUE(InstancesOf(kZrodlo).empty());
    EXPECT_TRUE(g_Ini.empty());
    // The rotate tool with a part chosen places nothing either.
    Run(c, "tql_Object_o_HUD_Rotate_Mouse_4");
    PressGrid(800, 200);
    EXPECT_TRUE(InstancesOf(kZrodlo).empty());
}

TEST_F(OhmlingEditor, APartLandsOnThePressedCellWhenTheMouseMovedThereInTheSameInstant)
{
    StartEditor({1}, "Lampa");
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Zrodlo_Mouse_4");
    // The pointer rests on the bulb button of the part panel for a frame,
    // then each press comes with a move, before the controller draws again.
    MoveMouse(550, 170);
    Run(c, "tql_Object_o_HUD_AppControl_Draw_0");
    struct SPress
    {
        int32_t x, y;
        int col, row;
    };
    const SPress presses[] = {{700, 100, 0, 2}, {1000, 300, 10, 8}, {1279, 511, 18, 14}, {768, 32, 3, 0}};
    for (const SPress& p : presses)
    {
        MoveMouse(p.x, p.y);
        Run(c, "tql_Object_o_HUD_AppControl_Mouse_53");
        const std::string section = "obj" + std::to_string(p.col) + "_" + std::to_string(p.row);
        EXPECT_EQ(g_Ini[section]["nazwa"], "o_Zrodlo") << section;
    }
    std::set<std::pair<float, float>> pressed, placed;
    for (const SPress& p : presses)
        pressed.insert({672.0f + 32 * p.col, 32.0f + 32 * p.row});
    for (CInstance* source : InstancesOf(kZrodlo))
        placed.insert({source->x, source->y});
    EXPECT_EQ(placed, pressed);
    EXPECT_EQ(InstancesOf(kZrodlo).size(), std::size(presses));
    EXPECT_EQ(g_Ini.size(), std::size(presses));

    // A press whose cell is off the grid (the border row below it) makes
    // nothing and writes no section.
    MoveMouse(900, 530);
    Run(c, "tql_Object_o_HUD_AppControl_Mouse_53");
    EXPECT_EQ(InstancesOf(kZrodlo).size(), std::size(presses));
    EXPECT_EQ(g_Ini.size(), std::size(presses));
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct SRefusedName
{
    std::string typed;
    std::string message;  // what the child is told
};

TEST_F(OhmlingEditor, ANameTheProjectCannotBeSavedUnderIsRefusedWithWhatIsWrongAndOfferedAgainAsTyped)
{
    const std::string slash = "Nazwa projektu nie może zawierać znaku /. Wpisz inną nazwę.";
    const std::string backslash = "Nazwa projektu nie może zawierać znaku \\. Wpisz inną nazwę.";
    const std::string control =
        "Nazwa projektu nie może zawierać znaków sterujących, takich jak koniec wiersza. Wpisz inną nazwę.";
    const std::string tooLong = "Nazwa projektu jest za długa. Wpisz krótszą nazwę.";
    const std::vector<SRefusedName> refused = {
        {"klasa/4b", slash},
        {"..\\..\\poza", backslash},
        {"../../poza", slash},
        {"/", slash},
        {std::string(250, 'a'), tooLong},
        {Repeated("ż", 99), tooLong},  // 198 bytes and ".ohl"
        {"klasa#3/b", slash},
        {"Obwód\r1", control},
        {"a\tb", control},
        {std::string("x\x7f"), control},
    };
    std::vector<std::string> typed;
    for (const SRefusedName& r : refused)
        typed.push_back(r.typed);
    typed.push_back("Obwód ćwiczebny");
    StartEditor({1}, typed);

    std::vector<SCall> prompts = Calls("get_string");
    ASSERT_EQ(prompts.size(), typed.size());
    std::vector<SCall> messages = Calls("show_message");
    ASSERT_EQ(messages.size(), 1 + refused.size());  // the about box first
    for (size_t i = 0; i < refused.size(); ++i)
    {
        SCOPED_TRACE(refused[i].typed);
        EXPECT_EQ(messages[1 + i].args.at(0), refused[i].message);
        // Asked again with the same prompt, the refused name offered to mend
        // as typed: a "#" is offered as "\#", which the prompt shows as "#".
        EXPECT_EQ(prompts[1 + i].args.at(0), "Podaj nazwę nowego projektu");
        std::string offered = refused[i].typed;
        for (size_t at = offered.find('#'); at != std::string::npos; at = offered.find('#', at + 2))
            offered.insert(at, "\\");
        EXPECT_EQ(prompts[1 + i].args.at(1), offered);
    }
    EXPECT_EQ(GlobalText(1), "Obwód ćwiczebny");  // nowy
    EXPECT_EQ(GlobalText(6), "Obwód ćwiczebny");  // plik

    // The accepted name saves the first part.
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Przewod_Mouse_4");
    PressGrid(700, 100);
    EXPECT_EQ(GlobalText(0), "Obwód ćwiczebny.ohl");
    EXPECT_EQ(g_Ini["obj0_2"]["nazwa"], "o_PGora");
}

// A project file in the folder the game lists and tests, as a saved
// project leaves it.
void SaveProjectFile(const std::string& name)
{
    SValue folder = SValue_MakeReal(0);
    Variable_GetValue(nullptr, Code_Variable_GetId("working_directory"), -1, &folder);
    const std::string path = std::string(SValue_AsText(&folder)) + "/Obwody/" + name + ".ohl";
    SValue_Free(&folder);
    const char text[] = "[obj0_0]\r\nnazwa=o_PGora\r\n";
    ASSERT_TRUE(LoadSave_WriteSaveFile(path.c_str(), text, sizeof text - 1)) << path;
}

void SeedRandom(double seed)
{
    SValue arg = SValue_MakeReal(seed), result = SValue_MakeReal(0);
    SValue* args[] = {&arg};
    Compiled_CallBuiltin(Code_Function_FindBuiltin("random_set_seed"), nullptr, nullptr, &result, 1, args);
}

TEST_F(OhmlingEditor, TheNameOfferedAtStartIsOneNoProjectHasYet)
{
    SeedRandom(2013);
    StartEditor({1}, "");
    std::vector<SCall> prompts = Calls("get_string");
    ASSERT_EQ(prompts.size(), 1u);
    const std::string first = prompts[0].args.at(1);
    ASSERT_EQ(first.rfind("projekt", 0), 0u) << first;

    // A pupil saved a project under it; the next start, with the generator
    // where it was, offers another name.
    SaveProjectFile(first);
    SeedRandom(2013);
    Compiled_GameRestart();
    g_Calls.clear();
    g_QuestionAnswers = {1};
    Frames(4);
    prompts = Calls("get_string");
    ASSERT_EQ(prompts.size(), 1u);
    const std::string second = prompts[0].args.at(1);
    EXPECT_EQ(second.rfind("projekt", 0), 0u) << second;
    EXPECT_NE(second, first);
}

struct SExistingNameCase
{
    const char* what;
    std::vector<std::string> typed;
    std::vector<double> answers;  // to "a new project?", then to each question on a name
    const char* named;            // the run's project name
    std::vector<std::string> asked;  // the questions on names, in order
};

TEST_F(OhmlingEditor, ANewProjectUnderAnExistingNameAsksWhetherToContinueIt)
{
    SaveProjectFile("Lampka");
    SaveProjectFile("klasa#1");
    auto question = [](const std::string& shown) {
        return "Projekt o nazwie „" + shown + "” już istnieje. Czy chcesz go kontynuować? Wybierz Nie, aby podać "
                                              "inną nazwę.";
    };
    const SExistingNameCase cases[] = {
        {"a name no project has", {"Nowa lampka"}, {1}, "Nowa lampka", {}},
        {"yes continues the project", {"Lampka"}, {1, 1}, "Lampka", {question("Lampka")}},
        {"no asks for another name", {"Lampka", "Lampka 2"}, {1, 0}, "Lampka 2", {question("Lampka")}},
        {"no, then the same name and yes", {"Lampka", "Lampka"}, {1, 0, 1}, "Lampka",
         {question("Lampka"), question("Lampka")}},
        {"a name with a # is shown as it is", {"klasa#1"}, {1, 1}, "klasa#1", {question("klasa\\#1")}},
    };
    for (const SExistingNameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (Controller() == nullptr)
            StartEditor(c.answers, c.typed);
        else
        {
            Compiled_GameRestart();
            g_Calls.clear();
            g_QuestionAnswers = c.answers;
            g_TypedNames = c.typed;
            Frames(4);
        }
        std::vector<std::string> asked;
        for (const SCall& q : Calls("show_question"))
            if (q.args.at(0) != "Rozpocząć nowy projekt?")
                asked.push_back(q.args.at(0));
        EXPECT_EQ(asked, c.asked);
        std::vector<SCall> prompts = Calls("get_string");
        ASSERT_EQ(prompts.size(), c.typed.size());
        // After a No the name typed is offered again, to change.
        for (size_t i = 1; i < prompts.size(); ++i)
            EXPECT_EQ(prompts[i].args.at(1), c.typed[i - 1]);
        EXPECT_EQ(GlobalText(1), c.named);
    }
}

TEST_F(OhmlingEditor, CancellingThePromptAfterARefusalLeavesTheRunWithoutAName)
{
    StartEditor({1, 0}, std::vector<std::string>{"a/b", ""});
    EXPECT_EQ(Calls("get_string").size(), 2u);
    EXPECT_EQ(Calls("show_message").size(), 2u);
    EXPECT_EQ(GlobalText(1), "");
    // A press on the grid asks the missing-name question, as in any run
    // without a name.
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Przewod_Mouse_4");
    g_Calls.clear();
    PressGrid(800, 200);
    EXPECT_EQ(Calls("show_question").size(), 1u);
    EXPECT_TRUE(InstancesOf(kPGora).empty());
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
    // Two markers waiting at the end of a wire of an open project.
    SetGlobalText(0, "Lampa.ohl");
    Compiled_InstanceCreate(800, 96, kPPrawo);
    SetGlobal(7, 1);
    Compiled_InstanceCreate(800, 96, kPrad);
    Compiled_InstanceCreate(800, 96, kPrad);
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
