#include "core/Process/Process_Exit.h"

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<ProcessExitCatcher> g_Catcher{nullptr};
}

void Process_SetExitCatcher(ProcessExitCatcher catcher)
{
    g_Catcher.store(catcher);
}

void Process_Exit(int status, EProcessExit how)
{
    if (ProcessExitCatcher catcher = g_Catcher.load())
        catcher(status, how);
    switch (how)
    {
        case EProcessExit::Normal: std::exit(status);
        case EProcessExit::Immediate: std::_Exit(status);
        case EProcessExit::Abort: std::abort();
    }
    std::_Exit(status);
}
