/*
 * Replaces the graphics device with one that logs calls and keeps resources in plain memory, so
 * tests can check what the graphics code sent. ScopedRecordingDevice installs it in g_DeviceState
 * and puts the saved device back at the end of its scope, so the log has to be read before then.
 * Bound targets, depth surface and vertex stream are held by reference counts, and a draw copies
 * its vertices out of the bound stream at that moment.
 */
#include "RecordingDevice.h"

#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

using namespace gfx9;

namespace gfxtest
{
namespace
{
// Lives in one of two ways. With an owner it is part of a texture and passes its counting on, so
// it never deletes itself; without one it counts its own references and is deleted at zero.
class CFakeSurface final : public ISurface
{
public:
    CFakeSurface(uint32_t w, uint32_t h, uint32_t f, IResource* owner) : m_W(w), m_H(h), m_F(f), m_Owner(owner) {}
    uint32_t AddRef() override { return m_Owner ? m_Owner->AddRef() : ++m_Refs; }
    uint32_t Release() override
    {
        if (m_Owner)
            return m_Owner->Release();
        uint32_t r = --m_Refs;
        if (!r)
            delete this;
        return r;
    }
    uint32_t Width() const override { return m_W; }
    uint32_t Height() const override { return m_H; }
    uint32_t Format() const override { return m_F; }

private:
    uint32_t m_W, m_H, m_F;
    IResource* m_Owner;
    uint32_t m_Refs = 1;
};

class CFakeTexture final : public ITexture
{
public:
    // The surface gets this texture as its owner, so a reference to either keeps both alive.
    CFakeTexture(uint32_t w, uint32_t h, uint32_t f, uint32_t pool)
        : m_W(w), m_H(h), m_F(f), m_Pool(pool), m_Bytes(f == FMT_A4R4G4B4 ? 2 : 4),
          m_Data(static_cast<size_t>(w) * h * m_Bytes, 0), m_Surface(w, h, f, this)
    {
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        uint32_t r = --m_Refs;
        if (!r)
            delete this;
        return r;
    }
    uint32_t Width() const override { return m_W; }
    uint32_t Height() const override { return m_H; }
    uint32_t Levels() const override { return 1; }
    uint32_t Format() const override { return m_F; }
    uint32_t Pool() const override { return m_Pool; }
    ISurface* GetSurfaceLevel(uint32_t level) override
    {
        if (level)
            return nullptr;
        // The caller's reference is counted on the texture and given back through the surface's
        // Release.
        AddRef();
        return &m_Surface;
    }
    int32_t LockRect(uint32_t level, SLockedRect* lr, const SRect* r, uint32_t) override
    {
        if (level)
            return ERR_INVALIDCALL;
        // With 4-byte pixels and a width of 64, a rectangle at left 2, top 3 starts at byte (3 *
        // 64 + 2) * 4 = 776. The pitch stays that of the full row, 256.
        size_t off = r ? (static_cast<size_t>(r->top) * m_W + r->left) * m_Bytes : 0;
        lr->Pitch = static_cast<int32_t>(m_W * m_Bytes);
        lr->pBits = m_Data.data() + off;
        return OK;
    }
    int32_t UnlockRect(uint32_t) override { return OK; }
    void AddDirtyRect(const SRect*) override {}
    void PreLoad() override {}
    uint32_t SetPriority(uint32_t) override { return 0; }
    std::vector<uint8_t>& Data() { return m_Data; }

private:
    // m_Bytes has to be declared before m_Data, whose size is computed from it during
    // construction.
    uint32_t m_W, m_H, m_F, m_Pool, m_Bytes;
    std::vector<uint8_t> m_Data;
    CFakeSurface m_Surface;
    uint32_t m_Refs = 1;
};

class CFakeVertexBuffer final : public IVertexBuffer
{
public:
    CFakeVertexBuffer(uint32_t bytes, uint32_t usage) : m_Data(bytes), m_Usage(usage) {}
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        uint32_t r = --m_Refs;
        if (!r)
            delete this;
        return r;
    }
    uint32_t Size() const override { return static_cast<uint32_t>(m_Data.size()); }
    uint32_t Usage() const override { return m_Usage; }
    // Hands out a pointer straight into m_Data, so writes land at once and Unlock has nothing to
    // copy. The offset is not checked against the size.
    int32_t Lock(uint32_t offset, uint32_t, void** p, uint32_t flags) override
    {
        lockFlags.push_back(flags);
        *p = m_Data.data() + offset;
        return OK;
    }
    int32_t Unlock() override { return OK; }
    std::vector<uint8_t> m_Data;
    std::vector<uint32_t> lockFlags;

private:
    uint32_t m_Usage;
    uint32_t m_Refs = 1;
};
}  // namespace

