// The device's resources: textures and their surfaces, renderbuffers and
// vertex buffers.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gl/GLDxt.h"
#include "platform/gl/GLFormats.h"

namespace gfx9
{
// Texture uploads use a unit no stage uses, so the stages' bindings stay.
void BindForUpload(GLuint name);

class CGLDevice;
class CGLTexture;

// A device object's references: it is made holding one and deleted when the
// last goes.
template <typename Interface>
class TGLCounted : public Interface
{
public:
    // The count is a plain integer, so references must not be taken or dropped from two threads at
    // once.
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        // The count is kept in a local because the object may be gone by the time it is returned.
        uint32_t r = --m_Refs;
        if (r == 0)
            delete this;
        return r;
    }

private:
    uint32_t m_Refs = 1;
};

// A render or depth surface: level 0 of a texture, or a renderbuffer.
class CGLSurface final : public ISurface
{
public:
    // The texture keeps ownership of the name. The pointer back to it holds no reference: the
    // texture owns this surface, and a counted pointer would keep both alive for good.
    CGLSurface(CGLTexture* owner, GLuint texture, uint32_t w, uint32_t h, uint32_t format)
        : m_Owner(owner), m_Texture(texture), m_Width(w), m_Height(h), m_Format(format)
    {
    }
    // A renderbuffer gets its storage when first attached: a software
    // renderer clears every new buffer's memory, and the back buffer and
    // its depth stay unused while the screen is presented directly.
    CGLSurface(GLenum internal, uint32_t w, uint32_t h, uint32_t format, uint32_t samples, bool depth)
        : m_Internal(internal), m_Width(w), m_Height(h), m_Format(format), m_Samples(samples), m_Depth(depth)
    {
    }
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t Width() const override { return m_Width; }
    uint32_t Height() const override { return m_Height; }
    uint32_t Format() const override { return m_Format; }

    // Attaches to the bound framebuffer; true when the storage was made by
    // this call (the device then applies a pending clear: CGLDevice::Attach).
    bool Attach(GLenum target, GLenum attachment);
    // A renderbuffer with no storage yet: whole clears of it wait here.
    bool Unstored() const { return !m_Owner && !m_Texture && !m_Renderbuffer; }
    // A clear that waits for the storage to be made. A value means something only while its flag
    // is set.
    struct SPendingClear
    {
        bool colour = false, depth = false, stencil = false;
        uint32_t argb = 0, stencilValue = 0;
        float z = 1.0f;
    };
    // Handed out by reference: ClearLater fills it in place and the device's Attach takes it and
    // resets it.
    SPendingClear& Pending() { return m_Pending; }
    bool IsDepth() const { return m_Depth; }
    CGLTexture* Owner() const { return m_Owner; }
    // Also decides the attachment point when a pending clear is applied: combined depth and
    // stencil, or depth alone.
    bool HasStencil() const { return m_Depth && m_Format != FMT_D16 && m_Format != FMT_D32; }
    uint32_t Samples() const { return m_Samples; }
    // Every pixel has held one colour since a clear of the whole surface:
    // Present then clears the window instead of copying, which spares a
    // software renderer compiling the copy's shader for a blank frame.
    // Only renderbuffers are followed; clears, draws and copies into them
    // are all the device's.
    bool Solid(uint32_t* argb) const
    {
        // argb is written only when the answer is true, and may be null when the colour isn't
        // wanted.
        if (m_Solid && argb)
            *argb = m_SolidArgb;
        return m_Solid;
    }
    void MarkSolid(uint32_t argb)
    {
        // For a texture's surface or a depth surface this sets false, so Solid can't hold for
        // those.
        m_Solid = !m_Owner && !m_Depth;
        m_SolidArgb = argb;
    }
    void MarkDrawn() { m_Solid = false; }
    ~CGLSurface() override
    {
        // A texture's name is left alone, as CGLTexture deletes it.
        if (m_Renderbuffer)
            glDeleteRenderbuffers(1, &m_Renderbuffer);
    }

private:
    CGLTexture* m_Owner = nullptr;  // a texture level shares its texture's count
    GLuint m_Texture = 0;
    GLuint m_Renderbuffer = 0;
    // The GL format for the storage that Attach makes; stays 0 for a texture's surface.
    GLenum m_Internal = 0;
    SPendingClear m_Pending;
    uint32_t m_Refs = 1;
    uint32_t m_Width, m_Height, m_Format;
    uint32_t m_Samples = 0;
    uint32_t m_SolidArgb = 0;
    bool m_Depth = false;
    bool m_Solid = false;
};

