// The achievement post queue with its cache file and state machine, and the
// service built-ins that answer fixed values on this platform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "TestSupport.h"
#include "builtins/Builtins.h"
#include "builtins/Zudo_PostQueue.h"
#include "core/File/LoadSave.h"
#include "core/Http/Http.h"

using namespace mathtest;

namespace
{
// Writes the lowest byte first, whatever the byte order of the machine: 7 becomes the bytes 7, 0,
// 0, 0.
std::string U32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The layout of one record in the cache file: a four-byte kind, the text with its ending zero,
// then a four-byte value. A one-letter text therefore takes 4 + 1 + 1 + 4 = 10 bytes.
std::string Record(uint32_t kind, const std::string& text, uint32_t value)
{
    return U32(kind) + text + std::string(1, '\0') + U32(value);
}

// Gives each test an empty queue, no back end and a save directory of its own. All three are
// global settings, so TearDown resets them too and no test sees another's entries or cache file.
class PostQueue : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        Zudo_PostQueue_Clear();
        Zudo_PostQueue_SetBackend(nullptr);
        LoadSave_SetSaveDirectory(m_Dir.Path().c_str());
    }
    void TearDown() override
    {
        Zudo_PostQueue_SetBackend(nullptr);
        Zudo_PostQueue_Clear();
        LoadSave_SetSaveDirectory(nullptr);
        GroupTest::TearDown();
    }
    std::string CachePath() { return m_Dir / "playerachievementcache.dat"; }
    testsupport::TempDir m_Dir;
};

TEST_F(PostQueue, ThreeRecordsOutliveStartAndQuitByteForByte)
{
    // The second value is the bit pattern of the float 1.0, the text beside it has letters of more
    // than one byte, and the third text is empty. All of them must come back unchanged.
    const std::string bytes = Record(1, "level", 7) + Record(2, "zażółć", 0x3F800000u) + Record(5, "", 9);
    testsupport::WriteFile(CachePath(), bytes);
    Zudo_ReadAchievementCache();
    ASSERT_EQ(Zudo_PostQueue_Count(), 3);
    int32_t kind;
    const char* text;
    uint32_t value;
    // Entries count from 0, so this is the second record. Its text is received as a pointer and
    // not as a copy.
    ASSERT_TRUE(Zudo_PostQueue_Entry(1, &kind, &text, &value));
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(text, "zażółć");
    EXPECT_EQ(value, 0x3F800000u);
    Zudo_PostQueue_Tick();  // no services: nothing is sent or dropped
    EXPECT_EQ(Zudo_PostQueue_Count(), 3);
    // Shutdown is what writes the queue back to the cache file. The comparison byte for byte also
    // fixes the order of the records.
    Zudo_Services_Shutdown();
    EXPECT_EQ(testsupport::ReadFile(CachePath()), bytes);
}

TEST_F(PostQueue, ACutLastRecordIsDroppedAndTheRestKept)
{
    // The second record is 10 bytes long and is cut to 7: the kind, the letter, the zero and only
    // one byte of the value. The reader has to notice that the value is incomplete.
    testsupport::WriteFile(CachePath(), Record(1, "a", 1) + Record(4, "b", 2).substr(0, 7));
    Zudo_ReadAchievementCache();
    EXPECT_EQ(Zudo_PostQueue_Count(), 1);
    EXPECT_EQ(testsupport::ReadFile(CachePath()), Record(1, "a", 1));  // written once after the read
}

TEST_F(PostQueue, AddsPastTheLimitAreRefused)
{
    // The condition is <=, so this makes one add more than ZUDO_POST_QUEUE_LIMIT. The queue stops
    // at 2049 entries, and the add after the loop is ignored without changing the count.
    for (int32_t i = 0; i <= ZUDO_POST_QUEUE_LIMIT; ++i)
        Zudo_PostQueue_Add(1, "x", static_cast<uint32_t>(i));
    EXPECT_EQ(Zudo_PostQueue_Count(), 2049);
    Zudo_PostQueue_Add(1, "y", 0);
    EXPECT_EQ(Zudo_PostQueue_Count(), 2049);
}

// A global, because the back end is a plain function pointer and has no other way to reach the
// test. The test clears it before use.
std::vector<std::string> g_Sent;
void RecordSend(int32_t kind, const char* text, int32_t, float)
{
    g_Sent.push_back(std::to_string(kind) + ":" + text);
}
// Holds the one function the queue calls to send an entry. It only notes the kind and text; the
// outcome is given separately through Zudo_PostQueue_Report.
const SZudoPostBackend kBackend = {RecordSend};

