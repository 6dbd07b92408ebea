// Program entry, start-up order and shutdown order.
#pragma once

#include "core/State/State.h"

// The whole life of the process: builds the command line from argv the way
// the original entry received it, runs the game, returns the exit status.
// Each call starts from a fresh run state, so it can run twice in a process.
int Runner_Main(int argc, char** argv);

// Forgets everything a run left behind: command line, flags, game path,
// errors, game data, cached folders and how the start-up ended.
void Runner_ResetRunState();

bool Runner_Init();
void Runner_Startup();
bool Runner_InitGraphics();
bool LoadAndStartGame();

// How the last start-up ended; Runner_Main's exit status follows it.
enum class ERunnerStart
{
    Started,  // the game runs (or ran)
    Failed,   // no game: the reason was shown; exit status 1
    Quit,     // a quit (window closed, Ctrl+C, TERM) came while loading
};
struct SRunnerStartState
{
    ERunnerStart result = ERunnerStart::Started;
};
extern TLayerState<SRunnerStartState> g_RunnerStart;
void Runner_LateShutdown();
void Runner_Shutdown();
void PostQuitToMainWindow();
