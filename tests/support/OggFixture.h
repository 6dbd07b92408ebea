// Ogg Vorbis files made at test time by tools/oggfixture (the reference
// encoder cannot be linked beside the engine's Tremor, so it runs as a
// program of its own). Used by the audio tests and benchmarks.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport
{
inline std::string OggFixtureProgram()
{
#ifdef TQ_BINARY_DIR
    return std::string(TQ_BINARY_DIR) + "/tools/oggfixture/ogg-fixture";
#else
    return "ogg-fixture";
#endif
}

// Interleaved 16-bit samples: `frames` frames of a sine, the same in every
// channel. At 441 Hz and 44,100 Hz a period is exactly 100 frames.
inline std::vector<int16_t> SineFrames(int32_t rate, int32_t channels, size_t frames, double hz = 441.0,
                                       double amplitude = 16000.0)
{
    std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
    {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
        for (int32_t c = 0; c < channels; ++c)
            pcm[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
    }
    return pcm;
}

// The Ogg Vorbis file of the samples; "" when the encoder could not run.
inline std::string OggImage(const std::vector<int16_t>& interleaved, int32_t rate, int32_t channels)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dirTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/tq-ogg-XXXXXX";
    std::vector<char> dir(dirTemplate.begin(), dirTemplate.end());
    dir.push_back('\0');
    if (mkdtemp(dir.data()) == nullptr)
        return std::string();
    std::string raw = std::string(dir.data()) + "/in.raw";
    std::string ogg = std::string(dir.data()) + "/out.ogg";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int16_t s : interleaved)
        {
            char pair[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
            out.write(pair, 2);
        }
    }
    std::string program = OggFixtureProgram();
    std::string rateText = std::to_string(rate);
    std::string channelText = std::to_string(channels);
    char* argv[] = {program.data(), rateText.data(), channelText.data(), raw.data(), ogg.data(), nullptr};
    pid_t pid = 0;
    std::string bytes;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        {
            std::ifstream in(ogg, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    std::remove(raw.c_str());
    std::remove(ogg.c_str());
    rmdir(dir.data());
    return bytes;
}

// An Ogg Vorbis sine of `frames` frames at 44,100 Hz; "" when the encoder
// could not run.
inline std::string OggSine(int32_t channels, size_t frames, double hz = 441.0)
{
    return OggImage(SineFrames(44100, channels, frames, hz), 44100, channels);
}
}  // namespace testsupport
