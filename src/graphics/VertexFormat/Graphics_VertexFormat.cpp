// The vertex format table and the declarations of its formats.
#include "graphics/VertexFormat/Graphics_VertexFormat.h"

#include <cstring>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "graphics/Device/Graphics_Device.h"

namespace
{
// Not registered: each format holds its device vertex declaration.
struct SVertexFormatTable
{
    // The table owns these pointers. An entry's position is the low part of its id, so removing or
    // reordering single entries would make ids already handed out name other formats.
    std::vector<CVertexFormat*> formats;
};
SVertexFormatTable g_VertexFormats;

// Type 1 has no case of its own: it takes the default, as does a code outside 1 to 6.
uint8_t DeclType(int32_t type)
{
    switch (type)
    {
        case 2: return gfx9::DECLTYPE_FLOAT2;
        case 3: return gfx9::DECLTYPE_FLOAT3;
        case 4: return gfx9::DECLTYPE_FLOAT4;
        case 5: return gfx9::DECLTYPE_D3DCOLOR;
        case 6: return gfx9::DECLTYPE_UBYTE4;
        default: return gfx9::DECLTYPE_FLOAT1;
    }
}

uint8_t DeclUsage(int32_t usage)
{
    // Indexed by the usage code itself, so entry 0 is only a filler: the range check below answers
    // 0, negatives and anything above 14 with position.
    static const uint8_t kUsages[15] = {
        gfx9::DECLUSAGE_POSITION,    gfx9::DECLUSAGE_POSITION,    gfx9::DECLUSAGE_COLOR,
        gfx9::DECLUSAGE_NORMAL,      gfx9::DECLUSAGE_TEXCOORD,    gfx9::DECLUSAGE_BLENDWEIGHT,
        gfx9::DECLUSAGE_BLENDWEIGHT, gfx9::DECLUSAGE_TANGENT,     gfx9::DECLUSAGE_TANGENT,
        gfx9::DECLUSAGE_BINORMAL,    gfx9::DECLUSAGE_TESSFACTOR,  gfx9::DECLUSAGE_POSITIONT,
        gfx9::DECLUSAGE_FOG,         gfx9::DECLUSAGE_DEPTH,       gfx9::DECLUSAGE_SAMPLE,
    };
    return (usage >= 1 && usage <= 14) ? kUsages[usage] : static_cast<uint8_t>(gfx9::DECLUSAGE_POSITION);
}
}  // namespace

int32_t VertexFormat_TypeSize(int32_t type)
{
    switch (type)
    {
        case 1: return 4;
        case 2: return 8;
        case 3: return 12;
        case 4: return 16;
        case 5: return 4;
        case 6: return 4;
        default: return 0;
    }
}

CVertexFormat::~CVertexFormat()
{
    if (m_Declaration)
        m_Declaration->Release();
    if (m_Elements)
        MEM_FREE(m_Elements);
}

int32_t CVertexFormat::Add(int32_t type, int32_t usage, int32_t bit)
{
    // Elements are packed without padding, so the new offset is the sum of the sizes before it. A
    // float3 followed by a colour gives offsets 0 and 12, and the two calls return 12 and 16.
    int32_t offset = 0;
    for (int32_t i = 0; i < m_ElementCount; ++i)
        offset += VertexFormat_TypeSize(m_Elements[i].type);
    // The array grows by one on each call and may move, so a pointer to an element must not be
    // kept across Add.
    m_Elements = static_cast<SVertexFormatElement*>(
        MEM_REALLOC(m_Elements, sizeof(SVertexFormatElement) * static_cast<size_t>(m_ElementCount + 1)));
    m_Elements[m_ElementCount] = SVertexFormatElement{offset, type, usage, bit};
    ++m_ElementCount;
    m_ElementMask |= static_cast<uint32_t>(bit);
    m_Stride = offset + VertexFormat_TypeSize(type);
    return m_Stride;
}

void CVertexFormat::End()
{
    // Dropping the earlier declaration lets End be called again after more elements were added,
    // without leaking the old one.
    if (m_Declaration)
    {
        m_Declaration->Release();
        m_Declaration = nullptr;
    }
    std::vector<gfx9::SVertexElement> decl;
    for (int32_t i = 0; i < m_ElementCount; ++i)
    {
        const SVertexFormatElement& e = m_Elements[i];
        uint8_t index = 0;
        // Elements that share a usage are told apart by an index counted in order of adding: three
        // texture coordinates get 0, 1 and 2.
        for (int32_t k = 0; k < i; ++k)
            if (m_Elements[k].usage == e.usage)
                ++index;
        decl.push_back(gfx9::SVertexElement{0, static_cast<uint16_t>(e.offset), DeclType(e.type),
                                            gfx9::DECLMETHOD_DEFAULT, DeclUsage(e.usage), index});
    }
    // Direct3D 9 finds the end of the list by this marker, as the call below passes no count.
    decl.push_back(gfx9::DECL_END);
    // A refused declaration leaves the format without one.
    if (g_DeviceState.device)
        g_DeviceState.device->CreateVertexDeclaration(decl.data(), &m_Declaration);
}

CVertexFormat* VertexFormat_Register(CVertexFormat* format)
{
    if (!format)
        return nullptr;
    // The first format gets 0x1000000 and the third 0x1000002; masking the bit off gives the
    // position back.
    format->m_ID = static_cast<int32_t>(g_VertexFormats.formats.size()) | VERTEX_FORMAT_ID_BIT;
    g_VertexFormats.formats.push_back(format);
    return format;
}

CVertexFormat* VertexFormat_Get(int32_t id)
{
    // The sign is tested first because a negative id such as -1 has the marker bit set too.
    if (id < 0 || !(id & VERTEX_FORMAT_ID_BIT))
        return nullptr;
    size_t index = static_cast<size_t>(id & ~VERTEX_FORMAT_ID_BIT);
    return index < g_VertexFormats.formats.size() ? g_VertexFormats.formats[index] : nullptr;
}

int32_t VertexFormat_Count()
{
    return static_cast<int32_t>(g_VertexFormats.formats.size());
}

void VertexFormat_FreeAll()
{
    for (CVertexFormat* f : g_VertexFormats.formats)
        delete f;
    g_VertexFormats.formats.clear();
}

int32_t VertexFormat_GetStride(int32_t id)
{
    const CVertexFormat* f = VertexFormat_Get(id);
    return f ? f->m_Stride : 0;
}

void VertexFormat_SetDeclaration(int32_t id)
{
    const CVertexFormat* f = VertexFormat_Get(id);
    // An unknown id or a format without a declaration changes nothing, so the device keeps the
    // declaration it had.
    if (f && f->m_Declaration && g_DeviceState.device)
        g_DeviceState.device->SetVertexDeclaration(f->m_Declaration);
}
