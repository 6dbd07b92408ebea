// What start-up, the frame loop and shutdown need of the audio subsystem.
#pragma once

void Sound_Startup();
void Sound_InitDevice();
bool Sound_Prepare();
void Sound_Tick();
void Sound_Quit();
void Sound_End();
void Sound_Free();
