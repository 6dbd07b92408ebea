// The OpenAL and freealut calls of the sound systems, behind one interface so
// that nothing outside the platform includes the AL headers and tests can
// put a recording fake in their place. The constants carry the AL values.
#pragma once
#include <cstdint>

namespace OAL
{
constexpr int32_t NONE = 0;
constexpr int32_t NO_ERROR_ = 0;
constexpr int32_t SOURCE_RELATIVE = 0x0202;
constexpr int32_t PITCH = 0x1003;
constexpr int32_t POSITION = 0x1004;
constexpr int32_t VELOCITY = 0x1006;
constexpr int32_t LOOPING = 0x1007;
constexpr int32_t BUFFER = 0x1009;
constexpr int32_t GAIN = 0x100A;
constexpr int32_t ORIENTATION = 0x100F;
constexpr int32_t SOURCE_STATE = 0x1010;
constexpr int32_t INITIAL = 0x1011;
constexpr int32_t PLAYING = 0x1012;
constexpr int32_t PAUSED = 0x1013;
constexpr int32_t STOPPED = 0x1014;
constexpr int32_t BUFFERS_QUEUED = 0x1015;
constexpr int32_t BUFFERS_PROCESSED = 0x1016;
constexpr int32_t REFERENCE_DISTANCE = 0x1020;
constexpr int32_t SAMPLE_OFFSET = 0x1025;
constexpr int32_t ROLLOFF_FACTOR = 0x1021;
constexpr int32_t MAX_DISTANCE = 0x1023;
constexpr int32_t FORMAT_MONO16 = 0x1101;
constexpr int32_t FORMAT_STEREO16 = 0x1103;
constexpr int32_t FREQUENCY = 0x2001;
constexpr int32_t BITS = 0x2002;
constexpr int32_t CHANNELS = 0x2003;
constexpr int32_t SIZE = 0x2004;
constexpr int32_t INVALID_NAME = 0xA001;
constexpr int32_t INVALID_VALUE = 0xA003;
constexpr int32_t INVALID_OPERATION = 0xA004;
constexpr int32_t INVERSE_DISTANCE = 0xD001;
constexpr int32_t INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int32_t LINEAR_DISTANCE = 0xD003;
constexpr int32_t LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int32_t EXPONENT_DISTANCE = 0xD005;
constexpr int32_t EXPONENT_DISTANCE_CLAMPED = 0xD006;
}  // namespace OAL

class IOpenAL
{
public:
    virtual ~IOpenAL() = default;

    virtual int32_t GetError() = 0;
    virtual bool HasContext() = 0;  // alcGetCurrentContext is not null

    virtual void GenSources(int32_t n, uint32_t* names) = 0;
    virtual void DeleteSources(int32_t n, const uint32_t* names) = 0;
    virtual void Sourcei(uint32_t source, int32_t param, int32_t value) = 0;
    virtual void Sourcef(uint32_t source, int32_t param, float value) = 0;
    virtual void Source3f(uint32_t source, int32_t param, float x, float y, float z) = 0;
    virtual int32_t GetSourcei(uint32_t source, int32_t param) = 0;
    virtual void SourcePlay(uint32_t source) = 0;
    virtual void SourceStop(uint32_t source) = 0;
    virtual void SourcePause(uint32_t source) = 0;
    virtual void SourceQueueBuffers(uint32_t source, int32_t n, const uint32_t* buffers) = 0;
    virtual void SourceUnqueueBuffers(uint32_t source, int32_t n, uint32_t* buffers) = 0;

    virtual void GenBuffers(int32_t n, uint32_t* names) = 0;
    virtual void DeleteBuffers(int32_t n, const uint32_t* names) = 0;
    virtual bool IsBuffer(uint32_t buffer) = 0;
    virtual void BufferData(uint32_t buffer, int32_t format, const void* data, int32_t size, int32_t frequency) = 0;
    virtual int32_t GetBufferi(uint32_t buffer, int32_t param) = 0;

    virtual void DistanceModel(int32_t model) = 0;
    virtual void Listenerf(int32_t param, float value) = 0;
    virtual void Listener3f(int32_t param, float x, float y, float z) = 0;
    virtual void Listenerfv(int32_t param, const float* values) = 0;

    // freealut: the default device and context, and WAV/AU images in memory.
    // An image whose structure does not lie inside its bytes is refused
    // before freealut sees it (buffer 0, with an error to read).
    virtual bool AlutInit() = 0;
    virtual void AlutExit() = 0;
    virtual uint32_t CreateBufferFromFileImage(const void* data, int32_t length) = 0;
    virtual int32_t AlutGetError() = 0;
    virtual const char* AlutGetErrorString(int32_t error) = 0;
};

// The calls in use: OpenAL Soft unless a test installed another.
IOpenAL& OpenAL();
// Installs a replacement (null: back to OpenAL Soft); returns the previous.
IOpenAL* OpenAL_Install(IOpenAL* al);

// True when the image is a WAV or AU file whose header and chunks up to the
// end of its sample data lie inside the length. Checked before freealut
// reads it, since its memory reader trusts the stated sizes.
bool OpenAL_SoundImageFits(const void* data, int64_t length);
