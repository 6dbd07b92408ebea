// The legacy sound device on OpenAL Soft and freealut: buffers with four
// sources played in turn, fades counted in frames, and the music volume
// handed to the MCI music player.
#include "audio/Sound/SoundHardware.h"

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "audio/Sound/Sound_Mci.h"
#include "core/Console/Console.h"
#include "platform/mci/Mci.h"
#include "platform/openal/OpenAL.h"

namespace
{
// Device-wide state held outside the SoundHardware object, so the free functions below can answer
// from it before a device object exists.
struct SSoundDeviceState
{
    SoundHardware* device = nullptr;
    bool initialised = false;
    bool noDevice = false;  // no sound device opened: sound is off for the run
    std::string currentMusic;  // the name the last music request played
    float musicVolume = 1.0f;
    float musicFadeDelta = 0.0f;
    // Frames the music fade still has to run; 0 means no fade, and Tick then leaves the music
    // volume alone.
    int32_t musicFadeSteps = 0;
};
SSoundDeviceState g_Device;

IOpenAL& AL()
{
    return OpenAL();
}

// (target - current) / steps in double precision, kept as a float.
void StartFade(float current, float target, int32_t ms, float& delta, int32_t& steps)
{
    // The caller's volume does not move here: Tick adds delta once a frame until steps runs out.
    // From 1.0 to 0.5 in 10 steps, delta is -0.05.
    steps = Audio_FadeSteps(ms);
    delta = static_cast<float>((static_cast<double>(target) - current) / steps);
}
}  // namespace

namespace
{
bool NoAudioAsked()
{
    const SAudioHost& host = Audio_Host();
    // Without a hook the answer is yes, so no device is opened until a host has been installed.
    return host.noAudio == nullptr || host.noAudio();
}
}  // namespace

bool Sound_NoAudio()
{
    // Most device methods ask this first. A device that failed to open thus silences them just as
    // the command line option does.
    return NoAudioAsked() || g_Device.noDevice;
}

bool Sound_EngineChosen()
{
    const SAudioHost& host = Audio_Host();
    return host.newAudio != nullptr && host.newAudio();
}

SoundHardware* Sound_Device()
{
    return g_Device.device;
}

bool SoundHardware_Initialised()
{
    return g_Device.initialised;
}

float SoundHardware_MusicVolume()
{
    return g_Device.musicVolume;
}

const std::string& SoundHardware_CurrentMusic()
{
    return g_Device.currentMusic;
}

// Reading an error also clears it, so each call reports at most one OpenAL and one freealut error
// and leaves none of those for the next check to blame on another call.
void SoundHardware_CheckErrors()
{
    if (int32_t e = AL().GetError())
        DebugConsole->Output("AL Error : %08x(%d)\n", static_cast<unsigned>(e), e);
    if (int32_t e = AL().AlutGetError())
        DebugConsole->Output("ALUT Error : %s\n", AL().AlutGetErrorString(e));
}

int SoundHardware::Init()
{
    // Cleared before anything else, so that a new attempt is not held back by an earlier failure.
    g_Device.noDevice = false;
    if (NoAudioAsked())
        return 0;
    g_Device.currentMusic.clear();
    if (!AL().AlutInit())
    {
        // Every OpenAL call would fail, and say so, every frame: the run goes
        // on as with "-noaudio", said once.
        int32_t e = AL().AlutGetError();
        // The reason was read into e first, because this exit can raise an error of its own. The
        // read after it throws that one away, or a later check would print it.
        AL().AlutExit();
        AL().AlutGetError();
        DebugConsole->Output("Sound is off: no sound device could be opened (%s)\n",
                             e ? AL().AlutGetErrorString(e) : "no error given");
        g_Device.noDevice = true;
        return 0;
    }
    g_Device.initialised = true;
    SoundHardware_CheckErrors();
    return 0;
}

void SoundHardware::Quit()
{
    // Also makes a second Quit harmless, since the flag is cleared at the end of the first.
    if (Sound_NoAudio() || !g_Device.initialised)
        return;
    Audio_Quit();
    // The music and every device MCI still holds go before the context
    // their sources live in.
    MP3_Stop();
    Mci_CloseAll();
    MP3_Forget();
    AL().AlutExit();
    // From here on Free deletes only its own record and makes no OpenAL calls.
    g_Device.initialised = false;
}

