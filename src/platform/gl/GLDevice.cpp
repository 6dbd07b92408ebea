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
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/GfxDevice9.h"
#include "platform/sdl/SDLWindow.h"

namespace gfx9
{
uint32_t VertexCount(uint32_t type, uint32_t count)
{
    switch (type)
    {
    case PT_LINELIST: return count * 2;
    case PT_LINESTRIP: return count + 1;
    case PT_TRIANGLELIST: return count * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return count + 2;
    default: return count;
    }
}

uint32_t FVFStride(uint32_t fvf)
{
    uint32_t s = 0;
    if (fvf & FVF_XYZ)
        s += 12;
    if (fvf & FVF_XYZRHW)
        s += 16;
    if (fvf & FVF_NORMAL)
        s += 12;
    if (fvf & FVF_DIFFUSE)
        s += 4;
    if (fvf & FVF_TEX1)
        s += 8;
    return s;
}

namespace
{
// Varyings are interpolated without perspective where none exists (NOPERSP).
const char* kVertexShader = R"(
#if NOPERSP
#define VARYING noperspective
#else
#define VARYING smooth
#endif
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;
uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform vec2 uPixelShift;
uniform int uPreTransformed;
uniform vec4 uViewport;
uniform int uFogSource;
VARYING out vec4 vColour;
flat out vec4 vColourFlat;
VARYING out vec2 vTexCoord;
VARYING out float vFogDepth;
void main()
{
    vec4 p;
    vec4 eye = vec4(0.0);
    if (uPreTransformed != 0) {
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 ndc = vec2((aPosition.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
                        1.0 - (aPosition.y - uViewport.y) / uViewport.w * 2.0);
        p = vec4(ndc * w, aPosition.z * w, w);
    } else {
        p = uWorldViewProj * vec4(aPosition.xyz, 1.0);
        eye = uWorldView * vec4(aPosition.xyz, 1.0);
    }
    if (uFogSource == 0) vFogDepth = p.w != 0.0 ? p.z / p.w : p.z;
    else if (uFogSource == 1) vFogDepth = p.w;
    else if (uFogSource == 2) vFogDepth = eye.z;
    else vFogDepth = length(eye.xyz);
    p.xy += uPixelShift * p.w;
    p.z = p.z * 2.0 - p.w;
    p.y = -p.y;
    gl_Position = p;
    vColour = aColour;
    vColourFlat = aColour;
    vTexCoord = aTexCoord;
}
)";

// One source for every program. GENERAL 1 reads the stage operations, shading,
// alpha test and fog from uniforms; otherwise they are compile-time constants
// of the state set the program was built for, and the compiler drops the
// work they don't need, as fixed-function hardware would.
const char* kFragmentShader = R"(
#if NOPERSP
#define VARYING noperspective
#else
#define VARYING smooth
#endif
VARYING in vec4 vColour;
flat in vec4 vColourFlat;
VARYING in vec2 vTexCoord;
VARYING in float vFogDepth;
uniform sampler2D uTexture0;
uniform float uAlphaRef;
uniform vec3 uFogParams;
uniform vec3 uFogColour;
#if GENERAL
uniform int uTextureBound;
uniform ivec3 uColourOp;
uniform ivec3 uAlphaOp;
uniform int uFlat;
uniform int uAlphaFunc;
uniform int uFogMode;
#define TEXTURE_BOUND (uTextureBound != 0)
#define COLOUR_OP uColourOp
#define ALPHA_OP uAlphaOp
#define FLAT_SHADE (uFlat != 0)
#define ALPHA_FUNC uAlphaFunc
#define FOG_MODE uFogMode
#endif
layout(location = 0) out vec4 oColour;
vec4 Arg(int a, vec4 tex, vec4 diff) { return a == 2 ? tex : diff; }
vec4 Op(ivec3 op, vec4 tex, vec4 diff)
{
    if (op.x == 2) return Arg(op.y, tex, diff);
    if (op.x == 3) return Arg(op.z, tex, diff);
    if (op.x == 4) return Arg(op.y, tex, diff) * Arg(op.z, tex, diff);
    return diff;
}
bool Compare(int f, float a, float b)
{
    if (f == 1) return false;
    if (f == 2) return a < b;
    if (f == 3) return a == b;
    if (f == 4) return a <= b;
    if (f == 5) return a > b;
    if (f == 6) return a != b;
    if (f == 7) return a >= b;
    return true;
}
void main()
{
    vec4 diff = FLAT_SHADE ? vColourFlat : vColour;
    vec4 tex = TEXTURE_BOUND ? texture(uTexture0, vTexCoord) : vec4(1.0);
    vec4 c = vec4(Op(COLOUR_OP, tex, diff).rgb, Op(ALPHA_OP, tex, diff).a);
    if (ALPHA_FUNC != 0) {
        float a = floor(c.a * 255.0 + 0.5);
        if (!Compare(ALPHA_FUNC, a, uAlphaRef)) discard;
    }
    if (FOG_MODE != 0) {
        float d = vFogDepth;
        float f;
        if (FOG_MODE == 3) {
            float span = uFogParams.y - uFogParams.x;
            f = span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
        } else if (FOG_MODE == 1) f = exp(-uFogParams.z * d);
        else f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
        c.rgb = mix(uFogColour, c.rgb, clamp(f, 0.0, 1.0));
    }
#if !GENERAL
    // Every program keeps the general one's inputs: the renderer's
    // interpolation depends on which are live, and the pixels must not.
    if (uAlphaRef < -1.0) c += vColourFlat + vColour + vec4(vFogDepth);
#endif
    oColour = c;
}
)";

// The state set a fragment program is built for (ProgramKey).
enum : uint32_t
{
    PK_TEXTURE = 1u << 0,
    PK_COLOUR_OP_SHIFT = 1,  // 3 bits: 0 diffuse, 2 select 1, 3 select 2, 4 modulate
    PK_COLOUR_ARG1_TEXTURE = 1u << 4,
    PK_COLOUR_ARG2_TEXTURE = 1u << 5,
    PK_ALPHA_OP_SHIFT = 6,
    PK_ALPHA_ARG1_TEXTURE = 1u << 9,
    PK_ALPHA_ARG2_TEXTURE = 1u << 10,
    PK_FLAT = 1u << 11,
    PK_ALPHA_FUNC_SHIFT = 12,  // 4 bits: 0 off, else the compare function
    PK_FOG_SHIFT = 16,         // 2 bits
    PK_NOPERSPECTIVE = 1u << 18,
};
// The uniform-driven program that serves every state set (with or without
// PK_NOPERSPECTIVE).
constexpr uint32_t kGeneralProgram = 1u << 31;

// Texture uploads use a unit no stage uses, so the stages' bindings stay.
void BindForUpload(GLuint name)
{
    glActiveTexture(GL_TEXTURE0 + 15);
    glBindTexture(GL_TEXTURE_2D, name);
}

float FloatBits(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

uint32_t BitsOf(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

struct SFormatInfo
{
    GLenum internal, format, type;
    uint32_t bytes;
    bool alphaOne, redOnly;
};

bool ColourFormat(uint32_t format, SFormatInfo* info)
{
    switch (format)
    {
    case FMT_A8R8G8B8: *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false, false}; return true;
    case FMT_X8R8G8B8: *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, true, false}; return true;
    case FMT_A4R4G4B4: *info = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false}; return true;
    case FMT_R16F: *info = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, true}; return true;
    case FMT_R32F: *info = {GL_R32F, GL_RED, GL_FLOAT, 4, false, true}; return true;
    default: return false;
    }
}

