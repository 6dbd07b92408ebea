// The Direct3D 9 shaped device on OpenGL 3.3 core.
//
// Conventions kept from Direct3D 9 so the engine's formulas stay as written:
// - every target is a framebuffer object whose row 0 is the top row (the back
//   buffer too); geometry is drawn with y flipped, so textures and read-backs
//   are top-down with no copies, and only Present flips into the window;
// - pixel centres sit on integer coordinates: the vertex shader moves clip
//   positions by half a pixel, undoing the half-pixel shift the engine puts
//   into its projections, so a quad at integer corners covers whole pixels;
// - depth runs 0..1; matrices are row-vector and uploaded as they are;
// - fixed-function stage 0, alpha test and fog run in one shader; an unbound
//   stage reads white; vertex colours are 0xAARRGGBB read as BGRA.
#include "platform/gl/GLDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sdl/SDLWindow.h"

namespace gfx9
{
namespace
{
// The slot takes a reference to next and gives up the one it held (next may
// be what it held).
template <typename T>
void Hold(T*& slot, T* next)
{
    // Taking the new reference first matters when next is the object already held: with a count of
    // 1, releasing first would destroy it, while this order goes 1, 2, 1.
    if (next)
        next->AddRef();
    if (slot)
        slot->Release();
    slot = next;
}

// A getter's answer: held, with a reference for the caller, or
// ERR_NOTAVAILABLE and null when nothing is.
int32_t HandOut(ISurface* held, ISurface** out)
{
    *out = held;
    if (!held)
        return ERR_NOTAVAILABLE;
    held->AddRef();
    return OK;
}
}  // namespace

// GL deletes names in whichever context is current, so the window's context is made current before
// anything is released. Each slot gives back its own reference, and the device's GL objects go
// after the surfaces and textures.
CGLDevice::~CGLDevice()
{
    PlatformWindow_MakeCurrent(m_Window);
    for (auto& t : m_Textures)
        if (t)
            t->Release();
    for (auto& s : m_Targets)
        if (s)
            s->Release();
    if (m_Depth)
        m_Depth->Release();
    if (m_Stream)
        m_Stream->Release();
    if (m_Declaration)
        m_Declaration->Release();
    ForgetArrays();
    ReleaseShaderPrograms();
    // The back buffer and depth buffer carry a reference from their creation besides the one their
    // target slot took, so both have to be released.
    if (m_PresentSource)
        m_PresentSource->Release();
    if (m_BackBuffer)
        m_BackBuffer->Release();
    if (m_AutoDepth)
        m_AutoDepth->Release();
    glDeleteFramebuffers(1, &m_DrawFbo);
    glDeleteFramebuffers(1, &m_ReadFbo);
    glDeleteFramebuffers(1, &m_BlitFbo);
    glDeleteSamplers(8, m_Samplers);
    glDeleteBuffers(1, &m_ScratchVbo);
    glDeleteVertexArrays(1, &m_Vao);
    for (auto& p : m_Programs)
        if (p.second.id)
            glDeleteProgram(p.second.id);
}

// Sets up the objects that live as long as the device, then the limits, the back buffer and the
// default states. On failure it writes a message to why and returns false; the caller then deletes
// the device, whose destructor frees what was made so far.
bool CGLDevice::Init(char* why, size_t whySize)
{
    if (!PlatformWindow_MakeCurrent(m_Window))
    {
        std::snprintf(why, whySize, "the window has no GL context");
        return false;
    }
    // The version comes as major times ten plus minor, so 33 is 3.3, and a driver reporting 21 is
    // named as 2.1 in the message.
    if (epoxy_gl_version() < 33)
    {
        std::snprintf(why, whySize, "OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
                      epoxy_gl_version() % 10);
        return false;
    }
    // Every program, the general one that the others fall back to among
    // them, is built by the first draw that needs it: compiling it here
    // cost a game that draws nothing through it a tenth of its start-up.
    m_Program = nullptr;
    m_ProgramKey = 0xFFFFFFFFu;

    // A core profile accepts vertex attribute calls only with a vertex array object bound, so one
    // is bound here.
    glGenVertexArrays(1, &m_Vao);
    glBindVertexArray(m_Vao);
    glGenBuffers(1, &m_ScratchVbo);
    glGenFramebuffers(1, &m_DrawFbo);
    glGenFramebuffers(1, &m_ReadFbo);
    glGenFramebuffers(1, &m_BlitFbo);
    glGenSamplers(8, m_Samplers);
    // Direct3D takes a flat-shaded triangle's colour from its first vertex; GL takes it from the
    // last unless told so.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);

    GLint maxDraw = 1, maxTex = 4096, maxSamples = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDraw);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    m_S3TC = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    m_Caps.DeviceType = DEVTYPE_HAL;
    m_Caps.RasterCaps = PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE;
    // A driver limit of 16384 is reported as 8192 and a smaller one as it is. In the same way
    // eight draw buffers are reported as four, the number of target slots.
    m_Caps.MaxTextureWidth = m_Caps.MaxTextureHeight = static_cast<uint32_t>(std::min(maxTex, 8192));
    m_Caps.NumSimultaneousRTs = static_cast<uint32_t>(std::clamp(maxDraw, 1, 4));
    m_Caps.VertexShaderVersion = 0xFFFE0300u;
    m_Caps.PixelShaderVersion = 0xFFFF0300u;
    m_Caps.MaxSamples = static_cast<uint32_t>(std::max(maxSamples, 0));

