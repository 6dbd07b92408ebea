// The 3D primitive under construction: how long primitives are cut into
// batches, what strips and fans carry over, uv mapping into page entries,
// the colour marks and the six shapes, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingDevice.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/D3D/D3D_Model.h"
#include "graphics/D3D/D3D_Primitive.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
// One call of the sink. The two vectors run in parallel: marks[i] is true where vertices[i] took
// the draw colour and false where it was given an explicit one.
struct SBatch
{
    int32_t kind;
    std::vector<SVertexPNCT> vertices;
    std::vector<bool> marks;
    // The tests that use this put vertices at whole x values, so the cast loses nothing and x
    // serves as the vertex's index.
    std::vector<int> Xs() const
    {
        std::vector<int> out;
        for (const auto& v : vertices)
            out.push_back(static_cast<int>(v.x));
        return out;
    }
};

// Collect has no object to write to, so the batches land in this global. The fixture empties it
// before each test, and tests that draw several times clear it in between.
std::vector<SBatch> g_Batches;

void Collect(void*, int32_t kind, int32_t count, const SVertexPNCT* vertices, const bool* marks)
{
    // Vertices and marks are copied, so a batch stays readable after the call returns, whatever
    // the caller then does with its arrays.
    g_Batches.push_back({kind, std::vector<SVertexPNCT>(vertices, vertices + count),
                         std::vector<bool>(marks, marks + count)});
}

// Both ends are included: Range(0, 998) has 999 entries. The result is empty when from is greater
// than to.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Routes finished batches into g_Batches instead of the device. The recording device is a member,
// so it exists before SetUp runs and is destroyed only after TearDown has removed the sink.
class D3DPrimitive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Draw_InitDefaults();
        g_Batches.clear();
        D3D_SetPrimitiveSink(Collect, nullptr);
    }
    void TearDown() override { D3D_SetPrimitiveSink(nullptr, nullptr); }
    // Vertex i at x = i.
    static void Primitive(int32_t kind, int n)
    {
        // Numbering the vertices by x lets a test see which ones a later batch carries over: a
        // repeated x is a carried vertex.
        D3D_PrimitiveBegin(kind, -1);
        for (int i = 0; i < n; ++i)
            D3D_Vertex(static_cast<float>(i), 0, 0);
        D3D_PrimitiveEnd();
    }
    ScopedRecordingDevice dev;
};

struct SCutCase
{
    const char* name;
    int32_t kind;
    int n;
    std::vector<std::vector<int>> batches;  // the x of every vertex of every batch
};

class D3DPrimitiveCuts : public D3DPrimitive, public ::testing::WithParamInterface<SCutCase>
{
};

TEST_P(D3DPrimitiveCuts, BatchesCarryWhatTheNextOneNeeds)
{
    const SCutCase& c = GetParam();
    Primitive(c.kind, c.n);
    // This must stop the test on a mismatch, since the loop below indexes g_Batches by the
    // expected count.
    ASSERT_EQ(g_Batches.size(), c.batches.size());
    for (size_t b = 0; b < c.batches.size(); ++b)
    {
        EXPECT_EQ(g_Batches[b].kind, c.kind);
        EXPECT_EQ(g_Batches[b].Xs(), c.batches[b]) << "batch " << b;
    }
}

// A batch holds at most 1000 vertices. A triangle list is cut at 999, a multiple of 3, so no
// triangle is split; a single left-over vertex is still submitted. A strip carries its last two
// vertices, a line strip its last one, a line list none. A fan carries its centre and its last
// vertex, which leaves room for 998 new ones: the second batch of FanOf2000 is 0, 999 and then
// 1000 to 1997.
INSTANTIATE_TEST_SUITE_P(
    Table, D3DPrimitiveCuts,
    ::testing::Values(SCutCase{"ListOf1002", 4, 1002, {Range(0, 998), Range(999, 1001)}},
                      SCutCase{"ListOf1000", 4, 1000, {Range(0, 998), {999}}},
                      SCutCase{"StripOf1001", 5, 1001, {Range(0, 999), {998, 999, 1000}}},
                      SCutCase{"FanOf2000",
                               6,
                               2000,
                               {Range(0, 999), Join({0, 999}, Range(1000, 1997)), {0, 1997, 1998, 1999}}},
                      SCutCase{"LineStripOf1001", 3, 1001, {Range(0, 999), {999, 1000}}},
                      SCutCase{"LineListOf1001", 2, 1001, {Range(0, 999), {1000}}},
                      SCutCase{"KindSevenDrawsNothing", 7, 5, {}}),
    [](const ::testing::TestParamInfo<SCutCase>& info) { return std::string(info.param.name); });

