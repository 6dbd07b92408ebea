// What start-up, the game-data pass, the frame loop and shutdown need of the
// audio subsystem.
#pragma once
#include <cstdint>

class CGameDataView;

void Sound_Startup();
// Opens the OpenAL device and context (not under "-noaudio") and starts the
// audio engine on it.
void Sound_InitDevice();
bool Sound_Prepare();
void Sound_Tick();
bool Sound_Quit();
void Sound_End();
void Sound_Free();

// The chunk readers of the two sound systems: (view, body offset, body size).
// The audio engine's (SOND, AUDO) when the options choose it, else the
// legacy table's.
bool Audio_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool Audio_WAVs(CGameDataView& view, uint32_t body, uint32_t size);
bool Sound_Init(CGameDataView& view, uint32_t body, uint32_t size);
bool Wave_Init(CGameDataView& view, uint32_t body, uint32_t size);
// Prepares the engine's sounds once the OpenAL context exists.
void Audio_Prepare();

// What the audio subsystem asks of the layers above; installed by the
// runner. An empty hook means: no room (speed 30), no audio engine chosen,
// and "-noaudio" (nothing opens the device).
struct SAudioHost
{
    // The current room's speed, 30 without a room; rooms are the world's.
    int32_t (*roomSpeed)() = nullptr;
    // The options choose the audio engine; the options are the world's.
    bool (*newAudio)() = nullptr;
    // "-noaudio" was given; the command line is the runner's.
    bool (*noAudio)() = nullptr;
};
SAudioHost& Audio_Host();
