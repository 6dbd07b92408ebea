// Stats and achievements, stored each step while changed, and leaderboards:
// a board is found once by name, and uploads and downloads wait in a queue
// until it is. Downloads complete as asynchronous event 69.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/Http/Http.h"
#include "net/Steam/Steam.h"
#include "net/Steam/Steam_Callbacks.h"
#include "net/Steam/Steam_Internal.h"

namespace
{
// Sets, reads and stores stats and achievements and moves leaderboard scores, with the shared
// state in g_Stats. Stat calls work once OnReceived has set ready; an accepted change sets dirty,
// and SteamUserStats_StoreStep stores the changes together. A score request goes out directly if
// its board is found, otherwise it waits in the queue while a CLeaderboardFindHandler looks the
// board up, and is then sent or dropped. A finished download marks its HTTP request complete, and
// Steam_LeaderboardDownloadComplete turns the buffer into an event map. The handler objects free
// themselves after their final result.
class UserStatCallbacks
{
private:
    // The application id has 32 bits and is widened with zeros, so a game id with any of its upper
    // 32 bits set does not match.
    bool OurGame(uint64_t gameId) { return gameId == static_cast<uint64_t>(Steam_Library().UtilsAppId()); }
    void OnStored(UserStatsStored_t* record);
    void OnAchievementStored(UserAchievementStored_t* record);
    void OnReceived(UserStatsReceived_t* record);

