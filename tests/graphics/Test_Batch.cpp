// The batcher and its vertex buffer pool, on the recording device.
#include <gtest/gtest.h>

#include "RecordingDevice.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

using namespace gfxtest;
using namespace gfx9;

namespace
{
// Drives the batcher with small vertex runs and checks what reaches a recording device instead of
// a real one. A test usually allocates vertices through Fill, forces them out with a flush, then
// reads the recorded calls back by name. The batch counter belongs to the batcher and not to the
// fixture, so SetUp notes its value and BatchesDrawn gives the difference. State such as the open
// batch and the pool is shared in the same way, so the order of fills, state changes and flushes
// is what is being tested.
class Batch : public ::testing::Test
{
protected:
    void SetUp() override { m_Batches = GR_Batch_Count(); }
    int32_t BatchesDrawn() const { return GR_Batch_Count() - m_Batches; }
    // Vertex i gets x = x0 + i, so a test can tell from the drawn data which fill a vertex came
    // from and where it landed.
    void Fill(int kind, STexture* t, int layout, int n, float x0 = 0)
    {
        auto* v = static_cast<SVertexPCT*>(GR_Batch_Alloc(kind, t, layout, n));
        for (int i = 0; i < n; ++i)
            v[i] = SVertexPCT{x0 + i, 0, 0, 0xFFFFFFFFu, 0, 0};
    }
    ScopedRecordingDevice dev;
    int32_t m_Batches = 0;
};

TEST_F(Batch, MatchingTriangleListsShareOneDraw)
{
    // 6 + 3 vertices merge into 9, which is 3 triangles in a single draw.
    Fill(4, nullptr, 24, 6);
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    auto draws = dev->Named("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, PT_TRIANGLELIST);
    EXPECT_EQ(draws[0].c, 3u);
    EXPECT_EQ(BatchesDrawn(), 1);
    EXPECT_EQ(dev->fvf, 0x142u);
}

TEST_F(Batch, StripsAndFansNeverShareADraw)
{
    // Joined strips would grow triangles across the seam: 4 + 4 vertices as one strip make 6
    // triangles, not 2 + 2.
    Fill(5, nullptr, 24, 4);
    Fill(5, nullptr, 24, 4);
    Fill(6, nullptr, 24, 4);
    GR_Batch_Flush();
    EXPECT_EQ(dev->Count("DrawPrimitive"), 3u);
}

TEST_F(Batch, AStateChangeSplitsTheBatchAndTheFirstPartIsDrawnBeforeIt)
{
    Fill(4, nullptr, 24, 3);
    GR_SetBlendMode(1);
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    // Only one of the render states is collected, so a blend change adds one entry. If the state
    // came first in the list, the first triangle would be drawn with the new blending.
    std::vector<std::string> order;
    for (const SCall& c : dev->calls)
        if (c.what == "DrawPrimitive" || (c.what == "SetRenderState" && c.a == RS_DESTBLEND))
            order.push_back(c.what);
    EXPECT_EQ(order, (std::vector<std::string>{"DrawPrimitive", "SetRenderState", "DrawPrimitive"}));
}

TEST_F(Batch, ADifferentTextureOrVertexSizeOpensANewBatch)
{
    // Both textures have the same size, so only their identity can split the first two fills. The
    // third keeps texture b and differs in vertex size alone. The flush must come before the
    // textures leave scope.
    STexture a(32, 32, 1), b(32, 32, 1);
    Fill(4, &a, 24, 3);
    Fill(4, &b, 24, 3);
    Fill(4, &b, 16, 3);
    GR_Batch_Flush();
    EXPECT_EQ(dev->Count("DrawPrimitive"), 3u);
}

TEST_F(Batch, ACustomFormatNeverJoinsTheOpenBatch)
{
    // Two identical requests, which would merge in a built-in format. There is no flush, so the
    // one draw seen below can only come from the second request.
    int32_t custom = CUSTOM_FORMAT_BIT | 3;
    GR_Batch_Alloc(4, nullptr, custom, 3);
    GR_Batch_Alloc(4, nullptr, custom, 3);
    auto draws = dev->Named("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u) << "the second request drew the first";
    EXPECT_EQ(dev->fvf, 0u) << "custom formats draw through their declaration";
}

TEST_F(Batch, PrimitiveCountsFollowTheKind)
{
    // Kind 2 takes vertices in pairs and drops an odd one (5 give 2), kind 3 gives n - 1, kind 6
    // gives n - 2, and kinds 1 and 9 give one primitive per vertex.
    struct
    {
        int kind, n;
        uint32_t prims;
    } cases[] = {{2, 5, 2}, {1, 3, 3}, {3, 4, 3}, {6, 5, 3}, {9, 2, 2}};
    for (const auto& c : cases)
    {
        dev->Forget();
        Fill(c.kind, nullptr, 24, c.n);
        GR_Batch_Flush();
        auto draws = dev->Named("DrawPrimitive");
        ASSERT_EQ(draws.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(draws[0].c, c.prims) << "kind " << c.kind;
    }
    dev->Forget();
    // The cases above have already raised the counter, so the baseline is taken again before
    // checking that nothing is added.
    m_Batches = GR_Batch_Count();
    Fill(3, nullptr, 24, 1);
    GR_Batch_Flush();
    EXPECT_EQ(dev->Count("DrawPrimitive"), 0u) << "a one-vertex line strip draws nothing";
    EXPECT_EQ(BatchesDrawn(), 0);
}

TEST_F(Batch, ReturnedVerticesShrinkTheDrawAndTheNextOnesFollowTheKeptOnes)
{
    Fill(4, nullptr, 24, 6, 0);
    // Gives back the last 3 of the 6 vertices. The next fill then lands at indices 3 to 5 with x
    // from 100 to 102, still in the same draw.
    GR_Batch_ReturnVertices(3);
    Fill(4, nullptr, 24, 3, 100);
    GR_Batch_Flush();
    ASSERT_EQ(dev->drawnVertices.size(), 1u);
    const auto* v = reinterpret_cast<const SVertexPCT*>(dev->drawnVertices[0].data());
    ASSERT_EQ(dev->drawnVertices[0].size(), 6 * sizeof(SVertexPCT));
    EXPECT_EQ(v[2].x, 2.0f);
    EXPECT_EQ(v[3].x, 100.0f);
}

TEST_F(Batch, ALargeRequestGetsABufferOfExactlyThatSize)
{
    // 20001 vertices of 24 bytes are 480024 bytes. Exactly one creation is expected, so no buffer
    // of another size may be made first.
    Fill(4, nullptr, 24, 20001);
    GR_Batch_Flush();
    auto made = dev->Named("CreateVertexBuffer");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].a, 20001u * 24u);
    EXPECT_EQ(made[0].b, USAGE_DYNAMIC);
}

TEST_F(Batch, ABufferUsedInAFrameRestsForThreeFrames)
{
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    // The pool still holds one buffer after this call, so the one returned is the buffer the batch
    // has just used.
    CVertexBuffer* first = GR_VertexBuffer_Find(3, 0x142);
    EXPECT_EQ(GR_VertexBuffer_PoolSize(), 1);
    GR_VertexBuffer_EndFrame();  // end of frame F
    // Together with the call above, four frame ends pass before the buffer is handed out again: it
    // is refused in F+1, F+2 and F+3.
    for (int frame = 1; frame <= 3; ++frame)
    {
        EXPECT_NE(GR_VertexBuffer_Find(3, 0x142), first) << "frame F+" << frame;
        GR_VertexBuffer_EndFrame();
    }
    EXPECT_EQ(GR_VertexBuffer_Find(3, 0x142), first) << "frame F+4";
}

TEST_F(Batch, TheFirstLockOfAFrameDiscardsAndLaterOnesDoNot)
{
    // The check is on the stream offsets: 0 for the first batch, 72 for the second. The second is
    // appended, so it does not overwrite vertices the first draw reads.
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    auto draws = dev->Named("SetStreamSource");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, 0u);
    EXPECT_EQ(draws[1].a, 3u * 24u) << "the second batch starts after the first in the same buffer";
}

TEST_F(Batch, OneBatchPerBufferFillsTheBufferAtEachFlush)
{
    // This flag is global, so it is put back before the test ends. With it set, the second batch
    // needs a new buffer, although the first has room for it.
    g_DeviceState.oneBatchPerBuffer = true;
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    Fill(4, nullptr, 24, 3);
    GR_Batch_Flush();
    g_DeviceState.oneBatchPerBuffer = false;
    EXPECT_EQ(GR_VertexBuffer_PoolSize(), 2);
}

TEST_F(Batch, FreeingTheOpenTextureLeavesTheBatchUntextured)
{
    auto* t = new STexture(32, 32, 1);
    Fill(4, t, 24, 3);
    // The open batch still refers to t here. The free has to clear that reference, or the flush
    // would bind a dead texture, yet the vertices must still be drawn.
    GR_Texture_Free(t);
    EXPECT_EQ(GR_Batch_OpenTexture(), nullptr);
    GR_Batch_Flush();
    EXPECT_EQ(dev->Count("DrawPrimitive"), 1u);
}

TEST_F(Batch, ADeviceWithoutVertexBuffersEndsTheProcess)
{
    // The statement runs in a child process, so neither the forced failure nor the exit touches
    // the device of this one.
    EXPECT_EXIT(
        {
            dev->failCreateVertexBuffer = 2;
            GR_Batch_Alloc(4, nullptr, 24, 3);
        },
        ::testing::ExitedWithCode(255), "");
}
}  // namespace
