// The interaction built-ins without a back end here: splash and show_*
// displays that show nothing, the highscore display settings and table,
// and the styling, menu and picker stubs with their console lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "BuiltinsTestSupport.h"
#include "builtins/Function_InteractionBodies.h"
#include "core/Error/Code_Error.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/Highscore/Highscore.h"
#include "runtime/Run/Run_State.h"

using namespace builtinstest;

namespace
{
// Calls a built-in by name with ready-made values, which may be strings. The arguments are freed
// here, so a caller hands them over and must not free its own copies, but it has to free the
// result. An unknown name is reported as a failure and gives 0.
SValue CallArgs(const char* name, std::vector<SValue> args)
{
    SValue result = SValue_MakeReal(0);
    int32_t id = IdOf(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0)
        Code_Function_Entry(id)->function(&result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    for (SValue& v : args)
        SValue_Free(&v);
    return result;
}

class InteractionFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caption is set before the built-ins are registered, so the caption test can tell
        // that registration replaced it. Errors are reset after registration so that each test
        // starts with none.
        Window_SetCaption("before");
        m_Table = new RegisteredTable();
        Code_Error_Reset();
        Score_Init();
    }
    void TearDown() override
    {
        delete m_Table;
        Score_Init();
        Code_Error_Reset();
    }
    // Held by pointer because the table must be created after the caption is set, not together
    // with the fixture.
    RegisteredTable* m_Table = nullptr;
};

TEST_F(InteractionFunctions, TheGroupSetsTheCaptionToTheProductNameWithoutAHeader)
{
    EXPECT_STREQ(Window_GetCaption(), "Tessary");
}

