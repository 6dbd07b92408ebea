#include "runner/Runner/Runner_Main.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "platform/sdl/SDLWindow.h"
#include "runner/Loop/Run_Main.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runner/Runner/Runner_MoveAtPath.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Run/Run_Paths.h"
#include "script/External/External.h"

namespace
{
int RefuseCommandLine(const std::string& why)
{
    std::string text = "The command line cannot be used: " + why + ".";
    std::fprintf(stderr, "%s\n", text.c_str());
    OutputConsole->Output("%s\n", text.c_str());
    return 1;
}
}  // namespace

// The errors, the working folder and dialog picks, and the quit the last
// run's shutdown posted for its window (core and platform "quit") all reset
// with their layers.
void Runner_ResetRunState()
{
    State_ResetAll();
}

int Runner_Main(int argc, char** argv)
{
    Runner_ResetRunState();
    // Ctrl+C and TERM end a slow load too, not only the frame loop.
    PlatformSignals_InstallQuit();

    // Keep at most 8,191 characters of the command line; a file name cut by
    // that limit or holding a quote would name another file.
    std::string why;
    if (!Runner_BuildCommandLine(argc, argv, g_CommandLine, sizeof g_CommandLine, &why))
        return RefuseCommandLine(why);

    MoveAtPathFiles();

    // data.win beside the program is taken before the command line is read,
    // so it wins over "-game" and disables "-debug".
    std::string dataWin = GetExecutablePath();
    size_t slash = dataWin.find_last_of('/');
    if (slash != std::string::npos)
    {
        dataWin.replace(slash + 1, std::string::npos, "data.win");
        // Looked at, not opened: a FIFO there must not hold the start.
        struct stat st;
        if (stat(dataWin.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            g_pGamePath = MEM_STRDUP(dataWin.c_str());
    }

    ParseCommandLine(g_CommandLine);
    if (const char* error = Runner_CommandLineError())
        return RefuseCommandLine(error);
    DLL_SetCallsDisabled(g_Runner.extensionCallsDisabled);

    if (!Runner_Init())
        return 0;
    Runner_Startup();

    while (Run_IsRunning())
    {
        Run_DoFrame();
        IO_ServeMessages();
    }
    Run_EndGame();

    Runner_LateShutdown();
    PostQuitToMainWindow();
    Runner_Shutdown();
    // A game that never ran (no device, data that could not be loaded, no
    // room to start) must not look like a success to whoever started it.
    return g_RunnerStart.result == ERunnerStart::Failed ? 1 : 0;
}
