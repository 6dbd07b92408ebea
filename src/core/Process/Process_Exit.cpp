#include "core/Process/Process_Exit.h"

#include <atomic>
#include <cstdlib>

namespace
{
// Installed by tests that check an exit without ending the process.
struct SExitHost
{
    std::atomic<ProcessExitCatcher> catcher{nullptr};
};
constinit SExitHost g_ExitHost;
}  // namespace

void Process_SetExitCatcher(ProcessExitCatcher catcher)
{
    g_ExitHost.catcher.store(catcher);
}

void Process_Exit(int status, EProcessExit how)
{
    if (ProcessExitCatcher catcher = g_ExitHost.catcher.load())
        catcher(status, how);
    switch (how)
    {
        case EProcessExit::Normal: std::exit(status);
        case EProcessExit::Immediate: std::_Exit(status);
        case EProcessExit::Abort: std::abort();
    }
    std::_Exit(status);
}
