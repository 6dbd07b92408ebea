// Bodies of the "Interaction.." group kept in files of their own: the
// dialogs (Function_Dialog.cpp) and keyboard, mouse, joystick and file
// dialogs (Function_Input.cpp).
#pragma once
#include "builtins/Function_Frame.h"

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
#define INTERACTION_DECLARE_BODY(name) void name(FUNCTION_ARGS);
INTERACTION_INPUT_BODIES(INTERACTION_DECLARE_BODY)
#undef INTERACTION_DECLARE_BODY
