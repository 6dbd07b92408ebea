// The MCI command interpreter: a closed set of commands over open MP3
// devices kept by alias, and a CD device without a drive.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/File/LoadSave.h"
#include "core/State/State.h"
#include "platform/mci/Mci.h"
#include "platform/mci/Mci_Mp3.h"

namespace
{
// Longest alias that an open may name, in characters. A device opened without an alias goes by its
// file name instead, which has its own limit in OpenMpeg.
constexpr size_t MAX_ALIAS = 64;

// The open devices and the thread that feeds them. The lock guards devices and is held for a whole
// command and for a whole round of the worker, so a device is not serviced while a command changes
// or destroys it.
struct SMciState
{
    std::mutex lock;
    std::condition_variable wake;
    // Aliases compare without regard to case, as MCI's do: kept lower-case.
    std::map<std::string, std::unique_ptr<CMciMp3>> devices;
    std::thread worker;
    bool quit = false;

    // A std::thread destroyed while still joinable ends the process, and the worker uses the
    // devices, so it has to be joined before the members go.
    ~SMciState() { StopWorker(); }
    // A new run starts with every device closed.
    void Reset()
    {
        // StopWorker takes the lock itself and the mutex is not recursive, so this call must come
        // before the lock below.
        StopWorker();
        std::lock_guard<std::mutex> l(lock);
        devices.clear();
    }
    void StopWorker()
    {
        {
            // The lock is held just to set the flag and is released before the join. The worker
            // needs it to come out of its wait, so joining with the lock held would hang both
            // threads.
            std::lock_guard<std::mutex> l(lock);
            quit = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
        // Cleared so that a later open can start a new worker; with the flag still set, that
        // thread would leave its loop at once.
        quit = false;
    }
};
TLayerState<SMciState> g_Mci(EStateLayer::Platform, "mci");

// Declared ahead because OpenMpeg calls it, while its body needs g_MciHost, which is defined
// further down.
void NotifyOpened(const char* realPath);

// Services each device about every 10 ms until quit is set. The lock is held during a round and
// given up in wait_for, which is when commands get their turn. An early or spurious wake just
// means one more round.
void WorkerLoop()
{
    std::unique_lock<std::mutex> l(g_Mci.lock);
    while (!g_Mci.quit)
    {
        for (auto& [alias, device] : g_Mci.devices)
            device->Service();
        g_Mci.wake.wait_for(l, std::chrono::milliseconds(10));
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct SToken
{
    std::string text;
    bool quoted = false;
};

// Words split at blanks; a quoted name is one token up to the next quote,
// which must end the word. False for a broken quote.
bool Tokenise(const char* command, std::vector<SToken>& tokens)
{
    const char* p = command;
    while (true)
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (*p == '\0')
            return true;
        SToken t;
        if (*p == '"')
        {
            const char* end = std::strchr(p + 1, '"');
            if (end == nullptr)
                return false;
            t.text.assign(p + 1, end);
            t.quoted = true;
            p = end + 1;
            if (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                return false;
        }
        else
        {
            const char* start = p;
            while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            {
                if (*p == '"')
                    return false;
                ++p;
            }
            t.text.assign(start, p);
        }
        tokens.push_back(std::move(t));
    }
}

// A quoted token never matches a keyword, so a file called "wait" or "cdaudio" can still be named
// by quoting it. Only the token is lowered, so word must be given in lower case.
bool Is(const SToken& t, const char* word)
{
    return !t.quoted && Lower(t.text) == word;
}

// The words after the device, lower-case, compared to a fixed form.
bool Rest(const std::vector<SToken>& tokens, size_t from, std::initializer_list<const char*> words)
{
    // The counts must agree exactly, so extra words make a command fail, and the indexing below
    // stays in range.
    if (tokens.size() - from != words.size())
        return false;
    size_t i = from;
    for (const char* w : words)
        if (!Is(tokens[i++], w))
            return false;
    return true;
}

bool ValidAlias(const SToken& t)
{
    if (t.quoted || t.text.empty() || t.text.size() > MAX_ALIAS)
        return false;
    for (char c : t.text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    // These two words are taken: Interpret sends cdaudio to the CD device before any lookup, and
    // "close all" closes every device, so an alias of either name could not be addressed properly.
    std::string low = Lower(t.text);
    return low != "cdaudio" && low != "all";
}

// A whole number, optionally signed; false for anything else.
bool ParseNumber(const SToken& t, int64_t& value)
{
    const std::string& s = t.text;
    size_t i = 0;
    bool negative = false;
    if (t.quoted)
        return false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    // Catches an empty word and a lone sign.
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        // Capped at every digit, not at the end, so v * 10 + 9 stays near 10^13 and cannot
        // overflow int64_t however long the word is.
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT64_C(1000000000000));
    }
    value = negative ? -v : v;
    return true;
}

// The volume of setaudio: a whole number, kept within 0..1000.
bool ParseVolume(const SToken& t, int32_t& volume)
{
    int64_t v = 0;
    if (!ParseNumber(t, v))
        return false;
    // Out-of-range numbers are accepted and clamped: -5 becomes 0 and 5000 becomes 1000. Only a
    // word that is no number fails.
    volume = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 1000));
    return true;
}

// A position in milliseconds within the music.
int32_t ParsePosition(const SToken& t, CMciMp3& device, int64_t& ms)
{
    if (!ParseNumber(t, ms))
        return MCI::BAD_NUMBER;
    // Both ends are allowed: in music of 180000 ms, 180000 passes and 180001 is OUT_OF_RANGE, as
    // is any negative number.
    return ms >= 0 && ms <= device.Length() ? MCI::OK : MCI::OUT_OF_RANGE;
}

// The file of an open: looked up in the save area first, then the program
// folder, as every script file name is; elsewhere there is no file.
std::string SandboxPath(const std::string& name)
{
    // When both places have the file, the copy in the save area wins. An empty result is how the
    // caller learns that neither has it.
    if (LoadSave_SaveFileExists(name.c_str()))
        return LoadSave_MapWritePath(name.c_str());
    if (LoadSave_BundleFileExists(name.c_str()))
        return LoadSave_MapReadPath(name.c_str());
    return std::string();
}

// open NAME [type mpegvideo] [alias A]: without an alias the device goes
// by the name as given.
int32_t OpenMpeg(const std::vector<SToken>& tokens, std::string& answer)
{
    (void)answer;
    const SToken* alias = nullptr;
    bool typed = false;
    // Options are read as keyword and value pairs from the third token on, in either order. A
    // keyword without its value, an unknown one or a repeated one refuses the whole command.
    for (size_t i = 2; i < tokens.size(); i += 2)
    {
        if (i + 1 >= tokens.size())
            return MCI::UNRECOGNISED;
        if (Is(tokens[i], "type") && !typed && Is(tokens[i + 1], "mpegvideo"))
            typed = true;
        else if (Is(tokens[i], "alias") && alias == nullptr)
            alias = &tokens[i + 1];
        else
            return MCI::UNRECOGNISED;
    }
    if (alias != nullptr && !ValidAlias(*alias))
        return MCI::BAD_NAME;
    const std::string& name = tokens[1].text;
    if (name.empty())
        return MCI::FILE_NOT_FOUND;
    // The key is lowered but the file lookup below uses the name as written: Song.MP3 is looked up
    // as that and addressed as song.mp3.
    std::string key = Lower(alias != nullptr ? alias->text : name);
    // Can only apply to a file name used as the key, since ValidAlias has already held an alias to
    // MAX_ALIAS.
    if (key.size() > 1024)
        return MCI::BAD_NAME;
    if (g_Mci.devices.count(key))
        return MCI::ALIAS_IN_USE;
    if (g_Mci.devices.size() >= static_cast<size_t>(MCI::MAX_DEVICES))
        return MCI::TOO_MANY;
    std::string real = SandboxPath(name);
    if (real.empty())
        return MCI::FILE_NOT_FOUND;
    NotifyOpened(real.c_str());
    auto device = std::make_unique<CMciMp3>();
    // The device joins the map only after it has opened. On failure the unique_ptr destroys it and
    // the alias stays free.
    if (int32_t error = device->Open(real))
        return error;
    g_Mci.devices[key] = std::move(device);
    // The first successful open starts the worker, which then runs on even with no device left,
    // until StopWorker. The caller holds the lock here, so the new thread's first round waits for
    // this command to finish.
    if (!g_Mci.worker.joinable())
        g_Mci.worker = std::thread(WorkerLoop);
    return MCI::OK;
}

// Every command on the CD device: there is no drive, so there is no disc.
int32_t CdCommand(const std::vector<SToken>& tokens, std::string& answer)
{
    // Matches "status cdaudio media present", the one question that can be answered without a
    // drive.
    if (Is(tokens[0], "status") && Rest(tokens, 2, {"media", "present"}))
    {
        answer = "false";
        return MCI::OK;
    }
    return MCI::NO_DISC;
}

// Commands on an MP3 device already open. Interpret guarantees at least two tokens and a known
// verb; forms that match no branch fall through to UNRECOGNISED.
int32_t DeviceCommand(const std::vector<SToken>& tokens, std::string& answer)
{
    const std::string verb = Lower(tokens[0].text);
    // Tested before the lookup because "all" is not a device. A quoted "all" does not match and is
    // looked up as a name.
    if (verb == "close" && Rest(tokens, 1, {"all"}))
    {
        g_Mci.devices.clear();
        return MCI::OK;
    }
    auto it = g_Mci.devices.find(Lower(tokens[1].text));
    if (it == g_Mci.devices.end())
        return MCI::NOT_OPEN;
    CMciMp3& device = *it->second;
    if (verb == "close" && Rest(tokens, 2, {}))
    {
        // Erasing destroys the device, so the reference above must not be used after this.
        g_Mci.devices.erase(it);
        return MCI::OK;
    }
    if (verb == "set")
    {
        // Accepted without touching the device: positions are in milliseconds in any case, so
        // other time formats are refused.
        if (Rest(tokens, 2, {"time", "format", "milliseconds"}) || Rest(tokens, 2, {"time", "format", "ms"}) ||
            Rest(tokens, 2, {"seek", "exactly", "on"}) || Rest(tokens, 2, {"seek", "exactly", "off"}))
            return MCI::OK;
        return MCI::UNRECOGNISED;
    }
    if (verb == "play" && (Rest(tokens, 2, {}) || Rest(tokens, 2, {"repeat"})))
    {
        // Three tokens means that the word repeat was given: "play bgm" passes false, "play bgm
        // repeat" passes true.
        device.Play(tokens.size() == 3);
        return MCI::OK;
    }
    if ((verb == "play" && tokens.size() == 4 && Is(tokens[2], "from")) ||
        (verb == "seek" && tokens.size() == 4 && Is(tokens[2], "to") && !Is(tokens[3], "start")))
    {
        int64_t ms = 0;
        if (int32_t error = ParsePosition(tokens[3], device, ms))
            return error;
        if (verb == "play")
            device.PlayFrom(ms);
        else
            device.SeekTo(ms);
        return MCI::OK;
    }
    if (verb == "pause" && Rest(tokens, 2, {}))
    {
        device.Pause();
        return MCI::OK;
    }
    if (verb == "resume" && Rest(tokens, 2, {}))
    {
        device.Resume();
        return MCI::OK;
    }
    if (verb == "stop" && Rest(tokens, 2, {}))
    {
        device.Stop();
        return MCI::OK;
    }
    if (verb == "seek" && Rest(tokens, 2, {"to", "start"}))
    {
        device.SeekToStart();
        return MCI::OK;
    }
    if (verb == "setaudio" && tokens.size() == 5 && Is(tokens[2], "volume") && Is(tokens[3], "to"))
    {
        int32_t volume = 0;
        if (!ParseVolume(tokens[4], volume))
            return MCI::BAD_NUMBER;
        device.SetVolume(volume);
        return MCI::OK;
    }
    if (verb == "status" && Rest(tokens, 2, {"mode"}))
    {
        answer = device.Mode();
        return MCI::OK;
    }
    if (verb == "status" && (Rest(tokens, 2, {"position"}) || Rest(tokens, 2, {"length"})))
    {
        answer = std::to_string(Is(tokens[2], "position") ? device.Position() : device.Length());
        return MCI::OK;
    }
    return MCI::UNRECOGNISED;
}

// Runs one command with g_Mci.lock held by the caller. The verb is checked against the list before
// any device is looked up, so an unknown verb gives UNRECOGNISED and not NOT_OPEN.
int32_t Interpret(const char* command, std::string& answer)
{
    std::vector<SToken> tokens;
    if (command == nullptr || !Tokenise(command, tokens))
        return MCI::UNRECOGNISED;
    // "wait" asks to finish before answering, which every command does here.
    if (!tokens.empty() && Is(tokens.back(), "wait"))
        tokens.pop_back();
    if (tokens.size() < 2)
        return MCI::UNRECOGNISED;
    static const char* const verbs[] = {"open", "close",  "set",  "play",     "pause", "resume",
                                        "stop", "seek",   "setaudio", "status"};
    std::string verb = Lower(tokens[0].text);
    if (tokens[0].quoted || std::find(std::begin(verbs), std::end(verbs), verb) == std::end(verbs))
        return MCI::UNRECOGNISED;
    if (Is(tokens[1], "cdaudio"))
        return CdCommand(tokens, answer);
    if (verb == "open")
        return OpenMpeg(tokens, answer);
    return DeviceCommand(tokens, answer);
}

// Cuts the text to fit and always ends it: "180000" into a buffer of 4 gives "180". A null buffer
// or a size of zero or less is left alone.
void CopyOut(const std::string& text, char* out, int32_t size)
{
    if (out == nullptr || size <= 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

const char* ErrorText(int32_t code)
{
    switch (code)
    {
        case MCI::UNRECOGNISED: return "The command is not recognised.";
        case MCI::NOT_OPEN: return "The device is not open.";
        case MCI::FILE_NOT_FOUND: return "The file cannot be found.";
        case MCI::CANNOT_PLAY: return "The file cannot be played.";
        case MCI::ALIAS_IN_USE: return "The alias is already in use.";
        case MCI::NO_DISC: return "There is no disc in the CD drive.";
        case MCI::NO_AUDIO: return "There is no audio device.";
        case MCI::TOO_MANY: return "Too many devices are open.";
        case MCI::BAD_NUMBER: return "A whole number is expected.";
        case MCI::BAD_NAME: return "The alias is not a valid name.";
        case MCI::OUT_OF_RANGE: return "The position is past the end of the music.";
        default: return nullptr;
    }
}

// Holds no state of its own; the devices live in g_Mci, so the lock there is what lets several
// threads send commands.
class CMciInterpreter final : public IMci
{
public:
    int32_t SendString(const char* command, char* answer, int32_t answerSize) override
    {
        std::string text;
        int32_t result;
        {
            std::lock_guard<std::mutex> l(g_Mci.lock);
            result = Interpret(command, text);
        }
        // A failed command clears the caller's buffer to "", so an old answer cannot be taken for
        // a new one.
        CopyOut(result == MCI::OK ? text : std::string(), answer, answerSize);
        return result;
    }
    bool GetErrorString(int32_t code, char* text, int32_t size) override
    {
        // MCI::OK has no text either, so asking about 0 gives "" and false.
        const char* message = ErrorText(code);
        CopyOut(message ? message : "", text, size);
        return message != nullptr;
    }
};

// The interpreter, and what tests install in its place or to watch it.
struct SMciHost
{
    CMciInterpreter interpreter;
    IMci* current = &interpreter;
    std::atomic<void (*)(const char*)> observer{nullptr};  // tests watch the paths opened; nothing above uses it
};
// constinit makes this ready before any dynamic initialiser runs, so Mci() can be called from one.
constinit SMciHost g_MciHost;

void NotifyOpened(const char* realPath)
{
    // Loaded once into a local, so a change by another thread cannot null it between the test and
    // the call. OpenMpeg calls this with g_Mci.lock held: an observer must not send a command to
    // this interpreter or call Mci_ServiceNow.
    if (auto observer = g_MciHost.observer.load())
        observer(realPath);
}
}  // namespace

IMci& Mci()
{
    return *g_MciHost.current;
}

IMci* Mci_Install(IMci* mci)
{
    // Ours is reported as null, so the returned value can be passed straight back to restore what
    // was there. No ownership is taken: a replacement must outlive its time installed.
    IMci* old = g_MciHost.current == &g_MciHost.interpreter ? nullptr : g_MciHost.current;
    g_MciHost.current = mci ? mci : &g_MciHost.interpreter;
    return old;
}

void Mci_CloseAll()
{
    // Acts on our own devices even while a replacement is installed. The interpreter stays usable,
    // and the next open starts a new worker.
    g_Mci.Reset();
}

void Mci_SetOpenObserver(void (*observer)(const char* realPath))
{
    g_MciHost.observer = observer;
}

void Mci_ServiceNow()
{
    // The same lock as the worker's, so the two rounds take turns and do not service a device at
    // the same time.
    std::lock_guard<std::mutex> l(g_Mci.lock);
    for (auto& [alias, device] : g_Mci.devices)
        device->Service();
}
