// Neighbours of the device that are not built yet: each does the least the
// device needs. Delete a line here when its service is built.
#include "graphics/Services/Graphics_DeviceNeighbours.h"

bool GR_CornerIdEnabled = false;
void D3D_OnViewChanged() {}
void DebugOverlay_BeginDraw() {}
void DebugOverlay_EndDraw() {}
