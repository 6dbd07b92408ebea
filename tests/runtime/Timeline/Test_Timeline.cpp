// Timelines read from TMLN: the moment searches the timeline pass relies
// on, clearing and deleting, broken chunks refused, and a running game
// whose moments fire at their steps, once and looping.
#include <cstring>
#include <string>

#include "../Test_RunGame.h"
#include "runtime/Timeline/Timeline.h"

namespace
{
using namespace rungame;

// Builds timelines in an in-memory game, writes that game as a container and loads its TMLN chunk
// into the global timeline table, which the tests then query. AddTimeline changes only m_Game;
// nothing reaches the table until LoadTimelines runs. RunningTimelines adds an object, a room and
// handlers on top, starts the game and collects the moments that fire in m_Fired. The table is
// shared by the whole process, so it is freed after each test.
class Timelines : public RunGame
{
protected:
    void TearDown() override
    {
        TimeLine_Free();
        RunGame::TearDown();
    }

    // Returns the position in m_Game, which is also the table index after loading. Times are
    // stored as given, without sorting, and code selects the handler that each moment runs.
    int32_t AddTimeline(const std::string& name, std::vector<int32_t> times, int32_t code = 0)
    {
        gamedata::Timeline t;
        t.name = name;
        for (int32_t time : times)
            t.moments.push_back(gamedata::Moment{time, gamedata::Event{time, code, std::nullopt}});
        m_Game.timelines.push_back(t);
        return static_cast<int32_t>(m_Game.timelines.size() - 1);
    }

    // Reads the TMLN chunk of the written game; false with the reader's error.
    bool LoadTimelines(std::string* error = nullptr, bool write = true)
    {
        // Passing write as false keeps m_Bytes as the caller left it; writing the game again would
        // undo a patched byte.
        if (write)
            m_Bytes = gamedata::WriteContainer(m_Game);
        SGameDataChunk chunks[64];
        std::string walk;
        // The array takes up to 64 chunks. On a failed walk the loop below has nothing to visit
        // and the function returns false.
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &walk);
        EXPECT_GT(n, 0) << walk;
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        for (int i = 0; i < n; ++i)
            if (std::string(chunks[i].name) == "TMLN")
            {
                bool ok = TimeLine_Load(view, chunks[i].body, chunks[i].size);
                // The message is copied out here because the view that holds it ends with this
                // function.
                if (error)
                    *error = view.Error();
                return ok;
            }
        // Without a TMLN chunk the answer is also false, but error stays untouched.
        return false;
    }
};

// FindMomentAtOrAfter gives the first index whose time is not below the step, or the count when
// there is none. FindMomentBefore gives the last index whose time is not above it, or -1. With
// moments at 5 and 10, step 5 gives 0 and 0, step 5.5 gives 1 and 0, and step 11 gives 2 and 1.
TEST_F(Timelines, MomentSearches)
{
    AddTimeline("tl_five", {5, 10});
    ASSERT_TRUE(LoadTimelines());
    CTimeLine* t = TimeLine_Data(0);
    ASSERT_NE(t, nullptr);
    struct
    {
        double t;
        int32_t atOrAfter, before;
    } cases[] = {{0, 0, -1}, {4, 0, -1}, {5, 0, 0}, {5.5, 1, 0}, {9.9, 1, 0}, {10, 1, 1}, {11, 2, 1}};
    for (auto& c : cases)
    {
        EXPECT_EQ(t->FindMomentAtOrAfter(c.t), c.atOrAfter) << c.t;
        EXPECT_EQ(t->FindMomentBefore(c.t), c.before) << c.t;
    }
    EXPECT_EQ(t->GetTime(1), 10);
    // An index past the end reads as time 0, which a real moment can have too, so callers must
    // check the count first.
    EXPECT_EQ(t->GetTime(2), 0);
    EXPECT_EQ(t->GetEvent(-1), nullptr);
}

