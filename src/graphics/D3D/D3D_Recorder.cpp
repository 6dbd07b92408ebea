// Recordings of a model: its primitives flattened into triangle, line and
// point lists, replayed from one device vertex buffer per list.
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/D3D/D3D_Model.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

using namespace gfx9;

namespace
{
// A list's bytes must fit the device's 32-bit buffer sizes.
constexpr int64_t kMaxListVertices = 0xFFFFFFFFll / sizeof(SVertexPNCT);

// Copies the vertices in the sequence given by order, with their marks. If there is no room the
// whole batch is dropped and the list stays as it was.
void Append(CGraphicsRecorder::SList* list, const SVertexPNCT* vertices, const bool* marks, const int32_t* order,
            int64_t n)
{
    // Read before Reserve, which already raises the count by n.
    int64_t at = list->count;
    if (!CGraphicsRecorder::Reserve(list, n))
        return;
    for (int64_t k = 0; k < n; ++k)
    {
        list->vertices[at + k] = vertices[order[k]];
        list->drawColour[at + k] = marks[order[k]];
    }
}

// New blocks of exactly the capacity, the vertices copied over.
void Resize(CGraphicsRecorder::SList* list, int64_t capacity)
{
    SVertexPNCT* v = nullptr;
    bool* m = nullptr;
    if (capacity > 0)
    {
        // When shrinking, only what fits is copied. A capacity of 0 skips the copy and leaves both
        // pointers null.
        int64_t kept = list->count < capacity ? list->count : capacity;
        v = static_cast<SVertexPNCT*>(MEM_ALLOC_NOCLEAR(sizeof(SVertexPNCT) * static_cast<size_t>(capacity)));
        m = static_cast<bool*>(MEM_ALLOC_NOCLEAR(sizeof(bool) * static_cast<size_t>(capacity)));
        if (kept > 0)
        {
            std::memcpy(v, list->vertices, sizeof(SVertexPNCT) * static_cast<size_t>(kept));
            std::memcpy(m, list->drawColour, sizeof(bool) * static_cast<size_t>(kept));
        }
    }
    if (list->vertices)
        MEM_FREE(list->vertices);
    if (list->drawColour)
        MEM_FREE(list->drawColour);
    list->vertices = v;
    list->drawColour = m;
    list->capacity = capacity;
}
}  // namespace

// Besides making room it moves the count, so the caller must fill the n new entries at once.
bool CGraphicsRecorder::Reserve(SList* list, int64_t n)
{
    if (n == -1)
    {
        if (list->capacity != list->count)
            Resize(list, list->count);
        return true;
    }
    if (n <= 0)
        return n == 0;
    int64_t needed = list->count + n;
    if (needed > kMaxListVertices)
        return false;
    if (needed > list->capacity)
    {
        // The first block is exactly n, later ones double: with capacity 36 and 100 needed it goes
        // 72, then 144.
        int64_t capacity = list->capacity > 0 ? list->capacity : n;
        while (capacity < needed)
            capacity *= 2;
        // Doubling can pass the limit. The needed count was checked against it above, so the
        // clamped block is still large enough.
        if (capacity > kMaxListVertices)
            capacity = kMaxListVertices;
        Resize(list, capacity);
    }
    list->count = needed;
    return true;
}

// Device buffers are left alone, so a list that grows after a Replay needs ReleaseBuffers before
// the new vertices show.
void CGraphicsRecorder::Record(int32_t kind, int32_t n, const SVertexPNCT* vertices, const bool* marks)
{
    if (n <= 0 || !vertices || !marks)
        return;
    // Room for the worst case of one batch: a strip or fan of 1000 vertices gives 998 triangles,
    // 2994 indices. n must not exceed D3D_PRIMITIVE_VERTICES for these kinds.
    int32_t order[3 * D3D_PRIMITIVE_VERTICES];
    int64_t m = 0;
    SList* list = &lists[LIST_POINTS];
    switch (kind)
    {
    case 2:
    case 4:
    {
        // Only whole segments and triangles: a broken tail would shift every later one.
        int32_t per = kind == 2 ? 2 : 3;
        list = &lists[kind == 2 ? LIST_LINES : LIST_TRIANGLES];
        for (int32_t i = 0; i < n - n % per; ++i)
            order[m++] = i;
        break;
    }
    case 3:
        list = &lists[LIST_LINES];
        // Each inner point is written twice: points 0, 1, 2 become segments 0 1 and 1 2.
        for (int32_t k = 0; k + 1 < n; ++k)
        {
            order[m++] = k;
            order[m++] = k + 1;
        }
        break;
    case 5:
        list = &lists[LIST_TRIANGLES];
        for (int32_t k = 0; k + 2 < n; ++k)
        {
            // Every second strip triangle winds the other way, so its ends are swapped: vertices 0
            // to 3 give 0 1 2 and 3 2 1, both facing the same side.
            bool even = k % 2 == 0;
            order[m++] = even ? k : k + 2;
            order[m++] = k + 1;
            order[m++] = even ? k + 2 : k;
        }
        break;
    case 6:
        list = &lists[LIST_TRIANGLES];
        // Five vertices give 0 1 2, 0 2 3 and 0 3 4.
        for (int32_t k = 1; k + 1 < n; ++k)
        {
            order[m++] = 0;
            order[m++] = k;
            order[m++] = k + 1;
        }
        break;
    // D3D_PrimitiveEnd sends only kinds 1 to 6, so from there this is kind 1, the points.
    default:
        for (int32_t i = 0; i < n && i < D3D_PRIMITIVE_VERTICES; ++i)
            order[m++] = i;
        break;
    }
    if (m > 0)
        Append(list, vertices, marks, order, m);
}