    // The three members register when the object is made and unregister when it is deleted, which
    // ties them to SteamUserStats_Start and SteamUserStats_End.
    CCallback<UserStatCallbacks, UserStatsStored_t> m_Stored{this, &UserStatCallbacks::OnStored};
    CCallback<UserStatCallbacks, UserAchievementStored_t> m_AchievementStored{this,
                                                                              &UserStatCallbacks::OnAchievementStored};
    CCallback<UserStatCallbacks, UserStatsReceived_t> m_Received{this, &UserStatCallbacks::OnReceived};
};

struct SBoard
{
    std::string name;
    // Counts only while found is true; until then it is 0.
    uint64_t handle = 0;
    bool found = false;
    // Set by FindOrCreateLeaderboard alone. A plain find leaves it false, so a create asked for in
    // the meantime still sends its own request.
    bool findRequested = false;
};

struct SQueuedRequest
{
    // An upload uses the name and score; a download uses the name, kind, range and requestId. The
    // fields that do not apply stay 0.
    std::string name;
    bool upload = false;
    int32_t kind = 0;
    int32_t score = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t requestId = 0;  // a download's request
};

// A download's request buffer: the board, then the entries the library writes.
struct SDownloadBuffer
{
    // The struct is laid over the request's raw data block by a cast, so it may hold plain data
    // only, no strings or vectors.
    uint64_t board;
    char name[STEAM_BOARD_NAME_SIZE];
    int32_t count;
    SSteamLeaderboardEntry entries[STEAM_MAX_DOWNLOADED];
};

struct SStatsState
{
    // False until stats have been received; before that, setters and getters return 0 without
    // passing the name to the library.
    bool ready = false;
    // Says that an accepted change has not yet been taken by StatsStore.
    bool dirty = false;
    UserStatCallbacks* callbacks = nullptr;
    std::vector<SBoard> boards;
    std::vector<SQueuedRequest> queue;  // newest first
    void Reset();
};
TLayerState<SStatsState> g_Stats(EStateLayer::Net, "steam stats");

// Reports to the log only: dirty follows the return value of StatsStore, not this later result.
void UserStatCallbacks::OnStored(UserStatsStored_t* record)
{
    if (!OurGame(record->gameId))
        return;
    if (record->result == STEAM_RESULT_OK)
        DebugConsole->Output("StoreStats - success\n");
    else if (record->result == 8)
        DebugConsole->Output("StoreStats - some failed to validate\n");
    else
        DebugConsole->Output("Error storing stats\n");
}

void UserStatCallbacks::OnAchievementStored(UserAchievementStored_t* record)
{
    if (OurGame(record->gameId))
        DebugConsole->Output("achievement store SUCCESS\n");
}

void UserStatCallbacks::OnReceived(UserStatsReceived_t* record)
{
    if (!OurGame(record->gameId))
        return;
    if (record->result == STEAM_RESULT_OK)
    {
        DebugConsole->Output("Received stats and achievements from Steam\n");
        g_Stats.ready = true;
    }
    else
        DebugConsole->Output("RequestStats - failed: %d\n", record->result);
}

double Truth(bool value)
{
    return value ? 1 : 0;
}

// ---- leaderboards ----
SBoard* FindBoard(const std::string& name)
{
    // The pointer returned holds only until boards grows or shrinks, since the vector may move its
    // elements.
    for (SBoard& board : g_Stats.boards)
        if (board.name == name)
            return &board;
    return nullptr;
}

const char* BoardName(uint64_t board)
{
    const char* name = Steam_Library().StatsBoardName(board);
    // Null becomes an empty string, so callers can pass the result straight to %s.
    return name ? name : "";
}

bool NameFits(const char* name)
{
    // The terminator needs a byte too, so a name of exactly STEAM_BOARD_NAME_SIZE characters is
    // refused.
    if (std::strlen(name) < STEAM_BOARD_NAME_SIZE)
        return true;
    DebugConsole->Output("Leaderboard name too long: %s\n", name);
    return false;
}

// Declared ahead because the find handler calls both, while sending in turn creates the handler
// types defined further down.
void SendQueuedRequests();
void DropBoard(const std::string& name);

// Looks up one board and settles its SBoard entry. The entry must exist before the handler is
// made, because OnFound searches for it; the handler keeps the name and not a pointer, as the
// entries may move while the call is out.
class CLeaderboardFindHandler final : public CSteamPending
{
public:
    CLeaderboardFindHandler(const std::string& name, bool create, int32_t sort, int32_t display)
        : m_Name(name), m_Create(create), m_Sort(sort), m_Display(display)
    {
        Ask();
    }

private:
    // Serves the first try and the retries, which is why the create flag, sort and display are
    // kept as members.
    void Ask()
    {
        ISteamLibrary& library = Steam_Library();
        uint64_t call = m_Create ? library.StatsFindOrCreateBoard(m_Name.c_str(), m_Sort, m_Display)
                                 : library.StatsFindBoard(m_Name.c_str());
        m_Result.Set(call, this, &CLeaderboardFindHandler::OnFound);
    }
    void OnFound(LeaderboardFindResult_t* record, bool ioFailure)
    {
        SBoard* board = FindBoard(m_Name);
        if (!board)
            DebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", m_Name.c_str());
        else if (ioFailure && m_Retries < STEAM_RETRIES)
        {
            DebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", m_Name.c_str());
            ++m_Retries;
            // Binds this object to a new call; the result object has already forgotten the
            // answered handle, so nothing is unregistered twice. The return skips the delete
            // below, as the object is in use again.
            Ask();
            return;
        }
        else if (ioFailure)
        {
            DebugConsole->Output("Gave up finding leaderboard \"%s\" after %d IO errors\n", m_Name.c_str(),
                                 m_Retries + 1);
            // DropBoard takes m_Name by reference, so it has to run before the object is deleted.
            DropBoard(m_Name);
        }
        else if (record->found == 0)
        {
            DebugConsole->Output("Failed to find leaderboard \"%s\"\n", m_Name.c_str());
            DropBoard(m_Name);
        }
        else
        {
            DebugConsole->Output("found leaderboard: %s\n", m_Name.c_str());
            // Handle and flag are set before the queue is sent, since SendQueuedRequests passes
            // over boards not marked found.
            board->handle = record->board;
            board->found = true;
            SendQueuedRequests();
        }
        delete this;
    }

