// Custom vertex formats: ordered elements with a type and a usage, a stride,
// a bit mask of the elements and a device declaration. A registered format's
// id has bit 0x1000000 set, which tells it apart from layout codes.
#pragma once
#include <cstdint>

namespace gfx9
{
class IVertexDeclaration;
}

// Element types 1..6 (float1..float4, colour, ubyte4); usages are 1..14.
enum : int32_t
{
    VF_TYPE_FLOAT1 = 1,
    VF_TYPE_FLOAT2 = 2,
    VF_TYPE_FLOAT3 = 3,
    VF_TYPE_FLOAT4 = 4,
    VF_TYPE_COLOUR = 5,
    VF_TYPE_UBYTE4 = 6,
};

struct SVertexFormatElement
{
    int32_t offset, type, usage, bit;
};

class CVertexFormat
{
public:
    CVertexFormat() = default;
    ~CVertexFormat();
    CVertexFormat(const CVertexFormat&) = delete;
    CVertexFormat& operator=(const CVertexFormat&) = delete;

    // Appends an element; returns the new stride.
    int32_t Add(int32_t type, int32_t usage, int32_t bit);
    // Makes the device declaration (none when the device refuses it).
    void End();

    int32_t m_ID = 0;
    int32_t m_ElementCount = 0;
    SVertexFormatElement* m_Elements = nullptr;  // memory-manager block
    gfx9::IVertexDeclaration* m_Declaration = nullptr;
    uint32_t m_ElementMask = 0;
    int32_t m_Stride = 0;
};

constexpr int32_t VERTEX_FORMAT_ID_BIT = 0x1000000;

int32_t VertexFormat_TypeSize(int32_t type);
// Adds the format to the table (which owns it from then on) and gives it its id.
CVertexFormat* VertexFormat_Register(CVertexFormat* format);
CVertexFormat* VertexFormat_Get(int32_t id);
int32_t VertexFormat_Count();
// Deletes every format (the end of the run).
void VertexFormat_FreeAll();

// The batcher's view of a format id.
int32_t VertexFormat_GetStride(int32_t id);
void VertexFormat_SetDeclaration(int32_t id);
