// The Ogg streaming workers and the whole-sound decoder, on Tremor.
#include "audio/Ogg/Audio_Ogg.h"

#include <tremor/ivorbisfile.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/Audio/Audio_Main.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Time/Thread.h"
#include "core/Time/Timer.h"
#include "platform/openal/OpenAL.h"

// Streams Ogg sounds into OpenAL sources on worker threads, and decodes whole sounds into a single
// buffer. COggAudio maps a channel to a COggThread and a slot, and plays and stops leave a command
// in that slot's SOggChannel under the worker's lock. Ogg_ThreadProc collects the commands in
// passes, opens decoders and keeps two buffers per source refilled; while it runs, decoder, state
// and queue are its own. The answer comes back through the active flag, which COggAudio::Tick
// polls to release voices whose stream has ended. Log text is gathered under the same lock and
// printed by Tick.
struct SOggChannel
{
    OggVorbis_File decoder{};
    vorbis_info* info = nullptr;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t channelIndex = -1;
    SAudioSound* sound = nullptr;
    // The decoder holds a pointer to this reader for as long as a memory stream is open, so it
    // lives in the channel and not on the stack of the function that opens it.
    SOggMemory memory{nullptr, 0, 0};
    // Read and written without the lock, because the running worker is the only thread that uses
    // it.
    int32_t state = 0;  // 0 idle, 1 playing, 2 looping, 3 draining
    bool buffersMade = false;
    // Set by Play at once and cleared by the worker when the stream is over, so it also covers the
    // time in which a play is still waiting to be picked up.
    bool active = false;       // shared
    uint8_t command = 0;       // shared
    // Copied to sound only when the worker takes a play command, so a new Play does not change the
    // sound of a stream that is still running.
    SAudioSound* pending = nullptr;  // shared

    void Init(uint32_t alSource)
    {
        source = alSource;
        Audio_CheckError("SOggChannel before alGenBuffers");
        OpenAL().GenBuffers(2, buffers);
        Audio_CheckError("SOggChannel alGenBuffers");
        buffersMade = true;
    }
    // Needs the source's queue to be empty, since OpenAL refuses to delete a buffer that is still
    // queued. The worker's StopAllChannels sees to that before Release deletes the channels.
    ~SOggChannel()
    {
        if (buffersMade)
            OpenAL().DeleteBuffers(2, buffers);
    }
    void Stop();
};

