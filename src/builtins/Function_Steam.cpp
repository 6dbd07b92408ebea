// The Steam built-ins, registered after the vertex formats of the "Shaders.."
// group. Each presets -1, checks its arguments and gives that preset while
// Steam is off.
#include "builtins/Function_Frame.h"
#include "builtins/Function_Groups.h"
#include "builtins/Function_Sound.h"
#include "core/Memory/MemoryManager.h"
#include "net/Steam/Steam.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Run/Run_Paths.h"

namespace
{
// Presets -1; true when the arguments passed and Steam runs.
bool Begin(SValue* result, bool argumentsPass)
{
    // The argument check is evaluated in the caller before Begin is entered, so it runs even while
    // Steam is off, and the preset is written after it. A body that gets false back can simply
    // return, since its result is already complete.
    Result_Real(result, -1);
    // Bodies may read their arguments and call into Steam only after true. The order matters as
    // well: Steam is asked only once the arguments have passed.
    return argumentsPass && Steam_IsInitialised();
}
// The text preset: no text, real -1.
bool BeginText(SValue* result, bool argumentsPass)
{
    // Begin has to come first. It leaves the result as a real number, and the kind set below would
    // be overwritten if the two were swapped.
    bool run = Begin(result, argumentsPass);
    result->kind = VALUE_STRING;
    // A null block is a valid empty text, so a body that finds nothing to return can leave it as
    // it is.
    result->str = nullptr;
    return run;
}
// Turns a text without a block into "", so the Steam calls below never receive null from an
// argument. It reads str without looking at the kind, so it may only be used on an index that
// Function_CheckArgs has already confirmed as VALUE_STRING. The pointer still belongs to the
// argument and is not to be freed here.
const char* Text(const SValue* args, int32_t i)
{
    return args[i].str ? args[i].str : "";
}

// Each use expands to a whole function definition, which is why the uses below carry no semicolon.
// The names result, argc and args come from FUNCTION_ARGS. The operation is called inside the if,
// so it never runs while Steam is off, and its return value reaches the script as a real number.
#define STEAM_NO_ARGS(body, operation)                        \
    void body(FUNCTION_ARGS)                                  \
    {                                                         \
        if (Begin(result, Function_CheckArgs(argc, args, 0))) \
            Result_Real(result, operation());                 \
    }
// The number given to Function_CheckArgs says how many kinds follow it, so a new argument means
// changing the number, the list of kinds and the row in the table together.
#define STEAM_NAME_ARG(body, operation)                                     \
    void body(FUNCTION_ARGS)                                                \
    {                                                                       \
        if (Begin(result, Function_CheckArgs(argc, args, 1, VALUE_STRING))) \
            Result_Real(result, operation(Text(args, 0)));                  \
    }

// A name and one or two integers, rounded.
#define STEAM_NAME_ROUNDED(body, operation)                                             \
    void body(FUNCTION_ARGS)                                                            \
    {                                                                                   \
        if (Begin(result, Function_CheckArgs(argc, args, 2, VALUE_STRING, VALUE_REAL))) \
            Result_Real(result, operation(Text(args, 0), Arg_Round(args, 1)));          \
    }
// Both numbers are rounded before the call, so a script value of 2.6 arrives as 3. An operation
// that needs fractions must not use this form; the float stats below are written out for that
// reason.
#define STEAM_NAME_ROUNDED2(body, operation)                                                        \
    void body(FUNCTION_ARGS)                                                                        \
    {                                                                                               \
        if (Begin(result, Function_CheckArgs(argc, args, 3, VALUE_STRING, VALUE_REAL, VALUE_REAL))) \
            Result_Real(result, operation(Text(args, 0), Arg_Round(args, 1), Arg_Round(args, 2)));  \
    }

// ---- overlay, user, screenshots ----
void F_SteamActivateOverlay(FUNCTION_ARGS)
{
    // This integer goes through Arg_Trunc, where the macros use Arg_Round: 1.9 selects 1 here and
    // not 2.
    if (Begin(result, Function_CheckArgs(argc, args, 1, VALUE_REAL)))
        Result_Real(result, Steam_ActivateOverlay(Arg_Trunc(args, 0)));
}
// With Steam off these answer -1 and not 0, so a script that only tests for "not zero" would take
// it for a yes.
STEAM_NO_ARGS(F_SteamIsOverlayEnabled, Steam_IsOverlayEnabled)
STEAM_NO_ARGS(F_SteamIsOverlayActivated, Steam_IsOverlayActivated)
void F_SteamGetPersonaName(FUNCTION_ARGS)
{
    // The name is copied, so the result holds a block of its own and does not depend on the
    // storage behind the returned pointer. A null name leaves the empty text of the preset.
    if (BeginText(result, Function_CheckArgs(argc, args, 0)))
        if (const char* name = Steam_GetPersonaName())
            result->str = MEM_STRDUP(name);
}
// The one body that goes without Begin: with Steam off it answers 0 instead of -1, and it does not
// check its arguments. Scripts can use it to tell a -1 that means "Steam is off" from a real
// answer of the other built-ins.
void F_SteamInitialised(FUNCTION_ARGS)
{
    Result_Real(result, Steam_IsInitialised() ? 1 : 0);
}
STEAM_NO_ARGS(F_SteamIsScreenshotRequested, Steam_IsScreenshotRequested)
STEAM_NAME_ROUNDED2(F_SteamSendScreenshot, Steam_SendScreenshot)
STEAM_NO_ARGS(F_SteamIsUserLoggedOn, Steam_IsUserLoggedOn)
STEAM_NO_ARGS(F_SteamGetUserSteamId, Steam_GetUserSteamId)

// ---- cloud files, workshop ----
STEAM_NO_ARGS(F_SteamIsCloudEnabledForApp, Steam_IsCloudEnabledForApp)
STEAM_NO_ARGS(F_SteamIsCloudEnabledForAccount, Steam_IsCloudEnabledForAccount)
STEAM_NAME_ARG(F_SteamFilePersisted, Steam_FilePersisted)
STEAM_NO_ARGS(F_SteamGetQuotaTotal, Steam_GetQuotaTotal)
STEAM_NO_ARGS(F_SteamGetQuotaFree, Steam_GetQuotaFree)
void F_SteamFileWrite(FUNCTION_ARGS)
{
    // Two texts and a number, a shape none of the macros covers. Only the number is rounded; both
    // texts go through Text, so a missing block is passed on as "".
    if (Begin(result, Function_CheckArgs(argc, args, 3, VALUE_STRING, VALUE_STRING, VALUE_REAL)))
        Result_Real(result, Steam_FileWrite(Text(args, 0), Text(args, 1), Arg_Round(args, 2)));
}
void F_SteamFileWriteFile(FUNCTION_ARGS)
{
    if (Begin(result, Function_CheckArgs(argc, args, 2, VALUE_STRING, VALUE_STRING)))
        Result_Real(result, Steam_FileWriteFile(Text(args, 0), Text(args, 1)));
}
void F_SteamFileRead(FUNCTION_ARGS)
{
    // The returned pointer is stored directly, without the copy made for the persona name. A null
    // return leaves the result as BeginText set it, an empty text.
    if (BeginText(result, Function_CheckArgs(argc, args, 1, VALUE_STRING)))
        result->str = Steam_FileRead(Text(args, 0));
}
// For the size, the -1 given while Steam is off stays distinct from a size of 0.
STEAM_NAME_ARG(F_SteamFileDelete, Steam_FileDelete)
STEAM_NAME_ARG(F_SteamFileExists, Steam_FileExists)
STEAM_NAME_ARG(F_SteamFileSize, Steam_FileSize)
STEAM_NAME_ARG(F_SteamFileShare, Steam_FileShare)
void F_SteamPublishWorkshopFile(FUNCTION_ARGS)
{
    // All four arguments must be texts; a single one of another kind fails the check and nothing
    // is published.
    if (Begin(result, Function_CheckArgs(argc, args, 4, VALUE_STRING, VALUE_STRING, VALUE_STRING, VALUE_STRING)))
        Result_Real(result, Steam_PublishWorkshopFile(Text(args, 0), Text(args, 1), Text(args, 2), Text(args, 3)));
}

// ---- stats, achievements ----
STEAM_NAME_ARG(F_SteamSetAchievement, Steam_SetAchievement)
STEAM_NAME_ARG(F_SteamGetAchievement, Steam_GetAchievement)
STEAM_NAME_ARG(F_SteamClearAchievement, Steam_ClearAchievement)
STEAM_NAME_ROUNDED(F_SteamSetStatInt, Steam_SetStatInt)
void F_SteamSetStatFloat(FUNCTION_ARGS)
{
    // Arg_Real keeps the fraction: 0.25 is passed on as 0.25, while the rounding form used for the
    // integer stat would send 0.
    if (Begin(result, Function_CheckArgs(argc, args, 2, VALUE_STRING, VALUE_REAL)))
        Result_Real(result, Steam_SetStatFloat(Text(args, 0), Arg_Real(args, 1)));
}
void F_SteamSetStatAvgRate(FUNCTION_ARGS)
{
    // Both numbers stay unrounded, because an average rate is built from an amount and a duration:
    // a duration of 0.4 would round to 0.
    if (Begin(result, Function_CheckArgs(argc, args, 3, VALUE_STRING, VALUE_REAL, VALUE_REAL)))
        Result_Real(result, Steam_SetStatAvgRate(Text(args, 0), Arg_Real(args, 1), Arg_Real(args, 2)));
}
// A stat may itself hold -1, so the value alone does not tell a script whether Steam was running;
// steam_initialised does.
STEAM_NAME_ARG(F_SteamGetStatInt, Steam_GetStatInt)
STEAM_NAME_ARG(F_SteamGetStatFloat, Steam_GetStatFloat)
STEAM_NAME_ARG(F_SteamGetStatAvgRate, Steam_GetStatAvgRate)
STEAM_NO_ARGS(F_SteamResetAllStats, Steam_ResetAllStats)
STEAM_NO_ARGS(F_SteamResetAllStatsAchievements, Steam_ResetAllStatsAchievements)
STEAM_NO_ARGS(F_SteamStatsReady, Steam_StatsReady)

// ---- leaderboards ----
STEAM_NAME_ROUNDED2(F_SteamCreateLeaderboard, Steam_CreateLeaderboard)
STEAM_NAME_ROUNDED(F_SteamUploadScore, Steam_UploadScore)
STEAM_NAME_ROUNDED2(F_SteamDownloadScoresAroundUser, Steam_DownloadScoresAroundUser)
STEAM_NAME_ROUNDED2(F_SteamDownloadScores, Steam_DownloadScores)
STEAM_NAME_ARG(F_SteamDownloadFriendsScores, Steam_DownloadFriendsScores)

const SFunctionEntry kSteamFunctions[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
    {"steam_file_write", F_SteamFileWrite, 3},
    {"steam_file_write_file", F_SteamFileWriteFile, 2},
    {"steam_file_read", F_SteamFileRead, 1},
    {"steam_file_delete", F_SteamFileDelete, 1},
    {"steam_file_exists", F_SteamFileExists, 1},
    {"steam_file_size", F_SteamFileSize, 1},
    {"steam_file_share", F_SteamFileShare, 1},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
    {"steam_set_achievement", F_SteamSetAchievement, 1},
    {"steam_get_achievement", F_SteamGetAchievement, 1},
    {"steam_clear_achievement", F_SteamClearAchievement, 1},
    {"steam_set_stat_int", F_SteamSetStatInt, 2},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
    {"steam_get_stat_int", F_SteamGetStatInt, 1},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
    {"steam_upload_score", F_SteamUploadScore, 2},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
    {"steam_download_scores", F_SteamDownloadScores, 3},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
};
}  // namespace

// The table is added whatever comes of Steam_Init, whose outcome is not tested here. Scripts that
// name these functions therefore still find them on a machine without Steam and get the presets.
void InitSteamFunctions()
{
    // The application id is read from the game header at this moment, so the header must be loaded
    // before this function is called.
    Steam_Init(GameHeader_SteamAppId(), GetExecutablePath());
    // The number in each row is the script's argument count and equals the one the body hands to
    // Function_CheckArgs, where it makes that check. Change both together.
    Function_AddTable(kSteamFunctions);
}
