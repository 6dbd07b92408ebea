// One open batch of vertices written straight into pooled vertex buffers;
// requests that match it are appended, anything else draws it first.
#include "graphics/Batch/Graphics_Batch.h"

#include <cstdlib>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Process/Process_Exit.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/VertexFormat/Graphics_VertexFormat.h"

using namespace gfx9;

namespace
{
// The open batch writes into the pool's vertex buffers, which are device
// objects: all of it lives and goes with the device (GR_VertexBuffer_FreePool).
struct SBatchState
{
    int32_t count = 0;  // batches drawn, for the debug overlay
    // -1 means that no batch is open.
    int32_t openKind = -1;
    // Borrowed; GR_Batch_ForgetTexture clears it when the texture's record goes.
    STexture* openTexture = nullptr;
    // Bytes per vertex, not a number of vertices.
    int32_t openSize = 0;
    int32_t openLayout = 0;
    CVertexBuffer* openBuffer = nullptr;
    // The address of the open buffer's vertex `first`, as returned by its lock.
    uint8_t* writeBase = nullptr;
    CVertexBuffer* poolHead = nullptr;
    CVertexBuffer* poolTail = nullptr;
    // Starts high enough for a buffer with stamp 0 to be usable at once, as 0 + 3 < 10.
    uint64_t frameCounter = 10;
    // The smallest size of a new pool buffer, in vertices; a larger request gets a larger buffer.
    int32_t minCapacity = 16384;
};
SBatchState g_Batch;

// Texture records tell the batcher before the device's targets are read or
// changed and when a record goes.
const STextureListener kTextureListener = {GR_Batch_Flush, GR_Batch_ForgetTexture};

// Ends the process, so code after a failed creation can rely on having a buffer.
[[noreturn]] void VertexBufferFatal()
{
    const char* text = "Fatel Error: Can not create vertex buffer";
    OutputConsole->Output("%s\n", text);
    DebugConsole->Output("%s\n", text);
    Display_ShowMessage(text);
    Process_Exit(-1);
}

// Kinds are numbered like Direct3D's primitive types. Six vertices make 3 separate lines (2), a
// strip of 5 lines (3), 2 separate triangles (4) or 4 triangles in a strip or fan (5, 6). Leftover
// vertices are dropped by the division, and too few for a strip or fan give 0 or less, which
// DrawFrom rejects.
int32_t Primitives(int32_t kind, int32_t n)
{
    switch (kind)
    {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n - 1;
    case 4: return n / 3;
    case 5:
    case 6: return n - 2;
    default: return n;
    }
}

// Callers may name the three common layouts by their vertex size in bytes; other values pass
// through as a vertex format or custom format.
int32_t FVFOf(int32_t layout)
{
    return layout == 16 ? static_cast<int32_t>(FVF_PC)
           : layout == 24 ? static_cast<int32_t>(FVF_PCT)
           : layout == 36 ? static_cast<int32_t>(FVF_PNCT)
                          : layout;
}

void SetLayout(int32_t layout)
{
    if (layout & CUSTOM_FORMAT_BIT)
    {
        g_DeviceState.device->SetFVF(0);
        VertexFormat_SetDeclaration(layout);
    }
    else
        g_DeviceState.device->SetFVF(static_cast<uint32_t>(layout));
}

// Draws `count` vertices from the buffer's first vertex.
void DrawFrom(CVertexBuffer* vb, int32_t kind, int32_t count)
{
    int32_t prims = Primitives(kind, count);
    if (prims < 1 || !g_DeviceState.device || !vb || !vb->buffer)
        return;
    // Direct3D must not draw from a locked buffer. This also ends writing through pointers handed
    // out by GR_Batch_Alloc.
    vb->Unlock();
    SetLayout(vb->layout);
    // The byte offset makes vertex `first` the start of the stream: first 100 with a stride of 24
    // gives 2400. That is why the draw call below starts at 0.
    g_DeviceState.device->SetStreamSource(0, vb->buffer, static_cast<uint32_t>(vb->first * vb->stride),
                                          static_cast<uint32_t>(vb->stride));
    // An unknown kind is drawn as points, which agrees with the default in Primitives.
    uint32_t type = (kind >= 1 && kind <= 6) ? static_cast<uint32_t>(kind) : PT_POINTLIST;
    g_DeviceState.device->DrawPrimitive(type, 0, static_cast<uint32_t>(prims));
    ++g_Batch.count;
}
}  // namespace

