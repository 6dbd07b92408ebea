// The "3D.." group: 3D mode, primitives, projections, transforms, matrices, lights and models. Pending until the
// 3D built-ins land.
#include "builtins/Function_Frame.h"

#define D3D_FUNCTIONS(X) \
    X(d3d_start, 0) \
    X(d3d_end, 0) \
    X(d3d_set_perspective, 1) \
    X(d3d_set_hidden, 1) \
    X(d3d_set_depth, 1) \
    X(d3d_set_lighting, 1) \
    X(d3d_set_shading, 1) \
    X(d3d_set_fog, 4) \
    X(d3d_set_culling, 1) \
    X(d3d_set_zwriteenable, 1) \
    X(d3d_primitive_begin, 1) \
    X(d3d_primitive_begin_texture, 2) \
    X(d3d_primitive_end, 0) \
    X(d3d_vertex, 3) \
    X(d3d_vertex_color, 5) \
    X(d3d_vertex_colour, 5) \
    X(d3d_vertex_texture, 5) \
    X(d3d_vertex_texture_color, 7) \
    X(d3d_vertex_texture_colour, 7) \
    X(d3d_vertex_normal, 6) \
    X(d3d_vertex_normal_color, 8) \
    X(d3d_vertex_normal_colour, 8) \
    X(d3d_vertex_normal_texture, 8) \
    X(d3d_vertex_normal_texture_color, 10) \
    X(d3d_vertex_normal_texture_colour, 10) \
    X(d3d_draw_block, 9) \
    X(d3d_draw_cylinder, 11) \
    X(d3d_draw_cone, 11) \
    X(d3d_draw_ellipsoid, 10) \
    X(d3d_draw_wall, 9) \
    X(d3d_draw_floor, 9) \
    X(d3d_set_projection, 9) \
    X(d3d_set_projection_ext, 13) \
    X(d3d_set_projection_ortho, 5) \
    X(d3d_set_projection_perspective, 5) \
    X(d3d_transform_set_identity, 0) \
    X(d3d_transform_set_translation, 3) \
    X(d3d_transform_set_scaling, 3) \
    X(d3d_transform_set_rotation_x, 1) \
    X(d3d_transform_set_rotation_y, 1) \
    X(d3d_transform_set_rotation_z, 1) \
    X(d3d_transform_set_rotation_axis, 4) \
    X(d3d_transform_add_translation, 3) \
    X(d3d_transform_add_scaling, 3) \
    X(d3d_transform_add_rotation_x, 1) \
    X(d3d_transform_add_rotation_y, 1) \
    X(d3d_transform_add_rotation_z, 1) \
    X(d3d_transform_add_rotation_axis, 4) \
    X(d3d_transform_stack_clear, 0) \
    X(d3d_transform_stack_empty, 0) \
    X(d3d_transform_stack_push, 0) \
    X(d3d_transform_stack_pop, 0) \
    X(d3d_transform_stack_top, 0) \
    X(d3d_transform_stack_discard, 0) \
    X(d3d_transform_vertex, 3) \
    X(matrix_get, 1) \
    X(matrix_set, 2) \
    X(matrix_build, 9) \
    X(matrix_multiply, 2) \
    X(frustum_build, 0) \
    X(frustum_test_sphere, 4) \
    X(d3d_light_define_ambient, 1) \
    X(d3d_light_define_direction, 5) \
    X(d3d_light_define_point, 6) \
    X(d3d_light_enable, 2) \
    X(d3d_model_create, 0) \
    X(d3d_model_destroy, 1) \
    X(d3d_model_clear, 1) \
    X(d3d_model_load, 2) \
    X(d3d_model_save, 2) \
    X(d3d_model_draw, 5) \
    X(d3d_model_primitive_begin, 2) \
    X(d3d_model_primitive_end, 1) \
    X(d3d_model_vertex, 4) \
    X(d3d_model_vertex_color, 6) \
    X(d3d_model_vertex_colour, 6) \
    X(d3d_model_vertex_texture, 6) \
    X(d3d_model_vertex_texture_color, 8) \
    X(d3d_model_vertex_texture_colour, 8) \
    X(d3d_model_vertex_normal, 7) \
    X(d3d_model_vertex_normal_color, 9) \
    X(d3d_model_vertex_normal_texture, 9) \
    X(d3d_model_vertex_normal_texture_color, 11) \
    X(d3d_model_vertex_normal_texture_colour, 11) \
    X(d3d_model_block, 9) \
    X(d3d_model_cylinder, 11) \
    X(d3d_model_cone, 11) \
    X(d3d_model_ellipsoid, 10) \
    X(d3d_model_wall, 9) \
    X(d3d_model_floor, 9) \
    X(Zudo_EnableAlphaBlend, 1) \
    X(draw_enable_alphablend, 1) \
    X(draw_texture_flush, 0)

D3D_FUNCTIONS(FUNCTION_PENDING_BODY)

void Init3DFunctions()
{
    static const SFunctionEntry table[] = {D3D_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