    if (!MakeBackBuffer(why, whySize))
        return false;
    // Comes after the back buffer so that every state is sent to GL once, with the parameters
    // already in place.
    ResetStates();
    return true;
}

// Rebuilds the back buffer and returns the states to their defaults in the same context. Vertices
// still waiting in a run are flushed first, as they belong to the old targets and states.
int32_t CGLDevice::Reset(SPresentParams* params)
{
    if (!params)
        return ERR_INVALIDCALL;
    FlushRun();
    m_Params = *params;
    if (m_Params.MultiSampleType > m_Caps.MaxSamples)
        return ERR_NOTAVAILABLE;
    // The slots hold references of their own, so they are emptied before the device gives up the
    // old buffers; a surface still held in a slot would outlive the Release below.
    for (uint32_t i = 0; i < 4; ++i) SetRenderTarget(i, nullptr);
    SetDepthStencilSurface(nullptr);
    SetPresentSource(nullptr);
    if (m_BackBuffer)
        m_BackBuffer->Release();
    if (m_AutoDepth)
        m_AutoDepth->Release();
    // MakeBackBuffer can fail before it stores anything, and the destructor would then release the
    // old pointers again if they were still set.
    m_BackBuffer = m_AutoDepth = nullptr;
    char why[256];
    if (!MakeBackBuffer(why, sizeof why))
        return ERR_OUTOFVIDEOMEMORY;
    for (uint32_t i = 0; i < 8; ++i) SetTexture(i, nullptr);
    if (m_Stream)
        m_Stream->Release();
    m_Stream = nullptr;
    ResetStates();
    return OK;
}

// Begin and end only have to alternate: a second BeginScene, or an EndScene without a begin, is an
// error.
int32_t CGLDevice::BeginScene()
{
    if (m_InScene)
        return ERR_INVALIDCALL;
    m_InScene = true;
    return OK;
}

int32_t CGLDevice::EndScene()
{
    if (!m_InScene)
        return ERR_INVALIDCALL;
    // What was gathered in the scene is drawn before the scene counts as ended.
    FlushRun();
    m_InScene = false;
    return OK;
}

int32_t CGLDevice::SetPresentSource(ISurface* surface)
{
    auto* s = static_cast<CGLSurface*>(surface);
    // Present flips and may scale the source with a blit, which GL does not allow from a
    // multisampled surface; a depth surface has no colour to show.
    if (s && (s->IsDepth() || s->Samples() > 0))
        return ERR_INVALIDCALL;
    FlushRun();
    Hold(m_PresentSource, s);
    return OK;
}

int32_t CGLDevice::GetPresentSource(ISurface** out)
{
    if (!out)
        return ERR_INVALIDCALL;
    // Without a source of its own the device presents the back buffer, so that is what the caller
    // gets.
    return HandOut(m_PresentSource ? m_PresentSource : m_BackBuffer, out);
}

