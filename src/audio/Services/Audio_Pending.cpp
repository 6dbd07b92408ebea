// The legacy sound table is not built yet: its readers keep nothing and it
// prepares nothing.
#include "audio/Services/Audio_Services.h"

void Sound_Startup() {}
bool Sound_Prepare()
{
    return true;
}
void Sound_Free() {}
bool Sound_Init(CGameDataView&, uint32_t, uint32_t)
{
    return true;
}
bool Wave_Init(CGameDataView&, uint32_t, uint32_t)
{
    return true;
}
