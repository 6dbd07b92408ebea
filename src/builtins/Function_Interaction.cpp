// The "Interaction.." group: dialogs, keyboard, mouse and joystick, splash screens, highscores and messages.
// The dialog and input bodies are in Function_Dialog.cpp and Function_Input.cpp. The splash and show_*
// displays and the highscore dialog have no back end here: their settings are kept and nothing is shown.
#include <cstdio>

#include "builtins/Function_Args.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_InteractionBodies.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/State/State.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Highscore/Highscore.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
// How the splash screen and the highscore dialog are to look.
struct SInteractionState
{
    // Filled by the splash_set_* built-ins and partly overwritten by show_video, show_image and
    // show_text; values stay until something sets them again.
    SSplashSettings splash;
    // Filled by the highscore_set_* built-ins and by highscore_show_ext, which overwrites only
    // some of its fields.
    SHighscoreDisplay highscore;
};
// One instance shared by all the built-ins below; other code reads it through the two const
// accessors.
TLayerState<SInteractionState> g_Interaction(EStateLayer::Builtins, "interaction");

// Copy of the argument's text; absent for a string without text storage.
std::optional<std::string> TextOrNone(const SValue* args, int32_t argc, int32_t i)
{
    // Keeps absent apart from empty: an empty string with text storage gives a present, empty
    // value, while an argument without text gives nullopt. The copy means the setting does not
    // depend on the script value staying alive.
    if (!Arg_HasText(args, argc, i))
        return std::nullopt;
    return std::string(args[i].str);
}

// Rounds before comparing, so 0.2 is off, 1 is on and negative numbers are off. The highscore
// border uses Arg_Bool instead, so the two need not agree on fractions.
bool Flag(const SValue* args, int32_t i)
{
    return Arg_Round(args, i) > 0;
}

// The displays have no back end on this platform: they show nothing and
// report success.
bool Splash_ShowVideo(const char*, bool) { return true; }
// The return value is the contract the Show helpers test: false would make them raise the runtime
// error.
bool Splash_ShowImage(const char*, int32_t) { return true; }
bool Splash_ShowText(const char*, int32_t) { return true; }

// The one path for both splash_show_video and show_video, so the error message and the input
// clearing stay the same for the two. With Splash_ShowVideo returning true, the error branch is
// not taken.
void ShowVideo(const char* file, bool loop)
{
    if (!Splash_ShowVideo(file, loop))
        Code_Error_ShowRuntime("Video file not found (or name too long).", false);
    // Input is cleared after the display returns, so keys or clicks made around it do not reach
    // the script as fresh input.
    IO_Clear();
}

// Shared by splash_show_image and show_image; delay is handed over unchanged, without a range
// check.
void ShowImage(const char* file, int32_t delay)
{
    if (!Splash_ShowImage(file, delay))
        Code_Error_ShowRuntime("Image file not found.", false);
    IO_Clear();
}

// Shared by splash_show_text and show_text, with the same order as the other two: display, error
// on failure, then clearing of input.
void ShowText(const char* file, int32_t delay)
{
    if (!Splash_ShowText(file, delay))
        Code_Error_ShowRuntime("Text file not found.", false);
    IO_Clear();
}

// Keeps the two flags opposite: fullscreen on means not in the main window, and off means inside
// it. The splash_set_* calls change each flag alone, so a script can reach other combinations
// through them.
void SetShownFullscreen(bool full)
{
    g_Interaction.splash.fullscreen = full;
    g_Interaction.splash.mainWindow = !full;
}
}  // namespace

// Returns a reference to the live settings, not a copy, so a caller that holds on to it sees later
// changes by scripts.
const SSplashSettings& Interaction_SplashSettings()
{
    return g_Interaction.splash;
}

// Also a live reference; the optional texts in it may be absent, which a reader has to check
// before use.
const SHighscoreDisplay& Interaction_HighscoreDisplay()
{
    return g_Interaction.highscore;
}

