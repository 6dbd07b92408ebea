// Services of runtime modules that are not built yet: each does the least
// its caller needs and says so on the debug console.
#include "core/Console/Console.h"
#include "runtime/Room/Room_Services.h"
#include "runtime/Run/Run_Main.h"
#include "runtime/Run/Run_Services.h"

namespace
{
void Pending(const char* name)
{
    DebugConsole->Output("%s: not available yet\n", name);
}
}  // namespace

void Path_InitTable() {}
void Highscore_InitDefaults() {}
void Highscore_SaveIfChanged() {}
void Highscore_CreateForm() {}
void MotionGrid_FreeAll() {}
void IO_Init() { Pending("IO_Init"); }
void IO_Shutdown() {}
void IO_Clear() {}
void IO_StartStep() {}
void IO_ClearVirtualKeys() {}
void IO_DrawVirtualKeys() {}
bool IO_KeyDown(int32_t) { return false; }
bool IO_KeyPressed(int32_t) { return false; }
bool IO_KeyReleased(int32_t) { return false; }
bool IO_ButtonDown(int32_t) { return false; }
bool IO_ButtonPressed(int32_t) { return false; }
bool IO_ButtonReleased(int32_t) { return false; }
bool IO_WheelUp() { return false; }
bool IO_WheelDown() { return false; }
float IO_MouseRoomX() { return 0.0f; }
float IO_MouseRoomY() { return 0.0f; }
bool IO_ReadJoystick(int32_t, int32_t*, int32_t*, uint32_t*) { return false; }
int32_t TimeLine_MomentCount(int32_t) { return -1; }
int32_t TimeLine_MomentTime(int32_t, int32_t) { return 0; }
bool GameLoad_Perform() { return false; }
bool Window_IsActive() { return true; }
CPhysicsWorld* Room_CreatePhysicsWorld(float, int32_t, int32_t, int32_t) { return nullptr; }
CPhysicsWorld* Room_CopyPhysicsWorld(const CPhysicsWorld*) { return nullptr; }
void Room_DeletePhysicsWorld(CPhysicsWorld*) {}
void Room_CreatePhysicsBody(CRoom*, CInstance*) {}
bool Room_StepPhysicsWorld(CPhysicsWorld*, int32_t, bool) { return false; }