    std::string m_Name;
    bool m_Create;
    int32_t m_Sort;
    int32_t m_Display;
    // Retries already made, one less than the tries. If STEAM_RETRIES were 3, the first three IO
    // errors would each ask again and the fourth would give up after 4 tries.
    int32_t m_Retries = 0;
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> m_Result;
};

class CLeaderboardUploadHandler final : public CSteamPending
{
public:
    // Sends on construction, so making the object is the whole request and the caller need not
    // keep the pointer.
    CLeaderboardUploadHandler(uint64_t board, int32_t score) : m_Board(board), m_Score(score) { Send(); }

private:
    void Send()
    {
        uint64_t call = Steam_Library().StatsUploadScore(m_Board, m_Score);
        m_Result.Set(call, this, &CLeaderboardUploadHandler::OnUploaded);
    }
    void OnUploaded(LeaderboardScoreUploaded_t* record, bool ioFailure)
    {
        const char* name = BoardName(m_Board);
        if (record->success && !ioFailure)
            DebugConsole->Output("uploaded score %d to lb %s\n", m_Score, name);
        else
        {
            if (ioFailure)
                DebugConsole->Output("IO Error uploading score %d to \"%s\"\n", m_Score, name);
            else
                DebugConsole->Output("Failed to upload score %d to \"%s\"\n", m_Score, name);
            // A score the library turned down is retried as well as an IO error, whereas the find
            // handler retries after IO errors only.
            if (m_Retries < STEAM_RETRIES)
            {
                DebugConsole->Output("Retrying upload...\n");
                ++m_Retries;
                Send();
                return;
            }
            DebugConsole->Output("Gave up uploading score %d to \"%s\" after %d tries\n", m_Score, name, m_Retries + 1);
        }
        delete this;
    }

    uint64_t m_Board;
    int32_t m_Score;
    int32_t m_Retries = 0;
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> m_Result;
};

// Carries the result of one download into its request's buffer. It knows the request by id and
// looks it up when the result arrives, so a request that is gone by then is reported and not
// written to. An IO failure ends the request with status -1, without a retry.
class CLeaderboardDownloadHandler final : public CSteamPending
{
public:
    CLeaderboardDownloadHandler(uint64_t board, int32_t kind, int32_t first, int32_t last, int32_t requestId)
        : m_RequestId(requestId)
    {
        uint64_t call = Steam_Library().StatsDownloadEntries(board, kind, first, last);
        m_Result.Set(call, this, &CLeaderboardDownloadHandler::OnDownloaded);
    }

private:
    void OnDownloaded(LeaderboardScoresDownloaded_t* record, bool ioFailure)
    {
        HTTP_REQ_CONTEXT* request = Http_FindRequest(m_RequestId);
        if (!request)
            DebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
        else if (ioFailure)
        {
            request->status = -1;
            DebugConsole->Output("Download leaderboard scores: IO Failure\n");
            request->state.store(HTTP_STATE_COMPLETE);
        }
        else
        {
            request->status = 1;
            auto* buffer = reinterpret_cast<SDownloadBuffer*>(request->data);
            // The buffer has room for STEAM_MAX_DOWNLOADED entries, so a larger count is cut to
            // that and a negative one becomes 0.
            int32_t count = std::clamp(record->count, 0, STEAM_MAX_DOWNLOADED);
            buffer->board = record->board;
            std::snprintf(buffer->name, sizeof buffer->name, "%s", BoardName(record->board));
            buffer->count = count;
            DebugConsole->Output("got scores for lb:%s %d entries\n", buffer->name, count);
            for (int32_t i = 0; i < count; ++i)
                Steam_Library().StatsDownloadedEntry(record->entries, i, &buffer->entries[i]);
            // Stored last: whoever sees the request as complete may read the buffer, so the name,
            // count and entries must be in place.
            request->state.store(HTTP_STATE_COMPLETE);
        }
        delete this;
    }

    int32_t m_RequestId;
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> m_Result;
};

// The board's handle when it is known; else starts a find unless one runs.
bool FindLeaderboard(const std::string& name, uint64_t* handle)
{
    if (SBoard* board = FindBoard(name))
    {
        *handle = board->handle;
        // Also false while a find is still running; the caller then queues its request.
        return board->found;
    }
    // Entered before the handler is made, so that the next request for this name meets the entry
    // and starts no second find.
    g_Stats.boards.push_back(SBoard{name});
    new CLeaderboardFindHandler(name, false, 0, 0);
    return false;
}

void FindOrCreateLeaderboard(const std::string& name, int32_t sort, int32_t display)
{
    SBoard* board = FindBoard(name);
    if (board && (board->found || board->findRequested))
        return;
    if (!board)
    {
        g_Stats.boards.push_back(SBoard{name});
        // Taken after the push, which may have moved the elements.
        board = &g_Stats.boards.back();
    }
    board->findRequested = true;
    new CLeaderboardFindHandler(name, true, sort, display);
}

// Turns a waiting request into a live handler. The caller has checked that the board is found, so
// the handle is valid here.
void SendRequest(const SQueuedRequest& request, uint64_t board)
{
    const char* name = BoardName(board);
    if (request.upload)
    {
        DebugConsole->Output("Sending queued LB post: %s, %d \n", name, request.score);
        new CLeaderboardUploadHandler(board, request.score);
    }
    else
    {
        DebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, request.requestId, request.kind,
                             request.first, request.last);
        new CLeaderboardDownloadHandler(board, request.kind, request.first, request.last, request.requestId);
    }
}