// An argument without text removes the caption instead of storing an empty one.
static void F_SplashSetCaption(FUNCTION_ARGS) { g_Interaction.splash.caption = TextOrNone(args, argc, 0); }
// Leaves mainWindow alone, unlike SetShownFullscreen.
static void F_SplashSetFullscreen(FUNCTION_ARGS) { g_Interaction.splash.fullscreen = Flag(args, 0); }
static void F_SplashSetBorder(FUNCTION_ARGS) { g_Interaction.splash.border = Flag(args, 0); }
// Width and height are stored as rounded, with no lower limit, so zero and negative sizes are kept
// too.
static void F_SplashSetSize(FUNCTION_ARGS)
{
    g_Interaction.splash.width = Arg_Round(args, 0);
    g_Interaction.splash.height = Arg_Round(args, 1);
}
static void F_SplashSetAdapt(FUNCTION_ARGS) { g_Interaction.splash.adapt = Flag(args, 0); }
static void F_SplashSetTop(FUNCTION_ARGS) { g_Interaction.splash.top = Flag(args, 0); }
static void F_SplashSetColor(FUNCTION_ARGS) { g_Interaction.splash.colour = Arg_Round(args, 0); }
static void F_SplashSetMain(FUNCTION_ARGS) { g_Interaction.splash.mainWindow = Flag(args, 0); }
// The only splash setting kept as a real; rounding it would lose scales such as 0.5.
static void F_SplashSetScale(FUNCTION_ARGS) { g_Interaction.splash.scale = Arg_Real(args, 0); }
static void F_SplashSetCursor(FUNCTION_ARGS) { g_Interaction.splash.cursor = Flag(args, 0); }
static void F_SplashSetInterrupt(FUNCTION_ARGS) { g_Interaction.splash.interrupt = Flag(args, 0); }
static void F_SplashSetStopKey(FUNCTION_ARGS) { g_Interaction.splash.stopKey = Flag(args, 0); }
static void F_SplashSetStopMouse(FUNCTION_ARGS) { g_Interaction.splash.stopMouse = Flag(args, 0); }
// Uses whatever splash settings are in force; only the file and the loop flag come from the call.
static void F_SplashShowVideo(FUNCTION_ARGS) { ShowVideo(Arg_Text(args, argc, 0), Flag(args, 1)); }
static void F_SplashShowImage(FUNCTION_ARGS) { ShowImage(Arg_Text(args, argc, 0), Arg_Round(args, 1)); }
static void F_SplashShowText(FUNCTION_ARGS) { ShowText(Arg_Text(args, argc, 0), Arg_Round(args, 1)); }
// Argument 1 is the fullscreen flag and argument 2 the loop flag. The window flags are written
// before the display is called and are not restored afterwards, so a later splash_show_* call
// finds them changed.
static void F_ShowVideo(FUNCTION_ARGS)
{
    SetShownFullscreen(Flag(args, 1));
    ShowVideo(Arg_Text(args, argc, 0), Flag(args, 2));
}
static void F_ShowImage(FUNCTION_ARGS)
{
    // Has to come before ShowImage, since the display takes only file and delay and the rest lives
    // in the shared settings.
    SetShownFullscreen(Flag(args, 1));
    ShowImage(Arg_Text(args, argc, 0), Arg_Round(args, 2));
}
static void F_ShowText(FUNCTION_ARGS)
{
    SetShownFullscreen(Flag(args, 1));
    // The colour given here replaces the one from splash_set_color and stays in force after the
    // call.
    g_Interaction.splash.colour = Arg_Round(args, 2);
    ShowText(Arg_Text(args, argc, 0), Arg_Round(args, 3));
}

