/*
 * Keeps the run flags in one resettable state and offers its members as plain globals through
 * references.
 */
#include "runtime/Run/Run_Flags.h"

#include "core/Memory/MemoryManager.h"

TLayerState<SRunFlagsState> g_RunFlags(EStateLayer::World, "run flags");

char*& g_pGamePath = g_RunFlags.gamePath;
SRunnerFlags& g_Runner = g_RunFlags.runner;
SDisplayOptions& g_DisplayOptions = g_RunFlags.display;
bool& g_ShowErrorDialog = g_RunFlags.showErrorDialog;
bool& g_NoErrorsOnCommandLine = g_RunFlags.noErrorsOnCommandLine;

void SRunFlagsState::Reset()
{
    // The strings are freed first, because the assignment below overwrites their pointers.
    MemoryManager::Free(gamePath);
    MemoryManager::Free(runner.inputFileName);
    MemoryManager::Free(runner.outputLogName);
    MemoryManager::Free(runner.debugLogName);
    *this = SRunFlagsState{};
}
