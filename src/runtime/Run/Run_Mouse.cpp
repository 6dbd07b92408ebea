// The mouse of device 0 in room coordinates, through the view ports of the
// last drawn frame.
#include "graphics/ViewPort/ViewPort.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_View.h"
#include "runtime/Run/Run_Services.h"
#include "runtime/Run/Run_State.h"

namespace
{
void MouseRoom(int32_t* x, int32_t* y)
{
    const SWindowGeometry g = ViewPort_CurrentGeometry(Room_PortScaleX(), Room_PortScaleY());
    const CRoom* room = g_RunState.currentRoom;
    ViewPort_MouseToRoom(g, IO_MouseWindowX(), IO_MouseWindowY(), room != nullptr, room ? room->m_Width : 0,
                         room ? room->m_Height : 0, x, y);
}
}  // namespace

float IO_MouseRoomX()
{
    int32_t x = 0, y = 0;
    MouseRoom(&x, &y);
    return static_cast<float>(x);
}

float IO_MouseRoomY()
{
    int32_t x = 0, y = 0;
    MouseRoom(&x, &y);
    return static_cast<float>(y);
}
