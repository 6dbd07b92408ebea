// The run state's running flag and the frame loop's entry points.
#pragma once

bool Run_IsRunning();
void Run_SetRunning(bool running);
void Run_Start();    // enters the main loop state
void Run_DoFrame();  // one frame of the loop
void Run_EndGame();  // game end events, after the loop

// One-time initialisation and shutdown of the runtime's own tables.
void RunState_InitDefaults();
void Run_ClearDeferredChanges();
void Path_InitTable();
void Highscore_InitDefaults();
void Highscore_SaveIfChanged();
void Highscore_CreateForm();
void MotionGrid_FreeAll();
void Room_FreeTables();
void Instance_DeleteAll();
void Room_FreeCarriedPersistent();
void Event_FreeObjectLists();
void Object_DeleteAll();
void IO_Init();
void IO_Shutdown();
// Forgets held keys and buttons (after a modal dialog).
void IO_Clear();
// Sets the room request (-100 end, -200 restart, -400 abort, a room index).
void Run_SetRoomRequest(int request);