SSoundBuffer* SoundHardware::Load(const void* image, int32_t count, int32_t)
{
    if (Sound_NoAudio() || !g_Device.initialised)
        return nullptr;
    uint32_t name = AL().CreateBufferFromFileImage(image, count);
    if (int32_t e = AL().AlutGetError())
    {
        DebugConsole->Output("ALUT error on load %08x(%d) : %s\n", static_cast<unsigned>(e), e,
                             AL().AlutGetErrorString(e));
        return nullptr;
    }
    if (int32_t e = AL().GetError())
    {
        DebugConsole->Output("AL error on load %08x(%d)\n", static_cast<unsigned>(e), e);
        return nullptr;
    }
    // The four sources share this one buffer, so a sound can overlap itself four times without a
    // second copy of its samples.
    auto* buffer = new SSoundBuffer;
    buffer->buffer = name;
    AL().GenSources(4, buffer->sources);
    SoundHardware_CheckErrors();
    for (uint32_t source : buffer->sources)
    {
        AL().Sourcei(source, OAL::BUFFER, static_cast<int32_t>(name));
        SoundHardware_CheckErrors();
    }
    return buffer;
}

void SoundHardware::Free(SSoundBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Once the context is closed the names went with it.
    if (g_Device.initialised)
    {
        for (uint32_t source : buffer->sources)
        {
            // OpenAL refuses to delete a buffer that is still attached to a source, so each source
            // is stopped and detached, and the sources go before the buffer.
            AL().SourceStop(source);
            AL().Sourcei(source, OAL::BUFFER, 0);
        }
        AL().DeleteSources(4, buffer->sources);
        AL().DeleteBuffers(1, &buffer->buffer);
        SoundHardware_CheckErrors();
    }
    delete buffer;
}

void SoundHardware::Play(SSoundBuffer* buffer, bool loop)
{
    if (Sound_NoAudio() || buffer == nullptr)
        return;
    uint32_t source = buffer->sources[buffer->nextSource];
    // Wraps from 3 back to 0. A fifth play while four still sound takes the first source again and
    // restarts it from the beginning.
    buffer->nextSource = (buffer->nextSource + 1) % 4;
    // Gain and looping are set on each play because a source keeps what its previous play left,
    // and fades skip sources that are not playing.
    AL().Sourcef(source, OAL::GAIN, buffer->volume * masterVolume);
    SoundHardware_CheckErrors();
    AL().Sourcei(source, OAL::LOOPING, loop ? 1 : 0);
    SoundHardware_CheckErrors();
    AL().SourcePlay(source);
    SoundHardware_CheckErrors();
}

void SoundHardware::Stop(SSoundBuffer* buffer)
{
    if (Sound_NoAudio() || buffer == nullptr)
        return;
    for (uint32_t source : buffer->sources)
    {
        AL().SourceStop(source);
        SoundHardware_CheckErrors();
    }
}

bool SoundHardware::Playing(SSoundBuffer* buffer)
{
    if (Sound_NoAudio() || buffer == nullptr)
        return false;
    // One playing source is enough; a stopped or paused one does not count.
    for (uint32_t source : buffer->sources)
        if (AL().GetSourcei(source, OAL::SOURCE_STATE) == OAL::PLAYING)
            return true;
    return false;
}

void SoundHardware::SetVolume(SSoundBuffer* buffer, float volume, int32_t ms)
{
    if (Sound_NoAudio() || buffer == nullptr)
        return;
    // Starts from the volume reached so far, so a new fade replaces a running one without a jump.
    StartFade(buffer->volume, volume, ms, buffer->fadeDelta, buffer->fadeSteps);
}

void SoundHardware::SetMusicVolume(float volume, int32_t ms)
{
    if (Sound_NoAudio())
        return;
    StartFade(g_Device.musicVolume, volume, ms, g_Device.musicFadeDelta, g_Device.musicFadeSteps);
}

