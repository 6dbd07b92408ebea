// Neighbours of the device that are not built yet: each does the least the
// device needs and says once that it is not there. Delete a line here when
// its service is built.
#include "core/Console/Console.h"
#include "graphics/Services/Graphics_DeviceNeighbours.h"

bool GR_CornerIdEnabled = false;