// Adds up the parts that the format bits switch on. For 0x142 these are 0x2, 0x40 and 0x100, so 12
// + 4 + 8 = 24 bytes. Custom formats keep their own stride.
int32_t GR_VertexStride(int32_t layout)
{
    if (layout & CUSTOM_FORMAT_BIT)
        return VertexFormat_GetStride(layout);
    int32_t s = 0;
    if (layout & 0x2)
        s += 12;
    if (layout & 0x4)
        s += 16;
    if (layout & 0x10)
        s += 12;
    if (layout & 0x40)
        s += 4;
    if (layout & 0x100)
        s += 8;
    return s;
}

// Makes a buffer outside the pool, so the pool functions neither reuse nor free it. False means no
// device or an empty size; a refusal by the device ends the process instead.
bool CVertexBuffer::Create(int32_t layoutIn, int32_t capacityIn, uint32_t usageFlags)
{
    layout = layoutIn;
    stride = GR_VertexStride(layoutIn);
    capacity = capacityIn;
    stamp = 0;
    flags = 0;
    if (!g_DeviceState.device || stride <= 0 || capacity <= 0)
        return false;
    uint32_t bytes = static_cast<uint32_t>(capacity * stride);
    uint32_t fvf = (layout & CUSTOM_FORMAT_BIT) ? 0 : static_cast<uint32_t>(layout);
    bool dynamic = (usageFlags & 2) != 0;
    int32_t hr = dynamic ? g_DeviceState.device->CreateVertexBuffer(bytes, USAGE_DYNAMIC, fvf, POOL_SYSTEMMEM, &buffer)
                         : g_DeviceState.device->CreateVertexBuffer(bytes, USAGE_WRITEONLY, fvf,
                                                                    g_DeviceState.resourcePool, &buffer);
    // Marked only when the dynamic request itself succeeded, because the fallback below creates a
    // buffer without dynamic usage, and Direct3D allows a discarding lock only on dynamic ones.
    if (hr == OK && dynamic)
        flags |= VB_DYNAMIC;
    if (hr != OK)
        hr = g_DeviceState.device->CreateVertexBuffer(bytes, USAGE_WRITEONLY, fvf, POOL_DEFAULT, &buffer);
    if (hr != OK)
        VertexBufferFatal();
    return true;
}

// Overwrites the buffer from its start. Data beyond the capacity is cut off: 10 vertices of 24
// bytes take at most 240 bytes. A buffer that is already locked is left alone.
void CVertexBuffer::Fill(const void* data, int32_t bytes)
{
    if ((flags & VB_LOCKED) || !data || !buffer || bytes <= 0)
        return;
    uint32_t size = static_cast<uint32_t>(bytes < capacity * stride ? bytes : capacity * stride);
    void* p = nullptr;
    if (buffer->Lock(0, size, &p, (flags & VB_DYNAMIC) ? static_cast<uint32_t>(LOCK_DISCARD) : 0u) != OK || !p)
    {
        DebugConsole->Output("Error: Could not update vertex buffer\n");
        return;
    }
    std::memcpy(p, data, size);
    if (buffer->Unlock() != OK)
        DebugConsole->Output("Error: Could not unlock vertex buffer\n");
}

void CVertexBuffer::Lock()
{
    if (flags & VB_LOCKED)
        return;
    // The new run starts behind the vertices already written, and DrawFrom later draws from here.
    first = written;
    uint32_t lockFlags = 0;
    // Only the first lock in a frame may discard the old content. Later locks append behind
    // vertices that were drawn from this buffer in the same frame, and a discard would give those
    // up.
    if (!(flags & VB_LOCKED_THIS_FRAME))
    {
        flags |= VB_LOCKED_THIS_FRAME;
        if (flags & VB_DYNAMIC)
            lockFlags = LOCK_DISCARD;
    }
    void* p = nullptr;
    if (buffer)
        buffer->Lock(static_cast<uint32_t>(first * stride), static_cast<uint32_t>((capacity - written) * stride), &p,
                     lockFlags);
    lockPointer = static_cast<uint8_t*>(p);
    flags |= VB_LOCKED;
}

void CVertexBuffer::Unlock()
{
    if (!(flags & VB_LOCKED))
        return;
    if (buffer)
        buffer->Unlock();
    flags &= ~VB_LOCKED;
    lockPointer = nullptr;
}

void CVertexBuffer::Release()
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

