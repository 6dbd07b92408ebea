// The device's resources and the device operations that make, copy and read
// them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gl/GLDevice.h"

namespace gfx9
{
void BindForUpload(GLuint name)
{
    // Unit 15 is left active with the texture bound to it, and the upload calls that follow rely
    // on that. Code that binds a texture for a stage must select its own unit again.
    glActiveTexture(GL_TEXTURE0 + 15);
    glBindTexture(GL_TEXTURE_2D, name);
}

uint32_t CGLSurface::AddRef()
{
    // A texture's surface keeps no count of its own, so holding the surface keeps the whole
    // texture alive.
    if (m_Owner)
        return m_Owner->AddRef();
    return ++m_Refs;
}

uint32_t CGLSurface::Release()
{
    // This may delete the texture, whose destructor deletes this surface too, so no member may be
    // touched after the call.
    if (m_Owner)
        return m_Owner->Release();
    uint32_t r = --m_Refs;
    if (r == 0)
        delete this;
    return r;
}

int32_t CGLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, ITexture** out)
{
    (void)levels;
    // The result is nulled before the other checks, so a refused format or size leaves the caller
    // with null.
    if (!out)
        return ERR_INVALIDCALL;
    *out = nullptr;
    SFormatInfo info;
    if (!ColourFormat(format, &info) || width == 0 || height == 0 || width > m_Caps.MaxTextureWidth ||
        height > m_Caps.MaxTextureHeight)
        return ERR_INVALIDCALL;
    // Blocks can't be drawn into.
    if (info.blockBytes != 0 && (usage & USAGE_RENDERTARGET))
        return ERR_INVALIDCALL;
    auto* t = new CGLTexture(width, height, format, usage, pool, info, m_S3TC);
    // Made holding one reference, which passes to the caller. If the GL side fails, the Release
    // below drops it and the destructor frees the texture name.
    if (!t->CreateDeviceTexture())
    {
        t->Release();
        return ERR_OUTOFVIDEOMEMORY;
    }
    *out = t;
    return OK;
}

int32_t CGLDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                      ISurface** out)
{
    SFormatInfo info;
    if (!out || !ColourFormat(format, &info) || info.blockBytes != 0)
        return ERR_INVALIDCALL;
    // Makes just the object; its GL storage comes when it is first attached.
    return MakeRenderbuffer(width, height, format, info.internal, multisample, false, out);
}

int32_t CGLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                             ISurface** out)
{
    if (!out)
        return ERR_INVALIDCALL;
    // Formats other than D16 and D32 get a combined depth and stencil buffer.
    // CGLSurface::HasStencil draws the same line and must change together with this.
    GLenum internal = format == FMT_D16   ? GL_DEPTH_COMPONENT16
                      : format == FMT_D32 ? GL_DEPTH_COMPONENT32F
                                          : GL_DEPTH24_STENCIL8;
    return MakeRenderbuffer(width, height, format, internal, multisample, true, out);
}

// Notes a clear on surfaces that have no storage yet instead of running it. False means that
// nothing was noted: the tests all come before the first write. Colour target 0 must be the sole
// one, and the viewport must cover it, since a pending clear stands for the whole surface.
bool CGLDevice::ClearLater(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    CGLSurface* target = m_Targets[0];
    if (!target || m_Targets[1] || m_Targets[2] || m_Targets[3] || !target->Unstored() || m_Viewport.X != 0 ||
        m_Viewport.Y != 0 || m_Viewport.Width < target->Width() || m_Viewport.Height < target->Height())
        return false;
    // The depth surface takes part as BindTargets would attach it.
    CGLSurface* depth = m_Depth;
    if (depth && (depth->Width() < target->Width() || depth->Height() < target->Height() ||
                  depth->Samples() != target->Samples()))
        depth = nullptr;
    // With no usable depth surface, or no stencil in it, the matching flags are dropped and the
    // call can still succeed.
    bool clearsDepth = depth && (flags & CLEAR_ZBUFFER);
    bool clearsStencil = depth && (flags & CLEAR_STENCIL) && depth->HasStencil();
    // A larger depth surface would be cleared only where the target is.
    if ((clearsDepth || clearsStencil) &&
        (!depth->Unstored() || depth->Width() != target->Width() || depth->Height() != target->Height()))
        return false;
    if (flags & CLEAR_TARGET)
    {
        // A later clear replaces the colour noted earlier, as it would have on real storage.
        target->Pending().colour = true;
        target->Pending().argb = argb;
        target->MarkSolid(argb);
    }
    if (clearsDepth)
    {
        depth->Pending().depth = true;
        depth->Pending().z = z;
    }
    // Depth and stencil are flagged apart, so a depth clear followed by a stencil clear leaves
    // both pending on the one surface.
    if (clearsStencil)
    {
        depth->Pending().stencil = true;
        depth->Pending().stencilValue = stencil;
    }
    return true;
}

