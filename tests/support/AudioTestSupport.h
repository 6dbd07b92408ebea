// An audio engine started on the recording OpenAL fake, with sounds made
// directly (no game data), and the host the runner would install.
#pragma once
#include <list>
#include <string>
#include <vector>

#include "FakeOpenAL.h"
#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"

namespace testsupport
{
// Puts the audio engine in a known state for one test and takes it down afterwards. The
// constructor resets the engine and swaps in host callbacks that read the two function statics
// defined first, Start then initialises the device, and the Add methods append sounds and return
// their index in the engine's list. The destructor shuts down and puts the saved host back.
inline int32_t& AudioTestRoomSpeed()
{
    static int32_t speed = 30;
    return speed;
}
inline bool& AudioTestNoAudio()
{
    static bool no = false;
    return no;
}

class AudioTestEngine
{
public:
    explicit AudioTestEngine(bool noAudio = false)
    {
        Audio_Reset();
        AudioTestRoomSpeed() = 30;
        AudioTestNoAudio() = noAudio;
        SAudioHost& host = Audio_Host();
        m_SavedHost = host;
        // These lambdas capture nothing and read the statics at each call, so a test may change
        // the values after construction.
        host.roomSpeed = [] { return AudioTestRoomSpeed(); };
        host.newAudio = [] { return true; };
        host.noAudio = [] { return AudioTestNoAudio(); };
    }
    ~AudioTestEngine()
    {
        // The host is restored last, so both shutdown calls still run with the test's callbacks
        // installed.
        Sound_Quit();
        Audio_Reset();
        Audio_Host() = m_SavedHost;
    }
    AudioTestEngine(const AudioTestEngine&) = delete;
    AudioTestEngine& operator=(const AudioTestEngine&) = delete;

    void Start() { Sound_InitDevice(); }

    // A sound in memory with a buffer of `seconds` of 22050 Hz mono.
    int32_t AddMemorySound(const std::string& name, float gain = 1.0f, uint32_t buffer = 0)
    {
        auto* s = new SAudioSound;
        s->hasName = !name.empty();
        s->name = name;
        s->gain = gain;
        if (buffer == 0)
        {
            // 44100 bytes of 16-bit mono at 22050 Hz make 22050 samples, one second of silence.
            std::vector<uint8_t> pcm(44100, 0);
            OpenAL().GenBuffers(1, &s->buffer);
            OpenAL().BufferData(s->buffer, OAL::FORMAT_MONO16, pcm.data(), static_cast<int32_t>(pcm.size()), 22050);
        }
        else
            s->buffer = buffer;
        Audio_Engine().sounds.push_back(s);
        return static_cast<int32_t>(Audio_Engine().sounds.size() - 1);
    }
    // A sound streamed from embedded bytes (kind 102).
    int32_t AddMemoryStream(const std::string& name, const std::string& bytes)
    {
        auto* s = new SAudioSound;
        s->hasName = true;
        s->name = name;
        s->streamed = true;
        m_Streams.push_back(bytes);
        s->data = reinterpret_cast<const uint8_t*>(m_Streams.back().data());
        s->dataSize = static_cast<uint32_t>(m_Streams.back().size());
        Audio_Engine().sounds.push_back(s);
        return static_cast<int32_t>(Audio_Engine().sounds.size() - 1);
    }

    uint32_t Source(int32_t index) { return Audio_Engine().sources[static_cast<size_t>(index)]; }

private:
    SAudioHost m_SavedHost;
    // A list, because a later push_back leaves earlier strings in place, and the sounds point
    // straight into them.
    std::list<std::string> m_Streams;
};
}  // namespace testsupport