// Creates a buffer and adds it to the end of the pool, which keeps it until
// GR_VertexBuffer_FreePool. With the starting minimum, a request for 6 vertices gets room for
// 16384 and one for 20000 gets 20000.
CVertexBuffer* GR_VertexBuffer_New(int32_t layout, int32_t count)
{
    auto* vb = new CVertexBuffer;
    int32_t capacity = count > g_Batch.minCapacity ? count : g_Batch.minCapacity;
    vb->layout = layout;
    vb->stride = GR_VertexStride(layout);
    vb->capacity = capacity;
    uint32_t bytes = static_cast<uint32_t>(capacity * vb->stride);
    uint32_t fvf = (layout & CUSTOM_FORMAT_BIT) ? 0 : static_cast<uint32_t>(layout);
    if (g_DeviceState.device &&
        g_DeviceState.device->CreateVertexBuffer(bytes, USAGE_DYNAMIC, fvf, POOL_SYSTEMMEM, &vb->buffer) == OK)
        vb->flags |= VB_DYNAMIC;
    else if (!g_DeviceState.device ||
             g_DeviceState.device->CreateVertexBuffer(bytes, USAGE_WRITEONLY, fvf, POOL_DEFAULT, &vb->buffer) != OK)
        VertexBufferFatal();
    vb->prev = g_Batch.poolTail;
    if (g_Batch.poolTail)
        g_Batch.poolTail->next = vb;
    else
        g_Batch.poolHead = vb;
    g_Batch.poolTail = vb;
    return vb;
}

CVertexBuffer* GR_VertexBuffer_Find(int32_t count, int32_t layout)
{
    // Takes the oldest buffer that has the same layout, enough room and a long enough rest. One
    // stamped in frame 20 is passed over until the counter reaches 24, so vertices still being
    // drawn are not overwritten. Within a frame the stamp stays old, so several batches can share
    // a buffer.
    for (CVertexBuffer* vb = g_Batch.poolHead; vb; vb = vb->next)
        if (vb->layout == layout && vb->capacity - vb->written >= count && vb->stamp + 3 < g_Batch.frameCounter)
            return vb;
    return GR_VertexBuffer_New(layout, count);
}

// Reserves room for count vertices and returns where to write them. The caller must fill them
// before the next flush, which unlocks the buffer.
void* GR_Batch_Alloc(int32_t kind, STexture* texture, int32_t layout, int32_t count)
{
    // Joins only requests that one draw call can serve. Strips and fans (3, 5, 6) stay apart
    // because added vertices would connect to the previous shape. A pending state change also ends
    // the batch, since the vertices already queued belong to the old state.
    bool extend = g_Batch.openKind >= 0 && kind == g_Batch.openKind && texture == g_Batch.openTexture && layout == g_Batch.openSize &&
                  g_Batch.openKind != 3 && g_Batch.openKind != 5 && g_Batch.openKind != 6 && g_Batch.openBuffer &&
                  g_Batch.openBuffer->written + count <= g_Batch.openBuffer->capacity &&
                  g_RenderStateCache.renderDirty == 0 && g_RenderStateCache.samplerDirty == 0;
    if (!extend)
    {
        GR_Batch_Flush();
        // Only an open batch needs telling; the first one installs the listener.
        GR_Texture_SetListener(&kTextureListener);
        g_Batch.openKind = kind;
        g_Batch.openTexture = texture;
        g_Batch.openLayout = FVFOf(layout);
        // For sizes 16, 24 and 36 this equals the layout passed in, which lets the next request
        // match in the test above.
        g_Batch.openSize = GR_VertexStride(g_Batch.openLayout);
        g_Batch.openBuffer = GR_VertexBuffer_Find(count, g_Batch.openLayout);
        g_Batch.openBuffer->Lock();
        g_Batch.writeBase = g_Batch.openBuffer->lockPointer;
    }
    // With first 100, written 106 and 24 bytes per vertex, the new vertices start 6 * 24 = 144
    // bytes after writeBase.
    uint8_t* p = g_Batch.writeBase + static_cast<size_t>(g_Batch.openBuffer->written - g_Batch.openBuffer->first) * g_Batch.openSize;
    g_Batch.openBuffer->written += count;
    return p;
}

// Gives back vertices reserved but not used, from the end of the open batch. The count is cut to
// the batch's own size, so returning 10 when 6 are queued removes 6 and leaves earlier batches in
// the buffer untouched.
void GR_Batch_ReturnVertices(int32_t count)
{
    if (g_Batch.openKind < 0 || !g_Batch.openBuffer || count <= 0)
        return;
    int32_t kept = g_Batch.openBuffer->written - g_Batch.openBuffer->first;
    g_Batch.openBuffer->written -= count < kept ? count : kept;
}

