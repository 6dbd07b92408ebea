#include "core/Time/Timer.h"

#include <chrono>

#include "core/Time/Thread.h"

namespace
{
using Clock = std::chrono::steady_clock;
// The process's clock origin, set again as the frame loop starts (Timer_Init).
Clock::time_point g_Start = Clock::now();

// Until the runner installs the window's pump there is nothing to pump.
void PumpNothing() {}

// Installed by the runner at start-up.
struct STimerHooks
{
    TimerPumpProc pump = PumpNothing;     // the window's pump is the world's input, above core
    TimerSleepProc sleep = Thread_Sleep;  // tests watch the sleeps through it
};
constinit STimerHooks g_TimerHooks;
}  // namespace

void Timer_Init()
{
    g_Start = Clock::now();
}

uint64_t Timer_GetStartCount()
{
    return static_cast<uint64_t>(g_Start.time_since_epoch().count());
}

uint64_t Timer_GetTime()
{
    // Straight to microseconds: scaling counter ticks by a million first
    // would overflow 64 bits after a few hours.
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_Start).count();
    return static_cast<uint64_t>(elapsed);
}

void Timer_Sleep(int64_t microseconds)
{
    if (microseconds <= 0)
        return;
    if (microseconds > 3000000)
        microseconds = 3000000;
    uint64_t start = Timer_GetTime();
    uint64_t wait = static_cast<uint64_t>(microseconds);
    if (wait >= 2000)
        g_TimerHooks.sleep(static_cast<uint32_t>((wait - 1000) / 1000));
    for (;;)
    {
        g_TimerHooks.pump();
        uint64_t now = Timer_GetTime();
        if (now >= start + wait || now < start)
            break;
    }
}

void Timer_Wait(int64_t microseconds)
{
    Timer_Sleep(microseconds);
}

TimerPumpProc Timer_SetPump(TimerPumpProc proc)
{
    TimerPumpProc previous = g_TimerHooks.pump;
    g_TimerHooks.pump = proc ? proc : PumpNothing;
    return previous;
}

bool Timer_HasPump()
{
    return g_TimerHooks.pump != PumpNothing;
}

TimerSleepProc Timer_SetSleeper(TimerSleepProc proc)
{
    TimerSleepProc previous = g_TimerHooks.sleep;
    g_TimerHooks.sleep = proc ? proc : Thread_Sleep;
    return previous;
}
