// The "Graphic.." group: display and window, drawing state and primitives, sprites, backgrounds, surfaces,
// textures, text and tiles. Names whose bodies have not landed answer as pending.
#include "builtins/Function_Frame.h"
#include "builtins/Builtins.h"
#include "builtins/Function_GraphicBodies.h"

#define GRAPHIC_FUNCTIONS(X, B) \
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
    B(draw_set_colour, F_DrawSetColour, 1) \
    B(draw_set_color, F_DrawSetColour, 1) \
    B(draw_set_alpha, F_DrawSetAlpha, 1) \
    B(draw_get_colour, F_DrawGetColour, 0) \
    B(draw_get_color, F_DrawGetColour, 0) \
    B(draw_get_alpha, F_DrawGetAlpha, 0) \
    B(make_colour, F_MakeColour, 3) \
    B(make_color, F_MakeColour, 3) \
    B(make_colour_rgb, F_MakeColour, 3) \
    B(make_color_rgb, F_MakeColour, 3) \
    B(make_colour_hsv, F_MakeColourHSV, 3) \
    B(make_color_hsv, F_MakeColourHSV, 3) \
    B(colour_get_red, F_ColourGetRed, 1) \
    B(color_get_red, F_ColourGetRed, 1) \
    B(colour_get_green, F_ColourGetGreen, 1) \
    B(color_get_green, F_ColourGetGreen, 1) \
    B(colour_get_blue, F_ColourGetBlue, 1) \
    B(color_get_blue, F_ColourGetBlue, 1) \
    B(colour_get_hue, F_ColourGetHue, 1) \
    B(color_get_hue, F_ColourGetHue, 1) \
    B(colour_get_saturation, F_ColourGetSaturation, 1) \
    B(color_get_saturation, F_ColourGetSaturation, 1) \
    B(colour_get_value, F_ColourGetValue, 1) \
    B(color_get_value, F_ColourGetValue, 1) \
    B(merge_colour, F_MergeColour, 3) \
    B(merge_color, F_MergeColour, 3) \
    B(draw_set_blend_mode, F_DrawSetBlendMode, 1) \
    B(draw_set_blend_mode_ext, F_DrawSetBlendModeExt, 2) \
    B(draw_set_color_write_enable, F_DrawSetColourWriteEnable, 4) \
    B(draw_set_alpha_test, F_DrawSetAlphaTest, 1) \
    B(draw_get_alpha_test, F_DrawGetAlphaTest, 0) \
    B(draw_set_alpha_test_ref_value, F_DrawSetAlphaTestRefValue, 1) \
    B(draw_get_alpha_test_ref_value, F_DrawGetAlphaTestRefValue, 0) \
    B(draw_enable_drawevent, F_DrawEnableDrawEvent, 1) \
    B(shader_enable_corner_id, F_ShaderEnableCornerId, 1) \
    B(draw_clear, F_DrawClear, 1) \
    B(draw_clear_alpha, F_DrawClearAlpha, 2) \
    B(draw_point, F_DrawPoint, 2) \
    B(draw_line, F_DrawLine, 4) \
    B(draw_line_width, F_DrawLineWidth, 5) \
    B(draw_rectangle, F_DrawRectangle, 5) \
    B(draw_roundrect, F_DrawRoundRect, 5) \
    B(draw_triangle, F_DrawTriangle, 7) \
    B(draw_circle, F_DrawCircle, 4) \
    B(draw_ellipse, F_DrawEllipse, 5) \
    B(draw_arrow, F_DrawArrow, 5) \
    B(draw_button, F_DrawButton, 5) \
    B(draw_healthbar, F_DrawHealthbar, 11) \
    X(draw_path, 4) \
    B(draw_point_colour, F_DrawPointColour, 3) \
    B(draw_point_color, F_DrawPointColour, 3) \
    B(draw_line_colour, F_DrawLineColour, 6) \
    B(draw_line_color, F_DrawLineColour, 6) \
    B(draw_line_width_colour, F_DrawLineWidthColour, 7) \
    B(draw_line_width_color, F_DrawLineWidthColour, 7) \
    B(draw_rectangle_colour, F_DrawRectangleColour, 9) \
    B(draw_rectangle_color, F_DrawRectangleColour, 9) \
    B(draw_roundrect_colour, F_DrawRoundRectColour, 7) \
    B(draw_roundrect_color, F_DrawRoundRectColour, 7) \
    B(draw_triangle_colour, F_DrawTriangleColour, 10) \
    B(draw_triangle_color, F_DrawTriangleColour, 10) \
    B(draw_circle_colour, F_DrawCircleColour, 6) \
    B(draw_circle_color, F_DrawCircleColour, 6) \
    B(draw_ellipse_colour, F_DrawEllipseColour, 7) \
    B(draw_ellipse_color, F_DrawEllipseColour, 7) \
    B(draw_set_circle_precision, F_DrawSetCirclePrecision, 1) \
    B(draw_primitive_begin, F_DrawPrimitiveBegin, 1) \
    B(draw_primitive_begin_texture, F_DrawPrimitiveBeginTexture, 2) \
    B(draw_vertex, F_DrawVertex, 2) \
    B(draw_vertex_colour, F_DrawVertexColour, 4) \
    B(draw_vertex_color, F_DrawVertexColour, 4) \
    B(draw_vertex_texture, F_DrawVertexTexture, 4) \
    B(draw_vertex_texture_color, F_DrawVertexTextureColour, 6) \
    B(draw_primitive_end, F_DrawPrimitiveEnd, 0) \
    B(draw_getpixel_ext, F_DrawGetPixelExt, 2) \
    B(draw_getpixel, F_DrawGetPixel, 2) \
    B(screen_save, F_ScreenSave, 1) \
    B(screen_save_part, F_ScreenSavePart, 5) \
    B(draw_self, F_DrawSelf, 0) \
    B(draw_sprite, F_DrawSprite, 4) \
    B(draw_sprite_ext, F_DrawSpriteExt, 9) \
    B(draw_sprite_part, F_DrawSpritePart, 8) \
    B(draw_sprite_part_ext, F_DrawSpritePartExt, 12) \
    B(draw_sprite_general, F_DrawSpriteGeneral, 16) \
    B(draw_sprite_stretched, F_DrawSpriteStretched, 6) \
    B(draw_sprite_stretched_ext, F_DrawSpriteStretchedExt, 8) \
    B(draw_sprite_tiled, F_DrawSpriteTiled, 4) \
    B(draw_sprite_tiled_ext, F_DrawSpriteTiledExt, 8) \
    B(draw_sprite_pos, F_DrawSpritePos, 11) \
    B(draw_background, F_DrawBackground, 3) \
    B(draw_background_ext, F_DrawBackgroundExt, 8) \
    B(draw_background_part, F_DrawBackgroundPart, 7) \
    B(draw_background_part_ext, F_DrawBackgroundPartExt, 11) \
    B(draw_background_general, F_DrawBackgroundGeneral, 15) \
    B(draw_background_stretched, F_DrawBackgroundStretched, 5) \
    B(draw_background_stretched_ext, F_DrawBackgroundStretchedExt, 7) \
    B(draw_background_tiled, F_DrawBackgroundTiled, 3) \
    B(draw_background_tiled_ext, F_DrawBackgroundTiledExt, 7) \
    B(sprite_get_texture, F_SpriteGetTexture, 2) \
    B(background_get_texture, F_BackgroundGetTexture, 1) \
    B(font_get_texture, F_FontGetTexture, 1) \
    B(sprite_get_uvs, F_SpriteGetUVs, 2) \
    B(background_get_uvs, F_BackgroundGetUVs, 2) \
    B(font_get_uvs, F_FontGetUVs, 2) \
    B(texture_exists, F_TextureExists, 1) \
    B(texture_get_width, F_TextureGetWidth, 1) \
    B(texture_get_height, F_TextureGetHeight, 1) \
    B(texture_set_interpolation, F_TextureSetInterpolation, 1) \
    B(texture_set_interpolation_ext, F_TextureSetInterpolationExt, 2) \
    B(texture_set_blending, F_TextureSetBlending, 1) \
    B(texture_set_repeat, F_TextureSetRepeat, 1) \
    B(texture_set_repeat_ext, F_TextureSetRepeatExt, 2) \
    B(texture_preload, F_TexturePreload, 1) \
    B(texture_set_priority, F_TextureSetPriority, 2) \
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

#define GRAPHIC_NO_BODY(name, body, count)
#define GRAPHIC_ENTRY(name, body, count) {#name, body, count},
GRAPHIC_FUNCTIONS(FUNCTION_PENDING_BODY, GRAPHIC_NO_BODY)

void InitGraphicFunctions()
{
    static const SFunctionEntry table[] = {GRAPHIC_FUNCTIONS(FUNCTION_PENDING_ENTRY, GRAPHIC_ENTRY)};
    Function_AddTable(table);
    Graphic_InstallEntryResolver();
}

// ---- direct entries of compiled game code; pending with the drawing state ----

void Compiled_DrawSetFont(int32_t)
{
    Function_Pending("draw_set_font");
}
void Compiled_DrawSetHalign(int32_t)
{
    Function_Pending("draw_set_halign");
}
