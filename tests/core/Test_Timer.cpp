/*
 * Tests the microsecond clock, the waits built on it, and the thread and mutex wrappers. The wait
 * tests replace the timer's pump and sleep hooks with ones that record their calls in g_Pumps and
 * g_Sleeps, which shows how a wait is split between sleeping and spinning. The thread tests pass
 * shared atomics through UserData and join before those go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/Time/Thread.h"
#include "core/Time/Timer.h"

namespace
{
int g_Pumps = 0;
std::vector<uint32_t> g_Sleeps;

void CountingPump()
{
    ++g_Pumps;
}

// Really sleeps after recording, so the elapsed times still mean something.
void RecordingSleep(uint32_t ms)
{
    g_Sleeps.push_back(ms);
    Thread_Sleep(ms);
}

class TimerSleep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Pumps = 0;
        g_Sleeps.clear();
        // Each setter returns the hook it replaces; TearDown puts these back so that later tests
        // run with the earlier ones.
        m_Pump = Timer_SetPump(CountingPump);
        m_Sleep = Timer_SetSleeper(RecordingSleep);
    }
    void TearDown() override
    {
        Timer_SetPump(m_Pump);
        Timer_SetSleeper(m_Sleep);
    }

private:
    TimerPumpProc m_Pump = nullptr;
    TimerSleepProc m_Sleep = nullptr;
};
}  // namespace

TEST(Timer, ClockCountsMicrosecondsFromInit)
{
    Timer_Init();
    uint64_t a = Timer_GetTime();
    Thread_Sleep(5);
    uint64_t b = Timer_GetTime();
    EXPECT_GE(b - a, 5000u);
    EXPECT_LT(a, 1000000u);
}

TEST_F(TimerSleep, NothingToWaitReturnsWithoutPumping)
{
    Timer_Sleep(0);
    Timer_Sleep(-100);
    Timer_Wait(0);
    EXPECT_EQ(g_Pumps, 0);
    EXPECT_TRUE(g_Sleeps.empty());
}

TEST_F(TimerSleep, ShortWaitsSpinAndLongOnesSleepAllButAMillisecond)
{
    struct Case
    {
        int64_t wait;
        std::vector<uint32_t> sleeps;
    };
    // The sleep is the whole milliseconds less one, the rest is spun: 1999 gives 1 - 1 = 0 and no
    // sleep, 2000 gives 1, and 16667 gives 16 - 1 = 15.
    const Case cases[] = {{1500, {}}, {1999, {}}, {2000, {1}}, {16667, {15}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wait);
        g_Pumps = 0;
        g_Sleeps.clear();
        uint64_t start = Timer_GetTime();
        Timer_Sleep(c.wait);
        uint64_t elapsed = Timer_GetTime() - start;
        EXPECT_EQ(g_Sleeps, c.sleeps);
        EXPECT_GE(g_Pumps, 1);
        EXPECT_GE(elapsed, static_cast<uint64_t>(c.wait));
    }
}

TEST_F(TimerSleep, WaitsAreCutToThreeSeconds)
{
    uint64_t start = Timer_GetTime();
    Timer_Sleep(10000000);
    uint64_t elapsed = Timer_GetTime() - start;
    // Ten seconds are cut to 3000 ms, of which all but one are slept.
    EXPECT_EQ(g_Sleeps, std::vector<uint32_t>{2999});
    EXPECT_GE(elapsed, 3000000u);
    EXPECT_LT(elapsed, 10000000u);
}

TEST(Thread, RunsTheFunctionAndClearsRunning)
{
    std::atomic<bool> release{false};
    Thread t;
    ASSERT_TRUE(t.Start(
        [](Thread* self) -> int {
            auto* flag = static_cast<std::atomic<bool>*>(self->UserData());
            while (!flag->load())
                Thread_Sleep(1);
            return 42;
        },
        &release));
    // Certain at this point, as the thread loops until release is set.
    EXPECT_TRUE(t.Running());
    release = true;
    t.WaitForExit();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Result(), 42);
    EXPECT_EQ(t.LastError(), 0u);
}

TEST(Mutex, OwnerMayRelockAndOthersWaitUntilFullyReleased)
{
    Mutex m("OggMutex");
    EXPECT_STREQ(m.Name(), "OggMutex");
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock());  // the holder takes it again without blocking

    struct Shared
    {
        Mutex* m;
        std::atomic<int> stage{0};
    } shared{&m};
    Thread other;
    ASSERT_TRUE(other.Start(
        [](Thread* self) -> int {
            auto* s = static_cast<Shared*>(self->UserData());
            s->stage = 1;
            s->m->Lock();
            s->stage = 2;
            s->m->Unlock();
            return 0;
        },
        &shared));
    while (shared.stage.load() == 0)
        Thread_Sleep(1);
    m.Unlock();
    // Gives the other thread time to get through if one unlock had been enough; stage would then
    // be 2.
    Thread_Sleep(20);
    EXPECT_EQ(shared.stage.load(), 1) << "one unlock of two leaves the lock held";
    m.Unlock();
    other.WaitForExit();
    EXPECT_EQ(shared.stage.load(), 2);
}
