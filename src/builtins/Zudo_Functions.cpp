// The "Zudo.." group: virtual keys, URLs, system values, hashes, achievements and the service built-ins without
// a back end (their bodies in Zudo_Services.cpp, the post queue in Zudo_PostQueue.cpp).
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
#include "builtins/Zudo_PostQueue.h"
#include "builtins/Zudo_Services.h"
#include "core/Checksum/Checksum.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/Function_File.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Text/Base64.h"
#include "core/Text/UTF8.h"
#include "core/Time/Timer.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Main.h"
#include "platform/http/Http_Curl.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Mouse.h"
#include "runtime/IO/IO_VirtualKeys.h"

namespace
{
// Declared ahead because Url_OpenWebAddress, outside the namespace, calls it before its definition
// further down.
bool UrlAllowed(const char* url);
}  // namespace

// Returns false for a null or refused address before the screen mode is touched; otherwise returns
// what the desktop call reports. F_UrlOpen comes through here too, so scripts and C++ callers get
// the same address test.
bool Url_OpenWebAddress(const char* url)
{
    if (!url || !UrlAllowed(url))
        return false;
    GR_D3D_ExitFullscreen();
    // The directory string belongs to this function: it has to live until the open call returns
    // and is then released with MEM_FREE.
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
    // Set by Zudo_OnOSPause and taken by the next Zudo_Services_Tick, which turns it into
    // `paused`.
    bool pauseRaised = false;
    // What scripts see: true from the tick that took the raise until a later tick finds no new
    // one.
    bool paused = false;
    // Width and height fall back to the window separately, so one can be fixed while the other
    // follows.
    int32_t guiWidth = -1;
    int32_t guiHeight = -1;
    int32_t callbackQueue = -1;  // nothing fills it on this platform
};
TLayerState<SZudoState> g_Zudo(EStateLayer::Builtins, "zudo");

// Writes nothing, so the script gets whatever the caller had put in `result` beforehand.
void F_Zero(FUNCTION_ARGS) {}
// Constant answer behind window_has_focus and code_is_compiled; no window state is asked.
void F_One(FUNCTION_ARGS)
{
    Result_Real(result, 1);
}
// Constant answer behind os_get_info and Zudo_GetDevice.
void F_MinusOne(FUNCTION_ARGS)
{
    Result_Real(result, -1);
}
// Both axes report a fixed 96; the display is not queried.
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

// Serves url_open, url_open_ext and url_open_full: the first argument is used and the others are
// ignored. The outcome of the open is dropped, so a refused address gives the script neither an
// error nor a result.
void F_UrlOpen(FUNCTION_ARGS)
{
    if (argc < 1 || !Arg_IsString(args, argc, 0))
    {
        // The count is tested first in both places, so the type of argument 0 is not asked for
        // when there is none.
        Code_Error_ShowRuntime(argc < 1 ? "Illegal argument count" : "Illegal argument type", false);
        return;
    }
    Url_OpenWebAddress(Arg_Text(args, argc, 0));
}

// The address passed in is not looked at.
void F_UrlGetDomain(FUNCTION_ARGS)
{
    Result_String(result, "localhost");
}

// ---- system values ----