namespace
{
// Idle means that no decoder is open and nothing is queued. Draining means that a refill gave no
// data, while buffers queued earlier may still be sounding.
enum EOggState
{
    OGG_IDLE = 0,
    OGG_PLAYING = 1,
    OGG_LOOPING = 2,
    OGG_DRAINING = 3,
};

const ov_callbacks kMemoryCallbacks = {Ogg_MemRead, Ogg_MemSeek, Ogg_MemClose, Ogg_MemTell};

// Holds the mutex until the end of the enclosing scope, early returns included. COggThread::Log
// and Ogg_EndChannel take the worker's lock themselves, so they are called outside such a scope.
class CLock
{
public:
    explicit CLock(Mutex* m) : m_Mutex(m) { m_Mutex->Lock(); }
    ~CLock() { m_Mutex->Unlock(); }

private:
    Mutex* m_Mutex;
};

// Decodes into the worker's pcm block and uploads it to the buffer, returning the bytes uploaded.
// A result of 0 tells the callers that the stream has nothing more to give. One block serves all
// channels of a worker because they are filled one after another and alBufferData copies the data.
int32_t Ogg_FillBuffer(SOggChannel& ch, COggThread& worker, uint32_t buffer, bool loop)
{
    int32_t total = 0;
    // ov_read hands out far less than asked for at a time, so it is called until the block is full
    // or the stream ends.
    while (total < OGG_PCM_BYTES)
    {
        int section = 0;
        long n = ov_read(&ch.decoder, reinterpret_cast<char*>(worker.pcm) + total, OGG_PCM_BYTES - total, &section);
        if (n > 0)
            total += static_cast<int32_t>(n);
        else if (n < 0)
        {
            // An error also discards what this call has already decoded: the 0 makes the channel
            // end as if the stream were over.
            worker.Log("ov_read error: %d\n", static_cast<int>(n));
            return 0;
        }
        else
        {
            if (!loop)
                break;
            // Rewinds in the middle of a block, so the end and the beginning of a looped sound
            // share one buffer and no gap is heard at the seam.
            int r = ov_raw_seek(&ch.decoder, 0);
            if (r != 0)
            {
                worker.Log("ov_raw_seek error %d\n", r);
                break;
            }
        }
    }
    if (total > 0)
    {
        int32_t format = (ch.info && ch.info->channels == 1) ? OAL::FORMAT_MONO16 : OAL::FORMAT_STEREO16;
        OpenAL().BufferData(buffer, format, worker.pcm, total, ch.info ? static_cast<int32_t>(ch.info->rate) : 44100);
    }
    return total;
}

// Clears the channel's active flag once its stream is over, unless a new
// play arrived meanwhile.
void Ogg_EndChannel(COggThread& worker, SOggChannel& ch)
{
    CLock lock(worker.lock);
    // Without this test, a play posted after the worker took its snapshot would lose its active
    // flag, and Tick would release the voice before the sound had started.
    if ((ch.command & OGG_CMD_PLAY) == 0)
        ch.active = false;
}

bool Ogg_OpenFile(COggThread& worker, SOggChannel& ch)
{
    FILE* f = LoadSave_OpenStream(ch.sound->filePath.c_str(), "rb");
    if (f == nullptr)
    {
        worker.Log("Could not open Ogg file %s\n", ch.sound->filePath.c_str());
        return false;
    }
    int r = ov_open(f, &ch.decoder, nullptr, 0);
    if (r != 0)
    {
        // ov_open takes over the file only when it succeeds, and ov_clear closes it then. After a
        // failure the file is still ours to close.
        std::fclose(f);
        worker.Log("ov_open error %d\n", r);
        return false;
    }
    return true;
}

bool Ogg_OpenMemory(COggThread& worker, SOggChannel& ch)
{
    // The embedded bytes are read in place, not copied, so the sound's data must stay valid until
    // the channel stops.
    ch.memory = {ch.sound->data, ch.sound->dataSize, 0};
    int r = ov_open_callbacks(&ch.memory, &ch.decoder, nullptr, 0, kMemoryCallbacks);
    if (r != 0)
    {
        worker.Log("ov_open_callbacks error %d\n", r);
        return false;
    }
    return true;
}

// Expects an idle channel; Ogg_ThreadProc stops a running one first. Opens the stream, fills up to
// two buffers and starts the source. Each failure leaves the channel idle and clears its active
// flag, so the voice can be released.
void Ogg_StartChannel(COggThread& worker, SOggChannel& ch, bool loop)
{
    IOpenAL& al = OpenAL();
    bool opened = false;
    if (ch.sound != nullptr)
        opened = ch.sound->streamFromFile ? Ogg_OpenFile(worker, ch) : Ogg_OpenMemory(worker, ch);
    if (!opened)
    {
        ch.state = OGG_IDLE;
        Ogg_EndChannel(worker, ch);
        return;
    }
    // Set before the first fill, because Stop returns at once on an idle channel and would leave
    // the decoder open if that fill gave nothing.
    ch.state = loop ? OGG_LOOPING : OGG_PLAYING;
    ch.info = ov_info(&ch.decoder, -1);
    // A source that last played an in-memory sound still has a static buffer attached, and OpenAL
    // rejects queueing on it until that is removed.
    al.Sourcei(ch.source, OAL::BUFFER, 0);
    if (int32_t e = al.GetError())
        worker.Log("AL Error %x detaching buffer", static_cast<unsigned>(e));
    // Looping is done by rewinding the decoder. With the source's own looping on, OpenAL would
    // repeat the queue and never report a buffer as processed.
    al.Sourcei(ch.source, OAL::LOOPING, 0);
    if (int32_t e = al.GetError())
        worker.Log("AL Error %x set looping to false", static_cast<unsigned>(e));
    if (Ogg_FillBuffer(ch, worker, ch.buffers[0], loop) > 0)
    {
        // A sound short enough for one block queues just the first buffer. The next refill then
        // returns 0 and the channel drains.
        int32_t n = Ogg_FillBuffer(ch, worker, ch.buffers[1], loop) > 0 ? 2 : 1;
        al.SourceQueueBuffers(ch.source, n, ch.buffers);
        al.SourcePlay(ch.source);
        return;
    }
    ch.Stop();
    Ogg_EndChannel(worker, ch);
}

// Refills each buffer the source has finished and queues it again. At the end of a sound the first
// empty refill sets draining while the other buffer may still play; a later pass finds the source
// stopped and closes the channel.
void Ogg_UpdateChannel(COggThread& worker, SOggChannel& ch, bool loop)
{
    IOpenAL& al = OpenAL();
    int32_t processed = al.GetSourcei(ch.source, OAL::BUFFERS_PROCESSED);
    for (int32_t i = 0; i < processed; ++i)
    {
        uint32_t b = 0;
        al.SourceUnqueueBuffers(ch.source, 1, &b);
        if (Ogg_FillBuffer(ch, worker, b, loop) < 1)
            ch.state = OGG_DRAINING;
        else
            al.SourceQueueBuffers(ch.source, 1, &b);
    }
    // Stopped without draining means the source ran through its buffers before they were refilled,
    // so it is started again. A paused source reports another state and is left alone.
    if (al.GetSourcei(ch.source, OAL::SOURCE_STATE) == OAL::STOPPED)
    {
        if (ch.state == OGG_DRAINING)
        {
            ch.Stop();
            Ogg_EndChannel(worker, ch);
        }
        else
            al.SourcePlay(ch.source);
    }
}

int Ogg_ThreadProc(Thread* thread)
{
    COggThread& w = *static_cast<COggThread*>(thread->UserData());
    for (;;)
    {
        uint64_t t0 = Timer_GetTime();
        bool quit;
        {
            // Commands are copied and cleared in one short locked step. Decoding and OpenAL calls
            // then run without the lock, so Play and Stop on the main thread do not wait for them.
            CLock lock(w.lock);
            quit = w.quit;
            for (int32_t i = 0; i < w.channelCount; ++i)
            {
                SOggChannel& ch = w.channels[i];
                w.snapshot[i] = ch.command;
                if (ch.command & OGG_CMD_PLAY)
                    ch.sound = ch.pending;
                ch.command = 0;
            }
        }
        if (quit)
            break;
        for (int32_t i = 0; i < w.channelCount; ++i)
        {
            SOggChannel& ch = w.channels[i];
            uint8_t c = w.snapshot[i];
            // An idle channel with a command still goes on: a stop that replaced a waiting play
            // has no stream to end, but its active flag must be cleared.
            if (c == 0 && ch.state == OGG_IDLE)
                continue;
            bool play = (c & OGG_CMD_PLAY) != 0;
            // A play on a busy channel first closes the old stream, since the decoder and both
            // buffers are used again.
            if ((play || c == OGG_CMD_STOP) && ch.state != OGG_IDLE)
                ch.Stop();
            if (c == OGG_CMD_STOP)
                Ogg_EndChannel(w, ch);
            if (play)
                Ogg_StartChannel(w, ch, (c & OGG_CMD_LOOP) != 0);
            if (ch.state != OGG_IDLE)
                Ogg_UpdateChannel(w, ch, ch.state == OGG_LOOPING);
        }
        int64_t elapsed = static_cast<int64_t>((Timer_GetTime() - t0) / 1000);
        // Aims at one pass every 16 units: a pass that took 5 sleeps for 11, and one that took 16
        // or more goes straight on.
        if (16 - elapsed > 0)
            Thread_Sleep(static_cast<uint32_t>(16 - elapsed));
    }
    // Done here on the worker, before the thread ends, so that Release finds no buffer queued and
    // no decoder open.
    w.StopAllChannels();
    return 0;
}
}  // namespace

