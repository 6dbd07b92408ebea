// The "Interaction.." group: dialogs, keyboard, mouse and joystick, splash screens, highscores and messages.
// The dialog and input bodies are in Function_Dialog.cpp and Function_Input.cpp; the rest are pending until
// their built-ins land.
#include "builtins/Function_Frame.h"
#include "builtins/Function_InteractionBodies.h"

#define INTERACTION_PENDING_FUNCTIONS(X) \
    X(splash_set_caption, 1) \
    X(splash_set_fullscreen, 1) \
    X(splash_set_border, 1) \
    X(splash_set_size, 2) \
    X(splash_set_adapt, 1) \
    X(splash_set_top, 1) \
    X(splash_set_color, 1) \
    X(splash_set_main, 1) \
    X(splash_set_scale, 1) \
    X(splash_set_cursor, 1) \
    X(splash_set_interrupt, 1) \
    X(splash_set_stop_key, 1) \
    X(splash_set_stop_mouse, 1) \
    X(splash_show_video, 2) \
    X(splash_show_image, 2) \
    X(splash_show_text, 2) \
    X(show_video, 3) \
    X(show_image, 3) \
    X(show_text, 4) \
    X(highscore_show, 1) \
    X(highscore_set_background, 1) \
    X(highscore_set_border, 1) \
    X(highscore_set_font, 3) \
    X(highscore_set_strings, 3) \
    X(highscore_set_colors, 3) \
    X(highscore_show_ext, 7) \
    X(highscore_clear, 0) \
    X(highscore_add, 2) \
    X(highscore_add_current, 0) \
    X(highscore_value, 1) \
    X(highscore_name, 1) \
    X(draw_highscore, 4) \
    X(show_message_ext, 4) \
    X(message_background, 1) \
    X(message_button, 1) \
    X(message_text_font, 4) \
    X(message_button_font, 4) \
    X(message_input_font, 4) \
    X(message_alpha, 1) \
    X(message_mouse_color, 1) \
    X(message_input_color, 1) \
    X(message_position, 2) \
    X(message_size, 2) \
    X(message_caption, 2) \
    X(show_menu, 2) \
    X(show_menu_pos, 4) \
    X(get_color, 1) \
    X(get_directory, 1) \
    X(get_directory_alt, 2) \
    X(show_info, 0) \
    X(load_info, 1)

INTERACTION_PENDING_FUNCTIONS(FUNCTION_PENDING_BODY)

namespace
{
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
    {"splash_set_caption", F_Pending_splash_set_caption, 1},
    {"splash_set_fullscreen", F_Pending_splash_set_fullscreen, 1},
    {"splash_set_border", F_Pending_splash_set_border, 1},
    {"splash_set_size", F_Pending_splash_set_size, 2},
    {"splash_set_adapt", F_Pending_splash_set_adapt, 1},
    {"splash_set_top", F_Pending_splash_set_top, 1},
    {"splash_set_color", F_Pending_splash_set_color, 1},
    {"splash_set_main", F_Pending_splash_set_main, 1},
    {"splash_set_scale", F_Pending_splash_set_scale, 1},
    {"splash_set_cursor", F_Pending_splash_set_cursor, 1},
    {"splash_set_interrupt", F_Pending_splash_set_interrupt, 1},
    {"splash_set_stop_key", F_Pending_splash_set_stop_key, 1},
    {"splash_set_stop_mouse", F_Pending_splash_set_stop_mouse, 1},
    {"splash_show_video", F_Pending_splash_show_video, 2},
    {"splash_show_image", F_Pending_splash_show_image, 2},
    {"splash_show_text", F_Pending_splash_show_text, 2},
    {"show_video", F_Pending_show_video, 3},
    {"show_image", F_Pending_show_image, 3},
    {"show_text", F_Pending_show_text, 4},
    {"highscore_show", F_Pending_highscore_show, 1},
    {"highscore_set_background", F_Pending_highscore_set_background, 1},
    {"highscore_set_border", F_Pending_highscore_set_border, 1},
    {"highscore_set_font", F_Pending_highscore_set_font, 3},
    {"highscore_set_strings", F_Pending_highscore_set_strings, 3},
    {"highscore_set_colors", F_Pending_highscore_set_colors, 3},
    {"highscore_show_ext", F_Pending_highscore_show_ext, 7},
    {"highscore_clear", F_Pending_highscore_clear, 0},
    {"highscore_add", F_Pending_highscore_add, 2},
    {"highscore_add_current", F_Pending_highscore_add_current, 0},
    {"highscore_value", F_Pending_highscore_value, 1},
    {"highscore_name", F_Pending_highscore_name, 1},
    {"draw_highscore", F_Pending_draw_highscore, 4},
    {"show_message_ext", F_Pending_show_message_ext, 4},
    {"message_background", F_Pending_message_background, 1},
    {"message_button", F_Pending_message_button, 1},
    {"message_text_font", F_Pending_message_text_font, 4},
    {"message_button_font", F_Pending_message_button_font, 4},
    {"message_input_font", F_Pending_message_input_font, 4},
    {"message_alpha", F_Pending_message_alpha, 1},
    {"message_mouse_color", F_Pending_message_mouse_color, 1},
    {"message_input_color", F_Pending_message_input_color, 1},
    {"message_position", F_Pending_message_position, 2},
    {"message_size", F_Pending_message_size, 2},
    {"message_caption", F_Pending_message_caption, 2},
    {"show_menu", F_Pending_show_menu, 2},
    {"show_menu_pos", F_Pending_show_menu_pos, 4},
    {"get_color", F_Pending_get_color, 1},
    {"get_directory", F_Pending_get_directory, 1},
    {"get_directory_alt", F_Pending_get_directory_alt, 2},
    {"show_info", F_Pending_show_info, 0},
    {"load_info", F_Pending_load_info, 1},
};
}  // namespace

void InitInteractionFunctions()
{
    Function_AddTable(g_InteractionFunctions);
}
