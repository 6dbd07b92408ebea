// The legacy sound table (sound indices as scripts use them) and the slot
// layer of the legacy device, with the life cycle of both sound systems'
// device that start-up, the frame loop and shutdown call.
#pragma once
#include <cstdint>

#include "audio/Sound/CSound.h"
#include "audio/Sound/SoundHardware.h"

class CGameDataView;

// ---- life cycle ----
void Sound_Startup();
// Opens the OpenAL device and context (not under "-noaudio") and starts the
// audio engine on it.
void Sound_InitDevice();
bool Sound_Prepare();
void Sound_Tick();
bool Sound_Quit();
void Sound_End();
void Sound_Free();
// The legacy table's chunk readers: (view, body offset, body size).
bool Sound_Init(CGameDataView& view, uint32_t body, uint32_t size);
bool Wave_Init(CGameDataView& view, uint32_t body, uint32_t size);

// ---- the table ----
int32_t Sound_Count();
bool Sound_Exists(int32_t index);
CSound* Sound_Data(int32_t index);  // null outside the table or for an empty index
// The name; null for a sound without one, "<undefined>" outside the table
// or for an empty index.
const char* Sound_Name(int32_t index);
int32_t Sound_Find(const char* name);  // exact, case-sensitive; -1 when none
// Loads a file as a new index; the index, or -1 (the index stays taken,
// holding a cleared sound under the path's name).
int32_t Sound_Add(const char* path, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);  // the index stays empty for good

// ---- the slots of the device ----
struct SSoundSlot
{
    bool inUse = false;
    int32_t kind = 0;  // 0 normal, 1 music, 2 3D (a kind 3 request is kept as 1)
    SSoundBuffer* buffer = nullptr;
};
int32_t Sound_SlotCount();
const SSoundSlot* Sound_Slot(int32_t slot);  // null outside the table
int32_t Sound_AllocSlot(int32_t kind);
// Empties the slot table, giving back what the slots hold.
void Sound_FreeSlots();
// A slot with a buffer from the file image (bytes may be null: no buffer);
// only kinds 0 and 2 get a buffer this way.
int32_t Sound_LoadFromMemory(const uint8_t* bytes, uint32_t length, int32_t kind);
// A slot with a buffer from the stream's bytes, for every kind.
int32_t Sound_LoadFromStream(CStream* stream, int32_t kind);
// Gives the slot's buffer and sources back; the slot is handed out again.
void Sound_ReleaseSlot(int32_t slot);

// Names ending in ".mp3", ".mid" or ".midi" play as MCI music; any other
// sound plays the slot's buffer.
void Sound_Play(const char* fileName, int32_t slot, bool loop);
void Sound_Stop(const char* fileName, int32_t slot);
bool Sound_IsPlaying(const char* fileName, int32_t slot);
void Sound_StopAll();
void Sound_SetVolume(int32_t slot, double volume, int32_t ms);
void Sound_SetMasterVolume(double volume);

// Features with nothing to do on this platform.
void Sound_SetPan(int32_t slot, double pan);
void Sound_SetEffect(int32_t slot, int32_t effects);
void Sound_SetBackgroundTempo(double factor);
void Sound_SetSearchDirectory(const char* folder);
void Sound_EffectChorus(int32_t slot, const double* values, int32_t count);
void Sound_EffectCompressor(int32_t slot, const double* values, int32_t count);
void Sound_EffectEcho(int32_t slot, const double* values, int32_t count);
void Sound_EffectFlanger(int32_t slot, const double* values, int32_t count);
void Sound_EffectGargle(int32_t slot, const double* values, int32_t count);
void Sound_EffectEqualizer(int32_t slot, const double* values, int32_t count);
void Sound_EffectReverb(int32_t slot, const double* values, int32_t count);
void Sound_3DSetPosition(int32_t slot, const double* values, int32_t count);
void Sound_3DSetVelocity(int32_t slot, const double* values, int32_t count);
void Sound_3DSetDistance(int32_t slot, const double* values, int32_t count);
void Sound_3DSetCone(int32_t slot, const double* values, int32_t count);
