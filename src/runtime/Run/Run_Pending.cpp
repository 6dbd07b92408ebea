// Services of runtime modules that are not built yet: each does the least
// its caller needs and says so on the debug console.
#include "core/Console/Console.h"
#include "runtime/Run/Run_Main.h"

namespace
{
bool g_Running = false;
void Pending(const char* name)
{
    DebugConsole->Output("%s: not available yet\n", name);
}
}  // namespace

bool Run_IsRunning() { return g_Running; }
void Run_SetRunning(bool running) { g_Running = running; }
void Run_Start() { Pending("Run_Start"); }
void Run_DoFrame() { g_Running = false; }
void Run_EndGame() {}
void RunState_InitDefaults() {}
void Path_InitTable() {}
void Highscore_InitDefaults() {}
void Highscore_SaveIfChanged() {}
void Highscore_CreateForm() {}
void MotionGrid_FreeAll() {}
void Room_FreeTables() {}
void Room_FreeCarriedPersistent() {}
void IO_Init() { Pending("IO_Init"); }
void IO_Shutdown() {}
void IO_Clear() {}
void Run_SetRoomRequest(int) { Pending("Run_SetRoomRequest"); }
