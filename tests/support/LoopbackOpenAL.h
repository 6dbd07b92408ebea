// OpenAL Soft with its loopback device in place of the default one: the
// sound systems open it as they would the default device, and the test
// renders the mix on demand (faster than real time, the same every run).
// Every other call goes to the real library.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/openal/OpenAL.h"

namespace testsupport
{
// Stands in for the installed IOpenAL as long as the object lives, and puts the earlier one back
// at the end. AlutInit opens the loopback device and makes its context current; sources played
// through the forwarded calls are then mixed only when a test calls Render or RenderMs, so sound
// time moves by just the frames asked for. AlutExit undoes AlutInit and may be followed by another
// start. Build the object before the sound system starts, and keep it until that system has
// stopped.
class LoopbackOpenAL : public IOpenAL
{
public:
    static constexpr int32_t RATE = 44100;

    // m_Real is bound before the install, so forwarded calls go to the implementation that was in
    // place earlier and not back to this object.
    LoopbackOpenAL() : m_Real(OpenAL()) { m_Previous = OpenAL_Install(this); }
    ~LoopbackOpenAL() override
    {
        // Closes the device if the sound system has not done so; after an AlutExit of its own this
        // call changes nothing.
        AlutExit();
        OpenAL_Install(m_Previous);
    }
    LoopbackOpenAL(const LoopbackOpenAL&) = delete;
    LoopbackOpenAL& operator=(const LoopbackOpenAL&) = delete;

    // True from the making of the context in AlutInit until AlutExit destroys it.
    bool Opened() const { return m_Context != nullptr; }

    // Mixes the next frames: interleaved stereo 16-bit samples.
    std::vector<int16_t> Render(int32_t frames)
    {
        // Two samples per frame, zeroed first, so without an open device the result is silence of
        // the full length.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
        if (m_Device && m_Render)
            m_Render(m_Device, out.data(), frames);
        return out;
    }
    // Part frames are cut off: 10 ms is 441 frames (882 samples), but 1 ms is 44. The product is
    // taken in 32 bits, so ms must stay at or below 48695.
    std::vector<int16_t> RenderMs(int32_t ms) { return Render(RATE * ms / 1000); }

    // Root mean square over both channels together, in sample units. A full-period sine of
    // amplitude 16000 in both gives about 11314; with one channel silent it gives about 8000.
    static double Rms(const std::vector<int16_t>& samples)
    {
        if (samples.empty())
            return 0.0;
        double sum = 0.0;
        for (int16_t s : samples)
            sum += static_cast<double>(s) * s;
        return std::sqrt(sum / static_cast<double>(samples.size()));
    }

    // ---- freealut's start on the loopback device ----
    bool AlutInit() override
    {
        // Starts freealut without a device or context of its own, as the ones made below take
        // their place.
        if (alutInitWithoutContext(nullptr, nullptr) != AL_TRUE)
            return false;
        // Set before the steps that may fail, so that AlutExit still shuts freealut down after a
        // start that got only part of the way.
        m_AlutUp = true;
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (open == nullptr || m_Render == nullptr)
            return false;
        // Kept in the member at once: if the context cannot be made, CloseDevice still finds the
        // device to close.
        m_Device = open(nullptr);
        if (m_Device == nullptr)
            return false;
        // Pairs of name and value, ended by 0. The stereo and short settings must match the buffer
        // Render allocates, or the mixer would write a different number of bytes than it holds.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, RATE, ALC_MONO_SOURCES, 1024, 0};
        m_Context = alcCreateContext(m_Device, attributes);
        return m_Context != nullptr && alcMakeContextCurrent(m_Context) == ALC_TRUE;
    }
    void AlutExit() override
    {
        // freealut was started without a context, so it does not own this device and alutExit
        // would leave it open.
        CloseDevice();
        if (m_AlutUp)
            alutExit();
        m_AlutUp = false;
    }

    // ---- everything else: the real library ----
    int32_t GetError() override { return m_Real.GetError(); }
    bool HasContext() override { return m_Real.HasContext(); }
    // The current context belongs to the process, so sources made through m_Real land on the
    // loopback device and are heard by Render.
    void GenSources(int32_t n, uint32_t* names) override { m_Real.GenSources(n, names); }
    void DeleteSources(int32_t n, const uint32_t* names) override { m_Real.DeleteSources(n, names); }
    void Sourcei(uint32_t s, int32_t p, int32_t v) override { m_Real.Sourcei(s, p, v); }
    void Sourcef(uint32_t s, int32_t p, float v) override { m_Real.Sourcef(s, p, v); }
    void Source3f(uint32_t s, int32_t p, float x, float y, float z) override { m_Real.Source3f(s, p, x, y, z); }
    int32_t GetSourcei(uint32_t s, int32_t p) override { return m_Real.GetSourcei(s, p); }
    void SourcePlay(uint32_t s) override { m_Real.SourcePlay(s); }
    void SourceStop(uint32_t s) override { m_Real.SourceStop(s); }
    void SourcePause(uint32_t s) override { m_Real.SourcePause(s); }
    void SourceQueueBuffers(uint32_t s, int32_t n, const uint32_t* b) override { m_Real.SourceQueueBuffers(s, n, b); }
    void SourceUnqueueBuffers(uint32_t s, int32_t n, uint32_t* b) override { m_Real.SourceUnqueueBuffers(s, n, b); }
    void GenBuffers(int32_t n, uint32_t* names) override { m_Real.GenBuffers(n, names); }
    void DeleteBuffers(int32_t n, const uint32_t* names) override { m_Real.DeleteBuffers(n, names); }
    bool IsBuffer(uint32_t b) override { return m_Real.IsBuffer(b); }
    void BufferData(uint32_t b, int32_t f, const void* d, int32_t size, int32_t freq) override
    {
        m_Real.BufferData(b, f, d, size, freq);
    }
    int32_t GetBufferi(uint32_t b, int32_t p) override { return m_Real.GetBufferi(b, p); }
    void DistanceModel(int32_t model) override { m_Real.DistanceModel(model); }
    void Listenerf(int32_t p, float v) override { m_Real.Listenerf(p, v); }
    void Listener3f(int32_t p, float x, float y, float z) override { m_Real.Listener3f(p, x, y, z); }
    void Listenerfv(int32_t p, const float* v) override { m_Real.Listenerfv(p, v); }
    uint32_t CreateBufferFromFileImage(const void* data, int32_t length) override
    {
        return m_Real.CreateBufferFromFileImage(data, length);
    }
    int32_t AlutGetError() override { return m_Real.AlutGetError(); }
    const char* AlutGetErrorString(int32_t error) override { return m_Real.AlutGetErrorString(error); }

private:
    void CloseDevice()
    {
        if (m_Context)
        {
            // A context must not be current when it is destroyed, and the device can be closed
            // only once its contexts are gone. Clearing both pointers lets this run again without
            // effect.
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

    IOpenAL& m_Real;
    IOpenAL* m_Previous = nullptr;
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    LPALCRENDERSAMPLESSOFT m_Render = nullptr;
    bool m_AlutUp = false;
};
}  // namespace testsupport
