// The microsecond clock and the paced sleep of the frame loop.
#pragma once
#include <cstdint>

// Takes the start point of the clock.
void Timer_Init();
// The raw clock count Timer_Init took (randomize mixes it into its seed).
uint64_t Timer_GetStartCount();
// Microseconds since Timer_Init.
uint64_t Timer_GetTime();
// Waits at least that long (at most 3 s), pumping window messages: the
// thread sleeps for all but the last millisecond or so, then spins.
void Timer_Sleep(int64_t microseconds);
// The frame limiter's wait; the same as Timer_Sleep.
void Timer_Wait(int64_t microseconds);

// The message pump run while Timer_Sleep spins; the runner installs the main
// window's at start-up. Null: nothing. Returns the previous.
using TimerPumpProc = void (*)();
TimerPumpProc Timer_SetPump(TimerPumpProc proc);
// False while the do-nothing pump stands in (the wiring check reads it).
bool Timer_HasPump();
// The plain sleep used by Timer_Sleep (tests watch it); returns the previous.
using TimerSleepProc = void (*)(uint32_t milliseconds);
TimerSleepProc Timer_SetSleeper(TimerSleepProc proc);
