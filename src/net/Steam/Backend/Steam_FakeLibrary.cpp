// The in-memory client library of the tests.
#include "net/Steam/Backend/Steam_FakeLibrary.h"

#include <algorithm>
#include <cstring>

// Answers the library's calls from plain fields that a test fills in, and logs many of the calls
// as text lines. Callbacks from the test and answers to asynchronous requests share one queue,
// m_Results, which only RunCallbacks empties, oldest first. A request returns its call number at
// once, and the caller has to register a call result under that number before the RunCallbacks
// that reaches the answer, or the answer is dropped. Failures come from switches and from counters
// that tick down as calls use them up.
int32_t CSteamFakeLibrary::Count(const std::string& prefix) const
{
    // compare stops at the end of a shorter line, so such a line simply doesn't match. The prefix
    // "find " also counts the "find or create " lines, and an empty prefix counts the whole log.
    return static_cast<int32_t>(std::count_if(calls.begin(), calls.end(),
                                              [&prefix](const std::string& call)
                                              { return call.compare(0, prefix.size(), prefix) == 0; }));
}

// Queues the answer to a request and returns its call number. The record is copied byte by byte,
// so it has to be plain data with a kId.
template <class Record>
uint64_t CSteamFakeLibrary::PostResult(const Record& record, bool ioFailure)
{
    SPending pending;
    // Numbers start at 0x100, so the first two requests get 256 and 257. 0 is kept for callbacks,
    // which is how RunCallbacks tells the two apart.
    pending.call = m_NextCall++;
    pending.id = Record::kId;
    pending.ioFailure = ioFailure;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    pending.record.assign(bytes, bytes + sizeof record);
    m_Results.push_back(std::move(pending));
    // Read back from the queue, since pending has been moved from.
    return m_Results.back().call;
}

// Leaves call at 0, which marks the entry as a callback for every object registered under the id.
// The bytes are copied, so the caller's record may go away at once.
void CSteamFakeLibrary::PostCallback(int32_t id, const void* record, size_t size)
{
    SPending pending;
    pending.id = id;
    const auto* bytes = static_cast<const uint8_t*>(record);
    pending.record.assign(bytes, bytes + size);
    m_Results.push_back(std::move(pending));
}

// Only queues the news; the stat maps stay as the test set them. A gameId of 0 stands for appId,
// so another game's id must be given explicitly to test that case.
void CSteamFakeLibrary::ReceiveStats(int32_t result, uint64_t gameId)
{
    UserStatsReceived_t record{};
    record.gameId = gameId ? gameId : appId;
    record.result = result;
    record.userId = userId;
    PostCallback(UserStatsReceived_t::kId, &record, sizeof record);
}

void CSteamFakeLibrary::StatsStored(int32_t result, uint64_t gameId)
{
    UserStatsStored_t record{};
    record.gameId = gameId ? gameId : appId;
    record.result = result;
    PostCallback(UserStatsStored_t::kId, &record, sizeof record);
}

// Tells the handlers of a change but leaves overlayEnabled alone.
void CSteamFakeLibrary::ShowOverlay(bool active)
{
    GameOverlayActivated_t record{static_cast<uint8_t>(active ? 1 : 0)};
    PostCallback(GameOverlayActivated_t::kId, &record, sizeof record);
}

void CSteamFakeLibrary::RequestScreenshot()
{
    ScreenshotRequested_t record{};
    PostCallback(ScreenshotRequested_t::kId, &record, sizeof record);
}

// Runs the hook at once, without the queue, and does nothing while no hook is set.
void CSteamFakeLibrary::Warn(const char* text)
{
    if (m_Hook)
        m_Hook(0, text);
}

int32_t CSteamFakeLibrary::Registered(int32_t id) const
{
    return static_cast<int32_t>(std::count_if(m_Callbacks.begin(), m_Callbacks.end(),
                                              [id](const CCallbackBase* c) { return c->callbackId == id; }));
}

// Handles are index + 1, which leaves 0 for "no board". With boards A and B, asking for B gives 2,
// and asking for C appends it and gives 3. Removing or reordering boards would change the handles
// already given out.
int32_t CSteamFakeLibrary::Board(const std::string& name)
{
    for (size_t i = 0; i < boards.size(); ++i)
        if (boards[i].name == name)
            return static_cast<int32_t>(i + 1);
    boards.push_back(SBoard{name, {}});
    return static_cast<int32_t>(boards.size());
}