// Up to two homes for the pixels: a copy in memory that locks hand out, and a GL texture that
// draws sample. System memory textures have just the copy, render targets outside system memory
// just the GL texture, and the others both, with unlocking carrying changes from the copy to GL.
class CGLTexture final : public TGLCounted<ITexture>
{
public:
    CGLTexture(uint32_t w, uint32_t h, uint32_t format, uint32_t usage, uint32_t pool, const SFormatInfo& info,
               bool s3tc = false)
        : m_Width(w),
          m_Height(h),
          m_Format(format),
          m_Usage(usage),
          m_Pool(pool),
          m_Info(info),
          m_S3TC(s3tc && info.blockBytes != 0),
          m_Opaque(info.alphaOne || info.redOnly)
    {
        // A 256 x 256 image takes 262144 bytes at 4 bytes a pixel and 32768 as DXT1, which is 64 x
        // 64 blocks of 8.
        size_t bytes = Compressed() ? DxtImageBytes(format, w, h) : static_cast<size_t>(w) * h * info.bytes;
        if (pool != POOL_SYSTEMMEM && !(usage & USAGE_RENDERTARGET))
            m_Copy.assign(bytes, 0);
        if (pool == POOL_SYSTEMMEM)
            m_Copy.assign(bytes, 0);
    }
    // Holds DXT blocks (the copy is blocks, not pixels).
    bool Compressed() const { return m_Info.blockBytes != 0; }
    // The rectangle of the decoded blocks as 32-bit pixels, pitch bytes a row.
    bool ReadDecoded(const SRect& r, uint8_t* out, int32_t pitch) const
    {
        // The decoder works on whole images, so a small rectangle costs as much as a full one.
        std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * m_Height * 4);
        if (!DxtDecode(m_Format, m_Copy.data(), m_Copy.size(), m_Width, m_Height, pixels.data()))
            return false;
        // pitch spaces the rows of out alone; the decoded pixels are packed with no gaps.
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(out + static_cast<size_t>(y - r.top) * pitch,
                        pixels.data() + (static_cast<size_t>(y) * m_Width + r.left) * 4,
                        static_cast<size_t>(r.right - r.left) * 4);
        return true;
    }
    bool CreateDeviceTexture()
    {
        // With no GL texture there is no surface either, so GetSurfaceLevel gives null for these.
        if (m_Pool == POOL_SYSTEMMEM)
            return true;
        glGenTextures(1, &m_Name);
        BindForUpload(m_Name);
        // Level 0 is the one level there is. Without this limit, a mipmapping filter would find
        // the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_Info.alphaOne)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        if (m_Info.redOnly)
        {
            // A one-channel texture samples as (r, 1, 1, 1), which is also why it counts as
            // opaque.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
        // Old errors are drained first, so that the check below sees the ones raised by this
        // upload.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        // Rows in the copy have no padding. At GL's default of 4, a row of three 2-byte pixels
        // would be taken as 8 bytes instead of 6.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // A render target's storage waits for its first use (see Stored):
        // the screen's texture is only ever a copy's destination.
        m_Stored = !(m_Usage & USAGE_RENDERTARGET) || Compressed() || !m_Copy.empty();
        if (Compressed())
            UploadBlocks(true);
        else if (m_Stored)
            glTexImage2D(GL_TEXTURE_2D, 0, m_Info.internal, m_Width, m_Height, 0, m_Info.format, m_Info.type,
                         m_Copy.empty() ? nullptr : m_Copy.data());
        // Returning here leaves m_Surface null and m_Name set. The destructor copes with both when
        // the caller releases the texture.
        if (glGetError() != GL_NO_ERROR)
            return false;
        m_Surface = new CGLSurface(this, m_Name, m_Width, m_Height, m_Format);
        return true;
    }
    // The texture's name, its storage made first if it has none yet.
    GLuint Stored()
    {
        // Until the first draw, clear or copy the new storage has undefined contents. Making it
        // binds the texture on the upload unit; a system memory texture has no name and gives 0.
        if (m_Name && !m_Stored)
        {
            m_Stored = true;
            BindForUpload(m_Name);
            glTexImage2D(GL_TEXTURE_2D, 0, m_Info.internal, m_Width, m_Height, 0, m_Info.format, m_Info.type, nullptr);
        }
        return m_Name;
    }
    uint32_t Width() const override { return m_Width; }
    uint32_t Height() const override { return m_Height; }
    uint32_t Levels() const override { return 1; }
    uint32_t Format() const override { return m_Format; }
    uint32_t Pool() const override { return m_Pool; }
    ISurface* GetSurfaceLevel(uint32_t level) override
    {
        if (level != 0 || !m_Surface)
            return nullptr;
        // The reference is counted on the texture, where the surface's Release will drop it.
        AddRef();
        return m_Surface;
    }
    int32_t LockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) override
    {
        // Just one lock at a time, since a single rectangle is remembered for UnlockRect. A
        // texture with no copy in memory can't be locked.
        if (level != 0 || m_Locked || m_Copy.empty() || !locked)
            return ERR_INVALIDCALL;
        SRect r{0, 0, static_cast<int32_t>(m_Width), static_cast<int32_t>(m_Height)};
        if (rect)
        {
            if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
                rect->left >= rect->right || rect->top >= rect->bottom)
                return ERR_INVALIDCALL;
            r = *rect;
        }
        if (Compressed())
        {
            // Whole blocks only: rows of blocks, a block's bytes apart.
            if ((r.left & 3) || (r.top & 3))
                return ERR_INVALIDCALL;
            m_Locked = true;
            m_LockRect = r;
            m_LockNoDirty = (flags & LOCK_NO_DIRTY_UPDATE) != 0;
            // For a DXT1 image 10 wide, a row is 3 blocks, so the pitch is 24. A lock at left 8,
            // top 4 then starts at byte 24 + 2 * 8 = 40. Just left and top must sit on a block's
            // edge; right and bottom may fall inside a block.
            size_t pitch = ((m_Width + 3) / 4) * static_cast<size_t>(m_Info.blockBytes);
            locked->Pitch = static_cast<int32_t>(pitch);
            locked->pBits =
                m_Copy.data() + static_cast<size_t>(r.top / 4) * pitch + static_cast<size_t>(r.left / 4) * m_Info.blockBytes;
            return OK;
        }
        m_Locked = true;
        m_LockRect = r;
        // Kept until the unlock, where it decides whether the rectangle goes to GL.
        m_LockNoDirty = (flags & LOCK_NO_DIRTY_UPDATE) != 0;
        locked->Pitch = static_cast<int32_t>(m_Width * m_Info.bytes);
        // The start is counted in pixels and then scaled: left 3, top 2 in a 16-wide image at 4
        // bytes a pixel is byte (32 + 3) * 4 = 140.
        locked->pBits = m_Copy.data() + (static_cast<size_t>(r.top) * m_Width + r.left) * m_Info.bytes;
        return OK;
    }
    int32_t UnlockRect(uint32_t level) override
    {
        if (level != 0 || !m_Locked)
            return ERR_INVALIDCALL;
        m_Locked = false;
        // Done whether or not the upload follows, as the bytes in the copy may have changed either
        // way.
        UpdateOpacity(m_LockRect);
        // After a lock that asked for no dirty update, GL keeps its old pixels until a later
        // upload covers them.
        if (m_Name && !m_LockNoDirty)
            Upload(m_LockRect);
        return OK;
    }
    // Nothing to note: UnlockRect sends its rectangle at once.
    void AddDirtyRect(const SRect*) override {}
    void PreLoad() override {}
    uint32_t SetPriority(uint32_t priority) override
    {
        uint32_t old = m_Priority;
        m_Priority = priority;
        return old;
    }

    // True while every texel reads with alpha 1, so normal blending can be
    // left off for it.
    bool Opaque() const { return m_Opaque; }
    // Drawn into or copied to by the device: its alpha is no longer known.
    void MarkWritten()
    {
        // Formats with a swizzled alpha sample as 1 whatever is written, so they stay opaque.
        if (!m_Info.alphaOne && !m_Info.redOnly)
            m_Opaque = false;
    }

    // Tells whether the copy's alpha is full over r. No copy, or a format other than the two
    // tested below, gives false: the answer errs towards leaving blending on.
    bool AlphaOneIn(const SRect& r) const
    {
        if (m_Copy.empty())
            return false;
        for (int32_t y = r.top; y < r.bottom; ++y)
        {
            const uint8_t* row = m_Copy.data() + (static_cast<size_t>(y) * m_Width + r.left) * m_Info.bytes;
            int32_t n = r.right - r.left;
            // Pixels are little-endian words, so alpha is the last byte of the four.
            if (m_Format == FMT_A8R8G8B8)
            {
                for (int32_t x = 0; x < n; ++x)
                    if (row[x * 4 + 3] != 0xFF)
                        return false;
            }
            else if (m_Format == FMT_A4R4G4B4)
            {
                // Alpha is the top half of the second byte: 0xF123 is stored as 23 F1, and F1
                // passes the mask.
                for (int32_t x = 0; x < n; ++x)
                    if ((row[x * 2 + 1] & 0xF0) != 0xF0)
                        return false;
            }
            else
                return false;
        }
        return true;
    }

    void UpdateOpacity(const SRect& r)
    {
        if (m_Info.alphaOne || m_Info.redOnly)
            return;
        // One texel that isn't opaque settles it for the whole texture. If the texture was opaque
        // and the new part is too, nothing more is scanned. Only when it wasn't must the whole
        // image be looked at, since the last such texels may just have been overwritten.
        if (!AlphaOneIn(r))
            m_Opaque = false;
        else if (!m_Opaque)
            m_Opaque = AlphaOneIn(SRect{0, 0, static_cast<int32_t>(m_Width), static_cast<int32_t>(m_Height)});
    }

    // The whole image from the blocks: as they are where the context takes
    // S3TC, decoded here where it doesn't.
    void UploadBlocks(bool create)
    {
        GLenum compressed = 0;
        // DXT2 and DXT3 lay out their blocks alike, as do DXT4 and DXT5, so three GL formats serve
        // the five; the default takes the last two.
        switch (m_Format)
        {
            case FMT_DXT1: compressed = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; break;
            case FMT_DXT2:
            case FMT_DXT3: compressed = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; break;
            default: compressed = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; break;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (m_S3TC)
        {
            // The first upload defines the storage; later ones rewrite it in place, which needs
            // the same size and format.
            if (create)
                glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressed, m_Width, m_Height, 0,
                                       static_cast<GLsizei>(m_Copy.size()), m_Copy.data());
            else
                glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_Width, m_Height, compressed,
                                          static_cast<GLsizei>(m_Copy.size()), m_Copy.data());
            return;
        }
        // The decoder's blue, green, red, alpha bytes form the packed words that m_Info describes
        // for these formats on a little-endian machine.
        std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * m_Height * 4, 0);
        DxtDecode(m_Format, m_Copy.data(), m_Copy.size(), m_Width, m_Height, pixels.data());
        if (create)
            glTexImage2D(GL_TEXTURE_2D, 0, m_Info.internal, m_Width, m_Height, 0, m_Info.format, m_Info.type,
                         pixels.data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_Width, m_Height, m_Info.format, m_Info.type, pixels.data());
    }

    void Upload(const SRect& r)
    {
        if (Compressed())
        {
            // A compressed texture is sent whole, however small the locked rectangle was.
            BindForUpload(m_Name);
            UploadBlocks(false);
            return;
        }
        BindForUpload(m_Name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL is told the full row width, so that from the rectangle's first pixel it steps over
        // the rest of each row to the next one.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(m_Width));
        const uint8_t* src = m_Copy.data() + (static_cast<size_t>(r.top) * m_Width + r.left) * m_Info.bytes;
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, m_Info.format, m_Info.type,
                        src);
        // Put back, or a later upload of tightly packed rows would be read with this width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // Relies on the caller having matched size and format. The pixels come from the source's copy
    // in memory, so a render target with none gives nothing, and GL's texture stays as it was.
    void CopyFrom(const CGLTexture& other)
    {
        if (m_Copy.size() == other.m_Copy.size() && !m_Copy.empty())
            m_Copy = other.m_Copy;
        if (Compressed())
        {
            if (m_Name && m_Copy.size() == other.m_Copy.size())
            {
                BindForUpload(m_Name);
                UploadBlocks(false);
            }
            return;
        }
        const std::vector<uint8_t>& src = other.m_Copy;
        if (m_Name && src.size() == static_cast<size_t>(m_Width) * m_Height * m_Info.bytes)
        {
            // The whole image is replaced, so the source's opacity carries over and no scan is
            // needed.
            m_Opaque = other.m_Opaque || m_Info.alphaOne || m_Info.redOnly;
            // The destination may be a render target not used before; Stored gives it the storage
            // that glTexSubImage2D must have.
            BindForUpload(Stored());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_Width, m_Height, m_Info.format, m_Info.type, src.data());
        }
    }
    // Not a plain getter: the first call on an unused render target makes its storage and changes
    // the active texture unit.
    GLuint Name() { return Stored(); }
    uint32_t Usage() const { return m_Usage; }

