/*
 * Tests the table of built-in functions: how it grows, how names and argument counts are looked
 * up, and how scripts take precedence over built-ins. A built-in's id is its position in the
 * table, while a script's id is its index plus FUNCTION_SCRIPT_BASE. Both tables are global, so
 * the fixture clears them between tests. To get real scripts, it writes a game container in memory
 * and hands the script chunk to the loader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "script/Script/Script_Main.h"

namespace
{
// The tests compare only the addresses of these two functions; the different bodies keep them
// distinct.
void F_One(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, 1);
}
void F_Two(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, 2);
}

class FunctionTable : public ::testing::Test
{
protected:
    void SetUp() override { Code_Function_Free(); }
    void TearDown() override
    {
        Code_Function_Free();
        // Scripts left behind could hide built-ins of the same name in a later test.
        Script_Init();
    }
    // Loads a script table with the given names from a written container.
    void LoadScripts(const std::vector<std::string>& names)
    {
        gamedata::Game game;
        for (const std::string& n : names)
        {
            gamedata::Script s;
            s.name = n;
            s.source = std::string("return 0;");
            game.scripts.push_back(s);
        }
        m_Bytes = gamedata::WriteContainer(game);
        // Find the SCPT chunk: FORM header, then tag and size per chunk.
        uint32_t body = 0, size = 0;
        // Starts behind the 8-byte FORM header and steps over whole chunks: one at offset 8 with
        // 20 bytes of content puts the next tag at 8 + 8 + 20 = 36.
        for (size_t at = 8; at + 8 <= m_Bytes.size();)
        {
            uint32_t len;
            // Copied rather than read through a cast, since the offset need not be aligned for a
            // 32-bit value.
            std::memcpy(&len, &m_Bytes[at + 4], 4);
            if (std::memcmp(&m_Bytes[at], "SCPT", 4) == 0)
            {
                body = static_cast<uint32_t>(at + 8);
                size = len;
                break;
            }
            at += 8 + len;
        }
        // Zero can stand for "not found", because the first possible chunk body lies at offset 16.
        ASSERT_NE(0u, body);
        m_View = CGameDataView(m_Bytes.data(), m_Bytes.size());
        Script_Init();
        ASSERT_TRUE(Script_Load(m_View, body, size));
        ASSERT_EQ(static_cast<int32_t>(names.size()), Script_Count());
    }
    // The view is built on a pointer into these bytes, so they are kept as a member and not as a
    // local of LoadScripts.
    std::vector<uint8_t> m_Bytes;
    CGameDataView m_View;
};

TEST_F(FunctionTable, GrowsByFiveHundredAndKeepsEveryEntry)
{
    EXPECT_EQ(0, Code_Function_Capacity());
    // Entry 501 is the first that does not fit in 500, so it forces a second growth. The argument
    // counts run from -1 to 3, which lets the loop below notice entries mixed up by the move.
    for (int i = 0; i < 501; ++i)
        ASSERT_TRUE(Code_Function_Add(("fn_" + std::to_string(i)).c_str(), i % 2 ? F_One : F_Two, i % 5 - 1));
    EXPECT_EQ(1000, Code_Function_Capacity());
    EXPECT_EQ(501, Code_Function_Count());
    for (int i = 0; i < 501; ++i)
    {
        const SBuiltinFunction* e = Code_Function_Entry(i);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ("fn_" + std::to_string(i), e->name);
        EXPECT_EQ(i % 2 ? F_One : F_Two, e->function);
        EXPECT_EQ(i % 5 - 1, e->argCount);
        EXPECT_EQ(-1, e->callCount);
    }
    // The limit is the number of entries, not the capacity of 1000.
    EXPECT_EQ(nullptr, Code_Function_Entry(501));
    EXPECT_EQ(nullptr, Code_Function_Entry(-1));
}

TEST_F(FunctionTable, FindAndArgumentCounts)
{
    Code_Function_Add("abs", F_One, 1);
    Code_Function_Add("choose", F_One, -1);
    Code_Function_Add("abs", F_Two, 2);  // duplicates are kept; the first wins
    int32_t builtinCount = Code_Function_Count();

    struct Find
    {
        const char* name;
        bool found;
        int32_t id;
    };
    // Names must match in full and in case; "ab" and "absx" catch a comparison that stops at a
    // prefix.
    const Find finds[] = {{"abs", true, 0}, {"choose", true, 1}, {"ABS", false, -1},
                          {"", false, -1},  {"ab", false, -1},   {"absx", false, -1}};
    for (const Find& f : finds)
    {
        // Starts at a value no lookup returns, to show that a failed search writes -1.
        int32_t id = 1234;
        EXPECT_EQ(f.found, Code_Function_Find(f.name, &id)) << f.name;
        EXPECT_EQ(f.id, id) << f.name;
    }
    int32_t id = 7;
    EXPECT_FALSE(Code_Function_Find(nullptr, &id));
    EXPECT_EQ(-1, id);

    struct Count
    {
        int32_t id;
        int32_t count;
    };
    // Ids 100007 and 499999 answer -1 although this test loads no scripts, so no lookup of a real
    // script is needed. The ids between the table's end and that range are refused.
    const Count counts[] = {{0, 1},
                            {1, -1},
                            {2, 2},
                            {builtinCount, FUNCTION_NO_SUCH_ID},
                            {-5, FUNCTION_NO_SUCH_ID},
                            {99999, FUNCTION_NO_SUCH_ID},
                            {100007, -1},
                            {499999, -1},
                            {500000, FUNCTION_NO_SUCH_ID}};  // no extension packages
    for (const Count& c : counts)
        EXPECT_EQ(c.count, Code_Function_GetArgCount(c.id)) << c.id;
}

TEST_F(FunctionTable, AScriptHidesABuiltInOfTheSameName)
{
    Code_Function_Add("helper", F_One, 0);
    Code_Function_Add("other", F_One, 0);
    LoadScripts({"first_script", "helper"});
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("helper", &id));
    EXPECT_EQ(FUNCTION_SCRIPT_BASE + 1, id);
    EXPECT_TRUE(Code_Function_Find("first_script", &id));
    EXPECT_EQ(FUNCTION_SCRIPT_BASE + 0, id);
    EXPECT_TRUE(Code_Function_Find("other", &id));
    // The built-in keeps its table position as id even with scripts loaded.
    EXPECT_EQ(1, id);
}

TEST_F(FunctionTable, NamesThatDoNotFitAreRefused)
{
    // 63 characters is the longest name accepted. A longer one is refused, not shortened, since
    // cutting it would produce a duplicate of the first.
    std::string longest(63, 'a');
    EXPECT_TRUE(Code_Function_Add(longest.c_str(), F_One, 0));
    EXPECT_FALSE(Code_Function_Add((longest + "b").c_str(), F_Two, 0));
    EXPECT_EQ(1, Code_Function_Count());
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(longest.c_str(), &id));
    EXPECT_EQ(0, id);
    EXPECT_FALSE(Code_Function_Find((longest + "b").c_str(), &id));
}
}  // namespace
