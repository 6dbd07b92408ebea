// A device that records what the engine asks of it, for tests without pixels.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/GfxDevice9.h"

namespace gfxtest
{
// Stands in for a graphics device and keeps a log, so that a test can check what was asked of it.
// Overridden calls hand a name and up to three numbers to Log, which appends them to calls, and
// the setters for render states, lights, material and viewport first store the value in public
// members. A test can therefore read the order of events from the log, or the latest state from
// the members. ScopedRecordingDevice holds such a device next to the pointer, caps and slot count
// it saves.
struct SCall
{
    std::string what;
    // The meaning depends on the call: SetRenderState puts the state in a and the value in b.
    // Numbers a call does not pass stay 0.
    uint32_t a = 0, b = 0, c = 0;
};

class CRecordingDevice final : public gfx9::IDevice
{
public:
    CRecordingDevice();
    ~CRecordingDevice() override;

    std::vector<SCall> calls;
    gfx9::SCaps caps;
    int32_t failCreateVertexBuffer = 0;  // number of creations to refuse
    int32_t resetResult = gfx9::OK;
    uint32_t fvf = 0;
    // Vertices of every draw, copied at the draw.
    std::vector<std::vector<uint8_t>> drawnVertices;

    std::vector<SCall> Named(const std::string& what) const;
    size_t Count(const std::string& what) const;
    // Empties the log and the vertex copies only. Stored state such as rs, lights and viewport
    // stays, so a test can drop its setup calls and still read what they set.
    void Forget() { calls.clear(); drawnVertices.clear(); }

    // Returns a reference to the public member, so a test's change to caps shows at the next
    // query.
    const gfx9::SCaps& GetCaps() const override { return caps; }
    // Answers OK without logging, so the device never looks lost here.
    int32_t TestCooperativeLevel() override { return gfx9::OK; }
    int32_t Reset(gfx9::SPresentParams* p) override;
    int32_t BeginScene() override { return Log("BeginScene"); }
    int32_t EndScene() override { return Log("EndScene"); }
    int32_t Present() override { return Log("Present"); }
    // The depth value has no name and is not logged, as the log holds integers only.
    int32_t Clear(uint32_t flags, uint32_t argb, float, uint32_t stencil) override
    {
        return Log("Clear", flags, argb, stencil);
    }
    int32_t SetRenderState(uint32_t s, uint32_t v) override
    {
        // An unknown state must not write past rs, but it still reaches the log.
        if (s < gfx9::RS_COUNT)
            rs[s] = v;
        return Log("SetRenderState", s, v);
    }
    int32_t SetSamplerState(uint32_t st, uint32_t t, uint32_t v) override
    {
        if (st < 8 && t < gfx9::SAMP_COUNT)
            samp[st][t] = v;
        return Log("SetSamplerState", st, t, v);
    }
    // The device's state as set so far (0xFFFFFFFF: never set).
    uint32_t rs[gfx9::RS_COUNT];
    uint32_t samp[8][gfx9::SAMP_COUNT];
    int32_t SetTextureStageState(uint32_t st, uint32_t t, uint32_t v) override
    {
        return Log("SetTextureStageState", st, t, v);
    }
    int32_t SetTexture(uint32_t stage, gfx9::ITexture* t) override;
    int32_t SetTransform(uint32_t kind, const float* m) override;
    int32_t SetViewport(const gfx9::SViewport& v) override
    {
        // The position is not logged; a test reads it from the stored viewport.
        viewport = v;
        return Log("SetViewport", v.Width, v.Height);
    }
    int32_t GetViewport(gfx9::SViewport* v) override
    {
        *v = viewport;
        return gfx9::OK;
    }
    int32_t CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                          gfx9::ITexture** out) override;
    int32_t CreateRenderTarget(uint32_t w, uint32_t h, uint32_t format, uint32_t ms, gfx9::ISurface** out) override;
    int32_t CreateDepthStencilSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t ms,
                                      gfx9::ISurface** out) override;
    int32_t SetRenderTarget(uint32_t slot, gfx9::ISurface* s) override;
    int32_t GetRenderTarget(uint32_t slot, gfx9::ISurface** out) override;
    int32_t SetDepthStencilSurface(gfx9::ISurface* s) override;
    int32_t GetDepthStencilSurface(gfx9::ISurface** out) override;
    int32_t StretchRect(gfx9::ISurface*, const gfx9::SRect*, gfx9::ISurface*, const gfx9::SRect*, uint32_t) override
    {
        return Log("StretchRect");
    }
    int32_t UpdateTexture(gfx9::ITexture*, gfx9::ITexture*) override { return Log("UpdateTexture"); }
    // No pixels exist to read, so a readback fails and leaves no log entry.
    int32_t ReadSurface(gfx9::ISurface*, const gfx9::SRect&, void*, int32_t) override { return gfx9::ERR_INVALIDCALL; }
    int32_t CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool,
                               gfx9::IVertexBuffer** out) override;
    int32_t SetFVF(uint32_t f) override
    {
        fvf = f;
        return Log("SetFVF", f);
    }
    int32_t SetStreamSource(uint32_t, gfx9::IVertexBuffer* b, uint32_t offset, uint32_t stride) override;
    int32_t DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) override;
    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void*, uint32_t) override
    {
        // The vertex pointer is ignored, so this kind of draw adds nothing to drawnVertices.
        return Log("DrawPrimitiveUP", type, count);
    }

    int32_t SetLight(uint32_t i, const gfx9::SLight& l) override
    {
        // An index past the array is logged but not stored.
        if (i < gfx9::MAX_LIGHTS)
            lights[i] = l;
        return Log("SetLight", i);
    }
    int32_t LightEnable(uint32_t i, bool on) override
    {
        if (i < gfx9::MAX_LIGHTS)
            lightOn[i] = on;
        return Log("LightEnable", i, on ? 1u : 0u);
    }
    int32_t SetMaterial(const gfx9::SMaterial& m) override
    {
        // The log entry carries no numbers, so values are checked in material.
        material = m;
        return Log("SetMaterial");
    }
    gfx9::SLight lights[gfx9::MAX_LIGHTS];
    bool lightOn[gfx9::MAX_LIGHTS] = {};
    gfx9::SMaterial material;

    gfx9::SViewport viewport;
    gfx9::ISurface* targets[4] = {};
    gfx9::ISurface* depth = nullptr;
    gfx9::IVertexBuffer* stream = nullptr;
    uint32_t streamOffset = 0, streamStride = 0;
    // These start as zeros, not as identity matrices.
    float transforms[3][16] = {};

private:
    int32_t Log(const char* what, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0)
    {
        calls.push_back({what, a, b, c});
        // A fixed OK lets the setters return this call directly.
        return gfx9::OK;
    }
};

// Puts a recording device in place of the real one for a test's life.
class ScopedRecordingDevice
{
public:
    ScopedRecordingDevice();
    ~ScopedRecordingDevice();
    CRecordingDevice& operator*() { return *m_Device; }
    CRecordingDevice* operator->() { return m_Device; }

private:
    CRecordingDevice* m_Device;
    gfx9::IDevice* m_Saved;
    gfx9::SCaps m_SavedCaps;
    int32_t m_SavedSlots;
};
}  // namespace gfxtest
