// The two MCI players: MP3 music, one piece at a time under the alias
// MediaFile<n> in milliseconds; and CD audio, which opens "cdaudio" again
// for every operation and works in tmsf (track:minutes:seconds:frames).
#include <algorithm>
#include <string>

#include "audio/Sound/Sound_Mci.h"
#include "audio/Sound/SoundHardware.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Operator/IntConvert.h"
#include "core/Text/TextFormat.h"
#include "platform/mci/Mci.h"

namespace
{
// Builds MCI command strings for two players and turns MCI's text answers back into numbers and
// flags. Both go through Send, which hands one command to the MCI layer. The music half keeps a
// single number, g_Mp3.alias, which names the open piece in every later command. It prints
// failures and carries on. The CD half keeps no state here: its operations reopen the device, ask
// whether a disc is present and read the answer's digits. Position commands depend on the device's
// current time format, so functions that switch it to milliseconds set tmsf again before they
// return.
struct SMp3Player
{
    int32_t alias = 0;  // 0: no music open
};
// Written by MP3_Play, MP3_Stop and MP3_Forget. It stays above 0 after a piece has ended by
// itself, so it tells that something is open, not that it can be heard.
SMp3Player g_Mp3;


// Sends a command; 0 or MCI's error code.
int32_t Send(const std::string& command, char* answer = nullptr, int32_t answerSize = 0)
{
    return Mci().SendString(command.c_str(), answer, answerSize);
}

std::string ErrorText(int32_t code)
{
    char text[1024] = {};
    Mci().GetErrorString(code, text, sizeof text);
    return text;
}

// Failures are printed and the player goes on as if nothing happened.
void Report(int32_t code, const char* failure)
{
    if (code != 0)
        DebugConsole->Output(failure, ErrorText(code).c_str());
}
void Report(int32_t code, const char* failure, const char* path)
{
    if (code != 0)
        DebugConsole->Output(failure, path, ErrorText(code).c_str());
}

// The open piece's state in lower case, since the callers compare with "playing" and "paused"
// exactly. Each call sends a fresh status command, so nothing is cached.
std::string Mode()
{
    char answer[1024] = {};
    Report(Send(Text_Format("status MediaFile%d mode", g_Mp3.alias), answer, sizeof answer),
           "error getting mp3 status - %s\n");
    std::string mode = answer;
    // Only A to Z are changed, independent of the locale: "Playing" becomes "playing".
    for (char& c : mode)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return mode;
}
}  // namespace

int32_t MP3_Alias()
{
    return g_Mp3.alias;
}

// Drops the number without sending a close, because the device is already gone. The next MP3_Play
// starts again at MediaFile1.
void MP3_Forget()
{
    g_Mp3.alias = 0;
}

void MP3_Play(const char* name, bool loop)
{
    if (name == nullptr)
        return;
    // A piece that ended by itself is still open: close it, so that the new
    // one takes its alias instead of one more.
    if (g_Mp3.alias != 0 && !MP3_IsActive())
    {
        Report(Send(Text_Format("close MediaFile%d", g_Mp3.alias)), "error closing mp3 - %s\n");
        g_Mp3.alias = 0;
    }
    // A name that starts with a slash or backslash goes to MCI as it stands; any other is taken as
    // relative to the program directory.
    std::string path = (name[0] == '\\' || name[0] == '/') ? std::string(name) : LoadSave_ProgramDirectory() + name;
    // After a close the number restarts at 1. While MediaFile1 is still active the new piece
    // becomes MediaFile2, so the open cannot collide with an alias in use.
    int32_t n = ++g_Mp3.alias;
    const char* p = path.c_str();
    // The quotes keep a path with spaces in one piece, as MCI splits commands at spaces. Naming
    // the type picks the player without relying on the file's extension.
    Report(Send(Text_Format("open \"%s\" type mpegvideo alias MediaFile%d", p, n)),
           "error opening mp3 file %s - %s\n", p);
    Report(Send(Text_Format("set MediaFile%d time format milliseconds", n)),
           "error opening set file time format for %s - %s\n", p);
    Report(Send(Text_Format("set MediaFile%d seek exactly on", n)),
           "error opening set file seek exactly for %s - %s\n", p);
    Report(Send(Text_Format(loop ? "play MediaFile%d repeat" : "play MediaFile%d", n)),
           "error playing file for %s - %s\n", p);
    // The volume belongs to the opened alias, so it is applied anew for each piece, and only after
    // the alias is set: with alias 0 MP3_SetVolume returns at once.
    MP3_SetVolume(SoundHardware_MusicVolume());
}

