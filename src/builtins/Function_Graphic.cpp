// The "Graphic.." group: display and window, drawing state and primitives, sprites, backgrounds, surfaces,
// textures, text and tiles. Names whose bodies have not landed answer as pending.
#include "builtins/Function_Frame.h"
#include "builtins/Builtins.h"
#include "builtins/Function_GraphicBodies.h"
#include "builtins/Function_Window.h"

// Builds the table of graphic names that scripts can call, and registers it, from one list that is
// expanded twice. An X row carries a name and an argument count; a B row also carries the function
// that does the work. The first expansion, at file scope, handles the X rows and drops the B rows;
// the second, inside InitGraphicFunctions, turns both kinds into table entries. Because both
// passes read the same rows, a name cannot be in one and missing from the other. To give an X name
// a body, change its row to B; keeping both rows would enter the name twice.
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
    B(window_set_fullscreen, F_WindowSetFullscreen, 1) \
    B(window_get_fullscreen, F_WindowGetFullscreen, 0) \
    B(window_set_caption, F_WindowSetCaption, 1) \
    B(window_get_caption, F_WindowGetCaption, 0) \
    B(window_set_cursor, F_WindowSetCursor, 1) \
    B(window_get_cursor, F_WindowGetCursor, 0) \
    B(window_set_colour, F_WindowSetColour, 1) \
    B(window_set_color, F_WindowSetColour, 1) \
    B(window_get_colour, F_WindowGetColour, 0) \
    B(window_get_color, F_WindowGetColour, 0) \
    B(window_set_position, F_WindowSetPosition, 2) \
    B(window_set_size, F_WindowSetSize, 2) \
    B(window_set_rectangle, F_WindowSetRectangle, 4) \
    B(window_center, F_WindowCenter, 0) \
    B(window_get_x, F_WindowGetX, 0) \
    B(window_get_y, F_WindowGetY, 0) \
    B(window_get_width, F_WindowGetWidth, 0) \
    B(window_get_height, F_WindowGetHeight, 0) \
    B(window_mouse_get_x, F_WindowMouseGetX, 0) \
    B(window_mouse_get_y, F_WindowMouseGetY, 0) \
    B(window_mouse_set, F_WindowMouseSet, 2) \
    B(window_view_mouse_get_x, F_WindowViewMouseGetX, 1) \
    B(window_view_mouse_get_y, F_WindowViewMouseGetY, 1) \
    B(window_views_mouse_get_x, F_WindowViewsMouseGetX, 0) \
    B(window_views_mouse_get_y, F_WindowViewsMouseGetY, 0) \
    B(window_get_visible, F_WindowGetVisible, 0) \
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
    B(draw_path, F_DrawPath, 4) \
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
    B(surface_create, F_SurfaceCreate, 2) \
    B(surface_exists, F_SurfaceExists, 1) \
    B(surface_free, F_SurfaceFree, 1) \
    B(surface_get_width, F_SurfaceGetWidth, 1) \
    B(surface_get_height, F_SurfaceGetHeight, 1) \
    B(surface_get_texture, F_SurfaceGetTexture, 1) \
    B(surface_set_target, F_SurfaceSetTarget, 1) \
    B(surface_set_target_ext, F_SurfaceSetTargetExt, 2) \
    B(surface_reset_target, F_SurfaceResetTarget, 0) \
    B(draw_surface, F_DrawSurface, 3) \
    B(draw_surface_ext, F_DrawSurfaceExt, 8) \
    B(draw_surface_part, F_DrawSurfacePart, 7) \
    B(draw_surface_part_ext, F_DrawSurfacePartExt, 11) \
    B(draw_surface_general, F_DrawSurfaceGeneral, 15) \
    B(draw_surface_stretched, F_DrawSurfaceStretched, 5) \
    B(draw_surface_stretched_ext, F_DrawSurfaceStretchedExt, 7) \
    B(draw_surface_tiled, F_DrawSurfaceTiled, 3) \
    B(draw_surface_tiled_ext, F_DrawSurfaceTiledExt, 7) \
    B(surface_getpixel_ext, F_SurfaceGetPixelExt, 3) \
    B(surface_getpixel, F_SurfaceGetPixel, 3) \
    B(surface_save, F_SurfaceSave, 2) \
    B(surface_save_part, F_SurfaceSavePart, 6) \
    B(surface_copy, F_SurfaceCopy, 4) \
    B(surface_copy_part, F_SurfaceCopyPart, 8) \
    B(draw_set_font, F_DrawSetFont, 1) \
    B(draw_set_halign, F_DrawSetHAlign, 1) \
    B(draw_set_valign, F_DrawSetVAlign, 1) \
    B(string_width, F_StringWidth, 1) \
    B(string_height, F_StringHeight, 1) \
    B(string_width_ext, F_StringWidthExt, 3) \
    B(string_height_ext, F_StringHeightExt, 3) \
    B(draw_text, F_DrawText, 3) \
    B(draw_text_ext, F_DrawTextExt, 5) \
    B(draw_text_transformed, F_DrawTextTransformed, 6) \
    B(draw_text_ext_transformed, F_DrawTextExtTransformed, 8) \
    B(draw_text_colour, F_DrawTextColour, 8) \
    B(draw_text_color, F_DrawTextColour, 8) \
    B(draw_text_transformed_colour, F_DrawTextTransformedColour, 11) \
    B(draw_text_transformed_color, F_DrawTextTransformedColour, 11) \
    B(draw_text_ext_colour, F_DrawTextExtColour, 10) \
    B(draw_text_ext_color, F_DrawTextExtColour, 10) \
    B(draw_text_ext_transformed_colour, F_DrawTextExtTransformedColour, 13) \
    B(draw_text_ext_transformed_color, F_DrawTextExtTransformedColour, 13) \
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
    B(window_set_visible, F_WindowNothing, 1) \
    B(window_set_showborder, F_WindowNothing, 1) \
    B(window_set_showicons, F_WindowNothing, 1) \
    B(window_set_stayontop, F_WindowNothing, 1) \
    B(window_set_sizeable, F_WindowNothing, 1) \
    B(window_default, F_WindowNothing, 0) \
    B(window_view_mouse_set, F_WindowNothing, 3) \
    B(window_views_mouse_set, F_WindowNothing, 2) \
    B(window_get_showborder, F_WindowNothing, 0) \
    B(window_get_showicons, F_WindowNothing, 0) \
    B(window_get_stayontop, F_WindowNothing, 0) \
    B(window_get_sizeable, F_WindowNothing, 0)

