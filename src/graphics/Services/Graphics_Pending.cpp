// Graphics services that are not built yet: each does the least its caller
// needs and says once on the debug console that it is not there.
#include "core/Console/Console.h"
#include "graphics/Services/Graphics_Services.h"

bool Window_GetVisible()
{
    TQ_NOT_THERE("Window_GetVisible");
    return true;
}
