// The project browser on the game's desktop room: the list of project files,
// scrolling, selecting with the mouse, opening and closing with Enter and
// deleting with Delete; and what happens to the open project's file.
#include <gtest/gtest.h>

#include "OhmlingFixture.h"
#include "game/Code/Game_Code.h"

namespace
{
using namespace ohmling;

// Literals in the tests depend on these two: row texts are written at x 483, which is kX + 3, and
// the selection's mark at 481, kX + 1, so they must change together.
constexpr int32_t kX = 480, kY = 224;  // the browser's place in the room

// Tests set the simulated files and input, then let the browser react. Clicks and held arrow
// buttons are taken by its draw event, keys and the wheel by a frame, which is why Click calls
// Draw and Key calls Frames.
class OhmlingBrowser : public OhmlingEditor
{
protected:
    static CInstance* Browser() { return InstancesOf(O_HUD_Wczytaj).at(0); }
    static double Var(int slot) { return SValue_AsReal(&Browser()->GetSlots()[slot]); }

    void Draw() { Run(Browser(), "tql_Object_o_HUD_Wczytaj_Draw_0"); }

    // The texts of the rows one draw writes, first row first.
    std::vector<std::string> DrawnRows()
    {
        // Clearing limits the record to one draw; a test that needs earlier calls must read them
        // first.
        g_Calls.clear();
        Draw();
        std::vector<std::string> rows;
        for (const SCall& c : Calls("draw_text"))
            if (c.args.at(0) == "483")
                rows.push_back(c.args.at(2));
        return rows;
    }

    // A click on the row drawn k rows below the first (k = -1 is the first).
    void Click(int k)
    {
        // Rows are 15 pixels high and the click lands 5 below a row's top: k = -1 gives y 229 in
        // the first row, k = 1 gives 259 in the third.
        MoveMouse(kX + 10, kY + 15 * (k + 1) + 5);
        g_ButtonPressed = true;
        Draw();
        g_ButtonPressed = false;
    }

    void Key(int key)
    {
        // The key is down for one frame only; left set, Enter would open a project and close it
        // again on the next.
        g_KeysPressed = {key};
        Frames(1);
        g_KeysPressed.clear();
    }

    static std::vector<std::string> Names(int n)
    {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i)
            names.push_back("projekt" + std::to_string(i) + ".ohl");
        return names;
    }
};

TEST_F(OhmlingBrowser, ListsTheProjectFilesAndScrollsWithinTheList)
{
    g_Files = Names(12);
    // The files must be in place before the start, since the single search that fills the list
    // runs then.
    StartEditor({0}, "");
    std::vector<SCall> searched = Calls("file_find_first");
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_NE(searched[0].args.at(0).find("/Obwody/*.ohl"), std::string::npos) << searched[0].args.at(0);
    EXPECT_EQ(searched[0].args.at(1), "0");
    EXPECT_EQ(Calls("file_find_close").size(), 1u);
    EXPECT_EQ(Var(I_liczba_plikow), 12);
    EXPECT_EQ(Var(I_current_position), 1);
    EXPECT_EQ(Var(I_select), -1);
    EXPECT_EQ(GlobalText(G_zaznaczony_plik), "");

    g_WheelDown = true;
    // Eleven steps lead from 1 to 12, so the last four frames push against the end. The position
    // counts from 1 and may reach the last file itself.
    Frames(15);
    EXPECT_EQ(Var(I_current_position), 12);
    g_WheelDown = false;
    g_WheelUp = true;
    Frames(15);
    EXPECT_EQ(Var(I_current_position), 1);
    g_WheelUp = false;

    // Holding the button on the down arrow scrolls a row per draw.
    MoveMouse(kX + 88, kY + 133);
    g_ButtonHeld = true;
    Draw();
    Draw();
    EXPECT_EQ(Var(I_current_position), 3);
    EXPECT_EQ(Var(I_nakierowany_down), 1);
    g_ButtonHeld = false;
    Draw();
    // The arrow's state is 1 while held, 2 with the pointer resting on it, and 0 once the pointer
    // is elsewhere.
    EXPECT_EQ(Var(I_nakierowany_down), 2);
    MoveMouse(kX + 88, kY + 7);  // the up arrow
    g_ButtonHeld = true;
    // Two draws bring the position from 3 to 1; the other three must not take it lower.
    for (int i = 0; i < 5; ++i)
        Draw();
    g_ButtonHeld = false;
    EXPECT_EQ(Var(I_current_position), 1);
    EXPECT_EQ(Var(I_nakierowany_up), 1);
    EXPECT_EQ(Var(I_nakierowany_down), 0);
}