class CGLDevice;
class CGLTexture;

// A render or depth surface: level 0 of a texture, or a renderbuffer.
class CGLSurface final : public ISurface
{
public:
    CGLSurface(CGLTexture* owner, GLuint texture, uint32_t w, uint32_t h, uint32_t format)
        : m_Owner(owner), m_Texture(texture), m_Width(w), m_Height(h), m_Format(format)
    {
    }
    CGLSurface(GLuint renderbuffer, uint32_t w, uint32_t h, uint32_t format, uint32_t samples, bool depth)
        : m_Renderbuffer(renderbuffer), m_Width(w), m_Height(h), m_Format(format), m_Samples(samples), m_Depth(depth)
    {
    }
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t Width() const override { return m_Width; }
    uint32_t Height() const override { return m_Height; }
    uint32_t Format() const override { return m_Format; }

    void Attach(GLenum target, GLenum attachment) const
    {
        if (m_Texture)
            glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, m_Texture, 0);
        else
            glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, m_Renderbuffer);
    }
    bool IsDepth() const { return m_Depth; }
    CGLTexture* Owner() const { return m_Owner; }
    bool HasStencil() const { return m_Depth && m_Format != FMT_D16 && m_Format != FMT_D32; }
    uint32_t Samples() const { return m_Samples; }
    ~CGLSurface() override
    {
        if (m_Renderbuffer)
            glDeleteRenderbuffers(1, &m_Renderbuffer);
    }

private:
    CGLTexture* m_Owner = nullptr;  // a texture level shares its texture's count
    GLuint m_Texture = 0;
    GLuint m_Renderbuffer = 0;
    uint32_t m_Refs = 1;
    uint32_t m_Width, m_Height, m_Format;
    uint32_t m_Samples = 0;
    bool m_Depth = false;
};

class CGLTexture final : public ITexture
{
public:
    CGLTexture(uint32_t w, uint32_t h, uint32_t format, uint32_t usage, uint32_t pool, const SFormatInfo& info)
        : m_Width(w), m_Height(h), m_Format(format), m_Usage(usage), m_Pool(pool), m_Info(info),
          m_Opaque(info.alphaOne || info.redOnly)
    {
        if (pool != POOL_SYSTEMMEM && !(usage & USAGE_RENDERTARGET))
            m_Copy.assign(static_cast<size_t>(w) * h * info.bytes, 0);
        if (pool == POOL_SYSTEMMEM)
            m_Copy.assign(static_cast<size_t>(w) * h * info.bytes, 0);
    }
    bool CreateDeviceTexture()
    {
        if (m_Pool == POOL_SYSTEMMEM)
            return true;
        glGenTextures(1, &m_Name);
        BindForUpload(m_Name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_Info.alphaOne)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        if (m_Info.redOnly)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, m_Info.internal, m_Width, m_Height, 0, m_Info.format, m_Info.type,
                     m_Copy.empty() ? nullptr : m_Copy.data());
        if (glGetError() != GL_NO_ERROR)
            return false;
        m_Surface = new CGLSurface(this, m_Name, m_Width, m_Height, m_Format);
        return true;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        uint32_t r = --m_Refs;
        if (r == 0)
            delete this;
        return r;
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
        AddRef();
        return m_Surface;
    }
    int32_t LockRect(uint32_t level, SLockedRect* locked, const SRect* rect, uint32_t flags) override
    {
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
        m_Locked = true;
        m_LockRect = r;
        m_LockNoDirty = (flags & LOCK_NO_DIRTY_UPDATE) != 0;
        locked->Pitch = static_cast<int32_t>(m_Width * m_Info.bytes);
        locked->pBits = m_Copy.data() + (static_cast<size_t>(r.top) * m_Width + r.left) * m_Info.bytes;
        return OK;
    }
    int32_t UnlockRect(uint32_t level) override
    {
        if (level != 0 || !m_Locked)
            return ERR_INVALIDCALL;
        m_Locked = false;
        UpdateOpacity(m_LockRect);
        if (m_Name && !m_LockNoDirty)
            Upload(m_LockRect);
        return OK;
    }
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
        if (!m_Info.alphaOne && !m_Info.redOnly)
            m_Opaque = false;
    }

    bool AlphaOneIn(const SRect& r) const
    {
        if (m_Copy.empty())
            return false;
        for (int32_t y = r.top; y < r.bottom; ++y)
        {
            const uint8_t* row = m_Copy.data() + (static_cast<size_t>(y) * m_Width + r.left) * m_Info.bytes;
            int32_t n = r.right - r.left;
            if (m_Format == FMT_A8R8G8B8)
            {
                for (int32_t x = 0; x < n; ++x)
                    if (row[x * 4 + 3] != 0xFF)
                        return false;
            }
            else if (m_Format == FMT_A4R4G4B4)
            {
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
        if (!AlphaOneIn(r))
            m_Opaque = false;
        else if (!m_Opaque)
            m_Opaque = AlphaOneIn(SRect{0, 0, static_cast<int32_t>(m_Width), static_cast<int32_t>(m_Height)});
    }

    void Upload(const SRect& r)
    {
        BindForUpload(m_Name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(m_Width));
        const uint8_t* src = m_Copy.data() + (static_cast<size_t>(r.top) * m_Width + r.left) * m_Info.bytes;
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, m_Info.format,
                        m_Info.type, src);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    void CopyFrom(const CGLTexture& other)
    {
        if (m_Copy.size() == other.m_Copy.size() && !m_Copy.empty())
            m_Copy = other.m_Copy;
        const std::vector<uint8_t>& src = other.m_Copy;
        if (m_Name && src.size() == static_cast<size_t>(m_Width) * m_Height * m_Info.bytes)
        {
            m_Opaque = other.m_Opaque || m_Info.alphaOne || m_Info.redOnly;
            BindForUpload(m_Name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_Width, m_Height, m_Info.format, m_Info.type, src.data());
        }
    }
    GLuint Name() const { return m_Name; }
    uint32_t Usage() const { return m_Usage; }
    uint32_t m_Refs = 1;

private:
    ~CGLTexture() override
    {
        delete m_Surface;
        if (m_Name)
            glDeleteTextures(1, &m_Name);
    }
    GLuint m_Name = 0;
    uint32_t m_Width, m_Height, m_Format, m_Usage, m_Pool;
    SFormatInfo m_Info;
    std::vector<uint8_t> m_Copy;
    CGLSurface* m_Surface = nullptr;
    bool m_Locked = false;
    bool m_LockNoDirty = false;
    SRect m_LockRect;
    uint32_t m_Priority = 0;
    bool m_Opaque;
};

uint32_t CGLSurface::AddRef()
{
    if (m_Owner)
        return m_Owner->AddRef();
    return ++m_Refs;
}

uint32_t CGLSurface::Release()
{
    if (m_Owner)
        return m_Owner->Release();
    uint32_t r = --m_Refs;
    if (r == 0)
        delete this;
    return r;
}

class CGLVertexBuffer final : public IVertexBuffer
{
public:
    CGLVertexBuffer(uint32_t bytes, uint32_t usage) : m_Data(bytes, 0), m_Usage(usage) {}
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        uint32_t r = --m_Refs;
        if (r == 0)
            delete this;
        return r;
    }
    uint32_t Size() const override { return static_cast<uint32_t>(m_Data.size()); }
    const uint8_t* Data() const { return m_Data.data(); }
    uint32_t Usage() const override { return m_Usage; }
    int32_t Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        if (!data || offset > m_Data.size())
            return ERR_INVALIDCALL;
        if (size == 0 || offset + static_cast<uint64_t>(size) > m_Data.size())
            size = static_cast<uint32_t>(m_Data.size()) - offset;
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
        if (m_DirtyLo >= m_DirtyHi)
        {
            m_DirtyLo = m_LockLo;
            m_DirtyHi = m_LockHi;
        }
        else
        {
            m_DirtyLo = std::min(m_DirtyLo, m_LockLo);
            m_DirtyHi = std::max(m_DirtyHi, m_LockHi);
        }
        return OK;
    }
    // Binds the GL buffer with the bytes [lo, hi) brought up to date.
    void Prepare(uint32_t lo, uint32_t hi)
    {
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
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Data.size()), nullptr, GL_STREAM_DRAW);
            m_Orphan = false;
        }
        uint32_t a = std::max(lo, m_DirtyLo), b = std::min(hi, m_DirtyHi);
        if (a < b)
            glBufferSubData(GL_ARRAY_BUFFER, a, b - a, m_Data.data() + a);
        if (lo <= m_DirtyLo && hi > m_DirtyLo)
            m_DirtyLo = std::min(hi, m_DirtyHi);
    }