void CGLDevice::Attach(CGLSurface* surface, GLenum target, GLenum attachment)
{
    // True comes back just once in a renderbuffer's life, when its storage is made, so a noted
    // clear is carried out before anything can read or draw over the new memory.
    if (!surface->Attach(target, attachment))
        return;
    // Taken out and reset first, so the clear can't be applied twice.
    CGLSurface::SPendingClear p = surface->Pending();
    surface->Pending() = CGLSurface::SPendingClear{};
    if (!p.colour && !p.depth && !p.stencil)
        return;
    // Cleared through a framebuffer of its own; the bound ones stay as they are.
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    GLbitfield mask = 0;
    if (surface->IsDepth())
    {
        // The surface's own Attach is called here, not this method. The storage exists by now, so
        // it returns false and there is nothing further to do.
        surface->Attach(GL_DRAW_FRAMEBUFFER,
                        surface->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
        // This framebuffer has no colour attachment, so drawing to colour is turned off for it.
        glDrawBuffer(GL_NONE);
        if (p.depth)
        {
            mask |= GL_DEPTH_BUFFER_BIT;
            // glClear obeys the write masks. Under a state with depth writes off the clear would
            // do nothing, so the masks are opened here and below.
            glDepthMask(GL_TRUE);
            glClearDepth(p.z);
        }
        if (p.stencil)
        {
            mask |= GL_STENCIL_BUFFER_BIT;
            glStencilMask(0xFFFFFFFFu);
            glClearStencil(static_cast<GLint>(p.stencilValue));
        }
    }
    else
    {
        surface->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Splits 0xAARRGGBB: 0xFF336699 clears to red 0.2, green 0.4, blue 0.6 and alpha 1.
        glClearColor(((p.argb >> 16) & 0xFF) / 255.0f, ((p.argb >> 8) & 0xFF) / 255.0f, (p.argb & 0xFF) / 255.0f,
                     (p.argb >> 24) / 255.0f);
    }
    glClear(mask);
    // The masks opened for the clear go back to what the device's states ask for; otherwise the
    // next draw would write channels it should leave.
    ApplyColourMask();
    glDepthMask(m_RS[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glStencilMask(m_RS[RS_STENCILWRITEMASK]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glDeleteFramebuffers(1, &fbo);
}

int32_t CGLDevice::StretchRect(ISurface* source, const SRect* sourceRect, ISurface* dest, const SRect* destRect,
                               uint32_t filter)
{
    auto* s = static_cast<CGLSurface*>(source);
    auto* d = static_cast<CGLSurface*>(dest);
    if (!s || !d || s->IsDepth() || d->IsDepth() || (s->Owner() && s->Owner()->Compressed()) ||
        (d->Owner() && d->Owner()->Compressed()))
        return ERR_INVALIDCALL;
    // Gathered draws may be aimed at either surface, so they have to land before the pixels are
    // copied.
    FlushRun();
    SRect sr = sourceRect ? *sourceRect : SRect{0, 0, (int32_t)s->Width(), (int32_t)s->Height()};
    SRect dr = destRect ? *destRect : SRect{0, 0, (int32_t)d->Width(), (int32_t)d->Height()};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    // Goes through the device's Attach, so a source that was cleared but has no storage yet gets
    // both its storage and its colour before the copy.
    Attach(s, GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BlitFbo);
    Attach(d, GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Filtering matters only when the copy changes size; at equal sizes GL_NEAREST moves the
    // pixels exactly.
    bool sameSize = (sr.right - sr.left) == (dr.right - dr.left) && (sr.bottom - sr.top) == (dr.bottom - dr.top);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      (filter == TEXF_LINEAR && !sameSize) ? GL_LINEAR : GL_NEAREST);
    // The copy may have put other colours in the surface, so it no longer counts as holding a
    // single one.
    d->MarkDrawn();
    // The copy's framebuffers are bound now, so the device must bind its own targets again before
    // it draws.
    m_FboDirty = true;
    return OK;
}

int32_t CGLDevice::UpdateTexture(ITexture* source, ITexture* dest)
{
    auto* s = static_cast<CGLTexture*>(source);
    auto* d = static_cast<CGLTexture*>(dest);
    // Size and format must match because CopyFrom moves the bytes as they are, with no conversion.
    if (!s || !d || s->Width() != d->Width() || s->Height() != d->Height() || s->Format() != d->Format())
        return ERR_INVALIDCALL;
    FlushRun();
    d->CopyFrom(*s);
    return OK;
}

int32_t CGLDevice::ReadSurface(ISurface* surface, const SRect& r, void* out, int32_t pitch)
{
    auto* s = static_cast<CGLSurface*>(surface);
    // The rectangle must be non-empty and inside the surface. The pitch is not checked: out must
    // have room for a pitch's bytes for each row but the last, and the pixels of that one.
    if (!s || s->IsDepth() || !out || r.left < 0 || r.top < 0 || r.right > (int32_t)s->Width() ||
        r.bottom > (int32_t)s->Height() || r.left >= r.right || r.top >= r.bottom)
        return ERR_INVALIDCALL;
    FlushRun();
    // Compressed storage can't be attached for reading: decode the blocks.
    if (s->Owner() && s->Owner()->Compressed())
        return s->Owner()->ReadDecoded(r, static_cast<uint8_t*>(out), pitch) ? OK : ERR_INVALIDCALL;
    // llvmpipe can hand back tiles its threads have not finished when the
    // pixels were last drawn through another framebuffer: wait for them.
    glFinish();
    // Stays 0 unless a resolve is needed, and so also tells the end of the method whether there is
    // a buffer to delete.
    GLuint resolved = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    Attach(s, GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (s->Samples() > 0)
    {
        // A multisampled surface is resolved into a plain one first.
        glGenRenderbuffers(1, &resolved);
        glBindRenderbuffer(GL_RENDERBUFFER, resolved);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s->Width(), s->Height());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BlitFbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glBlitFramebuffer(0, 0, s->Width(), s->Height(), 0, 0, s->Width(), s->Height(), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        // The pixels are now read from the resolved copy, as glReadPixels can't read a
        // multisampled framebuffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BlitFbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts this in pixels, and a pixel is 4 bytes here: a pitch of 1024 is a row of 256. It
    // is set back to 0 after the read so that later reads are not spaced by it.
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (resolved)
        glDeleteRenderbuffers(1, &resolved);
    m_FboDirty = true;
    return glGetError() == GL_NO_ERROR ? OK : ERR_INVALIDCALL;
}

int32_t CGLDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool, IVertexBuffer** out)
{
    (void)fvf;
    (void)pool;
    // No GL call is made here; the GL buffer comes with the first Prepare.
    if (!out || bytes == 0)
        return ERR_INVALIDCALL;
    *out = new CGLVertexBuffer(bytes, usage);
    return OK;
}

int32_t CGLDevice::MakeRenderbuffer(uint32_t width, uint32_t height, uint32_t format, GLenum internal, uint32_t samples,
                                    bool depth, ISurface** out)
{
    *out = nullptr;
    // The callers have checked out for null before it is written above. One sample counts as none,
    // so Samples() is either 0 or at least 2, and ReadSurface resolves on anything above 0.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || samples > m_Caps.MaxSamples)
        return ERR_INVALIDCALL;
    *out = new CGLSurface(internal, width, height, format, samples > 1 ? samples : 0, depth);
    return OK;
}
}  // namespace gfx9
