// The shader built-ins: their argument reports, uniforms set through them on a
// compiled tint shader, and the texture stage and texel queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "MathTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace mathtest;

namespace
{
const char* kVertex = gfxtest::kPassthroughVertexHLSL;
const char* kTint = gfxtest::kTintPixelHLSL;

// A one-row array of the values.
SValue Array(const std::vector<double>& values)
{
    // Starts as a plain real, and storing the first element makes it an array. An empty list would
    // therefore come back as the real 0 and not as an empty array.
    SValue a = SValue_MakeReal(0);
    for (size_t i = 0; i < values.size(); ++i)
    {
        SValue v = SValue_MakeReal(values[i]);
        SValue_SetArrayElement(&a, &v, static_cast<int32_t>(i));
    }
    return a;
}

// Calls with one array as the second argument.
double CallWithArray(const char* name, double first, const std::vector<double>& values)
{
    // The second value owns an array and is freed after the call; the first is a plain real and
    // has nothing to free.
    SValue args[2] = {SValue_MakeReal(first), Array(values)};
    SValue result = SValue_MakeReal(0);
    Code_Function_Entry(builtinstest::IdOf(name))->function(&result, nullptr, nullptr, 2, args);
    double r = SValue_AsReal(&result);
    SValue_Free(&result);
    SValue_Free(&args[1]);
    return r;
}

// Shaders live in a global table, so each test empties it before the rest of the fixture is taken
// down.
class ShaderFunctions : public GroupTest
{
protected:
    void TearDown() override
    {
        Shader_FreeAll();
        GroupTest::TearDown();
    }
};

TEST_F(ShaderFunctions, ArgumentReportsAndTheirResults)
{
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        double result;
        const char* error;
    };
    // No shader is loaded here, so even handle 0 is refused. The rows also fix which message wins
    // and its exact wording: shader_reset reports under the name of shader_set, and the matrix
    // array call under that of the single matrix.
    const Case cases[] = {
        {"shader_set", {}, -1, "shader_set: Illegal argument count"},
        {"shader_set", {"a"}, -1, "Illegal argument type"},
        {"shader_set", {0}, -1, "Illegal shader handle"},  // the count of an empty table
        {"shader_reset", {1}, -1, "shader_set: Illegal argument count"},
        {"shader_is_compiled", {0}, 0, "Illegal shader handle"},
        {"shader_get_uniform", {0}, -1, "shader_get_uniform: Illegal argument count"},
        {"shader_get_sampler_index", {0, 1}, -1, "Illegal argument type"},
        {"shader_set_uniform_f", {0}, -1, "shader_set_uniform_f: Illegal argument count"},
        {"shader_set_uniform_f", {0, 1, 2, 3, 4, 5}, -1, "shader_set_uniform_f: Illegal argument count"},
        {"shader_set_uniform_i", {0, "x"}, -1, "Illegal argument type"},
        {"shader_set_uniform_f_array", {0, 5}, -1, "Illegal argument type"},
        {"shader_set_uniform_matrix", {"m"}, -1, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {0}, -1, "shader_set_uniform_matrix: Illegal argument count"},
        {"shaders_are_supported", {1}, 0, "shaders_are_supported: Illegal argument count"},
        {"texture_set_stage", {1}, -1, "texture_set_stage: Illegal argument count"},
        {"texture_set_stage", {0, "t"}, -1, "Illegal argument type"},
        {"texture_set_stage", {9, 5}, -1, ""},  // no such stage: nothing
        {"texture_set_stage", {1, 5}, -1,
         "texture_set_stage: illegal texture provided, This looks like a sprite or background ID."},
        {"texture_get_texel_width", {5}, 1,
         "texture_get_texel_width: illegal texture provided, This looks like a sprite or background ID."},
        {"texture_get_texel_height", {-1}, 1, ""},
        {"texture_get_texel_height", {5000}, 1, ""},  // above the threshold, no such entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallArgs(c.name, c.args).real, c.result);
        EXPECT_EQ(TakeErrorMessage(), c.error);
    }
    // Three values are too few, since the call needs at least four; the tint test below passes six
    // and succeeds.
    EXPECT_EQ(CallWithArray("shader_set_uniform_f_array", 0, {1, 2, 3}), -1);
    EXPECT_EQ(TakeErrorMessage(), "Illegal array count");
    // One value short of the 16 that a 4 by 4 matrix needs.
    EXPECT_EQ(CallWithArray("shader_set_uniform_matrix_array", 0, std::vector<double>(15, 1)), -1);
    EXPECT_EQ(TakeErrorMessage(), "Illegal array count");
}

