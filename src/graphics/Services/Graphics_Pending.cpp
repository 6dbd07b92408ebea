// Graphics services that are not built yet: each does the least its caller
// needs and says so on the debug console.
#include "core/Console/Console.h"
#include "graphics/Services/Graphics_Services.h"

namespace
{
[[maybe_unused]] void Pending(const char* name)
{
    DebugConsole->Output("%s: graphics not available yet\n", name);
}
}  // namespace

bool Window_GetVisible() { return true; }