// Goes through the whole queue and not just one board's requests. With C, B, A waiting and only
// B's board found, B is sent and C, A stay in that order.
void SendQueuedRequests()
{
    std::vector<SQueuedRequest> waiting;
    // The queue is taken out first, so a request queued during the loop lands in g_Stats.queue
    // without disturbing the iteration.
    std::vector<SQueuedRequest> queue = std::move(g_Stats.queue);
    g_Stats.queue.clear();
    for (const SQueuedRequest& request : queue)
    {
        SBoard* board = FindBoard(request.name);
        if (board && board->found)
            SendRequest(request, board->handle);
        else
            waiting.push_back(request);
    }
    // Requests queued while sending are newer than the ones that wait.
    g_Stats.queue.insert(g_Stats.queue.end(), waiting.begin(), waiting.end());
}

// A board the library does not know: its downloads end with status -1, its
// uploads are dropped and a later request starts a new find.
void DropBoard(const std::string& name)
{
    std::erase_if(g_Stats.queue,
                  [&name](const SQueuedRequest& request)
                  {
                      if (request.name != name)
                          return false;
                      // The download's request may be gone already; the queue entry is removed
                      // either way.
                      if (!request.upload)
                          if (HTTP_REQ_CONTEXT* context = Http_FindRequest(request.requestId))
                          {
                              context->status = -1;
                              context->state.store(HTTP_STATE_COMPLETE);
                          }
                      return true;
                  });
    for (size_t i = 0; i < g_Stats.boards.size(); ++i)
        if (g_Stats.boards[i].name == name)
        {
            // The order of boards carries no meaning, so the last entry fills the gap: dropping B
            // from A, B, C, D leaves A, D, C. If the entry is itself the last, it is simply
            // popped.
            g_Stats.boards[i] = std::move(g_Stats.boards.back());
            g_Stats.boards.pop_back();
            return;
        }
}

// Returns the id of the request, which the completion event carries again, or -1 when nothing was
// started.
double Download(const char* name, int32_t kind, int32_t first, int32_t last)
{
    if (!Steam_Library().UserLoggedOn())
    {
        DebugConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    if (!NameFits(name))
        return -1;
    // Made after the checks, so a refused download leaves no request behind. Its size must cover a
    // whole SDownloadBuffer, as OnDownloaded writes through that type.
    auto* request = new HTTP_REQ_CONTEXT(nullptr, static_cast<int32_t>(sizeof(SDownloadBuffer)),
                                         Steam_LeaderboardDownloadComplete, nullptr, nullptr);
    int32_t id = request->id;
    uint64_t board = 0;
    if (FindLeaderboard(name, &board))
        new CLeaderboardDownloadHandler(board, kind, first, last, id);
    else
        g_Stats.queue.insert(g_Stats.queue.begin(), SQueuedRequest{name, false, kind, 0, first, last, id});
    return id;
}

// The entries text reads back through json_decode: quotes, backslashes and
// control characters are escaped.
void AppendEscaped(std::string& out, const char* text)
{
    for (const char* c = text; *c; ++c)
    {
        // Plain char may be signed: a UTF-8 byte such as 0xC3 would then be negative, count as
        // below 0x20 and be escaped. Unsigned, it passes through unchanged.
        auto byte = static_cast<unsigned char>(*c);
        switch (byte)
        {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (byte < 0x20)
                {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", byte);
                    out += code;
                }
                else
                    out += *c;
        }
    }
}
}  // namespace

