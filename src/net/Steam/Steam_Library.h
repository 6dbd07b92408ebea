// What the Steam layer asks of the client library: its entry points and the
// slots of its interfaces, one operation each. Two back ends answer: the
// shared object beside the program, and a fake that tests drive.
//
// Callback objects and parameter records are shared with the library as
// they stand, so their layouts are fixed here.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- parameter records (the fields the layer reads, padded to the library's sizes) ----
struct GameOverlayActivated_t
{
    static constexpr int32_t kId = 331;
    uint8_t active;
};
struct ScreenshotRequested_t
{
    static constexpr int32_t kId = 2302;
    uint8_t unused;
};
struct UserStatsReceived_t
{
    static constexpr int32_t kId = 1101;
    uint64_t gameId;
    int32_t result;
    uint64_t userId;
};
struct UserStatsStored_t
{
    static constexpr int32_t kId = 1102;
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t
{
    static constexpr int32_t kId = 1103;
    uint64_t gameId;
    uint8_t rest[144];
};
struct LeaderboardFindResult_t
{
    static constexpr int32_t kId = 1104;
    uint64_t board;
    uint8_t found;
};
struct LeaderboardScoresDownloaded_t
{
    static constexpr int32_t kId = 1105;
    uint64_t board;
    uint64_t entries;
    int32_t count;
};
struct LeaderboardScoreUploaded_t
{
    static constexpr int32_t kId = 1106;
    uint8_t success;
    uint64_t board;
    int32_t score;
    uint8_t changed;
    int32_t newRank;
    int32_t previousRank;
};
struct RemoteStorageFileShareResult_t
{
    static constexpr int32_t kId = 1307;
    int32_t result;
    uint64_t file;
};
struct RemoteStoragePublishFileResult_t
{
    static constexpr int32_t kId = 1309;
    int32_t result;
    uint64_t publishedFile;
    uint8_t needsAgreement;
};
// One entry of a downloaded score list.
struct SSteamLeaderboardEntry
{
    uint64_t userId;
    int32_t globalRank;
    int32_t score;
    int32_t details;
    uint64_t content;
};
static_assert(sizeof(UserStatsReceived_t) == 24 && sizeof(UserStatsStored_t) == 16 &&
              sizeof(UserAchievementStored_t) == 152 && sizeof(LeaderboardFindResult_t) == 16 &&
              sizeof(LeaderboardScoresDownloaded_t) == 24 && sizeof(LeaderboardScoreUploaded_t) == 32 &&
              sizeof(RemoteStorageFileShareResult_t) == 16 && sizeof(RemoteStoragePublishFileResult_t) == 24 &&
              sizeof(SSteamLeaderboardEntry) == 32);

constexpr int32_t STEAM_RESULT_OK = 1;

// The base the library calls into. No virtual destructor: the table of
// operations holds exactly these three, in this order.
class CCallbackBase
{
public:
    virtual void DeliverResult(void* param, bool ioFailure, uint64_t call) = 0;
    virtual void Deliver(void* param) = 0;
    virtual int32_t ParamSize() = 0;

    uint8_t flags = 0;  // bit 0: registered, kept by the library
    int32_t callbackId = 0;

protected:
    CCallbackBase() = default;
    ~CCallbackBase() = default;
};
constexpr uint8_t STEAM_CALLBACK_REGISTERED = 1;

// The library's entry points, resolved by name in this order.
constexpr int32_t STEAM_ENTRY_COUNT = 14;
inline constexpr const char* kSteamEntryPoints[STEAM_ENTRY_COUNT] = {
    "SteamAPI_Init",
    "SteamAPI_RunCallbacks",
    "SteamAPI_Shutdown",
    "SteamClient",
    "SteamFriends",
    "SteamRemoteStorage",
    "SteamScreenshots",
    "SteamUser",
    "SteamUserStats",
    "SteamUtils",
    "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult",
    "SteamAPI_UnregisterCallResult",
};

using SteamWarningProc = void (*)(int32_t severity, const char* text);

class ISteamLibrary
{
public:
    virtual ~ISteamLibrary() = default;

    // The shared object by its absolute path, and its entry points by name;
    // on failure *error holds the system's error number.
    virtual bool Load(const char* path, int32_t* error) = 0;
    virtual bool Resolve(const char* entry, int32_t* error) = 0;
    virtual void Unload() = 0;