// Triangles of a flattened strip, for comparing how batches draw.
std::vector<std::vector<int>> Triangles(const std::vector<SBatch>& batches)
{
    CGraphicsRecorder r;
    for (const SBatch& b : batches)
    {
        // std::vector<bool> packs its bits and has no bool array to point at, so the marks are
        // spread to one byte each before they are passed on.
        std::vector<uint8_t> marks(b.marks.begin(), b.marks.end());
        r.Record(b.kind, static_cast<int32_t>(b.vertices.size()), b.vertices.data(),
                 reinterpret_cast<const bool*>(marks.data()));
    }
    std::vector<std::vector<int>> out;
    // Every batch was recorded into the same list, so the triangles of a cut primitive follow each
    // other just as those of an uncut one do.
    const auto& l = r.lists[CGraphicsRecorder::LIST_TRIANGLES];
    // Stops before an incomplete last triangle. Corner order is kept in the output, so comparing
    // two results compares winding as well.
    for (int64_t i = 0; i + 2 < l.count; i += 3)
    {
        int a = static_cast<int>(l.vertices[i].x), b = static_cast<int>(l.vertices[i + 1].x),
            c = static_cast<int>(l.vertices[i + 2].x);
        if (a != b && b != c && a != c)  // degenerate joins draw nothing
            out.push_back({a, b, c});
    }
    return out;
}

TEST_F(D3DPrimitive, AnOddStripCarriesBTwiceAndKeepsTheWinding)
{
    D3D_PrimitiveBegin(5, -1);
    for (int i = 0; i < 5; ++i)
        D3D_Vertex(static_cast<float>(i), 0, 0);
    // Forces a cut after five vertices. The next triangle, 3 4 5, is the fourth of the strip and
    // so has reversed winding.
    D3D_PrimitiveWrap();
    D3D_Vertex(5, 0, 0);
    D3D_PrimitiveEnd();
    ASSERT_EQ(g_Batches.size(), 2u);
    // Carrying 3 twice adds a degenerate triangle 3 3 4, which pushes 3 4 5 to an odd place in the
    // new batch and keeps it reversed. With 3 carried once it would come first and face the other
    // way.
    EXPECT_EQ(g_Batches[1].Xs(), (std::vector<int>{3, 3, 4, 5}));
    // Despite its name, this holds the two cut batches; g_Batches is then refilled with the same
    // six vertices drawn without a cut.
    std::vector<SBatch> whole = g_Batches;
    g_Batches.clear();
    Primitive(5, 6);
    EXPECT_EQ(Triangles(whole), Triangles(g_Batches));
}

TEST_F(D3DPrimitive, AStripOf1001DrawsTheTrianglesOfOneStrip)
{
    Primitive(5, 1001);
    std::vector<SBatch> cut = g_Batches;
    ASSERT_EQ(cut.size(), 2u);
    std::vector<std::vector<int>> drawn = Triangles(cut);
    // A strip of n vertices has n - 2 triangles: 998 come from the first batch and one from the
    // second. The cut falls after an even 1000 vertices, so no vertex has to be doubled.
    ASSERT_EQ(drawn.size(), 999u);
    for (int k = 0; k < 999; ++k)
    {
        // Odd triangles come out with their corners reversed to keep one facing: k = 0 gives 0 1
        // 2, and k = 1 gives 3 2 1.
        std::vector<int> want = k % 2 == 0 ? std::vector<int>{k, k + 1, k + 2} : std::vector<int>{k + 2, k + 1, k};
        ASSERT_EQ(drawn[static_cast<size_t>(k)], want) << k;
    }
}

TEST_F(D3DPrimitive, EndingTwiceSubmitsTheSameVerticesAgain)
{
    Primitive(4, 3);
    // A second end without a new begin: ending a primitive submits its vertices but does not empty
    // it.
    D3D_PrimitiveEnd();
    ASSERT_EQ(g_Batches.size(), 2u);
    EXPECT_EQ(g_Batches[0].Xs(), g_Batches[1].Xs());
}