void SOggChannel::Stop()
{
    if (state == OGG_IDLE)
        return;
    IOpenAL& al = OpenAL();
    // Stopping marks all queued buffers as processed, and OpenAL lets only processed buffers be
    // unqueued.
    al.SourceStop(source);
    int32_t queued = al.GetSourcei(source, OAL::BUFFERS_QUEUED);
    for (int32_t i = 0; i < queued; ++i)
    {
        uint32_t b = 0;
        al.SourceUnqueueBuffers(source, 1, &b);
    }
    // Also closes the file of a file stream. The info pointer belongs to the decoder and is
    // dropped with it.
    ov_clear(&decoder);
    info = nullptr;
    state = OGG_IDLE;
}

// ---- memory reader ----

size_t Ogg_MemRead(void* destination, size_t size, size_t count, void* source)
{
    auto* m = static_cast<SOggMemory*>(source);
    size_t n = m->size - m->position;
    // Reads at most what is left. The division tests for overflow before size * count is formed:
    // with 100 bytes left, a request of 1 * 4096 gives 100, and at the end of the data the result
    // is 0.
    if (size != 0 && count <= SIZE_MAX / size && n > size * count)
        n = size * count;
    if (n > 0)
        std::memcpy(destination, m->data + m->position, n);
    m->position += static_cast<uint32_t>(n);
    return n;
}

