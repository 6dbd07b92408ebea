// The "Zudo.." group: virtual keys, URLs, system values, hashes, achievements and the service built-ins without
// a back end. The services that other platforms take from stores and online services answer with fixed values.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "builtins/Builtins.h"
#include "builtins/Function_Args.h"
#include "builtins/Function_FileBodies.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_MiscBodies.h"
#include "builtins/Services/Builtins_Services.h"
#include "core/Checksum/Checksum.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/Function_File.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/Base64.h"
#include "core/Text/UTF8.h"
#include "core/Time/Timer.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Services/Graphics_Services.h"
#include "platform/http/Http_Curl.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_VirtualKeys.h"

namespace
{
bool UrlAllowed(const char* url);
}  // namespace

bool Url_OpenWebAddress(const char* url)
{
    if (!url || !UrlAllowed(url))
        return false;
    GR_D3D_ExitFullscreen();
    char* folder = Support_GetCurrentDirectory();
    bool ok = File_OpenWithDesktop(url, folder);
    MEM_FREE(folder);
    return ok;
}

namespace
{
// The module's state. GUI sizes below 0 follow the window.
struct SZudoState
{
    bool pauseRaised = false;
    bool paused = false;
    int32_t guiWidth = -1;
    int32_t guiHeight = -1;
    int32_t callbackQueue = -1;  // nothing fills it on this platform
};
SZudoState g_Zudo;

void F_Zero(FUNCTION_ARGS) {}
void F_One(FUNCTION_ARGS)
{
    Result_Real(result, 1);
}
void F_MinusOne(FUNCTION_ARGS)
{
    Result_Real(result, -1);
}
void F_Dpi(FUNCTION_ARGS)
{
    Result_Real(result, 96);
}

// ---- URLs ----

// Only web and mail addresses are handed to the desktop, as one argument.
bool UrlAllowed(const char* url)
{
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0 ||
           strncasecmp(url, "mailto:", 7) == 0;
}

void F_UrlOpen(FUNCTION_ARGS)
{
    if (argc < 1 || !Arg_IsString(args, argc, 0))
    {
        Code_Error_ShowRuntime(argc < 1 ? "Illegal argument count" : "Illegal argument type", false);
        return;
    }
    Url_OpenWebAddress(Arg_Text(args, argc, 0));
}

void F_UrlGetDomain(FUNCTION_ARGS)
{
    Result_String(result, "localhost");
}

// ---- system values ----

void F_OsGetConfig(FUNCTION_ARGS)
{
    const char* name = GameHeader_ConfigName();
    if (name && std::strncmp(name, "Default", 7) == 0)
        name = "ZUDO_PAID";
    Result_String(result, name);
}

// The language codes the game may be told; anything else reads "--".
const char* const kLanguageCodes[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn",
    "br", "bg", "ku", "chr", "ca", "zh", "co", "hr", "cs", "da", "prs", "dv",
    "nl", "en", "et", "fo", "fil", "fi", "fr", "fy", "gl", "ka", "de", "el",
    "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig", "id", "iu", "ga",
    "xh", "zu", "it", "ja", "kn", "kk", "kh", "qut", "rw", "kok", "ko", "ky",
    "lo", "lv", "lt", "dsb", "lb", "mk", "ms", "ml", "mt", "mi", "arn", "mr",
    "moh", "mn", "ne", "no", "oc", "or", "ps", "pl", "pt", "ff", "pa", "quz",
    "ro", "rm", "ru", "sah", "smn", "sa", "nso", "tn", "si", "sk", "sl", "es",
    "sw", "sv", "syr", "tg", "tzm", "ta", "tt", "te", "th", "bo", "ti", "tr",
    "tk", "uk", "hsb", "ur", "ug", "uz", "vi", "cy", "wo", "ii", "yo",
};

void F_OsGetLanguage(FUNCTION_ARGS)
{
    const char* names[] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    std::string language;
    for (const char* n : names)
        if (n && *n)
        {
            for (const char* c = n; *c && std::isalpha(static_cast<unsigned char>(*c)); ++c)
                language += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            break;
        }
    for (const char* code : kLanguageCodes)
        if (language == code)
        {
            Result_String(result, code);
            return;
        }
    Result_String(result, "--");
}

void F_GetTimer(FUNCTION_ARGS)
{
    Result_Real(result, static_cast<double>(Timer_GetTime()));
}

void F_DisplaySetGuiSize(FUNCTION_ARGS)
{
    g_Zudo.guiWidth = Arg_Trunc(args, 0);
    g_Zudo.guiHeight = Arg_Trunc(args, 1);
}

void F_DisplayGetGuiWidth(FUNCTION_ARGS)
{
    int32_t w = g_Zudo.guiWidth;
    if (w < 0)
        w = Builtins_Hooks().windowWidth ? Builtins_Hooks().windowWidth() : 0;
    Result_Real(result, w);
}

void F_DisplayGetGuiHeight(FUNCTION_ARGS)
{
    int32_t h = g_Zudo.guiHeight;
    if (h < 0)
        h = Builtins_Hooks().windowHeight ? Builtins_Hooks().windowHeight() : 0;
    Result_Real(result, h);
}

void F_OsIsNetworkConnected(FUNCTION_ARGS)
{
    Result_Real(result, HttpCurl_NetworkConnected() ? 1 : 0);
}

void F_OsIsPaused(FUNCTION_ARGS)
{
    Result_Real(result, g_Zudo.paused ? 1 : 0);
}

// ---- mouse devices ----

int32_t Device(const SValue* args)
{
    return Arg_Trunc(args, 0);
}

void F_DeviceMouseRawX(FUNCTION_ARGS)
{
    int32_t d = Device(args);
    if (d >= 0 && d < IO_MOUSE_DEVICES)
        Result_Real(result, IO_MouseWindowX());
}

void F_DeviceMouseRawY(FUNCTION_ARGS)
{
    int32_t d = Device(args);
    if (d >= 0 && d < IO_MOUSE_DEVICES)
        Result_Real(result, IO_MouseWindowY());
}

void F_DeviceMouseX(FUNCTION_ARGS)
{
    Result_Real(result, Builtins_Hooks().mouseX ? Builtins_Hooks().mouseX() : 0);
}

void F_DeviceMouseY(FUNCTION_ARGS)
{
    Result_Real(result, Builtins_Hooks().mouseY ? Builtins_Hooks().mouseY() : 0);
}

// Buttons 1..3; 0 none of them, -1 any of them.
double MouseCheck(bool (*query)(int32_t, int32_t), int32_t button, int32_t device)
{
    if (button >= 1 && button <= 3)
        return query(button, device) ? 1 : 0;
    if (button == 0 || button == -1)
    {
        bool any = query(1, device) || query(2, device) || query(3, device);
        return (button == -1) == any ? 1 : 0;
    }
    return 0;
}

void F_DeviceMouseCheckButton(FUNCTION_ARGS)
{
    Result_Real(result, MouseCheck(IO_MouseButtonDown, Arg_Round(args, 1), Arg_Round(args, 0)));
}
void F_DeviceMouseCheckButtonPressed(FUNCTION_ARGS)
{
    Result_Real(result, MouseCheck(IO_MouseButtonPressed, Arg_Round(args, 1), Arg_Round(args, 0)));
}
void F_DeviceMouseCheckButtonReleased(FUNCTION_ARGS)
{
    Result_Real(result, MouseCheck(IO_MouseButtonReleased, Arg_Round(args, 1), Arg_Round(args, 0)));
}

// ---- encodings and hashes ----

bool OneString(SValue* result, const SValue* args, int32_t argc)
{
    Result_String(result, "");
    return argc == 1 && Arg_HasText(args, argc, 0);
}

void F_Base64Encode(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    const char* text = Arg_Text(args, argc, 0);
    Result_String(result, Base64_Encode(text, std::strlen(text)).c_str());
}

void F_Base64Decode(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    Result_String(result, Base64_Decode(Arg_Text(args, argc, 0)).c_str());
}

// A text as 16-bit units, low byte first, one per character.
std::string Utf16Bytes(const char* text)
{
    std::string out;
    const char* cursor = text;
    while (*cursor)
    {
        uint16_t c = UTF8_DecodeChar(&cursor);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string Md5Hex(const void* bytes, size_t length)
{
    MD5Context c;
    MD5_Init(&c);
    MD5_Update(&c, bytes, length);
    MD5_Final(&c);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", c.digest[i]);
    return hex;
}

std::string Sha1Hex(const void* bytes, size_t length)
{
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, bytes, length);
    if (!SHA1_Result(&c))
        return "";
    char hex[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(hex + 8 * i, 9, "%08x", c.intermediateHash[i]);
    return hex;
}

void F_Md5StringUtf8(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    const char* text = Arg_Text(args, argc, 0);
    Result_String(result, Md5Hex(text, std::strlen(text)).c_str());
}

void F_Md5StringUnicode(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    std::string units = Utf16Bytes(Arg_Text(args, argc, 0));
    Result_String(result, Md5Hex(units.data(), units.size()).c_str());
}

void F_Sha1StringUtf8(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    const char* text = Arg_Text(args, argc, 0);
    Result_String(result, Sha1Hex(text, std::strlen(text)).c_str());
}

void F_Sha1StringUnicode(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    std::string units = Utf16Bytes(Arg_Text(args, argc, 0));
    Result_String(result, Sha1Hex(units.data(), units.size()).c_str());
}

// The file's bytes, save area first; false when it is in neither place.
bool ReadScriptFile(const char* name, std::string& out)
{
    std::string path = File_ExistingPath(name);
    if (path.empty())
        return false;
    int32_t size = 0;
    void* data = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!data)
        return false;
    out.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    MEM_FREE(data);
    return true;
}

void F_Md5File(FUNCTION_ARGS)
{
    Result_String(result, "");
    std::string bytes;
    if (ReadScriptFile(Arg_Text(args, argc, 0), bytes))
        Result_String(result, Md5Hex(bytes.data(), bytes.size()).c_str());
}

void F_Sha1File(FUNCTION_ARGS)
{
    Result_String(result, "");
    std::string bytes;
    if (ReadScriptFile(Arg_Text(args, argc, 0), bytes))
        Result_String(result, Sha1Hex(bytes.data(), bytes.size()).c_str());
}

// ---- virtual keys: a script's handle is the slot index + 1 ----

void F_VirtualKeyAdd(FUNCTION_ARGS)
{
    if (argc != 5)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    for (int32_t i = 0; i < 5; ++i)
        if (!Arg_IsReal(args, argc, i))
        {
            Code_Error_ShowRuntime("Illegal argument type", false);
            return;
        }
    int32_t slot = IO_FindFreeVirtualKey();
    SVirtualKey* key = IO_GetVirtualKey(slot);
    if (!key)
        return;
    *key = SVirtualKey{};
    key->x = Arg_Trunc(args, 0);
    key->y = Arg_Trunc(args, 1);
    key->w = Arg_Trunc(args, 2);
    key->h = Arg_Trunc(args, 3);
    key->right = key->x + key->w;
    key->bottom = key->y + key->h;
    key->key = Arg_Trunc(args, 4);
    key->flags = VIRTUAL_KEY_IN_USE;
    Result_Real(result, slot + 1);
}

// The slot of a valid handle argument, else -1 after the runtime error.
int32_t VirtualKeySlot(const SValue* args, int32_t argc)
{
    if (argc != 1)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return -1;
    }
    if (!Arg_IsReal(args, argc, 0))
    {
        Code_Error_ShowRuntime("Illegal argument", false);
        return -1;
    }
    int32_t slot = Arg_Trunc(args, 0) - 1;
    if (!IO_GetVirtualKey(slot))
    {
        Code_Error_ShowRuntime("Illegal virtual key handle", false);
        return -1;
    }
    return slot;
}

void F_VirtualKeyDelete(FUNCTION_ARGS)
{
    int32_t slot = VirtualKeySlot(args, argc);
    if (slot >= 0)
        IO_DeleteVirtualKey(slot);
}

void F_VirtualKeyShow(FUNCTION_ARGS)
{
    int32_t slot = VirtualKeySlot(args, argc);
    if (slot >= 0)
        IO_GetVirtualKey(slot)->flags |= VIRTUAL_KEY_SHOWN;
}

void F_VirtualKeyHide(FUNCTION_ARGS)
{
    int32_t slot = VirtualKeySlot(args, argc);
    if (slot >= 0)
        IO_GetVirtualKey(slot)->flags &= ~VIRTUAL_KEY_SHOWN;
}

#define ZUDO_PENDING_FUNCTIONS(X) \
    X(achievement_login, 0) \
    X(Zudo_LoginAchievements, 0) \
    X(achievement_logout, 0) \
    X(Zudo_LogoutAchievements, 0) \
    X(achievement_available, 0) \
    X(Zudo_AchievementsAvailable, 0) \
    X(achievement_post, 2) \
    X(Zudo_PostAchievement, 2) \
    X(achievement_increment, 2) \
    X(achievement_post_score, 2) \
    X(Zudo_PostScore, 2) \
    X(achievement_event, 1) \
    X(achievement_show_achievements, 0) \
    X(achievement_show, 2) \
    X(achievement_show_leaderboards, 0) \
    X(achievement_load_friends, 0) \
    X(achievement_load_leaderboard, 4) \
    X(achievement_load_progress, 0) \
    X(achievement_get_pic, 1) \
    X(achievement_get_info, 1) \
    X(achievement_send_challenge, 5) \
    X(achievement_get_challenges, 0) \
    X(achievement_show_challenge_notifications, 3) \
    X(achievement_reset, 0) \
    X(achievement_map_achievement, 2) \
    X(Zudo_OF_AddAchievement, 2) \
    X(achievement_map_leaderboard, 3) \
    X(Zudo_OF_AddLeaderboard, 3) \
    X(achievement_login_status, 0) \
    X(Zudo_OF_IsOnline, 0) \
    X(ads_enable, 3) \
    X(Zudo_EnableAds, 5) \
    X(ads_disable, 1) \
    X(Zudo_DisableAds, 0) \
    X(ads_move, 3) \
    X(ads_event, 1) \
    X(ads_event_preload, 1) \
    X(ads_get_display_width, 1) \
    X(ads_get_display_height, 1) \
    X(ads_interstitial_available, 0) \
    X(ads_interstitial_display, 0) \
    X(ads_engagement_available, 1) \
    X(ads_engagement_active, 1) \
    X(ads_engagement_launch, 1) \
    X(ads_setup, 2) \
    X(ads_set_reward_callback, 1) \
    X(playhaven_add_notification_badge, 5) \
    X(playhaven_position_notification_badge, 4) \
    X(playhaven_hide_notification_badge, 0) \
    X(playhaven_update_notification_badge, 0) \
    X(pocketchange_display_shop, 0) \
    X(pocketchange_display_reward, 0) \
    X(clickable_add, 6) \
    X(clickable_add_ext, 8) \
    X(clickable_change, 4) \
    X(clickable_change_ext, 5) \
    X(clickable_delete, 1) \
    X(clickable_exists, 1) \
    X(shop_leave_rating, 4) \
    X(Zudo_LeaveRating, 4) \
    X(openfeint_start, 0) \
    X(Zudo_OF_StartDashboard, 0) \
    X(openfeint_send_challenge, 3) \
    X(Zudo_OF_SendChallenge, 3) \
    X(openfeint_send_invite, 1) \
    X(Zudo_OF_SendInvite, 1) \
    X(openfeint_send_social, 3) \
    X(Zudo_OF_SendSocial, 3) \
    X(openfeint_set_url, 1) \
    X(Zudo_OF_SetURL, 1) \
    X(openfeint_accept_challenge, 0) \
    X(Zudo_OF_AcceptChallenge, 0) \
    X(openfeint_send_result, 2) \
    X(Zudo_OF_SendChallengeResult, 2) \
    X(facebook_init, 0) \
    X(facebook_login, 1) \
    X(facebook_status, 0) \
    X(facebook_graph_request, 4) \
    X(facebook_dialog, 3) \
    X(facebook_logout, 0) \
    X(facebook_user_id, 0) \
    X(facebook_accesstoken, 0) \
    X(facebook_launch_offerwall, 1) \
    X(facebook_post_message, 7) \
    X(facebook_send_invite, 5) \
    X(device_get_tilt_x, 0) \
    X(Zudo_GetTiltX, 0) \
    X(device_get_tilt_y, 0) \
    X(Zudo_GetTiltY, 0) \
    X(device_get_tilt_z, 0) \
    X(Zudo_GetTiltZ, 0) \
    X(device_is_keypad_open, 0) \
    X(Zudo_IsKeypadOpen, 0) \
    X(device_ios_get_imagename, 0) \
    X(Zudo_SelectPicture, 0) \
    X(device_ios_get_image, 0) \
    X(Zudo_GetPictureSprite, 0) \
    X(os_powersave_enable, 1) \
    X(os_lock_orientation, 1) \
    X(analytics_event, 1) \
    X(analytics_event_ext, -1) \
    X(immersion_play_effect, 1) \
    X(immersion_stop, 0) \
    X(pellimarLogin, 2) \
    X(pellimarSave, 2) \
    X(pellimarLoad, 1) \
    X(pellimarIsLoggedIn, 0) \
    X(pellimarIsLoaded, 0) \
    X(cloud_file_save, 2) \
    X(cloud_string_save, 2) \
    X(cloud_synchronise, 0) \
    X(winphone_tile_title, 1) \
    X(winphone_tile_count, 1) \
    X(winphone_tile_back_title, 1) \
    X(winphone_tile_back_content, 1) \
    X(winphone_tile_back_content_wide, 1) \
    X(winphone_tile_front_image, 1) \
    X(winphone_tile_front_image_small, 1) \
    X(winphone_tile_front_image_wide, 1) \
    X(winphone_tile_back_image, 1) \
    X(winphone_tile_back_image_wide, 1) \
    X(winphone_tile_background_color, 1) \
    X(winphone_tile_icon_image, 1) \
    X(winphone_tile_small_icon_image, 1) \
    X(winphone_tile_small_background_image, 1) \
    X(winphone_tile_wide_content, 2) \
    X(winphone_tile_cycle_images, -1)
ZUDO_PENDING_FUNCTIONS(FUNCTION_PENDING_BODY)

const SFunctionEntry g_ZudoFunctions[] = {
    {"achievement_login", F_Pending_achievement_login, 0},
    {"Zudo_LoginAchievements", F_Pending_Zudo_LoginAchievements, 0},
    {"achievement_logout", F_Pending_achievement_logout, 0},
    {"Zudo_LogoutAchievements", F_Pending_Zudo_LogoutAchievements, 0},
    {"achievement_available", F_Pending_achievement_available, 0},
    {"Zudo_AchievementsAvailable", F_Pending_Zudo_AchievementsAvailable, 0},
    {"achievement_post", F_Pending_achievement_post, 2},
    {"Zudo_PostAchievement", F_Pending_Zudo_PostAchievement, 2},
    {"achievement_increment", F_Pending_achievement_increment, 2},
    {"achievement_post_score", F_Pending_achievement_post_score, 2},
    {"Zudo_PostScore", F_Pending_Zudo_PostScore, 2},
    {"achievement_event", F_Pending_achievement_event, 1},
    {"achievement_show_achievements", F_Pending_achievement_show_achievements, 0},
    {"achievement_show", F_Pending_achievement_show, 2},
    {"achievement_show_leaderboards", F_Pending_achievement_show_leaderboards, 0},
    {"achievement_load_friends", F_Pending_achievement_load_friends, 0},
    {"achievement_load_leaderboard", F_Pending_achievement_load_leaderboard, 4},
    {"achievement_load_progress", F_Pending_achievement_load_progress, 0},
    {"achievement_get_pic", F_Pending_achievement_get_pic, 1},
    {"achievement_get_info", F_Pending_achievement_get_info, 1},
    {"achievement_send_challenge", F_Pending_achievement_send_challenge, 5},
    {"achievement_get_challenges", F_Pending_achievement_get_challenges, 0},
    {"achievement_show_challenge_notifications", F_Pending_achievement_show_challenge_notifications, 3},
    {"achievement_reset", F_Pending_achievement_reset, 0},
    {"achievement_map_achievement", F_Pending_achievement_map_achievement, 2},
    {"Zudo_OF_AddAchievement", F_Pending_Zudo_OF_AddAchievement, 2},
    {"achievement_map_leaderboard", F_Pending_achievement_map_leaderboard, 3},
    {"Zudo_OF_AddLeaderboard", F_Pending_Zudo_OF_AddLeaderboard, 3},
    {"achievement_login_status", F_Pending_achievement_login_status, 0},
    {"Zudo_OF_IsOnline", F_Pending_Zudo_OF_IsOnline, 0},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"Zudo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"Zudo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"Zudo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Zudo_HideVirtualKey", F_VirtualKeyHide, 1},
    {"url_open", F_UrlOpen, 1},
    {"Zudo_OpenURL", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpen, 2},
    {"Zudo_OpenURL_ext", F_UrlOpen, 2},
    {"url_open_full", F_UrlOpen, 3},
    {"Zudo_OpenURL_full", F_UrlOpen, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"os_get_config", F_OsGetConfig, 0},
    {"Zudo_GetConfig", F_OsGetConfig, 0},
    {"os_get_info", F_MinusOne, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"get_timer", F_GetTimer, 0},
    {"Zudo_GetTimer", F_GetTimer, 0},
    {"Zudo_GetPlatform", F_Zero, 0},
    {"Zudo_GetDevice", F_MinusOne, 0},
    {"Zudo_GetCPUDetails", F_Zero, 0},
    {"display_get_dpi_x", F_Dpi, 0},
    {"display_get_dpi_y", F_Dpi, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"Zudo_OSPauseEvent", F_OsIsPaused, 0},
    {"window_has_focus", F_One, 0},
    {"code_is_compiled", F_One, 0},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"Zudo_MouseXRaw", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"Zudo_MouseYRaw", F_DeviceMouseRawY, 1},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_file", F_Sha1File, 1},
    {"ads_enable", F_Pending_ads_enable, 3},
    {"Zudo_EnableAds", F_Pending_Zudo_EnableAds, 5},
    {"ads_disable", F_Pending_ads_disable, 1},
    {"Zudo_DisableAds", F_Pending_Zudo_DisableAds, 0},
    {"ads_move", F_Pending_ads_move, 3},
    {"ads_event", F_Pending_ads_event, 1},
    {"ads_event_preload", F_Pending_ads_event_preload, 1},
    {"ads_get_display_width", F_Pending_ads_get_display_width, 1},
    {"ads_get_display_height", F_Pending_ads_get_display_height, 1},
    {"ads_interstitial_available", F_Pending_ads_interstitial_available, 0},
    {"ads_interstitial_display", F_Pending_ads_interstitial_display, 0},
    {"ads_engagement_available", F_Pending_ads_engagement_available, 1},
    {"ads_engagement_active", F_Pending_ads_engagement_active, 1},
    {"ads_engagement_launch", F_Pending_ads_engagement_launch, 1},
    {"ads_setup", F_Pending_ads_setup, 2},
    {"ads_set_reward_callback", F_Pending_ads_set_reward_callback, 1},
    {"playhaven_add_notification_badge", F_Pending_playhaven_add_notification_badge, 5},
    {"playhaven_position_notification_badge", F_Pending_playhaven_position_notification_badge, 4},
    {"playhaven_hide_notification_badge", F_Pending_playhaven_hide_notification_badge, 0},
    {"playhaven_update_notification_badge", F_Pending_playhaven_update_notification_badge, 0},
    {"pocketchange_display_shop", F_Pending_pocketchange_display_shop, 0},
    {"pocketchange_display_reward", F_Pending_pocketchange_display_reward, 0},
    {"clickable_add", F_Pending_clickable_add, 6},
    {"clickable_add_ext", F_Pending_clickable_add_ext, 8},
    {"clickable_change", F_Pending_clickable_change, 4},
    {"clickable_change_ext", F_Pending_clickable_change_ext, 5},
    {"clickable_delete", F_Pending_clickable_delete, 1},
    {"clickable_exists", F_Pending_clickable_exists, 1},
    {"shop_leave_rating", F_Pending_shop_leave_rating, 4},
    {"Zudo_LeaveRating", F_Pending_Zudo_LeaveRating, 4},
    {"openfeint_start", F_Pending_openfeint_start, 0},
    {"Zudo_OF_StartDashboard", F_Pending_Zudo_OF_StartDashboard, 0},
    {"openfeint_send_challenge", F_Pending_openfeint_send_challenge, 3},
    {"Zudo_OF_SendChallenge", F_Pending_Zudo_OF_SendChallenge, 3},
    {"openfeint_send_invite", F_Pending_openfeint_send_invite, 1},
    {"Zudo_OF_SendInvite", F_Pending_Zudo_OF_SendInvite, 1},
    {"openfeint_send_social", F_Pending_openfeint_send_social, 3},
    {"Zudo_OF_SendSocial", F_Pending_Zudo_OF_SendSocial, 3},
    {"openfeint_set_url", F_Pending_openfeint_set_url, 1},
    {"Zudo_OF_SetURL", F_Pending_Zudo_OF_SetURL, 1},
    {"openfeint_accept_challenge", F_Pending_openfeint_accept_challenge, 0},
    {"Zudo_OF_AcceptChallenge", F_Pending_Zudo_OF_AcceptChallenge, 0},
    {"openfeint_send_result", F_Pending_openfeint_send_result, 2},
    {"Zudo_OF_SendChallengeResult", F_Pending_Zudo_OF_SendChallengeResult, 2},
    {"facebook_init", F_Pending_facebook_init, 0},
    {"facebook_login", F_Pending_facebook_login, 1},
    {"facebook_status", F_Pending_facebook_status, 0},
    {"facebook_graph_request", F_Pending_facebook_graph_request, 4},
    {"facebook_dialog", F_Pending_facebook_dialog, 3},
    {"facebook_logout", F_Pending_facebook_logout, 0},
    {"facebook_user_id", F_Pending_facebook_user_id, 0},
    {"facebook_accesstoken", F_Pending_facebook_accesstoken, 0},
    {"facebook_launch_offerwall", F_Pending_facebook_launch_offerwall, 1},
    {"facebook_post_message", F_Pending_facebook_post_message, 7},
    {"facebook_send_invite", F_Pending_facebook_send_invite, 5},
    {"device_get_tilt_x", F_Pending_device_get_tilt_x, 0},
    {"Zudo_GetTiltX", F_Pending_Zudo_GetTiltX, 0},
    {"device_get_tilt_y", F_Pending_device_get_tilt_y, 0},
    {"Zudo_GetTiltY", F_Pending_Zudo_GetTiltY, 0},
    {"device_get_tilt_z", F_Pending_device_get_tilt_z, 0},
    {"Zudo_GetTiltZ", F_Pending_Zudo_GetTiltZ, 0},
    {"device_is_keypad_open", F_Pending_device_is_keypad_open, 0},
    {"Zudo_IsKeypadOpen", F_Pending_Zudo_IsKeypadOpen, 0},
    {"device_ios_get_imagename", F_Pending_device_ios_get_imagename, 0},
    {"Zudo_SelectPicture", F_Pending_Zudo_SelectPicture, 0},
    {"device_ios_get_image", F_Pending_device_ios_get_image, 0},
    {"Zudo_GetPictureSprite", F_Pending_Zudo_GetPictureSprite, 0},
    {"os_powersave_enable", F_Pending_os_powersave_enable, 1},
    {"os_lock_orientation", F_Pending_os_lock_orientation, 1},
    {"analytics_event", F_Pending_analytics_event, 1},
    {"analytics_event_ext", F_Pending_analytics_event_ext, -1},
    {"immersion_play_effect", F_Pending_immersion_play_effect, 1},
    {"immersion_stop", F_Pending_immersion_stop, 0},
    {"pellimarLogin", F_Pending_pellimarLogin, 2},
    {"pellimarSave", F_Pending_pellimarSave, 2},
    {"pellimarLoad", F_Pending_pellimarLoad, 1},
    {"pellimarIsLoggedIn", F_Pending_pellimarIsLoggedIn, 0},
    {"pellimarIsLoaded", F_Pending_pellimarIsLoaded, 0},
    {"cloud_file_save", F_Pending_cloud_file_save, 2},
    {"cloud_string_save", F_Pending_cloud_string_save, 2},
    {"cloud_synchronise", F_Pending_cloud_synchronise, 0},
    {"winphone_tile_title", F_Pending_winphone_tile_title, 1},
    {"winphone_tile_count", F_Pending_winphone_tile_count, 1},
    {"winphone_tile_back_title", F_Pending_winphone_tile_back_title, 1},
    {"winphone_tile_back_content", F_Pending_winphone_tile_back_content, 1},
    {"winphone_tile_back_content_wide", F_Pending_winphone_tile_back_content_wide, 1},
    {"winphone_tile_front_image", F_Pending_winphone_tile_front_image, 1},
    {"winphone_tile_front_image_small", F_Pending_winphone_tile_front_image_small, 1},
    {"winphone_tile_front_image_wide", F_Pending_winphone_tile_front_image_wide, 1},
    {"winphone_tile_back_image", F_Pending_winphone_tile_back_image, 1},
    {"winphone_tile_back_image_wide", F_Pending_winphone_tile_back_image_wide, 1},
    {"winphone_tile_background_color", F_Pending_winphone_tile_background_color, 1},
    {"winphone_tile_icon_image", F_Pending_winphone_tile_icon_image, 1},
    {"winphone_tile_small_icon_image", F_Pending_winphone_tile_small_icon_image, 1},
    {"winphone_tile_small_background_image", F_Pending_winphone_tile_small_background_image, 1},
    {"winphone_tile_wide_content", F_Pending_winphone_tile_wide_content, 2},
    {"winphone_tile_cycle_images", F_Pending_winphone_tile_cycle_images, -1},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"Zudo_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Zudo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"Zudo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"Zudo_MouseX", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"Zudo_MouseY", F_DeviceMouseY, 1},
};
}  // namespace

void InitZudoFunctions()
{
    g_Zudo = SZudoState();
    Function_AddTable(g_ZudoFunctions);
}

void Zudo_OnOSPause()
{
    DebugConsole->Output("OS has raised a pause event\n");
    g_Zudo.pauseRaised = true;
}

void Zudo_Services_Tick()
{
    if (g_Zudo.pauseRaised)
    {
        DebugConsole->Output("Pause event has been registered for this frame\n");
        g_Zudo.paused = true;
        g_Zudo.pauseRaised = false;
    }
    else if (g_Zudo.paused)
    {
        DebugConsole->Output("Pause event has been unregistered\n");
        g_Zudo.paused = false;
    }
}

void Zudo_RunQueuedCallbacks()
{
    // Nothing on this platform creates the callback queue.
    if (g_Zudo.callbackQueue < 0)
        return;
}