private:
    // Private, so that outside code has to go through Release. The surface is deleted directly,
    // because its own Release would pass the call back to this texture.
    ~CGLTexture() override
    {
        delete m_Surface;
        if (m_Name)
            glDeleteTextures(1, &m_Name);
    }
    GLuint m_Name = 0;
    uint32_t m_Width, m_Height, m_Format, m_Usage, m_Pool;
    SFormatInfo m_Info;
    bool m_S3TC = false;
    std::vector<uint8_t> m_Copy;
    CGLSurface* m_Surface = nullptr;
    bool m_Locked = false;
    bool m_LockNoDirty = false;
    SRect m_LockRect;
    uint32_t m_Priority = 0;
    bool m_Opaque;
    // False while a render target has a name but no GL storage yet.
    bool m_Stored = true;
};

// Defined after CGLTexture because it calls into it. The framebuffer to change must already be
// bound to target.
inline bool CGLSurface::Attach(GLenum target, GLenum attachment)
{
    if (m_Owner)
    {
        // Storage is made first if needed, since a texture without it would leave the framebuffer
        // incomplete. The result is false even then, as clears are held back just for
        // renderbuffers.
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, m_Owner->Stored(), 0);
        return false;
    }
    if (m_Texture)
    {
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, m_Texture, 0);
        return false;
    }
    // Tells the device that the memory is new, so that a noted clear is applied now and not at a
    // later attach.
    bool fresh = !m_Renderbuffer;
    if (fresh)
    {
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        if (m_Samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(m_Samples), m_Internal,
                                             static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height));
        else
            glRenderbufferStorage(GL_RENDERBUFFER, m_Internal, static_cast<GLsizei>(m_Width),
                                  static_cast<GLsizei>(m_Height));
    }
    glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, m_Renderbuffer);
    return fresh;
}

