// The sound systems' OpenAL calls on OpenAL Soft and freealut.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstring>

#include "platform/openal/OpenAL.h"

// The header restates the AL values because it may not include the AL headers. These checks stop
// the build if one of them differs, which lets the class below pass parameters on without
// translating them.
static_assert(OAL::SOURCE_STATE == AL_SOURCE_STATE && OAL::PLAYING == AL_PLAYING && OAL::PAUSED == AL_PAUSED &&
              OAL::STOPPED == AL_STOPPED && OAL::INITIAL == AL_INITIAL);
static_assert(OAL::BUFFER == AL_BUFFER && OAL::LOOPING == AL_LOOPING && OAL::GAIN == AL_GAIN &&
              OAL::PITCH == AL_PITCH && OAL::POSITION == AL_POSITION && OAL::VELOCITY == AL_VELOCITY);
static_assert(OAL::SOURCE_RELATIVE == AL_SOURCE_RELATIVE && OAL::MAX_DISTANCE == AL_MAX_DISTANCE &&
              OAL::REFERENCE_DISTANCE == AL_REFERENCE_DISTANCE && OAL::ROLLOFF_FACTOR == AL_ROLLOFF_FACTOR);
static_assert(OAL::ORIENTATION == AL_ORIENTATION && OAL::BUFFERS_QUEUED == AL_BUFFERS_QUEUED &&
              OAL::BUFFERS_PROCESSED == AL_BUFFERS_PROCESSED);
static_assert(OAL::FORMAT_MONO16 == AL_FORMAT_MONO16 && OAL::FORMAT_STEREO16 == AL_FORMAT_STEREO16 &&
              OAL::FREQUENCY == AL_FREQUENCY && OAL::BITS == AL_BITS && OAL::CHANNELS == AL_CHANNELS &&
              OAL::SIZE == AL_SIZE);
static_assert(OAL::INVALID_NAME == AL_INVALID_NAME && OAL::INVALID_VALUE == AL_INVALID_VALUE &&
              OAL::INVALID_OPERATION == AL_INVALID_OPERATION);
static_assert(OAL::INVERSE_DISTANCE == AL_INVERSE_DISTANCE &&
              OAL::INVERSE_DISTANCE_CLAMPED == AL_INVERSE_DISTANCE_CLAMPED &&
              OAL::LINEAR_DISTANCE == AL_LINEAR_DISTANCE && OAL::LINEAR_DISTANCE_CLAMPED == AL_LINEAR_DISTANCE_CLAMPED &&
              OAL::EXPONENT_DISTANCE == AL_EXPONENT_DISTANCE &&
              OAL::EXPONENT_DISTANCE_CLAMPED == AL_EXPONENT_DISTANCE_CLAMPED);

namespace
{
// Reads the AU header's big-endian fields byte by byte, so alignment does not matter. Each byte is
// widened first, as shifting a promoted int could reach its sign bit. Bytes 00 00 00 18 give 24.
uint32_t BE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// The same for the little-endian sizes in RIFF files: bytes 10 00 00 00 give 16.
uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Most calls go straight to AL. Starting, stopping, loading file images and reading freealut
// errors carry logic of their own, built around m_PendingError and the device and context held
// here.
class COpenALSoft final : public IOpenAL
{
public:
    // Reading the error also clears it, so a second call does not repeat it.
    int32_t GetError() override { return alGetError(); }
    bool HasContext() override { return alcGetCurrentContext() != nullptr; }

    void GenSources(int32_t n, uint32_t* names) override { alGenSources(n, names); }
    void DeleteSources(int32_t n, const uint32_t* names) override { alDeleteSources(n, names); }
    void Sourcei(uint32_t s, int32_t p, int32_t v) override { alSourcei(s, p, v); }
    void Sourcef(uint32_t s, int32_t p, float v) override { alSourcef(s, p, v); }
    void Source3f(uint32_t s, int32_t p, float x, float y, float z) override { alSource3f(s, p, x, y, z); }
    int32_t GetSourcei(uint32_t s, int32_t p) override
    {
        // AL writes nothing when the source or parameter is invalid, so the caller then gets 0 and
        // finds the reason through GetError.
        ALint v = 0;
        alGetSourcei(s, p, &v);
        return v;
    }
    void SourcePlay(uint32_t s) override { alSourcePlay(s); }
    void SourceStop(uint32_t s) override { alSourceStop(s); }
    void SourcePause(uint32_t s) override { alSourcePause(s); }
    void SourceQueueBuffers(uint32_t s, int32_t n, const uint32_t* b) override { alSourceQueueBuffers(s, n, b); }
    void SourceUnqueueBuffers(uint32_t s, int32_t n, uint32_t* b) override { alSourceUnqueueBuffers(s, n, b); }

    void GenBuffers(int32_t n, uint32_t* names) override { alGenBuffers(n, names); }
    void DeleteBuffers(int32_t n, const uint32_t* names) override { alDeleteBuffers(n, names); }
    bool IsBuffer(uint32_t b) override { return alIsBuffer(b) == AL_TRUE; }
    void BufferData(uint32_t b, int32_t format, const void* data, int32_t size, int32_t freq) override
    {
        alBufferData(b, format, data, size, freq);
    }
    int32_t GetBufferi(uint32_t b, int32_t p) override
    {
        // Starts at 0 for the same reason as in GetSourcei.
        ALint v = 0;
        alGetBufferi(b, p, &v);
        return v;
    }

    void DistanceModel(int32_t model) override { alDistanceModel(model); }
    void Listenerf(int32_t p, float v) override { alListenerf(p, v); }
    void Listener3f(int32_t p, float x, float y, float z) override { alListener3f(p, x, y, z); }
    void Listenerfv(int32_t p, const float* v) override { alListenerfv(p, v); }