int Ogg_MemSeek(void* source, int64_t offset, int whence)
{
    auto* m = static_cast<SOggMemory*>(source);
    int64_t to;
    switch (whence)
    {
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = static_cast<int64_t>(m->position) + offset; break;
        case SEEK_END: to = static_cast<int64_t>(m->size) + offset; break;
        default: return -1;
    }
    // The position may equal the size, which is the end of the data. A target outside the range
    // fails and leaves the reader at the end, so the next read returns 0.
    if (to < 0 || to > static_cast<int64_t>(m->size))
    {
        m->position = m->size;
        return -1;
    }
    m->position = static_cast<uint32_t>(to);
    return 0;
}

int Ogg_MemClose(void*)
{
    // The bytes belong to the sound, so there is nothing to release.
    return 0;
}

long Ogg_MemTell(void* source)
{
    return static_cast<long>(static_cast<SOggMemory*>(source)->position);
}

// ---- worker, main-thread side ----

COggThread::~COggThread()
{
    Shutdown();
}

// Makes one channel for each of first, first + stride, first + 2 * stride and so on. The thread is
// started last because it uses the lock, channels, pcm and snapshot from its first pass. On
// failure all of it is released again, and a later call may retry.
bool COggThread::Start(int32_t first, int32_t stride, int32_t count)
{
    const SAudioEngine& a = Audio_Engine();
    channels = new SOggChannel[static_cast<size_t>(count)];
    channelCount = count;
    hasLog = false;
    quit = false;
    logLength = 0;
    log[0] = '\0';
    firstChannel = first;
    pcm = static_cast<uint8_t*>(MEM_ALLOC(OGG_PCM_BYTES));
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t c = first + i * stride;
        // An index without a source gets source 0.
        uint32_t source = (c >= 0 && static_cast<size_t>(c) < a.sources.size()) ? a.sources[static_cast<size_t>(c)] : 0;
        channels[i].Init(source);
        channels[i].channelIndex = c;
    }
    snapshot = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(count) + 1));
    lock = new Mutex("OggMutex");
    thread = new Thread;
    if (!thread->Start(Ogg_ThreadProc, this))
    {
        DebugConsole->Output("Error %d creating ogg thread\n", static_cast<int>(thread->LastError()));
        Release();
        return false;
    }
    started = true;
    return true;
}

void COggThread::Shutdown()
{
    if (!started)
        return;
    {
        CLock l(lock);
        quit = true;
    }
    // The lock must be free here, since the worker needs it to see quit and again to clear its
    // flags. Only after the exit may Release delete what the thread was using.
    thread->WaitForExit();
    Release();
}