// ---- the library ----
bool CSteamFakeLibrary::Load(const char* path, int32_t* error)
{
    // Kept even when the load is set to fail, so a test can check which path was tried.
    loadedPath = path;
    *error = loadFails ? loadError : 0;
    return !loadFails;
}

bool CSteamFakeLibrary::Resolve(const char* entry, int32_t* error)
{
    *error = 0;
    // A missing entry is told by the return value alone; the error stays 0.
    return missingEntries.count(entry) == 0;
}

void CSteamFakeLibrary::Unload()
{
    // Only logged: registrations and queued results outlive both this and Shutdown.
    calls.push_back("unload");
}

bool CSteamFakeLibrary::Init()
{
    return !initFails;
}

void CSteamFakeLibrary::RunCallbacks()
{
    // What the handlers ask for now answers in a later call.
    std::vector<SPending> due = std::move(m_Results);
    // Handlers add to m_Results while due is being walked, so the queue must start empty and apart
    // from it.
    m_Results.clear();
    for (SPending& pending : due)
    {
        if (pending.call == 0)
        {
            // Copied first, because a handler may register or unregister objects and so change
            // m_Callbacks during the walk.
            std::vector<CCallbackBase*> targets;
            for (CCallbackBase* c : m_Callbacks)
                if (c->callbackId == pending.id)
                    targets.push_back(c);
            // Looked up again before each delivery: an earlier handler may have unregistered this
            // object, and perhaps destroyed it. An object registered during the walk isn't among
            // the targets and misses this record.
            for (CCallbackBase* c : targets)
                if (std::find(m_Callbacks.begin(), m_Callbacks.end(), c) != m_Callbacks.end())
                    c->Deliver(pending.record.data());
            continue;
        }
        // An answer nobody is registered for is dropped, not kept for a later call.
        auto found = m_CallResults.find(pending.call);
        if (found == m_CallResults.end())
            continue;
        CCallbackBase* target = found->second;
        // Erased before the delivery, so that a call answers once and the handler is free to
        // register the same object for its next call.
        m_CallResults.erase(found);
        target->DeliverResult(pending.record.data(), pending.ioFailure, pending.call);
    }
}

void CSteamFakeLibrary::Shutdown()
{
    calls.push_back("shutdown");
}

// Keeps the bare pointer, so the object has to be unregistered before it is destroyed. An object
// registered twice gets each callback twice.
void CSteamFakeLibrary::RegisterCallback(CCallbackBase* callback, int32_t id)
{
    callback->flags |= STEAM_CALLBACK_REGISTERED;
    callback->callbackId = id;
    m_Callbacks.push_back(callback);
}

void CSteamFakeLibrary::UnregisterCallback(CCallbackBase* callback)
{
    callback->flags &= static_cast<uint8_t>(~STEAM_CALLBACK_REGISTERED);
    // Removes every entry of the object, so one call also undoes a double registration.
    std::erase(m_Callbacks, callback);
}

void CSteamFakeLibrary::RegisterCallResult(CCallbackBase* callback, uint64_t call)
{
    // A call has one target; a later registration for the same number replaces the earlier one.
    m_CallResults[call] = callback;
}

void CSteamFakeLibrary::UnregisterCallResult(CCallbackBase* callback, uint64_t call)
{
    auto found = m_CallResults.find(call);
    // The entry goes only if it still belongs to this object, so a call that another object has
    // taken over keeps its target.
    if (found != m_CallResults.end() && found->second == callback)
        m_CallResults.erase(found);
}

// ---- user, overlay, screenshots ----
const char* CSteamFakeLibrary::FriendsUserName(uint64_t user)
{
    // An unknown user gives an empty text rather than null.
    auto found = userNames.find(user);
    return found == userNames.end() ? "" : found->second.c_str();
}

void CSteamFakeLibrary::FriendsActivateOverlay(const char* dialog)
{
    calls.push_back(std::string("overlay ") + dialog);
}

// Opens no file and doesn't advance nextScreenshot, so repeated calls return the same handle until
// the test changes it.
uint32_t CSteamFakeLibrary::ScreenshotsWrite(const char* path, int32_t width, int32_t height)
{
    calls.push_back("screenshot " + std::string(path) + " " + std::to_string(width) + "x" + std::to_string(height));
    return nextScreenshot;
}

void CSteamFakeLibrary::ScreenshotsHook(bool hook)
{
    calls.push_back(hook ? "hook screenshots 1" : "hook screenshots 0");
}

