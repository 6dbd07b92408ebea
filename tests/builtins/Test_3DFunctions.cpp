// The "3D.." built-ins: matrices as script arrays, the transform stack, the
// frustum test, lights, models through the save area, fog limits, alpha
// blending, and the fatal matrix errors in child processes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "../graphics/RecordingDevice.h"
#include "MathTestSupport.h"
#include "TestSupport.h"
#include "builtins/Function_GraphicBodies.h"
#include "core/File/LoadSave.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/D3D/D3D_Model.h"
#include "graphics/D3D/D3D_Primitive.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"

using namespace mathtest;

namespace
{
// The tests call the built-ins by name through the registered function table. Plain numbers go in
// as SValues, results come back as vectors of double, and the checks then read those or the
// engine's own state: the current matrices, light table, render settings and last error. That
// state is global and outlives a test, so the fixture puts the world matrix back to identity
// around each one, and tests that touch lights or fog reset them. Errors that would end the game
// run in a child process with the abort hook replaced, and are recognised by exit code and text.
SValue Array(const std::vector<double>& reals)
{
    SValue v = SValue_MakeReal(0);
    Graphic_MakeRealArray(&v, static_cast<int32_t>(reals.size()), reals.data());
    return v;
}

// Reads the first row only. A value that is no array, or an array without rows, gives an empty
// vector, so a size check in the caller fails instead of an index running past the end.
std::vector<double> Reals(const SValue& v)
{
    std::vector<double> out;
    if (!SValue_IsArray(&v) || !v.array || v.array->rowCount < 1)
        return out;
    for (int32_t i = 0; i < v.array->rows[0].length; ++i)
        out.push_back(SValue_AsReal(&v.array->rows[0].values[i]));
    return out;
}

// Calls with values the call takes over; the result as its reals, or the
// single real in a one-element vector.
std::vector<double> CallValues(const char* name, std::vector<SValue> args)
{
    int32_t id = builtinstest::IdOf(name);
    EXPECT_GE(id, 0) << name;
    // Starts as a real 0, so a built-in that leaves its result alone comes back as {0}.
    SValue result = SValue_MakeReal(0);
    if (id >= 0)
        Code_Function_Entry(id)->function(&result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    // The reals are copied out before the result is freed, because the rows are read through the
    // result's array.
    std::vector<double> out = SValue_IsArray(&result) ? Reals(result) : std::vector<double>{SValue_AsReal(&result)};
    SValue_Free(&result);
    // The arguments are freed here even when the name was not found, so a caller must not free or
    // reuse what it passed.
    for (SValue& a : args)
        SValue_Free(&a);
    return out;
}

// (x, y, z, 1) times a row-vector matrix.
std::vector<double> Transform(const std::vector<double>& m, double x, double y, double z)
{
    // The translation sits in elements 12 to 14. The fourth component is dropped, which is enough
    // for matrices that only move, turn and scale.
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14]};
}

// A failed ASSERT leaves this helper only, not the calling test; it is here to keep the loop from
// reading past the end of got. The tolerance absorbs float rounding, such as a cosine of 90
// degrees that is not quite 0.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

class D3DFunctions : public GroupTest
{
protected:
    void SetUp() override
    {
        // The base registers the table, and the calls below look their names up in it, so it has
        // to run first.
        GroupTest::SetUp();
        CallArgs("d3d_transform_set_identity", {});
        CallArgs("d3d_transform_stack_clear", {});
    }
    void TearDown() override
    {
        // Must come before the base's TearDown, which empties the function table; after that the
        // name would not be found.
        CallArgs("d3d_transform_set_identity", {});
        GroupTest::TearDown();
    }
    // Type 2 is the world matrix that the d3d_transform functions change, and 1 is the projection.
    std::vector<double> MatrixOf(int type) { return CallValues("matrix_get", {SValue_MakeReal(type)}); }
    gfxtest::ScopedRecordingDevice dev;
};

