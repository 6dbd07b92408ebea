// Bodies of the "Interaction.." group kept in files of their own: the
// dialogs (Function_Dialog.cpp) and keyboard, mouse, joystick and file
// dialogs (Function_Input.cpp).
#pragma once
#include <optional>
#include <string>

#include "builtins/Function_Frame.h"

// Each X(name) entry is expanded by whatever macro is passed in, so one list can serve several
// uses. A name added here gets its prototype from the expansion below, and its body must be
// defined with the same FUNCTION_ARGS parameters. Every line except the last has to end in a
// backslash, or the list is cut short there.
#define INTERACTION_INPUT_BODIES(X)                                                                        \
    X(F_ShowMessage) X(F_ShowQuestion) X(F_ShowError) X(F_GetString) X(F_GetInteger) X(F_ShowMessageAsync) \
    X(F_ShowQuestionAsync) X(F_GetStringAsync) X(F_GetIntegerAsync) X(F_GetLoginAsync) X(F_KeyboardCheck) \
    X(F_KeyboardCheckPressed) X(F_KeyboardCheckReleased) X(F_KeyboardCheckDirect) X(F_KeyboardGetNumlock) \
    X(F_KeyboardSetNumlock) X(F_KeyboardKeyPress) X(F_KeyboardKeyRelease) X(F_KeyboardSetMap)              \
    X(F_KeyboardGetMap) X(F_KeyboardUnsetMap) X(F_KeyboardClear) X(F_KeyboardWait) X(F_IoClear)            \
    X(F_IoHandle) X(F_MouseCheckButton) X(F_MouseCheckButtonPressed) X(F_MouseCheckButtonReleased)         \
    X(F_MouseWheelUp) X(F_MouseWheelDown) X(F_MouseClear) X(F_MouseWait) X(F_DeviceMouseDbclickEnable)     \
    X(F_JoystickExists) X(F_JoystickName) X(F_JoystickAxes) X(F_JoystickButtons) X(F_JoystickHasPov)       \
    X(F_JoystickCheckButton) X(F_JoystickXpos) X(F_JoystickYpos) X(F_JoystickZpos) X(F_JoystickRpos)       \
    X(F_JoystickUpos) X(F_JoystickVpos) X(F_JoystickPov) X(F_JoystickDirection) X(F_GetOpenFilename)       \
    X(F_GetSaveFilename) X(F_GetOpenFilenameExt) X(F_GetSaveFilenameExt)
// The semicolon belongs to the macro because the list separates its entries by spaces only:
// X(F_IoClear) turns into "void F_IoClear(FUNCTION_ARGS);".
#define INTERACTION_DECLARE_BODY(name) void name(FUNCTION_ARGS);
INTERACTION_INPUT_BODIES(INTERACTION_DECLARE_BODY)
#undef INTERACTION_DECLARE_BODY

// The splash and show_* settings; nothing on this platform reads them back.
struct SSplashSettings
{
    // Empty until a caption is given, which keeps "no caption" distinct from a caption that is an
    // empty text.
    std::optional<std::string> caption;
    bool fullscreen = false;
    bool mainWindow = false;
    bool border = false;
    bool top = false;
    bool interrupt = false;
    bool cursor = false;
    bool adapt = false;
    bool stopKey = false;
    bool stopMouse = false;
    int32_t width = 0;
    int32_t height = 0;
    double scale = 0.0;
    int32_t colour = 0;
};

// How the highscore dialog would look; nothing on this platform draws it.
struct SHighscoreDisplay
{
    int32_t background = -1;
    bool border = true;
    int32_t backgroundColour = 0xF0FBFF;
    int32_t newColour = 0x0000FF;
    int32_t otherColour = 0;
    std::string fontName = "Times New Roman";
    int32_t fontSize = 12;
    // These three texts start out filled, unlike the splash caption, but can still be emptied to
    // mean no text at all.
    std::optional<std::string> caption = "Top Ten Players";
    std::optional<std::string> nobody = "<nobody>";
    std::optional<std::string> escape = "press <Escape> to close";
};

// Both accessors return const references, so a caller can read the settings but not change them
// through the result.
const SSplashSettings& Interaction_SplashSettings();
const SHighscoreDisplay& Interaction_HighscoreDisplay();
