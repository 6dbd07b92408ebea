// A client library in memory for tests: a user, stats, cloud files and
// leaderboards, with failures on request. Results of calls wait until the
// next RunCallbacks, as the real library's do.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/Steam/Steam_Library.h"

// Holds the whole state of the pretend library in public fields, so that a test sets up a
// situation, runs the code that talks to ISteamLibrary and then reads the fields and the call log.
// The driving methods stand for events from outside, such as an overlay opening or stats arriving;
// apart from Warn, those events wait for RunCallbacks. Registered objects are held by pointer and
// stay the caller's. The defaults describe a logged-on user whose calls succeed, but stats,
// achievements, files and boards start out empty.
class CSteamFakeLibrary final : public ISteamLibrary
{
public:
    // The position in boards gives the handle, and the entries are handed out in the order stored
    // here.
    struct SBoard
    {
        std::string name;
        std::vector<SSteamLeaderboardEntry> entries;
    };

    // ---- the library itself ----
    bool loadFails = false;
    // Reported only while loadFails is set; a load that succeeds gives 0.
    int32_t loadError = 2;
    // Names for which Resolve returns false.
    std::set<std::string> missingEntries;
    bool initFails = false;
    // This flag and the two below only decide what the Has... methods answer; the operations
    // themselves don't check them.
    bool friends = true;
    bool utils = true;
    bool userStats = true;
    std::string loadedPath;  // what Load was given

    // ---- user, overlay ----
    bool loggedOn = true;
    uint32_t appId = 480;
    uint64_t userId = 0x0110000100000001ull;
    std::string persona = "Tester";
    uint8_t overlayEnabled = 1;
    std::map<uint64_t, std::string> userNames;
    // What ScreenshotsWrite returns; it stays the same until the test changes it.
    uint32_t nextScreenshot = 1;

    // ---- cloud ----
    std::map<std::string, std::string> files;
    // Makes StorageWrite return false and keep the old content.
    bool refuseWrites = false;
    // Bytes held back from each read, to imitate a file that comes back shorter than its size.
    int32_t readShortBy = 0;
    // Fixed figures: writing and deleting files doesn't change the quota.
    int32_t quotaTotal = 1000;
    int32_t quotaFree = 600;
    bool cloudForApp = true;
    bool cloudForAccount = false;
    std::set<std::string> shareErrors;      // shares that answer error 2
    std::set<std::string> shareIoFailures;  // shares that answer with an I/O failure
    int32_t publishResult = STEAM_RESULT_OK;

    // ---- stats ----
    std::map<std::string, int32_t> ints;
    // Apart from ints: a float call doesn't look there, so a stat has to be put in the map of its
    // own type.
    std::map<std::string, float> floats;
    // A name must be here, even as false, before it can be set or cleared.
    std::map<std::string, bool> achievements;
    // How many of the next StatsStore calls return false; each refusal takes one off.
    int32_t storeRefusals = 0;

    // ---- leaderboards ----
    std::vector<SBoard> boards;  // handle = index + 1
    // How many of the next finds answer with an I/O failure, with or without create.
    int32_t findIoFailures = 0;
    int32_t uploadFailures = 0;    // uploads the library refuses
    int32_t uploadIoFailures = 0;  // uploads that fail on I/O
    // A switch, not a counter: downloads go on failing until the test turns it off.
    bool downloadIoFailure = false;

    // What was asked, one line per call of interest ("write a.txt 3", "after a.txt -1", ...).
    std::vector<std::string> calls;
    // Counts the log lines that start with the prefix.
    int32_t Count(const std::string& prefix) const;

    // ---- driving from the test ----
    void PostCallback(int32_t id, const void* record, size_t size);
    void ReceiveStats(int32_t result = STEAM_RESULT_OK, uint64_t gameId = 0);  // 0: this app
    void StatsStored(int32_t result, uint64_t gameId = 0);
    void ShowOverlay(bool active);
    void RequestScreenshot();
    void Warn(const char* text);
    int32_t Registered(int32_t id) const;  // callbacks registered for the id
    // Counts queued callbacks as well as answers to calls.
    size_t PendingResults() const { return m_Results.size(); }
    int32_t Board(const std::string& name);  // its handle, made when new

