// Runtime services that are not built yet: each does the least its caller
// needs and says once on the debug console that it is not there.
#include "core/Console/Console.h"
#include "runtime/Services/Runtime_Services.h"

namespace
{
void NotThere(bool& said, const char* name)
{
    if (!said)
        DebugConsole->Output("%s: not there yet\n", name);
    said = true;
}
}  // namespace

#define TQ_NOT_THERE(name)                                                                                            \
    do                                                                                                                \
    {                                                                                                                 \
        static bool said = false;                                                                                     \
        NotThere(said, name);                                                                                         \
    } while (false)

bool GameLoad_Perform()
{
    TQ_NOT_THERE("GameLoad_Perform");
    return false;
}