void MP3_Stop()
{
    // Music that ended by itself stays open under its alias.
    if (g_Mp3.alias == 0 || !MP3_IsActive())
        return;
    int32_t n = g_Mp3.alias;
    Report(Send(Text_Format("seek MediaFile%d to start", n)), "error stopping mp3 file seeking - %s\n");
    Report(Send(Text_Format("stop MediaFile%d", n)), "error stopping mp3 - %s\n");
    Report(Send(Text_Format("close MediaFile%d", n)), "error closing mp3 - %s\n");
    g_Mp3.alias = 0;
}

// A paused piece still counts as active, so MP3_Stop closes it too and MP3_Play does not take it
// for a finished one.
void MP3_Pause()
{
    Report(Send(Text_Format("pause MediaFile%d", g_Mp3.alias)), "error pausing mp3 file - %s\n");
}

void MP3_Resume()
{
    Report(Send(Text_Format("resume MediaFile%d", g_Mp3.alias)), "error resuming mp3 file - %s\n");
}

bool MP3_IsActive()
{
    std::string mode = Mode();
    return mode == "playing" || mode == "paused";
}

bool MP3_IsPlaying()
{
    return Mode() == "playing";
}

void MP3_SetVolume(float volume)
{
    if (g_Mp3.alias == 0)
        return;
    // MCI counts volume from 0 to 1000, so 0.5 is sent as 500.
    int32_t v = Real_ToInt32(static_cast<double>(volume * 1000.0f));
    if (int32_t code = Send(Text_Format("setaudio MediaFile%d volume to %d", g_Mp3.alias, v)))
        DebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), v,
                             ErrorText(code).c_str());
}

void MP3_Tick() {}

// ---- CD audio ----
// Result codes are not looked at: without a disc the media-present answer
// is not "true" and each operation stops there.