void F_OsGetConfig(FUNCTION_ARGS)
{
    // Seven characters are compared, so "Default" and also a name such as "Default2" are reported
    // as "ZUDO_PAID". Other names go out unchanged, and a null name skips the comparison.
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

// Takes the first variable that is set and not empty, in the usual locale precedence, and keeps
// its leading letters in lower case: "pt_BR.UTF-8" becomes "pt". The search ends there even if the
// result is unknown, so LC_ALL=C with LANG=de_DE gives "c", which is not in the table, and the
// script reads "--".
void F_OsGetLanguage(FUNCTION_ARGS)
{
    const char* names[] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    std::string language;
    for (const char* n : names)
        if (n && *n)
        {
            // The casts to unsigned char are needed because isalpha and tolower are undefined for
            // negative char values, which bytes above 127 can be. The loop stops at the first
            // non-letter, such as '_' or '.'.
            for (const char* c = n; *c && std::isalpha(static_cast<unsigned char>(*c)); ++c)
                language += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            break;
        }
    // The whole code has to match, so "kok" is not taken for "ko". With no variable set, the
    // string is empty and matches nothing.
    for (const char* code : kLanguageCodes)
        if (language == code)
        {
            Result_String(result, code);
            return;
        }
    Result_String(result, "--");
}

// The time is handed over as a double, which holds whole numbers exactly up to 2 to the power 53.
void F_GetTimer(FUNCTION_ARGS)
{
    Result_Real(result, static_cast<double>(Timer_GetTime()));
}

// Stores both numbers without a range check. A negative one puts that axis back on the window:
// (640, -1) fixes the width at 640 and lets the height follow. Zero is kept as a real size of 0.
void F_DisplaySetGuiSize(FUNCTION_ARGS)
{
    g_Zudo.guiWidth = Arg_Trunc(args, 0);
    g_Zudo.guiHeight = Arg_Trunc(args, 1);
}

// The window is asked at call time and its width is not stored, so a resize shows in the next call
// while no width is set.
void F_DisplayGetGuiWidth(FUNCTION_ARGS)
{
    int32_t w = g_Zudo.guiWidth;
    if (w < 0)
        w = Window_GetWidth();
    Result_Real(result, w);
}

// Same rule as the width, decided by the stored height alone.
void F_DisplayGetGuiHeight(FUNCTION_ARGS)
{
    int32_t h = g_Zudo.guiHeight;
    if (h < 0)
        h = Window_GetHeight();
    Result_Real(result, h);
}

// Asks the HTTP layer on each call and keeps no answer here.
void F_OsIsNetworkConnected(FUNCTION_ARGS)
{
    Result_Real(result, HttpCurl_NetworkConnected() ? 1 : 0);
}

// The flag changes only in Zudo_Services_Tick, so calls made between two ticks agree with each
// other.
void F_OsIsPaused(FUNCTION_ARGS)
{
    Result_Real(result, g_Zudo.paused ? 1 : 0);
}

// ---- mouse devices ----

int32_t Device(const SValue* args)
{
    // The raw position functions convert the device with Arg_Trunc, while the button checks use
    // Arg_Round, so keep the two apart when changing how fractions are handled.
    return Arg_Trunc(args, 0);
}

// The device number is just range checked: each valid device reads the same window position.
// Outside 0 to IO_MOUSE_DEVICES - 1 nothing is written to `result`.
void F_DeviceMouseRawX(FUNCTION_ARGS)
{
    int32_t d = Device(args);
    if (d >= 0 && d < IO_MOUSE_DEVICES)
        Result_Real(result, IO_MouseWindowX());
}

// Same range check as the X version, with `result` left alone for a device outside it.
void F_DeviceMouseRawY(FUNCTION_ARGS)
{
    int32_t d = Device(args);
    if (d >= 0 && d < IO_MOUSE_DEVICES)
        Result_Real(result, IO_MouseWindowY());
}

// Gives the one mouse position in room coordinates; the device argument is not read, so no range
// check applies.
void F_DeviceMouseX(FUNCTION_ARGS)
{
    Result_Real(result, IO_MouseRoomX());
}

// As for X, the device argument has no effect.
void F_DeviceMouseY(FUNCTION_ARGS)
{
    Result_Real(result, IO_MouseRoomY());
}

// Buttons 1..3; 0 none of them, -1 any of them.
double MouseCheck(bool (*query)(int32_t, int32_t), int32_t button, int32_t device)
{
    // A real button goes straight to the query, which is the down, pressed or released test chosen
    // by the caller.
    if (button >= 1 && button <= 3)
        return query(button, device) ? 1 : 0;
    if (button == 0 || button == -1)
    {
        bool any = query(1, device) || query(2, device) || query(3, device);
        // Comparing the two flags covers both special values. With button -1 the result is 1 when
        // some button matches; with button 0 it is 1 when none does. For example, with only button
        // 2 held, -1 gives 1 and 0 gives 0.
        return (button == -1) == any ? 1 : 0;
    }
    // Other numbers, such as 4 or -2, read as 0 without an error.
    return 0;
}

// Scripts pass the device first and the button second; MouseCheck wants them the other way round,
// hence index 1 before index 0.
void F_DeviceMouseCheckButton(FUNCTION_ARGS)
{
    Result_Real(result, MouseCheck(IO_MouseButtonDown, Arg_Round(args, 1), Arg_Round(args, 0)));
}
// The 0 and -1 cases apply to the press test here: 0 asks that none of the three buttons counts as
// pressed, even if one is being held.
void F_DeviceMouseCheckButtonPressed(FUNCTION_ARGS)
{
    Result_Real(result, MouseCheck(IO_MouseButtonPressed, Arg_Round(args, 1), Arg_Round(args, 0)));
}
// Same argument order and special buttons as above, applied to the release test.
void F_DeviceMouseCheckButtonReleased(FUNCTION_ARGS)
{
    Result_Real(result, MouseCheck(IO_MouseButtonReleased, Arg_Round(args, 1), Arg_Round(args, 0)));
}

// ---- encodings and hashes ----

bool OneString(SValue* result, const SValue* args, int32_t argc)
{
    // The empty string goes in first, so callers can simply return on false and the script gets ""
    // with no runtime error. As `result` is written before the argument is read, the two must be
    // separate values.
    Result_String(result, "");
    return argc == 1 && Arg_HasText(args, argc, 0);
}

// Encodes the text's bytes up to, but not including, its terminating zero.
void F_Base64Encode(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    const char* text = Arg_Text(args, argc, 0);
    Result_String(result, Base64_Encode(text, std::strlen(text)).c_str());
}

// The decoded data passes through c_str(), so the script receives it up to its first zero byte.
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
        // The decoder gets the cursor's address and moves it on, which is what ends the loop. "A"
        // becomes the bytes 41 00 and the euro sign U+20AC becomes AC 20. These zero bytes are why
        // callers pass size() and not strlen.
        uint16_t c = UTF8_DecodeChar(&cursor);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Turns 16 digest bytes into 32 lower-case hex digits. The digest can be read only after
// MD5_Final, so the order of the three calls matters. Each snprintf writes two digits and a zero,
// and the next one overwrites that zero; the last starts at 30 and ends the string at index 32,
// the end of the 33-byte buffer.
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

// The digest is five 32-bit words printed as eight digits each, 40 in total plus the final zero.
// The padding in %08x matters: a word of 0x1f has to appear as "0000001f" or the later digits
// would shift. A failed SHA1_Result gives an empty string.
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

// Hashes the text's bytes as they are stored, without the final zero.
void F_Md5StringUtf8(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    const char* text = Arg_Text(args, argc, 0);
    Result_String(result, Md5Hex(text, std::strlen(text)).c_str());
}

// Hashes the 16-bit form, so the same text gives a different digest from the UTF-8 version: "A"
// goes in as 41 00 instead of 41.
void F_Md5StringUnicode(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    std::string units = Utf16Bytes(Arg_Text(args, argc, 0));
    Result_String(result, Md5Hex(units.data(), units.size()).c_str());
}

// Same input bytes as the MD5 UTF-8 version, so the terminating zero is left out here too.
void F_Sha1StringUtf8(FUNCTION_ARGS)
{
    if (!OneString(result, args, argc))
        return;
    const char* text = Arg_Text(args, argc, 0);
    Result_String(result, Sha1Hex(text, std::strlen(text)).c_str());
}

// Uses the same low-byte-first units as the MD5 version; changing Utf16Bytes changes both digests.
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
    // An empty path means the name was not found. On either failure `out` keeps its former
    // content, so callers must check the return value.
    std::string path = File_ExistingPath(name);
    if (path.empty())
        return false;
    int32_t size = 0;
    void* data = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!data)
        return false;
    // Copies by length, so zero bytes in the file are kept. The buffer is released right after, as
    // `out` then has its own copy.
    out.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    MEM_FREE(data);
    return true;
}

