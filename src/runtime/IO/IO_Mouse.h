// The mouse of the main window in room coordinates, through the view ports
// of the last drawn frame.
#pragma once
#include <cstdint>

// The client-area position the input keeps.
int32_t Window_MouseGetX();
int32_t Window_MouseGetY();
// Through view-port entry id, relative to the letterboxed image; an entry
// that can't map gives that position unmapped.
int32_t Window_ViewMouseGetX(int32_t id);
int32_t Window_ViewMouseGetY(int32_t id);
// Mouse device 0..4 through the topmost view that holds it; other devices 0.
int32_t Window_DeviceMouseX(int32_t device);
int32_t Window_DeviceMouseY(int32_t device);
// The mouse of device 0 in the room, as mouse_x and mouse_y read it.
float IO_MouseRoomX();
float IO_MouseRoomY();