TEST_F(Timelines, AnEmptyTimelineFindsNothing)
{
    AddTimeline("tl_empty", {});
    ASSERT_TRUE(LoadTimelines());
    CTimeLine* t = TimeLine_Data(0);
    ASSERT_NE(t, nullptr);
    // The 0 here equals the count, so it means "none" and not the first moment.
    EXPECT_EQ(t->FindMomentAtOrAfter(3), 0);
    EXPECT_EQ(t->FindMomentBefore(3), -1);
    t->ClearMoment(3);
    EXPECT_EQ(TimeLine_MomentCount(0), 0);
}

TEST_F(Timelines, ClearMomentRemovesOnlyAnExactStep)
{
    AddTimeline("tl", {5, 10});
    ASSERT_TRUE(LoadTimelines());
    CTimeLine* t = TimeLine_Data(0);
    // Step 7 lies between the moments and 11 after the last; the at-or-after search would give
    // index 1 and index 2 for them, yet neither call may remove anything.
    t->ClearMoment(7);
    t->ClearMoment(11);
    EXPECT_EQ(t->GetCount(), 2);
    t->ClearMoment(5);
    ASSERT_EQ(t->GetCount(), 1);
    // The moment at 10 has moved down to index 0.
    EXPECT_EQ(t->GetTime(0), 10);
    t->ClearMoment(10);
    EXPECT_EQ(t->GetCount(), 0);
}

TEST_F(Timelines, TheTableByIndexAndName)
{
    AddTimeline("tl_a", {1});
    // An empty slot: it counts towards TimeLine_Number but does not exist.
    m_Game.timelines.push_back(std::nullopt);
    AddTimeline("tl_c", {2});
    ASSERT_TRUE(LoadTimelines());
    EXPECT_EQ(TimeLine_Number(), 3);
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_Name(2), "tl_c");
    // Below the table, the empty slot, just past the end and far past it.
    for (int32_t bad : {-1, 1, 3, 99})
        EXPECT_STREQ(TimeLine_Name(bad), "<undefined>") << bad;
    EXPECT_EQ(TimeLine_Find("tl_c"), 2);
    EXPECT_EQ(TimeLine_Find("TL_C"), -1);
    // Not 3, the next free index.
    EXPECT_EQ(TimeLine_Add(), -1);

    // Deleting empties the slot; the later timeline keeps its index.
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_EQ(TimeLine_Find("tl_a"), -1);
    EXPECT_EQ(TimeLine_Find("tl_c"), 2);
    // A missing timeline counts -1 moments, while one that exists without moments counts 0.
    EXPECT_EQ(TimeLine_MomentCount(0), -1);
    EXPECT_EQ(TimeLine_MomentTime(2, 0), 2);
}