// A file that cannot be found or read leaves the empty string set at the start, which a script can
// tell from a real digest of 32 digits.
void F_Md5File(FUNCTION_ARGS)
{
    Result_String(result, "");
    std::string bytes;
    if (ReadScriptFile(Arg_Text(args, argc, 0), bytes))
        Result_String(result, Md5Hex(bytes.data(), bytes.size()).c_str());
}

// As with MD5, "" stands for an unreadable file; it also results when Sha1Hex itself fails.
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
    // All five arguments are checked before a slot is looked up, so a bad call leaves the key
    // table unchanged.
    for (int32_t i = 0; i < 5; ++i)
        if (!Arg_IsReal(args, argc, i))
        {
            Code_Error_ShowRuntime("Illegal argument type", false);
            return;
        }
    int32_t slot = IO_FindFreeVirtualKey();
    SVirtualKey* key = IO_GetVirtualKey(slot);
    // With no record for the slot, the call ends without an error and without writing a handle.
    if (!key)
        return;
    *key = SVirtualKey{};
    // The record was just reset, so nothing from an earlier key in this slot remains.
    key->x = Arg_Trunc(args, 0);
    key->y = Arg_Trunc(args, 1);
    key->w = Arg_Trunc(args, 2);
    key->h = Arg_Trunc(args, 3);
    // The far edges are stored next to the size: x 10 with w 50 gives right 60. Code that later
    // moves or resizes a key must update them too.
    key->right = key->x + key->w;
    key->bottom = key->y + key->h;
    key->key = Arg_Trunc(args, 4);
    // In use but not shown: the key needs virtual_key_show before it carries the shown flag.
    key->flags = VIRTUAL_KEY_IN_USE;
    // Slot 0 becomes handle 1, so 0 is never handed out as a handle.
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
    // Undoes the + 1 of F_VirtualKeyAdd: handle 1 is slot 0. Handle 0 becomes -1, which callers
    // treat as failure.
    int32_t slot = Arg_Trunc(args, 0) - 1;
    // The lookup doubles as the validity test, so a caller that gets a slot of 0 or more may use
    // the record without a null check.
    if (!IO_GetVirtualKey(slot))
    {
        Code_Error_ShowRuntime("Illegal virtual key handle", false);
        return -1;
    }
    return slot;
}

