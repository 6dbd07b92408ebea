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

int32_t TimeLine_MomentCount(int32_t)
{
    TQ_NOT_THERE("TimeLine_MomentCount");
    return -1;
}
int32_t TimeLine_MomentTime(int32_t, int32_t)
{
    TQ_NOT_THERE("TimeLine_MomentTime");
    return 0;
}
bool GameLoad_Perform()
{
    TQ_NOT_THERE("GameLoad_Perform");
    return false;
}
