#include "core/Process/Process_Quit.h"

#include <csignal>

namespace
{
struct SQuitState
{
    volatile std::sig_atomic_t asked = 0;
};
SQuitState g_Quit;
}  // namespace

void Process_QuitSignalled()
{
    g_Quit.asked = 1;
}

void Process_SetQuitTaken()
{
    g_Quit.asked = 1;
}

void Process_ForgetQuit()
{
    g_Quit.asked = 0;
}

bool Process_QuitRequested()
{
    return g_Quit.asked != 0;
}
