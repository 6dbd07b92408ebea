// The game screen sized from the room's views, and views following targets.
#pragma once

// At room start: the screen takes the size of the visible ports (or the room).
void Room_ResizeWindow();
// Once per drawn frame: follow, clamp and publish the views to the view ports.
void Room_UpdateViews();
// Scale from the union of the ports to the back buffer (room drawing, mouse).
float Room_PortScaleX();
float Room_PortScaleY();
