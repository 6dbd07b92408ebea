// The program, save and executable paths, each computed once per run.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "runtime/GameData/GameData.h"
#include "core/State/State.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_Paths.h"

namespace
{
// Computed once per run; Runner_ForgetPaths starts the next run afresh.
struct SRunnerPaths
{
    std::string executable;
    std::string program;
    std::string save;
};
TLayerState<SRunnerPaths> g_Paths(EStateLayer::World, "runner paths");
}  // namespace

void Runner_ForgetPaths()
{
    static_cast<SRunnerPaths&>(g_Paths) = SRunnerPaths{};
}

const char* GetExecutablePath()
{
    std::string& path = g_Paths.executable;
    if (path.empty())
    {
        char buffer[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0)
            path.assign(buffer, static_cast<size_t>(n));
    }
    return path.c_str();
}

const char* GetProgramDirectory()
{
    std::string& dir = g_Paths.program;
    if (dir.empty() && g_pGamePath != nullptr)
    {
        std::string game = g_pGamePath ? g_pGamePath : "";
        size_t cut = game.find_last_of('/');
        if (cut == std::string::npos)
            cut = game.find_last_of('\\');
        // A game path without a folder means the current folder.
        dir = cut == std::string::npos ? std::string("./") : game.substr(0, cut) + "/";
    }
    return dir.c_str();
}

const char* GetSaveDirectory()
{
    std::string& dir = g_Paths.save;
    if (!dir.empty())
        return dir.c_str();
    const char* name = GameHeader_GameName();
    if (!GameHeader_Loaded() || name == nullptr)
        return nullptr;  // asked again once the header is known
    // The load refuses such names; never let one lead out of the data home.
    if (!GameData_CheckGameName(name, nullptr))
        return nullptr;
    bool roaming = (GameHeader_Flags() & 0x2000u) != 0;
    const char* base = std::getenv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    std::string root;
    if (base != nullptr && base[0] == '/')
        root = base;
    else if (const char* home = std::getenv("HOME"))
        root = std::string(home) + (roaming ? "/.config" : "/.local/share");
    else
        return nullptr;
    dir = root + "/" + name + "/";
    return dir.c_str();
}