// The rounded argument goes to Score_Show unchecked; the look comes from the settings stored
// earlier.
static void F_HighscoreShow(FUNCTION_ARGS)
{
    Score_Show(Arg_Round(args, 0));
    IO_Clear();
}
static void F_HighscoreSetBackground(FUNCTION_ARGS) { g_Interaction.highscore.background = Arg_Round(args, 0); }
static void F_HighscoreSetBorder(FUNCTION_ARGS) { g_Interaction.highscore.border = Arg_Bool(args, 0); }
static void F_HighscoreSetFont(FUNCTION_ARGS)
{
    // Name and size are kept for readers of Interaction_HighscoreDisplay; the console line after
    // them is printed on each call.
    g_Interaction.highscore.fontName = Arg_Text(args, argc, 0);
    g_Interaction.highscore.fontSize = Arg_Round(args, 1);
    DebugConsole->Output("Function F_HighscoreSetFont has no implementation.\n\n");
}
static void F_HighscoreSetStrings(FUNCTION_ARGS)
{
    // Each of the three texts is judged on its own, so one without text becomes absent while the
    // other two are still stored.
    g_Interaction.highscore.caption = TextOrNone(args, argc, 0);
    g_Interaction.highscore.nobody = TextOrNone(args, argc, 1);
    g_Interaction.highscore.escape = TextOrNone(args, argc, 2);
}
static void F_HighscoreSetColors(FUNCTION_ARGS)
{
    g_Interaction.highscore.backgroundColour = Arg_Round(args, 0);
    g_Interaction.highscore.newColour = Arg_Round(args, 1);
    g_Interaction.highscore.otherColour = Arg_Round(args, 2);
}
// Stores the look from arguments 1 to 6, then shows. Background colour and the three texts are not
// among the arguments, so they keep what highscore_set_colors and highscore_set_strings last gave
// them.
static void F_HighscoreShowExt(FUNCTION_ARGS)
{
    g_Interaction.highscore.background = Arg_Round(args, 1);
    g_Interaction.highscore.border = Arg_Bool(args, 2);
    g_Interaction.highscore.newColour = Arg_Round(args, 3);
    g_Interaction.highscore.otherColour = Arg_Round(args, 4);
    g_Interaction.highscore.fontName = Arg_Text(args, argc, 5);
    g_Interaction.highscore.fontSize = Arg_Round(args, 6);
    // Argument 0 is used last on purpose: the settings have to be in place before the table is
    // shown.
    Score_Show(Arg_Round(args, 0));
    IO_Clear();
}
static void F_HighscoreClear(FUNCTION_ARGS) { Score_Clear(); }
static void F_HighscoreAdd(FUNCTION_ARGS)
{
    // A name that is not a string is passed as a null pointer, not converted to text.
    Score_Add(Arg_IsString(args, argc, 0) ? args[0].str : nullptr, Arg_Round(args, 1));
}
static void F_HighscoreAddCurrent(FUNCTION_ARGS)
{
    // Takes the score of the running game and the fixed name DEFAULT, then clears input as the
    // showing calls do, though highscore_add does not.
    Score_Add("DEFAULT", g_RunState.score);
    IO_Clear();
}
static void F_HighscoreValue(FUNCTION_ARGS) { Result_Real(result, Score_GetValue(Arg_Round(args, 0))); }
// The place is rounded and handed over without a range check here; F_DrawHighscore counts places
// from 1 to SCORE_ENTRIES.
static void F_HighscoreName(FUNCTION_ARGS) { Result_String(result, Score_GetName(Arg_Round(args, 0))); }

// Names from the left edge, scores ending at the right, ten rows down.
static void F_DrawHighscore(FUNCTION_ARGS)
{
    const int32_t x = Real_RoundToInt32(Arg_Real(args, 0));
    int32_t y = Real_RoundToInt32(Arg_Real(args, 1));
    // Rounded from the difference of the unrounded edges, not from the rounded ones: with edges
    // 10.4 and 200.4, x is 10 and width is 190.
    const int32_t width = Real_RoundToInt32(Arg_Real(args, 2) - Arg_Real(args, 0));
    // A tenth of the box height, rounded once. From 100 to 300 the step is 20; a height of 204
    // gives 20.4 and so also 20, leaving the last few pixels unused.
    const int32_t step = Real_RoundToInt32((Arg_Real(args, 3) - Arg_Real(args, 1)) / 10.0);
    for (int32_t place = 1; place <= SCORE_ENTRIES; ++place)
    {
        const char* name = Score_GetName(place);
        // A place may have a null name, which is drawn as empty text so that its score still
        // appears on the right row.
        Text_Draw(static_cast<float>(x), static_cast<float>(y), name ? name : "", -1, -1);
        // Large enough for any 32-bit number, which needs at most 11 characters and the
        // terminator.
        char score[32];
        std::snprintf(score, sizeof score, "%d", Score_GetValue(place));
        // Measured with the same two -1 settings that the draw below uses; different values could
        // make the width disagree with what is drawn.
        const int32_t scoreWidth = Text_StringWidth(score, -1, -1);
        // Start of the score is the right edge less its width: with x 10, width 190 and a score 40
        // wide it starts at 160 and ends at 200, given left-aligned text.
        Text_Draw(static_cast<float>(x + width - scoreWidth), static_cast<float>(y), score, -1, -1);
        // Adds the already rounded step, so the rows stay evenly spaced.
        y += step;
    }
}

// Styling, menus and pickers with nothing behind them: a console line and a fixed result.
#define INTERACTION_STUB(body, line, value, clear) \
    static void body(FUNCTION_ARGS)               \
    {                                             \
        DebugConsole->Output(line);               \
        Result_Real(result, value);               \
        if (clear)                                \
            IO_Clear();                           \
    }
