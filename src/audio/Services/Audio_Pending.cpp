// The legacy sound table is not built yet: its readers keep nothing, it
// prepares nothing, and each says once on the debug console that it is not
// there.
#include "audio/Services/Audio_Services.h"
#include "core/Console/Console.h"

void Sound_Startup() { TQ_NOT_THERE("Sound_Startup"); }
bool Sound_Prepare()
{
    TQ_NOT_THERE("Sound_Prepare");
    return true;
}
void Sound_Free() { TQ_NOT_THERE("Sound_Free"); }
bool Sound_Init(CGameDataView&, uint32_t, uint32_t)
{
    TQ_NOT_THERE("Sound_Init");
    return true;
}
bool Wave_Init(CGameDataView&, uint32_t, uint32_t)
{
    TQ_NOT_THERE("Wave_Init");
    return true;
}