TEST_F(D3DPrimitive, WithoutASinkBatchesReachTheDeviceAsVertexFormat0x152)
{
    D3D_SetPrimitiveSink(nullptr, nullptr);
    // Drops the calls recorded so far, so that only this primitive's draws are counted.
    dev->Forget();
    Primitive(5, 1001);
    // Batches may still be waiting to be merged, so they are flushed before the draws are read.
    GR_Batch_Flush();
    auto draws = dev->Named("DrawPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, 5u);
    // The recorded count is in primitives, and a strip has two fewer triangles than vertices.
    EXPECT_EQ(draws[0].c, 998u);  // 1000 vertices
    EXPECT_EQ(draws[1].c, 1u);    // 3 vertices
    EXPECT_EQ(dev->fvf, FVF_PNCT);
    ASSERT_EQ(dev->drawnVertices[1].size(), 3 * sizeof(SVertexPNCT));
}

TEST_F(D3DPrimitive, DrawColourAndExplicitColourMayShareAWordButNotTheMark)
{
    GR_SetColour(0x0000FF);  // c_red
    GR_SetAlpha(1);
    D3D_PrimitiveBegin(1, -1);
    D3D_Vertex(0, 0, 0);
    D3D_VertexColour(1, 0, 0, 0x0000FF, 1);
    D3D_VertexColour(2, 0, 0, 0x00FF00, 0.5);
    D3D_VertexNormalTexture(3, 0, 0, 0, 0, 1, 5, 6);
    D3D_PrimitiveEnd();
    ASSERT_EQ(g_Batches.size(), 1u);
    const SBatch& b = g_Batches[0];
    EXPECT_EQ(b.vertices[0].colour, 0xFFFF0000u);
    // Red 0xFF already has bit 0 set, so marking it as explicit changes nothing in the word. Only
    // the separate mark tells this vertex from the one before.
    EXPECT_EQ(b.vertices[1].colour, 0xFFFF0000u);
    // Bit 0 of red marks an explicit colour.
    EXPECT_EQ(b.vertices[2].colour, (uint32_t{GR_AlphaToByte(0.5)} << 24) | 0x01FF00u);
    // The fourth vertex has a normal and texture coordinates but no colour of its own, so it
    // counts as using the draw colour.
    EXPECT_EQ(b.marks, (std::vector<bool>{true, false, false, true}));
    // Without a page entry texture coordinates stay as given; without a
    // texture form they are 0.
    EXPECT_EQ(b.vertices[3].u, 5);
    EXPECT_EQ(b.vertices[3].v, 6);
    EXPECT_EQ(b.vertices[3].nz, 1);
    EXPECT_EQ(b.vertices[0].u, 0);
}

// Kept at file level because handles are made from its address, which thus stays valid beyond the
// test body.
STexturePageEntry g_Entry{};

TEST_F(D3DPrimitive, PageEntriesMapUVsIntoTheirPartAndUnknownValuesDrawUntextured)
{
    int32_t page = Texture_CreateFromPixels(256, 256, std::vector<uint32_t>(256 * 256, 0xFFFFFFFFu).data(),
                                            256 * 256 * 4);
    ASSERT_GE(page, 0);
    // The part starts at (64, 32) and is 32 x 32 on a 256 x 256 page. So u runs from 64 / 256 =
    // 0.25 to 96 / 256 = 0.375, and v from 32 / 256 = 0.125 to 64 / 256 = 0.25.
    g_Entry = STexturePageEntry{64, 32, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<uint16_t>(page)};
    const int64_t handle = Texture_EntryHandle(&g_Entry);
    // Asking again for the same entry must give the same handle, not a new one.
    EXPECT_EQ(Texture_EntryHandle(&g_Entry), handle);
    D3D_PrimitiveBegin(4, handle);
    EXPECT_EQ(D3D_Primitive().texture, page);
    D3D_VertexTexture(0, 0, 0, 1, 1);
    D3D_VertexTexture(0, 0, 0, 0, 0);
    // The primitive is not ended yet, so the mapped values are read while it is being built:
    // mapping happens as each vertex is added.
    EXPECT_FLOAT_EQ(D3D_Primitive().vertices[0].u, 0.375f);
    EXPECT_FLOAT_EQ(D3D_Primitive().vertices[0].v, 0.25f);
    EXPECT_FLOAT_EQ(D3D_Primitive().vertices[1].u, 0.25f);
    EXPECT_FLOAT_EQ(D3D_Primitive().vertices[1].v, 0.125f);
    EXPECT_EQ(D3D_ResolveTexture(handle), Texture_Get(page));
    // Neither a texture id nor a handed-out entry: nothing is bound, nothing read.
    for (int64_t bad : {handle + 1, int64_t{-5}, int64_t{1} << 40})
    {
        D3D_PrimitiveBegin(4, bad);
        EXPECT_EQ(D3D_Primitive().texture, -1) << bad;
        EXPECT_EQ(D3D_Primitive().entry, nullptr) << bad;
        EXPECT_EQ(D3D_ResolveTexture(bad), nullptr) << bad;
    }
    Texture_Free(page);
}

// ---- shapes ----

struct SShapeCase
{
    const char* name;
    void (*draw)();
    std::vector<std::pair<int32_t, size_t>> batches;  // kind, vertex count
};

class D3DShapes : public D3DPrimitive, public ::testing::WithParamInterface<SShapeCase>
{
};

TEST_P(D3DShapes, BuildTheirPrimitivesAndRestoreRepeat)
{
    const SShapeCase& c = GetParam();
    // Run with repeat both off and on, because a shape that left it at a fixed value would still
    // pass one of the two.
    for (bool repeat : {false, true})
    {
        g_Batches.clear();
        GR_SetRepeat(repeat);
        c.draw();
        EXPECT_EQ(GR_GetRepeat(), repeat);
        ASSERT_EQ(g_Batches.size(), c.batches.size());
        for (size_t b = 0; b < c.batches.size(); ++b)
        {
            EXPECT_EQ(g_Batches[b].kind, c.batches[b].first) << b;
            EXPECT_EQ(g_Batches[b].vertices.size(), c.batches[b].second) << b;
        }
    }
    GR_SetRepeat(false);
}

// A block is 6 faces of 6 vertices. With n steps a side strip has 2 x (n + 1) vertices, as the
// first ring position is repeated to close it, and a cap fan has n + 2 with its centre. Steps are
// held between 3 and 128, so 2 gives 8 vertices and 500 gives 258. Only a closed value of 1 adds
// caps: 2 draws the side alone. A wall of no length draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, D3DShapes,
    ::testing::Values(
        SShapeCase{"Block", [] { D3D_DrawBlock(0, 0, 0, 10, 20, 30, -1, 1, 1); }, {{4, 36}}},
        SShapeCase{"CylinderClosed", [] { D3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 4); },
                   {{6, 6}, {5, 10}, {6, 6}}},
        SShapeCase{"CylinderOpen", [] { D3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 0, 4); }, {{5, 10}}},
        SShapeCase{"CylinderClosedTwoIsOpen", [] { D3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 2, 4); },
                   {{5, 10}}},
        SShapeCase{"StepsTwoDrawLikeThree", [] { D3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 0, 2); },
                   {{5, 8}}},
        SShapeCase{"Steps500DrawLike128", [] { D3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, 0, 500); },
                   {{5, 258}}},
        SShapeCase{"ConeClosed", [] { D3D_DrawCone(0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 3); }, {{5, 8}, {6, 5}}},
        SShapeCase{"Ellipsoid", [] { D3D_DrawEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 4); }, {{5, 10}, {5, 10}}},
        SShapeCase{"Wall", [] { D3D_DrawWall(0, 0, 0, 10, 0, 5, -1, 1, 1); }, {{6, 4}}},
        SShapeCase{"ZeroLengthWall", [] { D3D_DrawWall(5, 5, 0, 5, 5, 10, -1, 1, 1); }, {}},
        SShapeCase{"Floor", [] { D3D_DrawFloor(0, 0, 0, 10, 10, 0, -1, 1, 1); }, {{6, 4}}}),
    [](const ::testing::TestParamInfo<SShapeCase>& info) { return std::string(info.param.name); });

