// The legacy sound built-ins heard: samples mixed by OpenAL Soft's loopback
// device, one frame of the game (33 ms at room speed 30) at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "LegacySoundSupport.h"
#include "LoopbackOpenAL.h"
#include "SoundFixtures.h"
#include "audio/Sound/Sound_Main.h"
#include "platform/mci/Mci.h"

using builtinstest::Call;
using builtinstest::CallValues;
using builtinstest::RegisteredTable;
using testsupport::LoopbackOpenAL;

namespace
{
class SoundSamples : public ::testing::Test
{
protected:
    void SetUp() override
    {
        legacy.Start();
        ASSERT_TRUE(al.Opened());
        // Two seconds of a steady tone, played looped.
        legacy.AddFile("tone.wav", testsupport::WavImage(testsupport::SineSamples(44100, 2.0), 44100));
    }

    double F(const char* name, std::initializer_list<double> args) { return Call(name, nullptr, nullptr, args); }
    double Add(const char* file, double kind)
    {
        SValue r = CallValues("sound_add", nullptr,
                              {SValue_MakeString(file), SValue_MakeReal(kind), SValue_MakeReal(1)});
        return SValue_AsReal(&r);
    }
    // One game frame: the device's tick, then 33 ms of sound.
    double Frame()
    {
        Sound_Tick();
        return LoopbackOpenAL::Rms(Render(33));
    }
    std::vector<int16_t> Render(int32_t ms)
    {
        std::vector<int16_t> all;
        for (int32_t done = 0; done < ms; done += 10)
        {
            Mci_ServiceNow();
            std::vector<int16_t> block = al.RenderMs(10);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
    double Rms(int32_t ms) { return LoopbackOpenAL::Rms(Render(ms)); }

    LoopbackOpenAL al;
    testsupport::LegacySound legacy;
    RegisteredTable table;
};

TEST_F(SoundSamples, VolumeHalfHalvesTheLevel)
{
    double s = Add("tone.wav", 0);
    F("sound_loop", {s});
    Frame();
    double full = Rms(200);
    EXPECT_GT(full, 3000.0);
    F("sound_volume", {s, 0.5});
    Render(10);
    EXPECT_NEAR(Rms(100), full, full * 0.02);  // reaches the buffer at the next frame
    Frame();
    Render(10);
    EXPECT_NEAR(Rms(200) / full, 0.5, 0.02);
}

// To 0 over 1000 ms at speed 30: 30 frames, each quieter; the next play
// brings back the stored volume one frame after it starts.
TEST_F(SoundSamples, FadeFallsInThirtyFramesAndPlayRestores)
{
    double s = Add("tone.wav", 0);
    F("sound_loop", {s});
    Frame();
    double full = Rms(100);
    F("sound_fade", {s, 0, 1000});
    double last = full;
    for (int frame = 1; frame <= 30; ++frame)
    {
        double level = Frame();
        EXPECT_LT(level, last) << frame;
        last = level;
    }
    Render(10);
    EXPECT_LT(Rms(100), 1.0);
    EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 1.0);

    F("sound_stop", {s});
    F("sound_loop", {s});
    Render(10);
    EXPECT_LT(Rms(20), 1.0);  // still at the faded volume
    Frame();
    Render(10);
    EXPECT_NEAR(Rms(200), full, full * 0.02);
}

TEST_F(SoundSamples, GlobalVolumeWaitsForTheNextPlay)
{
    double s = Add("tone.wav", 0);
    F("sound_loop", {s});
    Frame();
    double full = Rms(200);
    F("sound_global_volume", {0.5});
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_NEAR(Rms(200), full, full * 0.02);
    F("sound_stop", {s});
    F("sound_loop", {s});
    Render(10);
    EXPECT_NEAR(Rms(200) / full, 0.5, 0.02);
}

// An MP3 sound plays as music: pauses silent, resumes, halves at volume
// 500, loops when looped and reads as stopped at its end.
TEST_F(SoundSamples, Mp3PlaysAsMusic)
{
    std::string mp3 = testsupport::Mp3Image(testsupport::SineSamples(44100, 1.0), 44100);
    ASSERT_FALSE(mp3.empty()) << "libmp3lame";
    legacy.AddFile("song.mp3", mp3);
    double s = Add("song.mp3", 1);
    ASSERT_GE(s, 0);
    F("sound_play", {s});
    EXPECT_EQ(F("sound_isplaying", {s}), 1);
    Render(100);
    double full = Rms(200);
    EXPECT_GT(full, 3000.0);

    F("audio_pause_music", {});
    EXPECT_EQ(F("sound_isplaying", {s}), 0);
    Render(10);
    EXPECT_LT(Rms(100), 1.0);
    F("audio_resume_music", {});
    EXPECT_EQ(F("sound_isplaying", {s}), 1);
    Render(10);
    EXPECT_NEAR(Rms(100), full, full * 0.05);

    // A kind-1 sound's volume is the music's: setaudio 500 at the next frame.
    F("sound_volume", {s, 0.5});
    Frame();
    Render(10);
    EXPECT_NEAR(Rms(100) / full, 0.5, 0.03);

    Render(1500);
    EXPECT_EQ(F("sound_isplaying", {s}), 0);  // "stopped" at its end
    EXPECT_LT(Rms(100), 1.0);

    F("sound_loop", {s});
    Render(2500);
    EXPECT_EQ(F("sound_isplaying", {s}), 1);
    EXPECT_GT(Rms(200), 1000.0);
    F("sound_stop", {s});
    EXPECT_EQ(F("sound_isplaying", {s}), 0);
}
}  // namespace
