#include "core/Process/Process_Quit.h"

#include <csignal>

#include "core/State/State.h"

namespace
{
// A quit asked by a signal or taken by the frame loop; a new run starts without it.
struct SQuitState
{
    volatile std::sig_atomic_t asked = 0;
    void Reset() { asked = 0; }
};
TLayerState<SQuitState> g_Quit(EStateLayer::Core, "quit");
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