// The parameter w is the expected v coordinate. Positions get a wider tolerance than normals and
// texture coordinates.
void ExpectVertex(const SVertexPNCT& v, float x, float y, float z, float nx, float ny, float nz, float u, float w,
                  const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4) << what;
    EXPECT_NEAR(v.y, y, 1e-4) << what;
    EXPECT_NEAR(v.z, z, 1e-4) << what;
    EXPECT_NEAR(v.nx, nx, 1e-6) << what;
    EXPECT_NEAR(v.ny, ny, 1e-6) << what;
    EXPECT_NEAR(v.nz, nz, 1e-6) << what;
    EXPECT_NEAR(v.u, u, 1e-6) << what;
    EXPECT_NEAR(v.v, w, 1e-6) << what;
}

TEST_F(D3DPrimitive, BlockFacesHaveTheirNormalsCornersAndUVs)
{
    D3D_DrawBlock(1, 2, 3, 11, 22, 33, -1, 2, 4);
    ASSERT_EQ(g_Batches.size(), 1u);
    const auto& v = g_Batches[0].vertices;
    // The order in which the faces are built: bottom, top, +y, +x, -y, -x. Each takes six vertices
    // in a row, so face f starts at index f * 6.
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 6; ++k)
        {
            const SVertexPNCT& p = v[static_cast<size_t>(f * 6 + k)];
            EXPECT_EQ(p.nx, normals[f][0]) << f;
            EXPECT_EQ(p.ny, normals[f][1]) << f;
            EXPECT_EQ(p.nz, normals[f][2]) << f;
            // Every corner lies in its face's plane.
            float along = normals[f][0] != 0 ? p.x : normals[f][1] != 0 ? p.y : p.z;
            float lo = normals[f][0] != 0 ? 1 : normals[f][1] != 0 ? 2 : 3;
            float hi = normals[f][0] != 0 ? 11 : normals[f][1] != 0 ? 22 : 33;
            // Only one component of a normal is non-zero, so the sum is its sign: a negative one
            // means the low side. Face 2, with normal (0, 1, 0), must have y = 22 at all six
            // vertices.
            EXPECT_EQ(along, (normals[f][0] + normals[f][1] + normals[f][2]) < 0 ? lo : hi) << f;
        }
    // The bottom: p0 p1 p2 p2 p3 p0 with (0,0) (0,v) (h,v) (h,v) (h,0) (0,0).
    ExpectVertex(v[0], 1, 2, 3, 0, 0, -1, 0, 0, "bottom p0");
    ExpectVertex(v[1], 1, 22, 3, 0, 0, -1, 0, 4, "bottom p1");
    ExpectVertex(v[2], 11, 22, 3, 0, 0, -1, 2, 4, "bottom p2");
    // Index 4 rather than 3, because p2 is repeated at index 3 to start the second triangle.
    ExpectVertex(v[4], 11, 2, 3, 0, 0, -1, 2, 0, "bottom p3");
    // The top follows its own corner order.
    ExpectVertex(v[6], 1, 2, 33, 0, 0, 1, 0, 0, "top p0");
    ExpectVertex(v[7], 11, 2, 33, 0, 0, 1, 2, 0, "top p1");
    ExpectVertex(v[8], 11, 22, 33, 0, 0, 1, 2, 4, "top p2");
    ExpectVertex(v[10], 1, 22, 33, 0, 0, 1, 0, 4, "top p3");
    // The shape was given no colour, so its vertices are marked as using the draw colour.
    EXPECT_TRUE(g_Batches[0].marks[0]);
}

