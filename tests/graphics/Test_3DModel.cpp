// d3d models: the recorder's flattening, recordings per texture value,
// recolouring, the text file's bytes and its reader, on the recording device.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "RecordingDevice.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/D3D/D3D_Model.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
// Vertex i at x = i.
std::vector<SVertexPNCT> Points(int n)
{
    // The other fields are zero, so x alone tells which input vertex ended up where in a recorded
    // list.
    std::vector<SVertexPNCT> v(static_cast<size_t>(n), SVertexPNCT{});
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)].x = static_cast<float>(i);
    return v;
}

// Turns a list back into input numbers. The cast is exact, as small whole numbers fit a float
// without rounding.
std::vector<int> Xs(const CGraphicsRecorder::SList& l)
{
    std::vector<int> out;
    for (int64_t i = 0; i < l.count; ++i)
        out.push_back(static_cast<int>(l.vertices[i].x));
    return out;
}

// One primitive of n vertices and the single list it should fill. In the table, list 0 takes
// triangles, 1 lines and 2 points.
struct SRecordCase
{
    const char* name;
    int32_t kind;
    int n;
    int list;
    std::vector<int> recorded;
};

class RecorderFlattening : public ::testing::TestWithParam<SRecordCase>
{
};

TEST_P(RecorderFlattening, TurnsThePrimitiveIntoAList)
{
    const SRecordCase& c = GetParam();
    CGraphicsRecorder r;
    std::vector<SVertexPNCT> v = Points(c.n);
    // Needs a flag for each vertex; 16 covers the largest case of 7, and a bigger case needs a
    // bigger array.
    bool marks[16] = {};
    r.Record(c.kind, c.n, v.data(), marks);
    // The two lists that are not expected must stay empty, so a primitive sent to the wrong one
    // fails here.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Xs(r.lists[k]), k == c.list ? c.recorded : std::vector<int>{}) << "list " << k;
}

// A strip of 5 gives 3 triangles: 0 1 2, then 3 2 1, then 2 3 4. The middle one is turned round
// because the winding flips at each step of a strip. A list of 7 vertices keeps 6, as the seventh
// starts no whole triangle. Inputs too short for one primitive record nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RecorderFlattening,
    ::testing::Values(SRecordCase{"StripP0ToP4", 5, 5, 0, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
                      SRecordCase{"Fan", 6, 4, 0, {0, 1, 2, 0, 2, 3}},
                      SRecordCase{"TriangleListKeepsWholeTriangles", 4, 7, 0, {0, 1, 2, 3, 4, 5}},
                      SRecordCase{"LineStrip", 3, 4, 1, {0, 1, 1, 2, 2, 3}},
                      SRecordCase{"LineListKeepsWholeSegments", 2, 5, 1, {0, 1, 2, 3}},
                      SRecordCase{"PointList", 1, 3, 2, {0, 1, 2}},
                      SRecordCase{"StripTooShort", 5, 2, 0, {}},
                      SRecordCase{"FanTooShort", 6, 2, 0, {}},
                      SRecordCase{"LineStripTooShort", 3, 1, 1, {}}),
    [](const ::testing::TestParamInfo<SRecordCase>& info) { return std::string(info.param.name); });

TEST(Recorder, ReserveDoublesFromTheFirstRequestAndTrimsExactly)
{
    CGraphicsRecorder::SList l;
    EXPECT_TRUE(CGraphicsRecorder::Reserve(&l, 3));
    EXPECT_EQ(l.capacity, 3);
    // The count goes from 3 to 7. Doubling the capacity once gives 6, which is too small, so it
    // doubles again to 12.
    EXPECT_TRUE(CGraphicsRecorder::Reserve(&l, 4));
    EXPECT_EQ(l.count, 7);
    EXPECT_EQ(l.capacity, 12);
    // A negative request adds no vertices: it shrinks the capacity to the 7 in use.
    EXPECT_TRUE(CGraphicsRecorder::Reserve(&l, -1));
    EXPECT_EQ(l.capacity, 7);
    // Checks the allocated block itself, not just the stored capacity.
    EXPECT_EQ(MemoryManager::GetSize(l.vertices), 7 * sizeof(SVertexPNCT));
    EXPECT_TRUE(CGraphicsRecorder::Reserve(&l, 0));
    EXPECT_EQ(l.count, 7);
    // Beyond what a 32-bit buffer holds: refused, nothing changes.
    EXPECT_FALSE(CGraphicsRecorder::Reserve(&l, int64_t{1} << 40));
    EXPECT_EQ(l.count, 7);
    // The list is used here without its recorder, so the test frees both arrays.
    MEM_FREE(l.vertices);
    MEM_FREE(l.drawColour);
}

class ModelDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Draw_InitDefaults();
        m_Id = D3D_ModelCreate();
        // Drops the calls made during setup, so that a test counts only its own.
        dev->Forget();
    }
    // Runs before the members are destroyed, so the recording device still exists when the model
    // goes.
    void TearDown() override { D3D_ModelDestroy(m_Id); }
    C3DModel* Model() { return D3D_ModelGet(m_Id); }
    // A triangle: draw colour, explicit red, draw colour with a normal.
    void AddTriangle()
    {
        // Kind 4 is the triangle list, so three vertices make exactly one triangle.
        Model()->AddCommand(MODEL_PRIMITIVE_BEGIN, {4});
        Model()->AddCommand(MODEL_VERTEX, {0, 0, 0});
        Model()->AddCommand(MODEL_VERTEX_COLOUR, {1, 0, 0, 0x0000FF, 1});
        Model()->AddCommand(MODEL_VERTEX_NORMAL, {2, 0, 0, 0, 0, 1});
        Model()->AddCommand(MODEL_PRIMITIVE_END, {});
    }
    // Reads the triangle list only; the colours of points and lines do not appear.
    std::vector<uint32_t> Colours(const CGraphicsRecorder* r)
    {
        std::vector<uint32_t> out;
        const auto& l = r->lists[CGraphicsRecorder::LIST_TRIANGLES];
        for (int64_t i = 0; i < l.count; ++i)
            out.push_back(l.vertices[i].colour);
        return out;
    }
    ScopedRecordingDevice dev;
    int32_t m_Id = -1;
};

TEST_F(ModelDraw, OneRecordingPerTextureValueDrawnFromItsOwnBuffer)
{
    AddTriangle();
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    // A new position must not cause a new recording or buffer, as the place is applied at the
    // draw.
    D3D_ModelDraw(m_Id, 5, 0, 0, -1);
    EXPECT_EQ(Model()->recordings, 1);
    EXPECT_EQ(dev->Count("CreateVertexBuffer"), 1u);
    // Another texture value gets a recording of its own, so three draws come from two recordings.
    D3D_ModelDraw(m_Id, 0, 0, 0, 77777);
    EXPECT_EQ(Model()->recordings, 2);
    auto draws = dev->Named("DrawPrimitive");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].a, 4u);
    // The third number is the primitive count: one triangle, not three vertices.
    EXPECT_EQ(draws[0].c, 1u);
    EXPECT_EQ(dev->fvf, FVF_PNCT);
}

TEST_F(ModelDraw, ReplayMovesInModelSpaceAndRestoresTheWorld)
{
    AddTriangle();
    // Scales by 2 and moves by 1, so a draw that put back identity instead of the old matrix would
    // be noticed.
    const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    GR_D3D_SetMatrix(MATRIX_WORLD, scale2);
    dev->Forget();
    D3D_ModelDraw(m_Id, 10, 20, 30, -1);
    float world[16];
    GR_D3D_GetMatrix(MATRIX_WORLD, world);
    EXPECT_EQ(std::vector<float>(world, world + 16), std::vector<float>(scale2, scale2 + 16));
    // The world matrix is engine state shared with later tests, so it is set back by hand.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
}

