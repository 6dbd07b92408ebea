#include "runtime/Runner/Runner_Main.h"

#include <cstdio>
#include <string>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Run/Run_Main.h"

int Runner_Main(int argc, char** argv)
{
    // Keep at most 8,191 characters of the command line.
    Runner_BuildCommandLine(argc, argv, g_CommandLine, sizeof g_CommandLine);

    MoveAtPathFiles();

    // data.win beside the program is taken before the command line is read,
    // so it wins over "-game" and disables "-debug".
    std::string dataWin = GetExecutablePath();
    size_t slash = dataWin.find_last_of('/');
    if (slash != std::string::npos)
    {
        dataWin.replace(slash + 1, std::string::npos, "data.win");
        if (FILE* f = std::fopen(dataWin.c_str(), "rb"))
        {
            std::fclose(f);
            g_pGamePath = MEM_STRDUP(dataWin.c_str());
        }
    }

    ParseCommandLine(g_CommandLine);

    if (!Runner_Init())
        return 0;
    Runner_Startup();

    while (Run_IsRunning())
    {
        Run_DoFrame();
        ProcessMessages();
    }
    Run_EndGame();

    Runner_LateShutdown();
    PostQuitToMainWindow();
    Runner_Shutdown();
    // A game that never ran (no device, data that could not be loaded) must
    // not look like a success to whoever started it.
    return (GameData_LoadFailed() || g_RunnerGraphicsFailed) ? 1 : 0;
}
