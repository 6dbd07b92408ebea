// The "Buffers.." group: typed byte buffers, then script vertex buffers. Pending until the buffer and vertex
// built-ins land.
#include "builtins/Function_Frame.h"

#define BUFFER_FUNCTIONS(X) \
    X(buffer_create, 3) \
    X(buffer_delete, 1) \
    X(buffer_write, 3) \
    X(buffer_read, 2) \
    X(buffer_peek, 3) \
    X(buffer_poke, 4) \
    X(buffer_seek, 3) \
    X(buffer_save, 2) \
    X(buffer_save_ext, 4) \
    X(buffer_load, 1) \
    X(buffer_load_ext, 3) \
    X(buffer_copy, 5) \
    X(buffer_fill, 5) \
    X(buffer_get_size, 1) \
    X(buffer_tell, 1) \
    X(buffer_resize, 2) \
    X(buffer_md5, 3) \
    X(buffer_sha1, 3) \
    X(buffer_base64_encode, 3) \
    X(buffer_base64_decode, 1) \
    X(buffer_base64_decode_ext, 3) \
    X(buffer_sizeof, 1) \
    X(buffer_get_surface, 5) \
    X(buffer_set_surface, 5)

#define VERTEX_FUNCTIONS(X) \
    X(vertex_create_buffer, 0) \
    X(vertex_create_buffer_ext, 1) \
    X(vertex_delete_buffer, 1) \
    X(vertex_begin, 2) \
    X(vertex_end, 1) \
    X(vertex_position, 3) \
    X(vertex_position_3d, 4) \
    X(vertex_colour, 3) \
    X(vertex_argb, 2) \
    X(vertex_texcoord, 3) \
    X(vertex_normal, 4) \
    X(vertex_float1, 2) \
    X(vertex_float2, 3) \
    X(vertex_float3, 4) \
    X(vertex_float4, 5) \
    X(vertex_ubyte4, 5) \
    X(vertex_submit, 3) \
    X(vertex_freeze, 1)

BUFFER_FUNCTIONS(FUNCTION_PENDING_BODY)
VERTEX_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitBufferFunctions()
{
    static const SFunctionEntry table[] = {BUFFER_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}

void InitVertexFunctions()
{
    static const SFunctionEntry table[] = {VERTEX_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