// Used as B in the file scope pass. It takes the same three arguments as GRAPHIC_ENTRY, because
// both are applied to the same B rows, but expands to nothing: a row such as draw_clear already
// names its function, F_DrawClear, so nothing has to be produced for it there. Only the X rows,
// which are the display and tile names, leave anything behind in that pass.
#define GRAPHIC_NO_BODY(name, body, count)
// Used as B in the table pass. The name is turned into the string that scripts use, and the body
// and count are copied as they stand: B(draw_point, F_DrawPoint, 2) becomes {"draw_point",
// F_DrawPoint, 2}, with its comma. The comma belongs to the macro because the list puts nothing
// between its rows; without it two neighbouring entries would not compile. The one left after the
// last row is allowed in an initialiser. Since the string is made from the row's first field, a
// spelling slip there compiles and simply registers another name.
#define GRAPHIC_ENTRY(name, body, count) {#name, body, count},
// First pass over the list. Each X row hands its name and count to FUNCTION_PENDING_BODY, so
// display_get_width arrives as (display_get_width, 0), and each B row vanishes. There is no
// semicolon after the rows or after this line, so whatever an X row expands to has to be complete
// on its own at file scope. Keep the line outside any function and ahead of the table, which goes
// through the same X names again.
GRAPHIC_FUNCTIONS(FUNCTION_PENDING_BODY, GRAPHIC_NO_BODY)

void InitGraphicFunctions()
{
    // Second pass, now with a macro that makes an entry for each kind of row, so the table holds
    // the rows in list order. Several names may share one body: draw_set_colour and draw_set_color
    // both lead to F_DrawSetColour, and make_colour, make_color, make_colour_rgb and
    // make_color_rgb all lead to F_MakeColour. A change to such a body therefore shows under every
    // spelling. F_WindowNothing is shared more widely, by twelve window names with counts from 0
    // to 3, so it cannot rely on any one number of arguments. Being static, the table stays in
    // place after this function returns.
    static const SFunctionEntry table[] = {GRAPHIC_FUNCTIONS(FUNCTION_PENDING_ENTRY, GRAPHIC_ENTRY)};
    // The array is passed without a row count, so a new row in the list needs no other number
    // changed here. A B row does need its function declared by one of the headers above, or the
    // table will not compile.
    Function_AddTable(table);
    // Comes last, when the whole table has already been handed to Function_AddTable. It takes
    // nothing from the table directly, so adding or moving rows in the list does not change this
    // call.
    Graphic_InstallEntryResolver();
}
