// Vertex declarations: checking and keeping them, and feeding the vertex
// attributes of a draw from one.
#include <set>
#include <utility>

#include "platform/gl/GLDevice.h"

namespace gfx9
{
namespace
{
// Locations 0..3 are the fixed program's position, normal, colour and
// texture coordinate; the rest serve translated shaders.
constexpr int kLocPosition = 0, kLocNormal = 1, kLocColour = 2, kLocTexCoord = 3, kLocColour1 = 11,
              kLocBlendWeight = 12, kLocTangent = 13, kLocBinormal = 14, kLocOther = 15;

// One comparison is enough because the accepted types are the lowest codes: the floats first, then
// the two four-byte types.
bool KnownType(uint8_t type)
{
    return type <= DECLTYPE_UBYTE4;
}
}  // namespace

// Maps a usage and its index to a shader input, or -1 when there is none. Texture coordinates 0 to
// 7 take 3 to 10, which is why the second colour starts at 11. Both position usages share one
// location.
int VertexAttributeLocation(uint8_t usage, uint8_t index)
{
    switch (usage)
    {
        case DECLUSAGE_POSITION:
        case DECLUSAGE_POSITIONT:
            return index == 0 ? kLocPosition : -1;
        case DECLUSAGE_NORMAL:
            return index == 0 ? kLocNormal : -1;
        case DECLUSAGE_COLOR:
            return index == 0 ? kLocColour : index == 1 ? kLocColour1 : -1;
        case DECLUSAGE_TEXCOORD:
            return index < 8 ? kLocTexCoord + index : -1;
        case DECLUSAGE_BLENDWEIGHT:
            return index == 0 ? kLocBlendWeight : -1;
        case DECLUSAGE_TANGENT:
            return index == 0 ? kLocTangent : -1;
        case DECLUSAGE_BINORMAL:
            return index == 0 ? kLocBinormal : -1;
        default:
            return index == 0 ? kLocOther : -1;
    }
}

// Copies the elements up to the one whose Stream is 0xFF. Only stream 0 is taken, each usage and
// index pair may occur once, and a 65th element is refused; any failure leaves *out null.
int32_t CGLDevice::CreateVertexDeclaration(const SVertexElement* elements, IVertexDeclaration** out)
{
    if (!out)
        return ERR_INVALIDCALL;
    *out = nullptr;
    if (!elements)
        return ERR_INVALIDCALL;
    std::vector<SVertexElement> kept;
    std::set<std::pair<uint8_t, uint8_t>> seen;
    for (const SVertexElement* e = elements; e->Stream != 0xFF; ++e)
    {
        if (kept.size() >= 64 || e->Stream != 0 || !KnownType(e->Type) || e->Usage > DECLUSAGE_SAMPLE ||
            !seen.insert({e->Usage, e->UsageIndex}).second)
            return ERR_INVALIDCALL;
        kept.push_back(*e);
    }
    *out = new CGLVertexDeclaration(std::move(kept));
    return OK;
}

// A declaration and an FVF exclude each other, so setting one clears the FVF, as SetFVF drops the
// declaration. Passing null leaves the FVF alone.
int32_t CGLDevice::SetVertexDeclaration(IVertexDeclaration* declaration)
{
    auto* d = static_cast<CGLVertexDeclaration*>(declaration);
    FlushRun();
    if (d)
        d->AddRef();
    if (m_Declaration)
        m_Declaration->Release();
    m_Declaration = d;
    if (d)
        m_FVF = 0;
    return OK;
}

// Needs a declaration to be set and the vertex buffer to be bound, since GL ties each pointer to
// the buffer bound at that moment.
void CGLDevice::SetDeclarationAttributes(uintptr_t base, uint32_t stride)
{
    uint32_t on = 0;
    bool pretransformed = false;
    const SVertexElement* e = m_Declaration->Elements();
    for (uint32_t i = 0; i < m_Declaration->ElementCount(); ++i, ++e)
    {
        int loc = VertexAttributeLocation(e->Usage, e->UsageIndex);
        // Bit loc of the mask says the location is fed. When two elements map to one location, the
        // first wins.
        if (loc < 0 || (on & (1u << loc)))
            continue;
        const void* at = reinterpret_cast<const void*>(base + e->Offset);
        GLuint l = static_cast<GLuint>(loc);
        glEnableVertexAttribArray(l);
        switch (e->Type)
        {
            case DECLTYPE_D3DCOLOR:
                // GL_BGRA reorders the bytes of 0xAARRGGBB and requires normalised bytes, so 255
                // reads as 1.0.
                glVertexAttribPointer(l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), at);
                break;
            case DECLTYPE_UBYTE4:
                // Not normalised: a byte of 255 reaches the shader as 255.0.
                glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_FALSE, static_cast<GLsizei>(stride), at);
                break;
            default:
                // The float types count from 0, so the code plus one is the number of components:
                // code 2 gives three floats.
                glVertexAttribPointer(l, e->Type + 1, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), at);
                break;
        }
        on |= 1u << loc;
        if (e->Usage == DECLUSAGE_POSITIONT)
            pretransformed = true;
    }
    m_Fed.preTransformed = pretransformed;
    // What the declaration leaves out reads as Direct3D's defaults.
    for (int loc = 0; loc < VERTEX_ATTRIBUTE_COUNT; ++loc)
    {
        if (on & (1u << loc))
            continue;
        // A disabled array makes the shader read the constant set here: white for the colours, 0,
        // 0, 0, 1 for the rest.
        GLuint l = static_cast<GLuint>(loc);
        glDisableVertexAttribArray(l);
        if (loc == kLocColour || loc == kLocColour1)
            glVertexAttrib4f(l, 1, 1, 1, 1);
        else
            glVertexAttrib4f(l, 0, 0, 0, 1);
    }
    m_AttributesOn = on;
}
}  // namespace gfx9
