// The audio engine's costs. OggWorkerFill: a 10 s stereo Ogg decoded by a
// streaming worker's fills, timed from the call before each fill to the
// buffer it hands over (sleeps between loops left out), beside OggPlainRead:
// the same data through a plain ov_read loop. AudioTick: one engine tick
// with 127 looping voices on 16 emitters, on OpenAL Soft's silent output.
#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "OggFixture.h"
#include "audio/Audio/Audio_Main.h"
#include "audio/Ogg/Audio_Ogg.h"
#include "audio/Sound/Sound_Main.h"
#include "core/Time/Thread.h"
#include "platform/openal/OpenAL.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Measures decoding and mixing costs, with one encoded tone kept in memory for the two decode
// benchmarks. OggWorkerFill installs InstantOpenAL as the process's OpenAL, starts a sound on the
// pool and polls until the worker is idle, while the fake's own methods clock the fills on the
// worker thread. OggPlainRead decodes the same bytes with no thread between. AudioTick uses a real
// device with its own host callbacks, and puts the saved host back when it ends.
const std::string& TenSecondsStereo()
{
    // Built on the first call and kept until the process ends, so pointers taken into it stay
    // valid. 441,000 frames x 2 channels x 2 bytes make 1,764,000 bytes of 16-bit PCM.
    static const std::string ogg = testsupport::OggImage(
        testsupport::SineFrames(44100, 2, 441000, 441.0, 12000.0), 44100, 2);
    return ogg;
}

// OpenAL for one streaming worker that never waits: every queued buffer
// has played at once. It adds up the time from the call before each fill
// (the unqueue, or the source set-up before the first two) to the buffer
// data that ends the fill.
class InstantOpenAL : public IOpenAL
{
public:
    // Installing replaces the OpenAL used by the whole process until the destructor puts the
    // former one back, so the object must outlive any worker still calling it.
    InstantOpenAL() { m_Previous = OpenAL_Install(this); }
    ~InstantOpenAL() override { OpenAL_Install(m_Previous); }
    InstantOpenAL(const InstantOpenAL&) = delete;
    InstantOpenAL& operator=(const InstantOpenAL&) = delete;

    // Atomic because the worker adds to them in BufferData while the benchmark thread resets and
    // reads them.
    std::atomic<int64_t> fillNanos{0};
    std::atomic<int64_t> bytes{0};

    int32_t GetError() override { return 0; }
    bool HasContext() override { return true; }
    void GenSources(int32_t n, uint32_t* names) override
    {
        for (int32_t i = 0; i < n; ++i)
            names[i] = static_cast<uint32_t>(i + 1);
    }
    void DeleteSources(int32_t, const uint32_t*) override {}
    // Each call moves the mark forward, so the first fill counts from the last Sourcei before it.
    void Sourcei(uint32_t, int32_t, int32_t) override { Mark(); }
    void Sourcef(uint32_t, int32_t, float) override {}
    void Source3f(uint32_t, int32_t, float, float, float) override {}
    int32_t GetSourcei(uint32_t, int32_t param) override
    {
        if (param == OAL::BUFFERS_PROCESSED)
            return 64;  // more than the whole sound needs
        return param == OAL::SOURCE_STATE ? OAL::STOPPED : 0;
    }
    void SourcePlay(uint32_t) override {}
    void SourceStop(uint32_t) override {}
    void SourcePause(uint32_t) override {}
    void SourceQueueBuffers(uint32_t, int32_t, const uint32_t*) override {}
    void SourceUnqueueBuffers(uint32_t, int32_t n, uint32_t* b) override
    {
        for (int32_t i = 0; i < n; ++i)
            b[i] = 1;
        // Restarting the clock here drops the time since the last fill: data at 5 ms, a sleep, an
        // unqueue at 9 ms and data at 12 ms add 3 ms, not 7.
        Mark();
    }
    void GenBuffers(int32_t n, uint32_t* names) override
    {
        // Names count from 1 because OpenAL reserves 0 for "no buffer".
        for (int32_t i = 0; i < n; ++i)
            names[i] = static_cast<uint32_t>(i + 1);
    }
    void DeleteBuffers(int32_t, const uint32_t*) override {}
    bool IsBuffer(uint32_t) override { return true; }
    void BufferData(uint32_t, int32_t, const void*, int32_t size, int32_t) override
    {
        fillNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_Mark).count();
        bytes += size;
        Mark();  // the second start fill begins here
    }
    int32_t GetBufferi(uint32_t, int32_t) override { return 0; }
    void DistanceModel(int32_t) override {}
    void Listenerf(int32_t, float) override {}
    void Listener3f(int32_t, float, float, float) override {}
    void Listenerfv(int32_t, const float*) override {}
    bool AlutInit() override { return true; }
    void AlutExit() override {}
    uint32_t CreateBufferFromFileImage(const void*, int32_t) override { return 0; }
    int32_t AlutGetError() override { return 0; }
    const char* AlutGetErrorString(int32_t) override { return ""; }

private:
    void Mark() { m_Mark = Clock::now(); }

    Clock::time_point m_Mark = Clock::now();  // the worker thread's only
    IOpenAL* m_Previous = nullptr;
};