// Copies the present source into the window, upside down and stretched to the drawable size, and
// then swaps. With no source, or a drawable of zero width or height, the copy is left out but the
// swap still happens.
int32_t CGLDevice::Present()
{
    FlushRun();
    int32_t dw = 0, dh = 0;
    PlatformWindow_GetDrawableSize(m_Window, &dw, &dh);
    CGLSurface* source = m_PresentSource ? m_PresentSource : m_BackBuffer;
    uint32_t argb = 0;
    // A surface known to hold one colour needs no copy: the window is cleared to that colour.
    if (source && dw > 0 && dh > 0 && source->Solid(&argb))
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        // glClear obeys the colour mask, so it is opened here and put back from the render state
        // after the clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Takes the channels out of 0xAARRGGBB: 0xFF336699 gives red 51/255 = 0.2, green 0.4, blue
        // 0.6 and alpha 1.
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     (argb >> 24) / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ApplyColourMask();
        // The window's framebuffer is now bound instead of the device's, so BindTargets has to
        // bind again before the next drawing.
        m_FboDirty = true;
    }
    else if (source && dw > 0 && dh > 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
        Attach(source, GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        // Detaches any depth buffer from the read framebuffer, because one that does not fit the
        // source could make it incomplete.
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        // At equal sizes each pixel maps to one pixel and nearest keeps it exact; a 640 by 480
        // source in a 1280 by 960 window is smoothed instead.
        bool same = static_cast<uint32_t>(dw) == source->Width() && static_cast<uint32_t>(dh) == source->Height();
        // Row 0 of the back buffer is the top row; the window's is the bottom.
        glBlitFramebuffer(0, 0, source->Width(), source->Height(), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
        // As above, the draw binding was taken away from the targets.
        m_FboDirty = true;
    }
    // Every interval except IMMEDIATE passes true.
    PlatformWindow_SwapBuffers(m_Window, m_Params.PresentationInterval != PRESENT_INTERVAL_IMMEDIATE);
    return OK;
}

// Clears the chosen buffers inside the viewport only. Since glClear obeys the write masks, each
// needed mask is opened first and all three are put back from the render states at the end.
int32_t CGLDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    FlushRun();
    // When ClearLater takes the request, nothing is left to do here, not even binding the targets.
    if (ClearLater(flags, argb, z, stencil))
        return OK;
    if (!BindTargets())
        return ERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET)
    {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     (argb >> 24) / 255.0f);
    }
    // Asking for depth or stencil without such a buffer is no error; that part is left out.
    if ((flags & CLEAR_ZBUFFER) && m_Depth)
    {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(z);
    }
    if ((flags & CLEAR_STENCIL) && m_Depth && m_Depth->HasStencil())
    {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(static_cast<GLint>(stencil));
    }
    if (mask)
    {
        // glClear ignores the viewport but obeys the scissor rectangle, so the rectangle stands in
        // for it. The test is off elsewhere and has to be switched off again, or later draws would
        // be cut.
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_Viewport.X, m_Viewport.Y, m_Viewport.Width, m_Viewport.Height);
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
    }
    if (mask & GL_COLOR_BUFFER_BIT)
        for (CGLSurface* t : m_Targets)
        {
            if (!t)
                continue;
            // Only a clear that covers the whole surface leaves it in one colour, which Present
            // can then use. A 320 by 240 viewport on a 640 by 480 target marks it as drawn.
            if (m_Viewport.X == 0 && m_Viewport.Y == 0 && m_Viewport.Width >= t->Width() &&
                m_Viewport.Height >= t->Height())
                t->MarkSolid(argb);
            else
                t->MarkDrawn();
        }
    // These restore the masks even where the clear did not touch them, which costs little and
    // needs no record of what was opened.
    ApplyColourMask();
    glDepthMask(m_RS[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glStencilMask(m_RS[RS_STENCILWRITEMASK]);
    return OK;
}

int32_t CGLDevice::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= RS_COUNT)
        return ERR_INVALIDCALL;
    // Vertices gathered so far must be drawn with the old value, so the flush comes before the
    // change. Setting the same value again does not break up the run.
    if (m_RS[state] != value)
        FlushRun();
    m_RS[state] = value;
    ApplyState(state);
    return OK;
}

int32_t CGLDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value)
{
    // Both numbers index a fixed table, so they are checked before any access.
    if (stage >= 8 || type >= SAMP_COUNT)
        return ERR_INVALIDCALL;
    if (m_Samp[stage][type] != value)
        FlushRun();
    m_Samp[stage][type] = value;
    ApplySampler(stage);
    return OK;
}

int32_t CGLDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= 8 || type > TSS_ALPHAARG2)
        return ERR_INVALIDCALL;
    if (m_TSS[stage][type] != value)
        FlushRun();
    m_TSS[stage][type] = value;
    // The drawing uses stage 0 only; the values of the other stages are stored without marking
    // anything for update.
    if (stage == 0)
        m_StageDirty = true;
    return OK;
}

int32_t CGLDevice::SetTexture(uint32_t stage, ITexture* texture)
{
    if (stage >= 8)
        return ERR_INVALIDCALL;
    auto* t = static_cast<CGLTexture*>(texture);
    // Setting the same texture again, or null on an empty stage, returns before the flush and so
    // does not break up a run.
    if (t == m_Textures[stage])
        return OK;
    FlushRun();
    Hold(m_Textures[stage], t);
    glActiveTexture(GL_TEXTURE0 + stage);
    // Name 0 unbinds the texture from this unit.
    glBindTexture(GL_TEXTURE_2D, t ? t->Name() : 0);
    if (stage == 0)
        m_StageDirty = true;
    return OK;
}

int32_t CGLDevice::SetTransform(uint32_t kind, const float* m)
{
    if (!m)
        return ERR_INVALIDCALL;
    // Picks the matrix to replace; any kind but view, projection and world leaves dst null and is
    // refused.
    float* dst = kind == TS_VIEW ? m_View : kind == TS_PROJECTION ? m_Proj : kind == TS_WORLD ? m_World : nullptr;
    if (!dst)
        return ERR_INVALIDCALL;
    // Compares the bytes of all 16 floats, so an unchanged matrix does not break up the run. A
    // change from 0.0 to -0.0 does count as one.
    if (std::memcmp(dst, m, sizeof(float) * 16) != 0)
        FlushRun();
    std::memcpy(dst, m, sizeof(float) * 16);
    m_MatricesDirty = true;
    return OK;
}