// ---- cloud ----
bool CSteamFakeLibrary::StorageWrite(const char* name, const void* data, int32_t size)
{
    // Logged before the refusal, so refused attempts can be counted too.
    calls.push_back("write " + std::string(name) + " " + std::to_string(size));
    if (refuseWrites)
        return false;
    // Replaces the old content. The length comes from size, so zero bytes in the data are kept;
    // size must not be negative.
    files[name].assign(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
}

int32_t CSteamFakeLibrary::StorageRead(const char* name, void* buffer, int32_t size)
{
    auto found = files.find(name);
    if (found == files.end())
        return 0;
    // The shortfall comes off after the cut to the buffer: 10 bytes stored, size 8 and readShortBy
    // 3 give 8 - 3 = 5. With 2 bytes stored it would be -1, which becomes 0, the same answer as
    // for a missing file.
    int32_t n = std::min(size, static_cast<int32_t>(found->second.size())) - readShortBy;
    if (n < 0)
        n = 0;
    std::memcpy(buffer, found->second.data(), static_cast<size_t>(n));
    return n;
}

void CSteamFakeLibrary::StorageBeforeWrite(const char* name)
{
    calls.push_back("before " + std::string(name));
}

bool CSteamFakeLibrary::StorageDelete(const char* name)
{
    return files.erase(name) != 0;
}

// Returns a call number even for a share that will fail, and doesn't look whether the file exists.
// The failure shows only in the answer: as an error result, as an I/O failure, or as both when the
// name is in both sets.
uint64_t CSteamFakeLibrary::StorageShare(const char* name)
{
    calls.push_back("share " + std::string(name));
    RemoteStorageFileShareResult_t record{};
    record.result = shareErrors.count(name) ? 2 : STEAM_RESULT_OK;
    return PostResult(record, shareIoFailures.count(name) != 0);
}

void CSteamFakeLibrary::StorageAfterWrite(const char* name, int32_t platforms)
{
    calls.push_back("after " + std::string(name) + " " + std::to_string(platforms));
}

int32_t CSteamFakeLibrary::StorageSize(const char* name)
{
    auto found = files.find(name);
    return found == files.end() ? 0 : static_cast<int32_t>(found->second.size());
}

void CSteamFakeLibrary::StorageQuota(int32_t* total, int32_t* available)
{
    *total = quotaTotal;
    *available = quotaFree;
}

uint64_t CSteamFakeLibrary::StoragePublish(const char* file, const char* preview, uint32_t app, const char* title,
                                           const char* description)
{
    // The fields are joined with bars, as in "publish a.txt|b.png|480|Title|Text", so a test can
    // compare the whole request as one line.
    calls.push_back("publish " + std::string(file) + "|" + preview + "|" + std::to_string(app) + "|" + title + "|" +
                    description);
    RemoteStoragePublishFileResult_t record{};
    record.result = publishResult;
    return PostResult(record);
}

// ---- stats ----
namespace
{
// A stat or achievement the game defined: read or changed; false for others.
template <class Map, class Value>
bool Read(const Map& map, const char* name, Value* out)
{
    // When the name is missing, out is left untouched.
    auto found = map.find(name);
    if (found == map.end())
        return false;
    *out = found->second;
    return true;
}
template <class Map, class Value>
bool Change(Map& map, const char* name, Value value)
{
    // Uses find because operator[] would add the name, and then a misspelt stat would seem to
    // exist.
    auto found = map.find(name);
    if (found == map.end())
        return false;
    found->second = value;
    return true;
}
}  // namespace

bool CSteamFakeLibrary::StatsGetFloat(const char* name, float* value)
{
    return Read(floats, name, value);
}

bool CSteamFakeLibrary::StatsGetInt(const char* name, int32_t* value)
{
    return Read(ints, name, value);
}

bool CSteamFakeLibrary::StatsSetFloat(const char* name, float value)
{
    return Change(floats, name, value);
}

bool CSteamFakeLibrary::StatsSetInt(const char* name, int32_t value)
{
    return Change(ints, name, value);
}

bool CSteamFakeLibrary::StatsSetAvgRate(const char* name, float count, double span)
{
    // Stores the plain quotient, with no average over earlier calls: count 30 and span 4 give 7.5.
    // A span of 0 or less returns false before the division and leaves the stat as it was.
    return span > 0 && Change(floats, name, static_cast<float>(count / span));
}

bool CSteamFakeLibrary::StatsGetAchievement(const char* name, uint8_t* achieved)
{
    // The map holds bool but the caller passes a byte, so the value goes through a local.
    bool value = false;
    if (!Read(achievements, name, &value))
        return false;
    *achieved = value ? 1 : 0;
    return true;
}

bool CSteamFakeLibrary::StatsSetAchievement(const char* name)
{
    return Change(achievements, name, true);
}

bool CSteamFakeLibrary::StatsClearAchievement(const char* name)
{
    return Change(achievements, name, false);
}

bool CSteamFakeLibrary::StatsStore()
{
    calls.push_back("store");
    // With storeRefusals at 2, two calls return false and the third true. No callback is queued
    // either way; the test sends one with StatsStored.
    if (storeRefusals > 0)
    {
        --storeRefusals;
        return false;
    }
    return true;
}

void CSteamFakeLibrary::StatsResetAll(bool achievementsToo)
{
    // The values in the maps are not reset.
    calls.push_back(achievementsToo ? "reset all 1" : "reset all 0");
}

// ---- leaderboards ----
uint64_t CSteamFakeLibrary::Find(const char* name, bool create)
{
    calls.push_back(std::string(create ? "find or create " : "find ") + name);
    LeaderboardFindResult_t record{};
    // Checked before the lookup, so a failed find creates no board even when create is set.
    if (findIoFailures > 0)
    {
        --findIoFailures;
        return PostResult(record, true);
    }
    bool known = std::any_of(boards.begin(), boards.end(), [name](const SBoard& b) { return b.name == name; });
    // An unknown name without create is still answered without an I/O failure, with found and
    // board left at 0.
    if (known || create)
    {
        record.board = static_cast<uint64_t>(Board(name));
        record.found = 1;
    }
    return PostResult(record);
}

uint64_t CSteamFakeLibrary::StatsFindOrCreateBoard(const char* name, int32_t sort, int32_t display)
{
    // A line of its own ahead of the one Find logs, so each request of this kind leaves two lines.
    // The two settings aren't stored with the board.
    calls.push_back("sort " + std::to_string(sort) + " display " + std::to_string(display));
    return Find(name, true);
}

uint64_t CSteamFakeLibrary::StatsFindBoard(const char* name)
{
    return Find(name, false);
}

const char* CSteamFakeLibrary::StatsBoardName(uint64_t board)
{
    // Valid handles run from 1 to boards.size(). The text returned belongs to the board, and
    // adding boards may move it.
    if (board == 0 || board > boards.size())
        return nullptr;
    return boards[board - 1].name.c_str();
}

uint64_t CSteamFakeLibrary::StatsDownloadEntries(uint64_t board, int32_t kind, int32_t first, int32_t last)
{
    calls.push_back("download " + std::string(StatsBoardName(board) ? StatsBoardName(board) : "?") + " " +
                    std::to_string(kind) + " " + std::to_string(first) + " " + std::to_string(last));
    LeaderboardScoresDownloaded_t record{};
    record.board = board;
    // The board's handle doubles as the handle of the downloaded entries, so StatsDownloadedEntry
    // can find them again without further state.
    record.entries = board;
    // The count covers all the board's entries whatever kind, first and last ask for: 12 entries
    // give 12 even for the range 1 to 10. An unknown board gives 0.
    if (board >= 1 && board <= boards.size())
        record.count = static_cast<int32_t>(boards[board - 1].entries.size());
    return PostResult(record, downloadIoFailure);
}

void CSteamFakeLibrary::StatsDownloadedEntry(uint64_t entries, int32_t index, SSteamLeaderboardEntry* entry)
{
    // index counts from 0. Outside the range the entry is left unchanged.
    if (entries >= 1 && entries <= boards.size() && index >= 0 &&
        static_cast<size_t>(index) < boards[entries - 1].entries.size())
        *entry = boards[entries - 1].entries[static_cast<size_t>(index)];
}

uint64_t CSteamFakeLibrary::StatsUploadScore(uint64_t board, int32_t score)
{
    const char* name = StatsBoardName(board);
    calls.push_back("upload " + std::string(name ? name : "?") + " " + std::to_string(score));
    LeaderboardScoreUploaded_t record{};
    record.board = board;
    record.score = score;
    bool ioFailure = false;
    // One upload uses up at most one failure, I/O failures first. With both counters at 1, the
    // first upload fails on I/O, the second is refused with success 0, and the third succeeds. The
    // score isn't added to the board's entries.
    if (uploadIoFailures > 0)
    {
        --uploadIoFailures;
        ioFailure = true;
    }
    else if (uploadFailures > 0)
        --uploadFailures;
    else
        record.success = 1;
    return PostResult(record, ioFailure);
}
