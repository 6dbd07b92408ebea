// Shaders: HLSL pairs translated for the device, the uniform tables and
// their lookups, compile errors as reports, and a tint shader in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GraphicsTestSupport.h"
#include "core/Error/Code_Error.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "platform/gl/GfxShaderCompiler.h"

namespace
{
// Tests shaders at three levels: CompileHLSL alone, then Shader_Load with its uniform lookups and
// error reports, then pixels drawn with a shader applied. The Shaders fixture frees the loaded
// shaders and resets the global error state around each test, and ShaderPixels adds a device to
// it. The tests make a shader current by Shader_Request followed by Shader_Apply, and only then
// set uniforms, since the setters refuse while nothing is applied.
const char* kVertex = gfxtest::kPassthroughVertexHLSL;
const char* kTint = gfxtest::kTintPixelHLSL;

// Searches in order and returns a pointer into the shader's own constants, so it is good only
// while that shader lives unchanged. A missing name gives null, which callers assert on before
// reading.
const gfx9::SShaderConstant* Find(const gfx9::SCompiledShader& s, const std::string& name)
{
    for (const gfx9::SShaderConstant& c : s.constants)
        if (c.name == name)
            return &c;
    return nullptr;
}

TEST(ShaderTranslation, ConstantTablesOfAPair)
{
    gfx9::SCompiledShader vs, ps;
    std::string messages;
    // The second argument picks the stage: false for the vertex source, true for the pixel source.
    ASSERT_TRUE(gfx9::CompileHLSL(kVertex, false, &vs, &messages)) << messages;
    // Success must also leave no text behind, as the same string is used for the next compile.
    EXPECT_EQ(messages, "");
    ASSERT_TRUE(gfx9::CompileHLSL(kTint, true, &ps, &messages)) << messages;
    const gfx9::SShaderConstant* m = Find(vs, "tq_Matrices");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->registerSet, gfx9::REGSET_FLOAT4);
    EXPECT_EQ(m->registerIndex, 0u);
    // Five matrices at four float4 registers each make 20.
    EXPECT_EQ(m->registerCount, 20u);
    EXPECT_EQ(m->elements, 5u);
    EXPECT_EQ(m->parameterClass, gfx9::PC_MATRIX_COLUMNS);
    const gfx9::SShaderConstant* tint = Find(ps, "u_tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->parameterClass, gfx9::PC_VECTOR);
    EXPECT_EQ(tint->columns, 4u);
    EXPECT_EQ(tint->registerCount, 1u);
    const gfx9::SShaderConstant* base = Find(ps, "tq_BaseTexture");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->registerSet, gfx9::REGSET_SAMPLER);
    // Samplers are numbered in a register set of their own, so index 0 here does not clash with
    // float register 0.
    EXPECT_EQ(base->registerIndex, 0u);
    // The stages meet through varyings named by semantic.
    EXPECT_NE(vs.glsl.find("tq_v_COLOR0"), std::string::npos);
    EXPECT_NE(ps.glsl.find("tq_v_COLOR0"), std::string::npos);
    EXPECT_NE(vs.glsl.find("gl_Position = tq_out_position"), std::string::npos);
}