void GR_Batch_Flush()
{
    if (g_Batch.openKind >= 0 && g_Batch.openBuffer)
    {
        GR_Texture_Set(g_DeviceState.baseTextureStage, g_Batch.openTexture);
        DrawFrom(g_Batch.openBuffer, g_Batch.openKind, g_Batch.openBuffer->written - g_Batch.openBuffer->first);
        // Marking the buffer full makes GR_VertexBuffer_Find pass over it for the rest of the
        // frame.
        if (g_DeviceState.oneBatchPerBuffer)
            g_Batch.openBuffer->written = g_Batch.openBuffer->capacity;
    }
    g_Batch.openKind = -1;
    g_Batch.openTexture = nullptr;
    g_Batch.openSize = 0;
    g_Batch.openBuffer = nullptr;
    // Comes after the draw, so the queued vertices are still drawn with the states they were
    // queued under. It runs even when no batch was open.
    g_RenderStateCache.Flush();
}

void GR_Batch_Draw(int32_t kind, int32_t count)
{
    DrawFrom(g_Batch.openBuffer, kind, count);
}

// Starts the next frame for the pool. An open batch is dropped without being drawn, so
// GR_Batch_Flush has to be called first.
void GR_VertexBuffer_EndFrame()
{
    for (CVertexBuffer* vb = g_Batch.poolHead; vb; vb = vb->next)
    {
        if (vb->lockPointer && (vb->flags & VB_LOCKED))
            vb->Unlock();
        // Only buffers used in this frame are emptied and stamped; the stamp starts their rest
        // before GR_VertexBuffer_Find offers them again.
        if (vb->flags & VB_LOCKED_THIS_FRAME)
        {
            vb->written = 0;
            vb->stamp = g_Batch.frameCounter;
            vb->flags &= ~VB_LOCKED_THIS_FRAME;
        }
    }
    ++g_Batch.frameCounter;
    g_Batch.openBuffer = nullptr;
    g_Batch.openKind = -1;
    g_Batch.openTexture = nullptr;
    g_Batch.openSize = 0;
    // Each batch uses up a whole buffer in this mode, so buffers created from now on may be
    // smaller.
    if (g_DeviceState.oneBatchPerBuffer)
        g_Batch.minCapacity = 4096;
}

void GR_VertexBuffer_Submit(int32_t kind, int32_t count, int32_t, STexture* texture, CVertexBuffer* buffer)
{
    if (!buffer || count <= 0)
        return;
    // Draws what was queued earlier before this buffer, so the drawing order stays as requested.
    GR_Batch_Flush();
    GR_Texture_Set(g_DeviceState.baseTextureStage, texture);
    buffer->Unlock();
    // Buffers submitted here are drawn from their first vertex, not from where the last lock
    // began.
    buffer->first = 0;
    DrawFrom(buffer, kind, count);
}

bool GR_VertexBuffer_CanSubmit()
{
    return true;
}

// Clears the pointer but keeps the batch: its vertices are still drawn at the next flush, with
// null as the texture.
void GR_Batch_ForgetTexture(STexture* texture)
{
    if (texture && g_Batch.openKind >= 0 && g_Batch.openTexture == texture)
        g_Batch.openTexture = nullptr;
}

int32_t GR_Batch_OpenKind()
{
    return g_Batch.openKind;
}

STexture* GR_Batch_OpenTexture()
{
    return g_Batch.openTexture;
}

int32_t GR_Batch_Count()
{
    return g_Batch.count;
}

// Lets draws made outside this batcher appear in the same count.
void GR_Batch_CountDraw()
{
    ++g_Batch.count;
}

void GR_Batch_ResetCount()
{
    g_Batch.count = 0;
}

uint64_t GR_VertexBuffer_FrameCounter()
{
    return g_Batch.frameCounter;
}

int32_t GR_VertexBuffer_PoolSize()
{
    int32_t n = 0;
    for (CVertexBuffer* vb = g_Batch.poolHead; vb; vb = vb->next)
        ++n;
    return n;
}

// Must run while the device still exists, because the open batch is drawn first and the buffers
// are then released.
void GR_VertexBuffer_FreePool()
{
    GR_Batch_Flush();
    CVertexBuffer* vb = g_Batch.poolHead;
    while (vb)
    {
        // Read before the delete, since the link is stored in the buffer itself.
        CVertexBuffer* next = vb->next;
        vb->Unlock();
        vb->Release();
        delete vb;
        vb = next;
    }
    g_Batch.poolHead = g_Batch.poolTail = nullptr;
    g_Batch.openBuffer = nullptr;
    g_Batch.openKind = -1;
}
