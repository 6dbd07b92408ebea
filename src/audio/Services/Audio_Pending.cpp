// Audio services that are not built yet: the game runs silent.
#include "audio/Services/Audio_Services.h"
#include "core/Console/Console.h"

void Sound_Startup() {}
void Sound_InitDevice() { DebugConsole->Output("Sound_InitDevice: audio not available yet\n"); }
bool Sound_Prepare() { return true; }
void Sound_Tick() {}
void Sound_Quit() {}
void Sound_End() {}
void Sound_Free() {}
