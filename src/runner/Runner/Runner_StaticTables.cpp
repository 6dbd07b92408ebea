// The order in which the engine's global tables are built before main() and
// released after it. Linked into every engine program as an object of its own
// (not from the archive), so the tables exist even where nothing names them.
#include "core/Console/Console.h"
#include "core/Random/Random.h"
#include "core/Static/StaticTables.h"
#include "core/Variable/Code_Variable.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Construction order. Each owner adds its table at its place in this list.
const SStaticTableStep g_Steps[] = {
    {"declared-globals flags", Variable_DeclaredFlags_Construct, Variable_DeclaredFlags_Release},
    {"registry value list", nullptr, nullptr},
    {"running-room array", Run_RunningRooms_Construct, Run_RunningRooms_Release},
    {"room table", Room_Table_Construct, Room_Table_Release},
    {"room names", Room_Names_Construct, Room_Names_Release},
    {"room order", Room_Order_Construct, Room_Order_Release},
    {"render-state cache", RenderStateCache_Construct, nullptr},
    {"debug console", nullptr, nullptr},  // both consoles are built together below
    {"output console", Console_Construct, Console_Release},
    {"audio voices", nullptr, nullptr},
    {"audio emitters", nullptr, nullptr},
    {"audio sound assets", nullptr, nullptr},
    {"audio array", nullptr, nullptr},
    {"audio next voice id", nullptr, nullptr},
    {"ogg streaming object", nullptr, nullptr},
    {"audio id counter", nullptr, nullptr},
    {"legacy sound table", nullptr, nullptr},
    {"legacy sound names", nullptr, nullptr},
    {"legacy sound buffers", nullptr, nullptr},
    {"instance-id hash", InstanceHash_Construct, InstanceHash_Release},
    {"deferred object changes", Instance_ObjectChanges_Construct, Instance_ObjectChanges_Release},
    {"deferred depth changes", Instance_DepthChanges_Construct, Instance_DepthChanges_Release},
    {"activation list", Instance_Activations_Construct, Instance_Activations_Release},
    {"carried persistent instances", Run_Carry_Construct, Run_Carry_Release},
    {"random generator", Random_StaticInit, nullptr},
    // Made on first use: their state is registered with the world, whose
    // constructor runs after this list and would drop a table made here.
    {"physics joint hash", nullptr, Physics_JointTable_Release},
    {"physics fixture hash", nullptr, Physics_FixtureTable_Release},
    {"render-target stack", nullptr, nullptr},
    {"external function table", nullptr, nullptr},
    {"view-frustum planes", nullptr, nullptr},
};

struct SRunnerStaticTables
{
    SRunnerStaticTables() { StaticTables_Build(g_Steps, static_cast<int>(sizeof g_Steps / sizeof g_Steps[0])); }
    ~SRunnerStaticTables() { StaticTables_Release(); }
};
__attribute__((init_priority(110))) SRunnerStaticTables g_RunnerStaticTables;
}  // namespace