TEST_F(InteractionFunctions, StubsWriteTheirLinesAndGiveFixedResults)
{
    // Each line is compared whole, with its spelling, spacing and closing newlines, so a tidied
    // message fails here. The result is a fixed value, and show_message_ext is the only row that
    // gives 1.
    struct
    {
        const char* name;
        int args;
        const char* line;
        double result;
        bool isString;
    } cases[] = {
        {"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1, false},
        {"message_background", 1, "message_background(back) not impleneted\n", 0, false},
        {"message_button", 1, "message_button(spr) not impleneted\n", 0, false},
        {"message_text_font", 4, "message_text_font(name,size,color,style) not impleneted\n", 0, false},
        {"message_button_font", 4, "message_button_font(name,size,color,style) not impleneted\n", 0, false},
        {"message_input_font", 4, "message_input_font(name,size,color,style) not impleneted\n", 0, false},
        {"message_alpha", 1, "message_alpha(alpha) not impleneted\n", 0, false},
        {"message_mouse_color", 1, "message_mouse_color(col) not impleneted\n", 0, false},
        {"message_input_color", 1, "message_input_color(col) not impleneted\n", 0, false},
        {"message_position", 2, "message_position(x,y) not impleneted\n", 0, false},
        {"message_size", 2, "message_size(w,h)not impleneted\n", 0, false},
        {"message_caption", 2, "message_caption(show,str) not impleneted\n", 0, false},
        {"show_menu", 2, "show_menu(str,default) not implemented.\n", 0, false},
        {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n", 0, false},
        {"get_color", 1, "get_color(def) is not implemented\n", 0, false},
        {"get_directory", 1, "get_directory(dname) not implemented.\n", 0, true},
        {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n", 0, true},
        {"show_info", 0, "show_info(str) not supported\n", 0, false},
        {"load_info", 1, "load_info(str) not supported\n", 0, false},
        {"highscore_set_font", 3, "Function F_HighscoreSetFont has no implementation.\n\n", 0, false},
    };
    for (auto& c : cases)
    {
        // A new console for each row means its text holds that row's output alone.
        RecordingConsole console;
        std::vector<SValue> args;
        // Every argument is the string "x", even where the name suggests a number, so the stubs
        // must answer without needing usable values.
        for (int i = 0; i < c.args; ++i)
            args.push_back(SValue_MakeString("x"));
        SValue r = CallArgs(c.name, args);
        EXPECT_EQ(console.text, c.line) << c.name;
        EXPECT_EQ(SValue_IsString(&r), c.isString) << c.name;
        if (c.isString)
            EXPECT_STREQ(SValue_AsText(&r), "") << c.name;
        else
            EXPECT_EQ(SValue_AsReal(&r), c.result) << c.name;
        SValue_Free(&r);
    }
}

TEST_F(InteractionFunctions, DisplaysOfMissingFilesShowNothingAndReportNothing)
{
    RecordingConsole console;
    struct
    {
        const char* name;
        // These are the numbers that follow the file name, which is the same missing file for
        // every row.
        std::vector<double> rest;
    } cases[] = {
        {"show_video", {1, 1}}, {"show_image", {0, 3}}, {"show_text", {1, 0xFF, 3}},
        {"splash_show_video", {1}}, {"splash_show_image", {3}}, {"splash_show_text", {3}},
    };
    for (auto& c : cases)
    {
        std::vector<SValue> args = {SValue_MakeString("no_such_file.ogv")};
        for (double d : c.rest)
            args.push_back(SValue_MakeReal(d));
        SValue r = CallArgs(c.name, args);
        EXPECT_EQ(SValue_AsReal(&r), 0) << c.name;
        SValue_Free(&r);
        EXPECT_EQ(g_pErrorLast, nullptr) << c.name;
    }
    EXPECT_EQ(console.text, "");
    // show_text took its colour and made the display full screen, not in the main window.
    EXPECT_EQ(Interaction_SplashSettings().colour, 0xFF);
    EXPECT_TRUE(Interaction_SplashSettings().fullscreen);
    EXPECT_FALSE(Interaction_SplashSettings().mainWindow);
}

TEST_F(InteractionFunctions, SplashFlagsAreSetAboveZeroAfterRounding)
{
    // 0.5 rounds to 0 and clears the flag, since halves go to the even number; 0.6 rounds to 1 and
    // sets it. -1 shows that the test is "above zero" and not "other than zero".
    struct
    {
        double value;
        bool flag;
    } cases[] = {{0.5, false}, {0.6, true}, {1.5, true}, {-1, false}};
    for (auto& c : cases)
    {
        Call("splash_set_border", nullptr, nullptr, {c.value});
        EXPECT_EQ(Interaction_SplashSettings().border, c.flag) << c.value;
    }
    // The scale is a plain number and is kept unrounded.
    Call("splash_set_scale", nullptr, nullptr, {1.25});
    EXPECT_EQ(Interaction_SplashSettings().scale, 1.25);
    SValue r = CallArgs("splash_set_caption", {SValue_MakeString("Intro")});
    SValue_Free(&r);
    EXPECT_EQ(Interaction_SplashSettings().caption, "Intro");
    // A null string removes the caption altogether, which is not the same as storing an empty one.
    r = CallArgs("splash_set_caption", {SValue_MakeString(nullptr)});
    SValue_Free(&r);
    EXPECT_FALSE(Interaction_SplashSettings().caption.has_value());
}

TEST_F(InteractionFunctions, SetStringsDropsTheTextsNotGiven)
{
    // This is a reference to the live settings, so the checks after each call see what the
    // built-in changed without fetching them again.
    const SHighscoreDisplay& d = Interaction_HighscoreDisplay();
    EXPECT_EQ(d.caption, "Top Ten Players");
    EXPECT_EQ(d.escape, "press <Escape> to close");
    EXPECT_EQ(d.backgroundColour, 0xF0FBFF);
    // A null text does not keep the default: the two texts not given end up without a value.
    SValue r = CallArgs("highscore_set_strings",
                        {SValue_MakeString("Best"), SValue_MakeString(nullptr), SValue_MakeString(nullptr)});
    SValue_Free(&r);
    EXPECT_EQ(d.caption, "Best");
    EXPECT_FALSE(d.nobody.has_value());
    EXPECT_FALSE(d.escape.has_value());
    // 0.4 rounds to 0, so this flag follows the same rule as the splash flags.
    Call("highscore_set_border", nullptr, nullptr, {0.4});
    EXPECT_FALSE(d.border);
}

TEST_F(InteractionFunctions, TheTableThroughTheBuiltIns)
{
    g_RunState.score = 120;
    // The current score is entered under the name "DEFAULT", as the lookup of place 1 below shows.
    EXPECT_EQ(Call("highscore_add_current", nullptr, nullptr, {}), 0);
    // 119.6 is stored as 120 and ties with the entry already there. The earlier entry keeps place
    // 1 and Ann comes second.
    SValue r = CallArgs("highscore_add", {SValue_MakeString("Ann"), SValue_MakeReal(119.6)});
    SValue_Free(&r);
    EXPECT_EQ(Call("highscore_value", nullptr, nullptr, {1}), 120);
    EXPECT_EQ(Call("highscore_value", nullptr, nullptr, {1.6}), 120);  // place 2: Ann, 119.6 rounded
    r = CallArgs("highscore_name", {SValue_MakeReal(1)});
    EXPECT_STREQ(SValue_AsText(&r), "DEFAULT");
    SValue_Free(&r);
    r = CallArgs("highscore_name", {SValue_MakeReal(2)});
    EXPECT_STREQ(SValue_AsText(&r), "Ann");
    SValue_Free(&r);
    // Place 11 is past the end of the table and must give an empty string rather than the number
    // 0.
    r = CallArgs("highscore_name", {SValue_MakeReal(11)});
    EXPECT_TRUE(SValue_IsString(&r));
    EXPECT_STREQ(SValue_AsText(&r), "");
    SValue_Free(&r);

    Call("highscore_clear", nullptr, nullptr, {});
    EXPECT_EQ(Call("highscore_value", nullptr, nullptr, {1}), 0);
    EXPECT_STREQ(Score_GetName(1), "<nobody>");
    // The score is global and the fixture does not restore it.
    g_RunState.score = 0;
}
// draw_highscore on the software renderer, against the same texts drawn one by one.
class DrawHighscore : public gfxtest::TDeviceTest<InteractionFunctions>
{
protected:
    // The drawing state is reset on both sides of the test, so the colour set in it neither
    // depends on earlier tests nor leaks into later ones.
    void SetUpOnDevice() override { Draw_InitDefaults(); }
    void TearDownOnDevice() override { Draw_InitDefaults(); }
};

TEST_F(DrawHighscore, RowsAreATenthOfTheHeightApartWithScoresEndingAtTheRight)
{
    // Names are one to three letters long and the scores have different numbers of digits: place 1
    // is "bb" with 1000, place 3 is "d" with 333. The changing score widths are what test the
    // right alignment.
    for (int32_t n = 1; n <= SCORE_ENTRIES; ++n)
        Score_SetEntry(n, std::string(static_cast<size_t>(n % 3 + 1), static_cast<char>('a' + n)).c_str(), 1000 / n);
    // One entry has no name, to check that its score is still drawn beside a blank.
    Score_SetEntry(4, nullptr, 7);
    Call("draw_set_colour", nullptr, nullptr, {16777215});

    gfxtest::BeginFrame(0xFF000000u);
    // The box is 124 - 20 = 104 high, so a tenth is 10.4, and the rows are expected a whole 10
    // pixels apart. In the same way the right edge 210.4 counts as 210.
    Call("draw_highscore", nullptr, nullptr, {10, 20, 210.4, 124});
    std::vector<uint32_t> drawn = gfxtest::ReadScreen();
    gfxtest::EndFrame();

    gfxtest::BeginFrame(0xFF000000u);
    for (int32_t n = 1; n <= SCORE_ENTRIES; ++n)
    {
        // Row 1 is at y = 20 and row 10 at y = 110.
        const float y = static_cast<float>(20 + 10 * (n - 1));
        const char* name = Score_GetName(n);
        Text_Draw(10, y, name ? name : "", -1, -1);
        const std::string score = std::to_string(Score_GetValue(n));
        // Subtracting the text's width from the right edge makes every score end at x = 210.
        Text_Draw(static_cast<float>(210 - Text_StringWidth(score.c_str(), -1, -1)), y, score.c_str(), -1, -1);
    }
    std::vector<uint32_t> expected = gfxtest::ReadScreen();
    gfxtest::EndFrame();

    // Two blank frames would also be equal, so this first rules out that nothing was drawn.
    EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), 0xFF000000u)) << "something was drawn";
    // Comparing inside EXPECT_TRUE keeps a failure from printing the pixel lists.
    EXPECT_TRUE(drawn == expected) << "the table differs from its rows drawn 10 pixels apart";
}
}  // namespace
