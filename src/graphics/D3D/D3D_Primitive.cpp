// The 3D primitive under construction: vertices, texture-page mapping,
// submission in batches and the carry over between them.
#include "graphics/D3D/D3D_Primitive.h"

#include <cstring>

#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// While sink is null, finished batches go to the vertex batcher. Otherwise target is handed back
// to the sink as its first argument with each batch.
struct SPrimitiveSink
{
    D3DPrimitiveSink sink = nullptr;
    void* target = nullptr;
};

// The primitive under construction and where it goes.
struct SD3DPrimitiveState
{
    SD3DPrimitive primitive;
    SPrimitiveSink sink;
};
TLayerState<SD3DPrimitiveState> g_D3DPrimitiveState(EStateLayer::Graphics, "3d primitive");

// The count at which Add sends a batch. Triangle lists carry nothing over, so they stop at 999,
// which is 333 whole triangles; at 1000 a batch would end with one stray corner. A kind outside 1
// to 6 gets 0: each Add then wraps first, writes slot 0 again, and D3D_PrimitiveEnd submits
// nothing.
int32_t CapacityOf(int32_t kind)
{
    if (kind == 4)
        return D3D_PRIMITIVE_VERTICES - 1;  // a whole number of triangles
    return (kind >= 1 && kind <= 6) ? D3D_PRIMITIVE_VERTICES : 0;
}

// A texture id, or the entry and its page's id; false for neither.
bool ResolveValue(int64_t texture, int32_t* id, const STexturePageEntry** entry)
{
    *id = -1;
    *entry = nullptr;
    // The range test comes before the cast, so a large handle is never cut down to 32 bits and
    // mistaken for an id.
    if (texture >= 0 && texture <= INT32_MAX && Texture_Exists(static_cast<int32_t>(texture)))
    {
        *id = static_cast<int32_t>(texture);
        return true;
    }
    if (texture == -1)
        return false;
    const STexturePageEntry* e = Texture_EntryFromHandle(texture);
    // The page must also have a device texture, because D3D_PrimitiveBegin reads its width and
    // height without a null check.
    if (!e || !Texture_Exists(e->tp) || !Texture_Get(e->tp))
        return false;
    *id = e->tp;
    *entry = e;
    return true;
}

// Clears the lowest blue bit, so 0xFFFFFFFF becomes 0xFFFFFFFE. CGraphicsRecorder::Recolour
// applies the same mask, so a recoloured vertex holds the word a fresh one would.
uint32_t DrawColour()
{
    return GR_GetDrawColourARGB() & ~1u;
}

// An explicit colour carries bit 0 of its red channel.
uint32_t ExplicitColour(uint32_t colour, double alpha)
{
    return GR_ColourToARGB(colour | 1u, GR_AlphaToByte(alpha));
}

// Turns coordinates relative to the page entry into coordinates on the whole page. With cw 64, x
// 128 and a page 256 wide, u 0.5 becomes (32 + 128) / 256 = 0.625. Values outside 0 to 1 land
// outside the entry's area of the page. Without an entry they stay as given.
void MapUV(float* u, float* v)
{
    const SD3DPrimitive& p = g_D3DPrimitiveState.primitive;
    const STexturePageEntry* e = p.entry;
    if (!e)
        return;
    *u = static_cast<float>(static_cast<double>(e->cw) * *u + e->x) / p.pageWidth;
    *v = static_cast<float>(static_cast<double>(e->ch) * *v + e->y) / p.pageHeight;
}

// Vertex and mark share an index and must be written together, or a later recolour would change
// the wrong vertices.
void Write(int32_t at, const SVertexPNCT& vertex, bool drawColour)
{
    g_D3DPrimitiveState.primitive.vertices[at] = vertex;
    g_D3DPrimitiveState.primitive.drawColour[at] = drawColour;
}

// Wraps when a vertex arrives that does not fit, not when the batch fills, so a strip of exactly
// 1000 goes out once, from D3D_PrimitiveEnd.
void Add(const SVertexPNCT& vertex, bool drawColour)
{
    SD3DPrimitive& p = g_D3DPrimitiveState.primitive;
    if (p.count >= p.capacity)
        D3D_PrimitiveWrap();
    // Keeps the write inside the array even if the capacity was changed through D3D_Primitive().
    if (p.count >= D3D_PRIMITIVE_VERTICES)
        return;
    Write(p.count++, vertex, drawColour);
}

void AddVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v, bool textured,
               bool explicitColour, uint32_t colour, double alpha)
{
    // Only given coordinates are mapped. An untextured vertex keeps 0, 0, which is the page's
    // corner and not the entry's.
    if (textured)
        MapUV(&u, &v);
    else
        u = v = 0;
    uint32_t c = explicitColour ? ExplicitColour(colour, alpha) : DrawColour();
    Add(SVertexPNCT{x, y, z, nx, ny, nz, c, u, v}, !explicitColour);
}
}  // namespace

SD3DPrimitive& D3D_Primitive()
{
    return g_D3DPrimitiveState.primitive;
}

void D3D_SetPrimitiveSink(D3DPrimitiveSink sink, void* target)
{
    g_D3DPrimitiveState.sink.sink = sink;
    // Removing the sink also drops the target, so no pointer to a finished recording stays behind.
    g_D3DPrimitiveState.sink.target = sink ? target : nullptr;
}

