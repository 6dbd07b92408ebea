/*
 * Tests the loading, binding and calling of extension functions against chunks built in memory.
 * Tests describe packages as nested specs; the fixture's Load turns them into bytes, views those
 * bytes and passes them to Extension_Load. Lookups by id or name follow, in several tests after
 * Extension_Prepare, and then calls or the initialisation step. The extension tables, script
 * arguments and last error are global, so teardown and the tests themselves put them back.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Run/Run_Paths.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "runtime/Extension/Extension_Run.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

namespace
{
using scripttest::ByteBuilder;

// Holds a borrowed name pointer, so the text must stay alive and unmoved until Load has copied it
// into the byte buffer. Two specs may share an id, and argc may be negative.
struct SFunctionSpec
{
    const char* name;
    int32_t id;
    int32_t convention;
    int32_t argc;
};
struct SFileSpec
{
    const char* fileName;
    int32_t kind;
    std::vector<SFunctionSpec> functions;
    const char* initName = "";
    const char* finalName = "";
};
struct SPackageSpec
{
    const char* firstString;
    const char* name;
    std::vector<SFileSpec> files;
};

class ExtensionTest : public scripttest::ScriptFixture
{
protected:
    void TearDown() override
    {
        // The extension tables are global, so they are freed here before the base fixture shuts
        // down what it set up.
        Extension_Free();
        ScriptFixture::TearDown();
    }
    // Writes a count followed by the items and returns the position of the count. Two packages
    // give the count 2 and then two positions.
    uint32_t List(const std::vector<uint32_t>& items)
    {
        uint32_t at = m_Bytes.U32(static_cast<uint32_t>(items.size()));
        for (uint32_t item : items)
            m_Bytes.U32(item);
        return at;
    }
    // Builds the chunk from the inside out: a record holds the positions of its strings and
    // children, so those are written first. Functions come before their file, files before their
    // package, and the package list last.
    bool Load(const std::vector<SPackageSpec>& packages)
    {
        std::vector<uint32_t> packageAt;
        for (const SPackageSpec& p : packages)
        {
            std::vector<uint32_t> fileAt;
            for (const SFileSpec& f : p.files)
            {
                std::vector<uint32_t> functionAt;
                for (const SFunctionSpec& fn : f.functions)
                {
                    uint32_t name = m_Bytes.Text(fn.name);
                    uint32_t external = m_Bytes.Text(std::string("ext_") + fn.name);
                    uint32_t at = m_Bytes.U32(name);
                    m_Bytes.U32(static_cast<uint32_t>(fn.id));
                    m_Bytes.U32(static_cast<uint32_t>(fn.convention));
                    m_Bytes.U32(2);
                    m_Bytes.U32(external);
                    m_Bytes.U32(static_cast<uint32_t>(fn.argc));
                    // A negative argc writes no kinds because the loop does not run. An argc of 2
                    // writes kinds 1 and 2, which the loader test reads back.
                    for (int32_t k = 0; k < fn.argc; ++k)
                        m_Bytes.U32(k == 0 ? 1 : 2);
                    functionAt.push_back(at);
                }
                uint32_t fileName = m_Bytes.Text(f.fileName);
                uint32_t finalName = m_Bytes.Text(f.finalName);
                uint32_t initName = m_Bytes.Text(f.initName);
                uint32_t at = m_Bytes.U32(fileName);
                // The final name precedes the init name in the record, the reverse of their order
                // in SFileSpec. Swapping these two writes would exchange the two functions.
                m_Bytes.U32(finalName);
                m_Bytes.U32(initName);
                m_Bytes.U32(static_cast<uint32_t>(f.kind));
                m_Bytes.U32(static_cast<uint32_t>(functionAt.size()));
                for (uint32_t fn : functionAt)
                    m_Bytes.U32(fn);
                fileAt.push_back(at);
            }
            uint32_t first = m_Bytes.Text(p.firstString);
            uint32_t name = m_Bytes.Text(p.name);
            uint32_t at = m_Bytes.U32(first);
            m_Bytes.U32(name);
            m_Bytes.U32(static_cast<uint32_t>(fileAt.size()));
            for (uint32_t f : fileAt)
                m_Bytes.U32(f);
            packageAt.push_back(at);
        }
        // The list must be the last thing written, because the chunk length passed below is
        // whatever lies from its start to the end of the buffer.
        uint32_t body = List(packageAt);
        // The view gets a raw pointer and the size reached so far, so a test that needs further
        // data in it must write that data before calling Load.
        m_View = CGameDataView(m_Bytes.Bytes().data(), m_Bytes.Bytes().size());
        return Extension_Load(m_View, body, m_Bytes.Size() - body);
    }

    // Declared before the view so that it is destroyed after it; the view is built on a pointer
    // into this buffer.
    ByteBuilder m_Bytes;
    CGameDataView m_View;
};

TEST_F(ExtensionTest, LoaderReadsPackagesFilesAndFunctions)
{
    ASSERT_TRUE(Load({{"first", "pkg", {{"lib.so", EXTENSION_KIND_DLL, {{"fa", 1, 12, 2}, {"fb", 2, 0, 1}}, "init_f", "final_f"}}}}));
    ASSERT_EQ(Extension_PackageCount(), 1);
    CExtensionPackage* p = Extension_GetPackage(0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->m_pFirstString, "first");
    EXPECT_STREQ(p->m_pName, "pkg");
    ASSERT_EQ(p->m_FileCount, 1);
    CExtensionFile* f = p->m_Files[0];
    EXPECT_STREQ(f->m_pFileName, "lib.so");
    EXPECT_STREQ(f->m_pInitName, "init_f");
    EXPECT_STREQ(f->m_pFinalName, "final_f");
    ASSERT_EQ(f->m_FunctionCount, 2);
    CExtensionFunction* fa = f->m_Functions[0];
    EXPECT_EQ(fa->m_Id, 1);
    EXPECT_EQ(fa->m_CallConvention, 12);
    EXPECT_EQ(fa->m_ArgCount, 2);
    EXPECT_EQ(fa->GetArgKind(0), 1);
    EXPECT_EQ(fa->GetArgKind(1), 2);
    // Index 40 is far past the two stated arguments; the expected answer is kind 2, not a failure.
    EXPECT_EQ(fa->GetArgKind(40), 2);
    EXPECT_STREQ(fa->m_pExternalName, "ext_fa");
    char* name = Extension_GetFunctionName(2);
    EXPECT_STREQ(name, "fb");
    // The returned name is an allocation that the caller has to free.
    MEM_FREE(name);
    EXPECT_EQ(Extension_GetFunctionName(99), nullptr);
}

TEST_F(ExtensionTest, SkippedPackageContributesNothing)
{
    ASSERT_TRUE(Load({{"ZudoGames", "services", {{"z.so", EXTENSION_KIND_NONE, {{"zudo_fn", 1, 0, 0}}}}},
                      {"other", "pkg", {{"x.so", EXTENSION_KIND_NONE, {{"other_fn", 2, 0, 0}}}}}}));
    EXPECT_EQ(Extension_FindFunction("zudo_fn"), -1);
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    // The skipped package still has its index, but its slot reads as null, while the function of
    // the second package keeps its id 2.
    EXPECT_EQ(Extension_GetPackage(0), nullptr);
    EXPECT_EQ(Extension_FindFunction("zudo_fn"), -1);
    EXPECT_EQ(Extension_FindFunction("other_fn"), 2);
    EXPECT_EQ(Extension_CallKind(1), EXTENSION_CALL_DLL);  // never bound
    SValue result = SValue_MakeReal(0);
    // Passes if the call fails or if id 1 has no handle. The handle is looked at only after a
    // successful call, so a call that succeeds without a bound library is also accepted.
    EXPECT_FALSE(Extension_Call(1, nullptr, nullptr, 0, nullptr, &result) && Extension_DllHandle(1) >= 0);
}

TEST_F(ExtensionTest, FirstPackageWinsForTheSameName)
{
    ASSERT_TRUE(Load({{"a", "one", {{"a.so", EXTENSION_KIND_NONE, {{"same", 1, 0, 0}}}}},
                      {"b", "two", {{"b.so", EXTENSION_KIND_NONE, {{"same", 2, 0, 0}}}}}}));
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    // The two functions share a name but not an id, so the result 1 shows that the first package
    // was chosen.
    EXPECT_EQ(Extension_FindFunction("same"), 1);
    EXPECT_EQ(Extension_FindFunction(nullptr), -1);
}

TEST_F(ExtensionTest, NoCodeFunctionsAreCallableWithNoEffect)
{
    ASSERT_TRUE(Load({{"a", "pkg", {{"a.so", EXTENSION_KIND_NONE, {{"nothing", 1, 0, 1}}}}}}));
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    EXPECT_EQ(Extension_MaxId(), 1);
    EXPECT_EQ(Extension_CallKind(1), EXTENSION_CALL_NONE);
    SValue arg = SValue_MakeReal(1);
    // The 8 is a marker: both calls report success and must leave it as it was.
    SValue result = SValue_MakeReal(8);
    EXPECT_TRUE(Extension_Call(1, nullptr, nullptr, 1, &arg, &result));
    EXPECT_TRUE(Extension_CallVM(1, 1, &arg, &result));
    EXPECT_EQ(result.real, 8);
    // Ids outside the tables fail.
    EXPECT_FALSE(Extension_Call(2, nullptr, nullptr, 0, nullptr, &result));
    EXPECT_FALSE(Extension_CallVM(-1, 0, nullptr, &result));
    EXPECT_EQ(Extension_CallKind(40), -1);
}

TEST_F(ExtensionTest, ArgumentCountSearchesPastNegativeCounts)
{
    // Ids 1, 1 and 2 carry the counts -1, 3 and -1. The search for id 1 passes over -1 and finds
    // 3, id 2 has only its -1 to give, and id 3 names no function, which gives -100.
    ASSERT_TRUE(Load({{"a", "pkg", {{"a.so", EXTENSION_KIND_NONE, {{"neg", 1, 0, -1}, {"pos", 1, 0, 3}, {"solo", 2, 0, -1}}}}}}));
    EXPECT_EQ(Extension_GetArgCount(1), 3);
    EXPECT_EQ(Extension_GetArgCount(2), -1);
    EXPECT_EQ(Extension_GetArgCount(3), -100);
}

TEST_F(ExtensionTest, DllFileNamesThatLeaveTheProgramFolderAreNotBound)
{
    // One name climbs out with parent steps and the other is absolute. Preparing still succeeds;
    // only the handles stay at -1.
    ASSERT_TRUE(Load({{"a", "pkg",
                       {{"../../lib/evil.so", EXTENSION_KIND_DLL, {{"climb", 1, 0, 0}}},
                        {"/abs/evil.so", EXTENSION_KIND_DLL, {{"absolute", 2, 0, 0}}}}}}));
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    EXPECT_EQ(Extension_DllHandle(1), -1);
    EXPECT_EQ(Extension_DllHandle(2), -1);
    // Starts as a string so that the real 0 found afterwards must have been written by the call.
    SValue result = SValue_MakeString("x");
    EXPECT_TRUE(Extension_CallVM(1, 0, nullptr, &result));
    EXPECT_TRUE(SValue_IsReal(&result));  // the unbound call leaves real 0
    EXPECT_EQ(result.real, 0);
}

TEST_F(ExtensionTest, MissingInitialisationFunctionStopsTheStart)
{
    ASSERT_TRUE(Load({{"a", "pkg", {{"a.so", EXTENSION_KIND_NONE, {{"fn", 1, 0, 0}}, "no_such_init", ""}}}}));
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    // The missing name does not fail Load or Extension_Prepare; it is reported only when
    // initialisation runs.
    EXPECT_FALSE(Extension_RunInit());
    ASSERT_NE(g_pErrorLast, nullptr);
    EXPECT_STREQ(g_pErrorLast, "Could not locate initialization function no_such_init");
    // The last error is global, so it is cleared before the final step and the tests that follow.
    Code_Error_Reset();
    EXPECT_TRUE(Extension_RunFinal());  // no finalisation name: nothing to run
}

// The initialisation script records what it saw of the argument slots.
int g_InitRuns = 0;
bool g_InitSawZeros = false;
// Stands in for a compiled script. It counts its runs and requires argc 0, a non-null self equal
// to other, and real 0 in each argument slot; one wrong slot keeps the flag false for the rest of
// the loop.
SValue* InitScript(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args)
{
    ++g_InitRuns;
    g_InitSawZeros = argc == 0 && self != nullptr && self == other;
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        g_InitSawZeros = g_InitSawZeros && SValue_IsReal(args[i]) && args[i]->real == 0;
    return result;
}

TEST_F(ExtensionTest, InitialisationNameThatNamesAScriptRunsItWithZeroArguments)
{
    // Both tables are static because the runtime is handed a pointer to them, which stays set
    // until the end of the test.
    static const SCompiledCodeEntry entries[] = {{"tql_Script_ext_init", reinterpret_cast<void*>(&InitScript)}};
    static const SCompiledGameCode game = {entries, 1, nullptr, nullptr, 0, 0};
    Compiled_SetGameCode(&game);
    // SCPT: one script "ext_init" with code index 0.
    uint32_t name = m_Bytes.Text("ext_init");
    uint32_t record = m_Bytes.U32(name);
    m_Bytes.U32(0);
    uint32_t scripts = m_Bytes.U32(1);
    m_Bytes.U32(record);
    ASSERT_TRUE(Load({{"a", "pkg", {{"a.so", EXTENSION_KIND_NONE, {{"fn", 1, 0, 0}}, "ext_init", ""}}}}));
    // The 8 bytes are the script count and the position of the one record.
    ASSERT_TRUE(Script_Load(m_View, scripts, 8));
    ASSERT_TRUE(Script_Prepare());
    // Filling the slots with text proves two things: the zeros the script sees were put there for
    // the run, and the old values are back afterwards, checked on slot 15.
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        SValue_SetString(&g_Arguments[i], "before");
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    g_InitRuns = 0;
    EXPECT_TRUE(Extension_RunInit());
    EXPECT_EQ(g_InitRuns, 1);
    EXPECT_TRUE(g_InitSawZeros);
    EXPECT_EQ(scripttest::Text(g_Arguments[15]), "before");
    // The argument strings, script table and compiled code pointer are global, so they are
    // released here and do not reach the next test.
    Code_FreeArguments();
    Script_Free();
    Compiled_SetGameCode(nullptr);
}

// The per-id tables are sized by the largest id: an id must lie within the
// functions the chunk states, so a hostile id cannot ask for gigabytes.
struct SIdCase
{
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* label;
    std::vector<int32_t> ids;  // one function each, in one file
    bool accepted;
};

class ExtensionIdTest : public ExtensionTest, public ::testing::WithParamInterface<SIdCase>
{
};

TEST_P(ExtensionIdTest, IdsAreBoundByTheStatedFunctionCount)
{
    const SIdCase& c = GetParam();
    std::vector<std::string> names;
    for (size_t i = 0; i < c.ids.size(); ++i)
        names.push_back("fn" + std::to_string(i));
    SFileSpec file{"a.so", EXTENSION_KIND_NONE, {}};
    // A second loop, because the specs keep pointers into the strings: growing the names vector in
    // the same loop could move them and leave earlier pointers dangling.
    for (size_t i = 0; i < c.ids.size(); ++i)
        file.functions.push_back({names[i].c_str(), c.ids[i], 0, 0});
    bool loaded = Load({{"a", "pkg", {file}}});
    EXPECT_EQ(loaded, c.accepted) << m_View.Error();
    if (!c.accepted)
    {
        // A refused chunk must leave no packages behind, and the error must name both the id and
        // the stated count.
        EXPECT_EQ(Extension_PackageCount(), 0);
        EXPECT_NE(m_View.Error().find("has id"), std::string::npos) << m_View.Error();
        EXPECT_NE(m_View.Error().find("the chunk states " + std::to_string(c.ids.size()) + " functions"),
                  std::string::npos)
            << m_View.Error();
        return;
    }
    ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
    EXPECT_LE(Extension_MaxId(), static_cast<int32_t>(c.ids.size()));
}

// An id may run from 0 up to and including the function count, which lets numbering start at 0 or
// 1. Three functions accept id 3, but with two functions the same id is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionIdTest,
    ::testing::Values(SIdCase{"CountedFromZero", {0, 1, 2}, true}, SIdCase{"CountedFromOne", {1, 2, 3}, true},
                      SIdCase{"Huge", {1, 2000000000}, false}, SIdCase{"OnePastTheCount", {1, 3}, false},
                      SIdCase{"Negative", {1, -5}, false}, SIdCase{"Lowest", {INT32_MIN}, false}),
    [](const ::testing::TestParamInfo<SIdCase>& info) { return std::string(info.param.label); });

TEST_F(ExtensionTest, BrokenChunkIsRefused)
{
    // The chunk is complete at 8 bytes, a count and one position, so the refusal comes from where
    // that position points and not from a short list.
    uint32_t body = m_Bytes.U32(1);
    m_Bytes.U32(0x7fffff00u);  // a package record far outside the container
    m_View = CGameDataView(m_Bytes.Bytes().data(), m_Bytes.Bytes().size());
    EXPECT_FALSE(Extension_Load(m_View, body, 8));
    EXPECT_EQ(Extension_PackageCount(), 0);
}
}  // namespace