// Success removes; failure moves the entry behind the others and rests 600
// steps; an unknown kind is dropped when its turn comes.
TEST_F(PostQueue, StateMachineOnAFakeBackEnd)
{
    g_Sent.clear();
    Zudo_PostQueue_SetBackend(&kBackend);
    Zudo_PostQueue_Add(1, "first", 1);
    Zudo_PostQueue_Add(7, "odd", 0);
    Zudo_PostQueue_Add(2, "third", 0);
    // Sends the first entry and leaves the queue in state 1, where it waits for a report.
    Zudo_PostQueue_Tick();
    EXPECT_EQ(Zudo_PostQueue_State(), 1);
    // After a failure the next tick puts the queue in state 4, its rest. The order is now odd,
    // third, first, so the failed entry is found at index 2.
    Zudo_PostQueue_Report(false);
    Zudo_PostQueue_Tick();
    EXPECT_EQ(Zudo_PostQueue_State(), 4);
    int32_t kind;
    const char* text;
    uint32_t value;
    ASSERT_TRUE(Zudo_PostQueue_Entry(2, &kind, &text, &value));
    EXPECT_STREQ(text, "first");
    // The rest lasts through all of these ticks; only the one after them brings the queue back to
    // state 0, ready for the next entry.
    for (int32_t i = 0; i < ZUDO_POST_RETRY_STEPS; ++i)
        Zudo_PostQueue_Tick();
    EXPECT_EQ(Zudo_PostQueue_State(), 4);
    Zudo_PostQueue_Tick();
    EXPECT_EQ(Zudo_PostQueue_State(), 0);
    Zudo_PostQueue_Tick();  // the odd kind is dropped
    EXPECT_EQ(Zudo_PostQueue_Count(), 2);
    // Makes ZUDO_POST_RETRY_STEPS + 2 ticks, enough for the queue to reach third and send it. It's
    // sent once only, although many ticks may pass before the report.
    for (int32_t i = 0; i <= ZUDO_POST_RETRY_STEPS + 1; ++i)
        Zudo_PostQueue_Tick();
    Zudo_PostQueue_Report(true);
    // The success takes third out on this tick and leaves only first. The record of sends shows no
    // 7:odd, so the unknown kind was dropped without reaching the back end.
    Zudo_PostQueue_Tick();
    EXPECT_EQ(Zudo_PostQueue_Count(), 1);
    EXPECT_EQ(g_Sent, (std::vector<std::string>{"1:first", "2:third"}));
}

using ServiceStubs = GroupTest;

TEST_F(ServiceStubs, ChecksResultsAndReports)
{
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        const char* text;  // a text result, or null for a real
        double real;
        const char* error;
    };
    // An empty error means that the call must not report anything. A slot of 4.9 is accepted by
    // ads_disable, as a cut to 4 would allow, while ads_move refuses 5.
    const Case cases[] = {
        {"achievement_available", {}, nullptr, 0, ""},
        {"achievement_post", {5, 1}, nullptr, 0, "Illegal argument type"},
        {"achievement_post", {"a"}, nullptr, 0, "Illegal argument count"},
        {"Zudo_PostScore", {"board", 10}, nullptr, 0, ""},
        {"achievement_map_leaderboard", {"a", "b"}, nullptr, 0, ""},
        {"achievement_map_leaderboard", {"a"}, nullptr, 0, "Illegal argument count"},
        {"ads_move", {0, 0, 5}, nullptr, 0, "Illegal advertising slot number"},
        {"ads_disable", {4.9}, nullptr, 0, ""},
        {"ads_disable", {"x"}, nullptr, 0, "Illegal argument type"},
        {"Zudo_DisableAds", {}, nullptr, 0, ""},
        {"shop_leave_rating", {"a", "b", "c", 1}, nullptr, 0, "Illegal argument type"},
        {"facebook_status", {}, "IDLE", 0, ""},
        {"facebook_user_id", {}, "", 0, ""},
        {"facebook_login", {}, nullptr, 0, "Illegal argument count"},
        {"openfeint_accept_challenge", {}, "", 0, ""},
        {"Zudo_SelectPicture", {}, nullptr, -1, ""},
        {"device_get_tilt_x", {}, nullptr, 0, ""},
        {"pellimarIsLoaded", {}, "", 0, ""},
        {"analytics_event", {"e"}, "", 0, ""},
        {"analytics_event_ext", {"e", "k", 1, "odd"}, "", 0, ""},
        {"cloud_string_save", {1, "d"}, nullptr, 0, "Illegal argument type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Result r = CallArgs(c.name, c.args);
        // A row with a text compares the kind as well, because an empty text alone would not show
        // that a text and not a number came back. Its real column is not looked at.
        if (c.text)
        {
            EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_STRING));
            EXPECT_EQ(r.text, c.text);
        }
        else
            EXPECT_EQ(r.real, c.real);
        EXPECT_EQ(TakeErrorMessage(), c.error);
    }
}

// Each cloud call takes an id of its own: the next HTTP request gets another.
TEST_F(ServiceStubs, CloudCallsTakeFreshRequestIds)
{
    // Http_NextId only looks at the next id and does not use it up: if it says 5, the two cloud
    // calls get 5 and 6, and it says 7 afterwards.
    const int32_t next = Http_NextId();
    EXPECT_EQ(CallArgs("cloud_string_save", {"text", "d"}).real, next);
    EXPECT_EQ(CallArgs("cloud_synchronise", {}).real, next + 1);
    EXPECT_EQ(Http_NextId(), next + 2);
}

TEST_F(ServiceStubs, PhoneTilesAndEventsWriteTheirLines)
{
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        const char* line;
    };
    // Good arguments give the line about the platform, and bad ones a line with the expected form.
    // The index of the wide content must be a number, so the text i is refused.
    const Case cases[] = {
        {"winphone_tile_title", {"t"}, "Windows Phone functionality not supported on this platform\n"},
        {"winphone_tile_title", {5}, "incorrect arguments to winphone_tile_title( title )\n"},
        {"winphone_tile_background_color", {"red"}, "incorrect arguments to winphone_tile_background_color( color )\n"},
        {"winphone_tile_wide_content", {"c", "i"}, "incorrect arguments to winphone_tile_wide_content( content, index )\n"},
        {"winphone_tile_cycle_images", {"a", 1, "b"}, "Windows Phone functionality not supported on this platform\n"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row because the whole console text is compared, not just its end.
        console.text.clear();
        EXPECT_EQ(CallArgs(c.name, c.args).real, 0);
        EXPECT_EQ(console.text, c.line) << c.name;
    }
    // With no arguments at all, the call raises a script error instead of writing a usage line.
    // The reset makes sure that the message read next belongs to this call.
    Code_Error_Reset();
    CallArgs("winphone_tile_cycle_images", {});
    EXPECT_EQ(TakeErrorMessage(), "Illegal argument count");
}
}  // namespace