void COggThread::Release()
{
    delete thread;
    thread = nullptr;
    delete lock;
    lock = nullptr;
    delete[] channels;
    channels = nullptr;
    channelCount = 0;
    if (pcm)
        MEM_FREE(pcm);
    pcm = nullptr;
    if (snapshot)
        MEM_FREE(snapshot);
    snapshot = nullptr;
    // Makes a second Shutdown do nothing, which the destructor relies on after COggAudio::Free has
    // already shut the worker down.
    started = false;
}

void COggThread::Play(int32_t slot, SAudioSound* sound, bool loop)
{
    CLock l(lock);
    SOggChannel& ch = channels[slot];
    // Replaces any command not yet taken, so the latest one wins: a stop followed by a play within
    // one pass reaches the worker as the play alone, which still closes the old stream.
    ch.command = loop ? (OGG_CMD_PLAY | OGG_CMD_LOOP) : OGG_CMD_PLAY;
    ch.pending = sound;
    ch.active = true;
}

void COggThread::Stop(int32_t slot)
{
    // The worker clears the active flag once it has stopped the source, so
    // the engine cannot hand the source to an in-memory sound before that.
    CLock l(lock);
    channels[slot].command = OGG_CMD_STOP;
}

void COggThread::SetPaused(int32_t slot, bool paused)
{
    CLock l(lock);
    SOggChannel& ch = channels[slot];
    if ((ch.command & OGG_CMD_PLAY) == 0)
        return;
    if (paused)
        ch.command |= OGG_CMD_PAUSED;
    else
        ch.command &= static_cast<uint8_t>(~OGG_CMD_PAUSED);
}

void COggThread::FlushLog()
{
    CLock l(lock);
    if (!hasLog)
        return;
    DebugConsole->Output("(%d): ", firstChannel);
    // Passed as an argument and not as the format, so a percent sign in a logged file name is
    // printed as it is.
    DebugConsole->Output("%s", log);
    log[0] = '\0';
    logLength = 0;
    hasLog = false;
}

bool COggThread::ChannelActive(int32_t slot)
{
    CLock l(lock);
    return channels[slot].active;
}

uint8_t COggThread::PendingCommand(int32_t slot)
{
    CLock l(lock);
    return channels[slot].command;
}

// Gathers text for FlushLog, so that the console is written from the main thread's Tick. A message
// is cut to 255 characters, and whatever no longer fits the log is dropped until the next flush.
void COggThread::Log(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CLock l(lock);
    hasLog = true;
    size_t room = OGG_LOG_BYTES - 1 - logLength;
    size_t n = std::strlen(line);
    if (n > room)
        n = room;
    std::memcpy(log + logLength, line, n);
    logLength += n;
    log[logLength] = '\0';
}

// Runs on the worker as its last step. The lock is taken only for the flag, after the source has
// been stopped.
void COggThread::StopAllChannels()
{
    for (int32_t i = 0; i < channelCount; ++i)
    {
        SOggChannel& ch = channels[i];
        if (ch.state == OGG_IDLE)
            continue;
        ch.Stop();
        CLock l(lock);
        ch.active = false;
    }
    // Channels whose stop was still pending have nothing left to stop.
    CLock l(lock);
    for (int32_t i = 0; i < channelCount; ++i)
        if (channels[i].state == OGG_IDLE)
            channels[i].active = false;
}

// ---- pool ----

COggAudio::~COggAudio()
{
    Free();
}

void COggAudio::Init(int32_t workers_, int32_t channels_, int32_t music)
{
    Free();
    workerCount = workers_;
    channelCount = channels_;
    musicChannel = music;
    workers = new COggThread[static_cast<size_t>(workerCount)];
    musicRecord = nullptr;
}

void COggAudio::Free()
{
    if (workers)
    {
        for (int32_t i = 0; i < workerCount; ++i)
            workers[i].Shutdown();
        delete[] workers;
    }
    workers = nullptr;
    workerCount = 0;
    musicRecord = nullptr;
}

