// Geometry of the 2D primitives, on the recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "RecordingDevice.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Primitive/Graphics_Primitive.h"

using namespace gfxtest;

namespace
{
class PrimitiveGeometry : public ::testing::Test
{
protected:
    // Forget comes after the defaults, so whatever setting them records is not counted as drawing.
    void SetUp() override
    {
        Draw_InitDefaults();
        dev->Forget();
    }
    // Vertices of every flushed batch, in order, with their primitive kinds.
    std::vector<SVertexPC> Drawn()
    {
        // Primitives wait in the batch until it is flushed; without this the newest shapes would
        // be missing.
        GR_Batch_Flush();
        std::vector<SVertexPC> out;
        // Covers all batches since the last Forget, so a test that draws twice calls Forget in
        // between. The bytes are read as SVertexPC, which does not fit the textured vertices of
        // the free-form primitive.
        for (const auto& bytes : dev->drawnVertices)
        {
            size_t n = bytes.size() / sizeof(SVertexPC);
            size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, bytes.data(), n * sizeof(SVertexPC));
        }
        return out;
    }
    ScopedRecordingDevice dev;
};

// The corners are passed in reverse and come out sorted. The near edge stays at 10 while the far
// edge moves from 20 to 21, so the last pixel is covered. Six vertices make two triangles.
TEST_F(PrimitiveGeometry, FilledRectangleCoversItsFarEdgesOnly)
{
    GR_Draw_Rectangle(20, 20, 10, 10, false);
    std::vector<SVertexPC> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    const float xs[6] = {10, 21, 21, 21, 10, 10}, ys[6] = {10, 10, 21, 21, 21, 10};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].y, ys[i]) << i;
    }
}

// The far corner is 20 + 1 + 0.01, slightly further than the 21 of the plain filled rectangle.
TEST_F(PrimitiveGeometry, RectangleColourPutsWholeFarCornersJustPastTheEdge)
{
    GR_Draw_RectangleColour(0, 0, 20, 20, 0, 0, 0, 0, false);
    std::vector<SVertexPC> v = Drawn();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_FLOAT_EQ(v[2].x, 21.01f);
    EXPECT_FLOAT_EQ(v[2].y, 21.01f);
}

// The fill takes 24 * 3 vertices. The outline has 24 segments and 25 points, the last repeating
// the first to close it, with a tolerance for rounding in the angles.
TEST_F(PrimitiveGeometry, CircleFillAndOutlineCounts)
{
    GR_Draw_Circle(50, 50, 10, false);
    EXPECT_EQ(Drawn().size(), 72u);  // 24 triangles
    dev->Forget();
    GR_Draw_Circle(50, 50, 10, true);
    std::vector<SVertexPC> v = Drawn();
    ASSERT_EQ(v.size(), 25u);
    EXPECT_NEAR(v[0].x, v[24].x, 1e-4);
    EXPECT_NEAR(v[0].y, v[24].y, 1e-4);
}

// An amount of 50 fills half of the 100-wide box: 50 + 1 + 0.01 = 51.01. An amount of 150 is past
// the full bar and takes the maximum colour. The mask leaves alpha out of the comparison.
TEST_F(PrimitiveGeometry, HealthbarColourAtHalfIsTheMidColour)
{
    GR_Draw_Healthbar(0, 0, 100, 10, 50, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, false);
    std::vector<SVertexPC> v = Drawn();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x00FF00u);
    EXPECT_FLOAT_EQ(v[1].x, 51.01f);  // half the box, past the far edge
    dev->Forget();
    GR_Draw_Healthbar(0, 0, 100, 10, 150, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, false);
    v = Drawn();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x0000FFu);  // 0xFF0000 as 0xBBGGRR is blue: ARGB 0x0000FF
}

// Two equal end points give no direction to widen a line or point an arrow along, so no vertices
// may be batched.
TEST_F(PrimitiveGeometry, ZeroLengthWideLineAndArrowDrawNothing)
{
    GR_Draw_LineWidth(5, 5, 5, 5, 4);
    GR_Draw_Arrow(5, 5, 5, 5, 10);
    EXPECT_TRUE(Drawn().empty());
}

// Of the x values 0 to 1001 the last is dropped without an error. The flushed size is checked in
// SVertexPCT units, to show that the cap also holds for what reaches the device.
TEST_F(PrimitiveGeometry, FreeFormPrimitiveKeepsAtMost1001Vertices)
{
    ASSERT_TRUE(GR_Draw_PrimitiveBegin(1, -1));
    for (int i = 0; i < 1002; ++i)
        GR_Draw_Vertex(static_cast<float>(i), 0);
    EXPECT_EQ(g_Primitive.count, 1001);
    GR_Draw_PrimitiveEnd();
    GR_Batch_Flush();
    ASSERT_FALSE(dev->drawnVertices.empty());
    EXPECT_EQ(dev->drawnVertices.back().size(), 1001 * sizeof(SVertexPCT));
}

// The vertex and end calls must stay harmless after a begin with an unknown kind.
TEST_F(PrimitiveGeometry, InvalidPrimitiveKindDrawsNothing)
{
    GR_Draw_PrimitiveBegin(7, -1);
    GR_Draw_Vertex(1, 1);
    GR_Draw_PrimitiveEnd();
    EXPECT_TRUE(Drawn().empty());
}
}  // namespace
