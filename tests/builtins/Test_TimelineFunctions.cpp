// The timeline built-ins over a table read from a written TMLN chunk.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinsTestSupport.h"
#include "GameDataWriter.h"
#include "core/Error/Code_Error.h"
#include "core/GameData/GameData_View.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Timeline/Timeline.h"

using namespace builtinstest;

namespace
{
// Calls a built-in that takes one index and returns a text. A result of another type gives a
// marker that matches no expected name, so it shows up as a failed comparison. The text is copied
// out before the result is freed.
std::string CallName(const char* name, double index)
{
    SValue arg = SValue_MakeReal(index);
    SValue result = SValue_MakeReal(0);
    Code_Function_Entry(IdOf(name))->function(&result, nullptr, nullptr, 1, &arg);
    std::string text = SValue_IsString(&result) ? SValue_AsText(&result) : "<not a string>";
    SValue_Free(&result);
    return text;
}

// Loads two timelines the way a game file would bring them: they are written into a container, its
// chunks are walked, and the body of TMLN is handed to TimeLine_Load. The tests can rely on
// indices 0 and 1, each with moments at steps 5 and 10.
class TimelineFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Table = new RegisteredTable();
        Code_Error_Reset();
        gamedata::Game game;
        for (const char* name : {"tl_first", "tl_second"})
        {
            gamedata::Timeline t;
            t.name = name;
            t.moments = {gamedata::Moment{5, {}}, gamedata::Moment{10, {}}};
            game.timelines.push_back(t);
        }
        // Kept in the fixture because the view and the chunk bodies point into these bytes instead
        // of holding their own.
        m_Bytes = gamedata::WriteContainer(game);
        SGameDataChunk chunks[64];
        std::string error;
        // The walk fills at most the 64 entries of the array and returns the number of chunks,
        // which bounds the search for TMLN below.
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &error);
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        for (int i = 0; i < n; ++i)
            if (std::string(chunks[i].name) == "TMLN")
                ASSERT_TRUE(TimeLine_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
    }
    void TearDown() override
    {
        // The timeline table is global; without this the next test would start with these
        // timelines still loaded.
        TimeLine_Free();
        Code_Error_Reset();
        delete m_Table;
    }
    RegisteredTable* m_Table = nullptr;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(TimelineFunctions, NamesAndExistence)
{
    EXPECT_EQ(Call("timeline_exists", nullptr, nullptr, {1}), 1);
    EXPECT_EQ(Call("timeline_exists", nullptr, nullptr, {2}), 0);
    // The index is rounded, not cut: 0.6 becomes 1 and names the second timeline. An index with no
    // timeline gives the text "<undefined>" and not an empty one.
    EXPECT_EQ(CallName("timeline_name", 0.6), "tl_second");
    EXPECT_EQ(CallName("timeline_get_name", 0), "tl_first");
    EXPECT_EQ(CallName("timeline_name", -1), "<undefined>");
    EXPECT_EQ(Call("timeline_add", nullptr, nullptr, {}), -1);
}

TEST_F(TimelineFunctions, DeleteEmptiesTheSlotAndRefusesAMissingOne)
{
    // Deleting empties slot 0 but does not close the gap, so index 1 still names tl_second.
    // Indices held elsewhere stay valid. A second delete finds the slot empty, returns 0 and
    // leaves a message.
    EXPECT_EQ(Call("timeline_delete", nullptr, nullptr, {0}), 1);
    EXPECT_EQ(g_pErrorLast, nullptr);
    EXPECT_EQ(Call("timeline_exists", nullptr, nullptr, {0}), 0);
    EXPECT_EQ(CallName("timeline_name", 1), "tl_second");
    EXPECT_EQ(Call("timeline_delete", nullptr, nullptr, {0}), 0);
    ASSERT_NE(g_pErrorLast, nullptr);
    EXPECT_NE(std::string(g_pErrorLast).find("Trying to delete non-existing timeline."), std::string::npos);
}

TEST_F(TimelineFunctions, MomentClearAndTheDeprecatedAdd)
{
    // The second argument is a step, not a position: no moment sits at step 7, so both remain,
    // while step 5 matches one and leaves the moment at 10.
    Call("timeline_moment_clear", nullptr, nullptr, {1, 7});
    EXPECT_EQ(TimeLine_MomentCount(1), 2);
    Call("timeline_moment_clear", nullptr, nullptr, {1, 5});
    EXPECT_EQ(TimeLine_MomentCount(1), 1);
    Call("timeline_moment_clear", nullptr, nullptr, {9, 5});  // no timeline: nothing
    // Collects console output from here on, so the text must be exactly the one notice. The
    // timeline keeps its two moments, as the deprecated call adds nothing.
    RecordingConsole console;
    EXPECT_EQ(Call("timeline_moment_add", nullptr, nullptr, {0, 3, 0}), 0);
    EXPECT_EQ(console.text, "timeline_moment_add :: deprecated function\n");
    EXPECT_EQ(TimeLine_MomentCount(0), 2);
}
}  // namespace