TEST_F(ModelDraw, RecolouringChangesOnlyVerticesThatTookTheDrawColour)
{
    AddTriangle();
    GR_SetColour(0x0000FF);  // red: the explicit vertex has the same word
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    const CGraphicsRecorder* r = Model()->first;
    ASSERT_NE(r, nullptr);
    // All three words are equal here, so comparing colours could not tell which vertices took the
    // draw colour. Only the marks kept beside them can.
    EXPECT_EQ(Colours(r), (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}));
    GR_SetColour(0xFF0000);  // blue
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    // The same recording is changed in place, so r is still valid. Blue is stored as 0xFF0000FE,
    // with its lowest bit clear, not as 0xFF0000FF.
    EXPECT_EQ(Colours(r), (std::vector<uint32_t>{0xFF0000FEu, 0xFFFF0000u, 0xFF0000FEu}));
    // The stamp holds the draw colour the recording was last given, so a later draw can see
    // whether it changed.
    EXPECT_EQ(r->stamp, 0xFF0000FEu);
    EXPECT_EQ(dev->Count("CreateVertexBuffer"), 2u);  // made again after the recolour
}

TEST_F(ModelDraw, ARecordingWithoutDrawColourVerticesIsNeverRecoloured)
{
    Model()->AddCommand(MODEL_PRIMITIVE_BEGIN, {1});
    Model()->AddCommand(MODEL_VERTEX_COLOUR, {1, 0, 0, 0x00FF00, 1});
    Model()->AddCommand(MODEL_PRIMITIVE_END, {});
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    // A stamp of 1 stands for no vertex using the draw colour, so the change of colour below must
    // not rebuild the buffer.
    EXPECT_EQ(Model()->first->stamp, 1u);
    GR_SetColour(0xFF0000);
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    EXPECT_EQ(dev->Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(Model()->first->lists[CGraphicsRecorder::LIST_POINTS].vertices[0].colour, 0xFF01FF00u);
}

TEST_F(ModelDraw, CommandsAddedAfterADrawWaitForAClear)
{
    AddTriangle();
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    AddTriangle();
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    // The second draw replays the existing recording, so the count stays at one triangle.
    EXPECT_EQ(Model()->first->lists[CGraphicsRecorder::LIST_TRIANGLES].count, 3);
    // Loading or clearing drops the recordings; a clear also the commands.
    D3D_ModelClear(m_Id);
    EXPECT_EQ(Model()->recordings, 0);
    AddTriangle();
    AddTriangle();
    D3D_ModelDraw(m_Id, 0, 0, 0, -1);
    // After the clear, both new triangles are recorded together: 2 * 3 = 6.
    EXPECT_EQ(Model()->first->lists[CGraphicsRecorder::LIST_TRIANGLES].count, 6);
}

TEST_F(ModelDraw, AFreedTextureDrawsUntexturedAndShapesRecordToo)
{
    // The temporary vector lives until the end of this statement, so its data stays valid during
    // the call.
    int32_t t = Texture_CreateFromPixels(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu).data(), 16);
    ASSERT_GE(t, 0);
    // A block has 6 faces of 2 triangles each, which makes 36 vertices.
    Model()->AddCommand(MODEL_BLOCK, {0, 0, 0, 1, 1, 1, 1, 1});
    // The last two values close the ends and set 3 steps. Each cap is a centre plus 4 rim points,
    // the first one repeated, and the side has 2 * 4 = 8 strip vertices.
    Model()->AddCommand(MODEL_CYLINDER, {0, 0, 0, 1, 1, 1, 1, 1, 1, 3});
    D3D_ModelDraw(m_Id, 0, 0, 0, t);
    // 36 + a fan of 5 (3 triangles), a strip of 8 (6), a fan of 5 (3).
    EXPECT_EQ(Model()->first->lists[CGraphicsRecorder::LIST_TRIANGLES].count, 36 + 9 + 18 + 9);
    // The second number is 1 when a texture is set and 0 when none is.
    EXPECT_EQ(dev->Named("SetTexture").back().b, 1u);
    Texture_Free(t);
    EXPECT_EQ(D3D_ResolveTexture(t), nullptr);
    D3D_ModelDraw(m_Id, 0, 0, 0, t);
    // The freed id is still the same texture value, so the first recording is used again and only
    // the bound texture differs.
    EXPECT_EQ(Model()->recordings, 1);
    EXPECT_EQ(dev->Named("SetTexture").back().b, 0u);
}