private:
    ~CGLVertexBuffer() override
    {
        if (m_Name)
            glDeleteBuffers(1, &m_Name);
    }
    std::vector<uint8_t> m_Data;
    uint32_t m_Usage;
    uint32_t m_Refs = 1;
    GLuint m_Name = 0;
    bool m_Locked = false, m_Orphan = false;
    uint32_t m_LockLo = 0, m_LockHi = 0;
    uint32_t m_DirtyLo = 0, m_DirtyHi = 0;
};

GLenum CompareFunc(uint32_t v)
{
    return (v >= 1 && v <= 8) ? GL_NEVER + (v - 1) : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t v, bool source)
{
    switch (v)
    {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BOTHSRCALPHA: return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_BOTHINVSRCALPHA: return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    case BLEND_SRCCOLOR2: return GL_SRC1_COLOR;
    case BLEND_INVSRCCOLOR2: return GL_ONE_MINUS_SRC1_COLOR;
    default: return GL_ZERO;
    }
}

GLenum StencilOp(uint32_t v)
{
    switch (v)
    {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum PrimitiveMode(uint32_t type)
{
    switch (type)
    {
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLELIST: return GL_TRIANGLES;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
    }
}

void Multiply(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = s;
        }
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GLuint CompileStage(GLenum kind, const char* text, char* log, size_t logSize)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glGetShaderInfoLog(s, static_cast<GLsizei>(logSize), nullptr, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

class CGLDevice final : public IDevice
{
public:
    CGLDevice(SPlatformWindow* window, const SPresentParams& params) : m_Window(window), m_Params(params) {}
    ~CGLDevice() override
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

    bool Init(char* why, size_t whySize)
    {
        if (!PlatformWindow_MakeCurrent(m_Window))
        {
            std::snprintf(why, whySize, "the window has no GL context");
            return false;
        }
        if (epoxy_gl_version() < 33)
        {
            std::snprintf(why, whySize, "OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
                          epoxy_gl_version() % 10);
            return false;
        }
        // The general program must build; the others are made on first use
        // and fall back to it.
        SProgram& general = m_Programs[kGeneralProgram];
        if (!BuildProgram(kGeneralProgram, &general, why, whySize))
            return false;
        m_Program = &general;
        m_ProgramKey = kGeneralProgram;
        u = general.u;
        glUseProgram(general.id);

        glGenVertexArrays(1, &m_Vao);
        glBindVertexArray(m_Vao);
        glGenBuffers(1, &m_ScratchVbo);
        glGenFramebuffers(1, &m_DrawFbo);
        glGenFramebuffers(1, &m_ReadFbo);
        glGenFramebuffers(1, &m_BlitFbo);
        glGenSamplers(8, m_Samplers);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DITHER);

        GLint maxDraw = 1, maxTex = 4096, maxSamples = 0;
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDraw);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        m_Caps.DeviceType = DEVTYPE_HAL;
        m_Caps.RasterCaps = PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE;
        m_Caps.MaxTextureWidth = m_Caps.MaxTextureHeight = static_cast<uint32_t>(std::min(maxTex, 8192));
        m_Caps.NumSimultaneousRTs = static_cast<uint32_t>(std::clamp(maxDraw, 1, 4));
        m_Caps.VertexShaderVersion = 0xFFFE0300u;
        m_Caps.PixelShaderVersion = 0xFFFF0300u;
        m_Caps.MaxSamples = static_cast<uint32_t>(std::max(maxSamples, 0));

        if (!MakeBackBuffer(why, whySize))
            return false;
        ResetStates();
        return true;
    }

    struct SLocations
    {
        GLint wvp, wv, pixelShift, preT, viewport, fogSource, textureBound, colourOp, alphaOp, flat, alphaFunc,
            alphaRef, fogMode, fogParams, fogColour;
    };
    struct SProgram
    {
        GLuint id = 0;
        SLocations u{};
    };

    bool BuildProgram(uint32_t key, SProgram* program, char* why, size_t whySize)
    {
        char log[2048] = {0};
        bool general = (key & kGeneralProgram) != 0;
        std::string head = std::string("#version 330 core\n#define NOPERSP ") + ((key & PK_NOPERSPECTIVE) ? "1" : "0") +
                           "\n";
        std::string vertex = head + kVertexShader;
        std::string fragment = head;
        if (general)
            fragment += "#define GENERAL 1\n";
        else
        {
            auto arg = [&](uint32_t bit) { return (key & bit) ? "2" : "0"; };
            char defines[512];
            std::snprintf(defines, sizeof defines,
                          "#define GENERAL 0\n#define TEXTURE_BOUND %s\n#define COLOUR_OP ivec3(%u, %s, %s)\n"
                          "#define ALPHA_OP ivec3(%u, %s, %s)\n#define FLAT_SHADE %s\n#define ALPHA_FUNC %u\n"
                          "#define FOG_MODE %u\n",
                          (key & PK_TEXTURE) ? "true" : "false", (key >> PK_COLOUR_OP_SHIFT) & 7,
                          arg(PK_COLOUR_ARG1_TEXTURE), arg(PK_COLOUR_ARG2_TEXTURE), (key >> PK_ALPHA_OP_SHIFT) & 7,
                          arg(PK_ALPHA_ARG1_TEXTURE), arg(PK_ALPHA_ARG2_TEXTURE), (key & PK_FLAT) ? "true" : "false",
                          (key >> PK_ALPHA_FUNC_SHIFT) & 15, (key >> PK_FOG_SHIFT) & 3);
            fragment += defines;
        }
        fragment += kFragmentShader;
        GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex.c_str(), log, sizeof log);
        GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, fragment.c_str(), log, sizeof log) : 0;
        if (!vs || !fs)
        {
            std::snprintf(why, whySize, "shader: %s", log);
            return false;
        }
        GLuint id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            std::snprintf(why, whySize, "shader link: %s", log);
            glDeleteProgram(id);
            return false;
        }
        program->id = id;
        auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
        SLocations& l = program->u;
        l.wvp = loc("uWorldViewProj");
        l.wv = loc("uWorldView");
        l.pixelShift = loc("uPixelShift");
        l.preT = loc("uPreTransformed");
        l.viewport = loc("uViewport");
        l.fogSource = loc("uFogSource");
        l.textureBound = loc("uTextureBound");
        l.colourOp = loc("uColourOp");
        l.alphaOp = loc("uAlphaOp");
        l.flat = loc("uFlat");
        l.alphaFunc = loc("uAlphaFunc");
        l.alphaRef = loc("uAlphaRef");
        l.fogMode = loc("uFogMode");
        l.fogParams = loc("uFogParams");
        l.fogColour = loc("uFogColour");
        glUseProgram(id);
        glUniform1i(loc("uTexture0"), 0);
        return true;
    }

    // The state set that decides the fragment program of the next draw.
    uint32_t ProgramKey() const
    {
        // Without perspective every w is 1 and the interpolation need not
        // divide by it.
        uint32_t affine = (m_Affine && !(m_FVF & FVF_XYZRHW)) ? PK_NOPERSPECTIVE : 0u;
        if (m_GeneralOnly)
            return kGeneralProgram | affine;
        auto op = [](uint32_t v) { return (v >= TOP_SELECTARG1 && v <= TOP_MODULATE) ? v : 0u; };
        const uint32_t* tss = m_TSS[0];
        uint32_t key = 0;
        if (m_Textures[0])
            key |= PK_TEXTURE;
        key |= op(tss[TSS_COLOROP]) << PK_COLOUR_OP_SHIFT;
        if (tss[TSS_COLORARG1] == TA_TEXTURE)
            key |= PK_COLOUR_ARG1_TEXTURE;
        if (tss[TSS_COLORARG2] == TA_TEXTURE)
            key |= PK_COLOUR_ARG2_TEXTURE;
        key |= op(tss[TSS_ALPHAOP]) << PK_ALPHA_OP_SHIFT;
        if (tss[TSS_ALPHAARG1] == TA_TEXTURE)
            key |= PK_ALPHA_ARG1_TEXTURE;
        if (tss[TSS_ALPHAARG2] == TA_TEXTURE)
            key |= PK_ALPHA_ARG2_TEXTURE;
        if (m_RS[RS_SHADEMODE] == SHADE_FLAT)
            key |= PK_FLAT;
        key |= static_cast<uint32_t>(AlphaFunc()) << PK_ALPHA_FUNC_SHIFT;
        int source;
        key |= static_cast<uint32_t>(FogMode(&source)) << PK_FOG_SHIFT;
        return key | affine;
    }

    int AlphaFunc() const
    {
        return m_RS[RS_ALPHATESTENABLE]
                   ? static_cast<int>(std::clamp<uint32_t>(m_RS[RS_ALPHAFUNC] ? m_RS[RS_ALPHAFUNC] : 8, 1, 8))
                   : 0;
    }

    int FogMode(int* source) const
    {
        int mode = 0;
        *source = 0;
        if (m_RS[RS_FOGENABLE])
        {
            if (m_RS[RS_FOGTABLEMODE] != FOG_NONE)
            {
                mode = static_cast<int>(m_RS[RS_FOGTABLEMODE]);
                // Table fog reads depth under an affine projection, eye
                // distance (w) under a perspective one.
                *source = (m_Proj[3] == 0.0f && m_Proj[7] == 0.0f && m_Proj[11] == 0.0f && m_Proj[15] == 1.0f) ? 0 : 1;
            }
            else if (m_RS[RS_FOGVERTEXMODE] != FOG_NONE)
            {
                mode = static_cast<int>(m_RS[RS_FOGVERTEXMODE]);
                *source = m_RS[RS_RANGEFOGENABLE] ? 3 : 2;
            }
            if (mode > 3)
                mode = 3;
        }
        return mode;
    }

    // Normal blending of a draw whose every fragment has alpha 1 gives the
    // source colour: blending is left off for it.
    bool DrawIsOpaque(const uint8_t* vertices, uint32_t count, uint32_t stride) const
    {
        uint32_t src = m_RS[RS_SRCBLEND], dst = m_RS[RS_DESTBLEND], op = m_RS[RS_BLENDOP];
        if (m_GeneralOnly || (op != BLENDOP_ADD && op != 0) ||
            !((src == BLEND_SRCALPHA && dst == BLEND_INVSRCALPHA) || src == BLEND_BOTHSRCALPHA))
            return false;
        const uint32_t* tss = m_TSS[0];
        uint32_t a1 = tss[TSS_ALPHAARG1], a2 = tss[TSS_ALPHAARG2];
        bool tex, diff;
        switch (tss[TSS_ALPHAOP])
        {
        case TOP_SELECTARG1: tex = a1 == TA_TEXTURE; diff = !tex; break;
        case TOP_SELECTARG2: tex = a2 == TA_TEXTURE; diff = !tex; break;
        case TOP_MODULATE:
            tex = a1 == TA_TEXTURE || a2 == TA_TEXTURE;
            diff = a1 != TA_TEXTURE || a2 != TA_TEXTURE;
            break;
        default: tex = false; diff = true; break;
        }
        if (tex && m_Textures[0] && !m_Textures[0]->Opaque())
            return false;
        if (!diff || !(m_FVF & FVF_DIFFUSE))
            return m_FVF != 0;
        uint32_t offset = (m_FVF & FVF_XYZRHW) ? 16 : (m_FVF & FVF_XYZ) ? 12 : 0;
        if (m_FVF & FVF_NORMAL)
            offset += 12;
        if (!vertices || offset + 4 > stride)
            return false;
        const uint8_t* alpha = vertices + offset + 3;
        for (uint32_t i = 0; i < count; ++i, alpha += stride)
            if (*alpha != 0xFF)
                return false;
        return true;
    }

    const SCaps& GetCaps() const override { return m_Caps; }
    void SetReferencePath(bool on) override { m_GeneralOnly = on; }
    int32_t TestCooperativeLevel() override { return OK; }

    int32_t Reset(SPresentParams* params) override
    {
        if (!params)
            return ERR_INVALIDCALL;
        m_Params = *params;
        if (m_Params.MultiSampleType > m_Caps.MaxSamples)
            return ERR_NOTAVAILABLE;
        for (uint32_t i = 0; i < 4; ++i)
            SetRenderTarget(i, nullptr);
        SetDepthStencilSurface(nullptr);
        SetPresentSource(nullptr);
        if (m_BackBuffer)
            m_BackBuffer->Release();
        if (m_AutoDepth)
            m_AutoDepth->Release();
        m_BackBuffer = m_AutoDepth = nullptr;
        char why[256];
        if (!MakeBackBuffer(why, sizeof why))
            return ERR_OUTOFVIDEOMEMORY;
        for (uint32_t i = 0; i < 8; ++i)
            SetTexture(i, nullptr);
        if (m_Stream)
            m_Stream->Release();
        m_Stream = nullptr;
        ResetStates();
        return OK;
    }

    int32_t BeginScene() override
    {
        if (m_InScene)
            return ERR_INVALIDCALL;
        m_InScene = true;
        return OK;
    }
    int32_t EndScene() override
    {
        if (!m_InScene)
            return ERR_INVALIDCALL;
        m_InScene = false;
        return OK;
    }

    int32_t SetPresentSource(ISurface* surface) override
    {
        auto* s = static_cast<CGLSurface*>(surface);
        if (s && (s->IsDepth() || s->Samples() > 0))
            return ERR_INVALIDCALL;
        if (s)
            s->AddRef();
        if (m_PresentSource)
            m_PresentSource->Release();
        m_PresentSource = s;
        return OK;
    }

    int32_t GetPresentSource(ISurface** out) override
    {
        if (!out)
            return ERR_INVALIDCALL;
        *out = m_PresentSource ? m_PresentSource : m_BackBuffer;
        if (!*out)
            return ERR_NOTAVAILABLE;
        (*out)->AddRef();
        return OK;
    }

    int32_t Present() override
    {
        int32_t dw = 0, dh = 0;
        PlatformWindow_GetDrawableSize(m_Window, &dw, &dh);
        CGLSurface* source = m_PresentSource ? m_PresentSource : m_BackBuffer;
        if (source && dw > 0 && dh > 0)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
            source->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
            glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glDrawBuffer(GL_BACK);
            bool same = static_cast<uint32_t>(dw) == source->Width() && static_cast<uint32_t>(dh) == source->Height();
            // Row 0 of the back buffer is the top row; the window's is the bottom.
            glBlitFramebuffer(0, 0, source->Width(), source->Height(), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                              same ? GL_NEAREST : GL_LINEAR);
            m_FboDirty = true;
        }
        PlatformWindow_SwapBuffers(m_Window, m_Params.PresentationInterval != PRESENT_INTERVAL_IMMEDIATE);
        return OK;
    }

    int32_t Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override
    {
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
            glEnable(GL_SCISSOR_TEST);
            glScissor(m_Viewport.X, m_Viewport.Y, m_Viewport.Width, m_Viewport.Height);
            glClear(mask);
            glDisable(GL_SCISSOR_TEST);
        }
        ApplyColourMask();
        glDepthMask(m_RS[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glStencilMask(m_RS[RS_STENCILWRITEMASK]);
        return OK;
    }

    int32_t SetRenderState(uint32_t state, uint32_t value) override
    {
        if (state >= RS_COUNT)
            return ERR_INVALIDCALL;
        m_RS[state] = value;
        ApplyState(state);
        return OK;
    }

    int32_t SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        if (stage >= 8 || type >= SAMP_COUNT)
            return ERR_INVALIDCALL;
        m_Samp[stage][type] = value;
        ApplySampler(stage);
        return OK;
    }

    int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        if (stage >= 8 || type > TSS_ALPHAARG2)
            return ERR_INVALIDCALL;
        m_TSS[stage][type] = value;
        if (stage == 0)
            m_StageDirty = true;
        return OK;
    }

    int32_t SetTexture(uint32_t stage, ITexture* texture) override
    {
        if (stage >= 8)
            return ERR_INVALIDCALL;
        auto* t = static_cast<CGLTexture*>(texture);
        if (t == m_Textures[stage])
            return OK;
        if (t)
            t->AddRef();
        if (m_Textures[stage])
            m_Textures[stage]->Release();
        m_Textures[stage] = t;
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, t ? t->Name() : 0);
        if (stage == 0)
            m_StageDirty = true;
        return OK;
    }

    int32_t SetTransform(uint32_t kind, const float* m) override
    {
        if (!m)
            return ERR_INVALIDCALL;
        float* dst = kind == TS_VIEW ? m_View : kind == TS_PROJECTION ? m_Proj : kind == TS_WORLD ? m_World : nullptr;
        if (!dst)
            return ERR_INVALIDCALL;
        std::memcpy(dst, m, sizeof(float) * 16);
        m_MatricesDirty = true;
        return OK;
    }

    int32_t SetViewport(const SViewport& v) override
    {
        m_Viewport = v;
        glViewport(v.X, v.Y, v.Width, v.Height);
        glDepthRange(v.MinZ, v.MaxZ);
        m_ViewportDirty = true;
        return OK;
    }
    int32_t GetViewport(SViewport* v) override
    {
        if (!v)
            return ERR_INVALIDCALL;
        *v = m_Viewport;
        return OK;
    }

    int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, ITexture** out) override
    {
        (void)levels;
        if (!out)
            return ERR_INVALIDCALL;
        *out = nullptr;
        SFormatInfo info;
        if (!ColourFormat(format, &info) || width == 0 || height == 0 || width > m_Caps.MaxTextureWidth ||
            height > m_Caps.MaxTextureHeight)
            return ERR_INVALIDCALL;
        auto* t = new CGLTexture(width, height, format, usage, pool, info);
        if (!t->CreateDeviceTexture())
        {
            t->Release();
            return ERR_OUTOFVIDEOMEMORY;
        }
        *out = t;
        return OK;
    }

    int32_t CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                               ISurface** out) override
    {
        SFormatInfo info;
        if (!out || !ColourFormat(format, &info))
            return ERR_INVALIDCALL;
        return MakeRenderbuffer(width, height, format, info.internal, multisample, false, out);
    }

    int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                      ISurface** out) override
    {
        if (!out)
            return ERR_INVALIDCALL;
        GLenum internal = format == FMT_D16 ? GL_DEPTH_COMPONENT16
                          : format == FMT_D32 ? GL_DEPTH_COMPONENT32F
                                              : GL_DEPTH24_STENCIL8;
        return MakeRenderbuffer(width, height, format, internal, multisample, true, out);
    }

    int32_t SetRenderTarget(uint32_t slot, ISurface* surface) override
    {
        if (slot >= 4 || (slot == 0 && !surface && m_Targets[0] == nullptr && false))
            return ERR_INVALIDCALL;
        auto* s = static_cast<CGLSurface*>(surface);
        if (s && s->IsDepth())
            return ERR_INVALIDCALL;
        if (s)
            s->AddRef();
        if (m_Targets[slot])
            m_Targets[slot]->Release();
        m_Targets[slot] = s;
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

    int32_t GetRenderTarget(uint32_t slot, ISurface** out) override
    {
        if (slot >= 4 || !out)
            return ERR_INVALIDCALL;
        *out = m_Targets[slot];
        if (!*out)
            return ERR_NOTAVAILABLE;
        (*out)->AddRef();
        return OK;
    }

    int32_t SetDepthStencilSurface(ISurface* surface) override
    {
        auto* s = static_cast<CGLSurface*>(surface);
        if (s && !s->IsDepth())
            return ERR_INVALIDCALL;
        if (s)
            s->AddRef();
        if (m_Depth)
            m_Depth->Release();
        m_Depth = s;
        m_FboDirty = true;
        return OK;
    }

    int32_t GetDepthStencilSurface(ISurface** out) override
    {
        if (!out)
            return ERR_INVALIDCALL;
        *out = m_Depth;
        if (!*out)
            return ERR_NOTAVAILABLE;
        (*out)->AddRef();
        return OK;
    }

    int32_t StretchRect(ISurface* source, const SRect* sourceRect, ISurface* dest, const SRect* destRect,
                        uint32_t filter) override
    {
        auto* s = static_cast<CGLSurface*>(source);
        auto* d = static_cast<CGLSurface*>(dest);
        if (!s || !d || s->IsDepth() || d->IsDepth())
            return ERR_INVALIDCALL;
        SRect sr = sourceRect ? *sourceRect : SRect{0, 0, (int32_t)s->Width(), (int32_t)s->Height()};
        SRect dr = destRect ? *destRect : SRect{0, 0, (int32_t)d->Width(), (int32_t)d->Height()};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
        s->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BlitFbo);
        d->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        bool sameSize = (sr.right - sr.left) == (dr.right - dr.left) && (sr.bottom - sr.top) == (dr.bottom - dr.top);
        glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                          GL_COLOR_BUFFER_BIT, (filter == TEXF_LINEAR && !sameSize) ? GL_LINEAR : GL_NEAREST);
        m_FboDirty = true;
        return OK;
    }

    int32_t UpdateTexture(ITexture* source, ITexture* dest) override
    {
        auto* s = static_cast<CGLTexture*>(source);
        auto* d = static_cast<CGLTexture*>(dest);
        if (!s || !d || s->Width() != d->Width() || s->Height() != d->Height() || s->Format() != d->Format())
            return ERR_INVALIDCALL;
        d->CopyFrom(*s);
        return OK;
    }

    int32_t ReadSurface(ISurface* surface, const SRect& r, void* out, int32_t pitch) override
    {
        auto* s = static_cast<CGLSurface*>(surface);
        if (!s || s->IsDepth() || !out || r.left < 0 || r.top < 0 || r.right > (int32_t)s->Width() ||
            r.bottom > (int32_t)s->Height() || r.left >= r.right || r.top >= r.bottom)
            return ERR_INVALIDCALL;
        GLuint resolved = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
        s->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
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
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BlitFbo);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
        glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        if (resolved)
            glDeleteRenderbuffers(1, &resolved);
        m_FboDirty = true;
        return glGetError() == GL_NO_ERROR ? OK : ERR_INVALIDCALL;
    }

    int32_t CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool,
                               IVertexBuffer** out) override
    {
        (void)fvf;
        (void)pool;
        if (!out || bytes == 0)
            return ERR_INVALIDCALL;
        *out = new CGLVertexBuffer(bytes, usage);
        return OK;
    }

    int32_t SetFVF(uint32_t fvf) override
    {
        m_FVF = fvf;
        return OK;
    }

    int32_t SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) override
    {
        if (stream != 0)
            return ERR_INVALIDCALL;
        auto* b = static_cast<CGLVertexBuffer*>(buffer);
        if (b)
            b->AddRef();
        if (m_Stream)
            m_Stream->Release();
        m_Stream = b;
        m_StreamOffset = offset;
        m_StreamStride = stride;
        return OK;
    }

    int32_t DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) override
    {
        if (!m_Stream || count == 0 || m_StreamStride == 0)
            return ERR_INVALIDCALL;
        uint32_t n = VertexCount(type, count);
        uint64_t lo = m_StreamOffset + static_cast<uint64_t>(startVertex) * m_StreamStride;
        uint64_t hi = lo + static_cast<uint64_t>(n) * m_StreamStride;
        if (hi > m_Stream->Size())
            return ERR_INVALIDCALL;
        if (!PrepareDraw(m_Stream->Data() + lo, n, m_StreamStride))
            return ERR_INVALIDCALL;
        m_Stream->Prepare(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
        SetAttributes(m_StreamOffset, m_StreamStride);
        glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(n));
        return OK;
    }

    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) override
    {
        if (!data || count == 0 || stride == 0)
            return ERR_INVALIDCALL;
        uint32_t n = VertexCount(type, count);
        if (!PrepareDraw(static_cast<const uint8_t*>(data), n, stride))
            return ERR_INVALIDCALL;
        glBindBuffer(GL_ARRAY_BUFFER, m_ScratchVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * stride, data, GL_STREAM_DRAW);
        SetAttributes(0, stride);
        glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
        // Direct3D forgets the stream source after a drawing from user memory.
        if (m_Stream)
            m_Stream->Release();
        m_Stream = nullptr;
        return OK;
    }