TEST_F(D3DFunctions, MatrixGetAfterIdentityAndSetRoundTrips)
{
    CallArgs("d3d_transform_set_translation", {1, 2, 3});
    CallArgs("d3d_transform_set_identity", {});
    EXPECT_EQ(MatrixOf(2), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Sixteen different values, so a transposed or shifted copy would show. The last one has no
    // exact float form.
    std::vector<double> m{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.1};
    CallValues("matrix_set", {SValue_MakeReal(1.7), Array(m)});  // type truncated: projection
    // Matrices hold floats, so 16.1 comes back as the nearest float. The whole numbers survive
    // unchanged and can be compared exactly.
    m[15] = static_cast<float>(16.1);
    EXPECT_EQ(MatrixOf(1), m);
    EXPECT_EQ(LastError(), "");
}

struct SBuildCase
{
    const char* name;
    // Nine values: position x, y, z, then rotation about x, y, z in degrees, then scale x, y, z.
    std::vector<double> args;
    std::vector<double> point, moved;  // (x, y, z) and where the matrix takes it
};

class MatrixBuild : public D3DFunctions, public ::testing::WithParamInterface<SBuildCase>
{
};

TEST_P(MatrixBuild, TakesPointsWhereTheTransformsWould)
{
    const SBuildCase& c = GetParam();
    std::vector<SValue> args;
    for (double a : c.args)
        args.push_back(SValue_MakeReal(a));
    std::vector<double> m = CallValues("matrix_build", args);
    // Transform indexes the matrix without a check, so a wrong size has to stop the test here.
    ASSERT_EQ(m.size(), 16u);
    ExpectNear(Transform(m, c.point[0], c.point[1], c.point[2]), c.moved, c.name);
}

// The last row fixes the order of the steps: (1, 1, 1) scaled by (2, 3, 4) and then moved by (1,
// 2, 3) gives (3, 5, 7), while moving first would give (4, 9, 16). The rotation rows fix the
// direction of a positive angle about each axis.
INSTANTIATE_TEST_SUITE_P(
    Table, MatrixBuild,
    ::testing::Values(SBuildCase{"Translation", {10, 20, 30, 0, 0, 0, 1, 1, 1}, {0, 0, 0}, {10, 20, 30}},
                      SBuildCase{"RotationZ90", {0, 0, 0, 0, 0, 90, 1, 1, 1}, {1, 0, 0}, {0, -1, 0}},
                      SBuildCase{"RotationX90", {0, 0, 0, 90, 0, 0, 1, 1, 1}, {0, 1, 0}, {0, 0, -1}},
                      SBuildCase{"RotationY90", {0, 0, 0, 0, 90, 0, 1, 1, 1}, {0, 0, 1}, {-1, 0, 0}},
                      SBuildCase{"ScaleThenMove", {1, 2, 3, 0, 0, 0, 2, 3, 4}, {1, 1, 1}, {3, 5, 7}}),
    [](const ::testing::TestParamInfo<SBuildCase>& info) { return std::string(info.param.name); });

// Compared exactly, not with a tolerance: both ways must arrive at the same floats. At 37 degrees
// sine and cosine differ and neither is 0 or 1, so a swapped term or sign cannot hide.
TEST_F(D3DFunctions, MatrixBuildOfAZRotationMatchesTheTransform)
{
    std::vector<double> built = CallValues(
        "matrix_build", {SValue_MakeReal(0), SValue_MakeReal(0), SValue_MakeReal(0), SValue_MakeReal(0),
                         SValue_MakeReal(0), SValue_MakeReal(37), SValue_MakeReal(1), SValue_MakeReal(1),
                         SValue_MakeReal(1)});
    CallArgs("d3d_transform_set_rotation_z", {37});
    EXPECT_EQ(built, MatrixOf(2));
}

TEST_F(D3DFunctions, MatrixMultiplyAppliesTheFirstThenTheSecond)
{
    std::vector<double> move{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    std::vector<double> scale{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    struct
    {
        const std::vector<double>&a, &b;
        std::vector<double> origin;
    } cases[] = {{move, scale, {2, 0, 0}}, {scale, move, {1, 0, 0}}};
    // The origin tells the two orders apart: moved by 1 and then doubled it lands at x = 2,
    // doubled and then moved it lands at x = 1.
    for (const auto& c : cases)
    {
        std::vector<double> m = CallValues("matrix_multiply", {Array(c.a), Array(c.b)});
        ExpectNear(Transform(m, 0, 0, 0), c.origin, "product");
    }
}

TEST_F(D3DFunctions, TheStackHolds51AndGivesBackWhatWasPushed)
{
    struct
    {
        const char* name;
        double want;
    } steps[] = {{"d3d_transform_stack_empty", 1}, {"d3d_transform_stack_pop", 0}, {"d3d_transform_stack_top", 0},
                 {"d3d_transform_stack_discard", 0}};
    // On an empty stack, pop, top and discard answer 0 for failure, while the question whether it
    // is empty answers 1.
    for (const auto& s : steps)
        EXPECT_EQ(CallArgs(s.name, {}).real, s.want) << s.name;
    for (int i = 0; i < 51; ++i)
        ASSERT_EQ(CallArgs("d3d_transform_stack_push", {}).real, 1) << i;
    // The 52nd push is refused with 0. The pop after the clear then shows that all 51 entries are
    // gone, not just one.
    EXPECT_EQ(CallArgs("d3d_transform_stack_push", {}).real, 0);
    CallArgs("d3d_transform_stack_clear", {});
    EXPECT_EQ(CallArgs("d3d_transform_stack_pop", {}).real, 0);

    CallArgs("d3d_transform_set_translation", {5, 6, 7});
    CallArgs("d3d_transform_stack_push", {});
    std::vector<double> pushed = MatrixOf(2);
    // Overwrites the world, so the comparison after top can only succeed if top really put the
    // pushed matrix back.
    CallArgs("d3d_transform_set_scaling", {2, 2, 2});
    EXPECT_EQ(CallArgs("d3d_transform_stack_top", {}).real, 1);
    EXPECT_EQ(MatrixOf(2), pushed);
    CallArgs("d3d_transform_set_identity", {});
    // Answers 1 because top copied the entry without removing it; the stack is empty only after
    // this discard.
    EXPECT_EQ(CallArgs("d3d_transform_stack_discard", {}).real, 1);
    EXPECT_EQ(CallArgs("d3d_transform_stack_empty", {}).real, 1);
    // Element 12 is the x translation. It would be 5 again if the discard had restored the pushed
    // matrix.
    EXPECT_EQ(MatrixOf(2)[12], 0);  // a discard leaves the world alone
}

TEST_F(D3DFunctions, TransformVertexGivesThreeValues)
{
    EXPECT_EQ(CallValues("d3d_transform_vertex", {SValue_MakeReal(1), SValue_MakeReal(2), SValue_MakeReal(3)}),
              (std::vector<double>{1, 2, 3}));
    CallArgs("d3d_transform_set_translation", {10, 0, 0});
    CallArgs("d3d_transform_add_scaling", {2, 2, 2});
    // The added scaling applies after the translation: (1 + 10) * 2 = 22. The other order would
    // give 12.
    EXPECT_EQ(CallValues("d3d_transform_vertex", {SValue_MakeReal(1), SValue_MakeReal(0), SValue_MakeReal(0)}),
              (std::vector<double>{22, 0, 0}));
}

TEST_F(D3DFunctions, VertexBuiltInsPassTheirArgumentsInOrder)
{
    CallArgs("d3d_primitive_begin", {4.4});
    CallArgs("d3d_vertex", {1, 2, 3});
    CallArgs("d3d_vertex_normal_texture", {4, 5, 6, 0, 0.6, 0.8, 0.25, 0.75});
    CallArgs("d3d_vertex_texture_colour", {7, 8, 9, 0.5, 0.5, 0x0000FF, 0.5});
    // Looked at while the primitive is still open, when the vertices are gathered but not yet
    // ended. The differing numbers in each call would expose swapped arguments.
    const SD3DPrimitive& p = D3D_Primitive();
    EXPECT_EQ(p.kind, 4);
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.vertices[0].z, 3);
    const SVertexPNCT& v = p.vertices[1];
    EXPECT_EQ(std::vector<float>({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}),
              std::vector<float>({4, 5, 6, 0, 0.6f, 0.8f, 0.25f, 0.75f}));
    // The red and blue bytes change places between the script colour and the stored one: 0x0000FF
    // becomes 0xFF0000. The mask leaves the alpha byte out of the comparison.
    EXPECT_EQ(p.vertices[2].colour & 0x00FFFFFFu, 0xFF0000u);
    EXPECT_FALSE(p.drawColour[2]);
    CallArgs("d3d_primitive_begin", {0});
}

TEST_F(D3DFunctions, FrustumTestSphereAgainstAnOrthographicView)
{
    CallArgs("d3d_set_projection_ortho", {0, 0, 640, 480, 0});
    // Takes the planes from the projection set just before, so it has to follow that call and
    // precede the sphere tests.
    EXPECT_EQ(CallArgs("frustum_build", {}).real, 0);
    // A sphere counts as inside when part of it reaches into the view. At x = 0 with radius 10 it
    // straddles the edge; at x = -11 its right side ends at -1, so it is out.
    struct
    {
        const char* what;
        double x, y, z, r, inside;
    } cases[] = {{"centre", 320, 240, 0, 1, 1},
                 {"far to the left", -1000, 240, 0, 1, 0},
                 {"straddling the left edge", 0, 240, 0, 10, 1},
                 {"just left of the edge", -11, 240, 0, 10, 0},
                 {"below the view", 320, 600, 0, 5, 0},
                 {"behind the far plane", 320, 240, 20000, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CallArgs("frustum_test_sphere", {c.x, c.y, c.z, c.r}).real, c.inside) << c.what;
}

TEST_F(D3DFunctions, LightIndicesOutsideZeroToSevenReportAndChangeNothing)
{
    D3D_ShaderLights() = SShaderLights{};
    // 8 is the first index past the end and -1 the first below the start.
    for (double bad : {8.0, -1.0, 9.0})
    {
        Code_Error_Reset();
        EXPECT_EQ(CallArgs("d3d_light_enable", {bad, 1}).real, -1);
        EXPECT_NE(LastError().find("Light index out of range - must be between 0 and 7 (inclusive)"),
                  std::string::npos);
        // The report is not fatal: the call returns and the game goes on.
        EXPECT_EQ(LastError().find("FATAL"), std::string::npos);
    }
    for (float e : D3D_ShaderLights().enabled)
        EXPECT_EQ(e, 0);
    Code_Error_Reset();
    // 7.9 is truncated to 7 and accepted. A successful call answers -1 as well, so only the error
    // text tells it from a refused one.
    EXPECT_EQ(CallArgs("d3d_light_define_point", {7.9, 1, 2, 3, 50, 255}).real, -1);
    EXPECT_EQ(LastError(), "");
    // A light is kept twice, for the shaders and for the device, and the range of 50 has to reach
    // both.
    EXPECT_EQ(D3D_ShaderLights().posRange[7][3], 50);
    EXPECT_EQ(dev->lights[7].Range, 50);
    // The switch is a real read as a truth value: 0.5 counts as on, 0.49 as off.
    CallArgs("d3d_light_enable", {7, 0.5});
    EXPECT_TRUE(dev->lightOn[7]);
    CallArgs("d3d_light_enable", {7, 0.49});
    EXPECT_FALSE(dev->lightOn[7]);
    CallArgs("d3d_light_define_ambient", {"0"});  // not a real: nothing
    EXPECT_EQ(D3D_ShaderLights().ambient, 0xFFFFFFFFu);
    CallArgs("d3d_light_define_ambient", {0x0000FF});
    // Unlike the vertex colour above, the ambient colour is stored with its bytes in the order
    // given.
    EXPECT_EQ(D3D_ShaderLights().ambient, 0x0000FFu);
    D3D_ShaderLights() = SShaderLights{};
}

TEST_F(D3DFunctions, FogLimitsSaturateAtSixteenBits)
{
    // Values are clamped, not wrapped: 40000 gives 32767, where wrapping to 16 bits would give
    // -25536. Fractions are cut towards zero, so 12.7 gives 12 and -12.7 gives -12.
    struct
    {
        double start, end;
        float wantStart, wantEnd;
    } cases[] = {{40000, 70000, 32767, 32767}, {-40000, 100.9, -32768, 100}, {12.7, -12.7, 12, -12}};
    for (const auto& c : cases)
    {
        CallArgs("d3d_set_fog", {1, 0xFF, c.start, c.end});
        EXPECT_EQ(g_RenderSettings.fogStart, c.wantStart) << c.start;
        EXPECT_EQ(g_RenderSettings.fogEnd, c.wantEnd) << c.end;
    }
    // The fog settings are global, so the fog is switched off for the tests that follow.
    CallArgs("d3d_set_fog", {0, 0, 0, 0});
}

TEST_F(D3DFunctions, AlphaBlendChecksItsArgument)
{
    CallArgs("draw_enable_alphablend", {"yes"});
    EXPECT_NE(LastError().find("Illegal argument type: true/false expected"), std::string::npos);
    EXPECT_EQ(LastError().find("FATAL"), std::string::npos);
    Code_Error_Reset();
    CallArgs("Zudo_EnableAlphaBlend", {});
    EXPECT_NE(LastError().find("Illegal argument count"), std::string::npos);
    // Cleared so that the empty error text at the end proves that the two valid calls reported
    // nothing.
    Code_Error_Reset();
    CallArgs("draw_enable_alphablend", {0});
    EXPECT_EQ(g_RenderStateCache.requested[12], 0u);
    CallArgs("draw_enable_alphablend", {1.9});
    EXPECT_EQ(g_RenderStateCache.requested[12], 1u);
    EXPECT_EQ(LastError(), "");
}

TEST_F(D3DFunctions, ModelsLoadOnlyModelsAndSaveAnswersMinusOne)
{
    testsupport::TempDir dir;
    LoadSave_SetSaveDirectory(dir.Path().c_str());
    double id = CallArgs("d3d_model_create", {}).real;
    CallArgs("d3d_model_cylinder", {id, 0, 0, 0, 10, 10, 10, 1, 1, 0.7, 24.4});
    CallArgs("d3d_model_vertex_color", {id, 1, 2, 3, 255.4, 0.5});
    EXPECT_EQ(CallArgs("d3d_model_save", {id, "m.d3d"}).real, -1);
    std::string text = testsupport::ReadFile(dir / "m.d3d");
    // The 0.7 for the closed flag is written as 1 and the 24.4 steps as 24, while the colour below
    // is cut to 255 and its alpha keeps the fraction 0.5.
    EXPECT_NE(text.find("     1.0000    24.0000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   255.0000     0.5000"), std::string::npos) << text;

    // A second, empty model, so that the two entries counted after loading, the cylinder and the
    // vertex, can only come from the file.
    double other = CallArgs("d3d_model_create", {}).real;
    EXPECT_EQ(CallArgs("d3d_model_load", {other, "m.d3d"}).real, 1);
    ASSERT_NE(D3D_ModelGet(static_cast<int32_t>(other)), nullptr);
    EXPECT_EQ(D3D_ModelGet(static_cast<int32_t>(other))->count, 2);

    testsupport::WriteFile(dir / "notes.txt", "shopping list\r\n");
    EXPECT_EQ(CallArgs("d3d_model_load", {other, "notes.txt"}).real, 0);
    // A file that is no model still empties the target: the two entries loaded before are gone.
    EXPECT_EQ(D3D_ModelGet(static_cast<int32_t>(other))->count, 0);

    builtinstest::RecordingConsole out;
    tagIConsole* saved = OutputConsole;
    // A RecordingConsole installs itself as the debug console only, so the output console is
    // swapped by hand. It is put back before the recorder goes out of scope and would leave a
    // dangling pointer.
    OutputConsole = &out;
    EXPECT_EQ(CallArgs("d3d_model_load", {other, "missing.d3d"}).real, 0);
    OutputConsole = saved;
    EXPECT_NE(out.text.find("d3d_model_load - unable to find file missing.d3d\n"), std::string::npos) << out.text;
    // An id that is not a real answers -1, apart from the 0 of a load that failed.
    EXPECT_EQ(CallArgs("d3d_model_load", {"1", "m.d3d"}).real, -1);
    CallArgs("d3d_model_destroy", {id});
    CallArgs("d3d_model_destroy", {other});
    EXPECT_EQ(D3D_ModelGet(static_cast<int32_t>(id)), nullptr);
}

// ---- fatal errors end the game: each in a child process ----

struct SFatalCase
{
    const char* name;
    const char* function;
    // Functions that make the values, not the values themselves: the table is built while tests
    // are being registered, and the arguments are created only in the child that uses them.
    std::vector<SValue (*)()> args;
    const char* text;
};

SValue Real1() { return SValue_MakeReal(1); }
SValue Real5() { return SValue_MakeReal(5); }
SValue Text() { return SValue_MakeString("x"); }
SValue Matrix16() { return Array(std::vector<double>(16, 1)); }
// One element short of a 4 by 4 matrix, so it is an array and passes the type check, but fails the
// size check.
SValue Matrix15() { return Array(std::vector<double>(15, 1)); }

class FatalMatrixErrors : public D3DFunctions, public ::testing::WithParamInterface<SFatalCase>
{
};

// Stands in for the abort hook in the child. It writes the error to stderr, where the death test
// looks for its text, and leaves with code 3, which marks an end by a fatal error.
void AbortWithTheError()
{
    std::fprintf(stderr, "aborted: %s\n", g_pErrorLast ? g_pErrorLast : "");
    std::fflush(stderr);
    _exit(3);
}

TEST_P(FatalMatrixErrors, EndTheGameWithTheirText)
{
    const SFatalCase& c = GetParam();
    // In this style the child starts the test program afresh and runs this test up to the
    // EXPECT_EXIT, so the fixture's SetUp runs there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The hook is replaced inside the child only, so the parent's stays as it was. If the built-in
    // returns instead of aborting, the child exits with 0 and the check for code 3 fails.
    EXPECT_EXIT(
        {
            Code_Error_Host().abortGame = AbortWithTheError;
            std::vector<SValue> args;
            for (auto make : c.args)
                args.push_back(make());
            CallValues(c.function, args);
            _exit(0);
        },
        ::testing::ExitedWithCode(3), std::string("\n") + c.text + "\n");  // the whole line, not a longer one
}

// Each row breaks one rule and keeps the rest valid, so the text shows which check fired.
// BuildType, for example, passes the full nine arguments with only the fifth a text, and
// SetMatrixType pairs the bad type with a proper matrix of 16.
INSTANTIATE_TEST_SUITE_P(
    Table, FatalMatrixErrors,
    ::testing::Values(SFatalCase{"GetCount", "matrix_get", {}, "Illegal argument count"},
                      SFatalCase{"GetType", "matrix_get", {Text}, "Illegal argument type"},
                      SFatalCase{"GetMatrixType", "matrix_get", {Real5}, "Illegal matrix type"},
                      SFatalCase{"SetCount", "matrix_set", {Real1}, "Illegal argument count"},
                      SFatalCase{"SetType", "matrix_set", {Real1, Real1}, "Illegal argument type"},
                      SFatalCase{"SetMatrixType", "matrix_set", {Real5, Matrix16}, "Illegal matrix type"},
                      SFatalCase{"SetMatrix", "matrix_set", {Real1, Matrix15}, "Illegal matrix"},
                      SFatalCase{"BuildCount", "matrix_build", {Real1}, "Illegal argument count or type"},
                      SFatalCase{"BuildType",
                                 "matrix_build",
                                 {Real1, Real1, Real1, Real1, Text, Real1, Real1, Real1, Real1},
                                 "Illegal argument type"},
                      SFatalCase{"MultiplyCount", "matrix_multiply", {Matrix16}, "Illegal argument count"},
                      SFatalCase{"MultiplyType", "matrix_multiply", {Matrix16, Real1}, "Illegal argument type"},
                      SFatalCase{"MultiplyMatrix", "matrix_multiply", {Matrix16, Matrix15}, "Illegal matrix"},
                      SFatalCase{"FrustumBuild", "frustum_build", {Real1}, "Illegal argument count or type"},
                      SFatalCase{"SphereCount", "frustum_test_sphere", {Real1}, "Illegal argument count"},
                      SFatalCase{"SphereType", "frustum_test_sphere", {Text, Real1, Real1, Real1},
                                 "Illegal argument type"},
                      SFatalCase{"VertexCount", "d3d_transform_vertex", {Real1}, "Illegal argument count or type"},
                      SFatalCase{"VertexType", "d3d_transform_vertex", {Real1, Text, Real1},
                                 "Illegal argument type"}),
    [](const ::testing::TestParamInfo<SFatalCase>& info) { return std::string(info.param.name); });
}  // namespace