STexture* D3D_ResolveTexture(int64_t texture)
{
    int32_t id;
    const STexturePageEntry* entry;
    return ResolveValue(texture, &id, &entry) ? Texture_Get(id) : nullptr;
}

// Starts over: vertices of a primitive that was not ended are dropped.
void D3D_PrimitiveBegin(int32_t kind, int64_t texture)
{
    SD3DPrimitive& p = g_D3DPrimitiveState.primitive;
    p.count = 0;
    p.kind = kind;
    p.capacity = CapacityOf(kind);
    p.pageWidth = p.pageHeight = 1;
    // The result needs no test, since on failure the id is already -1 and the entry null.
    ResolveValue(texture, &p.texture, &p.entry);
    if (p.entry)
    {
        const STexture* page = Texture_Get(p.texture);
        p.pageWidth = static_cast<float>(page->Width());
        p.pageHeight = static_cast<float>(page->Height());
    }
}

// This function and the variants below differ only in what they pass on: a missing normal goes as
// 0, 0, 0 and a missing colour takes the draw colour.
void D3D_Vertex(float x, float y, float z)
{
    AddVertex(x, y, z, 0, 0, 0, 0, 0, false, false, 0, 0);
}

void D3D_VertexColour(float x, float y, float z, uint32_t colour, double alpha)
{
    AddVertex(x, y, z, 0, 0, 0, 0, 0, false, true, colour, alpha);
}

void D3D_VertexTexture(float x, float y, float z, float u, float v)
{
    AddVertex(x, y, z, 0, 0, 0, u, v, true, false, 0, 0);
}

void D3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, double alpha)
{
    AddVertex(x, y, z, 0, 0, 0, u, v, true, true, colour, alpha);
}

void D3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    AddVertex(x, y, z, nx, ny, nz, 0, 0, false, false, 0, 0);
}

void D3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, double alpha)
{
    AddVertex(x, y, z, nx, ny, nz, 0, 0, false, true, colour, alpha);
}

void D3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddVertex(x, y, z, nx, ny, nz, u, v, true, false, 0, 0);
}

void D3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                   uint32_t colour, double alpha)
{
    AddVertex(x, y, z, nx, ny, nz, u, v, true, true, colour, alpha);
}

// Unlike D3D_VertexNormalTexture this never wraps: it ignores the capacity and drops vertices past
// 1000, so it suits shapes of a known small size.
void D3D_AddVertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    SD3DPrimitive& p = g_D3DPrimitiveState.primitive;
    if (p.count >= D3D_PRIMITIVE_VERTICES)
        return;
    MapUV(&u, &v);
    Write(p.count++, SVertexPNCT{x, y, z, nx, ny, nz, DrawColour(), u, v}, true);
}

// Leaves the count as it is; D3D_PrimitiveBegin or D3D_PrimitiveWrap sets it anew.
void D3D_PrimitiveEnd()
{
    const SD3DPrimitive& p = g_D3DPrimitiveState.primitive;
    if (p.kind < 1 || p.kind > 6 || p.count <= 0)
        return;
    if (g_D3DPrimitiveState.sink.sink)
    {
        // The sink gets pointers into the shared arrays, which the next vertices overwrite, so it
        // has to copy what it keeps.
        g_D3DPrimitiveState.sink.sink(g_D3DPrimitiveState.sink.target, p.kind, p.count, p.vertices, p.drawColour);
        return;
    }
    // The id was resolved at the start of the primitive; looking again lets a texture freed since
    // then draw untextured.
    STexture* texture = Texture_Exists(p.texture) ? Texture_Get(p.texture) : nullptr;
    void* out = GR_Batch_Alloc(p.kind, texture, static_cast<int32_t>(sizeof(SVertexPNCT)), p.count);
    std::memcpy(out, p.vertices, sizeof(SVertexPNCT) * static_cast<size_t>(p.count));
}

void D3D_PrimitiveWrap()
{
    SD3DPrimitive& p = g_D3DPrimitiveState.primitive;
    SVertexPNCT carry[3];
    bool carryMark[3];
    int32_t n = 0;
    auto take = [&](int32_t i) {
        carry[n] = p.vertices[i];
        carryMark[n++] = p.drawColour[i];
    };
    if (p.count > 0)
    {
        switch (p.kind)
        {
        case 3:
            // The last point begins the next segment.
            take(p.count - 1);
            break;
        case 5:
            if (p.count >= 2)
            {
                // An odd count repeats B so the following triangles keep their winding.
                if (p.count % 2 == 1)
                    take(p.count - 2);
                // After 1000 vertices, 998 and 999 become 0 and 1, so triangle 998 of the strip
                // becomes triangle 0 of the new batch. Both are even and wind the same way.
                take(p.count - 2);
                take(p.count - 1);
            }
            break;
        case 6:
            // Each fan triangle needs the centre and the previous rim point.
            take(0);
            take(p.count - 1);
            break;
        // Points, lines and triangle lists fill whole items up to their capacity, so nothing is
        // carried.
        default:
            break;
        }
    }
    D3D_PrimitiveEnd();
    for (int32_t i = 0; i < n; ++i)
        Write(i, carry[i], carryMark[i]);
    p.count = n;
}