private:
    int32_t MakeRenderbuffer(uint32_t width, uint32_t height, uint32_t format, GLenum internal, uint32_t samples,
                             bool depth, ISurface** out)
    {
        *out = nullptr;
        if (width == 0 || height == 0 || width > 8192 || height > 8192 || samples > m_Caps.MaxSamples)
            return ERR_INVALIDCALL;
        while (glGetError() != GL_NO_ERROR)
        {
        }
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
        if (glGetError() != GL_NO_ERROR)
        {
            glDeleteRenderbuffers(1, &rb);
            return ERR_OUTOFVIDEOMEMORY;
        }
        *out = new CGLSurface(rb, width, height, format, samples > 1 ? samples : 0, depth);
        return OK;
    }

    bool MakeBackBuffer(char* why, size_t whySize)
    {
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
        SetRenderTarget(0, m_BackBuffer);
        SetDepthStencilSurface(m_AutoDepth);
        return true;
    }

    void ResetStates()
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
        m_RS[RS_FOGEND] = BitsOf(1.0f);
        m_RS[RS_FOGDENSITY] = BitsOf(1.0f);
        m_RS[RS_STENCILFAIL] = m_RS[RS_STENCILZFAIL] = m_RS[RS_STENCILPASS] = STENCILOP_KEEP;
        m_RS[RS_STENCILFUNC] = CMP_ALWAYS;
        m_RS[RS_STENCILMASK] = m_RS[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
        m_RS[RS_LIGHTING] = 1;
        m_RS[RS_COLORWRITEENABLE] = 15;
        m_RS[RS_BLENDOP] = BLENDOP_ADD;
        for (uint32_t s = 0; s < RS_COUNT; ++s)
            ApplyState(s);
        for (uint32_t st = 0; st < 8; ++st)
        {
            for (uint32_t k = 0; k < SAMP_COUNT; ++k)
                m_Samp[st][k] = 0;
            m_Samp[st][SAMP_ADDRESSU] = m_Samp[st][SAMP_ADDRESSV] = m_Samp[st][SAMP_ADDRESSW] = TADDRESS_WRAP;
            m_Samp[st][SAMP_MAGFILTER] = m_Samp[st][SAMP_MINFILTER] = TEXF_POINT;
            ApplySampler(st);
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
        m_MatricesDirty = m_StageDirty = m_FogDirty = m_AlphaDirty = m_ViewportDirty = true;
        m_FVF = 0;
    }

    void ApplyColourMask()
    {
        uint32_t m = m_RS[RS_COLORWRITEENABLE];
        glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }

    // Blending itself is switched per draw (PrepareDraw).
    void ApplyBlend()
    {
        uint32_t src = m_RS[RS_SRCBLEND], dst = m_RS[RS_DESTBLEND];
        GLenum s = BlendFactor(src, true), d = BlendFactor(dst, false);
        if (src == BLEND_BOTHSRCALPHA)
            d = GL_ONE_MINUS_SRC_ALPHA;
        if (src == BLEND_BOTHINVSRCALPHA)
            d = GL_SRC_ALPHA;
        glBlendFunc(s, d);
        switch (m_RS[RS_BLENDOP])
        {
        case BLENDOP_SUBTRACT: glBlendEquation(GL_FUNC_SUBTRACT); break;
        case BLENDOP_REVSUBTRACT: glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
        case BLENDOP_MIN: glBlendEquation(GL_MIN); break;
        case BLENDOP_MAX: glBlendEquation(GL_MAX); break;
        default: glBlendEquation(GL_FUNC_ADD); break;
        }
    }

    void ApplyStencil()
    {
        if (m_RS[RS_STENCILENABLE])
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(m_RS[RS_STENCILFUNC]), static_cast<GLint>(m_RS[RS_STENCILREF]),
                      m_RS[RS_STENCILMASK]);
        glStencilOp(StencilOp(m_RS[RS_STENCILFAIL]), StencilOp(m_RS[RS_STENCILZFAIL]),
                    StencilOp(m_RS[RS_STENCILPASS]));
        glStencilMask(m_RS[RS_STENCILWRITEMASK]);
    }

    void ApplyState(uint32_t state)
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
        case RS_SHADEMODE: m_StageDirty = true; break;
        case RS_ZWRITEENABLE: glDepthMask(m_RS[state] ? GL_TRUE : GL_FALSE); break;
        case RS_ZFUNC: glDepthFunc(CompareFunc(m_RS[state])); break;
        case RS_ALPHATESTENABLE:
        case RS_ALPHAREF:
        case RS_ALPHAFUNC: m_AlphaDirty = true; break;
        case RS_SRCBLEND:
        case RS_DESTBLEND:
        case RS_ALPHABLENDENABLE:
        case RS_BLENDOP: ApplyBlend(); break;
        case RS_CULLMODE:
            // Drawing is flipped in y, which turns Direct3D's clockwise
            // (front) into GL's counter-clockwise.
            if (m_RS[state] == CULL_CW || m_RS[state] == CULL_CCW)
            {
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CCW);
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
        case RS_FOGVERTEXMODE: m_FogDirty = true; break;
        case RS_STENCILENABLE:
        case RS_STENCILFAIL:
        case RS_STENCILZFAIL:
        case RS_STENCILPASS:
        case RS_STENCILFUNC:
        case RS_STENCILREF:
        case RS_STENCILMASK:
        case RS_STENCILWRITEMASK: ApplyStencil(); break;
        case RS_COLORWRITEENABLE: ApplyColourMask(); break;
        case RS_TEXTUREFACTOR: break;
        default: break;
        }
    }

    void ApplySampler(uint32_t stage)
    {
        GLuint s = m_Samplers[stage];
        auto address = [](uint32_t v) {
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
        glBindSampler(stage, s);
    }

    bool BindTargets()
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
                m_Targets[i]->Attach(GL_FRAMEBUFFER, att);
                buffers[i] = att;
                count = static_cast<int>(i) + 1;
            }
            else
            {
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, att, GL_RENDERBUFFER, 0);
                buffers[i] = GL_NONE;
            }
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (m_Depth)
        {
            bool sizeOk = !m_Targets[0] || (m_Depth->Width() >= m_Targets[0]->Width() &&
                                            m_Depth->Height() >= m_Targets[0]->Height());
            bool samplesOk = !m_Targets[0] || m_Depth->Samples() == m_Targets[0]->Samples();
            if (sizeOk && samplesOk)
                m_Depth->Attach(GL_FRAMEBUFFER, m_Depth->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
        }
        glDrawBuffers(count > 0 ? count : 1, buffers);
        m_FboComplete = count > 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        return m_FboComplete;
    }

    SProgram* ProgramFor(uint32_t key)
    {
        auto found = m_Programs.find(key);
        if (found != m_Programs.end())
            return found->second.id ? &found->second : &m_Programs[kGeneralProgram];
        SProgram& program = m_Programs[key];
        char why[512];
        if (!BuildProgram(key, &program, why, sizeof why))
        {
            std::fprintf(stderr, "OpenGL device: program %08x: %s\n", key, why);
            return &m_Programs[kGeneralProgram];
        }
        return &program;
    }

    bool PrepareDraw(const uint8_t* vertices, uint32_t count, uint32_t stride)
    {
        if (!BindTargets())
            return false;
        if (m_MatricesDirty)
        {
            float wv[16];
            Multiply(m_World, m_View, wv);
            Multiply(wv, m_Proj, m_WVP);
            std::memcpy(m_WV, wv, sizeof m_WV);
            m_Affine = m_WVP[3] == 0.0f && m_WVP[7] == 0.0f && m_WVP[11] == 0.0f && m_WVP[15] == 1.0f;
            m_MatricesDirty = false;
            m_MatricesUpload = m_FogDirty = true;
        }
        uint32_t key = ProgramKey();
        if (key != m_ProgramKey)
        {
            SProgram* program = ProgramFor(key);
            m_ProgramKey = key;
            if (program != m_Program)
            {
                // Uniforms live in each program: the new one gets them all.
                m_Program = program;
                u = program->u;
                m_MatricesUpload = m_StageDirty = m_FogDirty = m_AlphaDirty = m_ViewportDirty = true;
            }
        }
        glUseProgram(m_Program->id);
        glBindVertexArray(m_Vao);
        bool blend = m_RS[RS_ALPHABLENDENABLE] && !DrawIsOpaque(vertices, count, stride);
        if (blend != m_BlendOn)
        {
            if (blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            m_BlendOn = blend;
        }
        if (m_MatricesUpload)
        {
            glUniformMatrix4fv(u.wvp, 1, GL_FALSE, m_WVP);
            glUniformMatrix4fv(u.wv, 1, GL_FALSE, m_WV);
            m_MatricesUpload = false;
        }
        if (m_ViewportDirty)
        {
            float w = m_Viewport.Width ? static_cast<float>(m_Viewport.Width) : 1.0f;
            float h = m_Viewport.Height ? static_cast<float>(m_Viewport.Height) : 1.0f;
            glUniform2f(u.pixelShift, 1.0f / w, -1.0f / h);
            glUniform4f(u.viewport, static_cast<float>(m_Viewport.X), static_cast<float>(m_Viewport.Y), w, h);
            m_ViewportDirty = false;
        }
        if (m_StageDirty)
        {
            glUniform1i(u.textureBound, m_Textures[0] ? 1 : 0);
            glUniform3i(u.colourOp, m_TSS[0][TSS_COLOROP], m_TSS[0][TSS_COLORARG1], m_TSS[0][TSS_COLORARG2]);
            glUniform3i(u.alphaOp, m_TSS[0][TSS_ALPHAOP], m_TSS[0][TSS_ALPHAARG1], m_TSS[0][TSS_ALPHAARG2]);
            glUniform1i(u.flat, m_RS[RS_SHADEMODE] == SHADE_FLAT ? 1 : 0);
            m_StageDirty = false;
        }
        if (m_AlphaDirty)
        {
            glUniform1i(u.alphaFunc, AlphaFunc());
            glUniform1f(u.alphaRef, static_cast<float>(m_RS[RS_ALPHAREF] & 0xFF));
            m_AlphaDirty = false;
        }
        if (m_FogDirty)
        {
            int source;
            int mode = FogMode(&source);
            glUniform1i(u.fogMode, mode);
            glUniform1i(u.fogSource, source);
            glUniform3f(u.fogParams, FloatBits(m_RS[RS_FOGSTART]), FloatBits(m_RS[RS_FOGEND]),
                        FloatBits(m_RS[RS_FOGDENSITY]));
            uint32_t c = m_RS[RS_FOGCOLOR];
            glUniform3f(u.fogColour, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f);
            m_FogDirty = false;
        }
        return true;
    }

    void SetAttributes(uintptr_t base, uint32_t stride)
    {
        uint32_t fvf = m_FVF;
        uintptr_t off = base;
        glUniform1i(u.preT, (fvf & FVF_XYZRHW) ? 1 : 0);
        if (fvf & FVF_XYZRHW)
        {
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
            off += 16;
        }
        else if (fvf & FVF_XYZ)
        {
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
            off += 12;
        }
        else
        {
            glDisableVertexAttribArray(0);
            glVertexAttrib4f(0, 0, 0, 0, 1);
        }
        if (fvf & FVF_NORMAL)
        {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
            off += 12;
        }
        else
        {
            glDisableVertexAttribArray(1);
            glVertexAttrib3f(1, 0, 0, 0);
        }
        if (fvf & FVF_DIFFUSE)
        {
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(off));
            off += 4;
        }
        else
        {
            glDisableVertexAttribArray(2);
            glVertexAttrib4f(2, 1, 1, 1, 1);
        }
        if (fvf & FVF_TEX1)
        {
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
        }
        else
        {
            glDisableVertexAttribArray(3);
            glVertexAttrib2f(3, 0, 0);
        }
    }

    SPlatformWindow* m_Window;
    SPresentParams m_Params;
    SCaps m_Caps;
    std::unordered_map<uint32_t, SProgram> m_Programs;  // by state set; nodes stay put
    SProgram* m_Program = nullptr;
    uint32_t m_ProgramKey = kGeneralProgram;
    bool m_GeneralOnly = false;
    bool m_BlendOn = false;
    bool m_Affine = true;
    bool m_MatricesUpload = true;
    float m_WVP[16], m_WV[16];
    GLuint m_Vao = 0, m_ScratchVbo = 0, m_DrawFbo = 0, m_ReadFbo = 0, m_BlitFbo = 0;
    GLuint m_Samplers[8] = {};
    SLocations u{};
    uint32_t m_RS[RS_COUNT] = {};
    uint32_t m_Samp[8][SAMP_COUNT] = {};
    uint32_t m_TSS[8][TSS_ALPHAARG2 + 1] = {};
    CGLTexture* m_Textures[8] = {};
    CGLSurface* m_Targets[4] = {};
    CGLSurface* m_Depth = nullptr;
    CGLSurface* m_BackBuffer = nullptr;
    CGLSurface* m_AutoDepth = nullptr;
    CGLSurface* m_PresentSource = nullptr;  // null: the back buffer
    CGLVertexBuffer* m_Stream = nullptr;
    uint32_t m_StreamOffset = 0, m_StreamStride = 0;
    uint32_t m_FVF = 0;
    float m_World[16], m_View[16], m_Proj[16];
    SViewport m_Viewport;
    bool m_InScene = false;
    bool m_FboDirty = true, m_FboComplete = false;
    bool m_MatricesDirty = true, m_StageDirty = true, m_FogDirty = true, m_AlphaDirty = true, m_ViewportDirty = true;
};

class CGLGraphics final : public IGraphics
{
public:
    uint32_t GetAdapterCount() override
    {
        int32_t n = PlatformDisplay_Count();
        return n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    int32_t GetDeviceCaps(uint32_t adapter, SCaps* caps) override
    {
        if (!caps || adapter >= GetAdapterCount())
            return ERR_INVALIDCALL;
        *caps = SCaps{};
        caps->DeviceType = DEVTYPE_HAL;
        caps->RasterCaps = PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE;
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
        if (description && descriptionSize)
            std::snprintf(description, descriptionSize, "%s", name);
        if (deviceName && deviceNameSize)
            std::snprintf(deviceName, deviceNameSize, "display%u", adapter);
        return OK;
    }
    int32_t GetAdapterDisplayMode(uint32_t adapter, SDisplayMode* mode) override
    {
        SPlatformDisplayMode m;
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

IGraphics* Graphics_CreateGL(const char** why)
{
    if (!PlatformVideo_Init(why))
        return nullptr;
    return new CGLGraphics;
}
}  // namespace gfx9
