// Achievement built-ins over the post queue, and the service built-ins that
// have no back end on this platform: each checks its arguments as its row
// says and answers a fixed value.
#include <cstdio>
#include <cstring>
#include <string>

#include "builtins/Function_Args.h"
#include "builtins/Function_Frame.h"
#include "builtins/Builtins.h"
#include "builtins/Zudo_PostQueue.h"
#include "builtins/Zudo_Services.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/Http/Http.h"
#include "core/Memory/MemoryManager.h"

namespace
{
// How far a row is checked before its answer is given. CHECK_NONE skips the count as well as the
// kinds, so such a row accepts a call with any number of arguments.
enum EStubCheck
{
    CHECK_NONE,   // nothing checked
    CHECK_COUNT,  // the registered count, then the kinds
};

// What RunStub writes once the arguments pass. RESULT_ZERO writes nothing at all, so the script
// sees whatever value the caller put in result beforehand.
enum EStubResult
{
    RESULT_ZERO,
    RESULT_MINUS_ONE,
    RESULT_EMPTY,
    RESULT_IDLE,
};

// One row of the table. It is filled by position in SERVICE_STUB_BODY, NameAndValue and TwoTexts,
// so a change to the order of the fields has to be made in those three places too.
struct SServiceStub
{
    // Compared with argc only under CHECK_COUNT. In a CHECK_NONE row the number has no effect in
    // this code.
    int32_t count;
    EStubCheck check;
    const char* kinds;  // 'r' real, 's' string, one per argument
    // Used as an index into args without a bounds test of its own, so it must be below count, and
    // the row must use CHECK_COUNT for it to be looked at. In ads_move it is 2, the third
    // argument.
    int32_t slot;       // argument holding an advertising slot (0..4), or -1
    EStubResult answer;
};

// False after the report.
bool CheckArguments(const SServiceStub& row, const SValue* args, int32_t argc)
{
    // This return comes before every other test, so kinds and slot are ignored in such a row.
    if (row.check == CHECK_NONE)
        return true;
    // The count has to match exactly and is tested first, because the slot lookup further down
    // reads args[row.slot] and relies on that argument being there.
    if (argc != row.count)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return false;
    }
    // The loop ends at the shorter of kinds and argc. A kinds string with fewer letters than count
    // leaves the later arguments without a type check.
    for (int32_t i = 0; row.kinds[i] != '\0' && i < argc; ++i)
    {
        // Any letter other than 's' is taken as a real, so a mistyped letter in a row is not
        // noticed here.
        bool ok = row.kinds[i] == 's' ? Arg_IsString(args, argc, i) : Arg_IsReal(args, argc, i);
        if (!ok)
        {
            Code_Error_ShowRuntime("Illegal argument type", false);
            return false;
        }
    }
    // Runs after the kinds, so the argument is already known to be a real in the rows that name a
    // slot. For ads_move(10, 20, 5) the count and "rrr" pass, then slot 5 is refused because the
    // range ends at 4.
    if (row.slot >= 0)
    {
        int32_t slot = Arg_Trunc(args, row.slot);
        if (slot < 0 || slot > 4)
        {
            Code_Error_ShowRuntime("Illegal advertising slot number", false);
            return false;
        }
    }
    return true;
}

// Ties the check to the answer. When the check fails, the error has already been reported and
// result is left as it came in, so RESULT_EMPTY and RESULT_MINUS_ONE rows give their value only to
// a well formed call.
void RunStub(const SServiceStub& row, SValue* result, const SValue* args, int32_t argc)
{
    if (!CheckArguments(row, args, argc))
        return;
    switch (row.answer)
    {
    case RESULT_MINUS_ONE:
        Result_Real(result, -1);
        break;
    case RESULT_EMPTY:
        Result_String(result, "");
        break;
    case RESULT_IDLE:
        Result_String(result, "IDLE");
        break;
    // Listed although it does nothing, so the switch names each EStubResult value and a new one
    // without a case can be spotted by compiler warnings.
    case RESULT_ZERO:
        break;
    }
}
}  // namespace

