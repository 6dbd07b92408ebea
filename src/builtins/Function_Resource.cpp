// The "Resource.." group: sprite, background, font, sound, path, script, timeline, object and room resources.
// Names whose bodies have not landed answer as pending; the timeline bodies
// are in Function_Timeline.cpp.
#include "builtins/Function_Frame.h"
#include "builtins/Function_ResourceBodies.h"
#include "builtins/Function_Sound.h"
#include "builtins/Function_TimelineBodies.h"

// One list drives both the function definitions and the table, so that they cannot drift apart. X
// takes a name and a count and marks a pending function; B also takes the body to call. When a
// body is ready, change its X entry to B with the function's name, and both uses follow. Two names
// may share one body, as sound_name and sound_get_name do with F_SoundName. Each line except the
// last needs its closing backslash, and a // comment inside the list would swallow the entries
// after it.
#define RESOURCE_FUNCTIONS(X, B) \
    X(sprite_name, 1) \
    X(sprite_exists, 1) \
    X(sprite_get_name, 1) \
    X(sprite_get_number, 1) \
    X(sprite_get_width, 1) \
    X(sprite_get_height, 1) \
    X(sprite_get_transparent, 1) \
    X(sprite_get_smooth, 1) \
    X(sprite_get_preload, 1) \
    X(sprite_get_xoffset, 1) \
    X(sprite_get_yoffset, 1) \
    X(sprite_get_bbox_mode, 1) \
    X(sprite_get_bbox_left, 1) \
    X(sprite_get_bbox_right, 1) \
    X(sprite_get_bbox_top, 1) \
    X(sprite_get_bbox_bottom, 1) \
    X(sprite_get_precise, 1) \
    X(sprite_collision_mask, 9) \
    X(sprite_set_cache_size, 2) \
    X(sprite_set_cache_size_ext, 3) \
    X(font_set_cache_size, 2) \
    X(sprite_get_tpe, 2) \
    X(sprite_set_offset, 3) \
    X(sprite_set_bbox_mode, 2) \
    X(sprite_set_bbox, 5) \
    X(sprite_set_precise, 2) \
    X(sprite_set_alpha_from_sprite, 2) \
    X(sprite_add, 6) \
    X(sprite_create_from_screen, 8) \
    X(sprite_add_from_screen, 7) \
    X(sprite_create_from_surface, 9) \
    X(sprite_add_from_surface, 8) \
    X(sprite_replace, 7) \
    X(sprite_add_sprite, 1) \
    X(sprite_replace_sprite, 2) \
    X(sprite_save_strip, 2) \
    X(sprite_delete, 1) \
    X(sprite_duplicate, 1) \
    X(sprite_assign, 2) \
    X(sprite_merge, 2) \
    X(sprite_save, 3) \
    X(background_name, 1) \
    X(background_exists, 1) \
    X(background_get_name, 1) \
    X(background_get_width, 1) \
    X(background_get_height, 1) \
    X(background_get_transparent, 1) \
    X(background_get_smooth, 1) \
    X(background_get_preload, 1) \
    X(background_set_alpha_from_background, 2) \
    X(background_create_color, 3) \
    X(background_replace, 4) \
    X(background_create_from_screen, 6) \
    X(background_create_from_surface, 7) \
    X(background_create_gradient, 5) \
    X(background_add, 3) \
    X(background_add_background, 1) \
    X(background_replace_background, 2) \
    X(background_delete, 1) \
    X(background_duplicate, 1) \
    X(background_assign, 2) \
    X(background_save, 2) \
    B(sound_name, F_SoundName, 1) \
    B(sound_exists, F_SoundExists, 1) \
    B(sound_get_name, F_SoundName, 1) \
    B(sound_get_kind, F_SoundGetKind, 1) \
    B(sound_get_preload, F_SoundGetPreload, 1) \
    B(sound_discard, F_SoundDiscard, 1) \
    B(sound_restore, F_SoundRestore, 1) \
    B(sound_add, F_SoundAdd, 3) \
    B(sound_replace, F_SoundReplace, 4) \
    B(sound_delete, F_SoundDelete, 1) \
    X(font_name, 1) \
    X(font_exists, 1) \
    X(font_get_name, 1) \
    X(font_get_fontname, 1) \
    X(font_get_size, 1) \
    X(font_get_bold, 1) \
    X(font_get_italic, 1) \
    X(font_get_first, 1) \
    X(font_get_last, 1) \
    X(font_add, 6) \
    X(font_replace, 7) \
    X(font_add_sprite, 4) \
    X(font_add_sprite_ext, 4) \
    X(font_replace_sprite, 5) \
    X(font_replace_sprite_ext, 5) \
    X(font_delete, 1) \
    B(script_name, F_ScriptName, 1) \
    B(script_exists, F_ScriptExists, 1) \
    B(script_get_name, F_ScriptName, 1) \
    B(script_get_text, F_ScriptGetText, 1) \
    B(script_execute, F_ScriptExecute, -1) \
    B(path_name, F_PathName, 1) \
    B(path_exists, F_PathExists, 1) \
    B(path_get_name, F_PathName, 1) \
    B(path_get_length, F_PathGetLength, 1) \
    B(path_get_kind, F_PathGetKind, 1) \
    B(path_get_closed, F_PathGetClosed, 1) \
    B(path_get_precision, F_PathGetPrecision, 1) \
    B(path_get_number, F_PathGetNumber, 1) \
    B(path_get_point_x, F_PathGetPointX, 2) \
    B(path_get_point_y, F_PathGetPointY, 2) \
    B(path_get_point_speed, F_PathGetPointSpeed, 2) \
    B(path_get_x, F_PathGetX, 2) \
    B(path_get_y, F_PathGetY, 2) \
    B(path_get_speed, F_PathGetSpeed, 2) \
    B(path_set_kind, F_PathSetKind, 2) \
    B(path_set_closed, F_PathSetClosed, 2) \
    B(path_set_precision, F_PathSetPrecision, 2) \
    B(path_add, F_PathAdd, 0) \
    B(path_duplicate, F_PathDuplicate, 1) \
    B(path_assign, F_PathAssign, 2) \
    B(path_append, F_PathAppend, 2) \
    B(path_delete, F_PathDelete, 1) \
    B(path_add_point, F_PathAddPoint, 4) \
    B(path_insert_point, F_PathInsertPoint, 5) \
    B(path_change_point, F_PathChangePoint, 5) \
    B(path_delete_point, F_PathDeletePoint, 2) \
    B(path_clear_points, F_PathClearPoints, 1) \
    B(path_reverse, F_PathReverse, 1) \
    B(path_mirror, F_PathMirror, 1) \
    B(path_flip, F_PathFlip, 1) \
    B(path_rotate, F_PathRotate, 2) \
    B(path_rescale, F_PathRescale, 3) \
    B(path_shift, F_PathShift, 3) \
    B(timeline_name, F_TimelineName, 1) \
    B(timeline_exists, F_TimelineExists, 1) \
    B(timeline_get_name, F_TimelineName, 1) \
    B(timeline_add, F_TimelineAdd, 0) \
    B(timeline_delete, F_TimelineDelete, 1) \
    B(timeline_moment_clear, F_TimelineMomentClear, 2) \
    B(timeline_moment_add, F_TimelineMomentAdd, 3) \
    X(object_name, 1) \
    X(object_exists, 1) \
    X(object_get_name, 1) \
    X(object_get_sprite, 1) \
    X(object_get_solid, 1) \
    X(object_get_visible, 1) \
    X(object_get_depth, 1) \
    X(object_get_persistent, 1) \
    X(object_get_mask, 1) \
    X(object_get_parent, 1) \
    X(object_get_physics, 1) \
    X(object_is_ancestor, 2) \
    X(object_set_sprite, 2) \
    X(object_set_solid, 2) \
    X(object_set_visible, 2) \
    X(object_set_depth, 2) \
    X(object_set_persistent, 2) \
    X(object_set_mask, 2) \
    X(object_set_parent, 2) \
    X(object_add, 0) \
    X(object_delete, 1) \
    X(object_event_clear, 3) \
    X(object_event_add, 4) \
    X(room_name, 1) \
    X(room_exists, 1) \
    X(room_get_name, 1) \
    X(room_set_width, 2) \
    X(room_set_height, 2) \
    X(room_set_caption, 2) \
    X(room_set_persistent, 2) \
    X(room_set_code, 2) \
    X(room_set_background_color, 3) \
    X(room_set_background, 12) \
    X(room_set_view, 16) \
    X(room_set_view_enabled, 2) \
    X(room_add, 0) \
    X(room_duplicate, 1) \
    X(room_assign, 2) \
    X(room_instance_add, 4) \
    X(room_instance_clear, 1) \
    X(room_tile_add, 9) \
    X(room_tile_add_ext, 12) \
    X(room_tile_clear, 1) \
    B(asset_get_index, F_AssetGetIndex, 1) \
    B(asset_get_type, F_AssetGetType, 1)

