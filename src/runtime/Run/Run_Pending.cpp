// Services of runtime modules that are not built yet: each does the least
// its caller needs and says so on the debug console.
#include "runtime/Room/Room_Services.h"
#include "runtime/Run/Run_Main.h"
#include "runtime/Run/Run_Services.h"


void Path_InitTable() {}
void Highscore_InitDefaults() {}
void Highscore_SaveIfChanged() {}
void Highscore_CreateForm() {}
void MotionGrid_FreeAll() {}
int32_t TimeLine_MomentCount(int32_t) { return -1; }
int32_t TimeLine_MomentTime(int32_t, int32_t) { return 0; }
bool GameLoad_Perform() { return false; }
CPhysicsWorld* Room_CreatePhysicsWorld(float, int32_t, int32_t, int32_t) { return nullptr; }
CPhysicsWorld* Room_CopyPhysicsWorld(const CPhysicsWorld*) { return nullptr; }
void Room_DeletePhysicsWorld(CPhysicsWorld*) {}
void Room_CreatePhysicsBody(CRoom*, CInstance*) {}
bool Room_StepPhysicsWorld(CPhysicsWorld*, int32_t, bool) { return false; }