TEST_F(OhmlingBrowser, DrawsNineRowsAndSelectsTheClickedOne)
{
    g_Files = Names(12);
    g_Files[3] = "0.ohl";  // a name of one 0 is drawn like any other
    StartEditor({0}, "");
    g_Calls.clear();
    Draw();
    std::vector<SCall> texts;
    for (const SCall& c : Calls("draw_text"))
        if (c.args.at(0) == "483")
            texts.push_back(c);
    ASSERT_EQ(texts.size(), 9u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(texts[i].args.at(1), std::to_string(static_cast<int>(kY) - 1 + 15 * i));
        EXPECT_EQ(texts[i].args.at(2), g_Files[i]);
    }

    // The third row has index 2, as the selection counts from 0 while the scroll position counts
    // from 1.
    Click(1);
    EXPECT_EQ(Var(I_select), 2);
    EXPECT_EQ(GlobalText(G_zaznaczony_plik), g_Files[2]);
    g_Calls.clear();
    // The pointer leaves the list sideways, so the mark found below belongs to the selection and
    // not to hovering.
    MoveMouse(0, IO_MouseWindowY());
    Draw();
    bool confirmed = false;
    for (const SCall& c : Calls("draw_sprite"))
        if (c.args.at(0) == "37")
            confirmed = c.args.at(2) == "481" && c.args.at(3) == std::to_string(static_cast<int>(kY) + 30);
    EXPECT_TRUE(confirmed);
    Click(2);
    EXPECT_EQ(GlobalText(G_zaznaczony_plik), "0.ohl");
}

struct SRowTextCase
{
    const char* file;
    const char* drawn;  // what draw_text is given
};

// A name over 12 characters first loses its extension; if still too long, its first five and last
// six characters stay around the ellipsis. "#" counts as one character although it is written as
// two, so twelve of them are not cut.
TEST_F(OhmlingBrowser, EachRowShowsItsNameLiterallyAndCutNamesKeepBothEnds)
{
    // 6 pixels a character: 12 characters fill the list's 74.
    const SRowTextCase cases[] = {
        {"Żółw.ohl", "Żółw.ohl"},
        {"abcdefghijkl", "abcdefghijkl"},
        {"zadanie 01.ohl", "zadanie 01"},
        {"zadanie 12.ohl", "zadanie 12"},
        {"Obwód ćwiczebny.ohl", "Obwód…czebny"},
        {"abcdefghijklm", "abcde…hijklm"},
        // "#" is drawn as "\#", so that it shows and breaks no line.
        {"Obwód #1.ohl", "Obwód \\#1.ohl"},
        {"klasa#3#b.ohl", "klasa\\#3\\#b"},
        {"############.ohl", "\\#\\#\\#\\#\\#\\#\\#\\#\\#\\#\\#\\#"},
        {"a#very#long#name#.ohl", "a\\#ver…\\#name\\#"},
    };
    for (const SRowTextCase& c : cases)
        g_Files.push_back(c.file);
    StartEditor({0}, "");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SRowTextCase& c = cases[i];
        SCOPED_TRACE(c.file);
        // Position i + 1 puts case i in the top row, where DrawnRows lists it first and Click(-1)
        // hits it.
        SValue_SetReal(&Browser()->GetSlots()[I_current_position], static_cast<double>(i + 1));
        std::vector<std::string> texts = DrawnRows();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], c.drawn);
        // The whole name is still what a click selects.
        Click(-1);
        EXPECT_EQ(GlobalText(G_zaznaczony_plik), c.file);
    }
}

TEST_F(OhmlingBrowser, WithNoFilesTheListHoldsOneEmptyRowThatSelectsNothing)
{
    StartEditor({0}, "");
    // The count is 1 even with no files, so it cannot be used to tell whether a file exists.
    EXPECT_EQ(Var(I_liczba_plikow), 1);
    Click(-1);
    EXPECT_EQ(GlobalText(G_zaznaczony_plik), "");
    Key(13);
    Key(46);
    EXPECT_EQ(GlobalText(G_plik1), ".ohl");
    EXPECT_TRUE(Calls("file_delete").empty());
}

