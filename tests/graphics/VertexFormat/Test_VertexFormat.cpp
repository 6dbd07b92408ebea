// Custom vertex formats: element offsets and strides, ids, declarations and
// drawing through the batcher with one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../GraphicsTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/VertexFormat/Graphics_VertexFormat.h"

namespace
{
// Checks how a custom vertex format lays out its elements, gets its id and becomes a device
// declaration that can be drawn with. A format is built by calls to Add and entered in a shared
// table by VertexFormat_Register, which also gives it its id. End turns the elements into a
// declaration, so the tests that call it run on the device fixture. The table is shared by the
// tests, so it is emptied after each one.
class VertexFormat : public ::testing::Test
{
protected:
    void TearDown() override { VertexFormat_FreeAll(); }
};

TEST_F(VertexFormat, OffsetsStrideAndMask)
{
    auto* f = new CVertexFormat();
    // Add returns the stride so far, which is also the next element's offset: 0 + 12 = 12, then 12
    // + 4 = 16, then 16 + 8 = 24.
    EXPECT_EQ(f->Add(3, 1, 1 << 0), 12);  // 3D position
    EXPECT_EQ(f->Add(5, 2, 1 << 1), 16);  // colour
    EXPECT_EQ(f->Add(2, 4, 1 << 2), 24);  // texture coordinates
    // The element is still counted and still sets its mask bit: it sits at offset 24 with no size,
    // so the stride stays 24 and the mask becomes 0xF.
    EXPECT_EQ(f->Add(9, 4, 1 << 3), 24);  // an unknown type takes no room
    ASSERT_EQ(f->m_ElementCount, 4);
    const int32_t offsets[] = {0, 12, 16, 24};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f->m_Elements[i].offset, offsets[i]) << i;
    EXPECT_EQ(f->m_ElementMask, 0xFu);
    EXPECT_EQ(f->m_Stride, 24);
    VertexFormat_Register(f);
}

TEST_F(VertexFormat, IdsAndLookups)
{
    // Ids follow the table's size, so the expected values start from the current count instead of
    // assuming an empty table.
    int32_t base = VertexFormat_Count();
    CVertexFormat* a = VertexFormat_Register(new CVertexFormat());
    CVertexFormat* b = VertexFormat_Register(new CVertexFormat());
    EXPECT_EQ(a->m_ID, 0x1000000 + base);
    EXPECT_EQ(b->m_ID, a->m_ID + 1);
    EXPECT_EQ(VertexFormat_Get(a->m_ID), a);
    EXPECT_EQ(VertexFormat_Get(b->m_ID), b);
    // Ids below 0x1000000, the first index past the end, and negatives. As bit patterns, -1 and
    // -0x1000000 also have bit 0x1000000 set, so testing that bit alone would let them through.
    for (int32_t id : {0, 0x42, 0x142, 0x1000000 + VertexFormat_Count(), -1, -0x1000000})
        EXPECT_EQ(VertexFormat_Get(id), nullptr) << id;
    EXPECT_EQ(VertexFormat_GetStride(0x42), 0);
}

class VertexFormatDevice : public gfxtest::TDeviceTest<VertexFormat>
{
};

TEST_F(VertexFormatDevice, DeclarationUsageIndices)
{
    CVertexFormat* f = VertexFormat_Register(new CVertexFormat());
    f->Add(3, 1, 1);
    f->Add(2, 4, 2);
    f->Add(2, 4, 4);
    f->Add(5, 2, 8);
    f->End();
    ASSERT_NE(f->m_Declaration, nullptr);
    ASSERT_EQ(f->m_Declaration->ElementCount(), 4u);
    const gfx9::SVertexElement* e = f->m_Declaration->Elements();
    struct Expect
    {
        uint16_t offset;
        uint8_t type, usage, index;
    };
    // Offsets add up the sizes before them: 12, then 12 + 8 = 20, then 20 + 8 = 28. The index
    // counts repeats of one usage, so the second texture coordinate gets 1 while the colour starts
    // again at 0.
    const Expect expected[] = {{0, gfx9::DECLTYPE_FLOAT3, gfx9::DECLUSAGE_POSITION, 0},
                               {12, gfx9::DECLTYPE_FLOAT2, gfx9::DECLUSAGE_TEXCOORD, 0},
                               {20, gfx9::DECLTYPE_FLOAT2, gfx9::DECLUSAGE_TEXCOORD, 1},
                               {28, gfx9::DECLTYPE_D3DCOLOR, gfx9::DECLUSAGE_COLOR, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(e[i].Offset, expected[i].offset) << i;
        EXPECT_EQ(e[i].Type, expected[i].type) << i;
        EXPECT_EQ(e[i].Usage, expected[i].usage) << i;
        EXPECT_EQ(e[i].UsageIndex, expected[i].index) << i;
    }

    // Usages 5 and 6 are both blend weights with index 0: the device
    // refuses the repeat, and the format stays without a declaration.
    CVertexFormat* g = VertexFormat_Register(new CVertexFormat());
    g->Add(3, 1, 1);
    g->Add(1, 5, 2);
    g->Add(1, 6, 4);
    g->End();
    EXPECT_EQ(g->m_Declaration, nullptr);
}

// A triangle pair in a format of 2D positions and colours, drawn through the
// batcher: the declaration feeds the attributes.
TEST_F(VertexFormatDevice, DrawsThroughTheBatcher)
{
    CVertexFormat* f = VertexFormat_Register(new CVertexFormat());
    f->Add(2, 1, 1);  // position x, y
    f->Add(5, 2, 2);  // colour
    f->End();
    ASSERT_NE(f->m_Declaration, nullptr);
    ASSERT_EQ(GR_VertexStride(f->m_ID), 12);
    Draw_InitDefaults();
    gfxtest::BeginFrame(0xFF000000u);
    // Must match the format byte for byte, since the vertices are copied in raw: two floats and a
    // colour make the stride of 12.
    struct V
    {
        float x, y;
        uint32_t colour;
    };
    const V quad[6] = {{20, 20, 0xFF00FF00u}, {60, 20, 0xFF00FF00u}, {60, 50, 0xFF00FF00u},
                       {20, 20, 0xFF00FF00u}, {60, 50, 0xFF00FF00u}, {20, 50, 0xFF00FF00u}};
    void* out = GR_Batch_Alloc(4, nullptr, f->m_ID, 6);
    ASSERT_NE(out, nullptr);
    std::memcpy(out, quad, sizeof quad);
    GR_Batch_Flush();
    // The fixed layouts still draw after it.
    auto* pc = static_cast<SVertexPC*>(GR_Batch_Alloc(4, nullptr, 0x42, 3));
    pc[0] = {100, 100, 0, 0xFFFF0000u};
    pc[1] = {140, 100, 0, 0xFFFF0000u};
    pc[2] = {100, 140, 0, 0xFFFF0000u};
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    gfxtest::EndFrame();
    // The rectangle covers x 20 to 59 and y 20 to 49: its left and top edges are drawn, its right
    // and bottom ones are not, so x = 60 and x = 19 keep the background.
    EXPECT_EQ(gfxtest::Pixel(s, 20, 20), 0xFF00FF00u);
    EXPECT_EQ(gfxtest::Pixel(s, 59, 49), 0xFF00FF00u);
    EXPECT_EQ(gfxtest::Pixel(s, 60, 35), 0xFF000000u);
    EXPECT_EQ(gfxtest::Pixel(s, 19, 35), 0xFF000000u);
    EXPECT_EQ(gfxtest::Pixel(s, 105, 105), 0xFFFF0000u);
}
}  // namespace
