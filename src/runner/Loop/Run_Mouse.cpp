// The mouse of device 0 in room coordinates, through the view ports of the
// last drawn frame.
#include "runtime/IO/IO_Mouse.h"
#include "runner/Loop/Run_Main.h"

float IO_MouseRoomX()
{
    return static_cast<float>(Window_DeviceMouseX(0));
}

float IO_MouseRoomY()
{
    return static_cast<float>(Window_DeviceMouseY(0));
}
