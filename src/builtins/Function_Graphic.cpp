// The "Graphic.." group: display and window, drawing state and primitives, sprites, backgrounds, surfaces,
// textures, text and tiles. Pending until the drawing built-ins land.
#include "builtins/Function_Frame.h"
#include "builtins/Builtins.h"

#define GRAPHIC_FUNCTIONS(X) \
    X(display_get_width, 0) \
    X(display_get_height, 0) \
    X(display_get_colordepth, 0) \
    X(display_get_frequency, 0) \
    X(display_get_orientation, 0) \
    X(display_set_size, 2) \
    X(display_set_colordepth, 1) \
    X(display_set_frequency, 1) \
    X(display_set_all, 4) \
    X(display_test_all, 4) \
    X(display_reset, 2) \
    X(display_mouse_get_x, 0) \
    X(display_mouse_get_y, 0) \
    X(display_mouse_set, 2) \
    X(window_set_fullscreen, 1) \
    X(window_get_fullscreen, 0) \
    X(window_set_caption, 1) \
    X(window_get_caption, 0) \
    X(window_set_cursor, 1) \
    X(window_get_cursor, 0) \
    X(window_set_colour, 1) \
    X(window_set_color, 1) \
    X(window_get_colour, 0) \
    X(window_get_color, 0) \
    X(window_set_position, 2) \
    X(window_set_size, 2) \
    X(window_set_rectangle, 4) \
    X(window_center, 0) \
    X(window_get_x, 0) \
    X(window_get_y, 0) \
    X(window_get_width, 0) \
    X(window_get_height, 0) \
    X(window_mouse_get_x, 0) \
    X(window_mouse_get_y, 0) \
    X(window_mouse_set, 2) \
    X(window_view_mouse_get_x, 1) \
    X(window_view_mouse_get_y, 1) \
    X(window_views_mouse_get_x, 0) \
    X(window_views_mouse_get_y, 0) \
    X(window_get_visible, 0) \
    X(draw_set_colour, 1) \
    X(draw_set_color, 1) \
    X(draw_set_alpha, 1) \
    X(draw_get_colour, 0) \
    X(draw_get_color, 0) \
    X(draw_get_alpha, 0) \
    X(make_colour, 3) \
    X(make_color, 3) \
    X(make_colour_rgb, 3) \
    X(make_color_rgb, 3) \
    X(make_colour_hsv, 3) \
    X(make_color_hsv, 3) \
    X(colour_get_red, 1) \
    X(color_get_red, 1) \
    X(colour_get_green, 1) \
    X(color_get_green, 1) \
    X(colour_get_blue, 1) \
    X(color_get_blue, 1) \
    X(colour_get_hue, 1) \
    X(color_get_hue, 1) \
    X(colour_get_saturation, 1) \
    X(color_get_saturation, 1) \
    X(colour_get_value, 1) \
    X(color_get_value, 1) \
    X(merge_colour, 3) \
    X(merge_color, 3) \
    X(draw_set_blend_mode, 1) \
    X(draw_set_blend_mode_ext, 2) \
    X(draw_set_color_write_enable, 4) \
    X(draw_set_alpha_test, 1) \
    X(draw_get_alpha_test, 0) \
    X(draw_set_alpha_test_ref_value, 1) \
    X(draw_get_alpha_test_ref_value, 0) \
    X(draw_enable_drawevent, 1) \
    X(shader_enable_corner_id, 1) \
    X(draw_clear, 1) \
    X(draw_clear_alpha, 2) \
    X(draw_point, 2) \
    X(draw_line, 4) \
    X(draw_line_width, 5) \
    X(draw_rectangle, 5) \
    X(draw_roundrect, 5) \
    X(draw_triangle, 7) \
    X(draw_circle, 4) \
    X(draw_ellipse, 5) \
    X(draw_arrow, 5) \
    X(draw_button, 5) \
    X(draw_healthbar, 11) \
    X(draw_path, 4) \
    X(draw_point_colour, 3) \
    X(draw_point_color, 3) \
    X(draw_line_colour, 6) \
    X(draw_line_color, 6) \
    X(draw_line_width_colour, 7) \
    X(draw_line_width_color, 7) \
    X(draw_rectangle_colour, 9) \
    X(draw_rectangle_color, 9) \
    X(draw_roundrect_colour, 7) \
    X(draw_roundrect_color, 7) \
    X(draw_triangle_colour, 10) \
    X(draw_triangle_color, 10) \
    X(draw_circle_colour, 6) \
    X(draw_circle_color, 6) \
    X(draw_ellipse_colour, 7) \
    X(draw_ellipse_color, 7) \
    X(draw_set_circle_precision, 1) \
    X(draw_primitive_begin, 1) \
    X(draw_primitive_begin_texture, 2) \
    X(draw_vertex, 2) \
    X(draw_vertex_colour, 4) \
    X(draw_vertex_color, 4) \
    X(draw_vertex_texture, 4) \
    X(draw_vertex_texture_color, 6) \
    X(draw_primitive_end, 0) \
    X(draw_getpixel_ext, 2) \
    X(draw_getpixel, 2) \
    X(screen_save, 1) \
    X(screen_save_part, 5) \
    X(draw_self, 0) \
    X(draw_sprite, 4) \
    X(draw_sprite_ext, 9) \
    X(draw_sprite_part, 8) \
    X(draw_sprite_part_ext, 12) \
    X(draw_sprite_general, 16) \
    X(draw_sprite_stretched, 6) \
    X(draw_sprite_stretched_ext, 8) \
    X(draw_sprite_tiled, 4) \
    X(draw_sprite_tiled_ext, 8) \
    X(draw_sprite_pos, 11) \
    X(draw_background, 3) \
    X(draw_background_ext, 8) \
    X(draw_background_part, 7) \
    X(draw_background_part_ext, 11) \
    X(draw_background_general, 15) \
    X(draw_background_stretched, 5) \
    X(draw_background_stretched_ext, 7) \
    X(draw_background_tiled, 3) \
    X(draw_background_tiled_ext, 7) \
    X(sprite_get_texture, 2) \
    X(background_get_texture, 1) \
    X(font_get_texture, 1) \
    X(sprite_get_uvs, 2) \
    X(background_get_uvs, 2) \
    X(font_get_uvs, 2) \
    X(texture_exists, 1) \
    X(texture_get_width, 1) \
    X(texture_get_height, 1) \
    X(texture_set_interpolation, 1) \
    X(texture_set_interpolation_ext, 2) \
    X(texture_set_blending, 1) \
    X(texture_set_repeat, 1) \
    X(texture_set_repeat_ext, 2) \
    X(texture_preload, 1) \
    X(texture_set_priority, 2) \
    X(surface_create, 2) \
    X(surface_exists, 1) \
    X(surface_free, 1) \
    X(surface_get_width, 1) \
    X(surface_get_height, 1) \
    X(surface_get_texture, 1) \
    X(surface_set_target, 1) \
    X(surface_set_target_ext, 2) \
    X(surface_reset_target, 0) \
    X(draw_surface, 3) \
    X(draw_surface_ext, 8) \
    X(draw_surface_part, 7) \
    X(draw_surface_part_ext, 11) \
    X(draw_surface_general, 15) \
    X(draw_surface_stretched, 5) \
    X(draw_surface_stretched_ext, 7) \
    X(draw_surface_tiled, 3) \
    X(draw_surface_tiled_ext, 7) \
    X(surface_getpixel_ext, 3) \
    X(surface_getpixel, 3) \
    X(surface_save, 2) \
    X(surface_save_part, 6) \
    X(surface_copy, 4) \
    X(surface_copy_part, 8) \
    X(draw_set_font, 1) \
    X(draw_set_halign, 1) \
    X(draw_set_valign, 1) \
    X(string_width, 1) \
    X(string_height, 1) \
    X(string_width_ext, 3) \
    X(string_height_ext, 3) \
    X(draw_text, 3) \
    X(draw_text_ext, 5) \
    X(draw_text_transformed, 6) \
    X(draw_text_ext_transformed, 8) \
    X(draw_text_colour, 8) \
    X(draw_text_color, 8) \
    X(draw_text_transformed_colour, 11) \
    X(draw_text_transformed_color, 11) \
    X(draw_text_ext_colour, 10) \
    X(draw_text_ext_color, 10) \
    X(draw_text_ext_transformed_colour, 13) \
    X(draw_text_ext_transformed_color, 13) \
    X(tile_add, 8) \
    X(tile_delete, 1) \
    X(tile_exists, 1) \
    X(tile_delete_at, 3) \
    X(tile_find, 3) \
    X(tile_layer_find, 3) \
    X(tile_layer_hide, 1) \
    X(tile_layer_show, 1) \
    X(tile_layer_delete, 1) \
    X(tile_layer_shift, 3) \
    X(tile_layer_delete_at, 3) \
    X(tile_layer_depth, 2) \
    X(tile_get_x, 1) \
    X(tile_get_y, 1) \
    X(tile_get_left, 1) \
    X(tile_get_top, 1) \
    X(tile_get_width, 1) \
    X(tile_get_height, 1) \
    X(tile_get_depth, 1) \
    X(tile_get_visible, 1) \
    X(tile_get_xscale, 1) \
    X(tile_get_yscale, 1) \
    X(tile_get_blend, 1) \
    X(tile_get_alpha, 1) \
    X(tile_get_background, 1) \
    X(tile_set_position, 3) \
    X(tile_set_visible, 2) \
    X(tile_set_background, 2) \
    X(tile_set_region, 5) \
    X(tile_set_depth, 2) \
    X(tile_set_scale, 3) \
    X(tile_set_blend, 2) \
    X(tile_set_alpha, 2) \
    X(window_set_visible, 1) \
    X(window_set_showborder, 1) \
    X(window_set_showicons, 1) \
    X(window_set_stayontop, 1) \
    X(window_set_sizeable, 1) \
    X(window_default, 0) \
    X(window_view_mouse_set, 3) \
    X(window_views_mouse_set, 2) \
    X(window_get_showborder, 0) \
    X(window_get_showicons, 0) \
    X(window_get_stayontop, 0) \
    X(window_get_sizeable, 0)

GRAPHIC_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitGraphicFunctions()
{
    static const SFunctionEntry table[] = {GRAPHIC_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}

// ---- direct entries of compiled game code; pending with the drawing state ----

void Compiled_DrawSetColour(int32_t)
{
    Function_Pending("draw_set_colour");
}
void Compiled_DrawSetAlpha(float)
{
    Function_Pending("draw_set_alpha");
}
void Compiled_DrawSetFont(int32_t)
{
    Function_Pending("draw_set_font");
}
void Compiled_DrawSetHalign(int32_t)
{
    Function_Pending("draw_set_halign");
}