// Does the full rewrite even if the stamp already equals the colour, so comparing first is up to
// the caller. Vertices with an explicit colour keep it.
void CGraphicsRecorder::Recolour(uint32_t colour)
{
    if (stamp & 1u)
        return;
    colour &= ~1u;
    for (SList& l : lists)
        for (int64_t i = 0; i < l.count; ++i)
            if (l.drawColour[i])
                l.vertices[i].colour = colour;
    // The device copies still hold the old colours; the next Replay builds new ones from the
    // lists.
    ReleaseBuffers();
    stamp = colour;
}

void CGraphicsRecorder::ReleaseBuffers()
{
    for (SList& l : lists)
        if (l.buffer)
        {
            l.buffer->Release();
            l.buffer = nullptr;
        }
}

bool CGraphicsRecorder::CreateBuffer(SList* list)
{
    IDevice* device = g_DeviceState.device;
    if (!device || list->count <= 0)
        return false;
    // Cannot overflow for a list filled through Reserve, which keeps the count within
    // kMaxListVertices.
    uint32_t bytes = static_cast<uint32_t>(list->count * static_cast<int64_t>(sizeof(SVertexPNCT)));
    IVertexBuffer* buffer = nullptr;
    if (device->CreateVertexBuffer(bytes, USAGE_WRITEONLY, FVF_PNCT, g_DeviceState.resourcePool, &buffer) != OK ||
        !buffer)
        return false;
    void* p = nullptr;
    if (buffer->Lock(0, bytes, &p, 0) != OK || !p)
    {
        buffer->Release();
        return false;
    }
    std::memcpy(p, list->vertices, bytes);
    buffer->Unlock();
    // Stored only once filled. After any failure the list has no buffer, and the next Replay tries
    // again.
    list->buffer = buffer;
    return true;
}

void CGraphicsRecorder::Replay(float x, float y, float z)
{
    // Vertices still waiting in the batcher belong to the present matrix and state, so they go out
    // before either changes.
    GR_Batch_Flush();
    IDevice* device = g_DeviceState.device;
    if (!device)
        return;
    // Only row 3, the translation, differs between the two. If the world scales by 2, an x of 5
    // moves the model by 10.
    float saved[16], moved[16];
    GR_D3D_GetMatrix(MATRIX_WORLD, saved);
    // The offset applies in model space, before the existing world transform.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            moved[r * 4 + c] = saved[r * 4 + c] + (r == 3 ? x * saved[c] + y * saved[4 + c] + z * saved[8 + c] : 0.0f);
    GR_D3D_SetMatrix(MATRIX_WORLD, moved);
    bool repeat = GR_GetRepeat();
    GR_SetRepeat(true);
    // The draws below go straight to the device, so pending render states must reach it first.
    g_RenderStateCache.Flush();
    // Looked up at each replay: a texture freed since draws untextured.
    GR_Texture_Set(g_DeviceState.baseTextureStage, D3D_ResolveTexture(texture));
    // Both tables follow the order of LIST_TRIANGLES, LIST_LINES and LIST_POINTS.
    static const uint32_t kTypes[3] = {PT_TRIANGLELIST, PT_LINELIST, PT_POINTLIST};
    static const int64_t kPer[3] = {3, 2, 1};
    for (int k = 0; k < 3; ++k)
    {
        SList& l = lists[k];
        if (!l.vertices || l.count / kPer[k] < 1)
            continue;
        // The first replay trims the list and builds its buffer; later ones reuse it. A failure
        // skips this list only.
        if (!l.buffer && (!Reserve(&l, -1) || !CreateBuffer(&l)))
            continue;
        device->SetFVF(FVF_PNCT);
        device->SetStreamSource(0, l.buffer, 0, sizeof(SVertexPNCT));
        device->DrawPrimitive(kTypes[k], 0, static_cast<uint32_t>(l.count / kPer[k]));
        GR_Batch_CountDraw();
    }
    GR_SetRepeat(repeat);
    GR_D3D_SetMatrix(MATRIX_WORLD, saved);
}

void CGraphicsRecorder::Free()
{
    ReleaseBuffers();
    for (SList& l : lists)
    {
        if (l.vertices)
            MEM_FREE(l.vertices);
        if (l.drawColour)
            MEM_FREE(l.drawColour);
        // Clears pointers and counts together, so the destructor can run after an explicit Free
        // without releasing anything twice.
        l = SList{};
    }
}