void SteamUserStats_Start()
{
    // Handles from an earlier session are forgotten, so boards are looked up anew.
    g_Stats.boards.clear();
    g_Stats.queue.clear();
    // Registered before the StatsRequest below, so that OnReceived is there to take its answer.
    g_Stats.callbacks = new UserStatCallbacks();
    g_Stats.ready = false;
    g_Stats.dirty = false;
    Steam_Library().StatsRequest();
}

void SteamUserStats_End()
{
    // The delete unregisters the callbacks through the library, which must therefore still be
    // loaded.
    delete g_Stats.callbacks;
    g_Stats.callbacks = nullptr;
    g_Stats.queue.clear();
}

// The callbacks leave the library, and the boards and flags start over.
void SStatsState::Reset()
{
    // Comes first, as the assignment would overwrite the callbacks pointer and leak the object.
    // After a normal shutdown the pointer is already null and the delete does nothing.
    SteamUserStats_End();
    *this = SStatsState{};
}

void SteamUserStats_StoreStep()
{
    if (!g_Stats.ready || !g_Stats.dirty)
        return;
    DebugConsole->Output("StoreStats called\n");
    // A store the library refuses leaves dirty set, so the next step tries again.
    g_Stats.dirty = !Steam_Library().StatsStore();
}

// ---- stats and achievements ----
namespace
{
// Raises dirty but never clears it, so a refused change does not cancel an earlier one still
// waiting to be stored.
double Changed(bool accepted)
{
    if (accepted)
        g_Stats.dirty = true;
    return Truth(accepted);
}
}  // namespace

double Steam_SetAchievement(const char* name)
{
    return g_Stats.ready ? Changed(Steam_Library().StatsSetAchievement(name)) : 0;
}

double Steam_ClearAchievement(const char* name)
{
    return g_Stats.ready ? Changed(Steam_Library().StatsClearAchievement(name)) : 0;
}

double Steam_SetStatInt(const char* name, int32_t value)
{
    return g_Stats.ready ? Changed(Steam_Library().StatsSetInt(name, value)) : 0;
}

double Steam_SetStatFloat(const char* name, double value)
{
    // Narrowed to float, so a value may read back slightly different: 0.1 is sent as about
    // 0.100000001.
    return g_Stats.ready ? Changed(Steam_Library().StatsSetFloat(name, static_cast<float>(value))) : 0;
}

double Steam_SetStatAvgRate(const char* name, double count, double span)
{
    // Just the count is narrowed to float; the span stays a double.
    return g_Stats.ready ? Changed(Steam_Library().StatsSetAvgRate(name, static_cast<float>(count), span)) : 0;
}

double Steam_GetAchievement(const char* name)
{
    uint8_t achieved = 0;
    if (!g_Stats.ready || !Steam_Library().StatsGetAchievement(name, &achieved))
        return 0;
    return Truth(achieved != 0);
}

double Steam_GetStatInt(const char* name)
{
    int32_t value = 0;
    // A result of 0 has three possible meanings: the value is 0, the stats are not ready, or the
    // library refused the name.
    if (!g_Stats.ready || !Steam_Library().StatsGetInt(name, &value))
        return 0;
    return value;
}

double Steam_GetStatFloat(const char* name)
{
    float value = 0;
    if (!g_Stats.ready || !Steam_Library().StatsGetFloat(name, &value))
        return 0;
    return value;
}

double Steam_GetStatAvgRate(const char* name)
{
    // The average is read like any float stat; only setting it has a library call of its own.
    return Steam_GetStatFloat(name);
}

namespace
{
double ResetAll(bool achievementsToo)
{
    if (!g_Stats.ready || !Steam_Library().HasUserStats())
        return 0;
    Steam_Library().StatsResetAll(achievementsToo);
    // The reset is stored by the next step like any other change. StatsResetAll reports nothing,
    // so the 1 below says that the reset was asked for.
    g_Stats.dirty = true;
    return 1;
}
}  // namespace

double Steam_ResetAllStats()
{
    return ResetAll(false);
}

double Steam_ResetAllStatsAchievements()
{
    return ResetAll(true);
}

double Steam_StatsReady()
{
    return Truth(g_Stats.ready);
}

