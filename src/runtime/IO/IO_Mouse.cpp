/*
 * Turns the client-area mouse position kept by the input into room coordinates. Each query fetches
 * the window geometry anew from the current port scales and hands it, with the mouse, to the
 * view-port code. The X and Y functions each run the whole mapping and return one half of it,
 * since no result is kept here.
 */
#include "runtime/IO/IO_Mouse.h"

#include "graphics/ViewPort/ViewPort.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_View.h"
#include "runtime/Run/Run_State.h"

namespace
{
SWindowGeometry Geometry()
{
    return ViewPort_CurrentGeometry(Room_PortScaleX(), Room_PortScaleY());
}

void ViewMouse(int32_t id, int32_t* x, int32_t* y)
{
    const SWindowGeometry g = Geometry();
    *x = IO_MouseWindowX() - g.borderX;
    *y = IO_MouseWindowY() - g.borderY;
    // x and y already hold the border-relative position, so the caller gets that if the mapping
    // writes nothing.
    ViewPort_WindowToRoom(g, id, *x, *y, x, y);
}

// Only the system mouse has a window position here; the other devices
// stay at the window's corner.
bool DeviceMouse(int32_t device, int32_t* x, int32_t* y)
{
    *x = *y = 0;
    // x and y are zeroed above because the callers ignore the result: device 5 or -1 simply reads
    // as 0.
    if (device < 0 || device >= IO_MOUSE_DEVICES)
        return false;
    const int32_t wx = device == 0 ? IO_MouseWindowX() : 0;
    const int32_t wy = device == 0 ? IO_MouseWindowY() : 0;
    const CRoom* room = g_RunState.currentRoom;
    // Without a current room the flag is false and the size goes in as 0 by 0.
    ViewPort_MouseToRoom(Geometry(), wx, wy, room != nullptr, room ? room->m_Width : 0, room ? room->m_Height : 0, x,
                         y);
    return true;
}
}  // namespace

int32_t Window_MouseGetX()
{
    return IO_MouseWindowX();
}

int32_t Window_MouseGetY()
{
    return IO_MouseWindowY();
}

int32_t Window_ViewMouseGetX(int32_t id)
{
    int32_t x, y;
    ViewMouse(id, &x, &y);
    return x;
}

int32_t Window_ViewMouseGetY(int32_t id)
{
    int32_t x, y;
    ViewMouse(id, &x, &y);
    return y;
}

int32_t Window_DeviceMouseX(int32_t device)
{
    int32_t x, y;
    DeviceMouse(device, &x, &y);
    return x;
}

int32_t Window_DeviceMouseY(int32_t device)
{
    int32_t x, y;
    DeviceMouse(device, &x, &y);
    return y;
}

float IO_MouseRoomX()
{
    return static_cast<float>(Window_DeviceMouseX(0));
}

float IO_MouseRoomY()
{
    return static_cast<float>(Window_DeviceMouseY(0));
}
