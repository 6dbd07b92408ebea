// The run state's running flag and the frame loop's entry points.
#pragma once

#include <cstdint>

class CRoom;

bool Run_IsRunning();
void Run_SetRunning(bool running);
void Run_Start();        // starts the game and enters the main loop state
void Run_EnterMainLoop();
int32_t Run_DoFrame();   // one paced frame; returns the room speed (60 after an end)
void Run_DoStep();       // one game step
void Run_EndGame();      // game end events, after the loop
void Run_ProcessDeferred();
bool Run_Motion(bool anyPath);  // true when a physics world was stepped

// Debugger controls.
void Run_Pause();
void Run_StepIfPaused();
void Run_DebugStep();
void Run_Stop();

// Game and room start and end.
void StartGame();
void Run_StartRoom(int32_t index, bool gameStart);
void Run_EndRoom(bool gameEnd);
void Run_FreePersistentCarry();
int32_t Run_CarriedCount();

// The event passes of one step.
void HandleStepEvents(int32_t subtype);
void HandleAlarmEvents();
void HandleTimelines();
void HandleKeyboardEvents();
void HandleJoystickEvents();
void HandleMouseEvents();
void HandleOtherEvents();
void HandleCollisionEvents();
void HandleAsyncEvents();
void HandleAsyncEvent(int32_t subtype);

// Set by the window code when the window was resized: the next step runs
// the resize event (draw 65).
void Run_SetWindowResized();

// Headless mode (tests): no graphics frame, no drawing, no window cursor; the
// loop is driven frame by frame or step by step. Unpaced frames do not wait.
void Run_SetHeadless(bool headless);
bool Run_IsHeadless();
void Run_SetPaced(bool paced);
// The microsecond clock the loop paces by (restarted at game start).
int64_t Run_ClockNow();

// One-time initialisation and shutdown of the run's own tables.
void RunState_InitDefaults();
void Room_FreeTables();
void Room_FreeCarriedPersistent();