int32_t CGLDevice::SetLight(uint32_t index, const SLight& light)
{
    if (index >= MAX_LIGHTS)
        return ERR_INVALIDCALL;
    // Lights are not compared with the old value: each call flushes, even when nothing changes.
    FlushRun();
    m_Lights[index] = light;
    m_LightsDirty = true;
    return OK;
}

int32_t CGLDevice::LightEnable(uint32_t index, bool on)
{
    if (index >= MAX_LIGHTS)
        return ERR_INVALIDCALL;
    FlushRun();
    m_LightOn[index] = on;
    m_LightsDirty = true;
    return OK;
}

int32_t CGLDevice::SetMaterial(const SMaterial& material)
{
    FlushRun();
    m_Material = material;
    // The material shares the dirty flag of the lights, so either change updates both.
    m_LightsDirty = true;
    return OK;
}

// Sent to GL at once, and also kept because Clear limits itself to this rectangle. The flag marks
// the viewport as changed for code that works from the stored copy.
int32_t CGLDevice::SetViewport(const SViewport& v)
{
    FlushRun();
    m_Viewport = v;
    glViewport(v.X, v.Y, v.Width, v.Height);
    glDepthRange(v.MinZ, v.MaxZ);
    m_ViewportDirty = true;
    return OK;
}

int32_t CGLDevice::GetViewport(SViewport* v)
{
    if (!v)
        return ERR_INVALIDCALL;
    *v = m_Viewport;
    return OK;
}

int32_t CGLDevice::SetRenderTarget(uint32_t slot, ISurface* surface)
{
    if (slot >= 4 || (slot == 0 && !surface && m_Targets[0] == nullptr && false))
        return ERR_INVALIDCALL;
    auto* s = static_cast<CGLSurface*>(surface);
    // A depth surface cannot be a colour target; SetDepthStencilSurface makes the opposite check.
    if (s && s->IsDepth())
        return ERR_INVALIDCALL;
    FlushRun();
    Hold(m_Targets[slot], s);
    // Only marks the framebuffer as out of date. BindTargets attaches everything at once later, so
    // changing several slots costs one rebuild.
    m_FboDirty = true;
    if (slot == 0 && s)
    {
        // As Direct3D does: a new first target resets the viewport to its size.
        SViewport v;
        v.Width = s->Width();
        v.Height = s->Height();
        SetViewport(v);
    }
    return OK;
}

int32_t CGLDevice::GetRenderTarget(uint32_t slot, ISurface** out)
{
    if (slot >= 4 || !out)
        return ERR_INVALIDCALL;
    return HandOut(m_Targets[slot], out);
}

int32_t CGLDevice::SetDepthStencilSurface(ISurface* surface)
{
    auto* s = static_cast<CGLSurface*>(surface);
    if (s && !s->IsDepth())
        return ERR_INVALIDCALL;
    FlushRun();
    Hold(m_Depth, s);
    m_FboDirty = true;
    return OK;
}

int32_t CGLDevice::GetDepthStencilSurface(ISurface** out)
{
    if (!out)
        return ERR_INVALIDCALL;
    return HandOut(m_Depth, out);
}

// A non-zero FVF replaces the vertex declaration, while 0 leaves it in place. The flush is skipped
// when neither the format nor the declaration changes.
int32_t CGLDevice::SetFVF(uint32_t fvf)
{
    if (fvf != m_FVF || (fvf != 0 && m_Declaration))
        FlushRun();
    m_FVF = fvf;
    if (fvf != 0 && m_Declaration)
    {
        m_Declaration->Release();
        m_Declaration = nullptr;
    }
    return OK;
}

// Only stores the source, with a reference to the buffer. Offset and stride are not checked here;
// DrawPrimitive compares them with the buffer's size when the vertex count is known.
int32_t CGLDevice::SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    if (stream != 0)
        return ERR_INVALIDCALL;
    Hold(m_Stream, static_cast<CGLVertexBuffer*>(buffer));
    m_StreamOffset = offset;
    m_StreamStride = stride;
    return OK;
}

