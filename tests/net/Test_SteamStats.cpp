// Steam stats, achievements and leaderboards on the in-memory library; score
// downloads complete as asynchronous event 69.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "SteamTestSupport.h"

namespace
{
using steamtest::Events;
using steamtest::SEvent;
using steamtest::SteamFixture;

// Calls reach the fake library at once or during a step, and its answers come back in a following
// Step(). The number of steps in a test is therefore part of what it checks.
class SteamStats : public SteamFixture
{
protected:
    // Values a test wants in place from the start are put into the fake before this call. The last
    // Lines() throws away the start-up text, so later comparisons see only what the test itself
    // caused.
    void StartReady()
    {
        Start();
        fake.ReceiveStats();
        Step();
        ASSERT_EQ(Steam_StatsReady(), 1);
        Lines();
    }
    // Finds the completion event by the id that the download call returned, so the order of events
    // does not matter. Null when no event carries the id.
    const SEvent* EventOf(double id)
    {
        for (const SEvent& e : Events())
            if (e.reals.count("id") && e.reals.at("id") == id)
                return &e;
        return nullptr;
    }
    // Entry i gets user id 1000 + i, rank i + 1 and score 500 - i; the expected scores and names
    // below rest on this.
    void AddEntries(const std::string& board, int32_t count)
    {
        // Board() returns a handle that counts from 1, hence the minus one for the index.
        auto& entries = fake.boards[static_cast<size_t>(fake.Board(board) - 1)].entries;
        for (int32_t i = 0; i < count; ++i)
            entries.push_back(SSteamLeaderboardEntry{static_cast<uint64_t>(1000 + i), i + 1, 500 - i, 0, 0});
    }
};

TEST_F(SteamStats, NothingChangesBeforeTheStatsArrive)
{
    Start();
    Lines();
    // The fake already holds real values here, so the zeros read below come from the missing stats
    // and not from an empty library.
    fake.ints["kills"] = 3;
    fake.floats["speed"] = 1.5f;
    fake.achievements["WIN"] = true;
    EXPECT_EQ(Steam_StatsReady(), 0);
    EXPECT_EQ(Steam_SetStatInt("kills", 4), 0);
    EXPECT_EQ(Steam_SetStatFloat("speed", 2), 0);
    EXPECT_EQ(Steam_SetAchievement("WIN"), 0);
    EXPECT_EQ(Steam_GetStatInt("kills"), 0);
    EXPECT_EQ(Steam_GetAchievement("WIN"), 0);
    EXPECT_EQ(Steam_ResetAllStats(), 0);
    Step();
    EXPECT_EQ(fake.Count("store"), 0) << "not dirty";
    // The refused set to 4 did not get through to the library.
    EXPECT_EQ(fake.ints["kills"], 3);

    // Stats of another game are not ours; a failed request says so.
    fake.ReceiveStats(STEAM_RESULT_OK, 999);
    // Both answers wait for the same step. The one for game 999 leaves no line at all, while
    // result 3 is printed with its number.
    fake.ReceiveStats(3);
    Step();
    EXPECT_EQ(Steam_StatsReady(), 0);
    fake.ReceiveStats();
    Step();
    EXPECT_EQ(Steam_StatsReady(), 1);
    EXPECT_EQ(Lines(), "RequestStats - failed: 3\nReceived stats and achievements from Steam\n");
}

TEST_F(SteamStats, ChangesAreStoredEachStepUntilAccepted)
{
    // The fake knows only the stats named here; a name it does not hold reads as 0 and cannot be
    // set.
    fake.ints["kills"] = 3;
    fake.floats["speed"] = 1.5f;
    fake.achievements["WIN"] = false;
    StartReady();
    EXPECT_EQ(Steam_GetStatInt("kills"), 3);
    EXPECT_EQ(Steam_GetStatFloat("speed"), 1.5);
    EXPECT_EQ(Steam_GetStatAvgRate("speed"), 1.5);
    EXPECT_EQ(Steam_GetAchievement("WIN"), 0);
    EXPECT_EQ(Steam_GetStatInt("missing"), 0);
    EXPECT_EQ(Steam_SetStatInt("missing", 1), 0);
    Step();
    EXPECT_EQ(fake.Count("store"), 0) << "a refused change marks nothing";

    EXPECT_EQ(Steam_SetStatInt("kills", 7), 1);
    // The double 0.1 is narrowed to float on its way in, so the stored value equals 0.1f and not
    // 0.1.
    EXPECT_EQ(Steam_SetStatFloat("speed", 0.1), 1);
    EXPECT_EQ(fake.floats["speed"], 0.1f);
    // An average rate is given as a count and a length: 10 over 4 leaves 2.5 in the fake.
    EXPECT_EQ(Steam_SetStatAvgRate("speed", 10, 4), 1);
    EXPECT_EQ(fake.floats["speed"], 2.5f);
    EXPECT_EQ(Steam_SetAchievement("WIN"), 1);
    EXPECT_EQ(Steam_GetAchievement("WIN"), 1);
    // The first step's store is refused and the changes stay pending, the second step's is
    // accepted, and the third has nothing left to send: two calls in three steps.
    fake.storeRefusals = 1;
    Step();
    Step();
    Step();
    EXPECT_EQ(fake.Count("store"), 2) << "refused once, asked again, then clean";
    EXPECT_EQ(Lines(), "StoreStats called\nStoreStats called\n");

    // Clearing an achievement is a change as well. It leaves the stats waiting for a store, which
    // shows up as the last line of the text compared below.
    EXPECT_EQ(Steam_ClearAchievement("WIN"), 1);
    EXPECT_EQ(fake.achievements["WIN"], false);
    EXPECT_EQ(Steam_ResetAllStatsAchievements(), 1);
    EXPECT_EQ(fake.Count("reset all 1"), 1);
    fake.userStats = false;
    EXPECT_EQ(Steam_ResetAllStats(), 0);

    // Four answers are queued but only three give a line: 1 is success, 8 a failed validation and
    // 2 any other error. The answer for game 12345 is passed over.
    fake.StatsStored(1);
    fake.StatsStored(8);
    fake.StatsStored(2);
    fake.StatsStored(1, 12345);  // another game's
    UserAchievementStored_t stored{};
    // The zeroed record would name game 0, so the id is filled in by hand before the record is
    // posted.
    stored.gameId = 480;
    fake.PostCallback(UserAchievementStored_t::kId, &stored, sizeof stored);
    Step();
    // The library's answers come first in a step, then the store of the changes.
    EXPECT_EQ(Lines(),
              "StoreStats - success\nStoreStats - some failed to validate\n"
              "Error storing stats\nachievement store SUCCESS\nStoreStats called\n");
}

TEST_F(SteamStats, LoggedOffUsersAndLongNamesAreRefused)
{
    StartReady();
    // Taken before the refused calls, so that the comparison further down covers both the
    // logged-off and the long-name cases.
    size_t calls = fake.calls.size();
    fake.loggedOn = false;
    EXPECT_EQ(Steam_CreateLeaderboard("b", 1, 1), 0);
    EXPECT_EQ(Steam_UploadScore("b", 1), 0);
    // Downloads refuse with -1 where the other calls use 0, because a download id may itself be 0.
    EXPECT_EQ(Steam_DownloadScores("b", 1, 10), -1);
    EXPECT_EQ(Steam_DownloadScoresAroundUser("b", -1, 1), -1);
    EXPECT_EQ(Steam_DownloadFriendsScores("b"), -1);
    EXPECT_EQ(Lines(),
              "Create leaderboard failed: must be logged on\nUpload score failed: must be logged on\n"
              "Download scores failed: must be logged on\nDownload scores failed: must be logged on\n"
              "Download scores failed: must be logged on\n");
    // Logged on again, so that only the length of the name can be the reason for the next
    // refusals.
    fake.loggedOn = true;

    // The limit lies between these two: 127 characters are accepted, 128 are not.
    std::string longest(127, 'n');
    std::string tooLong(128, 'n');
    EXPECT_EQ(Steam_UploadScore(tooLong.c_str(), 1), 0);
    EXPECT_EQ(Steam_CreateLeaderboard(tooLong.c_str(), 1, 1), 0);
    EXPECT_EQ(Steam_DownloadScores(tooLong.c_str(), 1, 2), -1);
    EXPECT_EQ(Lines(), "Leaderboard name too long: " + tooLong + "\nLeaderboard name too long: " + tooLong +
                           "\nLeaderboard name too long: " + tooLong + "\n");
    // Has to come before the accepted upload, which adds a find to the calls.
    EXPECT_EQ(fake.calls.size(), calls) << "nothing reached the library";
    EXPECT_EQ(Steam_UploadScore(longest.c_str(), 1), 1);
    EXPECT_EQ(fake.calls.back(), "find " + longest);
    EXPECT_EQ(Http_RequestCount(), 0);
}

TEST_F(SteamStats, QueuedUploadsAreSentNewestFirstOnceTheBoardIsFound)
{
    fake.Board("Scores");
    StartReady();
    // The board is not known yet, so both scores wait in its queue and share one find.
    EXPECT_EQ(Steam_UploadScore("Scores", 10), 1);
    EXPECT_EQ(Steam_UploadScore("Scores", 20), 1);
    EXPECT_EQ(fake.Count("find Scores"), 1) << "one find while it runs";
    Step();
    EXPECT_EQ(fake.Count("upload"), 2);
    // The step that finds the board empties the queue from its newest end, so 20 goes out before
    // 10. The results arrive one step later, in the order of sending.
    EXPECT_EQ(fake.calls[fake.calls.size() - 2], "upload Scores 20");
    EXPECT_EQ(fake.calls.back(), "upload Scores 10");
    Step();
    EXPECT_EQ(Lines(),
              "found leaderboard: Scores\nSending queued LB post: Scores, 20 \n"
              "Sending queued LB post: Scores, 10 \nuploaded score 20 to lb Scores\n"
              "uploaded score 10 to lb Scores\n");
    // Known now: the next upload goes at once.
    EXPECT_EQ(Steam_UploadScore("Scores", 30), 1);
    // No step lies between the upload and this check, so the score cannot have been queued.
    EXPECT_EQ(fake.calls.back(), "upload Scores 30");
}

TEST_F(SteamStats, FailedUploadsAreRetriedThenGivenUp)
{
    fake.Board("B");
    StartReady();
    Steam_UploadScore("B", 5);
    // The first score is only here to make the board known; 6 is then sent directly and meets both
    // failures set below.
    Step();  // found, sent
    fake.uploadIoFailures = 1;
    fake.uploadFailures = 1;
    Steam_UploadScore("B", 6);
    for (int i = 0; i < 4; ++i) Step();
    // The first try ends in an IO error, the second in a failed result, and the third succeeds.
    EXPECT_EQ(fake.Count("upload B 6"), 3);
    std::string lines = Lines();
    EXPECT_NE(lines.find("IO Error uploading score 6 to \"B\"\nRetrying upload...\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Failed to upload score 6 to \"B\"\nRetrying upload...\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("uploaded score 6 to lb B\n"), std::string::npos) << lines;

    // Far more failures than there are tries, so only the retry limit can end this upload.
    fake.uploadFailures = 100;
    Steam_UploadScore("B", 7);
    for (int i = 0; i < 10; ++i) Step();
    // The first try is not counted as a retry. The message speaks of 4 tries, so STEAM_RETRIES is
    // 3.
    EXPECT_EQ(fake.Count("upload B 7"), 1 + STEAM_RETRIES);
    // Nothing is left waiting in the library: giving up really ends the chain of retries.
    EXPECT_EQ(fake.PendingResults(), 0u);
    lines = Lines();
    EXPECT_NE(lines.find("Gave up uploading score 7 to \"B\" after 4 tries\n"), std::string::npos) << lines;
}

TEST_F(SteamStats, DownloadFromAnUnknownBoardEndsWithStatusMinusOne)
{
    StartReady();
    double id = Steam_DownloadScores("nowhere", 1, 10);
    EXPECT_GE(id, 0);
    // This second request joins the find that is already running, yet gets an id and an event of
    // its own.
    double again = Steam_DownloadFriendsScores("nowhere");
    EXPECT_EQ(again, id + 1);
    Step();
    ASSERT_EQ(Events().size(), 2u);
    for (double expected : {id, again})
    {
        const SEvent* e = EventOf(expected);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->subtype, 69);
        EXPECT_EQ(e->reals.at("status"), -1);
        // On failure the name and the entries are sent as the number 0 instead of text, which is
        // why the event has no texts.
        EXPECT_EQ(e->reals.at("lb_name"), 0);
        EXPECT_EQ(e->reals.at("num_entries"), 0);
        EXPECT_EQ(e->reals.at("entries"), 0);
        EXPECT_TRUE(e->texts.empty());
    }
    EXPECT_EQ(Lines(), "Failed to find leaderboard \"nowhere\"\n");
    // Dropped from the table: a later request looks again.
    Steam_UploadScore("nowhere", 1);
    // One find served both downloads; the upload caused the second.
    EXPECT_EQ(fake.Count("find nowhere"), 2);
}

TEST_F(SteamStats, DownloadsReportAtMostAHundredEntries)
{
    fake.Board("Empty");
    AddEntries("Many", 250);
    StartReady();
    double empty = Steam_DownloadScores("Empty", 1, 10);
    double many = Steam_DownloadScoresAroundUser("Many", -5, 300);
    Step();  // found; the downloads go out
    EXPECT_TRUE(Events().empty());
    // The range goes to the library as it was asked for. The limit of a hundred is applied only
    // when the results are reported.
    EXPECT_EQ(fake.Count("download Many 1 -5 300"), 1);
    Step();  // results arrive and complete
    ASSERT_EQ(Events().size(), 2u);

    const SEvent* e = EventOf(empty);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->reals.at("status"), 0);
    EXPECT_EQ(e->reals.at("num_entries"), 0);
    EXPECT_EQ(e->texts.at("lb_name"), "Empty");
    // An empty board is a success with an empty list, not an error, and the text is still complete
    // JSON.
    EXPECT_EQ(e->texts.at("entries"), "{\n\"entries\": [\n]}");

    e = EventOf(many);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->reals.at("num_entries"), 100);
    json_object* parsed = json_tokener_parse(e->texts.at("entries").c_str());
    ASSERT_NE(parsed, nullptr) << e->texts.at("entries");
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(parsed, "entries", &list));
    EXPECT_EQ(json_object_array_length(list), 100u);
    json_object* last = json_object_array_get_idx(list, 99);
    json_object* score = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(last, "score", &score));
    // Index 99 is the last entry reported, and its score is 500 - 99 = 401.
    EXPECT_EQ(json_object_get_int(score), 401);
    // Frees the whole parsed tree. The list, the entry and the score are borrowed from it, so this
    // comes after their last use.
    json_object_put(parsed);
    EXPECT_NE(Lines().find("got scores for lb:Many 100 entries\n"), std::string::npos);
}

