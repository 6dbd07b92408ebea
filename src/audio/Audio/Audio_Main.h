// The audio engine: sound assets, voices with ids, the music voice, gain
// fades, emitters and the listener, over OpenAL. Ids below 200000 name
// sounds, ids from 200000 up name voices (200000 itself is the music voice).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/Ogg/Audio_Ogg.h"

struct SAudioEmitter;
struct SAudioListener;
class SoundHardware;
class CGameDataView;

// The engine's chunk readers (SOND, AUDO): (view, body offset, body size),
// used when the options choose the engine; else the legacy table's
// (Sound_Init, Wave_Init) read those chunks.
bool Audio_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool Audio_WAVs(CGameDataView& view, uint32_t body, uint32_t size);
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

constexpr int32_t AUDIO_VOICE_ID_BASE = 200000;
constexpr int32_t AUDIO_DEFAULT_CHANNELS = 128;

struct SAudioSound
{
    bool hasName = false;
    std::string name;  // the SOND entry's file name
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* audoBytes = nullptr;  // the embedded file image, null when none
    uint32_t audoLength = 0;
    int32_t audoIndex = -1;
    uint32_t buffer = 0;
    float fadeDelta = 0.0f;
    int32_t fadeSteps = 0;
    bool streamFromFile = false;
    bool streamed = false;
    bool decompressOnLoad = false;
    const uint8_t* data = nullptr;  // embedded bytes kept for streaming or decoding
    uint32_t dataSize = 0;
    bool hasFilePath = false;
    std::string filePath;  // set at the first play of a file stream
    float length = -1.0f;
};

struct SAudioVoice
{
    bool loop = false;
    bool active = false;
    bool streamed = false;
    bool stopping = false;
    int32_t sourceIndex = -1;
    uint32_t id = 0;
    int32_t soundIndex = 0;
    float priority = 1.0f;
    float gain = 1.0f;
    float fadeDelta = 0.0f;
    int32_t fadeSteps = 0;
    SAudioEmitter* emitter = nullptr;
};

struct SAudioEmitter
{
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    std::vector<SAudioVoice*> voices;  // places may be null

    void AttachVoice(SAudioVoice* voice);
    size_t DetachVoice(SAudioVoice* voice);
};

struct SAudioListener
{
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float orientation[6] = {0, 0, 1, 0, 1, 0};  // at-vector, then up-vector

    void Apply();
    void SetGain(float gain);
};

struct SAudioEngine
{
    bool active = false;
    bool noAudio = false;
    SAudioListener* listener = nullptr;
    int32_t channelCount = AUDIO_DEFAULT_CHANNELS;
    int32_t voiceLimit = AUDIO_DEFAULT_CHANNELS - 1;
    std::vector<uint32_t> sources;
    int32_t musicSource = AUDIO_DEFAULT_CHANNELS - 1;
    std::vector<SAudioVoice*> voices;
    SAudioVoice* music = nullptr;
    int32_t queuedMusic = -1;
    bool queuedLoop = false;
    bool queuedPending = false;
    std::vector<SAudioEmitter*> emitters;
    std::vector<SAudioSound*> sounds;
    int32_t nextVoiceId = AUDIO_VOICE_ID_BASE + 1;
    SoundHardware* legacy = nullptr;
    COggAudio ogg;
    // As Audio_Reset: the voices, emitters and sounds go, the sources are forgotten.
    void Reset();
};
SAudioEngine& Audio_Engine();

// Life cycle.
void Audio_Init(SoundHardware* legacy);
void Audio_CreateSources(int32_t n);
void Audio_SetChannelCount(int32_t n);
void Audio_Tick();
void Audio_Quit();
// Forgets every sound, voice and emitter (the end of the run; tests).
void Audio_Reset();
int32_t Audio_IsActive();
void Audio_CheckError(const char* tag);

// Sound assets.
SAudioSound* Audio_Data(int32_t index);
int32_t Audio_Find(const char* name);
int32_t Audio_GetType(int32_t index);
float Audio_SoundGain(int32_t index);
float Audio_SoundPitch(int32_t index);
void Audio_SetSoundGain(int32_t x, float gain, int32_t ms);
void Audio_SetSoundPitch(int32_t x, float pitch);
float Audio_SoundLength(int32_t x);

// Voices.
int32_t Audio_PlaySimpleSound(int32_t sound, float priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float ref, float max, float factor, int32_t loop,
                          float priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, float priority);
SAudioVoice* Audio_AllocVoice(float priority, int32_t sound);
bool Audio_StartVoice(int32_t sound, SAudioVoice* voice);
SAudioVoice* Audio_FindVoice(int32_t id);
void Audio_StopVoice(SAudioVoice* voice);
void Audio_ReleaseVoice(SAudioVoice* voice);
void Audio_PauseVoice(SAudioVoice* voice);
void Audio_ResumeVoice(SAudioVoice* voice);
bool Audio_IsVoicePlaying(SAudioVoice* voice);
bool Audio_IsVoicePaused(SAudioVoice* voice);
void Audio_FadeVoiceGain(SAudioVoice* voice, float gain, int32_t ms);
void Audio_StopSound(int32_t x);
void Audio_PauseSound(int32_t x);
void Audio_ResumeSound(int32_t x);
void Audio_StopAll();
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t x);
bool Audio_IsPaused(int32_t x);
bool Audio_Exists(int32_t x);
void Audio_SetMasterGain(float gain);
void Audio_SetFalloffModel(int32_t model);

// Music.
void Audio_PlayMusic(int32_t sound, bool loop);
void Audio_StopMusic();
void Audio_PauseMusic();
void Audio_ResumeMusic();
bool Audio_IsMusicPlaying();
void Audio_SetMusicGain(float gain, int32_t ms);

// Emitters and the listener.
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_SetEmitterPosition(int32_t index, float x, float y, float z);
void Audio_SetEmitterVelocity(int32_t index, float x, float y, float z);
void Audio_SetEmitterFalloff(int32_t index, float ref, float max, float factor);
void Audio_SetEmitterGain(int32_t index, float gain);
void Audio_SetEmitterPitch(int32_t index, float pitch);
void Audio_SetListenerPosition(float x, float y, float z);
void Audio_SetListenerVelocity(float x, float y, float z);
void Audio_SetListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz);

// Frames of a fade of ms milliseconds at the current room's speed.
int32_t Audio_FadeSteps(int32_t ms);