// Draws from the buffer set by SetStreamSource. The vertices either join a run through RunAppend
// or are drawn at once, and in the second case the waiting run goes first so that the drawing
// order is kept.
int32_t CGLDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count)
{
    if (!m_Stream || count == 0 || m_StreamStride == 0)
        return ERR_INVALIDCALL;
    uint32_t n = VertexCount(type, count);
    // The byte range of the vertices, in 64 bits so that a large start vertex does not wrap at 32.
    // With offset 48, stride 24, start vertex 10 and 6 vertices, lo is 48 + 240 = 288 and hi is
    // 288 + 144 = 432.
    uint64_t lo = m_StreamOffset + static_cast<uint64_t>(startVertex) * m_StreamStride;
    uint64_t hi = lo + static_cast<uint64_t>(n) * m_StreamStride;
    if (hi > m_Stream->Size())
        return ERR_INVALIDCALL;
    if (RunTakes(type))
    {
        // The targets are checked now so that a bad framebuffer is reported by this call and not
        // lost in a later flush.
        if (!BindTargets())
            return ERR_INVALIDCALL;
        RunAppend(type, m_Stream->Data() + lo, n, m_StreamStride);
        return OK;
    }
    FlushRun();
    if (!PrepareDraw(m_Stream->Data() + lo, n, m_StreamStride))
        return ERR_INVALIDCALL;
    // Takes the byte range about to be drawn and has to come before the arrays are fed from the
    // buffer.
    m_Stream->Prepare(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
    // An offset of whole vertices becomes the first vertex, so that draws
    // from one buffer leave the arrays as they are.
    uint64_t first = startVertex;
    uintptr_t base = m_StreamOffset;
    // With offset 48 and stride 24 two whole vertices are skipped, so start vertex 10 becomes 12
    // with base 0, and 12 * 24 is the same byte 288. An offset of 50 is no multiple of 24 and
    // stays in base.
    if (m_StreamOffset % m_StreamStride == 0)
    {
        first += m_StreamOffset / m_StreamStride;
        base = 0;
    }
    FeedArrays(m_Stream, base, m_StreamStride);
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(first), static_cast<GLsizei>(n));
    return OK;
}

// Draws from the caller's memory by copying it into the scratch buffer first, as core GL cannot
// read vertices from client memory.
int32_t CGLDevice::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride)
{
    if (!data || count == 0 || stride == 0)
        return ERR_INVALIDCALL;
    FlushRun();
    uint32_t n = VertexCount(type, count);
    if (!PrepareDraw(static_cast<const uint8_t*>(data), n, stride))
        return ERR_INVALIDCALL;
    glBindBuffer(GL_ARRAY_BUFFER, m_ScratchVbo);
    // Gives the buffer new storage on each call, so the driver need not wait for an earlier draw
    // that still reads the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * stride, data, GL_STREAM_DRAW);
    FeedArrays(nullptr, 0, stride);
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
    // Direct3D forgets the stream source after a drawing from user memory.
    if (m_Stream)
        m_Stream->Release();
    m_Stream = nullptr;
    return OK;
}

// Makes the back buffer and, if asked for, a depth buffer of the same size, and sets both as
// targets. If the depth buffer fails, the back buffer stays in m_BackBuffer and is released later
// with the device.
bool CGLDevice::MakeBackBuffer(char* why, size_t whySize)
{
    // A width or height of 0 is replaced on its own: 800 by 0 gives 800 by 480.
    uint32_t w = m_Params.BackBufferWidth ? m_Params.BackBufferWidth : 640;
    uint32_t h = m_Params.BackBufferHeight ? m_Params.BackBufferHeight : 480;
    ISurface* bb = nullptr;
    if (MakeRenderbuffer(w, h, FMT_A8R8G8B8, GL_RGBA8, 0, false, &bb) != OK)
    {
        std::snprintf(why, whySize, "cannot make a %ux%u back buffer", w, h);
        return false;
    }
    m_BackBuffer = static_cast<CGLSurface*>(bb);
    if (m_Params.EnableAutoDepthStencil)
    {
        ISurface* ds = nullptr;
        if (CreateDepthStencilSurface(w, h, m_Params.AutoDepthStencilFormat, 0, &ds) != OK)
        {
            std::snprintf(why, whySize, "cannot make a %ux%u depth buffer", w, h);
            return false;
        }
        m_AutoDepth = static_cast<CGLSurface*>(ds);
    }
    // The slot takes a second reference, and the viewport is set to the size of the new buffer.
    SetRenderTarget(0, m_BackBuffer);
    // m_AutoDepth is null when no depth buffer was asked for, which empties the slot.
    SetDepthStencilSurface(m_AutoDepth);
    return true;
}