// Runs on top of ShaderFunctions with a graphics device, so shaders can be compiled and their
// output read back from the screen.
class ShaderScene : public gfxtest::TDeviceTest<ShaderFunctions>
{
protected:
    void SetUpOnDevice() override { Draw_InitDefaults(); }
    // No shader is left applied when the frame ends.
    void TearDown() override
    {
        // Without a device there is nothing to unbind. With one, the request for no shader takes
        // effect only through Shader_Apply, and both must come before the base class ends the
        // frame.
        if (m_Device)
        {
            Shader_Request(nullptr);
            Shader_Apply();
        }
        TDeviceTest::TearDown();
    }
    void TearDownOnDevice() override
    {
        // Frees the textures while the device still exists. A test adds each texture it makes to
        // m_Textures.
        for (int32_t id : m_Textures)
            Texture_Free(id);
    }
    std::vector<int32_t> m_Textures;
};

// The tint set through the array built-in takes the first four of six values;
// shader_set(-1) unbinds at once, so the next draw is untinted.
TEST_F(ShaderScene, UniformsThroughTheBuiltinsTintAndResetUnbinds)
{
    // The braces set all fields to zero, so the shader sources that are not filled in stay null.
    SShaderChunkRecord r{};
    r.name = "sh_tint";
    r.kind = 2;
    r.sources[SHADER_HLSL_VERTEX] = kVertex;
    r.sources[SHADER_HLSL_FRAGMENT] = kTint;
    const SShaderChunkRecord* records[] = {&r};
    ASSERT_TRUE(Shader_Load(records, 1));
    // Plain white, so the pixels on the screen show the tint itself. The sides differ, so a mix-up
    // of texel width and height would be seen.
    int32_t texture = gfxtest::MakeTexture(32, 16, std::vector<uint32_t>(32 * 16, 0xFFFFFFFFu));
    ASSERT_GE(texture, 0);
    m_Textures.push_back(texture);

    EXPECT_EQ(CallArgs("shader_is_compiled", {0}).real, 1);
    EXPECT_EQ(CallArgs("shaders_are_supported", {}).real, 1);
    // Compared exactly, because 1/32 and 1/16 have exact values in binary.
    EXPECT_EQ(CallArgs("texture_get_texel_width", {texture}).real, 1.0 / 32);
    EXPECT_EQ(CallArgs("texture_get_texel_height", {texture}).real, 1.0 / 16);
    // The handle is looked up by name and must be at least 0; an unknown name gives -1 without
    // stopping the test.
    double tint = CallArgs("shader_get_uniform", {0, "u_tint"}).real;
    ASSERT_GE(tint, 0);
    EXPECT_EQ(CallArgs("shader_get_uniform", {0, "u_none"}).real, -1);

    gfxtest::BeginFrame(0xFF000000u);
    CallArgs("shader_set", {0});
    // The shader is bound within the call itself, so the uniform set next goes to it.
    EXPECT_EQ(Shader_GetApplied(), Shader_Get(0));
    // Red 1, green 0.5, blue 0 and alpha 1; the two extra zeros must be ignored.
    CallWithArray("shader_set_uniform_f_array", tint, {1, 0.5, 0, 1, 0, 0});
    EXPECT_EQ(TakeErrorMessage(), "");
    Texture_Draw(texture, 100, 100);
    CallArgs("shader_set", {-1});
    EXPECT_EQ(Shader_GetApplied(), nullptr);
    Texture_Draw(texture, 200, 100);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    // Five pixels inside the 32 by 16 rectangle drawn at 100, 100, well away from its edges. White
    // times a green of 0.5 is 127.5, hence 128 with a tolerance of 2.
    uint32_t tinted = gfxtest::Pixel(screen, 105, 105);
    EXPECT_NEAR(gfxtest::Red(tinted), 255, 2);
    EXPECT_NEAR(gfxtest::Green(tinted), 128, 2);
    EXPECT_NEAR(gfxtest::Blue(tinted), 0, 2);
    // The second draw came after the shader was unbound and must be exactly white.
    EXPECT_EQ(gfxtest::Pixel(screen, 205, 105), 0xFFFFFFFFu);
}
}  // namespace
