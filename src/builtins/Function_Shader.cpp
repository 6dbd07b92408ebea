// The "Shaders.." group: shader built-ins, then vertex formats (Function_Buffer.cpp, beside the vertex
// buffers they describe), then the Steam built-ins (Function_Steam.cpp). Pending until those land.
#include "builtins/Function_Frame.h"

#define SHADER_FUNCTIONS(X) \
    X(shader_set, 1) \
    X(shader_reset, 0) \
    X(shader_get_uniform, 2) \
    X(shader_get_sampler_index, 2) \
    X(shader_set_uniform_i, -1) \
    X(shader_set_uniform_i_array, 2) \
    X(shader_set_uniform_f, -1) \
    X(shader_set_uniform_f_array, 2) \
    X(shader_set_uniform_matrix, 1) \
    X(shader_set_uniform_matrix_array, 2) \
    X(shader_is_compiled, 1) \
    X(shaders_are_supported, 0) \
    X(texture_set_stage, 2) \
    X(texture_get_texel_width, 1) \
    X(texture_get_texel_height, 1)

SHADER_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitShaderFunctions()
{
    static const SFunctionEntry table[] = {SHADER_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
