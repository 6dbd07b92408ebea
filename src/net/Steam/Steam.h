// The Steam layer: start, per-step callbacks and shutdown, and the operations behind the steam_* built-ins. Those are
// called only while the layer runs; texts are NUL-terminated UTF-8.
#pragma once
#include <cstdint>


struct HTTP_REQ_CONTEXT;

constexpr int32_t STEAM_ASYNC_EVENT = 69;

// Starts the layer for the game's app id; 0 leaves it off without a word.
// steam_appid.txt and the library are looked for beside the program.
void Steam_Init(int32_t appId, const char* executablePath);
bool Steam_IsInitialised();
// The frame loop's call: the callbacks run only here.
void Steam_Tick();
void Steam_Shutdown();

// ---- overlay, user, screenshots ----
double Steam_ActivateOverlay(int32_t dialog);
double Steam_IsOverlayEnabled();
double Steam_IsOverlayActivated();
const char* Steam_GetPersonaName();  // the library's text
double Steam_IsUserLoggedOn();
double Steam_GetUserSteamId();
double Steam_IsScreenshotRequested();
double Steam_SendScreenshot(const char* file, int32_t width, int32_t height);

// ---- cloud files and workshop publishing ----
double Steam_IsCloudEnabledForApp();
double Steam_IsCloudEnabledForAccount();
double Steam_FilePersisted(const char* name);
double Steam_GetQuotaTotal();
double Steam_GetQuotaFree();
// The size is cut to the text's length.
double Steam_FileWrite(const char* name, const char* data, int32_t size);
double Steam_FileWriteFile(const char* name, const char* localName);
// A new memory-manager text the caller owns, or null.
char* Steam_FileRead(const char* name);
double Steam_FileDelete(const char* name);
double Steam_FileExists(const char* name);
double Steam_FileSize(const char* name);
double Steam_FileShare(const char* name);
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);

// ---- stats, achievements, leaderboards ----
double Steam_SetAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_SetStatInt(const char* name, int32_t value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double count, double span);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
double Steam_ResetAllStats();
double Steam_ResetAllStatsAchievements();
double Steam_StatsReady();
double Steam_CreateLeaderboard(const char* name, int32_t sort, int32_t display);
double Steam_UploadScore(const char* name, int32_t score);
double Steam_DownloadScores(const char* name, int32_t first, int32_t last);
double Steam_DownloadScoresAroundUser(const char* name, int32_t first, int32_t last);
double Steam_DownloadFriendsScores(const char* name);
// The completion of a download's request: the map of event 69.
int32_t Steam_LeaderboardDownloadComplete(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad);

// Failed uploads and finds after an I/O failure are asked again this many
// times, then given up.
constexpr int32_t STEAM_RETRIES = 3;
// Leaderboard names are shorter than this.
constexpr int32_t STEAM_BOARD_NAME_SIZE = 128;
constexpr int32_t STEAM_MAX_DOWNLOADED = 100;