TEST_F(SteamStats, EntryNamesAreEscaped)
{
    AddEntries("Names", 4);
    // The keys match the user ids that AddEntries gives out. The names cover a quote, a backslash,
    // control characters and a letter outside ASCII, which is passed on without an escape.
    fake.userNames = {{1000, "say \"hi\""}, {1001, "back\\slash"}, {1002, "two\nlines\x01"}, {1003, "Zoë"}};
    StartReady();
    double id = Steam_DownloadScores("Names", 1, 4);
    Step();
    Step();
    const SEvent* e = EventOf(id);
    ASSERT_NE(e, nullptr);
    // The exact text fixes the spacing too, and that a comma follows each entry except the last.
    EXPECT_EQ(e->texts.at("entries"),
              "{\n\"entries\": [\n"
              "{ \"name\":\"say \\\"hi\\\"\" , \"score\":500 , \"rank\":1 },\n"
              "{ \"name\":\"back\\\\slash\" , \"score\":499 , \"rank\":2 },\n"
              "{ \"name\":\"two\\nlines\\u0001\" , \"score\":498 , \"rank\":3 },\n"
              "{ \"name\":\"Zoë\" , \"score\":497 , \"rank\":4 }\n"
              "]}");
    json_object* parsed = json_tokener_parse(e->texts.at("entries").c_str());
    ASSERT_NE(parsed, nullptr);
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(parsed, "entries", &list));
    json_object* name = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json_object_array_get_idx(list, 2), "name", &name));
    // Parsing has to give back the name as it was before escaping, newline and control character
    // included.
    EXPECT_STREQ(json_object_get_string(name), "two\nlines\x01");
    json_object_put(parsed);
}

