// Every place that ends the process goes through Process_Exit: a catcher
// sees each site's own status and way of ending, and without one the
// process ends with exactly that status.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Exit.h"
#include "runner/Runner/Runner_CommandLine.h"

namespace
{
struct SCaughtExit
{
    int status;
    EProcessExit how;
};

// Throwing unwinds out of Process_Exit before it ends the process, so one test can try several
// sites in turn and read the status and way each one passed.
void Throw(int status, EProcessExit how)
{
    throw SCaughtExit{status, how};
}

class ProcessExit : public ::testing::Test
{
protected:
    void SetUp() override { Process_SetExitCatcher(Throw); }
    // Without this the catcher would outlive the fixture, and the real exits tested below would
    // throw instead of ending their process.
    void TearDown() override { Process_SetExitCatcher(nullptr); }
};

TEST_F(ProcessExit, EachSiteKeepsItsStatusAndWay)
{
    // Static storage lets the lambda below name the array without a capture; the block was never
    // handed out by MemoryManager.
    static int unmanaged[4];
    struct Case
    {
        const char* site;
        std::function<void()> run;
        int status;
        EProcessExit how;
    } cases[] = {
        {"fatal script error",
         [] {
             g_ShowErrorDialog = false;
             Code_Error_FatalExit("invalid type for *=");
         },
         255, EProcessExit::Immediate},
        {"out of memory", [] { Memory_OutOfMemory(); }, 255, EProcessExit::Immediate},
        {"realloc of a foreign block", [] { MemoryManager::ReAlloc(unmanaged, 64, __FILE__, __LINE__); }, 134,
         EProcessExit::Abort},
        {"plain exit", [] { Process_Exit(1); }, 1, EProcessExit::Normal},
    };
    for (const Case& c : cases)
    {
        Code_Error_Reset();
        bool caught = false;
        try
        {
            c.run();
        }
        catch (const SCaughtExit& e)
        {
            // The status checks sit inside the handler, so a site that simply returned would skip
            // them; this flag makes that case fail too.
            caught = true;
            EXPECT_EQ(e.status, c.status) << c.site;
            EXPECT_EQ(e.how, c.how) << c.site;
        }
        EXPECT_TRUE(caught) << c.site << " did not end through Process_Exit";
    }
    Code_Error_Reset();
}

// Each statement runs in a child process, so the exit is real and the test program goes on.
TEST(ProcessExitForReal, EndsWithTheSiteStatus)
{
    EXPECT_EXIT(Process_Exit(3), ::testing::ExitedWithCode(3), "");
    // The system keeps only the low eight bits of an exit status: -1 & 0xFF is 255.
    EXPECT_EXIT(Process_Exit(-1), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(Process_Exit(255, EProcessExit::Immediate), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(Process_Exit(134, EProcessExit::Abort), ::testing::KilledBySignal(SIGABRT), "");
    // A catcher that returns does not keep the process alive.
    EXPECT_EXIT(
        {
            Process_SetExitCatcher([](int, EProcessExit) {});
            Process_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
}  // namespace
