// What one run leaves in the runner is gone when the next run starts: the
// runner's run reset and the tests' per-test reset are the same one call.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/State/State.h"
#include "runner/Loop/Run_Main.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runner/Runner/Runner_Main.h"
#include "RunLeftover.h"

using namespace testsupport;

namespace
{
const SRunLeftover kLeftovers[] = {
    {"the headless frame loop", [] { Run_SetHeadless(true); }, [] { return !Run_IsHeadless(); }},
    {"the command line", [] { std::strcpy(g_CommandLine, "tessary -game a.win"); },
     [] { return g_CommandLine[0] == '\0'; }},
    {"a command-line error", [] { ParseCommandLine("-game"); }, [] { return Runner_CommandLineError() == nullptr; }},
    {"a failed start", [] { g_RunnerStart.result = ERunnerStart::Failed; },
     [] { return g_RunnerStart.result == ERunnerStart::Started; }},
};

class RunnerState : public ::testing::TestWithParam<SRunLeftover>
{
};

TEST_P(RunnerState, ARunStartsWithoutWhatTheLastOneLeft)
{
    const SRunLeftover& leftover = GetParam();
    leftover.leave();
    ASSERT_FALSE(leftover.isFresh()) << leftover.what << ": the change did not show";
    State_ResetAll();
    EXPECT_TRUE(leftover.isFresh()) << leftover.what << " outlived the run";
}

INSTANTIATE_TEST_SUITE_P(Leftovers, RunnerState, ::testing::ValuesIn(kLeftovers),
                         RunLeftoverName);
}  // namespace