void SoundHardware::Tick()
{
    // Fades stand still while there is no open device, as their steps are counted only below this
    // line.
    if (Sound_NoAudio() || !g_Device.initialised)
        return;
    Audio_CheckError("SoundHardware::Tick");
    MP3_Tick();
    for (int32_t i = 0; i < Sound_SlotCount(); ++i)
    {
        const SSoundSlot* slot = Sound_Slot(i);
        SSoundBuffer* b = slot->buffer;
        if (!slot->inUse || b == nullptr || b->fadeSteps <= 0)
            continue;
        b->volume += b->fadeDelta;
        // Holds the volume in range when the target lies outside it or rounding oversteps. Fading
        // from 0.5 to 1.5 in 10 steps reaches 1.0 after 5, and the other 5 change nothing.
        b->volume = b->volume < 0.0f ? 0.0f : (b->volume > 1.0f ? 1.0f : b->volume);
        --b->fadeSteps;
        for (uint32_t source : b->sources)
            if (AL().GetSourcei(source, OAL::SOURCE_STATE) == OAL::PLAYING)
                AL().Sourcef(source, OAL::GAIN, b->volume * masterVolume);
    }
    // Music volumes are not clamped: MCI takes them scaled as they are.
    if (g_Device.musicFadeSteps >= 1)
    {
        --g_Device.musicFadeSteps;
        g_Device.musicVolume += g_Device.musicFadeDelta;
        MP3_SetVolume(g_Device.musicVolume);
    }
}

void SoundHardware::PlayMP3(const char* name, bool loop)
{
    if (Sound_NoAudio())
        return;
    // StopMusic empties currentMusic, so the new name can be stored only after it. A null name is
    // kept as "", which the next request takes for no music.
    if (!g_Device.currentMusic.empty())
        StopMusic();
    g_Device.currentMusic = name ? name : "";
    MP3_Play(g_Device.currentMusic.c_str(), loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop)
{
    if (Sound_NoAudio())
        return;
    if (!g_Device.currentMusic.empty())
        StopMusic();
    // There is no MIDI player: song.mid, and song.midi, play song.mp3.
    std::string music = name ? name : "";
    size_t size = music.size();
    // The size is tested first because size - 5 is unsigned and would wrap for a shorter name.
    // Names under three characters pass through unchanged.
    if (size >= 5 && music.compare(size - 5, 5, ".midi") == 0)
        music.replace(size - 5, 5, ".mp3");
    else if (size >= 3)
        music.replace(size - 3, 3, "mp3");
    // Holds the rewritten name, song.mp3, while the sound table remembers song.mid as it was asked
    // for.
    g_Device.currentMusic = music;
    MP3_Play(music.c_str(), loop);
}

void SoundHardware::StopMusic()
{
    if (Sound_NoAudio())
        return;
    g_Device.currentMusic.clear();
    MP3_Stop();
}

bool SoundHardware::PlayingMP3()
{
    return !Sound_NoAudio() && MP3_IsPlaying();
}

void SoundHardware::PauseMP3()
{
    if (!Sound_NoAudio())
        MP3_Pause();
}

void SoundHardware::ResumeMP3()
{
    if (!Sound_NoAudio())
        MP3_Resume();
}

void Sound_InitDevice()
{
    // A repeated call keeps the same object, so pointers from Sound_Device stay valid, but volumes
    // and any music fade start afresh.
    if (g_Device.device == nullptr)
        g_Device.device = new SoundHardware;
    g_Device.device->masterVolume = 1.0f;
    g_Device.musicVolume = 1.0f;
    g_Device.musicFadeSteps = 0;
    g_Device.device->Init();
    Sound_FreeSlots();
    // Runs whether or not Init opened a device, since Init returns 0 in both cases.
    Audio_Init(g_Device.device);
}

void Sound_Tick()
{
    if (g_Device.device)
        g_Device.device->Tick();
    // The audio engine gets its tick even before a device object has been made.
    Audio_Tick();
}

bool Sound_Quit()
{
    if (g_Device.device)
        g_Device.device->Quit();
    return true;
}