TEST(ShaderTranslation, SamplerDeclarationsAndErrors)
{
    struct Case
    {
        const char* source;
        bool compiles;
    };
    // The third entry is compiled again by index after the loop, so a new case belongs behind it.
    const Case cases[] = {
        {"sampler2D s = sampler_state { MinFilter = Linear; };\n"
         "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s, uv); }",
         true},
        {"texture t; sampler s = sampler_state { Texture = <t>; };\n"
         "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s, uv); }",
         true},
        {"sampler s : register(s2); float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s, uv); }", true},
        {"float4 main(float2 uv : TEXCOORD0) : COLOR0 { return undefined_name; }", false},
        {"float4 main( : COLOR0 {", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        gfx9::SCompiledShader ps;
        std::string messages;
        bool ok = gfx9::CompileHLSL(c.source, true, &ps, &messages);
        EXPECT_EQ(ok, c.compiles) << c.source << "\n" << messages;
        // A refused source must give a reason, and this includes the empty one.
        if (!c.compiles)
            EXPECT_FALSE(messages.empty()) << c.source;
    }
    gfx9::SCompiledShader ps;
    std::string messages;
    ASSERT_TRUE(gfx9::CompileHLSL(cases[2].source, true, &ps, &messages));
    ASSERT_NE(Find(ps, "s"), nullptr);
    // The explicit register(s2) must be kept; numbering by order of declaration would give 0.
    EXPECT_EQ(Find(ps, "s")->registerIndex, 2u);
}

class Shaders : public ::testing::Test
{
protected:
    // The error flag is global, so one left by an earlier test would fail the check that no error
    // has occurred yet.
    void SetUp() override { Code_Error_Reset(); }
    void TearDown() override
    {
        // The error reset comes last, so that an error raised while freeing cannot reach the next
        // test.
        Shader_FreeAll();
        Code_Error_Reset();
    }
    static SShaderChunkRecord Record(const char* name, const char* vertex, const char* fragment)
    {
        // The braces zero the fields that are not set below, among them the sources for other
        // shader kinds.
        SShaderChunkRecord r{};
        r.name = name;
        r.kind = 2;
        r.sources[SHADER_HLSL_VERTEX] = vertex;
        r.sources[SHADER_HLSL_FRAGMENT] = fragment;
        return r;
    }
};

TEST_F(Shaders, LoadCompilesOrRecordsTheError)
{
    SShaderChunkRecord good = Record("sh_tint", kVertex, kTint);
    SShaderChunkRecord empty = Record("sh_empty", kVertex, "");
    SShaderChunkRecord badVertex = Record("sh_badvertex", "float4 main() : POSITION { return nope; }", kTint);
    // The null entry checks that positions are kept: record 3 must still be shader 3, with nothing
    // at index 1.
    const SShaderChunkRecord* records[] = {&good, nullptr, &empty, &badVertex};
    // Loading succeeds although two of the records do not compile; each failure is kept with its
    // own shader.
    ASSERT_TRUE(Shader_Load(records, 4));
    ASSERT_EQ(Shader_Count(), 4);
    EXPECT_EQ(Shader_Get(1), nullptr);
    EXPECT_EQ(Shader_Get(0)->compileError, nullptr);
    ASSERT_NE(Shader_Get(0)->program, nullptr);
    // An empty fragment source gets this fixed text.
    EXPECT_STREQ(Shader_Get(2)->compileError, "Invalid shader");
    ASSERT_NE(Shader_Get(3)->compileError, nullptr);
    // The 0 tells a vertex failure from a fragment failure, and that decides when the error is
    // reported.
    EXPECT_EQ(Shader_Get(3)->fragmentError, 0);
    // A vertex error is reported only when the shader is used.
    EXPECT_FALSE(g_ErrorOccurred);
    Shader_Request(Shader_Get(3));
    Shader_Apply();
    EXPECT_TRUE(g_ErrorOccurred);
    // The pointer may be null, and building a std::string from null is undefined, hence the
    // fallback to an empty string.
    EXPECT_NE(std::string(g_pErrorLast ? g_pErrorLast : "").find("Vertex Shader compilation"), std::string::npos);
    EXPECT_NE(std::string(g_pErrorLast ? g_pErrorLast : "").find("sh_badvertex"), std::string::npos);
}

TEST_F(Shaders, FragmentErrorIsReportedAtOnce)
{
    SShaderChunkRecord bad = Record("sh_badfragment", kVertex, "float4 main() : COLOR0 { return nope; }");
    const SShaderChunkRecord* records[] = {&bad};
    ASSERT_TRUE(Shader_Load(records, 1));
    EXPECT_EQ(Shader_Get(0)->fragmentError, 1);
    // No shader was requested or applied, so the report must have come from the load itself.
    EXPECT_TRUE(g_ErrorOccurred);
    std::string report = g_pErrorLast ? g_pErrorLast : "";
    EXPECT_NE(report.find("FATAL ERROR in Fragment Shader compilation"), std::string::npos) << report;
    EXPECT_NE(report.find("sh_badfragment"), std::string::npos) << report;
}

TEST_F(Shaders, UniformLookups)
{
    // Declares a name with and without the underscore, so that the lookup has to choose. Each
    // uniform adds to the result, which leaves an optimising compiler no reason to drop it.
    const char* vertex = R"(
float4 shared_value;
float4 _both;
float4 both;
float4 main(float4 pos : POSITION) : POSITION { return pos * shared_value + _both + both; }
)";
    const char* fragment = R"(
float4 shared_value;
float4 only_plain;
float4 main() : COLOR0 { return shared_value + only_plain; }
)";
    SShaderChunkRecord r = Record("sh_lookup", vertex, fragment);
    const SShaderChunkRecord* records[] = {&r};
    ASSERT_TRUE(Shader_Load(records, 1));
    CShader* s = Shader_Get(0);
    ASSERT_NE(s->program, nullptr) << (s->compileError ? s->compileError : "");
    struct Case
    {
        const char* name;
        const char* found;  // null: -1
    };
    const Case cases[] = {
        {"both", "_both"},                // the underscored name first
        {"_both", "_both"},
        {"only_plain", "only_plain"},
        {"ONLY_PLAIN", nullptr},          // case matters
        {"shared_value", "shared_value"},
        {"missing", nullptr},
    };
    for (const Case& c : cases)
    {
        // The result is an index into program->uniforms. Asking for "both" must lead to the entry
        // named "_both", although a plain "both" exists too.
        int32_t i = Shader_GetUniformIndex(s, c.name);
        if (!c.found)
            EXPECT_EQ(i, -1) << c.name;
        else
        {
            // Stops the test before a negative index reads in front of the array.
            ASSERT_GE(i, 0) << c.name;
            EXPECT_STREQ(s->program->uniforms[i].name, c.found) << c.name;
        }
    }
    // Declared in both stages: two entries, and the lookup finds the vertex one.
    int32_t shared = Shader_GetUniformIndex(s, "shared_value");
    EXPECT_EQ(s->program->uniforms[shared].vertex, 1);
    int entries = 0;
    // Each comparison adds 1 when the names match, so one entry per stage makes 2.
    for (int32_t i = 0; i < s->program->uniformCount; ++i)
        entries += std::string(s->program->uniforms[i].name) == "shared_value";
    EXPECT_EQ(entries, 2);
    // Nothing is applied: setters refuse.
    EXPECT_FALSE(Shader_SetUniformF(shared, 1, 1, 0, 0, 0));
}