TEST_F(SteamStats, FindsAfterIOFailuresAreRetriedThenGivenUp)
{
    fake.Board("Flaky");
    fake.Board("Dead");
    StartReady();
    fake.findIoFailures = 2;
    double flaky = Steam_DownloadScores("Flaky", 1, 1);
    // Two steps bring the IO errors, the third finds the board and sends the download, and the
    // fourth brings the scores.
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_NE(EventOf(flaky), nullptr);
    EXPECT_EQ(EventOf(flaky)->reals.at("status"), 0);
    EXPECT_EQ(fake.Count("find Flaky"), 3);
    EXPECT_NE(Lines().find("IO Error finding leaderboard \"Flaky\" - retrying\n"), std::string::npos);

    fake.findIoFailures = 100;
    double dead = Steam_DownloadScores("Dead", 1, 1);
    // Waits on the same find as the download. When the find is given up, the score is dropped
    // without being sent.
    Steam_UploadScore("Dead", 3);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(fake.Count("find Dead"), 1 + STEAM_RETRIES);
    ASSERT_NE(EventOf(dead), nullptr);
    EXPECT_EQ(EventOf(dead)->reals.at("status"), -1);
    EXPECT_EQ(fake.Count("upload"), 0);
    EXPECT_NE(Lines().find("Gave up finding leaderboard \"Dead\" after 4 IO errors\n"), std::string::npos);
}

