// Formats, states and values of the Direct3D 9 shape in their OpenGL forms.
#include "platform/gl/GLFormats.h"

#include <cstring>

#include "platform/gl/GLDxt.h"

namespace gfx9
{
// Takes a number of primitives, not of vertices. Strips and fans share vertices: 5 triangles need
// 7 in a strip but 15 in a list. Points fall to the default, one vertex for each.
uint32_t VertexCount(uint32_t type, uint32_t count)
{
    switch (type)
    {
        case PT_LINELIST:
            return count * 2;
        case PT_LINESTRIP:
            return count + 1;
        case PT_TRIANGLELIST:
            return count * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN:
            return count + 2;
        default:
            return count;
    }
}

// Adds up the parts whose bits are set; other bits add nothing. Position, diffuse and one texture
// coordinate pair make 12 + 4 + 8 = 24 bytes.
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

// The bits are reinterpreted, not converted: 0x3F800000 gives 1.0. Going through memcpy keeps
// within the aliasing rules, which a pointer cast would break. BitsOf is the inverse.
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

// On false, info is left unwritten, so callers must test the result before they read it.
bool ColourFormat(uint32_t format, SFormatInfo* info)
{
    switch (format)
    {
        case FMT_A8R8G8B8:
            *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false, false};
            return true;
        // Storage still has an alpha channel, filled from the unused byte. The alphaOne flag makes
        // CGLTexture read alpha as 1 through a swizzle.
        case FMT_X8R8G8B8:
            *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, true, false};
            return true;
        case FMT_A4R4G4B4:
            *info = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false};
            return true;
        case FMT_R16F:
            *info = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, true};
            return true;
        case FMT_R32F:
            *info = {GL_R32F, GL_RED, GL_FLOAT, 4, false, true};
            return true;
        // There is no size for a single pixel, so bytes is 0 and code that multiplies by it must
        // handle compressed formats apart.
        case FMT_DXT1:
        case FMT_DXT2:
        case FMT_DXT3:
        case FMT_DXT4:
        case FMT_DXT5:
            // Sampled as RGBA; the texture keeps the blocks as its copy.
            *info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 0, false, false, DxtBlockBytes(format)};
            return true;
        default:
            return false;
    }
}

GLenum CompareFunc(uint32_t v)
{
    // GL's eight comparisons are consecutive and in the same order as the values 1 to 8, so 4
    // gives GL_NEVER + 3, which is GL_LEQUAL. Values outside that range let everything pass.
    return (v >= 1 && v <= 8) ? GL_NEVER + (v - 1) : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t v, bool source)
{
    switch (v)
    {
        case BLEND_ZERO:
            return GL_ZERO;
        case BLEND_ONE:
            return GL_ONE;
        case BLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        // One value stands for a pair of factors, so the result depends on which side is asked
        // for. These two cases alone look at source.
        case BLEND_BOTHSRCALPHA:
            return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_BOTHINVSRCALPHA:
            return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        case BLEND_BLENDFACTOR:
            return GL_CONSTANT_COLOR;
        case BLEND_INVBLENDFACTOR:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        // Takes the fragment shader's second colour output, so the program in use has to write
        // one.
        case BLEND_SRCCOLOR2:
            return GL_SRC1_COLOR;
        case BLEND_INVSRCCOLOR2:
            return GL_ONE_MINUS_SRC1_COLOR;
        default:
            return GL_ZERO;
    }
}

GLenum StencilOp(uint32_t v)
{
    switch (v)
    {
        case STENCILOP_ZERO:
            return GL_ZERO;
        case STENCILOP_REPLACE:
            return GL_REPLACE;
        // The names cross over: GL_INCR and GL_DECR are the clamping forms, and the plain INCR and
        // DECR values below need the wrapping ones.
        case STENCILOP_INCRSAT:
            return GL_INCR;
        case STENCILOP_DECRSAT:
            return GL_DECR;
        case STENCILOP_INVERT:
            return GL_INVERT;
        case STENCILOP_INCR:
            return GL_INCR_WRAP;
        case STENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum PrimitiveMode(uint32_t type)
{
    switch (type)
    {
        case PT_LINELIST:
            return GL_LINES;
        case PT_LINESTRIP:
            return GL_LINE_STRIP;
        case PT_TRIANGLELIST:
            return GL_TRIANGLES;
        case PT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_POINTS;
    }
}

// Element (i, j) is row i of a times column j of b, so with row vectors a is applied first. out
// must not be a or b: its elements are written while later ones still read the inputs.
void Multiply(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = s;
        }
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets other files link to it.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}  // namespace gfx9
