// The "Interaction.." group: dialogs, keyboard, mouse and joystick, splash screens, highscores and messages.
// Pending until the interaction built-ins land.
#include "builtins/Function_Frame.h"

#define INTERACTION_FUNCTIONS(X) \
    X(show_message, 1) \
    X(show_question, 1) \
    X(show_error, 2) \
    X(get_string, 2) \
    X(get_integer, 2) \
    X(show_message_async, 1) \
    X(show_question_async, 1) \
    X(get_string_async, 2) \
    X(get_integer_async, 2) \
    X(get_login_async, 2) \
    X(keyboard_check, 1) \
    X(keyboard_check_pressed, 1) \
    X(keyboard_check_released, 1) \
    X(keyboard_check_direct, 1) \
    X(keyboard_get_numlock, 0) \
    X(keyboard_set_numlock, 1) \
    X(keyboard_key_press, 1) \
    X(keyboard_key_release, 1) \
    X(keyboard_set_map, 2) \
    X(keyboard_get_map, 1) \
    X(keyboard_unset_map, 0) \
    X(keyboard_clear, 1) \
    X(keyboard_wait, 0) \
    X(io_clear, 0) \
    X(io_handle, 0) \
    X(mouse_check_button, 1) \
    X(mouse_check_button_pressed, 1) \
    X(mouse_check_button_released, 1) \
    X(mouse_wheel_up, 0) \
    X(mouse_wheel_down, 0) \
    X(mouse_clear, 1) \
    X(mouse_wait, 0) \
    X(device_mouse_dbclick_enable, 0) \
    X(joystick_exists, 1) \
    X(joystick_name, 1) \
    X(joystick_axes, 1) \
    X(joystick_buttons, 1) \
    X(joystick_has_pov, 1) \
    X(joystick_check_button, 2) \
    X(joystick_xpos, 1) \
    X(joystick_ypos, 1) \
    X(joystick_zpos, 1) \
    X(joystick_rpos, 1) \
    X(joystick_upos, 1) \
    X(joystick_vpos, 1) \
    X(joystick_pov, 1) \
    X(joystick_direction, 1) \
    X(get_open_filename, 2) \
    X(get_save_filename, 2) \
    X(get_open_filename_ext, 4) \
    X(get_save_filename_ext, 4) \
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

INTERACTION_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitInteractionFunctions()
{
    static const SFunctionEntry table[] = {INTERACTION_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