CRecordingDevice::CRecordingDevice()
{
    // Filling with 0xFF lets an entry that was never set be told from one set to zero.
    std::memset(rs, 0xFF, sizeof rs);
    std::memset(samp, 0xFF, sizeof samp);
    caps.RasterCaps = PRASTERCAPS_FOGTABLE | PRASTERCAPS_FOGVERTEX;
    caps.NumSimultaneousRTs = 4;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 8192;
    caps.VertexShaderVersion = 0xFFFE0300u;
    caps.PixelShaderVersion = 0xFFFF0300u;
}

// Drops the references the setters took; resources that others still hold live on.
CRecordingDevice::~CRecordingDevice()
{
    for (auto*& t : targets)
        if (t)
            t->Release();
    if (depth)
        depth->Release();
    if (stream)
        stream->Release();
}

std::vector<SCall> CRecordingDevice::Named(const std::string& what) const
{
    std::vector<SCall> out;
    for (const SCall& c : calls)
        if (c.what == what)
            out.push_back(c);
    return out;
}

size_t CRecordingDevice::Count(const std::string& what) const
{
    return Named(what).size();
}

int32_t CRecordingDevice::Reset(SPresentParams* p)
{
    // Logged before the result is returned, so a Reset made to fail through resetResult still
    // shows up.
    Log("Reset", p->SwapEffect, p->MultiSampleType);
    return resetResult;
}

int32_t CRecordingDevice::SetTexture(uint32_t stage, ITexture* t)
{
    // Logs only whether a texture was given, and takes no reference to it.
    return Log("SetTexture", stage, t ? 1u : 0u);
}

int32_t CRecordingDevice::SetTransform(uint32_t kind, const float* m)
{
    // View goes to slot 0, projection to 1, and every other kind shares slot 2, where the last one
    // set wins.
    int slot = kind == TS_VIEW ? 0 : kind == TS_PROJECTION ? 1 : 2;
    std::memcpy(transforms[slot], m, sizeof transforms[slot]);
    return Log("SetTransform", kind);
}

int32_t CRecordingDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t, uint32_t usage, uint32_t format,
                                        uint32_t pool, ITexture** out)
{
    // The new texture starts with one reference, which belongs to the caller.
    Log("CreateTexture", w, h, usage);
    *out = new CFakeTexture(w, h, format, pool);
    return OK;
}

int32_t CRecordingDevice::CreateRenderTarget(uint32_t w, uint32_t h, uint32_t f, uint32_t, ISurface** out)
{
    Log("CreateRenderTarget", w, h);
    *out = new CFakeSurface(w, h, f, nullptr);
    return OK;
}

int32_t CRecordingDevice::CreateDepthStencilSurface(uint32_t w, uint32_t h, uint32_t f, uint32_t, ISurface** out)
{
    Log("CreateDepthStencilSurface", w, h);
    *out = new CFakeSurface(w, h, f, nullptr);
    return OK;
}

int32_t CRecordingDevice::SetRenderTarget(uint32_t slot, ISurface* s)
{
    // A slot out of range is refused before anything is logged or changed.
    if (slot >= 4)
        return ERR_INVALIDCALL;
    // The new surface is referenced before the old one is released; otherwise binding the same
    // surface again could delete it in between.
    if (s)
        s->AddRef();
    if (targets[slot])
        targets[slot]->Release();
    targets[slot] = s;
    return Log("SetRenderTarget", slot, s ? 1u : 0u);
}

// On success the caller owns a reference and must release it. An empty or out-of-range slot gives
// null and ERR_NOTAVAILABLE.
int32_t CRecordingDevice::GetRenderTarget(uint32_t slot, ISurface** out)
{
    *out = slot < 4 ? targets[slot] : nullptr;
    if (!*out)
        return ERR_NOTAVAILABLE;
    (*out)->AddRef();
    return OK;
}

