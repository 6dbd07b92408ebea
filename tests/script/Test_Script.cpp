/*
 * Checks the script table from loading to execution. Load writes a chunk into a byte buffer and
 * has Script_Load read it; the tests then look scripts up, or call Script_Prepare and run them
 * with Script_Execute. The scripts are mostly native functions from a small table, and Record
 * leaves the arguments it received in globals for the tests to inspect. Several tests fill the
 * global argument slots first, to prove that a call puts them back.
 */
#include <cstring>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/GameData/GameData_View.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Script/Script_Main.h"

namespace
{
using scripttest::ByteBuilder;

// What the native scripts saw of the 16 argument slots.
std::vector<std::string> g_Seen;
int32_t g_SeenArgc = -1;

// Texts are put in quotes so that a text "5" and the real 5 can't be confused; reals are cut to
// whole numbers.
std::string Show(const SValue* v)
{
    return SValue_IsString(v) ? std::string("'") + SValue_AsText(v) + "'" : std::to_string(static_cast<int>(v->real));
}

// Looks at all argument slots whatever argc says, so that tests can check the unused ones as well.
// The result 42 shows that the script's value reached the caller.
SValue* Record(CInstance*, CInstance*, SValue* result, int32_t argc, SValue** args)
{
    g_SeenArgc = argc;
    g_Seen.clear();
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        g_Seen.push_back(Show(args[i]));
    SValue_SetReal(result, 42);
    return result;
}

// Calls script 0 with one argument, then reports its own first argument.
SValue* Outer(CInstance* self, CInstance* other, SValue* result, int32_t, SValue** args)
{
    SValue inner = SValue_MakeString("inner");
    SValue ignored = SValue_MakeReal(0);
    Script_Execute(0, self, other, 1, &ignored, &inner);
    SValue_Free(&inner);
    // Read only after the inner call, so this gives the outer argument only if the nested call
    // didn't disturb it.
    SValue_Assign(result, args[0]);
    return result;
}

// Leaves the result alone.
SValue* Quiet(CInstance*, CInstance*, SValue* result, int32_t, SValue**)
{
    return result;
}

// A record's codeIndex is a position in this table: 0 for Record, 1 for Outer, 2 for Quiet.
// Changing the order changes what the tests run.
const SCompiledCodeEntry g_Entries[] = {
    {"tql_Script_record", reinterpret_cast<void*>(&Record)},
    {"tql_Script_outer", reinterpret_cast<void*>(&Outer)},
    {"tql_Script_quiet", reinterpret_cast<void*>(&Quiet)},
};
const SCompiledGameCode g_Game = {g_Entries, 3, nullptr, nullptr, 0, 0};

struct SScriptRecord
{
    const char* name;
    int32_t codeIndex;  // -1: an empty slot
};

class ScriptTest : public scripttest::ScriptFixture
{
protected:
    void TearDown() override
    {
        Script_Free();
        // The game code is a global pointer, so it is reset to keep later tests from running on
        // this table.
        Compiled_SetGameCode(nullptr);
        ScriptFixture::TearDown();
    }
    // Builds an SCPT body and reads it.
    bool Load(const std::vector<SScriptRecord>& records, bool native = true)
    {
        Compiled_SetGameCode(native ? &g_Game : nullptr);
        std::vector<uint32_t> recordAt;
        for (const SScriptRecord& r : records)
        {
            if (r.codeIndex < 0)
            {
                // Offset 0 marks an empty slot. The slot still takes up an index, so the scripts
                // after it keep their numbers.
                recordAt.push_back(0);
                continue;
            }
            uint32_t name = m_Bytes.Text(r.name);
            // The record's second word depends on the mode: a position in the native table, or the
            // offset of source text to compile.
            uint32_t second = native ? static_cast<uint32_t>(r.codeIndex) : m_Bytes.Text("x = ");  // does not compile
            uint32_t at = m_Bytes.U32(name);
            m_Bytes.U32(second);
            recordAt.push_back(at);
        }
        // The body starts at the count and is followed by one offset per record. For record, gap,
        // outer it holds 3, an offset, 0, an offset; the names and records themselves lie before
        // it.
        uint32_t body = m_Bytes.U32(static_cast<uint32_t>(records.size()));
        for (uint32_t at : recordAt)
            m_Bytes.U32(at);
        // Taken only after the last write, since growing the buffer can move its bytes and changes
        // its size.
        m_View = CGameDataView(m_Bytes.Bytes().data(), m_Bytes.Bytes().size());
        return Script_Load(m_View, body, m_Bytes.Size() - body);
    }
    void SetArguments(const char* prefix)
    {
        // Each slot gets its own text, such as "outer0" to "outer15", so a slot restored from the
        // wrong place shows up too.
        for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
            SValue_SetString(&g_Arguments[i], (prefix + std::to_string(i)).c_str());
    }
    void ExpectArguments(const char* prefix)
    {
        for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
            EXPECT_EQ(scripttest::Text(g_Arguments[i]), prefix + std::to_string(i)) << i;
    }

