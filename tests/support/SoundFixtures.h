// Sound files made at test time: WAV images of a sine, and MP3 files
// encoded with libmp3lame (loaded when first needed, so only the tests that
// make MP3s need it).
#pragma once
#include <dlfcn.h>
#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
// Mono 16-bit samples of a sine at the given amplitude.
inline std::vector<int16_t> SineSamples(int32_t rate, double seconds, double hz = 440.0, double amplitude = 16000.0)
{
    std::vector<int16_t> pcm(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
    {
        double t = static_cast<double>(i) / rate;
        pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * t)));
    }
    return pcm;
}

// A RIFF WAVE image of mono 16-bit samples.
inline std::string WavImage(const std::vector<int16_t>& pcm, int32_t rate)
{
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    out += "RIFF";
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    out.append(reinterpret_cast<const char*>(pcm.data()), bytes);
    return out;
}

// An MP3 file of mono samples at 128 kbit/s; "" when libmp3lame is missing.
inline std::string Mp3Image(const std::vector<int16_t>& pcm, int32_t rate)
{
    static void* lib = dlopen("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return std::string();
#define TQ_LAME(name) auto name##_ = reinterpret_cast<decltype(&name)>(dlsym(lib, #name))
    TQ_LAME(lame_init);
    TQ_LAME(lame_set_in_samplerate);
    TQ_LAME(lame_set_num_channels);
    TQ_LAME(lame_set_mode);
    TQ_LAME(lame_set_brate);
    TQ_LAME(lame_init_params);
    TQ_LAME(lame_encode_buffer);
    TQ_LAME(lame_encode_flush);
    TQ_LAME(lame_close);
#undef TQ_LAME
    lame_global_flags* lame = lame_init_();
    lame_set_in_samplerate_(lame, rate);
    lame_set_num_channels_(lame, 1);
    lame_set_mode_(lame, MONO);
    lame_set_brate_(lame, 128);
    if (lame_init_params_(lame) < 0)
    {
        lame_close_(lame);
        return std::string();
    }
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 7200);
    int n = lame_encode_buffer_(lame, const_cast<short*>(pcm.data()), const_cast<short*>(pcm.data()),
                                static_cast<int>(pcm.size()), out.data(), static_cast<int>(out.size()));
    int m = n >= 0 ? lame_encode_flush_(lame, out.data() + n, static_cast<int>(out.size()) - n) : -1;
    lame_close_(lame);
    if (n < 0 || m < 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n + m));
}
}  // namespace testsupport