// name, body, registered count, check, kinds, slot argument, answer. Aliases
// share the body of the name before them.
#define SERVICE_STUBS(X)                                                                \
    X(achievement_login, F_AchievementLogin, 0, CHECK_NONE, "", -1, RESULT_ZERO)          \
    X(achievement_logout, F_AchievementLogout, 0, CHECK_NONE, "", -1, RESULT_ZERO)        \
    X(achievement_show_achievements, F_AchievementShowAchievements, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_show, F_AchievementShow, 2, CHECK_NONE, "", -1, RESULT_ZERO)            \
    X(achievement_show_leaderboards, F_AchievementShowLeaderboards, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_load_friends, F_AchievementLoadFriends, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_load_leaderboard, F_AchievementLoadLeaderboard, 4, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_load_progress, F_AchievementLoadProgress, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_get_pic, F_AchievementGetPic, 1, CHECK_NONE, "", -1, RESULT_ZERO)       \
    X(achievement_get_info, F_AchievementGetInfo, 1, CHECK_NONE, "", -1, RESULT_ZERO)     \
    X(achievement_send_challenge, F_AchievementSendChallenge, 5, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_get_challenges, F_AchievementGetChallenges, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(achievement_show_challenge_notifications, F_AchievementShowChallengeNotifications, 3, CHECK_NONE, "", -1, \
      RESULT_ZERO)                                                                        \
    X(achievement_reset, F_AchievementReset, 0, CHECK_NONE, "", -1, RESULT_ZERO)          \
    X(achievement_map_achievement, F_AchievementMapAchievement, 2, CHECK_COUNT, "", -1, RESULT_ZERO) \
    X(achievement_login_status, F_AchievementLoginStatus, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(ads_enable, F_AdsEnable, 3, CHECK_COUNT, "rrr", -1, RESULT_ZERO)                     \
    X(Zudo_EnableAds, F_ZudoEnableAds, 5, CHECK_COUNT, "rrrrr", -1, RESULT_ZERO)           \
    X(ads_disable, F_AdsDisable, 1, CHECK_COUNT, "r", 0, RESULT_ZERO)                      \
    X(Zudo_DisableAds, F_ZudoDisableAds, 0, CHECK_NONE, "", -1, RESULT_ZERO)               \
    X(ads_move, F_AdsMove, 3, CHECK_COUNT, "rrr", 2, RESULT_ZERO)                          \
    X(ads_event, F_AdsEvent, 1, CHECK_COUNT, "", -1, RESULT_ZERO)                          \
    X(ads_event_preload, F_AdsEventPreload, 1, CHECK_COUNT, "", -1, RESULT_ZERO)           \
    X(ads_get_display_width, F_AdsGetDisplayWidth, 1, CHECK_COUNT, "r", 0, RESULT_ZERO)    \
    X(ads_get_display_height, F_AdsGetDisplayHeight, 1, CHECK_COUNT, "r", 0, RESULT_ZERO)  \
    X(ads_interstitial_available, F_AdsInterstitialAvailable, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(ads_interstitial_display, F_AdsInterstitialDisplay, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(ads_engagement_available, F_AdsEngagementAvailable, 1, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(ads_engagement_active, F_AdsEngagementActive, 1, CHECK_NONE, "", -1, RESULT_ZERO)   \
    X(ads_engagement_launch, F_AdsEngagementLaunch, 1, CHECK_NONE, "", -1, RESULT_ZERO)   \
    X(ads_setup, F_AdsSetup, 2, CHECK_NONE, "", -1, RESULT_ZERO)                           \
    X(ads_set_reward_callback, F_AdsSetRewardCallback, 1, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(playhaven_add_notification_badge, F_PlayhavenAddNotificationBadge, 5, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(playhaven_position_notification_badge, F_PlayhavenPositionNotificationBadge, 4, CHECK_NONE, "", -1, \
      RESULT_ZERO)                                                                        \
    X(playhaven_hide_notification_badge, F_PlayhavenHideNotificationBadge, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(playhaven_update_notification_badge, F_PlayhavenUpdateNotificationBadge, 0, CHECK_NONE, "", -1, \
      RESULT_ZERO)                                                                        \
    X(pocketchange_display_shop, F_PocketchangeDisplayShop, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(pocketchange_display_reward, F_PocketchangeDisplayReward, 0, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(clickable_add, F_ClickableAdd, 6, CHECK_NONE, "", -1, RESULT_ZERO)                   \
    X(clickable_add_ext, F_ClickableAddExt, 8, CHECK_NONE, "", -1, RESULT_ZERO)            \
    X(clickable_change, F_ClickableChange, 4, CHECK_NONE, "", -1, RESULT_ZERO)             \
    X(clickable_change_ext, F_ClickableChangeExt, 5, CHECK_NONE, "", -1, RESULT_ZERO)      \
    X(clickable_delete, F_ClickableDelete, 1, CHECK_NONE, "", -1, RESULT_ZERO)             \
    X(clickable_exists, F_ClickableExists, 1, CHECK_NONE, "", -1, RESULT_ZERO)             \
    X(shop_leave_rating, F_ShopLeaveRating, 4, CHECK_COUNT, "ssss", -1, RESULT_ZERO)       \
    X(openfeint_start, F_OpenfeintStart, 0, CHECK_COUNT, "", -1, RESULT_ZERO)              \
    X(openfeint_send_challenge, F_OpenfeintSendChallenge, 3, CHECK_COUNT, "", -1, RESULT_ZERO) \
    X(openfeint_send_invite, F_OpenfeintSendInvite, 1, CHECK_COUNT, "", -1, RESULT_ZERO)   \
    X(openfeint_send_social, F_OpenfeintSendSocial, 3, CHECK_COUNT, "", -1, RESULT_ZERO)   \
    X(openfeint_set_url, F_OpenfeintSetUrl, 1, CHECK_COUNT, "", -1, RESULT_ZERO)           \
    X(openfeint_accept_challenge, F_OpenfeintAcceptChallenge, 0, CHECK_COUNT, "", -1, RESULT_EMPTY) \
    X(openfeint_send_result, F_OpenfeintSendResult, 2, CHECK_COUNT, "", -1, RESULT_ZERO)   \
    X(facebook_init, F_FacebookInit, 0, CHECK_NONE, "", -1, RESULT_ZERO)                   \
    X(facebook_login, F_FacebookLogin, 1, CHECK_COUNT, "", -1, RESULT_ZERO)                \
    X(facebook_status, F_FacebookStatus, 0, CHECK_NONE, "", -1, RESULT_IDLE)               \
    X(facebook_graph_request, F_FacebookGraphRequest, 4, CHECK_COUNT, "", -1, RESULT_ZERO) \
    X(facebook_dialog, F_FacebookDialog, 3, CHECK_COUNT, "", -1, RESULT_ZERO)              \
    X(facebook_logout, F_FacebookLogout, 0, CHECK_COUNT, "", -1, RESULT_ZERO)              \
    X(facebook_user_id, F_FacebookUserId, 0, CHECK_COUNT, "", -1, RESULT_EMPTY)            \
    X(facebook_accesstoken, F_FacebookAccesstoken, 0, CHECK_COUNT, "", -1, RESULT_EMPTY)   \
    X(facebook_launch_offerwall, F_FacebookLaunchOfferwall, 1, CHECK_NONE, "", -1, RESULT_ZERO) \
    X(facebook_post_message, F_FacebookPostMessage, 7, CHECK_COUNT, "", -1, RESULT_ZERO)   \
    X(facebook_send_invite, F_FacebookSendInvite, 5, CHECK_COUNT, "", -1, RESULT_ZERO)     \
    X(device_get_tilt_x, F_DeviceGetTiltX, 0, CHECK_COUNT, "", -1, RESULT_ZERO)            \
    X(device_get_tilt_y, F_DeviceGetTiltY, 0, CHECK_COUNT, "", -1, RESULT_ZERO)            \
    X(device_get_tilt_z, F_DeviceGetTiltZ, 0, CHECK_COUNT, "", -1, RESULT_ZERO)            \
    X(device_is_keypad_open, F_DeviceIsKeypadOpen, 0, CHECK_NONE, "", -1, RESULT_ZERO)     \
    X(device_ios_get_imagename, F_DeviceIosGetImagename, 0, CHECK_COUNT, "", -1, RESULT_MINUS_ONE) \
    X(device_ios_get_image, F_DeviceIosGetImage, 0, CHECK_COUNT, "", -1, RESULT_MINUS_ONE) \
    X(os_powersave_enable, F_OsPowersaveEnable, 1, CHECK_NONE, "", -1, RESULT_ZERO)        \
    X(os_lock_orientation, F_OsLockOrientation, 1, CHECK_NONE, "", -1, RESULT_ZERO)        \
    X(analytics_event, F_AnalyticsEvent, 1, CHECK_NONE, "", -1, RESULT_EMPTY)              \
    X(immersion_stop, F_ImmersionStop, 0, CHECK_NONE, "", -1, RESULT_ZERO)                 \
    X(pellimarLogin, F_PellimarLogin, 2, CHECK_NONE, "", -1, RESULT_EMPTY)                 \
    X(pellimarSave, F_PellimarSave, 2, CHECK_NONE, "", -1, RESULT_EMPTY)                   \
    X(pellimarLoad, F_PellimarLoad, 1, CHECK_NONE, "", -1, RESULT_EMPTY)                   \
    X(pellimarIsLoggedIn, F_PellimarIsLoggedIn, 0, CHECK_NONE, "", -1, RESULT_EMPTY)       \
    X(pellimarIsLoaded, F_PellimarIsLoaded, 0, CHECK_NONE, "", -1, RESULT_EMPTY)

// Turns one row into one built-in function. FUNCTION_ARGS has to supply the names result, args and
// argc used here. The name column is not used by this expansion; it is there for other uses of the
// list. The row is static const, so it is not rebuilt on each call.
#define SERVICE_STUB_BODY(name, body, count, check, kinds, slot, answer) \
    void body(FUNCTION_ARGS)                                              \
    {                                                                     \
        static const SServiceStub row = {count, check, kinds, slot, answer}; \
        RunStub(row, result, args, argc);                                 \
    }
// Expanded outside the unnamed namespace so the functions can be linked from other sources. Each
// body name may appear in one row only, since a second row with the same one would define the
// function twice.
SERVICE_STUBS(SERVICE_STUB_BODY)
#undef SERVICE_STUB_BODY

// ---- achievements that reach the post queue ----
namespace
{
// (name, value): a string and a real, as the three posting built-ins take.
bool NameAndValue(const SValue* args, int32_t argc)
{
    // Borrows the stub row just for its checks. CheckArguments never reads the answer field, so
    // RESULT_ZERO is a filler here.
    static const SServiceStub row = {2, CHECK_COUNT, "sr", -1, RESULT_ZERO};
    return CheckArguments(row, args, argc);
}

// Carries a real through the queue's 32-bit value field as the bit pattern of a float, not as a
// rounded integer: 1.0 becomes 0x3F800000 and 0.5 becomes 0x3F000000.
uint32_t FloatBits(double value)
{
    // Narrowing to float keeps about seven decimal digits, so 16777217 is posted as 16777216.
    float f = static_cast<float>(value);
    uint32_t bits;
    // Copying the bytes is the defined way to view a float as an integer; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&bits, &f, 4);
    return bits;
}
}  // namespace

// Answers 1 or 0 from the same test that decides whether the three posting built-ins below queue
// anything.
void F_AchievementAvailable(FUNCTION_ARGS)
{
    Result_Real(result, Zudo_ServicesAvailable() ? 1 : 0);
}

// Queues the value as float bits under code 2. The first argument of Zudo_PostQueue_Add is what
// tells the posting built-ins apart: 2 here, 3 for the increment and 1 for the score.
void F_AchievementPost(FUNCTION_ARGS)
{
    // The arguments are checked before availability, so a malformed call is reported even where
    // the services are absent, while a correct call there does nothing and reports nothing.
    if (NameAndValue(args, argc) && Zudo_ServicesAvailable())
        Zudo_PostQueue_Add(2, SValue_AsText(&args[0]), FloatBits(Arg_Real(args, 1)));
}

// Follows the same path as F_AchievementPost and differs only in the code 3, so a change to how
// one encodes its value normally belongs in both.
void F_AchievementIncrement(FUNCTION_ARGS)
{
    if (NameAndValue(args, argc) && Zudo_ServicesAvailable())
        Zudo_PostQueue_Add(3, SValue_AsText(&args[0]), FloatBits(Arg_Real(args, 1)));
}

// Unlike the other two posts, the value goes in as an integer and not as float bits, so whatever
// reads the queue must tell the two forms apart by the code.
void F_AchievementPostScore(FUNCTION_ARGS)
{
    if (NameAndValue(args, argc) && Zudo_ServicesAvailable())
    {
        // Converted to 64 bits first and then cut to the low 32, which wraps instead of clamping:
        // -1 is queued as 4294967295 and 4294967296 as 0.
        int64_t score = Real_ToInt64(Arg_Real(args, 1));
        Zudo_PostQueue_Add(1, SValue_AsText(&args[0]), static_cast<uint32_t>(score));
    }
}

// Writes one console line. It neither looks at its arguments nor touches result or the post queue.
void F_AchievementEvent(FUNCTION_ARGS)
{
    OutputConsole->Output("Calling F_Zudo_AchievementEvent\n");
}

// Accepts two or three arguments, which a table row cannot express because it holds a single
// count. The types are not checked, and a correct call has no effect.
void F_AchievementMapLeaderboard(FUNCTION_ARGS)
{
    if (argc != 2 && argc != 3)
        Code_Error_ShowRuntime("Illegal argument count", false);
}

// ---- the rest without a back end ----
void F_AnalyticsEventExt(FUNCTION_ARGS)
{
    // Set before any check, so every way out of this function answers the same text. This differs
    // from RunStub, where a failed check leaves result alone.
    Result_String(result, "");
    // A missing or non-string event name ends the call without a report; only the pairs after it
    // can raise the error below.
    if (argc < 1 || !Arg_IsString(args, argc, 0))
        return;
    // Walks the (string, number) pairs that follow the name. With argc 5 it checks arguments 1 and
    // 2, then 3 and 4. With argc 4 it stops after the first pair, so a last argument without a
    // partner is not examined.
    for (int32_t i = 1; i + 1 < argc; i += 2)
        if (!Arg_IsString(args, argc, i) || !Arg_IsReal(args, argc, i + 1))
        {
            // The first bad pair ends the call, so one call gives at most one report.
            Code_Error_Show("malformed analytics parameter must be string, number pair", false);
            return;
        }
}

// Only an empty argument list is reported. The type of the argument is not checked and result is
// not written.
void F_ImmersionPlayEffect(FUNCTION_ARGS)
{
    if (argc < 1)
        Code_Error_Show("Too few arguments to immersion_play()", false);
}

namespace
{
// (text, description): both strings.
bool TwoTexts(const SValue* args, int32_t argc)
{
    // As in NameAndValue, the row serves the shared check alone and its answer is not used.
    static const SServiceStub row = {2, CHECK_COUNT, "ss", -1, RESULT_ZERO};
    return CheckArguments(row, args, argc);
}
}  // namespace

// No cloud request is ever made here, but each call takes a request id of its
// own so it never names the next HTTP request.
void F_CloudFileSave(FUNCTION_ARGS)
{
    if (!TwoTexts(args, argc))
        return;
    const char* name = SValue_AsText(&args[0]);
    // The name may be found among the save files or in the bundle. If it is in neither, the call
    // ends before Http_TakeId, so no request id is used up and result stays as it was.
    if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name))
    {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    Result_Real(result, Http_TakeId());
}

// The text itself is checked but not stored or sent. The id is taken only after the check passes,
// so a malformed call uses none.
void F_CloudStringSave(FUNCTION_ARGS)
{
    if (TwoTexts(args, argc))
        Result_Real(result, Http_TakeId());
}

// Takes an id whatever arguments come in, since nothing is checked here.
void F_CloudSynchronise(FUNCTION_ARGS)
{
    Result_Real(result, Http_TakeId());
}

// ---- phone tiles: one console line each ----
namespace
{
// Describes one tile call. The length of kinds doubles as the required argument count, so there is
// no separate count to keep in step as there is in SServiceStub.
struct SPhoneTile
{
    const char* kinds;       // what a right call passes
    const char* parameters;  // as the wrong-arguments line shows them
};

// Checks a call and prints one of two lines. Unlike CheckArguments it raises no script error, so a
// wrong call is seen only in the debug console.
void PhoneTile(const char* name, const SPhoneTile& tile, const SValue* args, int32_t argc)
{
    bool ok = argc == static_cast<int32_t>(std::strlen(tile.kinds));
    // Starting from the count test, ok both keeps the loop from running on a wrong count and stops
    // it at the first wrong type. That way kinds is not indexed past its end.
    for (int32_t i = 0; ok && i < argc; ++i)
        ok = tile.kinds[i] == 's' ? Arg_IsString(args, argc, i) : Arg_IsReal(args, argc, i);
    if (ok)
        DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
    else
        DebugConsole->Output("incorrect arguments to %s( %s )\n", name, tile.parameters);
}
}  // namespace

// Script name, body, kinds and the parameter text for the message. The number of letters in kinds
// should agree with the names listed in the last column.
#define PHONE_TILES(X)                                                                    \
    X(winphone_tile_title, F_WinphoneTileTitle, "s", "title")                             \
    X(winphone_tile_count, F_WinphoneTileCount, "r", "count")                             \
    X(winphone_tile_back_title, F_WinphoneTileBackTitle, "s", "title")                    \
    X(winphone_tile_back_content, F_WinphoneTileBackContent, "s", "content")              \
    X(winphone_tile_back_content_wide, F_WinphoneTileBackContentWide, "s", "content")     \
    X(winphone_tile_front_image, F_WinphoneTileFrontImage, "s", "filename")               \
    X(winphone_tile_front_image_small, F_WinphoneTileFrontImageSmall, "s", "filename")    \
    X(winphone_tile_front_image_wide, F_WinphoneTileFrontImageWide, "s", "filename")      \
    X(winphone_tile_back_image, F_WinphoneTileBackImage, "s", "filename")                 \
    X(winphone_tile_back_image_wide, F_WinphoneTileBackImageWide, "s", "filename")        \
    X(winphone_tile_background_color, F_WinphoneTileBackgroundColor, "r", "color")        \
    X(winphone_tile_icon_image, F_WinphoneTileIconImage, "s", "filename")                 \
    X(winphone_tile_small_icon_image, F_WinphoneTileSmallIconImage, "s", "filename")      \
    X(winphone_tile_small_background_image, F_WinphoneTileSmallBackgroundImage, "s", "filename")

// #name turns the script name into the text PhoneTile prints, so the message follows the name
// column without a second copy of it.
#define PHONE_TILE_BODY(name, body, kinds, parameters)      \
    void body(FUNCTION_ARGS)                                \
    {                                                       \
        static const SPhoneTile tile = {kinds, parameters}; \
        PhoneTile(#name, tile, args, argc);                 \
    }
PHONE_TILES(PHONE_TILE_BODY)
#undef PHONE_TILE_BODY

void F_WinphoneTileWideContent(FUNCTION_ARGS)
{
    // Written out by hand because a wrong call raises a runtime error here in addition to the
    // console line, which PhoneTile does not do.
    if (argc == 2 && Arg_IsString(args, argc, 0) && Arg_IsReal(args, argc, 1))
    {
        DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
        return;
    }
    DebugConsole->Output("incorrect arguments to winphone_tile_wide_content( content, index )\n");
    // Reaching this with two arguments means a type was wrong; with any other number the count was
    // wrong.
    Code_Error_ShowRuntime(argc == 2 ? "Illegal argument type" : "Illegal argument count", false);
}

void F_WinphoneTileCycleImages(FUNCTION_ARGS)
{
    // Takes one to nine file names, a range that a kinds string cannot describe. Only the first
    // argument has its type tested.
    if (argc >= 1 && argc <= 9 && Arg_IsString(args, argc, 0))
    {
        DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
        return;
    }
    DebugConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    Code_Error_ShowRuntime("Illegal argument count", false);
}

// ---- the module's life ----
void Zudo_Services_Shutdown()
{
    // The achievement cache is the one thing written out here, so this has to run while the post
    // queue still holds its data.
    Zudo_WriteAchievementCache();
}
