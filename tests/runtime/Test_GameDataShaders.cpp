// The SHDR reader of the main pass, through the container.
#include <gtest/gtest.h>

#include <string>

#include "GameDataWriter.h"
#include "core/Error/Code_Error.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Options/Options.h"

using namespace gamedata;

namespace
{
// Loads games that hold shader records and checks what the reader makes of them: compiled shaders,
// gaps, shaders without usable sources, and a damaged record. Load writes the game to container
// bytes, runs the header pass and then the chunk pass, and keeps the printed output in m_Output,
// because an unusable shader is reported there and does not fail the load. The damaged record
// cannot be expressed as a Game, so that test patches the written bytes and repeats the same load
// steps itself. Shaders, errors and options are global and are reset around each test.
class ShaderChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Error_Reset();
        GameData_Reset();
        GameData_SetIdResolvers(nullptr, nullptr);
    }
    void TearDown() override
    {
        GameData_UseDefaultIdResolvers();
        GameData_Reset();
        Shader_FreeAll();
        Option_Init();
        Code_Error_Reset();
    }
    bool Load(const Game& g)
    {
        std::vector<uint8_t> bytes = WriteContainer(g);
        ::testing::internal::CaptureStdout();
        LoadGameHeader(bytes.data(), bytes.size());
        size_t length = 0;
        const uint8_t* kept = GameData_Container(&length);
        bool ok = !GameData_LoadFailed() && LoadGameChunks(kept, length);
        // Kept, not dropped, so that a test can look for messages printed during the load.
        m_Output = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    std::string m_Output;
};

TEST_F(ShaderChunk, RecordsAreReadAndCompiled)
{
    Game g;
    g.general.gameName = "shaders";
    Shader tint;
    tint.name = "sh_tint";
    tint.kind = 2;
    tint.sources[0] = "void main() {}";  // another target's pair: not compiled here
    // Slots 4 and 5 hold the pair that is compiled here. The second shader leaves them empty,
    // which is what makes it invalid.
    tint.sources[4] = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    tint.sources[5] = "float4 u_tint; float4 main() : COLOR0 { return u_tint; }";
    tint.attributes = {"in_Position", "in_Colour"};
    Shader glslOnly;
    glslOnly.name = "sh_glsl_only";
    glslOnly.sources[0] = "void main() {}";
    glslOnly.sources[1] = "void main() {}";
    g.shaders = {tint, std::nullopt, glslOnly};
    // The load as a whole succeeds although one shader is unusable: that shader keeps its slot and
    // carries its own compileError.
    ASSERT_TRUE(Load(g)) << GameData_LastError();
    ASSERT_EQ(Shader_Count(), 3);
    CShader* s = Shader_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "sh_tint");
    EXPECT_EQ(s->kind, 2);
    EXPECT_EQ(s->compileError, nullptr);
    ASSERT_EQ(s->attributeCount, 2);
    EXPECT_STREQ(s->attributes[1], "in_Colour");
    // u_tint is declared only in slot 5, so finding it shows that this source was really compiled.
    EXPECT_GE(Shader_GetUniformIndex(s, "u_tint"), 0);
    EXPECT_EQ(Shader_Get(1), nullptr);
    EXPECT_STREQ(Shader_Get(2)->compileError, "Invalid shader");
    EXPECT_NE(m_Output.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_glsl_only\""),
              std::string::npos)
        << m_Output;
}

TEST_F(ShaderChunk, AnAttributeCountPastTheChunkFails)
{
    Game g;
    g.general.gameName = "shaders";
    Shader s;
    s.name = "sh";
    g.shaders = {s};
    std::vector<uint8_t> bytes = WriteContainer(g);
    // The chunk: "SHDR", its size, the list (count, record offsets); the
    // record's attribute count is its word at 40. Make it reach past the end.
    auto u32 = [&](size_t at) {
        // Joins four bytes, lowest first. The casts come before the shifts because a byte would
        // otherwise be promoted to int, and shifting a high byte by 24 could run into the sign
        // bit.
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    // From the tag, the size is at +4, the record count at +8 and the first record's offset at
    // +12. That offset counts from the start of the container, so it can index bytes directly.
    size_t tag = std::string(bytes.begin(), bytes.end()).find("SHDR");
    ASSERT_NE(tag, std::string::npos);
    ASSERT_EQ(u32(tag + 8), 1u);
    size_t record = u32(tag + 12);
    ASSERT_LT(record + 44, bytes.size());
    // The shader was written without attributes, so a zero here confirms that the right word is
    // about to be patched.
    ASSERT_EQ(u32(record + 40), 0u);
    // Lowest byte first, the four bytes make 0x0FFFFFFF, or 268435455: still positive as a signed
    // number, but far more attributes than the chunk can hold.
    bytes[record + 40] = 0xFF;
    bytes[record + 41] = 0xFF;
    bytes[record + 42] = 0xFF;
    bytes[record + 43] = 0x0F;
    ::testing::internal::CaptureStdout();
    LoadGameHeader(bytes.data(), bytes.size());
    size_t length = 0;
    const uint8_t* kept = GameData_Container(&length);
    bool ok = !GameData_LoadFailed() && LoadGameChunks(kept, length);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(GameData_LastError().find("attribute"), std::string::npos) << GameData_LastError();
}
}  // namespace
