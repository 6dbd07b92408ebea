// A recording stand-in for OpenAL and freealut: sources and buffers with
// just enough state for the sound systems, every call written to a log.
// Thread-safe, since the Ogg workers call it too.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/openal/OpenAL.h"

namespace testsupport
{
// Answers the IOpenAL calls from maps in memory, so sound code runs without a device. Constructing
// the object installs it; from then on commands such as SourcePlay write a log line and update the
// maps under one mutex, and queries such as GetSourcei read those maps without logging. Tests read
// the results through the accessors and steer the fake with SetState, Process and RaiseError. No
// time passes here: a playing source goes on playing until a call or a test changes it.
class FakeOpenAL : public IOpenAL
{
public:
    struct Source
    {
        int32_t state = OAL::INITIAL;
        // Parameters are keyed by their OpenAL number, and one that was never set has no entry,
        // which lets Int and Float tell unset from zero.
        std::map<int32_t, int32_t> ints;
        std::map<int32_t, float> floats;
        std::map<int32_t, std::vector<float>> vectors;
        std::vector<uint32_t> queued;
        // How many buffers at the front of the queue count as played. Process adds to it without
        // looking at the queue length, so a test keeps n within what is queued.
        int32_t processed = 0;
    };
    struct Buffer
    {
        int32_t format = 0, size = 0, frequency = 0;
        std::vector<uint8_t> data;
    };

    // The previous implementation is put back on destruction, so nested fakes must end in reverse
    // order of creation.
    FakeOpenAL() { m_Previous = OpenAL_Install(this); }
    ~FakeOpenAL() override { OpenAL_Install(m_Previous); }
    FakeOpenAL(const FakeOpenAL&) = delete;
    FakeOpenAL& operator=(const FakeOpenAL&) = delete;

