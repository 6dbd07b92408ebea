// What the frame loop needs of runtime modules that live in other folders
// (input, timelines, game load). Stubbed in Run_Pending.cpp until they exist.
#pragma once
#include <cstdint>

// ---- Input (latched once per step) ----
void IO_StartStep();
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Mouse buttons 1 left, 2 right, 3 middle of device 0.
bool IO_ButtonDown(int32_t button);
bool IO_ButtonPressed(int32_t button);
bool IO_ButtonReleased(int32_t button);
bool IO_WheelUp();
bool IO_WheelDown();
// The mouse position in the room (device 0).
float IO_MouseRoomX();
float IO_MouseRoomY();
// Joystick 0 or 1: axes 0..65535 and a button mask; false when it can't be read.
bool IO_ReadJoystick(int32_t id, int32_t* x, int32_t* y, uint32_t* buttons);

// ---- Timelines ----
// Number of moments of a timeline, -1 when there is no timeline at the index.
int32_t TimeLine_MomentCount(int32_t index);
int32_t TimeLine_MomentTime(int32_t index, int32_t moment);

// ---- Game saves ----
// Applies a queued game_load; true when one was applied.
bool GameLoad_Perform();

// ---- Window ----
bool Window_IsActive();  // the main window has the focus