// A vertex declaration: its elements, checked when it was made.
class CGLVertexDeclaration final : public TGLCounted<IVertexDeclaration>
{
public:
    explicit CGLVertexDeclaration(std::vector<SVertexElement> elements) : m_Elements(std::move(elements)) {}
    uint32_t ElementCount() const override { return static_cast<uint32_t>(m_Elements.size()); }
    // Points into the declaration, so it is good for as long as a reference to that is held. The
    // elements don't change after construction.
    const SVertexElement* Elements() const override { return m_Elements.data(); }

private:
    std::vector<SVertexElement> m_Elements;
};

// Vertex data lives in memory, and Lock hands out pointers straight into it. Unlock widens one
// dirty range, and Prepare sends GL the part of it that a draw is about to read.
class CGLVertexBuffer final : public TGLCounted<IVertexBuffer>
{
public:
    CGLVertexBuffer(uint32_t bytes, uint32_t usage) : m_Data(bytes, 0), m_Usage(usage) {}
    uint32_t Size() const override { return static_cast<uint32_t>(m_Data.size()); }
    const uint8_t* Data() const { return m_Data.data(); }
    uint32_t Usage() const override { return m_Usage; }
    int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        if (!data || offset > m_Data.size())
            return ERR_INVALIDCALL;
        // Size 0 means up to the end, and too long a range is cut there: offset 40 in a 100-byte
        // buffer gives 60 bytes. The sum is taken in 64 bits so it can't wrap and slip past the
        // test.
        if (size == 0 || offset + static_cast<uint64_t>(size) > m_Data.size())
            size = static_cast<uint32_t>(m_Data.size()) - offset;
        // Just noted for Prepare. The bytes in memory are kept, so the caller still sees the old
        // contents.
        if (flags & LOCK_DISCARD)
            m_Orphan = true;
        m_LockLo = offset;
        m_LockHi = offset + size;
        m_Locked = true;
        *data = m_Data.data() + offset;
        return OK;
    }
    int32_t Unlock() override
    {
        if (!m_Locked)
            return OK;
        m_Locked = false;
        // An empty range is replaced, not joined; otherwise its stale ends would stretch the new
        // one.
        if (m_DirtyLo >= m_DirtyHi)
        {
            m_DirtyLo = m_LockLo;
            m_DirtyHi = m_LockHi;
        }
        else
        {
            // One range covers all the changes: locks of [0, 16) and [48, 64) give [0, 64). The
            // bytes between are sent again for nothing, but they are right.
            m_DirtyLo = std::min(m_DirtyLo, m_LockLo);
            m_DirtyHi = std::max(m_DirtyHi, m_LockHi);
        }
        return OK;
    }
    // Binds the GL buffer with the bytes [lo, hi) brought up to date.
    void Prepare(uint32_t lo, uint32_t hi)
    {
        // The storage is new here, so a waiting discard has nothing left to replace.
        if (!m_Name)
        {
            glGenBuffers(1, &m_Name);
            glBindBuffer(GL_ARRAY_BUFFER, m_Name);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size()), nullptr, GL_STREAM_DRAW);
            m_Orphan = false;
        }
        else
            glBindBuffer(GL_ARRAY_BUFFER, m_Name);
        if (m_Orphan)
        {
            // Asking for storage again with no data lets the driver hand out fresh memory while
            // earlier draws still read the old, so the upload needn't wait for them.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size()), nullptr, GL_STREAM_DRAW);
            m_Orphan = false;
        }
        // Just the overlap is sent: with [0, 64) dirty, a draw reading [0, 32) uploads 32 bytes.
        uint32_t a = std::max(lo, m_DirtyLo), b = std::min(hi, m_DirtyHi);
        if (a < b)
            glBufferSubData(GL_ARRAY_BUFFER, a, b - a, m_Data.data() + a);
        // The range can only shrink from its front, so that draw leaves [32, 64). A draw of [16,
        // 32) would leave a gap that one range can't describe, so [0, 64) stays dirty and those
        // bytes may be sent again.
        if (lo <= m_DirtyLo && hi > m_DirtyLo)
            m_DirtyLo = std::min(hi, m_DirtyHi);
    }

private:
    ~CGLVertexBuffer() override
    {
        if (m_Name)
            glDeleteBuffers(1, &m_Name);
    }
    // Sized once and not resized, so a pointer from Lock stays good while the buffer lives.
    std::vector<uint8_t> m_Data;
    uint32_t m_Usage;
    GLuint m_Name = 0;
    bool m_Locked = false, m_Orphan = false;
    uint32_t m_LockLo = 0, m_LockHi = 0;
    // Bytes changed since they were last sent; empty when the low end is not below the high one.
    uint32_t m_DirtyLo = 0, m_DirtyHi = 0;
};
}  // namespace gfx9