int32_t CRecordingDevice::SetDepthStencilSurface(ISurface* s)
{
    // Same order as in SetRenderTarget, for the case where s is already bound.
    if (s)
        s->AddRef();
    if (depth)
        depth->Release();
    depth = s;
    return Log("SetDepthStencilSurface", s ? 1u : 0u);
}

int32_t CRecordingDevice::GetDepthStencilSurface(ISurface** out)
{
    *out = depth;
    if (!depth)
        return ERR_NOTAVAILABLE;
    depth->AddRef();
    return OK;
}

int32_t CRecordingDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvfIn, uint32_t pool,
                                             IVertexBuffer** out)
{
    Log("CreateVertexBuffer", bytes, usage, pool);
    (void)fvfIn;
    // Counts down the failures a test asked for: with 2, the next two creations fail and the third
    // works. Failed attempts are in the log too.
    if (failCreateVertexBuffer > 0)
    {
        --failCreateVertexBuffer;
        *out = nullptr;
        return ERR_OUTOFVIDEOMEMORY;
    }
    *out = new CFakeVertexBuffer(bytes, usage);
    return OK;
}

int32_t CRecordingDevice::SetStreamSource(uint32_t, IVertexBuffer* b, uint32_t offset, uint32_t stride)
{
    if (b)
        b->AddRef();
    if (stream)
        stream->Release();
    stream = b;
    streamOffset = offset;
    streamStride = stride;
    return Log("SetStreamSource", offset, stride);
}

int32_t CRecordingDevice::DrawPrimitive(uint32_t type, uint32_t start, uint32_t count)
{
    if (stream && streamStride)
    {
        // The cast holds only for buffers made by this device's CreateVertexBuffer.
        auto* vb = static_cast<CFakeVertexBuffer*>(stream);
        // With stream offset 100, stride 24 and start 3, copying begins at byte 172; six vertices
        // take 144 bytes and end at 316.
        size_t from = streamOffset + static_cast<size_t>(start) * streamStride;
        size_t n = VertexCount(type, count) * static_cast<size_t>(streamStride);
        // A draw reaching past the buffer's end is logged but adds no vertices, so drawnVertices
        // can have fewer entries than the log has draws. Copying now keeps the data even if the
        // buffer is later overwritten.
        if (from + n <= vb->m_Data.size())
            drawnVertices.emplace_back(vb->m_Data.begin() + from, vb->m_Data.begin() + from + n);
    }
    return Log("DrawPrimitive", type, start, count);
}

ScopedRecordingDevice::ScopedRecordingDevice()
{
    // Whatever the real device has queued goes out before it steps aside.
    GR_Batch_Flush();
    // Done while the real device is still installed, so that its pooled buffers are not carried
    // over to the recording one.
    GR_VertexBuffer_FreePool();
    m_Saved = g_DeviceState.device;
    m_SavedCaps = g_DeviceState.caps;
    m_SavedSlots = g_DeviceState.renderTargetSlots;
    m_Device = new CRecordingDevice;
    g_DeviceState.device = m_Device;
    g_DeviceState.caps = m_Device->caps;
    g_DeviceState.renderTargetSlots = 4;
    // What the shadows remember was sent to the other device and says nothing about this one.
    GR_D3D_ClearStateShadows();
    RenderStateCache_Construct();
    static_cast<SRenderSettings&>(g_RenderSettings) = SRenderSettings{};
}

ScopedRecordingDevice::~ScopedRecordingDevice()
{
    // These three run before the swap back, while the recording device still exists to take any
    // calls they make.
    GR_VertexBuffer_EndFrame();
    GR_VertexBuffer_FreePool();
    GR_RenderTarget_PopAll();
    g_DeviceState.device = m_Saved;
    g_DeviceState.caps = m_SavedCaps;
    g_DeviceState.renderTargetSlots = m_SavedSlots;
    delete m_Device;
    // The real device's state is sent again from scratch.
    GR_D3D_ClearStateShadows();
    RenderStateCache_Construct();
    static_cast<SRenderSettings&>(g_RenderSettings) = SRenderSettings{};
    // Unlike the caps and the slot count, these two flags are not saved: they leave the scope as
    // false whatever they were before.
    g_DeviceState.oneBatchPerBuffer = false;
    g_DeviceState.manualClears = false;
    // The saved device may be null when none was created before the scope.
    if (g_DeviceState.device)
        GR_D3D_SettingsInit();
}
}  // namespace gfxtest
