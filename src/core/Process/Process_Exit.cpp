#include "core/Process/Process_Exit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int END_PROCS = 8;

// Installed by tests that check an exit without ending the process, and
// what must be finished at the end whatever it is.
struct SExitHost
{
    std::atomic<ProcessExitCatcher> catcher{nullptr};
    std::atomic<ProcessEndProc> endProcs[END_PROCS] = {};
    std::atomic<bool> atExitInstalled{false};
    std::atomic<bool> ended{false};
};
constinit SExitHost g_ExitHost;

void RunEndProcs()
{
    if (g_ExitHost.ended.exchange(true))
        return;
    for (std::atomic<ProcessEndProc>& slot : g_ExitHost.endProcs)
        if (ProcessEndProc proc = slot.load())
            proc();
}
}  // namespace

void Process_SetExitCatcher(ProcessExitCatcher catcher)
{
    g_ExitHost.catcher.store(catcher);
}

void Process_AtEnd(ProcessEndProc proc)
{
    if (proc == nullptr)
        return;
    for (std::atomic<ProcessEndProc>& slot : g_ExitHost.endProcs)
    {
        ProcessEndProc expected = nullptr;
        if (slot.load() == proc || slot.compare_exchange_strong(expected, proc))
            break;
    }
    if (!g_ExitHost.atExitInstalled.exchange(true))
        std::atexit(RunEndProcs);
}

void Process_Exit(int status, EProcessExit how)
{
    if (ProcessExitCatcher catcher = g_ExitHost.catcher.load())
        catcher(status, how);
    switch (how)
    {
        case EProcessExit::Normal: std::exit(status);
        case EProcessExit::Immediate:
            // What the game wrote is kept, as an exit would keep it.
            std::fflush(nullptr);
            RunEndProcs();
            std::_Exit(status);
        case EProcessExit::Abort: std::abort();
    }
    std::_Exit(status);
}