class ShaderPixels : public gfxtest::TDeviceTest<Shaders>
{
protected:
    void SetUpOnDevice() override { Draw_InitDefaults(); }
    // No shader is left applied when the frame ends.
    void TearDown() override
    {
        // Without a device there is nothing to take off, but the base class must still tear down.
        if (m_Device)
        {
            // Requesting null and applying it removes the shader. This must come before the base
            // TearDown, which ends the frame.
            Shader_Request(nullptr);
            Shader_Apply();
        }
        TDeviceTest::TearDown();
    }
    void TearDownOnDevice() override
    {
        // Freeing from a list also covers a test that an ASSERT ended early.
        for (int32_t id : m_Textures)
            Texture_Free(id);
    }
    std::vector<int32_t> m_Textures;
};

// A white and grey texture drawn through the tint shader comes out in the
// tint's colour, scaled by the texture; without the shader it is untinted.
TEST_F(ShaderPixels, TintShaderTintsASprite)
{
    SShaderChunkRecord r = Record("sh_tint", kVertex, kTint);
    const SShaderChunkRecord* records[] = {&r};
    ASSERT_TRUE(Shader_Load(records, 1));
    CShader* s = Shader_Get(0);
    ASSERT_NE(s->program, nullptr) << (s->compileError ? s->compileError : "");
    EXPECT_EQ(s->baseTexture, 0);
    std::vector<uint32_t> pixels(32 * 32, 0xFFFFFFFFu);
    // Columns 0 to 15 stay white and columns 16 to 31 become grey, so one sprite shows the tint at
    // two brightness levels.
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            pixels[static_cast<size_t>(y) * 32 + x] = 0xFF808080u;
    int32_t texture = gfxtest::MakeTexture(32, 32, pixels);
    ASSERT_GE(texture, 0);
    // Noted at once, before a later ASSERT can leave the test and leak the texture.
    m_Textures.push_back(texture);

    gfxtest::BeginFrame(0xFF000000u);
    Shader_Request(s);
    Shader_Apply();
    EXPECT_EQ(Shader_GetApplied(), s);
    int32_t tint = Shader_GetUniformIndex(s, "u_tint");
    ASSERT_GE(tint, 0);
    // Full red, half green and no blue: white should turn orange.
    EXPECT_TRUE(Shader_SetUniformF(tint, 4, 1.0, 0.5, 0.0, 1.0));
    Texture_Draw(texture, 100, 100);
    // The shader comes off between the two draws, so the second sprite shows the plain texture.
    Shader_Request(nullptr);
    Shader_Apply();
    Texture_Draw(texture, 200, 100);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    // Allows two steps of rounding per channel: 0.5 * 255 is 127.5, which may be stored as 127 or
    // 128.
    auto near = [](uint32_t got, int r, int g, int b) {
        return std::abs(gfxtest::Red(got) - r) <= 2 && std::abs(gfxtest::Green(got) - g) <= 2 &&
               std::abs(gfxtest::Blue(got) - b) <= 2;
    };
    // The sprite starts at x = 100, so 105 is column 5 in the white half and 125 is column 25 in
    // the grey half.
    uint32_t white = gfxtest::Pixel(screen, 105, 110), grey = gfxtest::Pixel(screen, 125, 110);
    EXPECT_TRUE(near(white, 255, 128, 0)) << std::hex << white;
    // Grey 0x80 is 128, so the tint gives 128 * 1, 128 * 0.5 = 64 and 128 * 0.
    EXPECT_TRUE(near(grey, 128, 64, 0)) << std::hex << grey;
    EXPECT_EQ(gfxtest::Pixel(screen, 99, 110), 0xFF000000u);
    // The sprite covers 100 to 131 on both axes: 131 is its last pixel, and 132 must still be
    // background.
    EXPECT_TRUE(near(gfxtest::Pixel(screen, 131, 131), 128, 64, 0));
    EXPECT_EQ(gfxtest::Pixel(screen, 132, 132), 0xFF000000u);
    EXPECT_EQ(gfxtest::Pixel(screen, 205, 110), 0xFFFFFFFFu);
}
}  // namespace
