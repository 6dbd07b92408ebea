// Where the device finds the frame-timing hooks the runner installs.
#include "graphics/Services/Graphics_DeviceNeighbours.h"

SFrameTimingHooks& GR_FrameTimingHooks()
{
    static SFrameTimingHooks hooks;
    return hooks;
}
