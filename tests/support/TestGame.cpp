/*
 * Empties the process-wide game state in one pass, ending the game while its room still exists,
 * then freeing rooms, objects, timelines and queued loads and putting the headless and pacing
 * switches back.
 */
#include "TestGame.h"

#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Save/GameSave.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Compiled/Compiled.h"

namespace testsupport
{
void EndAndFreeGame()
{
    // Without a current room the ending step is skipped and only the freeing below runs.
    if (g_RunState.currentRoom != nullptr)
        Run_EndGame();
    Run_FreePersistentCarry();
    g_RunState.running = 0;
    Room_Free();
    g_RunState.runningRooms.SetLength(0);
    Run_ClearDeferredChanges();
    ObjectLists_Free();
    Object_Free();
    TimeLine_Free();
    GameLoad_ClearQueue();
    Instance_SetRunningLists(nullptr, nullptr);
    Compiled_SetGameCode(nullptr);
    Run_SetHeadless(false);
    Run_SetPaced(true);
}
}  // namespace testsupport