// The third value is what the script gets back and the fourth tells whether input is cleared. This
// one reports 1, while the other stubs report 0. Clearing is on for calls that would have opened a
// window, such as menus and the colour picker, and off for those that only set a style.
INTERACTION_STUB(F_ShowMessageExt, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1, true)
INTERACTION_STUB(F_MessageBackground, "message_background(back) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageButton, "message_button(spr) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageTextFont, "message_text_font(name,size,color,style) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageButtonFont, "message_button_font(name,size,color,style) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageInputFont, "message_input_font(name,size,color,style) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageAlpha, "message_alpha(alpha) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageMouseColor, "message_mouse_color(col) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageInputColor, "message_input_color(col) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessagePosition, "message_position(x,y) not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageSize, "message_size(w,h)not impleneted\n", 0, false)
INTERACTION_STUB(F_MessageCaption, "message_caption(show,str) not impleneted\n", 0, false)
INTERACTION_STUB(F_ShowMenu, "show_menu(str,default) not implemented.\n", 0, true)
INTERACTION_STUB(F_ShowMenuPos, "show_menu_pos(X,Y,str,default) not implemented.\n", 0, true)
INTERACTION_STUB(F_GetColor, "get_color(def) is not implemented\n", 0, true)
INTERACTION_STUB(F_ShowInfo, "show_info(str) not supported\n", 0, true)
INTERACTION_STUB(F_LoadInfo, "load_info(str) not supported\n", 0, false)
#undef INTERACTION_STUB

static void F_GetDirectory(FUNCTION_ARGS)
{
    DebugConsole->Output("get_directory(dname) not implemented.\n");
    // Written by hand instead of with INTERACTION_STUB because the result has to be a string, and
    // the macro can only give a real.
    Result_String(result, "");
    IO_Clear();
}
static void F_GetDirectoryAlt(FUNCTION_ARGS)
{
    DebugConsole->Output("get_directory_alt(capt,root) not implemented.\n");
    // An empty string, the same answer the file dialogs give when nothing is chosen.
    Result_String(result, "");
    IO_Clear();
}

namespace
{
// Ties each script name to its body. The static bodies above must be defined before this table,
// and the rest come from Function_InteractionBodies.h. The 2 and 4 beside the filename dialogs
// match the counts FileDialogArgs demands; if one side changes alone, those calls return an empty
// string without opening a dialog.
const SFunctionEntry g_InteractionFunctions[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_error", F_ShowError, 2},
    {"get_string", F_GetString, 2},
    {"get_integer", F_GetInteger, 2},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_integer_async", F_GetIntegerAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"mouse_clear", F_MouseClear, 1},
    {"mouse_wait", F_MouseWait, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickXpos, 1},
    {"joystick_ypos", F_JoystickYpos, 1},
    {"joystick_zpos", F_JoystickZpos, 1},
    {"joystick_rpos", F_JoystickRpos, 1},
    {"joystick_upos", F_JoystickUpos, 1},
    {"joystick_vpos", F_JoystickVpos, 1},
    {"joystick_pov", F_JoystickPov, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1},
    {"splash_set_border", F_SplashSetBorder, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashSetAdapt, 1},
    {"splash_set_top", F_SplashSetTop, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_main", F_SplashSetMain, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashSetCursor, 1},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1},
    {"splash_set_stop_key", F_SplashSetStopKey, 1},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1},
    {"splash_show_video", F_SplashShowVideo, 2},
    {"splash_show_image", F_SplashShowImage, 2},
    {"splash_show_text", F_SplashShowText, 2},
    {"show_video", F_ShowVideo, 3},
    {"show_image", F_ShowImage, 3},
    {"show_text", F_ShowText, 4},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"show_message_ext", F_ShowMessageExt, 4},
    {"message_background", F_MessageBackground, 1},
    {"message_button", F_MessageButton, 1},
    {"message_text_font", F_MessageTextFont, 4},
    {"message_button_font", F_MessageButtonFont, 4},
    {"message_input_font", F_MessageInputFont, 4},
    {"message_alpha", F_MessageAlpha, 1},
    {"message_mouse_color", F_MessageMouseColor, 1},
    {"message_input_color", F_MessageInputColor, 1},
    {"message_position", F_MessagePosition, 2},
    {"message_size", F_MessageSize, 2},
    {"message_caption", F_MessageCaption, 2},
    {"show_menu", F_ShowMenu, 2},
    {"show_menu_pos", F_ShowMenuPos, 4},
    {"get_color", F_GetColor, 1},
    {"get_directory", F_GetDirectory, 1},
    {"get_directory_alt", F_GetDirectoryAlt, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
};
}  // namespace

// Sets the window caption and then registers the group's table.
void InitInteractionFunctions()
{
    // The display name is asked for only when a game header is loaded; otherwise the pointer stays
    // null and the default caption is used.
    const char* name = GameHeader_Loaded() ? GameHeader_DisplayName() : nullptr;
    // The null test has to come before the dereference; an empty name is treated like a missing
    // one.
    Window_SetCaption(name && *name ? name : "Tessary");
    // The table is a constant with static storage, so it outlives this call and its entries stay
    // valid for the whole run.
    Function_AddTable(g_InteractionFunctions);
}
