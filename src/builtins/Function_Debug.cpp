// A line on the output console, and the frame-timing overlay switch.
#include "builtins/Function_MiscBodies.h"
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Run/Run_Flags.h"

namespace
{
constexpr uint32_t DEBUG_FLAG_TIMING_OVERLAY = 0x2;
}  // namespace

void F_ShowDebugMessage(FUNCTION_ARGS)
{
    if (argc < 1)
        return;
    // A value that is not a text shows as string() would show it.
    char* text = SValue_ToNewText(&args[0]);
    OutputConsole->Output("%s\n", text ? text : "");
    MEM_FREE(text);
}

void F_ShowDebugOverlay(FUNCTION_ARGS)
{
    if (argc != 1 || !SValue_IsReal(&args[0]))
        return;
    if (args[0].real > 0.5)
        g_Runner.debugOverlayFlags |= DEBUG_FLAG_TIMING_OVERLAY;
    else
        g_Runner.debugOverlayFlags &= ~DEBUG_FLAG_TIMING_OVERLAY;
}