void OggWorkerFill(benchmark::State& state)
{
    const std::string& ogg = TenSecondsStereo();
    if (ogg.empty())
    {
        state.SkipWithError("ogg-fixture did not run");
        return;
    }
    // Declared before the pool, so it is destroyed after it and stays installed while the pool
    // shuts down.
    InstantOpenAL al;
    SAudioSound sound;
    sound.streamed = true;
    sound.data = reinterpret_cast<const uint8_t*>(ogg.data());
    sound.dataSize = static_cast<uint32_t>(ogg.size());
    COggAudio pool;
    pool.Init(4, 8, 7);
    int32_t slot = 0;
    COggThread* worker = pool.ThreadFor(0, &slot);
    int64_t decoded = 0;
    for (auto _ : state)
    {
        // Cleared before PlaySound, since the worker may fill at once. The previous pass waited
        // for the slot to go idle, so its fills are already counted.
        al.fillNanos = 0;
        al.bytes = 0;
        pool.PlaySound(0, &sound, false);
        // Polling in 1 ms steps does not blur the result, because the time reported is the sum of
        // the fills and not the length of this wait.
        while (worker->ChannelActive(slot))
            Thread_Sleep(1);
        state.SetIterationTime(static_cast<double>(al.fillNanos.load()) * 1e-9);
        decoded = al.bytes.load();
    }
    pool.Free();
    state.counters["pcm_bytes"] = static_cast<double>(decoded);
    // Takes the last pass's byte count for all passes, which holds because each one plays the same
    // sound.
    state.SetBytesProcessed(state.iterations() * decoded);
}
BENCHMARK(OggWorkerFill)->UseManualTime()->Unit(benchmark::kMillisecond);

void OggPlainRead(benchmark::State& state)
{
    const std::string& ogg = TenSecondsStereo();
    if (ogg.empty())
    {
        state.SkipWithError("ogg-fixture did not run");
        return;
    }
    static char pcm[OGG_PCM_BYTES];
    const ov_callbacks callbacks = {Ogg_MemRead, Ogg_MemSeek, Ogg_MemClose, Ogg_MemTell};
    int64_t decoded = 0;
    for (auto _ : state)
    {
        // A fresh reader at position 0 for each pass; the decoder keeps a pointer to it, so it
        // must live until ov_clear.
        SOggMemory memory{reinterpret_cast<const uint8_t*>(ogg.data()), static_cast<uint32_t>(ogg.size()), 0};
        OggVorbis_File file;
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        {
            // After an error a range-for over the state does not stop by itself, so the function
            // has to leave the loop.
            state.SkipWithError("ov_open_callbacks failed");
            return;
        }
        decoded = 0;
        // The clock starts after the open, so reading the headers and setting up the decoder are
        // left out.
        auto start = Clock::now();
        int section = 0;
        long n;
        // ov_read may return less than the buffer holds, so the sizes are added up; 0 means the
        // end and a negative value an error, and both end the loop.
        while ((n = ov_read(&file, pcm, sizeof pcm, &section)) > 0)
            decoded += n;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(pcm);
        ov_clear(&file);
    }
    state.counters["pcm_bytes"] = static_cast<double>(decoded);
    state.SetBytesProcessed(state.iterations() * decoded);
}
BENCHMARK(OggPlainRead)->UseManualTime()->Unit(benchmark::kMillisecond);

bool NewAudio()
{
    return true;
}
bool NoNoAudio()
{
    return false;
}
int32_t Speed30()
{
    return 30;
}

void AudioTick(benchmark::State& state)
{
    // Must come before the device is opened. The last argument 0 keeps a driver already chosen in
    // the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // A copy of the host's settings, written back on both ways out, so these callbacks do not stay
    // in place for later code.
    SAudioHost saved = Audio_Host();
    Audio_Host().newAudio = NewAudio;
    Audio_Host().noAudio = NoNoAudio;
    Audio_Host().roomSpeed = Speed30;
    Sound_InitDevice();
    if (!Audio_IsActive())
    {
        state.SkipWithError("no OpenAL device");
        Sound_Quit();
        Audio_Host() = saved;
        return;
    }
    std::vector<int16_t> tone = testsupport::SineFrames(44100, 1, 44100);
    auto* sound = new SAudioSound;
    sound->hasName = true;
    sound->name = "tone.wav";
    OpenAL().GenBuffers(1, &sound->buffer);
    // The size is in bytes: one second of mono is 44,100 samples x 2 = 88,200.
    OpenAL().BufferData(sound->buffer, OAL::FORMAT_MONO16, tone.data(), static_cast<int32_t>(tone.size() * 2), 44100);
    Audio_Engine().sounds.push_back(sound);
    int32_t emitters[16];
    for (int32_t e = 0; e < 16; ++e)
    {
        emitters[e] = Audio_CreateEmitter();
        Audio_SetEmitterPosition(emitters[e], static_cast<float>(e * 20), 0, 50);
    }
    int32_t playing = 0;
    // Voices go round the emitters: 127 = 7 x 16 + 15, so emitters 0 to 14 carry 8 voices each and
    // the last one 7.
    for (int32_t i = 0; i < 127; ++i)
        playing += Audio_PlaySound(emitters[i % 16], 0, 1, 1) > 0 ? 1 : 0;
    if (playing != 127)
        state.SkipWithError("fewer than 127 voices");
    float x = 0;
    for (auto _ : state)
    {
        // Emitters move every frame, as a game would move them.
        x += 1.0f;
        // These 16 moves are part of the timed work. The emitters keep their spacing of 20 and
        // shift by 1 a pass, so emitter 15 goes from 300 to 301 in the first.
        for (int32_t e = 0; e < 16; ++e)
            Audio_SetEmitterPosition(emitters[e], x + static_cast<float>(e * 20), 0, 50);
        Audio_Tick();
    }
    state.counters["voices"] = playing;
    Sound_Quit();
    Audio_Reset();
    Audio_Host() = saved;
}
BENCHMARK(AudioTick)->Unit(benchmark::kMicrosecond);
}  // namespace
