// The legacy sound device: it opens the default OpenAL device and context
// that both sound systems share, turns WAV and AU images into one buffer
// with four sources played in turn, fades volumes frame by frame, and hands
// music to the MCI music player.
#pragma once
#include <cstdint>
#include <string>

// One loaded sound: its buffer and the four sources bound to it.
struct SSoundBuffer
{
    uint32_t buffer = 0;
    uint32_t sources[4] = {};
    int32_t nextSource = 0;  // the source the next play takes
    float volume = 1.0f;     // kept within 0..1 by the tick
    float fadeDelta = 0.0f;
    int32_t fadeSteps = 0;
};

class SoundHardware
{
public:
    SoundHardware() = default;
    int Init();   // opens the device and context; nothing under "-noaudio"
    void Quit();  // stops the audio engine and the music, then closes them
    void Tick();

    // A buffer from a WAV or AU image, or null when it cannot be made.
    SSoundBuffer* Load(const void* image, int32_t count, int32_t slot);
    // Stops the sources and gives the buffer and sources back.
    void Free(SSoundBuffer* buffer);
    void Play(SSoundBuffer* buffer, bool loop);
    void Stop(SSoundBuffer* buffer);
    bool Playing(SSoundBuffer* buffer);
    // Fades the buffer (null: nothing) or the music to the volume over ms.
    void SetVolume(SSoundBuffer* buffer, float volume, int32_t ms);
    void SetMusicVolume(float volume, int32_t ms);
    // Reaches playing sounds only at their next play or fade step.
    void SetMasterVolume(float volume) { masterVolume = volume; }

    void PlayMP3(const char* name, bool loop);
    void PlayMIDI(const char* name, bool loop);  // plays the ".mp3" file of the name
    void StopMusic();
    bool PlayingMP3();
    void PauseMP3();
    void ResumeMP3();

    float masterVolume = 1.0f;
};

// The device Sound_InitDevice made (null before).
SoundHardware* Sound_Device();
// Pending OpenAL and freealut errors, printed on the debug console.
void SoundHardware_CheckErrors();
// True once the device was opened and until it is closed.
bool SoundHardware_Initialised();
// The music's volume (1.0 at start), which each new piece starts at.
float SoundHardware_MusicVolume();
// The name the last music request played; "" when none.
const std::string& SoundHardware_CurrentMusic();
// "-noaudio" was given (or no runner installed the audio host).
bool Sound_NoAudio();
// The game data's options chose the audio engine.
bool Sound_EngineChosen();