TEST_F(OhmlingBrowser, EnterOpensTheSelectionAndWhileOneIsOpenClosesItFirst)
{
    g_Files = {"Lampa.ohl", "Silnik.ohl"};
    // Sections are named by column and row: obj3_5 lies at x 672 + 3 * 32 = 768 and y 32 + 5 * 32
    // = 192.
    g_Ini["obj3_5"]["nazwa"] = "o_PDol";
    StartEditor({0}, "");
    Click(-1);
    Key(13);
    EXPECT_EQ(GlobalText(G_plik1), "Lampa.ohl");
    Frames(1);
    std::vector<CInstance*> parts = InstancesOf(O_PDol);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->x, 768);
    EXPECT_EQ(parts[0]->y, 192);

    // Open: Enter closes the project and the canvas empties; the file stays.
    Click(0);
    // Silnik is selected by now, yet this Enter only closes Lampa; ".ohl" is the value with no
    // project open.
    Key(13);
    EXPECT_EQ(GlobalText(G_plik1), ".ohl");
    Frames(1);
    EXPECT_TRUE(InstancesOf(O_PDol).empty());
    EXPECT_TRUE(InstancesOf(O_Creator).empty());
    EXPECT_EQ(g_Ini["obj3_5"]["nazwa"], "o_PDol");
    // The selection outlives the closing, so a second Enter opens it.
    Key(13);
    EXPECT_EQ(GlobalText(G_plik1), "Silnik.ohl");
}

TEST_F(OhmlingBrowser, DeleteRemovesAnotherFileButRefusesTheOpenOne)
{
    g_Files = {"Lampa.ohl", "Silnik.ohl"};
    StartEditor({0}, "");
    Click(-1);
    Key(13);
    Frames(1);
    g_Calls.clear();
    Key(46);
    std::vector<SCall> shown = Calls("show_message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args.at(0), "Nie możesz usunąć aktualnie otwartego projektu");
    EXPECT_TRUE(g_Deleted.empty());

    Click(0);
    Key(46);
    ASSERT_EQ(g_Deleted.size(), 1u);
    EXPECT_NE(g_Deleted[0].find("/Obwody/Silnik.ohl"), std::string::npos) << g_Deleted[0];
    // Its row goes with it, and so does the selection.
    EXPECT_EQ(Var(I_liczba_plikow), 1);
    EXPECT_EQ(Var(I_select), -1);
    EXPECT_EQ(GlobalText(G_zaznaczony_plik), "");
    EXPECT_EQ(DrawnRows(), std::vector<std::string>{"Lampa.ohl"});
}

TEST_F(OhmlingBrowser, AListedFileDeletedKeepsTheOtherSelectionAndItsRow)
{
    g_Files = {"A.ohl", "B.ohl", "C.ohl"};
    StartEditor({0}, "");
    Click(-1);  // A
    // B and C move up one row. The names must move with the rows, or the click on the second row
    // would still give B.
    Key(46);
    Click(0);   // now C, the second row
    EXPECT_EQ(GlobalText(G_zaznaczony_plik), "C.ohl");
    EXPECT_EQ(Var(I_select), 1);
    EXPECT_EQ(Var(I_liczba_plikow), 2);
}

TEST_F(OhmlingBrowser, ANewProjectsFileComesIntoTheListWithItsFirstPart)
{
    g_Files = {"Stary.ohl"};
    StartEditor({1}, "Nowy");
    EXPECT_EQ(Var(I_liczba_plikow), 1);
    CInstance* c = Controller();
    Run(c, "tql_Object_o_HUD_Add_Mouse_4");
    Run(c, "tql_Object_o_HUD_Przewod_Mouse_4");
    PressGrid(768 + 5, 192 + 5);
    // The simulated file list does not follow saves, so the test adds the name itself before the
    // frame that should notice it.
    g_Files.push_back("Nowy.ohl");  // what the part's save wrote
    Frames(1);
    EXPECT_EQ(Var(I_liczba_plikow), 2);
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"Stary.ohl", "Nowy.ohl"}));
}

TEST_F(OhmlingBrowser, ClosingAProjectWhileThePointerRestsOnAMeterClearsItsReading)
{
    g_Files = {"V.ohl", "A.ohl"};
    StartEditor({0}, "");
    const struct
    {
        const char* meter;
        int object, status, row;
    } cases[] = {{"o_Woltomierz", O_Woltomierz, G_volt, -1}, {"o_Amperomierz1", O_Amperomierz1, G_amper, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.meter);
        // Each project may hold only its own meter, so the section left from the previous case has
        // to go.
        g_Ini.clear();
        g_Ini["obj3_5"]["nazwa"] = c.meter;
        Click(c.row);
        Key(13);
        Frames(1);
        std::vector<CInstance*> meters = InstancesOf(c.object);
        ASSERT_EQ(meters.size(), 1u);
        Run(meters[0], std::string("tql_Object_") + c.meter + "_Mouse_10");
        Frames(1);
        // Without a number shown here, the empty text expected after closing would prove nothing.
        ASSERT_TRUE(SValue_IsReal(Global(c.status)));
        Key(13);  // closes the project: the canvas clears
        Frames(2);
        EXPECT_TRUE(InstancesOf(c.object).empty());
        EXPECT_TRUE(SValue_IsString(Global(c.status)) && GlobalText(c.status).empty());
    }
}
}  // namespace