TEST(ModelTable, IdsReuseEmptySlotsAndBadIdsDoNothing)
{
    int32_t a = D3D_ModelCreate(), b = D3D_ModelCreate();
    // This needs the slot after a to be free, so it relies on other tests destroying their models.
    EXPECT_EQ(b, a + 1);
    D3D_ModelDestroy(a);
    EXPECT_EQ(D3D_ModelGet(a), nullptr);
    EXPECT_EQ(D3D_ModelCreate(), a);
    // Covers an id just below the table, one far past its end and the smallest integer; each call
    // must return without effect.
    for (int32_t bad : {-1, b + 100, INT32_MIN})
    {
        D3D_ModelDestroy(bad);
        D3D_ModelClear(bad);
        D3D_ModelDraw(bad, 0, 0, 0, -1);
        EXPECT_FALSE(D3D_ModelSave(bad, "x"));
        EXPECT_FALSE(D3D_ModelLoad(bad, "x"));
    }
    // The id was handed out again above, so it needs a second destroy.
    D3D_ModelDestroy(a);
    D3D_ModelDestroy(b);
}

// ---- the text file ----

std::string Text(const C3DModel& m)
{
    char* text = nullptr;
    // Write allocates the buffer and the caller frees it. The returned length bounds the copy, so
    // no closing NUL is needed.
    size_t n = m.Write(&text);
    std::string out(text, n);
    MEM_FREE(text);
    return out;
}

bool Parse(C3DModel* m, const std::string& s)
{
    // Passes the length along, so NUL bytes inside the text reach the parser.
    return m->Parse(s.data(), s.size());
}

TEST(ModelFile, ACylinderWritesItsIntegerSlotsAsIntegersWithCRLF)
{
    C3DModel m;
    m.AddCommand(MODEL_CYLINDER, {0, 0, 0, 10, 10, 10, 1, 1, 1, 24});
    // The version, the count, then the kind and ten numbers, each 11 characters wide with 4
    // decimals. The last two slots hold integers but are written by value, as 1.0000 and 24.0000.
    const std::string want = "100\r\n1\r\n11"
                             "     0.0000     0.0000     0.0000    10.0000    10.0000    10.0000"
                             "     1.0000     1.0000     1.0000    24.0000\r\n";
    EXPECT_EQ(Text(m), want);
    C3DModel back;
    ASSERT_TRUE(Parse(&back, want));
    ASSERT_EQ(back.count, 1);
    EXPECT_EQ(back.commands[0]->kind, MODEL_CYLINDER);
    // The kind decides how a slot is read: for a cylinder, 8 and 9 are integers and 3 is a float.
    EXPECT_EQ(back.commands[0]->slots[8].i, 1);
    EXPECT_EQ(back.commands[0]->slots[9].i, 24);
    EXPECT_EQ(back.commands[0]->slots[3].f, 10.0f);
}

TEST(ModelFile, NumbersStayInTheCLocale)
{
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    std::string keep = saved ? saved : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
    if (!std::setlocale(LC_NUMERIC, "pl_PL.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    C3DModel m;
    m.AddCommand(MODEL_VERTEX_COLOUR, {1.5f, -2.25f, 0, 255, 0.5f});
    std::string text = Text(m);
    C3DModel back;
    // Parsing also runs under the comma locale, where a reader that follows the locale would stop
    // at the point and take 1.5 as 1.
    bool ok = Parse(&back, text);
    // Restored before the checks, since a failing ASSERT would return with the wrong locale still
    // set.
    std::setlocale(LC_NUMERIC, keep.c_str());
    EXPECT_NE(text.find("    1.5000    -2.2500"), std::string::npos) << text;
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.commands[0]->slots[1].f, -2.25f);
    EXPECT_EQ(back.commands[0]->slots[3].i, 255);
}

// The text is a std::string so that a case can hold NUL bytes.
struct SReadCase
{
    const char* name;
    std::string text;
    bool result;
    std::vector<int32_t> kinds;
};

class ModelFileReads : public ::testing::TestWithParam<SReadCase>
{
};

TEST_P(ModelFileReads, TakeTheCommandsPresent)
{
    const SReadCase& c = GetParam();
    C3DModel m;
    m.AddCommand(MODEL_VERTEX, {9, 9, 9});  // a load replaces what was there
    EXPECT_EQ(Parse(&m, c.text), c.result);
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < m.count; ++i)
        kinds.push_back(m.commands[i]->kind);
    // In the refused cases this list is empty, so the vertex added above must be gone even when
    // the load fails.
    EXPECT_EQ(kinds, c.kinds);
}

