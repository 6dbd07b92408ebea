// Finding the game file, the files beside it, and preparing the loaded game.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Services/Audio_Services.h"
#include "builtins/Services/Builtins_Services.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options_Ini.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Runner/Runner_Main.h"
#include "script/Constant/Code_Constant.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

namespace
{
bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool ok = true;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        out.insert(out.end(), buffer, buffer + n);
        // Offsets are 32-bit: a bigger file cannot be a container.
        if (out.size() > 0xFFFFFFFFull)
        {
            ok = false;
            break;
        }
    }
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    return ok;
}

bool HasEmbeddedGame()
{
    return &g_EmbeddedGameData != nullptr && &g_EmbeddedGameSize != nullptr && g_EmbeddedGameSize > 0;
}

// A failed preparation step shows its message and ends the preparation.
bool Step(bool ok, const char* failure)
{
    if (!ok)
        ShowMessage(failure);
    return ok;
}
}  // namespace

std::string GameData_DebugFileName(const std::string& gamePath)
{
    size_t slash = gamePath.find_last_of("/\\");
    size_t dot = gamePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return gamePath + ".zddebug";
    return gamePath.substr(0, dot) + ".zddebug";
}

std::string GameData_OptionsIniName(const std::string& gamePath)
{
    size_t cut = gamePath.find_last_of('/');
    if (cut == std::string::npos)
        cut = gamePath.find_last_of('\\');
    if (cut == std::string::npos)
        return std::string();
    return gamePath.substr(0, cut) + "/options.ini";
}

void RunnerLoadGame()
{
    DebugConsole->Output("RunnerLoadGame: %s\n", g_pGamePath ? g_pGamePath : "");
    bool embedded = HasEmbeddedGame();
    if (embedded)
    {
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
        std::fprintf(stderr, "No game data found: put data.win beside the program or name a file with -game FILE.\n");
        std::exit(1);
    }
    std::string gamePath = g_pGamePath;
    Variable_SetWorkingDirectory(g_pGamePath);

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
    if (IsFile(debugName) && ReadWhole(debugName, bytes))
        LoadDebugChunks(bytes.data(), bytes.size());

    DebugConsole->Output("Reading File %s\n", gamePath.c_str());
    if (embedded)
    {
        bytes.assign(g_EmbeddedGameData, g_EmbeddedGameData + g_EmbeddedGameSize);
    }
    else if (!IsFile(gamePath) || !ReadWhole(gamePath, bytes))
    {
        DebugConsole->Output("FAILED to load File %s\n", gamePath.c_str());
        std::fprintf(stderr, "Cannot read the game data file \"%s\".\n", gamePath.c_str());
        std::exit(1);
    }
    else
    {
        DebugConsole->Output("Loaded File %s\n", gamePath.c_str());
    }
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "FORM", 4) == 0 || std::memcmp(bytes.data(), "MROF", 4) == 0))
    {
        DebugConsole->Output("IFF wad found\n");
        LoadSave_OnEmbeddedData(bytes.data(), bytes.size());
    }
    GameData_TakeContainer(bytes);
}

bool PrepareGame()
{
    DebugConsole->Output("Extension_Prepare() \n");
    if (!Step(Extension_Prepare(), "Failed to prepare extension packages."))
        return false;
    DebugConsole->Output("Code_Constant_Prepare() \n");
    if (!Step(Code_Constant_Prepare(), "Failed to define the constants."))
        return false;
    DebugConsole->Output("Script_Prepare() \n");
    if (!Step(Script_Prepare(), "Failed to compile the scripts."))
        return false;
    // Timelines join here once their module exists.
    DebugConsole->Output("TimeLine_Prepare() \n");
    DebugConsole->Output("Object_Prepare() \n");
    if (!Step(Object_Prepare(), "Failed to compile the actions in the objects."))
        return false;
    DebugConsole->Output("Room_Prepare() \n");
    if (!Step(Room_Prepare(), "Failed to compile the actions in the objects."))
        return false;
    DebugConsole->Output("Sound_Prepare() \n");
    Sound_InitDevice();
    if (!Step(Sound_Prepare(), "Failed to prepare the sounds."))
        return false;
    DebugConsole->Output("InitGraphics() \n");
    DebugConsole->Output("Finished PrepareGame() \n");
    return true;
}