// Fills the tables with the default states and sends them to GL. States not named below stay 0
// from the memset.
void CGLDevice::ResetStates()
{
    std::memset(m_RS, 0, sizeof m_RS);
    m_RS[RS_ZENABLE] = m_Params.EnableAutoDepthStencil ? ZB_TRUE : ZB_FALSE;
    m_RS[RS_FILLMODE] = FILL_SOLID;
    m_RS[RS_SHADEMODE] = SHADE_GOURAUD;
    m_RS[RS_ZWRITEENABLE] = 1;
    m_RS[RS_LASTPIXEL] = 1;
    m_RS[RS_SRCBLEND] = BLEND_ONE;
    m_RS[RS_DESTBLEND] = BLEND_ZERO;
    m_RS[RS_CULLMODE] = CULL_CCW;
    m_RS[RS_ZFUNC] = CMP_LESSEQUAL;
    m_RS[RS_ALPHAFUNC] = CMP_ALWAYS;
    // Render states are 32-bit words, so a float is stored by its bits: 1.0 is kept as 0x3F800000.
    m_RS[RS_FOGEND] = BitsOf(1.0f);
    m_RS[RS_FOGDENSITY] = BitsOf(1.0f);
    m_RS[RS_STENCILFAIL] = m_RS[RS_STENCILZFAIL] = m_RS[RS_STENCILPASS] = STENCILOP_KEEP;
    m_RS[RS_STENCILFUNC] = CMP_ALWAYS;
    m_RS[RS_STENCILMASK] = m_RS[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    m_RS[RS_LIGHTING] = 1;
    // One bit for each channel, 1 + 2 + 4 + 8, so red, green, blue and alpha are all written.
    m_RS[RS_COLORWRITEENABLE] = 15;
    m_RS[RS_BLENDOP] = BLENDOP_ADD;
    // Runs only after the whole table is filled, because blending and stencil each read several
    // states at once.
    for (uint32_t s = 0; s < RS_COUNT; ++s) ApplyState(s);
    for (uint32_t st = 0; st < 8; ++st)
    {
        for (uint32_t k = 0; k < SAMP_COUNT; ++k) m_Samp[st][k] = 0;
        m_Samp[st][SAMP_ADDRESSU] = m_Samp[st][SAMP_ADDRESSV] = m_Samp[st][SAMP_ADDRESSW] = TADDRESS_WRAP;
        m_Samp[st][SAMP_MAGFILTER] = m_Samp[st][SAMP_MINFILTER] = TEXF_POINT;
        ApplySampler(st);
        // Only stage 0 starts switched on; it multiplies the texture by the current colour and
        // takes alpha from the texture.
        m_TSS[st][TSS_COLOROP] = st == 0 ? TOP_MODULATE : TOP_DISABLE;
        m_TSS[st][TSS_COLORARG1] = TA_TEXTURE;
        m_TSS[st][TSS_COLORARG2] = TA_CURRENT;
        m_TSS[st][TSS_ALPHAOP] = st == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        m_TSS[st][TSS_ALPHAARG1] = TA_TEXTURE;
        m_TSS[st][TSS_ALPHAARG2] = TA_CURRENT;
    }
    std::memcpy(m_World, kIdentity, sizeof m_World);
    std::memcpy(m_View, kIdentity, sizeof m_View);
    std::memcpy(m_Proj, kIdentity, sizeof m_Proj);
    // Marks everything that is not sent to GL directly, so that no value from before the reset
    // stays in use.
    m_MatricesDirty = m_StageDirty = m_FogDirty = m_AlphaDirty = m_ViewportDirty = m_LightsDirty = true;
    m_FVF = 0;
}

void CGLDevice::ApplyColourMask()
{
    // Bits 0 to 3 stand for red, green, blue and alpha; a value of 7 protects the alpha channel.
    uint32_t m = m_RS[RS_COLORWRITEENABLE];
    glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
}

// Blending itself is switched per draw (PrepareDraw).
void CGLDevice::ApplyBlend()
{
    uint32_t src = m_RS[RS_SRCBLEND], dst = m_RS[RS_DESTBLEND];
    GLenum s = BlendFactor(src, true), d = BlendFactor(dst, false);
    // The two BOTH values of the source state set both factors, so whatever the destination state
    // says is overruled here.
    if (src == BLEND_BOTHSRCALPHA)
        d = GL_ONE_MINUS_SRC_ALPHA;
    if (src == BLEND_BOTHINVSRCALPHA)
        d = GL_SRC_ALPHA;
    glBlendFunc(s, d);
    switch (m_RS[RS_BLENDOP])
    {
        case BLENDOP_SUBTRACT:
            glBlendEquation(GL_FUNC_SUBTRACT);
            break;
        case BLENDOP_REVSUBTRACT:
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            break;
        case BLENDOP_MIN:
            glBlendEquation(GL_MIN);
            break;
        case BLENDOP_MAX:
            glBlendEquation(GL_MAX);
            break;
        default:
            glBlendEquation(GL_FUNC_ADD);
            break;
    }
}

// GL takes the function, reference and mask in one call and the three operations in another, so a
// change to any stencil state sends them all again.
void CGLDevice::ApplyStencil()
{
    if (m_RS[RS_STENCILENABLE])
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunc(m_RS[RS_STENCILFUNC]), static_cast<GLint>(m_RS[RS_STENCILREF]), m_RS[RS_STENCILMASK]);
    glStencilOp(StencilOp(m_RS[RS_STENCILFAIL]), StencilOp(m_RS[RS_STENCILZFAIL]), StencilOp(m_RS[RS_STENCILPASS]));
    glStencilMask(m_RS[RS_STENCILWRITEMASK]);
}

