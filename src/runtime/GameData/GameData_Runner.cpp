// Finding the game file, the files beside it, and preparing the loaded game.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Options/Options_Ini.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_Paths.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Constant/Code_Constant.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

namespace
{
// stat follows symbolic links, so a link to a regular file counts, while a directory or a missing
// path does not.
bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char kStopped[] = "the load was stopped by a quit request";

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 10 02 00 00
// in hex gives 528. Each byte is widened to unsigned before the shift, because shifting a promoted
// int by 24 could reach the sign bit.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Appends size bytes of fd to out. A big file is read in steps, and the
// buffer grows with them, so a quit request ends the load at once.
bool ReadInto(int fd, std::vector<uint8_t>& out, size_t size, bool* stopped)
{
    // size is counted from what out already holds, which lets the caller read the 8-byte header
    // first and the body after it with the same function.
    size_t end = out.size() + size;
    while (out.size() < end)
    {
        if (Window_QuitPending())
        {
            *stopped = true;
            return false;
        }
        size_t at = out.size();
        // Grows by at most 1 MiB per pass, so the quit request is looked at between steps: 2.5 MiB
        // takes at least three passes.
        out.resize(std::min<size_t>(end, at + (1u << 20)));
        ssize_t n = read(fd, out.data() + at, out.size() - at);
        // An interrupted read counts as zero bytes and is tried again on the next pass. A real
        // zero means the file ended too early and is a failure, like any other error.
        if (n < 0 && errno == EINTR)
            n = 0;
        else if (n <= 0)
            return false;
        // read may deliver less than asked for. Cutting the buffer back to what arrived makes the
        // next pass continue at the right place. The failure returns above skip this, so out then
        // holds unread filler that the caller has to clear.
        out.resize(at + static_cast<size_t>(n));
    }
    return true;
}

bool HasEmbeddedGame()
{
    // The addresses are tested before the size is read, because a weak symbol that nothing defines
    // has a null address.
    return &g_EmbeddedGameData != nullptr && &g_EmbeddedGameSize != nullptr && g_EmbeddedGameSize > 0;
}

// A failed preparation step shows its message and ends the preparation.
// The box itself falls back to the output console where none can be shown,
// so the text is not written there a second time.
bool Step(bool ok, const char* failure)
{
    if (!ok)
        ShowMessage(failure);
    return ok;
}
}  // namespace

// On success out holds the whole file, including its 8-byte header. On failure out is empty and
// why, if given, holds a phrase that the caller builds into its own message.
bool GameData_ReadContainerFile(const std::string& path, std::vector<uint8_t>& out, std::string* why)
{
    out.clear();
    // Returns false so that a failing path can end with a single return statement. It does not
    // close the descriptor; each path that has one open closes it first.
    auto fail = [why, &out](const std::string& reason) {
        out.clear();
        if (why != nullptr)
            *why = reason;
        return false;
    };
    // Opened without blocking: a FIFO or a device must not hang the start.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(std::string("it cannot be opened: ") + std::strerror(errno));
    // Asks the open descriptor rather than the path, so the type and length belong to the very
    // file that is read below.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return fail("it is not a regular file");
    }
    // The frame is checked before the body is read: a big file that is no
    // container is refused at once.
    uint64_t length = static_cast<uint64_t>(st.st_size);
    bool stopped = false;
    char text[200];
    // Must come before the size comparison, where length - 8 would wrap around for a shorter file.
    if (length < 8)
    {
        close(fd);
        std::snprintf(text, sizeof text, "it holds %llu bytes, too few for a container",
                      static_cast<unsigned long long>(length));
        return fail(text);
    }
    if (!ReadInto(fd, out, 8, &stopped))
    {
        close(fd);
        return fail(stopped ? kStopped : "it cannot be read");
    }
    const uint8_t* head = out.data();
    if (std::memcmp(head, "FORM", 4) != 0)
    {
        close(fd);
        return fail("it does not start with \"FORM\"");
    }
    uint64_t stated = Le32(head + 4);
    // The field counts the bytes after the 8-byte header, so a file of 1000 bytes must state 992.
    // Being 32 bits wide, it also limits how large an accepted file can be.
    if (stated != length - 8)
    {
        close(fd);
        std::snprintf(text, sizeof text, "the size field says %llu bytes follow it, but %llu do",
                      static_cast<unsigned long long>(stated), static_cast<unsigned long long>(length - 8));
        return fail(text);
    }
    // Reserving the full length spares the stepwise growth repeated reallocation and copying. It
    // may move the buffer, so head must not be used from here on.
    out.reserve(static_cast<size_t>(length));
    bool ok = ReadInto(fd, out, static_cast<size_t>(length - 8), &stopped);
    // One more byte means the file grew while it was read.
    uint8_t extra;
    if (ok && read(fd, &extra, 1) != 0)
        ok = false;
    close(fd);
    if (!ok)
        return fail(stopped ? kStopped : "it could not be read whole");
    return true;
}

// Only a dot in the last path component counts as an extension. "games/data.win" gives
// "games/data.zddebug", while "v1.2/data" has its dot before the slash and gives
// "v1.2/data.zddebug".
std::string GameData_DebugFileName(const std::string& gamePath)
{
    size_t slash = gamePath.find_last_of("/\\");
    size_t dot = gamePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return gamePath + ".zddebug";
    return gamePath.substr(0, dot) + ".zddebug";
}

// A backslash is considered only when the path has no forward slash at all. A bare file name gives
// an empty string, which makes RunnerLoadGame skip the options file.
std::string GameData_OptionsIniName(const std::string& gamePath)
{
    size_t cut = gamePath.find_last_of('/');
    if (cut == std::string::npos)
        cut = gamePath.find_last_of('\\');
    if (cut == std::string::npos)
        return std::string();
    return gamePath.substr(0, cut) + "/options.ini";
}