    // freealut's own start would make a context with OpenAL Soft's default
    // of 256 sources; the legacy device takes four per sound, so ask for more.
    bool AlutInit() override
    {
        // Starts freealut's own state without a device or context; both are opened below. If this
        // fails, the reason stays in freealut for AlutGetError.
        if (alutInitWithoutContext(nullptr, nullptr) != AL_TRUE)
            return false;
        m_Device = alcOpenDevice(nullptr);
        if (m_Device == nullptr)
        {
            // freealut knows nothing of a device opened here, so the failure is noted for
            // AlutGetError to hand out.
            m_PendingError = ALUT_ERROR_OPEN_DEVICE;
            return false;
        }
        // Pairs of name and value, ended by a zero. At four sources per sound, 1024 is enough for
        // 256 sounds.
        const ALCint attributes[] = {ALC_MONO_SOURCES, 1024, 0};
        m_Context = alcCreateContext(m_Device, attributes);
        if (m_Context == nullptr || alcMakeContextCurrent(m_Context) != ALC_TRUE)
        {
            m_PendingError = ALUT_ERROR_CREATE_CONTEXT;
            // The context may exist and merely have failed to become current, so both handles go
            // through the common cleanup.
            CloseDevice();
            return false;
        }
        return true;
    }
    // After a start without context, alutExit leaves device and context alone, so they have to be
    // closed here.
    void AlutExit() override
    {
        CloseDevice();
        alutExit();
    }
    // Returns 0 for a refused image. Callers then read the reason through AlutGetError, just as
    // for a failure inside freealut.
    uint32_t CreateBufferFromFileImage(const void* data, int32_t length) override
    {
        if (!OpenAL_SoundImageFits(data, length))
        {
            m_PendingError = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
            return 0;
        }
        return alutCreateBufferFromFileImage(data, length);
    }
    int32_t AlutGetError() override
    {
        // Our own refusal comes first and is cleared by the read, as freealut's errors are.
        if (int32_t e = m_PendingError)
        {
            m_PendingError = 0;
            // Discards any older freealut error, which would otherwise surface on the next read as
            // if it were new.
            alutGetError();
            return e;
        }
        return alutGetError();
    }
    const char* AlutGetErrorString(int32_t error) override { return alutGetErrorString(error); }

private:
    // The order matters: a context must not be current when destroyed, and a device cannot be
    // closed while it still has contexts. Clearing the pointers makes a repeated call harmless.
    void CloseDevice()
    {
        if (m_Context)
        {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_Context);
            m_Context = nullptr;
        }
        if (m_Device)
        {
            alcCloseDevice(m_Device);
            m_Device = nullptr;
        }
    }

    int32_t m_PendingError = 0;  // a refusal of ours, read as freealut's error
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
};

// The device lives as long as the process; tests install a fake in its place.
struct SOpenALProcess
{
    COpenALSoft soft;
    IOpenAL* current = &soft;
};
// Initialised at compile time, so OpenAL() already works when called from constructors of other
// static objects.
constinit SOpenALProcess g_OpenAL;
}  // namespace

// Looks up the current implementation on each call. A reference kept across OpenAL_Install goes on
// naming the old one.
IOpenAL& OpenAL()
{
    return *g_OpenAL.current;
}

// Does not take ownership, so a replacement must outlive its use. Null is returned if OpenAL Soft
// was in place, so passing the result back in restores the former state either way.
IOpenAL* OpenAL_Install(IOpenAL* al)
{
    IOpenAL* old = g_OpenAL.current == &g_OpenAL.soft ? nullptr : g_OpenAL.current;
    g_OpenAL.current = al ? al : &g_OpenAL.soft;
    return old;
}

bool OpenAL_SoundImageFits(const void* data, int64_t length)
{
    // The 12 bytes cover everything the signature comparisons below read.
    if (data == nullptr || length < 12)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (std::memcmp(p, ".snd", 4) == 0)
    {
        // An AU header has six 32-bit fields, hence 24 bytes, and its sample data cannot begin
        // earlier.
        if (length < 24)
            return false;
        // Held in 64 bits so that the sum cannot wrap: offset 24 plus size 0xFFFFFFF0 would come
        // to 8 in 32 bits and pass.
        uint64_t offset = BE32(p + 4), size = BE32(p + 8);
        // 0xFFFFFFFF is "size unknown": the reader would take it as stated.
        return offset >= 24 && size != 0xFFFFFFFFu && offset + size <= static_cast<uint64_t>(length);
    }
    // The overall RIFF size in bytes 4 to 7 is not consulted; the chunks are measured against the
    // real length instead.
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return false;
    uint64_t pos = 12;
    // Set once a format chunk has been seen. Sample data that comes before it is refused.
    bool format = false;
    // Each chunk has an 8-byte header, its tag and size, so every pass moves forward. In a plain
    // file the format chunk at 12 has size 16 and ends at 36; the data chunk there has its samples
    // from 44. With 100 bytes of samples the image needs 144 bytes. Chunks after the data are not
    // examined.
    while (pos + 8 <= static_cast<uint64_t>(length))
    {
        uint64_t size = LE32(p + pos + 4);
        uint64_t end = pos + 8 + size;
        if (end > static_cast<uint64_t>(length))
            return false;
        if (std::memcmp(p + pos, "fmt ", 4) == 0)
        {
            // The basic format fields take 16 bytes.
            if (size < 16)
                return false;
            format = true;
        }
        else if (std::memcmp(p + pos, "data", 4) == 0)
            return format;
        // An odd-sized chunk is followed by a pad byte, which the reader skips.
        pos = end + (size & 1);
    }
    // The chunks ran out before any sample data.
    return false;
}