TEST_F(SteamStats, ADownloadIOFailureCompletesWithStatusMinusOne)
{
    fake.Board("B");
    StartReady();
    fake.downloadIoFailure = true;
    double id = Steam_DownloadScores("B", 1, 1);
    // The first step finds the board and sends the download; the second brings the failure.
    Step();
    Step();
    ASSERT_NE(EventOf(id), nullptr);
    EXPECT_EQ(EventOf(id)->reals.at("status"), -1);
    EXPECT_NE(Lines().find("Download leaderboard scores: IO Failure\n"), std::string::npos);
}

TEST_F(SteamStats, CreatedBoardsAndManyBoards)
{
    StartReady();
    EXPECT_EQ(Steam_CreateLeaderboard("New", 2, 3), 1);
    // Asked again while the first request still runs: it succeeds without a second call to the
    // library.
    EXPECT_EQ(Steam_CreateLeaderboard("New", 2, 3), 1);
    EXPECT_EQ(fake.Count("find or create New"), 1);
    EXPECT_EQ(fake.Count("sort 2 display 3"), 1);
    Step();
    EXPECT_EQ(Steam_CreateLeaderboard("New", 2, 3), 1);
    EXPECT_EQ(fake.Count("find or create New"), 1) << "found already";

    // No cap on the number of boards: the 40th is found like the first.
    std::vector<double> ids;
    // None of the finds is answered before the loop ends, so all 40 boards are waiting at the same
    // time.
    for (int i = 0; i < 40; ++i)
    {
        std::string name = "board" + std::to_string(i);
        fake.Board(name);
        ids.push_back(Steam_DownloadScores(name.c_str(), 1, 1));
    }
    Step();
    Step();
    for (double id : ids)
    {
        ASSERT_NE(EventOf(id), nullptr) << id;
        EXPECT_EQ(EventOf(id)->reals.at("status"), 0);
    }
    EXPECT_EQ(EventOf(ids.back())->texts.at("lb_name"), "board39");
}
}  // namespace