// Settles on one source in a fixed order: embedded data, then the path already set, then a file
// picked in the dialog. The options file and the debug information are handled before the game
// itself is read. False means no game, an unreadable file or a quit request.
bool RunnerLoadGame()
{
    DebugConsole->Output("RunnerLoadGame: %s\n", g_pGamePath ? g_pGamePath : "");
    bool embedded = HasEmbeddedGame();
    if (embedded)
    {
        // With embedded data the executable stands in for the game file, so options.ini is looked
        // for beside the program.
        MEM_FREE(g_pGamePath);
        g_pGamePath = MEM_STRDUP(GetExecutablePath());
    }
    else if (g_pGamePath != nullptr && g_pGamePath[0] != '\0')
    {
        DebugConsole->Output("RunnerLoadGame() - %s\n", g_pGamePath);
    }
    else if (char* picked = LoadSave_AskGameFile())
    {
        MEM_FREE(g_pGamePath);
        g_pGamePath = picked;
        LoadSave_AddOpenDialogPick(picked);
        DebugConsole->Output("RunnerLoadGame() - %s\n", g_pGamePath);
    }
    else
    {
        // No game and no file picked (or no dialog): nothing to run.
        const char* text = "No game data found: put data.win beside the program or name a file with -game FILE.";
        std::fprintf(stderr, "%s\n", text);
        OutputConsole->Output("%s\n", text);
        return false;
    }
    std::string gamePath = g_pGamePath;
    LoadSave_SetGamePath(g_pGamePath);

    std::string iniName = GameData_OptionsIniName(gamePath);
    if (!iniName.empty())
    {
        DebugConsole->Output("Checking if INIFile %s Exists\n", iniName.c_str());
        if (IsFile(iniName))
            Options_ReadIniFile(iniName.c_str());
        else
            DebugConsole->Output("!!!!No INI File %s\n", iniName.c_str());
    }

    std::string debugName = GameData_DebugFileName(gamePath);
    std::vector<uint8_t> bytes;
    std::string why;
    struct stat st;
    // stat only asks whether anything is there: a missing debug file is passed over silently,
    // while an unusable one gets a line on the debug console.
    if (!embedded && stat(debugName.c_str(), &st) == 0)
    {
        // The debug information is optional: a file that is no container is passed over.
        if (GameData_ReadContainerFile(debugName, bytes, &why))
            LoadDebugChunks(bytes.data(), bytes.size());
        else
            DebugConsole->Output("Ignoring the debug information %s: %s\n", debugName.c_str(), why.c_str());
    }
    // A quit during the debug read looks like any other ignorable failure there, so it is caught
    // here before the game file is opened.
    if (Window_QuitPending())
        return false;

    DebugConsole->Output("Reading File %s\n", gamePath.c_str());
    if (embedded)
    {
        bytes.assign(g_EmbeddedGameData, g_EmbeddedGameData + g_EmbeddedGameSize);
    }
    else if (!GameData_ReadContainerFile(gamePath, bytes, &why))
    {
        DebugConsole->Output("FAILED to load File %s\n", gamePath.c_str());
        // A read ended by a quit request also arrives here as a failure; it returns without
        // reporting an error to the user.
        if (Window_QuitPending())
            return false;
        std::string text = "Cannot read the game data file \"" + gamePath + "\": " + why + ".";
        std::fprintf(stderr, "%s\n", text.c_str());
        OutputConsole->Output("%s\n", text.c_str());
        return false;
    }
    else
    {
        DebugConsole->Output("Loaded File %s\n", gamePath.c_str());
    }
    // A file that came through GameData_ReadContainerFile is already known to start with FORM.
    // Embedded data skipped that reader, so this is the first look at its header.
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "FORM", 4) == 0 || std::memcmp(bytes.data(), "MROF", 4) == 0))
    {
        DebugConsole->Output("IFF wad found\n");
        LoadSave_OnEmbeddedData(bytes.data(), bytes.size());
    }
    GameData_TakeContainer(bytes);
    return true;
}

// Runs the steps in order and stops at the first failure, leaving the later ones undone. The order
// matters: extensions and constants are prepared before the scripts, and the scripts before the
// actions of timelines, objects and rooms.
bool PrepareGame()
{
    DebugConsole->Output("Extension_Prepare() \n");
    if (!Step(Extension_Prepare(GetProgramDirectory()), "Failed to prepare extension packages."))
        return false;
    DebugConsole->Output("Code_Constant_Prepare() \n");
    if (!Step(Code_Constant_Prepare(GameOptions.constantCount, GameOptions.constantNames, GameOptions.constantValues),
                  "Failed to define the constants."))
        return false;
    DebugConsole->Output("Script_Prepare() \n");
    if (!Step(Script_Prepare(), "Failed to compile the scripts."))
        return false;
    DebugConsole->Output("TimeLine_Prepare() \n");
    if (!Step(TimeLine_Prepare(), "Failed to compile the actions in the timelines."))
        return false;
    DebugConsole->Output("Object_Prepare() \n");
    if (!Step(Object_Prepare(), "Failed to compile the actions in the objects."))
        return false;
    DebugConsole->Output("Room_Prepare() \n");
    if (!Step(Room_Prepare(), "Failed to compile the actions in the objects."))
        return false;
    DebugConsole->Output("Sound_Prepare() \n");
    // Called outside Step, so only the outcome of Sound_Prepare decides whether the preparation
    // goes on.
    Sound_InitDevice();
    if (!Step(Sound_Prepare(), "Failed to prepare the sounds."))
        return false;
    Audio_Prepare();
    DebugConsole->Output("InitGraphics() \n");
    DebugConsole->Output("Finished PrepareGame() \n");
    return true;
}