// ---- leaderboards ----
double Steam_CreateLeaderboard(const char* name, int32_t sort, int32_t display)
{
    if (!Steam_Library().UserLoggedOn())
    {
        DebugConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    if (!NameFits(name))
        return 0;
    // Returns without waiting: the 1 below means that the request was taken, and whether the board
    // exists is settled later in OnFound.
    FindOrCreateLeaderboard(name, sort, display);
    return 1;
}

double Steam_UploadScore(const char* name, int32_t score)
{
    if (!Steam_Library().UserLoggedOn())
    {
        DebugConsole->Output("Upload score failed: must be logged on\n");
        return 0;
    }
    if (!NameFits(name))
        return 0;
    uint64_t board = 0;
    // If this call has just started the find, or one is running, the score waits at the front of
    // the queue until the board is found or dropped.
    if (FindLeaderboard(name, &board))
        new CLeaderboardUploadHandler(board, score);
    else
        g_Stats.queue.insert(g_Stats.queue.begin(), SQueuedRequest{name, true, 0, score, 0, 0, 0});
    return 1;
}

double Steam_DownloadScores(const char* name, int32_t first, int32_t last)
{
    // The three download calls differ in the kind, 0, 1 or 2, which goes unchanged to
    // StatsDownloadEntries.
    return Download(name, 0, first, last);
}

double Steam_DownloadScoresAroundUser(const char* name, int32_t first, int32_t last)
{
    return Download(name, 1, first, last);
}

double Steam_DownloadFriendsScores(const char* name)
{
    return Download(name, 2, 0, 0);
}

// Builds the event's map from a completed request. Both outcomes carry the same five keys, so a
// reader finds them all; after a failure status is -1 and the board name, count and entries are 0.
int32_t Steam_LeaderboardDownloadComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad)
{
    const auto* buffer = reinterpret_cast<const SDownloadBuffer*>(request->data);
    double id = request->id;
    // The negative status comes from an IO failure in OnDownloaded or from DropBoard; a missing
    // buffer is treated the same way.
    if (request->status < 0 || buffer == nullptr)
    {
        const SDSMapPair pairs[] = {{"id", id, nullptr},
                                    {"status", -1, nullptr},
                                    {"lb_name", 0, nullptr},
                                    {"num_entries", 0, nullptr},
                                    {"entries", 0, nullptr}};
        *asyncLoad = DS_CreateMapFromPairs(5, pairs);
        return STEAM_ASYNC_EVENT;
    }
    int32_t count = std::clamp(buffer->count, 0, STEAM_MAX_DOWNLOADED);
    // Names come from the library while it runs; a result left over after
    // its end lists the entries without them.
    bool names = Steam_IsInitialised() && Steam_Library().HasFriends();
    std::string text = "{\n\"entries\": [\n";
    for (int32_t i = 0; i < count; ++i)
    {
        const SSteamLeaderboardEntry& entry = buffer->entries[i];
        const char* user = names ? Steam_Library().FriendsUserName(entry.userId) : nullptr;
        text += "{ \"name\":\"";
        AppendEscaped(text, user ? user : "");
        char numbers[96];
        // For a user Ann with score 50 and rank 1, followed by another entry, the line reads {
        // "name":"Ann" , "score":50 , "rank":1 }, with the comma after it. The last entry gets
        // none, as JSON allows no trailing comma. Two numbers of 11 characters make this piece 48
        // long, within the 96 bytes.
        std::snprintf(numbers, sizeof numbers, "\" , \"score\":%d , \"rank\":%d }%s", entry.score, entry.globalRank,
                      i + 1 < count ? ",\n" : "\n");
        text += numbers;
    }
    text += "]}";
    char name[STEAM_BOARD_NAME_SIZE];
    // The precision stops the read after STEAM_BOARD_NAME_SIZE - 1 bytes even if the buffer held
    // no terminator, and snprintf adds its own.
    std::snprintf(name, sizeof name, "%.*s", STEAM_BOARD_NAME_SIZE - 1, buffer->name);
    // Success is reported as status 0, although the request itself holds 1.
    const SDSMapPair pairs[] = {{"id", id, nullptr},
                                {"status", 0, nullptr},
                                {"lb_name", 0, name},
                                {"num_entries", static_cast<double>(count), nullptr},
                                {"entries", 0, text.c_str()}};
    *asyncLoad = DS_CreateMapFromPairs(5, pairs);
    return STEAM_ASYNC_EVENT;
}