// Carries one render state from m_RS to GL, so the table must hold the new value before the call.
// States that GL sets directly are sent here; those that live in the shader only raise a dirty
// flag. States with no case have no effect in GL.
void CGLDevice::ApplyState(uint32_t state)
{
    switch (state)
    {
        case RS_ZENABLE:
            if (m_RS[RS_ZENABLE])
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            break;
        case RS_FILLMODE:
            glPolygonMode(GL_FRONT_AND_BACK, m_RS[state] == FILL_POINT       ? GL_POINT
                                             : m_RS[state] == FILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
            break;
        case RS_SHADEMODE:
            // Core OpenGL has no shade-model call, so this is left to the stage state of the
            // shader.
            m_StageDirty = true;
            break;
        case RS_ZWRITEENABLE:
            glDepthMask(m_RS[state] ? GL_TRUE : GL_FALSE);
            break;
        case RS_ZFUNC:
            glDepthFunc(CompareFunc(m_RS[state]));
            break;
        case RS_ALPHATESTENABLE:
        case RS_ALPHAREF:
        case RS_ALPHAFUNC:
            m_AlphaDirty = true;
            break;
        case RS_SRCBLEND:
        case RS_DESTBLEND:
        case RS_ALPHABLENDENABLE:
        case RS_BLENDOP:
            ApplyBlend();
            break;
        case RS_CULLMODE:
            // Drawing is flipped in y, which turns Direct3D's clockwise
            // (front) into GL's counter-clockwise.
            if (m_RS[state] == CULL_CW || m_RS[state] == CULL_CCW)
            {
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CCW);
                // With counter-clockwise as front, CULL_CCW removes GL's back faces and CULL_CW
                // the front ones.
                glCullFace(m_RS[state] == CULL_CCW ? GL_BACK : GL_FRONT);
            }
            else
                glDisable(GL_CULL_FACE);
            break;
        case RS_FOGENABLE:
        case RS_FOGCOLOR:
        case RS_FOGTABLEMODE:
        case RS_FOGSTART:
        case RS_FOGEND:
        case RS_FOGDENSITY:
        case RS_RANGEFOGENABLE:
        case RS_FOGVERTEXMODE:
            m_FogDirty = true;
            break;
        case RS_STENCILENABLE:
        case RS_STENCILFAIL:
        case RS_STENCILZFAIL:
        case RS_STENCILPASS:
        case RS_STENCILFUNC:
        case RS_STENCILREF:
        case RS_STENCILMASK:
        case RS_STENCILWRITEMASK:
            ApplyStencil();
            break;
        case RS_COLORWRITEENABLE:
            ApplyColourMask();
            break;
        case RS_TEXTUREFACTOR:
            break;
        case RS_LIGHTING:
        case RS_AMBIENT:
            m_LightsDirty = true;
            break;
        default:
            break;
    }
}

// Copies the filter and wrap settings of one stage into its sampler object. Every filter other
// than TEXF_POINT becomes linear, and an unknown address mode repeats.
void CGLDevice::ApplySampler(uint32_t stage)
{
    GLuint s = m_Samplers[stage];
    auto address = [](uint32_t v)
    {
        return v == TADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
               : v == TADDRESS_MIRROR ? GL_MIRRORED_REPEAT
               : v == TADDRESS_BORDER ? GL_CLAMP_TO_BORDER
                                      : GL_REPEAT;
    };
    // Pages have no mip levels: minification never asks for one.
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, m_Samp[stage][SAMP_MAGFILTER] == TEXF_POINT ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, m_Samp[stage][SAMP_MINFILTER] == TEXF_POINT ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address(m_Samp[stage][SAMP_ADDRESSU]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address(m_Samp[stage][SAMP_ADDRESSV]));
    // A sampler object bound to a unit overrides the settings of any texture there, so the state
    // belongs to the stage, as in Direct3D, and survives a change of texture.
    glBindSampler(stage, s);
}

// Attaches the current targets to the draw framebuffer and tells whether it can be drawn to. The
// work is done only after something set m_FboDirty; otherwise the last result is returned, so code
// that binds another framebuffer for drawing must set that flag.
bool CGLDevice::BindTargets()
{
    if (!m_FboDirty)
        return m_FboComplete;
    m_FboDirty = false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFbo);
    GLenum buffers[4];
    int count = 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        GLenum att = GL_COLOR_ATTACHMENT0 + i;
        if (m_Targets[i])
        {
            Attach(m_Targets[i], GL_FRAMEBUFFER, att);
            buffers[i] = att;
            // Ends as the highest used slot plus one. With targets in slots 0 and 2 it is 3, and
            // slot 1 is passed as GL_NONE so that shader output 2 still reaches its target.
            count = static_cast<int>(i) + 1;
        }
        else
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, att, GL_RENDERBUFFER, 0);
            buffers[i] = GL_NONE;
        }
    }
    // Detached first, which clears both depth and stencil; a depth-only buffer attached afterwards
    // must not leave an old stencil behind.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_Depth)
    {
        bool sizeOk =
            !m_Targets[0] || (m_Depth->Width() >= m_Targets[0]->Width() && m_Depth->Height() >= m_Targets[0]->Height());
        // A depth buffer smaller than the first target, or with another sample count, is left out,
        // so drawing goes on without depth.
        bool samplesOk = !m_Targets[0] || m_Depth->Samples() == m_Targets[0]->Samples();
        if (sizeOk && samplesOk)
            Attach(m_Depth, GL_FRAMEBUFFER, m_Depth->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    }
    // With no targets one entry is still passed, and it is GL_NONE.
    glDrawBuffers(count > 0 ? count : 1, buffers);
    // At least one colour target is required; a depth buffer alone counts as not drawable.
    m_FboComplete = count > 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return m_FboComplete;
}

