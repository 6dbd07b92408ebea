// Ogg Vorbis streaming: up to four worker threads, channel c on worker
// c mod 4, each keeping two OpenAL buffers per playing channel filled from
// Tremor. The main thread and a worker share only the command byte, pending
// sound and active flag of each channel, the log text and the quit flag,
// all under the worker's lock.
#pragma once
#include <cstddef>
#include <cstdint>

struct SAudioSound;
struct SAudioVoice;
struct SOggChannel;
class Mutex;
class Thread;

constexpr int32_t OGG_PCM_BYTES = 32768;
constexpr int32_t OGG_LOG_BYTES = 2048;
// Pending commands: bit 0 play, bit 1 loop, bit 2 paused, 8 stop.
constexpr uint8_t OGG_CMD_PLAY = 1;
constexpr uint8_t OGG_CMD_LOOP = 2;
constexpr uint8_t OGG_CMD_PAUSED = 4;
constexpr uint8_t OGG_CMD_STOP = 8;

class COggThread
{
public:
    COggThread() = default;
    ~COggThread();
    COggThread(const COggThread&) = delete;
    COggThread& operator=(const COggThread&) = delete;

    bool Start(int32_t first, int32_t stride, int32_t count);
    void Shutdown();
    void Release();

    // Main thread, each under the lock.
    void Play(int32_t slot, SAudioSound* sound, bool loop);
    void Stop(int32_t slot);
    void SetPaused(int32_t slot, bool paused);
    void FlushLog();
    bool ChannelActive(int32_t slot);
    uint8_t PendingCommand(int32_t slot);

    // Worker thread.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void StopAllChannels();

    char log[OGG_LOG_BYTES] = {};
    size_t logLength = 0;
    bool hasLog = false;
    bool quit = false;
    bool started = false;
    SOggChannel* channels = nullptr;
    int32_t channelCount = 0;
    int32_t firstChannel = -1;
    uint8_t* pcm = nullptr;
    uint8_t* snapshot = nullptr;
    Mutex* lock = nullptr;
    Thread* thread = nullptr;
};

class COggAudio
{
public:
    COggAudio() = default;
    ~COggAudio();
    COggAudio(const COggAudio&) = delete;
    COggAudio& operator=(const COggAudio&) = delete;

    void Init(int32_t workerCount, int32_t channelCount, int32_t musicChannel);
    void Free();
    bool PlaySound(int32_t channel, SAudioSound* sound, bool loop);
    void StopSound(int32_t channel);
    void PauseSound(int32_t channel);
    void ResumeSound(int32_t channel);
    void Tick(SAudioVoice* const* voices, size_t voiceCount, SAudioVoice* music);
    float SoundLength(SAudioSound* sound);
    // The channel's worker, started when it is not running; null when it
    // could not be started. slot receives the channel's place in it.
    COggThread* ThreadFor(int32_t channel, int32_t* slot);

    COggThread* workers = nullptr;
    int32_t workerCount = 0;
    int32_t channelCount = 0;
    int32_t musicChannel = -1;
    SOggChannel* musicRecord = nullptr;
};

// The whole sound decoded into one OpenAL buffer, or 0. Sizes the stream
// states above this cap are refused.
constexpr int64_t OGG_DECODE_CAP = int64_t(1) << 28;
uint32_t DecompressOgg(SAudioSound* sound);

// The memory reader given to Tremor, over a sound's embedded bytes (tests).
struct SOggMemory
{
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};
size_t Ogg_MemRead(void* destination, size_t size, size_t count, void* source);
int Ogg_MemSeek(void* source, int64_t offset, int whence);
int Ogg_MemClose(void* source);
long Ogg_MemTell(void* source);