// Deals channels out in turn: with 10 channels and 4 workers, channel 6 goes to worker 2, slot 1.
// A worker's thread is started the first time one of its channels is asked for. Null means a
// channel out of range or a thread that did not start.
COggThread* COggAudio::ThreadFor(int32_t channel, int32_t* slot)
{
    if (workers == nullptr || workerCount <= 0 || channel < 0 || channel >= channelCount)
        return nullptr;
    int32_t k = channel % workerCount;
    COggThread& w = workers[k];
    *slot = channel / workerCount;
    if (!w.started)
    {
        // Counts this worker's channels, rounding up: with 10 channels and 4 workers, workers 0
        // and 1 get 3 each, and workers 2 and 3 get 2 each.
        int32_t count = (channelCount - k + workerCount - 1) / workerCount;
        if (!w.Start(k, workerCount, count))
            return nullptr;
    }
    if (channel == musicChannel)
        musicRecord = &w.channels[*slot];
    return &w;
}

// True means the play was handed to the worker, not that the stream opened. A later failure shows
// up in the log and as an active flag that goes false.
bool COggAudio::PlaySound(int32_t channel, SAudioSound* sound, bool loop)
{
    if (sound->streamFromFile && !sound->hasFilePath)
    {
        DebugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sound->hasName ? sound->name.c_str() : "(null)");
        return false;
    }
    int32_t slot = 0;
    COggThread* w = ThreadFor(channel, &slot);
    if (w == nullptr)
        return false;
    w->Play(slot, sound, loop);
    return true;
}

void COggAudio::StopSound(int32_t channel)
{
    int32_t slot = 0;
    if (COggThread* w = ThreadFor(channel, &slot))
        w->Stop(slot);
}

void COggAudio::PauseSound(int32_t channel)
{
    const SAudioEngine& a = Audio_Engine();
    if (channel < 0 || static_cast<size_t>(channel) >= a.sources.size())
        return;
    int32_t state = OpenAL().GetSourcei(a.sources[static_cast<size_t>(channel)], OAL::SOURCE_STATE);
    // A sounding source is paused directly in OpenAL. Its queue stays in place, and the worker
    // restarts only stopped sources, so it does not undo the pause.
    if (state == OAL::PLAYING)
        OpenAL().SourcePause(a.sources[static_cast<size_t>(channel)]);
    else if (state != OAL::PAUSED)
    {
        int32_t slot = 0;
        if (COggThread* w = ThreadFor(channel, &slot))
            w->SetPaused(slot, true);
    }
}

void COggAudio::ResumeSound(int32_t channel)
{
    const SAudioEngine& a = Audio_Engine();
    if (channel < 0 || static_cast<size_t>(channel) >= a.sources.size())
        return;
    int32_t state = OpenAL().GetSourcei(a.sources[static_cast<size_t>(channel)], OAL::SOURCE_STATE);
    if (state == OAL::PAUSED)
        OpenAL().SourcePlay(a.sources[static_cast<size_t>(channel)]);
    else if (state != OAL::PLAYING)
    {
        int32_t slot = 0;
        if (COggThread* w = ThreadFor(channel, &slot))
            w->SetPaused(slot, false);
    }
}

// Voices are matched to channels by index. A voice is released only after its channel has gone
// inactive, that is, once the worker has let go of the source.
void COggAudio::Tick(SAudioVoice* const* voices, size_t voiceCount, SAudioVoice* music)
{
    for (int32_t k = 0; k < workerCount; ++k)
    {
        COggThread& w = workers[k];
        if (!w.started)
            continue;
        w.FlushLog();
        for (int32_t i = 0; i < w.channelCount; ++i)
        {
            int32_t c = w.channels[i].channelIndex;
            // Channel numbers rise within a worker, so the remaining ones are out of range too.
            if (c < 0 || static_cast<size_t>(c) >= voiceCount)
                break;
            SAudioVoice* v = voices[c];
            if (v->active && v->streamed && !w.ChannelActive(i))
                Audio_ReleaseVoice(v);
        }
    }
    // The music voice is passed separately from the list. Until its channel has been looked up
    // once there is no stream to ask about.
    if (music && music->active && music->streamed && musicRecord)
    {
        int32_t slot = 0;
        COggThread* w = ThreadFor(musicChannel, &slot);
        if (w && !w->ChannelActive(slot))
            Audio_ReleaseVoice(music);
    }
}