TEST_F(Timelines, BrokenChunksAreRefused)
{
    // The two times serve as landmarks in the written bytes. From the first one, -4 reaches the
    // moment count and +4 the position of its event, so one table can damage each of these fields.
    struct
    {
        const char* what;
        int32_t word;     // the first word with this value is replaced
        int32_t offset;   // from that word, in bytes
        int32_t value;
        const char* error;
    } cases[] = {
        {"descending", 700002, 0, 700000, "does not come after"},
        {"repeated", 700002, 0, 700001, "does not come after"},
        {"count past the data", 700001, -4, 0x7FFFFFF0, "runs past the data"},
        {"negative count", 700001, -4, -1, "runs past the data"},
        {"event outside the data", 700001, 4, 0x7FFFFFF0, "outside the data"},
    };
    for (auto& c : cases)
    {
        m_Game.timelines.clear();
        AddTimeline("tl_broken", {700001, 700002});
        m_Bytes = gamedata::WriteContainer(m_Game);
        bool patched = false;
        // Starting at 4 keeps an offset of -4 inside the buffer, and the bound of i + 8 does the
        // same for +4. The search moves byte by byte and patches only the first match.
        for (size_t i = 4; i + 8 <= m_Bytes.size() && !patched; ++i)
            if (std::memcmp(&m_Bytes[i], &c.word, 4) == 0)
            {
                std::memcpy(&m_Bytes[i + c.offset], &c.value, 4);
                patched = true;
            }
        ASSERT_TRUE(patched) << c.what;
        std::string error;
        EXPECT_FALSE(LoadTimelines(&error, false)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // A refused chunk leaves no partly filled table behind, even when its first moment was
        // good.
        EXPECT_EQ(TimeLine_Number(), 0) << c.what;
    }
}

// Moments at 0, 10 and 20 log the step they ran in.
class RunningTimelines : public Timelines
{
protected:
    // Handlers and timeline must be in place before LoadTimelines writes the game, and the table
    // must be filled before Start. A failed ASSERT leaves only Play, not the test that called it.
    void Play(bool loop, int frames)
    {
        int32_t clock = AddObject("Clock");
        On(clock, ev_create, 0, [loop](CInstance* self, CInstance*) {
            // Always timeline 0, so a timeline added before Play takes the place of tl_clock here.
            self->timeline_index = 0;
            self->timeline_running = true;
            self->timeline_loop = loop;
        });
        g_Handlers[kMomentCode] = [this](CInstance*, CInstance*) {
            // Logged as moment@step: "10@10" is the moment at 10 run in step 10.
            m_Fired.push_back(std::to_string(Event_CurrentNumber()) + "@" + std::to_string(g_RunState.stepCounter));
            EXPECT_EQ(Event_CurrentType(), EVENT_TIMELINE_MOMENT);
        };
        AddTimeline("tl_clock", {0, 10, 20}, kMomentCode);
        Place(AddRoom("rm"), clock, 0, 0, 100001);
        ASSERT_TRUE(LoadTimelines());
        Start();
        Frames(frames);
    }

    // The last handler slot; AddTimeline stores it as the code of each moment, which leads the
    // event to the handler set above.
    static constexpr int kMomentCode = kCodeCount - 1;
    std::vector<std::string> m_Fired;
};

TEST_F(RunningTimelines, MomentsFireOnceAtTheirSteps)
{
    // Steps 0 to 44, so 24 steps follow the last moment and would show a repeat.
    Play(false, 45);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"0@0", "10@10", "20@20"}));
}

// A moment runs as the timeline's event: event_type 100000, its time as the
// number, the timeline as the object, and no dispatch depth of its own; a
// moment or timeline that is not there runs nothing.
TEST_F(RunningTimelines, AMomentRunsAsTheTimelinesEventWithoutDepth)
{
    AddTimeline("tl_first", {});
    Play(false, 1);  // tl_clock is timeline 1; the clock runs the empty one
    CInstance* clock = Instance_Find(100001);
    ASSERT_NE(clock, nullptr);
    // Depth starts at -1 so that the expected 0 can only come from the handler.
    int32_t runs = 0, seenType = 0, seenNumber = 0, seenObject = 0, seenDepth = -1;
    // Replaces the handler from Play and captures this test's locals by reference, so it must not
    // run after the test.
    g_Handlers[kMomentCode] = [&](CInstance*, CInstance*) {
        ++runs;
        seenType = Event_CurrentType();
        seenNumber = Event_CurrentNumber();
        seenObject = Event_CurrentObject();
        seenDepth = Event_DispatchDepth();
    };
    // The last argument is the moment's index, not its time: index 1 of tl_clock is the moment at
    // 10.
    PerformTimelineMoment(clock, clock, 1, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seenType, EVENT_TIMELINE_MOMENT);
    EXPECT_EQ(seenNumber, 10);
    EXPECT_EQ(seenObject, 1);
    EXPECT_EQ(seenDepth, 0);
    EXPECT_EQ(Event_CurrentType(), 0);
    // Index 3 is one past the three moments, timeline 0 is empty, and timeline 7 does not exist.
    PerformTimelineMoment(clock, clock, 1, 3);
    PerformTimelineMoment(clock, clock, 0, 0);
    PerformTimelineMoment(clock, clock, 7, 0);
    EXPECT_EQ(runs, 1);
}

// The moment at 20 still runs in step 20 and the one at 0 follows in step 21, so a round takes 21
// steps: 0, 21, 42. The next moment would be due at step 52, after the 45 frames.
TEST_F(RunningTimelines, ALoopingTimelineStartsOverAfterTheLastMoment)
{
    Play(true, 45);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"0@0", "10@10", "20@20", "0@21", "10@31", "20@41", "0@42"}));
}
}  // namespace