// An invalid handle has already raised its error in VirtualKeySlot, so nothing more is done for it
// here.
void F_VirtualKeyDelete(FUNCTION_ARGS)
{
    int32_t slot = VirtualKeySlot(args, argc);
    if (slot >= 0)
        IO_DeleteVirtualKey(slot);
}

// Adds one bit and leaves the in-use flag, position and key code alone; showing a key twice
// changes nothing.
void F_VirtualKeyShow(FUNCTION_ARGS)
{
    int32_t slot = VirtualKeySlot(args, argc);
    if (slot >= 0)
        IO_GetVirtualKey(slot)->flags |= VIRTUAL_KEY_SHOWN;
}

// Clears the shown bit but keeps the slot in use, so the handle stays valid and the key can be
// shown again.
void F_VirtualKeyHide(FUNCTION_ARGS)
{
    int32_t slot = VirtualKeySlot(args, argc);
    if (slot >= 0)
        IO_GetVirtualKey(slot)->flags &= ~VIRTUAL_KEY_SHOWN;
}


// Each row gives the script name, the body and the argument count; two rows have -1 in place of a
// fixed count. Many bodies appear under two names, and both rows must then be changed together. A
// "Zudo_" name is not always an alias, though: Zudo_EnableAds and Zudo_DisableAds have their own
// bodies and counts, unlike ads_enable and ads_disable.
const SFunctionEntry g_ZudoFunctions[] = {
    {"achievement_login", F_AchievementLogin, 0},
    {"Zudo_LoginAchievements", F_AchievementLogin, 0},
    {"achievement_logout", F_AchievementLogout, 0},
    {"Zudo_LogoutAchievements", F_AchievementLogout, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"Zudo_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_post", F_AchievementPost, 2},
    {"Zudo_PostAchievement", F_AchievementPost, 2},
    {"achievement_increment", F_AchievementIncrement, 2},
    {"achievement_post_score", F_AchievementPostScore, 2},
    {"Zudo_PostScore", F_AchievementPostScore, 2},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_show_achievements", F_AchievementShowAchievements, 0},
    {"achievement_show", F_AchievementShow, 2},
    {"achievement_show_leaderboards", F_AchievementShowLeaderboards, 0},
    {"achievement_load_friends", F_AchievementLoadFriends, 0},
    {"achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4},
    {"achievement_load_progress", F_AchievementLoadProgress, 0},
    {"achievement_get_pic", F_AchievementGetPic, 1},
    {"achievement_get_info", F_AchievementGetInfo, 1},
    {"achievement_send_challenge", F_AchievementSendChallenge, 5},
    {"achievement_get_challenges", F_AchievementGetChallenges, 0},
    {"achievement_show_challenge_notifications", F_AchievementShowChallengeNotifications, 3},
    {"achievement_reset", F_AchievementReset, 0},
    {"achievement_map_achievement", F_AchievementMapAchievement, 2},
    {"Zudo_OF_AddAchievement", F_AchievementMapAchievement, 2},
    {"achievement_map_leaderboard", F_AchievementMapLeaderboard, 3},
    {"Zudo_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3},
    {"achievement_login_status", F_AchievementLoginStatus, 0},
    {"Zudo_OF_IsOnline", F_AchievementLoginStatus, 0},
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
    {"ads_enable", F_AdsEnable, 3},
    {"Zudo_EnableAds", F_ZudoEnableAds, 5},
    {"ads_disable", F_AdsDisable, 1},
    {"Zudo_DisableAds", F_ZudoDisableAds, 0},
    {"ads_move", F_AdsMove, 3},
    {"ads_event", F_AdsEvent, 1},
    {"ads_event_preload", F_AdsEventPreload, 1},
    {"ads_get_display_width", F_AdsGetDisplayWidth, 1},
    {"ads_get_display_height", F_AdsGetDisplayHeight, 1},
    {"ads_interstitial_available", F_AdsInterstitialAvailable, 0},
    {"ads_interstitial_display", F_AdsInterstitialDisplay, 0},
    {"ads_engagement_available", F_AdsEngagementAvailable, 1},
    {"ads_engagement_active", F_AdsEngagementActive, 1},
    {"ads_engagement_launch", F_AdsEngagementLaunch, 1},
    {"ads_setup", F_AdsSetup, 2},
    {"ads_set_reward_callback", F_AdsSetRewardCallback, 1},
    {"playhaven_add_notification_badge", F_PlayhavenAddNotificationBadge, 5},
    {"playhaven_position_notification_badge", F_PlayhavenPositionNotificationBadge, 4},
    {"playhaven_hide_notification_badge", F_PlayhavenHideNotificationBadge, 0},
    {"playhaven_update_notification_badge", F_PlayhavenUpdateNotificationBadge, 0},
    {"pocketchange_display_shop", F_PocketchangeDisplayShop, 0},
    {"pocketchange_display_reward", F_PocketchangeDisplayReward, 0},
    {"clickable_add", F_ClickableAdd, 6},
    {"clickable_add_ext", F_ClickableAddExt, 8},
    {"clickable_change", F_ClickableChange, 4},
    {"clickable_change_ext", F_ClickableChangeExt, 5},
    {"clickable_delete", F_ClickableDelete, 1},
    {"clickable_exists", F_ClickableExists, 1},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"Zudo_LeaveRating", F_ShopLeaveRating, 4},
    {"openfeint_start", F_OpenfeintStart, 0},
    {"Zudo_OF_StartDashboard", F_OpenfeintStart, 0},
    {"openfeint_send_challenge", F_OpenfeintSendChallenge, 3},
    {"Zudo_OF_SendChallenge", F_OpenfeintSendChallenge, 3},
    {"openfeint_send_invite", F_OpenfeintSendInvite, 1},
    {"Zudo_OF_SendInvite", F_OpenfeintSendInvite, 1},
    {"openfeint_send_social", F_OpenfeintSendSocial, 3},
    {"Zudo_OF_SendSocial", F_OpenfeintSendSocial, 3},
    {"openfeint_set_url", F_OpenfeintSetUrl, 1},
    {"Zudo_OF_SetURL", F_OpenfeintSetUrl, 1},
    {"openfeint_accept_challenge", F_OpenfeintAcceptChallenge, 0},
    {"Zudo_OF_AcceptChallenge", F_OpenfeintAcceptChallenge, 0},
    {"openfeint_send_result", F_OpenfeintSendResult, 2},
    {"Zudo_OF_SendChallengeResult", F_OpenfeintSendResult, 2},
    {"facebook_init", F_FacebookInit, 0},
    {"facebook_login", F_FacebookLogin, 1},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_FacebookGraphRequest, 4},
    {"facebook_dialog", F_FacebookDialog, 3},
    {"facebook_logout", F_FacebookLogout, 0},
    {"facebook_user_id", F_FacebookUserId, 0},
    {"facebook_accesstoken", F_FacebookAccesstoken, 0},
    {"facebook_launch_offerwall", F_FacebookLaunchOfferwall, 1},
    {"facebook_post_message", F_FacebookPostMessage, 7},
    {"facebook_send_invite", F_FacebookSendInvite, 5},
    {"device_get_tilt_x", F_DeviceGetTiltX, 0},
    {"Zudo_GetTiltX", F_DeviceGetTiltX, 0},
    {"device_get_tilt_y", F_DeviceGetTiltY, 0},
    {"Zudo_GetTiltY", F_DeviceGetTiltY, 0},
    {"device_get_tilt_z", F_DeviceGetTiltZ, 0},
    {"Zudo_GetTiltZ", F_DeviceGetTiltZ, 0},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0},
    {"Zudo_IsKeypadOpen", F_DeviceIsKeypadOpen, 0},
    {"device_ios_get_imagename", F_DeviceIosGetImagename, 0},
    {"Zudo_SelectPicture", F_DeviceIosGetImagename, 0},
    {"device_ios_get_image", F_DeviceIosGetImage, 0},
    {"Zudo_GetPictureSprite", F_DeviceIosGetImage, 0},
    {"os_powersave_enable", F_OsPowersaveEnable, 1},
    {"os_lock_orientation", F_OsLockOrientation, 1},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"immersion_play_effect", F_ImmersionPlayEffect, 1},
    {"immersion_stop", F_ImmersionStop, 0},
    {"pellimarLogin", F_PellimarLogin, 2},
    {"pellimarSave", F_PellimarSave, 2},
    {"pellimarLoad", F_PellimarLoad, 1},
    {"pellimarIsLoggedIn", F_PellimarIsLoggedIn, 0},
    {"pellimarIsLoaded", F_PellimarIsLoaded, 0},
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"winphone_tile_title", F_WinphoneTileTitle, 1},
    {"winphone_tile_count", F_WinphoneTileCount, 1},
    {"winphone_tile_back_title", F_WinphoneTileBackTitle, 1},
    {"winphone_tile_back_content", F_WinphoneTileBackContent, 1},
    {"winphone_tile_back_content_wide", F_WinphoneTileBackContentWide, 1},
    {"winphone_tile_front_image", F_WinphoneTileFrontImage, 1},
    {"winphone_tile_front_image_small", F_WinphoneTileFrontImageSmall, 1},
    {"winphone_tile_front_image_wide", F_WinphoneTileFrontImageWide, 1},
    {"winphone_tile_back_image", F_WinphoneTileBackImage, 1},
    {"winphone_tile_back_image_wide", F_WinphoneTileBackImageWide, 1},
    {"winphone_tile_background_color", F_WinphoneTileBackgroundColor, 1},
    {"winphone_tile_icon_image", F_WinphoneTileIconImage, 1},
    {"winphone_tile_small_icon_image", F_WinphoneTileSmallIconImage, 1},
    {"winphone_tile_small_background_image", F_WinphoneTileSmallBackgroundImage, 1},
    {"winphone_tile_wide_content", F_WinphoneTileWideContent, 2},
    {"winphone_tile_cycle_images", F_WinphoneTileCycleImages, -1},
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

// Registers the names and then loads the saved posts. The load does nothing when the queue already
// has entries, so it cannot add the saved ones twice.
void InitZudoFunctions()
{
    Function_AddTable(g_ZudoFunctions);
    Zudo_ReadAchievementCache();
}

// Just notes the event; `paused` stays as it was until the next tick, so scripts do not see it
// change in the middle of a frame.
void Zudo_OnOSPause()
{
    DebugConsole->Output("OS has raised a pause event\n");
    g_Zudo.pauseRaised = true;
}

// Makes a pause visible for one tick's span. If the event is raised between ticks 4 and 5, tick 5
// sets `paused` and tick 6 clears it, unless a new raise has come in. The `else` matters: without
// it the flag would be cleared in the very tick that set it.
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
    // Runs on each tick, paused or not, so the queue's retry wait is counted in these ticks.
    Zudo_PostQueue_Tick();
}

void Zudo_RunQueuedCallbacks()
{
    // Nothing on this platform creates the callback queue.
    if (g_Zudo.callbackQueue < 0)
        return;
}
