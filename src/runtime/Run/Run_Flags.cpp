#include "runtime/Run/Run_Flags.h"

char* g_pGamePath = nullptr;
SRunnerFlags g_Runner;
SDisplayOptions g_DisplayOptions;
bool g_ShowErrorDialog = true;
bool g_NoErrorsOnCommandLine = false;
