// Immediate 3D primitives built vertex by vertex and the ready-made shapes.
// Long primitives go out in batches of at most the capacity, strips and fans
// carrying the vertices they still need; while a model records, finished
// batches go to its recording instead of the vertex batcher.
#pragma once
#include <cstdint>

struct STexture;
struct STexturePageEntry;

// Position, normal, diffuse colour (0xAARRGGBB), one texture coordinate set:
// vertex format 0x152.
struct SVertexPNCT
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SVertexPNCT) == 36, "the 36-byte vertex");

constexpr int32_t D3D_PRIMITIVE_VERTICES = 1000;

struct SD3DPrimitive
{
    int32_t kind = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t texture = -1;  // texture id, -1 for none
    const STexturePageEntry* entry = nullptr;
    float pageWidth = 1, pageHeight = 1;
    SVertexPNCT vertices[D3D_PRIMITIVE_VERTICES];
    // Which vertices took the draw colour: an explicit colour can carry the
    // same word, and only these may be recoloured.
    bool drawColour[D3D_PRIMITIVE_VERTICES];
};
SD3DPrimitive& D3D_Primitive();

// Where finished primitives go instead of the batcher (a model recording).
using D3DPrimitiveSink = void (*)(void* target, int32_t kind, int32_t count, const SVertexPNCT* vertices,
                                  const bool* drawColour);
void D3D_SetPrimitiveSink(D3DPrimitiveSink sink, void* target);

// The texture value: a texture id, -1 for none, or a page-entry handle (the
// registry of the 2D primitives checks it); anything else draws untextured.
void D3D_PrimitiveBegin(int32_t kind, int64_t texture);
// The device texture a texture value names now; null for none.
STexture* D3D_ResolveTexture(int64_t texture);
void D3D_Vertex(float x, float y, float z);
void D3D_VertexColour(float x, float y, float z, uint32_t colour, double alpha);
void D3D_VertexTexture(float x, float y, float z, float u, float v);
void D3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, double alpha);
void D3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void D3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, double alpha);
void D3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void D3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                   uint32_t colour, double alpha);
void D3D_PrimitiveEnd();
void D3D_PrimitiveWrap();
void D3D_AddVertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);

// Shapes; the texture value as for D3D_PrimitiveBegin.
void D3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                   float vrepeat);
void D3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                      float vrepeat, int32_t closed, int32_t steps);
void D3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat, int32_t closed, int32_t steps);
void D3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                       float vrepeat, int32_t steps);
void D3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat);
void D3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                   float vrepeat);
