// The audio engine heard through OpenAL Soft's loopback device: the mixed
// samples show gains, pitches, frame-stepped fades, each falloff model and
// looping Ogg streams without gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "LoopbackOpenAL.h"
#include "OggFixture.h"
#include "audio/Audio/Audio_Main.h"
#include "core/Time/Thread.h"

namespace
{
using testsupport::LoopbackOpenAL;

constexpr int32_t kRate = LoopbackOpenAL::RATE;
constexpr int32_t kFrame = kRate / 30;  // one frame at room speed 30
constexpr int32_t kPeriod = 100;        // frames of one 441 Hz period

// Interleaved stereo: the left channel.
std::vector<int16_t> Left(const std::vector<int16_t>& stereo)
{
    std::vector<int16_t> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// Sign changes of one channel.
int ZeroCrossings(const std::vector<int16_t>& samples)
{
    int n = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++n;
    return n;
}

// RMS of stereo frames [from, to).
double RmsOf(const std::vector<int16_t>& stereo, size_t from, size_t to)
{
    return LoopbackOpenAL::Rms(std::vector<int16_t>(stereo.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                                    stereo.begin() + static_cast<std::ptrdiff_t>(2 * to)));
}

class AudioSamples : public ::testing::Test
{
protected:
    LoopbackOpenAL al;
    testsupport::AudioTestEngine engine;

    void SetUp() override
    {
        engine.Start();
        ASSERT_TRUE(al.Opened());
        ASSERT_TRUE(Audio_IsActive());
    }

    // A second of a 441 Hz sine at 44,100 Hz: it loops without a seam.
    int32_t Tone()
    {
        std::vector<int16_t> pcm = testsupport::SineFrames(kRate, 1, static_cast<size_t>(kRate));
        uint32_t buffer = 0;
        OpenAL().GenBuffers(1, &buffer);
        OpenAL().BufferData(buffer, OAL::FORMAT_MONO16, pcm.data(), static_cast<int32_t>(pcm.size() * 2), kRate);
        return engine.AddMemorySound("tone.wav", 1.0f, buffer);
    }
    // Ticks the engine and mixes what follows; the first `settle` ms let
    // the mixer's own smoothing of a change pass.
    std::vector<int16_t> Hear(int32_t ms, int32_t settle = 30)
    {
        Audio_Tick();
        al.RenderMs(settle);
        return al.RenderMs(ms);
    }
    double Level(int32_t ms = 200) { return LoopbackOpenAL::Rms(Hear(ms)); }
};

struct GainCase
{
    const char* name;
    int32_t (*play)(int32_t tone);   // starts the tone, gives a voice id or 0
    void (*halve)(int32_t tone, int32_t id);
};

class AudioGain : public AudioSamples, public ::testing::WithParamInterface<GainCase>
{
};

TEST_P(AudioGain, HalfGainHalvesTheRms)
{
    const GainCase& c = GetParam();
    int32_t tone = Tone();
    int32_t id = c.play(tone);
    double full = Level();
    ASSERT_GT(full, 5000.0);
    c.halve(tone, id);
    EXPECT_NEAR(Level() / full, 0.5, 0.01) << full;
}

int32_t PlaySimple(int32_t tone)
{
    return Audio_PlaySimpleSound(tone, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AudioGain,
    ::testing::Values(
        GainCase{"Sound", PlaySimple, [](int32_t tone, int32_t) { Audio_SetSoundGain(tone, 0.5f, 0); }},
        GainCase{"Voice", PlaySimple, [](int32_t, int32_t id) { Audio_SetSoundGain(id, 0.5f, 0); }},
        GainCase{"Master", PlaySimple, [](int32_t, int32_t) { Audio_SetMasterGain(0.5f); }},
        GainCase{"Emitter",
                 [](int32_t tone) {
                     int32_t e = Audio_CreateEmitter();
                     Audio_SetEmitterPosition(e, 0, 0, 100);
                     return Audio_PlaySound(e, tone, 1, 1);
                 },
                 [](int32_t, int32_t) { Audio_SetEmitterGain(0, 0.5f); }},
        GainCase{"Music",
                 [](int32_t tone) {
                     Audio_PlayMusic(tone, true);
                     return 0;
                 },
                 [](int32_t, int32_t) { Audio_SetMusicGain(0.5f, 0); }}),
    [](const ::testing::TestParamInfo<GainCase>& i) { return std::string(i.param.name); });

struct PitchCase
{
    const char* name;
    float soundPitch;
    float voicePitch;    // 0: not set
    float emitterPitch;  // 0: a simple sound
    double ratio;        // zero crossings against pitch 1
};

class AudioPitch : public AudioSamples, public ::testing::WithParamInterface<PitchCase>
{
};

TEST_P(AudioPitch, ZeroCrossingsFollowThePitch)
{
    const PitchCase& c = GetParam();
    int32_t tone = Tone();
    int32_t plain = Audio_PlaySimpleSound(tone, 1, 1);
    int base = ZeroCrossings(Left(Hear(500)));
    ASSERT_NEAR(base, 441, 3);
    Audio_StopSound(plain);

    Audio_SetSoundPitch(tone, c.soundPitch);
    int32_t id;
    if (c.emitterPitch > 0)
    {
        int32_t e = Audio_CreateEmitter();
        Audio_SetEmitterPosition(e, 0, 0, 100);
        Audio_SetEmitterPitch(e, c.emitterPitch);
        id = Audio_PlaySound(e, tone, 1, 1);
    }
    else
        id = Audio_PlaySimpleSound(tone, 1, 1);
    if (c.voicePitch > 0)
        Audio_SetSoundPitch(id, c.voicePitch);
    int pitched = ZeroCrossings(Left(Hear(500)));
    EXPECT_NEAR(static_cast<double>(pitched) / base, c.ratio, 0.02) << pitched << " against " << base;
}

INSTANTIATE_TEST_SUITE_P(Table, AudioPitch,
                         ::testing::Values(PitchCase{"SoundPitch2", 2.0f, 0, 0, 2.0},
                                           PitchCase{"VoicePitch2", 1.0f, 2.0f, 0, 2.0},
                                           PitchCase{"EmitterPitch2", 1.0f, 0, 2.0f, 2.0},
                                           PitchCase{"Sound1_5TimesEmitter2", 1.5f, 0, 2.0f, 3.0}),
                         [](const ::testing::TestParamInfo<PitchCase>& i) { return std::string(i.param.name); });

// A fade of 1000 ms at room speed 30 is 30 frames; each frame holds one
// level and the next is one step lower.
TEST_F(AudioSamples, AFadeFallsInFrameSteps)
{
    int32_t tone = Tone();
    int32_t id = Audio_PlaySimpleSound(tone, 1, 1);
    double full = Level();
    Audio_SetSoundGain(id, 0.0f, 1000);
    for (int k = 1; k <= 30; ++k)
    {
        Audio_Tick();
        // The mixer glides to a new gain over the block it mixes next; a
        // short one takes the glide, and the rest of the frame holds still.
        al.Render(kPeriod);
        std::vector<int16_t> frame = al.Render(kFrame - kPeriod);
        double early = RmsOf(frame, 0, 6 * kPeriod), late = RmsOf(frame, 7 * kPeriod, 13 * kPeriod);
        double expected = full * (1.0 - k / 30.0);
        EXPECT_NEAR(late, expected, full * 0.01) << "frame " << k;
        EXPECT_NEAR(early, late, full * 0.005) << "frame " << k;
    }
    EXPECT_LT(Level(), 1.0);
    EXPECT_TRUE(Audio_IsPlaying(id));  // silent, not stopped
}

// An emitter on the listener's right at 100, 200 and 400 units, reference
// distance 100, maximum 300, factor 1.5: the level against the one at 100.
struct FalloffCase
{
    const char* name;
    int32_t model;
    double at200, at400;
};

class AudioFalloff : public AudioSamples, public ::testing::WithParamInterface<FalloffCase>
{
};

TEST_P(AudioFalloff, LevelsFollowTheModel)
{
    const FalloffCase& c = GetParam();
    int32_t tone = Tone();
    Audio_SetFalloffModel(c.model);
    int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterFalloff(e, 100, 300, 1.5f);
    Audio_SetEmitterPosition(e, 100, 0, 0);
    ASSERT_GT(Audio_PlaySound(e, tone, 1, 1), 0);
    double at100 = Level();
    ASSERT_GT(at100, 1000.0);
    Audio_SetEmitterPosition(e, 200, 0, 0);
    EXPECT_NEAR(Level() / at100, c.at200, 0.01);
    Audio_SetEmitterPosition(e, 400, 0, 0);
    EXPECT_NEAR(Level() / at100, c.at400, 0.01);
}

// inverse: ref / (ref + f (d - ref)); linear: 1 - f (d - ref) / (max - ref),
// not below 0; exponent: (d / ref)^-f; the clamped ones take d at most max.
INSTANTIATE_TEST_SUITE_P(Table, AudioFalloff,
                         ::testing::Values(FalloffCase{"None", 0, 1.0, 1.0},
                                           FalloffCase{"Inverse", 1, 0.4, 100.0 / 550.0},
                                           FalloffCase{"InverseClamped", 2, 0.4, 0.25},
                                           FalloffCase{"Linear", 3, 0.25, 0.0},
                                           FalloffCase{"LinearClamped", 4, 0.25, 0.0},
                                           FalloffCase{"Exponent", 5, std::pow(2.0, -1.5), std::pow(4.0, -1.5)},
                                           FalloffCase{"ExponentClamped", 6, std::pow(2.0, -1.5), std::pow(3.0, -1.5)}),
                         [](const ::testing::TestParamInfo<FalloffCase>& i) { return std::string(i.param.name); });

// A looping stream of whole sine periods: the mix goes on through every
// join with no silence and no jump.
struct LoopCase
{
    const char* name;
    int32_t channels;
    size_t frames;
};

class AudioLoopingStream : public AudioSamples, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(AudioLoopingStream, HasNoGapAtTheJoins)
{
    const LoopCase& c = GetParam();
    std::string ogg = testsupport::OggSine(c.channels, c.frames);
    ASSERT_FALSE(ogg.empty()) << "ogg-fixture did not run: " << testsupport::OggFixtureProgram();
    int32_t stream = engine.AddMemoryStream("loop.ogg", ogg);
    int32_t id = Audio_PlaySimpleSound(stream, 1, 1);
    ASSERT_GT(id, 0);
    uint32_t source = engine.Source(Audio_FindVoice(id)->sourceIndex);
    // The mix runs faster than real time: before each block the worker
    // must have put back every buffer that has played.
    auto refilled = [&] {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (al.GetSourcei(source, OAL::BUFFERS_PROCESSED) != 0 || al.GetSourcei(source, OAL::BUFFERS_QUEUED) != 2)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Thread_Sleep(1);
        }
        return true;
    };
    std::vector<int16_t> mix;
    const size_t total = static_cast<size_t>(kRate) * 3;
    while (mix.size() / 2 < total)
    {
        ASSERT_TRUE(refilled()) << "the worker did not refill";
        std::vector<int16_t> block = al.Render(1024);
        mix.insert(mix.end(), block.begin(), block.end());
    }
    ASSERT_EQ(al.GetSourcei(source, OAL::SOURCE_STATE), OAL::PLAYING);

    std::vector<int16_t> left = Left(mix);
    left.erase(left.begin(), left.begin() + 2 * kPeriod);
    int peak = 0;
    for (int16_t s : left)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    ASSERT_GT(peak, 4000);
    // No window of one period falls quiet...
    std::vector<double> windows;
    for (size_t at = 0; at + kPeriod <= left.size(); at += kPeriod)
        windows.push_back(LoopbackOpenAL::Rms(std::vector<int16_t>(left.begin() + static_cast<std::ptrdiff_t>(at),
                                                                   left.begin() + static_cast<std::ptrdiff_t>(at + kPeriod))));
    double quietest = *std::min_element(windows.begin(), windows.end());
    EXPECT_GT(quietest, peak / std::sqrt(2.0) * 0.95);
    // ...and no step between neighbours is steeper than the sine allows.
    double steepest = peak * 2.0 * M_PI * 441.0 / kRate;
    int worst = 0;
    for (size_t i = 1; i < left.size(); ++i)
        worst = std::max(worst, std::abs(left[i] - left[i - 1]));
    EXPECT_LT(worst, steepest * 1.15) << "peak " << peak;
    EXPECT_NEAR(ZeroCrossings(left), 2.0 * 441.0 * static_cast<double>(left.size()) / kRate, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Table, AudioLoopingStream,
                         ::testing::Values(LoopCase{"MonoJoinsInsideABuffer", 1, 5000},
                                           LoopCase{"StereoJoinsAcrossBuffers", 2, 20000}),
                         [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });
}  // namespace
