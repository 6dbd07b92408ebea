// Every test starts from the state a new run starts from, so a test program
// run whole as one process passes as each test does alone: a quit asked by
// one test's frame loop or signal must not stop the next test's load, and
// the mouse one test moved is not where the next one starts. The display a
// suite of X tests chose is taken back when the suite ends, so later tests'
// programs do not open real message boxes on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/State/State.h"

namespace
{
// The display variables as the program started with them.
struct SDisplayEnv
{
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::optional<std::string> values[3];

    void Take()
    {
        for (int i = 0; i < 3; ++i)
            if (const char* v = std::getenv(kNames[i]))
                values[i] = v;
    }
    void Restore() const
    {
        for (int i = 0; i < 3; ++i)
            if (values[i])
                setenv(kNames[i], values[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
    }
};

class LayerReset : public ::testing::EmptyTestEventListener
{
    // Taken when the tests begin, after the start-up settings of TestSupport.cpp.
    void OnTestProgramStart(const ::testing::UnitTest&) override { m_Env.Take(); }
    // A suite sets its display in SetUpTestSuite for all its tests.
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { m_Env.Restore(); }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Every layer's registered state; the quits of core and platform too.
        State_ResetAll();
    }
    SDisplayEnv m_Env;
};

struct Install
{
    Install() { ::testing::UnitTest::GetInstance()->listeners().Append(new LayerReset); }
} g_Install;
}  // namespace