float COggAudio::SoundLength(SAudioSound*)
{
    return 0.0f;
}

// ---- whole-sound decoding ----

uint32_t DecompressOgg(SAudioSound* sound)
{
    if (sound == nullptr || sound->data == nullptr || sound->dataSize == 0)
        return 0;
    const char* name = sound->hasName ? sound->name.c_str() : "(null)";
    DebugConsole->Output("Decoding ogg %s ...\n", name);
    SOggMemory memory{sound->data, sound->dataSize, 0};
    OggVorbis_File decoder{};
    int r = ov_open_callbacks(&memory, &decoder, nullptr, 0, kMemoryCallbacks);
    if (r != 0)
    {
        DebugConsole->Output("Error %d opening ogg stream for %s\n", r, name);
        return 0;
    }
    vorbis_info* info = ov_info(&decoder, -1);
    bool mono = info && info->channels == 1;
    int32_t format = mono ? OAL::FORMAT_MONO16 : OAL::FORMAT_STEREO16;
    // Tremor delivers 16-bit samples, so a frame takes 2 bytes in mono and 4 in stereo.
    int64_t frameBytes = mono ? 2 : 4;
    int32_t rate = info ? static_cast<int32_t>(info->rate) : 0;
    // The stream states its own length: a negative or huge one is refused
    // before anything is allocated for it.
    int64_t frames = ov_pcm_total(&decoder, -1);
    // Dividing the cap instead of multiplying the frames keeps a huge stated count from
    // overflowing.
    if (frames < 0 || frames > OGG_DECODE_CAP / frameBytes)
    {
        DebugConsole->Output("Ogg stream %s states %lld sample frames; not decoded\n", name,
                             static_cast<long long>(frames));
        ov_clear(&decoder);
        return 0;
    }
    int64_t size = frames * frameBytes;
    // Grown as the data arrive, so a stated length the data do not hold
    // costs nothing.
    int64_t capacity = size < (int64_t(1) << 20) ? size : (int64_t(1) << 20);
    // The extra byte keeps the request above zero for a stream of no frames.
    auto* pcm = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(capacity) + 1));
    if (pcm == nullptr)
    {
        DebugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", static_cast<int>(size), name);
        ov_clear(&decoder);
        return 0;
    }
    int64_t got = 0;
    while (got < size)
    {
        if (got == capacity)
        {
            // Doubles up to the stated size: 5 MiB of sound goes through 1, 2, 4 and 5 MiB.
            capacity = capacity * 2 < size ? capacity * 2 : size;
            pcm = static_cast<uint8_t*>(MEM_REALLOC(pcm, static_cast<size_t>(capacity) + 1));
        }
        int64_t want = capacity - got;
        int section = 0;
        long n = ov_read(&decoder, reinterpret_cast<char*>(pcm) + got, static_cast<int>(want), &section);
        if (n < 1)
        {
            if (n < 0)
                DebugConsole->Output("ov_read error: %d\n", static_cast<int>(n));
            break;
        }
        got += n;
    }
    // A mismatch is only reported. What was decoded is still uploaded, with got and not size as
    // its length, so the unfilled rest of the block is left out.
    if (got != size)
        DebugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(got),
                             static_cast<int>(size));
    ov_clear(&decoder);
    uint32_t buffer = 0;
    IOpenAL& al = OpenAL();
    al.GenBuffers(1, &buffer);
    al.BufferData(buffer, format, pcm, static_cast<int32_t>(got), rate);
    Audio_CheckError("DecompressOgg: alBufferData");
    MEM_FREE(pcm);
    return buffer;
}