// The announced count is only an upper limit: 3 with two lines gives 2 commands, 2147483647 with
// one line gives 1, and -5 gives none. The version line must be exactly 100, so a trailing space
// is refused. The case with NUL bytes passes its length, 18, because the literal would otherwise
// end at the first NUL. Lines may have fewer than ten numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelFileReads,
    ::testing::Values(
        SReadCase{"TwoOfThreeAnnounced", "100\r\n3\r\n0 4 0 0 0 0 0 0 0 0 0\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", true, {0, 2}},
        SReadCase{"LastLineWithoutABreak", "100\n2\n0 1\n3 1.5 2.5 3.5 255 0.5 0 0 0 0 0", true, {0, 3}},
        SReadCase{"BlankLinesAndNulBytesSkipped", std::string("\r\n100\r\n\r\n2\0\0\n1\n\n1\n", 18), true, {1, 1}},
        SReadCase{"WrongVersion", "101\r\n1\r\n1\r\n", false, {}},
        SReadCase{"VersionWithTrailingText", "100 \r\n1\r\n1\r\n", false, {}},
        SReadCase{"Empty", "", false, {}},
        SReadCase{"VersionOnly", "100", true, {}},
        SReadCase{"HugeCountFewLines", "100\r\n2147483647\r\n1\r\n", true, {1}},
        SReadCase{"NegativeCount", "100\r\n-5\r\n1\r\n", true, {}},
        SReadCase{"GarbageLineIsAZeroCommand", "100\r\n1\r\nxyz\r\n", true, {0}}),
    [](const ::testing::TestParamInfo<SReadCase>& info) { return std::string(info.param.name); });

TEST(ModelFile, IntegerSlotsOutOfRangeConvertWithoutTrouble)
{
    C3DModel m;
    // Slot 3 of kind 3 and slot 8 of kind 13 are integers, and here they get 1e30 and nan.
    ASSERT_TRUE(Parse(&m, "100\r\n2\r\n3 0 0 0 1e30 1\r\n13 0 0 0 1 1 1 1 1 nan\r\n"));
    ASSERT_EQ(m.count, 2);
    // Casting such a value straight to an integer is undefined in C++, so a fixed result is
    // expected.
    EXPECT_EQ(m.commands[0]->slots[3].i, INT32_MIN);
    EXPECT_EQ(m.commands[1]->slots[8].i, INT32_MIN);
}

TEST(ModelFile, SaveAndLoadGoThroughTheSaveArea)
{
    testsupport::TempDir dir;
    // Points the save area at a temporary folder, so the test writes no file elsewhere.
    LoadSave_SetSaveDirectory(dir.Path().c_str());
    int32_t id = D3D_ModelCreate();
    D3D_ModelGet(id)->AddCommand(MODEL_CONE, {1, 2, 3, 4, 5, 6, 7, 8, 0, 12});
    std::string path = LoadSave_MapWritePath("cone.d3d");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(D3D_ModelSave(id, path.c_str()));
    // Empties the model first, so the command found afterwards can only come from the file.
    D3D_ModelClear(id);
    EXPECT_TRUE(D3D_ModelLoad(id, path.c_str()));
    ASSERT_EQ(D3D_ModelGet(id)->count, 1);
    EXPECT_EQ(D3D_ModelGet(id)->commands[0]->slots[9].i, 12);
    EXPECT_FALSE(D3D_ModelLoad(id, LoadSave_MapWritePath("missing.d3d").c_str()));
    // A load that finds no file still empties the model, so the cone is gone.
    EXPECT_EQ(D3D_ModelGet(id)->count, 0);
    D3D_ModelDestroy(id);
}
}  // namespace