    // ---- entry points ----
    virtual bool Init() = 0;
    virtual void RunCallbacks() = 0;
    virtual void Shutdown() = 0;
    virtual void RegisterCallback(CCallbackBase* callback, int32_t id) = 0;
    virtual void UnregisterCallback(CCallbackBase* callback) = 0;
    virtual void RegisterCallResult(CCallbackBase* callback, uint64_t call) = 0;
    virtual void UnregisterCallResult(CCallbackBase* callback, uint64_t call) = 0;
    // Interfaces that may be missing.
    virtual bool HasFriends() = 0;
    virtual bool HasUtils() = 0;
    virtual bool HasUserStats() = 0;

    // ---- interface slots ----
    virtual void ClientSetWarningHook(SteamWarningProc hook) = 0;                            // client 21
    virtual const char* FriendsPersonaName() = 0;                                            // friends 0
    virtual const char* FriendsUserName(uint64_t user) = 0;                                  // friends 7
    virtual void FriendsActivateOverlay(const char* dialog) = 0;                             // friends 21
    virtual uint32_t UtilsAppId() = 0;                                                       // utils 9
    virtual uint8_t UtilsOverlayEnabled() = 0;                                               // utils 17, the raw byte
    virtual bool UserLoggedOn() = 0;                                                         // user 1
    virtual uint64_t UserSteamId() = 0;                                                      // user 2
    virtual uint32_t ScreenshotsWrite(const char* path, int32_t width, int32_t height) = 0;  // screenshots 1
    virtual void ScreenshotsHook(bool hook) = 0;                                             // screenshots 3

    virtual bool StorageWrite(const char* name, const void* data, int32_t size) = 0;  // 0
    virtual int32_t StorageRead(const char* name, void* buffer, int32_t size) = 0;    // 1
    virtual void StorageBeforeWrite(const char* name) = 0;                            // 2
    virtual bool StorageDelete(const char* name) = 0;                                 // 3
    virtual uint64_t StorageShare(const char* name) = 0;                              // 4
    virtual void StorageAfterWrite(const char* name, int32_t platforms) = 0;          // 5
    virtual bool StorageExists(const char* name) = 0;                                 // 10
    virtual bool StoragePersisted(const char* name) = 0;                              // 11
    virtual int32_t StorageSize(const char* name) = 0;                                // 12
    virtual void StorageQuota(int32_t* total, int32_t* available) = 0;                // 17
    virtual bool StorageCloudForAccount() = 0;                                        // 18
    virtual bool StorageCloudForApp() = 0;                                            // 19
    virtual uint64_t StoragePublish(const char* file, const char* preview, uint32_t appId, const char* title,
                                    const char* description) = 0;  // 27

    virtual void StatsRequest() = 0;                                                                        // 0
    virtual bool StatsGetFloat(const char* name, float* value) = 0;                                         // 1
    virtual bool StatsGetInt(const char* name, int32_t* value) = 0;                                         // 2
    virtual bool StatsSetFloat(const char* name, float value) = 0;                                          // 3
    virtual bool StatsSetInt(const char* name, int32_t value) = 0;                                          // 4
    virtual bool StatsSetAvgRate(const char* name, float count, double span) = 0;                           // 5
    virtual bool StatsGetAchievement(const char* name, uint8_t* achieved) = 0;                              // 6
    virtual bool StatsSetAchievement(const char* name) = 0;                                                 // 7
    virtual bool StatsClearAchievement(const char* name) = 0;                                               // 8
    virtual bool StatsStore() = 0;                                                                          // 10
    virtual void StatsResetAll(bool achievementsToo) = 0;                                                   // 21
    virtual uint64_t StatsFindOrCreateBoard(const char* name, int32_t sort, int32_t display) = 0;           // 22
    virtual uint64_t StatsFindBoard(const char* name) = 0;                                                  // 23
    virtual const char* StatsBoardName(uint64_t board) = 0;                                                 // 24
    virtual uint64_t StatsDownloadEntries(uint64_t board, int32_t kind, int32_t first, int32_t last) = 0;   // 28
    virtual void StatsDownloadedEntry(uint64_t entries, int32_t index, SSteamLeaderboardEntry* entry) = 0;  // 30
    virtual uint64_t StatsUploadScore(uint64_t board, int32_t score) = 0;                                   // 31
};

// The back end in use: the shared object unless a test set another; null
// restores the shared object. Not while the layer runs.
void Steam_SetLibrary(ISteamLibrary* library);
ISteamLibrary& Steam_Library();
// The shared object beside the program, reached through dlopen.
ISteamLibrary& Steam_SharedLibrary();