    // ---- ISteamLibrary ----
    bool Load(const char* path, int32_t* error) override;
    bool Resolve(const char* entry, int32_t* error) override;
    void Unload() override;
    bool Init() override;
    void RunCallbacks() override;
    void Shutdown() override;
    void RegisterCallback(CCallbackBase* callback, int32_t id) override;
    void UnregisterCallback(CCallbackBase* callback) override;
    void RegisterCallResult(CCallbackBase* callback, uint64_t call) override;
    void UnregisterCallResult(CCallbackBase* callback, uint64_t call) override;
    bool HasFriends() override { return friends; }
    bool HasUtils() override { return utils; }
    bool HasUserStats() override { return userStats; }

    // Replaces the hook before it; null makes Warn do nothing.
    void ClientSetWarningHook(SteamWarningProc hook) override { m_Hook = hook; }
    // Points into persona, so the text is good only until the test changes that field.
    const char* FriendsPersonaName() override { return persona.c_str(); }
    const char* FriendsUserName(uint64_t user) override;
    void FriendsActivateOverlay(const char* dialog) override;
    uint32_t UtilsAppId() override { return appId; }
    uint8_t UtilsOverlayEnabled() override { return overlayEnabled; }
    bool UserLoggedOn() override { return loggedOn; }
    uint64_t UserSteamId() override { return userId; }
    uint32_t ScreenshotsWrite(const char* path, int32_t width, int32_t height) override;
    void ScreenshotsHook(bool hook) override;

    bool StorageWrite(const char* name, const void* data, int32_t size) override;
    int32_t StorageRead(const char* name, void* buffer, int32_t size) override;
    void StorageBeforeWrite(const char* name) override;
    bool StorageDelete(const char* name) override;
    uint64_t StorageShare(const char* name) override;
    void StorageAfterWrite(const char* name, int32_t platforms) override;
    // A file exists, and counts as persisted, from the moment it is written; there is no upload in
    // between.
    bool StorageExists(const char* name) override { return files.count(name) != 0; }
    bool StoragePersisted(const char* name) override { return files.count(name) != 0; }
    int32_t StorageSize(const char* name) override;
    void StorageQuota(int32_t* total, int32_t* available) override;
    bool StorageCloudForAccount() override { return cloudForAccount; }
    bool StorageCloudForApp() override { return cloudForApp; }
    uint64_t StoragePublish(const char* file, const char* preview, uint32_t app, const char* title,
                            const char* description) override;

    // Only logged. The test answers with ReceiveStats when it wants the stats to arrive.
    void StatsRequest() override { calls.push_back("request stats"); }
    bool StatsGetFloat(const char* name, float* value) override;
    bool StatsGetInt(const char* name, int32_t* value) override;
    bool StatsSetFloat(const char* name, float value) override;
    bool StatsSetInt(const char* name, int32_t value) override;
    bool StatsSetAvgRate(const char* name, float count, double span) override;
    bool StatsGetAchievement(const char* name, uint8_t* achieved) override;
    bool StatsSetAchievement(const char* name) override;
    bool StatsClearAchievement(const char* name) override;
    bool StatsStore() override;
    void StatsResetAll(bool achievementsToo) override;
    uint64_t StatsFindOrCreateBoard(const char* name, int32_t sort, int32_t display) override;
    uint64_t StatsFindBoard(const char* name) override;
    const char* StatsBoardName(uint64_t board) override;
    uint64_t StatsDownloadEntries(uint64_t board, int32_t kind, int32_t first, int32_t last) override;
    void StatsDownloadedEntry(uint64_t entries, int32_t index, SSteamLeaderboardEntry* entry) override;
    uint64_t StatsUploadScore(uint64_t board, int32_t score) override;

private:
    // One queue entry for both kinds of message, so that callbacks and call results keep their
    // order among each other.
    struct SPending
    {
        uint64_t call = 0;  // 0: a callback of the id
        // Picks the targets of a callback. An answer carries its id too, but is delivered by its
        // call number.
        int32_t id = 0;
        // Handed on with an answer; it plays no part for callbacks.
        bool ioFailure = false;
        // The entry's own copy of the bytes. It is freed when RunCallbacks ends, so a handler must
        // copy what it wants to keep.
        std::vector<uint8_t> record;
    };
    // Defined in the source file, so only code there can use it.
    template <class Record>
    uint64_t PostResult(const Record& record, bool ioFailure = false);
    uint64_t Find(const char* name, bool create);

    SteamWarningProc m_Hook = nullptr;
    // In order of registration, which is also the order of delivery.
    std::vector<CCallbackBase*> m_Callbacks;
    // Call number to the one object waiting for it; the entry is removed just before the delivery.
    std::map<uint64_t, CCallbackBase*> m_CallResults;
    std::vector<SPending> m_Results;
    // Must not start at 0, the mark of a callback.
    uint64_t m_NextCall = 0x100;
};