namespace
{
// Answers questions about the displays and creates devices. It keeps no state, and since its
// answers are given without a GL context, the limits it reports are fixed numbers; those of a
// device come from the driver.
class CGLGraphics final : public IGraphics
{
public:
    uint32_t GetAdapterCount() override
    {
        int32_t n = PlatformDisplay_Count();
        // A negative count is reported as no adapters, so the range checks below then refuse every
        // index.
        return n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    int32_t GetDeviceCaps(uint32_t adapter, SCaps* caps) override
    {
        if (!caps || adapter >= GetAdapterCount())
            return ERR_INVALIDCALL;
        *caps = SCaps{};
        caps->DeviceType = DEVTYPE_HAL;
        caps->RasterCaps = PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE;
        // These are upper bounds: CGLDevice::Init may lower the texture size, the number of
        // targets and the samples for the real driver.
        caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
        caps->NumSimultaneousRTs = 4;
        caps->VertexShaderVersion = 0xFFFE0300u;
        caps->PixelShaderVersion = 0xFFFF0300u;
        caps->NumberOfAdaptersInGroup = 1;
        caps->MasterAdapterOrdinal = adapter;
        caps->MaxSamples = 4;
        return OK;
    }
    int32_t GetAdapterIdentifier(uint32_t adapter, char* description, size_t descriptionSize, char* deviceName,
                                 size_t deviceNameSize) override
    {
        if (adapter >= GetAdapterCount())
            return ERR_INVALIDCALL;
        const char* name = PlatformDisplay_Name(static_cast<int32_t>(adapter));
        // Either text may be left out with a null pointer or a size of 0; a name that is too long
        // is cut and still terminated.
        if (description && descriptionSize)
            std::snprintf(description, descriptionSize, "%s", name);
        if (deviceName && deviceNameSize)
            std::snprintf(deviceName, deviceNameSize, "display%u", adapter);
        return OK;
    }
    int32_t GetAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) override
    {
        SPlatformDisplayMode m;
        // There is no index check here: a bad adapter number is left for PlatformDisplay_Current
        // to report.
        if (!mode || !PlatformDisplay_Current(static_cast<int32_t>(adapter), &m, nullptr, nullptr))
            return ERR_INVALIDCALL;
        mode->Width = static_cast<uint32_t>(m.width);
        mode->Height = static_cast<uint32_t>(m.height);
        mode->RefreshRate = static_cast<uint32_t>(m.refresh);
        mode->Format = FMT_X8R8G8B8;
        return OK;
    }
    int32_t CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, bool, uint32_t samples) override
    {
        if (adapter >= GetAdapterCount())
            return ERR_INVALIDCALL;
        // Checked against the context's limit when the device is made or reset.
        return (samples == 0 || samples == 2 || samples == 4) ? OK : ERR_NOTAVAILABLE;
    }
    // Builds the device and hands it out only when everything worked; on any failure after the
    // argument check *out is null and the device is deleted.
    int32_t CreateDevice(uint32_t adapter, SPlatformWindow* window, uint32_t, SPresentParams* params,
                         IDevice** out) override
    {
        if (!out || !params || !window || adapter >= GetAdapterCount())
            return ERR_INVALIDCALL;
        *out = nullptr;
        auto* d = new CGLDevice(window, *params);
        char why[512] = {0};
        if (!d->Init(why, sizeof why))
        {
            std::fprintf(stderr, "OpenGL device: %s\n", why);
            delete d;
            return ERR_NOTAVAILABLE;
        }
        // Can be checked only now, because the sample limit is read from the driver in Init. A
        // request for 4 samples where the driver offers 2 is refused.
        if (params->MultiSampleType > d->GetCaps().MaxSamples)
        {
            delete d;
            return ERR_NOTAVAILABLE;
        }
        *out = d;
        return OK;
    }
};
}  // namespace

// Returns a new object that the caller owns, or null when the video system does not start; why is
// passed on to PlatformVideo_Init.
IGraphics* Graphics_CreateGL(const char** why)
{
    if (!PlatformVideo_Init(why))
        return nullptr;
    return new CGLGraphics;
}
}  // namespace gfx9
