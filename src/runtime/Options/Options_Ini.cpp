#include "runtime/Options/Options_Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Ini/IniFile.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Run/Run_Flags.h"

namespace
{
// Platform hook of the orientation keys: the window here has one orientation.
void SetOrientations(int32_t, int32_t, int32_t, int32_t) {}
}  // namespace

void LoadOptionsIni(IniFile* ini)
{
    if (ini == nullptr)
        return;
    SetOrientations(ini->ReadInt("DEFAULT", "OrientLandscape", 1), ini->ReadInt("DEFAULT", "OrientLandscapeFlipped", 1),
                    ini->ReadInt("DEFAULT", "OrientPortrait", 1), ini->ReadInt("DEFAULT", "OrientPortraitFlipped", 1));
    if (ini->FindKey("DEFAULT", "Debug") != nullptr)
    {
        g_Runner.debugMode = ini->ReadInt("DEFAULT", "Debug", 0) != 0;
        if (g_Runner.debugMode)
        {
            g_Runner.debugOverlayFlags = 2;  // frame-rate display on
            Physics_InstallAssertHandler();
        }
    }
    if (ini->FindKey("DEFAULT", "Trace") != nullptr)
        g_Runner.trace = ini->ReadInt("DEFAULT", "Trace", 0) != 0;
}

void Options_ReadIniFile(const char* path)
{
    // The path is the game's own folder, chosen by the user: it is read as it
    // stands rather than through the script sandbox.
    std::string text;
    // Regular files only, opened without blocking: a FIFO must not hang the start.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20))
            text.append(buffer, static_cast<size_t>(n));
    }
    if (fd >= 0)
        close(fd);
    DebugConsole->Output("%s\n", text.c_str());
    IniFile ini;
    ini.OpenString(text.c_str());
    IO_LoadVirtualButtons(&ini);
    LoadSave_OnOptionsLoaded();
    LoadOptionsIni(&ini);
}