    ByteBuilder m_Bytes;
    CGameDataView m_View;
};

TEST_F(ScriptTest, TableReadsNamesAndEmptySlots)
{
    ASSERT_TRUE(Load({{"record", 0}, {"gap", -1}, {"outer", 1}}));
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_FALSE(Script_Exists(1));
    // Index 3 is one past the last record, next to the empty slot 1 checked above.
    EXPECT_FALSE(Script_Exists(3));
    EXPECT_STREQ(Script_GetName(2), "outer");
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    EXPECT_EQ(Script_Find("outer"), 2);
    EXPECT_EQ(Script_Find("Outer"), -1);
    EXPECT_EQ(Script_Get(1), nullptr);
    EXPECT_EQ(Script_Get(99), nullptr);
}

TEST_F(ScriptTest, BrokenChunkIsRefusedWithoutCrashing)
{
    uint32_t body = m_Bytes.U32(1000);  // claims 1000 records in a tiny body
    m_View = CGameDataView(m_Bytes.Bytes().data(), m_Bytes.Bytes().size());
    // The size of 4 covers just the count itself, so not even one record offset fits.
    EXPECT_FALSE(Script_Load(m_View, body, 4));
    EXPECT_EQ(Script_Count(), 0);
}

TEST_F(ScriptTest, ExecuteSetsTheSlotsAndRestoresThemAfterwards)
{
    ASSERT_TRUE(Load({{"record", 0}}));
    ASSERT_TRUE(Script_Prepare());
    SetArguments("outer");
    SValue args[2] = {SValue_MakeReal(5), SValue_MakeString("two")};
    SValue result = SValue_MakeReal(0);
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(g_SeenArgc, 2);
    ASSERT_EQ(g_Seen.size(), 16u);
    EXPECT_EQ(g_Seen[0], "5");
    EXPECT_EQ(g_Seen[1], "'two'");
    // The slots past the two arguments must read 0, not the "outer" texts the caller had in them.
    for (int i = 2; i < CODE_ARGUMENT_COUNT; ++i)
        EXPECT_EQ(g_Seen[i], "0") << i;
    ExpectArguments("outer");
    SValue_Free(&args[1]);
}

TEST_F(ScriptTest, NestedCallRestoresTheOuterArguments)
{
    ASSERT_TRUE(Load({{"record", 0}, {"outer", 1}}));
    ASSERT_TRUE(Script_Prepare());
    SetArguments("top");
    SValue arg = SValue_MakeString("mine");
    SValue result = SValue_MakeReal(0);
    EXPECT_TRUE(Script_Execute(1, nullptr, nullptr, 1, &result, &arg));
    EXPECT_EQ(scripttest::Text(result), "mine");  // outer's argument0 survived the inner call
    EXPECT_EQ(g_Seen[0], "'inner'");
    ExpectArguments("top");
    SValue_Free(&arg);
    SValue_Free(&result);
}

TEST_F(ScriptTest, MissingScriptOrSeventeenArguments)
{
    ASSERT_TRUE(Load({{"record", 0}, {"gap", -1}, {"quiet", 2}}));
    ASSERT_TRUE(Script_Prepare());
    SValue result = SValue_MakeReal(9);
    // An empty slot and a negative index both fail and leave the result at 9.
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Execute(-1, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(result.real, 9);
    EXPECT_TRUE(Script_Execute(2, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(result.real, 9);  // a script without a value leaves the result

    std::vector<SValue> many(17, SValue_MakeReal(1));
    // One argument too many doesn't fail the call; the count is cut to 16.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 17, &result, many.data()));
    EXPECT_EQ(g_SeenArgc, 16);
}

TEST_F(ScriptTest, CodeIndexOutsideTheNativeTableRunsAsNothing)
{
    ASSERT_TRUE(Load({{"lost", 77}}));
    ASSERT_TRUE(Script_Prepare());
    SValue result = SValue_MakeReal(3);
    // Unlike an empty slot, a record with an unusable code index counts as a script: the call
    // succeeds, does nothing and leaves the result at 3.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(result.real, 3);
}

TEST_F(ScriptTest, ScriptThatDoesNotCompileNamesItselfInTheReport)
{
    ASSERT_TRUE(Load({{"broken_script", 0}}, /*native=*/false));
    EXPECT_FALSE(Script_Prepare());
    ASSERT_NE(g_pErrorLast, nullptr);
    // Compares only the first 43 characters, which are the heading with the script's name and its
    // line break; the rest of the report is left open.
    EXPECT_EQ(std::strncmp(g_pErrorLast, "COMPILATION ERROR in Script: broken_script\n", 43), 0) << g_pErrorLast;
    EXPECT_TRUE(g_ErrorAborting);
}
}  // namespace