    // ---- what tests look at ----
    std::vector<std::string> Calls()
    {
        // Returns a copy, since a worker may append to the log while the test is still reading.
        std::lock_guard<std::mutex> l(m);
        return log;
    }
    size_t CallCount()
    {
        std::lock_guard<std::mutex> l(m);
        return log.size();
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> l(m);
        log.clear();
    }
    // Matches by prefix alone: "Listenerf" also counts Listenerfv lines, while "Listenerf " with
    // the space does not.
    int CountCalls(const std::string& prefix)
    {
        std::lock_guard<std::mutex> l(m);
        int n = 0;
        for (const std::string& c : log)
            if (c.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }
    int32_t State(uint32_t s)
    {
        std::lock_guard<std::mutex> l(m);
        // An unknown name gets a fresh entry here, so it reads as INITIAL instead of failing.
        return sources[s].state;
    }
    void SetState(uint32_t s, int32_t state)
    {
        std::lock_guard<std::mutex> l(m);
        sources[s].state = state;
    }
    // Returns none when the parameter was never set, so a test can tell that from a value that was
    // set to 0.
    float Float(uint32_t s, int32_t param, float none = -999.0f)
    {
        std::lock_guard<std::mutex> l(m);
        auto it = sources[s].floats.find(param);
        return it == sources[s].floats.end() ? none : it->second;
    }
    int32_t Int(uint32_t s, int32_t param, int32_t none = -999)
    {
        std::lock_guard<std::mutex> l(m);
        auto it = sources[s].ints.find(param);
        return it == sources[s].ints.end() ? none : it->second;
    }
    std::vector<float> Vector(uint32_t s, int32_t param)
    {
        std::lock_guard<std::mutex> l(m);
        return sources[s].vectors[param];
    }
    // Marks n queued buffers of the source as played.
    void Process(uint32_t s, int32_t n)
    {
        std::lock_guard<std::mutex> l(m);
        sources[s].processed += n;
    }
    Buffer BufferOf(uint32_t b)
    {
        std::lock_guard<std::mutex> l(m);
        // Looking up an unknown name adds an empty buffer under it, so ask IsBuffer first when the
        // name may be gone.
        return buffers[b];
    }
    void RaiseError(int32_t e)
    {
        std::lock_guard<std::mutex> l(m);
        // One slot only: a newer error replaces one not yet read.
        error = e;
    }

    // Lower this to make GenSources fail. Tests reach these public fields without the lock, so
    // touch them while no worker is calling.
    int32_t maxSources = 256;
    int32_t listenerGainCalls = 0;
    float listenerGain = 1.0f;
    int32_t distanceModel = 0;
    bool context = true;

    // ---- IOpenAL ----
    int32_t GetError() override
    {
        std::lock_guard<std::mutex> l(m);
        int32_t e = error;
        // Reading clears the error, as alGetError does, so a second call returns 0.
        error = 0;
        return e;
    }
    bool HasContext() override { return context; }
    void GenSources(int32_t n, uint32_t* names) override
    {
        std::lock_guard<std::mutex> l(m);
        // Logged before the limit check, so refused requests are counted too.
        Log("GenSources %d", n);
        // All or nothing: with 250 live and a limit of 256, asking for 10 creates none and leaves
        // names unwritten.
        if (liveSources + n > maxSources)
        {
            error = OAL::INVALID_VALUE;
            return;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            // Incremented before use, so the first source is 1001 and 0 is never handed out at the
            // start of the range.
            names[i] = ++nextName;
            sources[names[i]] = Source{};
        }
        liveSources += n;
    }
    void DeleteSources(int32_t n, const uint32_t* names) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("DeleteSources %d", n);
        for (int32_t i = 0; i < n; ++i)
            sources.erase(names[i]);
        liveSources -= n;
    }
    void Sourcei(uint32_t s, int32_t p, int32_t v) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("Sourcei %u %x %d", s, p, v);
        // Setting BUFFER, also to 0, empties the queue, as OpenAL does when a static buffer is
        // attached or detached.
        if (p == OAL::BUFFER)
            sources[s].queued.clear();
        sources[s].ints[p] = v;
    }
    void Sourcef(uint32_t s, int32_t p, float v) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("Sourcef %u %x %g", s, p, v);
        sources[s].floats[p] = v;
    }
    void Source3f(uint32_t s, int32_t p, float x, float y, float z) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("Source3f %u %x %g %g %g", s, p, x, y, z);
        sources[s].vectors[p] = {x, y, z};
    }
    int32_t GetSourcei(uint32_t s, int32_t p) override
    {
        std::lock_guard<std::mutex> l(m);
        Source& src = sources[s];
        if (p == OAL::SOURCE_STATE)
            return src.state;
        if (p == OAL::BUFFERS_PROCESSED)
            return src.processed;
        if (p == OAL::BUFFERS_QUEUED)
            return static_cast<int32_t>(src.queued.size());
        // Other parameters return what Sourcei last stored, or 0 if nothing was.
        return src.ints[p];
    }
    void SourcePlay(uint32_t s) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("SourcePlay %u", s);
        sources[s].state = OAL::PLAYING;
    }
    void SourceStop(uint32_t s) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("SourceStop %u", s);
        sources[s].state = OAL::STOPPED;
        // Stopping marks the whole queue as played, so with 3 queued and 1 processed the count
        // becomes 3 and all can be unqueued.
        sources[s].processed = static_cast<int32_t>(sources[s].queued.size());
    }
    void SourcePause(uint32_t s) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("SourcePause %u", s);
        sources[s].state = OAL::PAUSED;
    }
    void SourceQueueBuffers(uint32_t s, int32_t n, const uint32_t* b) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("SourceQueueBuffers %u %d", s, n);
        for (int32_t i = 0; i < n; ++i)
            sources[s].queued.push_back(b[i]);
    }
    void SourceUnqueueBuffers(uint32_t s, int32_t n, uint32_t* b) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("SourceUnqueueBuffers %u %d", s, n);
        Source& src = sources[s];
        // Stops at an empty queue and leaves the rest of b unwritten. The played count does not
        // limit it: with two queued, one processed and n of 2, both come out and the count ends at
        // 0.
        for (int32_t i = 0; i < n && !src.queued.empty(); ++i)
        {
            b[i] = src.queued.front();
            src.queued.erase(src.queued.begin());
            if (src.processed > 0)
                --src.processed;
        }
    }
    void GenBuffers(int32_t n, uint32_t* names) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("GenBuffers %d", n);
        for (int32_t i = 0; i < n; ++i)
        {
            names[i] = ++nextBuffer;
            buffers[names[i]] = Buffer{};
        }
    }
    void DeleteBuffers(int32_t n, const uint32_t* names) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("DeleteBuffers %d", n);
        for (int32_t i = 0; i < n; ++i)
            buffers.erase(names[i]);
    }
    bool IsBuffer(uint32_t b) override
    {
        std::lock_guard<std::mutex> l(m);
        return buffers.count(b) != 0;
    }
    void BufferData(uint32_t b, int32_t format, const void* data, int32_t size, int32_t freq) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("BufferData %u %x %d %d", b, format, size, freq);
        Buffer& buf = buffers[b];
        buf.format = format;
        buf.size = size;
        buf.frequency = freq;
        // Copies the bytes, so the caller may free its data straight after the call.
        buf.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    int32_t GetBufferi(uint32_t b, int32_t p) override
    {
        std::lock_guard<std::mutex> l(m);
        // Uses find rather than indexing, so that asking about an unknown name raises an error and
        // does not create the buffer.
        auto it = buffers.find(b);
        if (it == buffers.end())
        {
            error = OAL::INVALID_NAME;
            return 0;
        }
        const Buffer& buf = it->second;
        // Every format except FORMAT_STEREO16 reports one channel, and the bits are 16 throughout.
        bool stereo = buf.format == OAL::FORMAT_STEREO16;
        switch (p)
        {
            case OAL::SIZE: return buf.size;
            case OAL::BITS: return 16;
            case OAL::CHANNELS: return stereo ? 2 : 1;
            case OAL::FREQUENCY: return buf.frequency;
            default: return 0;
        }
    }
    void DistanceModel(int32_t model) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("DistanceModel %x", model);
        distanceModel = model;
    }
    void Listenerf(int32_t p, float v) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("Listenerf %x %g", p, v);
        // Only the gain is kept for tests; other parameters show up in the log alone.
        if (p == OAL::GAIN)
        {
            listenerGain = v;
            ++listenerGainCalls;
        }
    }
    void Listener3f(int32_t p, float x, float y, float z) override
    {
        std::lock_guard<std::mutex> l(m);
        Log("Listener3f %x %g %g %g", p, x, y, z);
    }
    void Listenerfv(int32_t p, const float* v) override
    {
        std::lock_guard<std::mutex> l(m);
        // Reads six floats whatever p is, so the caller's array must hold that many.
        Log("Listenerfv %x %g %g %g %g %g %g", p, v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    bool AlutInit() override
    {
        std::lock_guard<std::mutex> l(m);
        Log("AlutInit");
        return true;
    }
    void AlutExit() override
    {
        std::lock_guard<std::mutex> l(m);
        Log("AlutExit");
    }
    uint32_t CreateBufferFromFileImage(const void* data, int32_t length) override
    {
        {
            // The lock ends with this block because GenBuffers and BufferData take the same mutex,
            // which is not recursive; holding it further would deadlock.
            std::lock_guard<std::mutex> l(m);
            Log("CreateBufferFromFileImage %d", length);
            if (!OpenAL_SoundImageFits(data, length))
            {
                // Kept apart from the OpenAL error, so AlutGetError reports it and GetError does
                // not.
                alutError = 0x211;
                return 0;
            }
        }
        uint32_t b = 0;
        GenBuffers(1, &b);
        // The image is stored whole and unparsed, header included, so the buffer's size equals
        // length.
        BufferData(b, OAL::FORMAT_MONO16, data, length, 22050);
        return b;
    }
    int32_t AlutGetError() override
    {
        std::lock_guard<std::mutex> l(m);
        int32_t e = alutError;
        alutError = 0;
        return e;
    }
    const char* AlutGetErrorString(int32_t) override { return "fake alut error"; }

private:
    // The caller must hold m, as nothing is locked here. The implicit this is argument 1, which
    // makes the format 2 and its values start at 3.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[160];
        va_list args;
        va_start(args, format);
        // Longer lines are cut to 159 characters plus the terminator.
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        log.emplace_back(line);
    }

    std::mutex m;
    std::vector<std::string> log;
    std::map<uint32_t, Source> sources;
    std::map<uint32_t, Buffer> buffers;
    uint32_t nextName = 1000;
    uint32_t nextBuffer = 5000;
    // Counted apart from the map, since lookups such as State can add entries that GenSources
    // never made.
    int32_t liveSources = 0;
    int32_t error = 0;
    int32_t alutError = 0;
    IOpenAL* m_Previous = nullptr;
};
}  // namespace testsupport