namespace
{
// Room for the longest answer read here, such as the eleven characters of "03:01:25:10". The
// buffer has one byte more, which stays zero and ends the string.
constexpr int32_t CD_ANSWER = 20;

std::string CdQuery(const std::string& command)
{
    char answer[CD_ANSWER + 1] = {};
    Send(command, answer, CD_ANSWER);
    return answer;
}

// Leading decimal digits; 0 for none.
int32_t Number(const std::string& text, size_t from = 0, size_t count = std::string::npos)
{
    // The sum is 64 bits wide and capped at INT32_MAX after each digit, so a long run of digits
    // saturates instead of overflowing. Number("03:01:25:10", 3, 2) reads "01" and gives 1.
    int64_t v = 0;
    for (size_t i = from; i < text.size() && i - from < count && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(v);
}
}  // namespace

void CD_Init()
{
    // Closes a device left open before opening it afresh.
    Send("close cdaudio");
    Send("open cdaudio");
}

bool CD_IsPresent()
{
    Send("open cdaudio");
    return CdQuery("status cdaudio media present") == "true";
}

int32_t CD_TrackCount()
{
    Send("open cdaudio");
    if (!CD_IsPresent())
        return 0;
    return Number(CdQuery("status cdaudio number of tracks"));
}

namespace
{
// The empty string for a missing disc matches no mode, so CD_IsPlaying and CD_IsPaused both answer
// false then.
std::string CdMode()
{
    Send("open cdaudio");
    if (!CD_IsPresent())
        return std::string();
    return CdQuery("status cdaudio mode");
}
}  // namespace

bool CD_IsPlaying()
{
    return CdMode() == "playing";
}

// CD drivers commonly report a paused disc as stopped, so both words count. A disc that was not
// started therefore answers true as well.
bool CD_IsPaused()
{
    std::string mode = CdMode();
    return mode == "paused" || mode == "stopped";
}

int32_t CD_CurrentTrack()
{
    Send("open cdaudio");
    // In tmsf the position begins with the track, so the first two digits of "03:01:25:10" give 3.
    // In milliseconds the same digits would mean nothing.
    Send("set cdaudio time format tmsf wait");
    if (!CD_IsPresent())
        return 0;
    return Number(CdQuery("status cdaudio position"), 0, 2);
}

int32_t CD_Length()
{
    Send("open cdaudio");
    Send("set cdaudio time format ms wait");
    int32_t length = CD_IsPresent() ? Number(CdQuery("status cdaudio length wait")) : 0;
    // Put back even when no disc was found, because CD_Play's bare numbers are track numbers only
    // in tmsf.
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_TrackLength(int32_t track)
{
    Send("open cdaudio");
    // CD_TrackCount is 0 without a disc, so every track is turned down here, before the time
    // format has been touched.
    if (track <= 0 || track > CD_TrackCount())
        return 0;
    Send("set cdaudio time format milliseconds wait");
    int32_t length = CD_IsPresent() ? Number(CdQuery(Text_Format("status cdaudio length track %d", track))) : 0;
    Send("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_Position()
{
    Send("open cdaudio");
    Send("set cdaudio time format milliseconds wait");
    int32_t position = CD_IsPresent() ? Number(CdQuery("status cdaudio position")) : 0;
    Send("set cdaudio time format tmsf wait");
    return position;
}

int32_t CD_TrackPosition()
{
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CD_IsPresent())
        return 0;
    // tt:mm:ss:ff; the frames are left out.
    std::string answer = CdQuery("status cdaudio position");
    // For "03:01:25:10" the minutes are at offset 3 and the seconds at 6: 1 * 60000 + 25 * 1000 =
    // 85000. An answer too short for a field counts that field as 0.
    int32_t minutes = answer.size() >= 5 ? Number(answer, 3, 2) : 0;
    int32_t seconds = answer.size() >= 8 ? Number(answer, 6, 2) : 0;
    return minutes * 60000 + seconds * 1000;
}

void CD_Play(int32_t first, int32_t last)
{
    if (!CD_IsPresent())
        return;
    // Makes the numbers in the play commands below mean tracks. Tracks 2 to 4 of a longer disc are
    // sent as "from 2 to 5"; when the last track is the disc's last, there is no "to" and the disc
    // plays to its end.
    Send("set cdaudio time format tmsf wait");
    if (last < first)
        return;
    if (first < 1)
        first = 1;
    // To the start of the track after the last, so the last plays whole.
    if (last < CD_TrackCount())
        Send(Text_Format("play cdaudio from %d to %d", first, last + 1));
    else
        Send(Text_Format("play cdaudio from %d", first));
}

void CD_Stop()
{
    if (CD_IsPresent())
        Send("stop cdaudio");
}

void CD_Pause()
{
    if (CD_IsPresent())
        Send("pause cdaudio");
}

// Play without "from" goes on at the current position.
void CD_Resume()
{
    if (CD_IsPresent())
        Send("play cdaudio");
}

void CD_SetPosition(int32_t ms)
{
    if (!CD_IsPresent())
        return;
    Send("set cdaudio time format milliseconds wait");
    // A playing disc goes on from the new place, while a silent one is only moved there.
    // CD_IsPlaying sends no time format, so ms is still read as milliseconds.
    Send(Text_Format(CD_IsPlaying() ? "play cdaudio from %d" : "seek cdaudio to %d", ms));
    Send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t ms)
{
    if (!CD_IsPresent() || CD_CurrentTrack() <= 0)
        return;
    // The position is track:minutes:seconds, with the rest of the second dropped: 85999 ms in
    // track 3 gives "3:1:25".
    std::string position = Text_Format("%d:%d:%d", CD_CurrentTrack(), ms / 60000, (ms % 60000) / 1000);
    Send("set cdaudio time format tmsf wait");
    Send((CD_IsPlaying() ? "play cdaudio from " : "seek cdaudio to ") + position);
    Send("set cdaudio time format tmsf");
}

void CD_OpenDoor()
{
    Send("open cdaudio");
    Send("set cdaudio door open");
}

void CD_CloseDoor()
{
    Send("open cdaudio");
    Send("set cdaudio door closed");
}