// Expands to nothing. In the pass that generates pending bodies, B entries must produce no code,
// because their functions are already declared by the included headers and a second definition
// here would clash with them.
#define RESOURCE_NO_BODY(name, body, count)
// The # operator turns the name into the string that scripts use, so path_add with F_PathAdd and 0
// becomes {"path_add", F_PathAdd, 0}. The comma at the end is needed because the list puts no
// separator between its entries; C++ accepts the one left after the last entry.
#define RESOURCE_ENTRY(name, body, count) {#name, body, count},
// First pass over the list, at file scope: it generates a body for each X entry and nothing for B
// entries. It has to stand before the table, since the pending entries there refer to functions
// that must already be declared. No semicolon follows, because the macro expands to whole
// definitions.
RESOURCE_FUNCTIONS(FUNCTION_PENDING_BODY, RESOURCE_NO_BODY)

void InitResourceFunctions()
{
    // Second pass over the same list, this time giving one table row per entry in list order,
    // whether it is pending or has a real body. A pending name is therefore still registered, and
    // a script that uses it reaches the pending answer rather than an unknown name. Being static,
    // the table is built once and stays in memory after this function returns.
    static const SFunctionEntry table[] = {RESOURCE_FUNCTIONS(FUNCTION_PENDING_ENTRY, RESOURCE_ENTRY)};
    // The array is passed whole, without a separate count, so adding an entry to the list needs no
    // change here.
    Function_AddTable(table);
}