TEST_F(D3DPrimitive, CylinderCapsStripAndRingNormals)
{
    // The box is 20 by 40 across, so the ring is centred on (10, 20) with radii 10 and 20. Batches
    // arrive as top cap, side, bottom cap.
    D3D_DrawCylinder(0, 0, 10, 20, 40, 30, -1, 3, 5, 1, 4);
    ASSERT_EQ(g_Batches.size(), 3u);
    const auto& top = g_Batches[0].vertices;
    ExpectVertex(top[0], 10, 20, 30, 0, 0, 1, 0, 5, "top centre");
    ExpectVertex(top[1], 20, 20, 30, 0, 0, 1, 0, 5, "top ring 0");
    const auto& side = g_Batches[1].vertices;
    ExpectVertex(side[0], 20, 20, 30, 1, 0, 0, 0, 5, "ring 0 at z2");
    ExpectVertex(side[1], 20, 20, 10, 1, 0, 0, 0, 0, "ring 0 at z1");
    // Side vertices come in pairs, upper then lower, so index 2 begins ring 1. That is a quarter
    // of the way round: u = 3 x 1 / 4 = 0.75.
    ExpectVertex(side[2], 10, 40, 30, 0, 1, 0, 0.75f, 5, "ring 1 at z2");
    // Same place as ring 0 but with u = 3 instead of 0. Sharing one vertex would run the texture
    // backwards across the last segment.
    ExpectVertex(side[8], 20, 20, 30, 1, 0, 0, 3, 5, "ring 4 repeats ring 0");
    const auto& bottom = g_Batches[2].vertices;
    ExpectVertex(bottom[0], 10, 20, 10, 0, 0, -1, 0, 0, "bottom centre");
    // The bottom is seen from below, so its ring is walked in reverse to face that way. Index 1 is
    // ring 4 and index 2 is ring 3, at (10, 0).
    ExpectVertex(bottom[2], 10, 0, 10, 0, 0, -1, 0, 0, "bottom runs backwards: ring 3");
}

