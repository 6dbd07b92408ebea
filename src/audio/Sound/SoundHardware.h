// The legacy sound device: it opens the default OpenAL device and context
// that both sound systems share, and closes them at the end.
#pragma once

class SoundHardware
{
public:
    SoundHardware() = default;
    int Init();  // opens the device and context; nothing under "-noaudio"
    void Quit();  // stops the audio engine, then closes them
    void Tick();
    float masterVolume = 1.0f;
};

// The device Sound_InitDevice made (null before).
SoundHardware* Sound_Device();
// Pending OpenAL and freealut errors, printed on the debug console.
void SoundHardware_CheckErrors();
// True once the device was opened and until it is closed.
bool SoundHardware_Initialised();
