// Where the device finds the frame-timing hooks the runner installs.
#include "graphics/Device/Graphics_FrameTiming.h"

SFrameTimingHooks& GR_FrameTimingHooks()
{
    static SFrameTimingHooks hooks;
    return hooks;
}