TEST_F(D3DPrimitive, ConeEllipsoidWallAndFloorVertices)
{
    D3D_DrawCone(0, 0, 0, 10, 10, 20, -1, 1, 2, 0, 3);
    ASSERT_EQ(g_Batches.size(), 1u);
    ExpectVertex(g_Batches[0].vertices[0], 5, 5, 20, 0, 0, 1, 0, 2, "apex");
    // The ring normal lies flat, as on a cylinder, and does not tilt with the slope of the cone.
    ExpectVertex(g_Batches[0].vertices[1], 10, 5, 0, 1, 0, 0, 0, 0, "ring 0");

    g_Batches.clear();
    D3D_DrawEllipsoid(-10, -10, -10, 10, 10, 10, -1, 1, 1, 4);
    ASSERT_EQ(g_Batches.size(), 2u);
    // Four steps give two bands from pole to pole, one strip each, so v is 0 at the north pole,
    // 0.5 at the equator and 1 at the south pole.
    ExpectVertex(g_Batches[0].vertices[0], 0, 0, 10, 0, 0, 1, 0, 0, "north pole");
    ExpectVertex(g_Batches[0].vertices[1], 10, 0, 0, 1, 0, 0, 0, 0.5f, "equator");
    ExpectVertex(g_Batches[1].vertices[1], 0, 0, -10, 0, 0, -1, 0, 1, "south pole");

    g_Batches.clear();
    D3D_DrawWall(0, 0, 0, 0, 10, 5, -1, 2, 3);
    ASSERT_EQ(g_Batches.size(), 1u);
    const auto& w = g_Batches[0].vertices;
    // The wall runs along +y, so its normal is horizontal and at right angles to that. u follows
    // the length up to 2, and v the height up to 3.
    ExpectVertex(w[0], 0, 0, 0, 1, 0, 0, 0, 0, "wall 0");
    ExpectVertex(w[1], 0, 10, 0, 1, 0, 0, 2, 0, "wall 1");
    ExpectVertex(w[2], 0, 10, 5, 1, 0, 0, 2, 3, "wall 2");
    ExpectVertex(w[3], 0, 0, 5, 1, 0, 0, 0, 3, "wall 3");

    g_Batches.clear();
    D3D_DrawFloor(0, 0, 1, 10, 20, 2, -1, 2, 3);
    ASSERT_EQ(g_Batches.size(), 1u);
    const auto& f = g_Batches[0].vertices;
    // The floor rises from z = 1 at x = 0 to z = 2 at x = 10, yet its normal stays straight up
    // instead of leaning with the slope.
    ExpectVertex(f[0], 0, 0, 1, 0, 0, 1, 0, 0, "floor 0");
    ExpectVertex(f[1], 0, 20, 1, 0, 0, 1, 0, 3, "floor 1");
    ExpectVertex(f[2], 10, 20, 2, 0, 0, 1, 2, 3, "floor 2");
    ExpectVertex(f[3], 10, 0, 2, 0, 0, 1, 2, 0, "floor 3");
}
}  // namespace
