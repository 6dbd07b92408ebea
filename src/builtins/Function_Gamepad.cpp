// The "Gamepad.." group. Pending until the gamepad built-ins land.
#include "builtins/Function_Frame.h"

#define GAMEPAD_FUNCTIONS(X) \
    X(gamepad_is_supported, 0) \
    X(gamepad_get_device_count, 0) \
    X(gamepad_is_connected, 1) \
    X(gamepad_get_description, 1) \
    X(gamepad_get_button_threshold, 1) \
    X(gamepad_set_button_threshold, 2) \
    X(gamepad_get_axis_deadzone, 1) \
    X(gamepad_set_axis_deadzone, 2) \
    X(gamepad_button_count, 1) \
    X(gamepad_button_check, 2) \
    X(gamepad_button_check_pressed, 2) \
    X(gamepad_button_check_released, 2) \
    X(gamepad_button_value, 2) \
    X(gamepad_axis_count, 1) \
    X(gamepad_axis_value, 2) \
    X(gamepad_set_vibration, 3)

GAMEPAD_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitGamepadFunctions()
{
    static const SFunctionEntry table[] = {GAMEPAD_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
