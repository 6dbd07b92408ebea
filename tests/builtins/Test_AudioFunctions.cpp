// The audio_* built-ins on the recording OpenAL fake: argument checks,
// rounding and the values they pass through.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "BuiltinsTestSupport.h"
#include "audio/Audio/Audio_Main.h"
#include "builtins/Function_Sound.h"
#include "core/Error/Code_Error.h"

using builtinstest::Call;
using builtinstest::RecordingConsole;
using builtinstest::RegisteredTable;

namespace
{
// Calls the audio_* built-ins by name and compares their answers with the engine's state and with
// the properties recorded by the OpenAL fake. Sounds are small indexes counting from 0 in the
// order they are added, while playing one returns a voice id counting from 200001. Several
// functions take either number, so the tests rely on the two ranges staying apart.
class AudioFunctions : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the fake outlives the engine
    // that plays through it.
    testsupport::FakeOpenAL al;
    testsupport::AudioTestEngine engine;
    RegisteredTable table;

    void SetUp() override { engine.Start(); }
    double F(const char* name, std::initializer_list<double> args) { return Call(name, nullptr, nullptr, args); }
};

TEST_F(AudioFunctions, PlaySoundChecksItsArguments)
{
    int32_t s = engine.AddMemorySound("a.wav");
    RecordingConsole console;
    SValue args[3] = {SValue_MakeReal(s), SValue_MakeReal(1), SValue_MakeReal(0)};
    // Turns the sound index into text while the other two arguments stay real, so only the first
    // kind is wrong.
    SValue_SetString(&args[0], "a");
    SValue result = SValue_MakeReal(0);
    int32_t id = builtinstest::IdOf("audio_play_sound");
    Code_Function_Entry(id)->function(&result, nullptr, nullptr, 3, args);
    EXPECT_EQ(SValue_AsReal(&result), -1);
    // Skipping the text leaves two real values, so this call is refused for its count.
    Code_Function_Entry(id)->function(&result, nullptr, nullptr, 2, args + 1);
    EXPECT_EQ(SValue_AsReal(&result), -1);
    SValue_Free(&args[0]);
    EXPECT_TRUE(Audio_Engine().voices.empty());
}

// The kinds follow the expected count as variadic arguments. The third call expects three values
// from an array of two, so the count has to be compared before any value is read.
TEST(FunctionCheckArgs, ComparesCountAndEveryKind)
{
    SValue reals[2] = {SValue_MakeReal(1), SValue_MakeReal(2)};
    EXPECT_TRUE(Function_CheckArgs(2, reals, 2, VALUE_REAL, VALUE_REAL));
    EXPECT_TRUE(Function_CheckArgs(0, nullptr, 0));
    EXPECT_FALSE(Function_CheckArgs(2, reals, 3, VALUE_REAL, VALUE_REAL, VALUE_REAL));
    EXPECT_FALSE(Function_CheckArgs(2, reals, 2, VALUE_REAL, VALUE_STRING));
}

// Five sounds are added so that both 2 and 4, the even neighbours of 2.5 and 3.5, are real
// indexes.
TEST_F(AudioFunctions, LoopAndIdsRoundHalvesToEven)
{
    engine.AddMemorySound("a.wav");
    engine.AddMemorySound("b.wav");
    engine.AddMemorySound("c.wav");
    engine.AddMemorySound("d.wav");
    engine.AddMemorySound("e.wav");
    // The loop flag is rounded as well: 0.4 becomes 0 and plays once, 0.6 becomes 1 and loops.
    double once = F("audio_play_sound", {0, 10, 0.4});
    double loops = F("audio_play_sound", {0, 10, 0.6});
    EXPECT_EQ(once, 200001);
    EXPECT_EQ(loops, 200002);
    EXPECT_EQ(al.Int(engine.Source(0), OAL::LOOPING), 0);
    EXPECT_EQ(al.Int(engine.Source(1), OAL::LOOPING), 1);
    double two = F("audio_play_sound", {2, 1, 1});
    double four = F("audio_play_sound", {4, 1, 1});
    // Rounding half up would give 3 and leave the voice of sound 2 playing.
    F("audio_stop_sound", {2.5});  // sound 2
    EXPECT_EQ(F("audio_is_playing", {two}), 0);
    EXPECT_EQ(F("audio_is_playing", {four}), 1);
    // Truncation would give 3 and leave the voice of sound 4 playing.
    F("audio_stop_sound", {3.5});  // sound 4
    EXPECT_EQ(F("audio_is_playing", {four}), 0);
    // One below the first voice id and far above the sound indexes, so it names nothing.
    EXPECT_EQ(F("audio_exists", {200000}), 0);
    EXPECT_EQ(F("audio_exists", {4}), 1);
    EXPECT_EQ(F("audio_system", {}), 1);
}

TEST_F(AudioFunctions, ChannelNumOfOneGivesTwoChannels)
{
    F("audio_channel_num", {1});
    EXPECT_EQ(Audio_Engine().channelCount, 2);
    F("audio_channel_num", {0});
    EXPECT_EQ(Audio_Engine().channelCount, 2);
}

TEST_F(AudioFunctions, EmitterPitchMultipliesTheSoundPitch)
{
    int32_t s = engine.AddMemorySound("a.wav");
    F("audio_sound_pitch", {double(s), 1.5});
    double e = F("audio_emitter_create", {});
    EXPECT_EQ(e, 0);
    double id = F("audio_play_sound_on", {e, double(s), 1, 1});
    EXPECT_GT(id, 200000);
    // The voice is already playing, so the change must reach its live source: 1.5 from the sound
    // times 2 from the emitter gives 3.
    F("audio_emitter_pitch", {e, 2});
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::PITCH), 3.0f);
    EXPECT_EQ(F("audio_emitter_exists", {e}), 1);
    F("audio_emitter_free", {e});
    EXPECT_EQ(F("audio_emitter_exists", {e}), 0);
}

TEST_F(AudioFunctions, PointSoundPassesItsFalloff)
{
    int32_t s = engine.AddMemorySound("a.wav");
    // After the sound and its position come reference distance 40, maximum distance 400, rolloff
    // 0.5, loop 0 and priority 7. The values differ from one another, so swapped arguments would
    // show in the checks.
    double id = F("audio_play_sound_at", {double(s), 1, 2, 3, 40, 400, 0.5, 0, 7});
    EXPECT_EQ(id, 200001);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::REFERENCE_DISTANCE), 40);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::MAX_DISTANCE), 400);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::ROLLOFF_FACTOR), 0.5f);
    EXPECT_FLOAT_EQ(Audio_FindVoice(200001)->priority, 7);
    // The length is asked for by voice id here, not by sound index.
    EXPECT_FLOAT_EQ(F("audio_sound_length", {id}), 1.0);
    EXPECT_EQ(F("audio_get_type", {double(s)}), 0);
    EXPECT_EQ(F("audio_get_type", {99}), -1);
}

TEST(AudioFunctionsInactive, AnswerTheirEmptyValues)
{
    testsupport::FakeOpenAL al;
    testsupport::AudioTestEngine engine(true);
    engine.Start();
    RegisteredTable table;
    const struct
    {
        const char* name;
        // The lists' backing arrays live as long as the table because they are written in its
        // initializer; a list assigned later would dangle.
        std::initializer_list<double> args;
        double result;
    } cases[] = {
        {"audio_system", {}, 0},
        {"audio_play_sound", {0, 1, 0}, -1},
        {"audio_play_sound_on", {0, 0, 0, 1}, -1},
        {"audio_play_sound_at", {0, 0, 0, 0, 1, 1, 1, 0, 1}, -1},
        {"audio_emitter_create", {}, -1},
        {"audio_sound_length", {0}, -1},
        {"audio_is_playing", {0}, 0},
        {"audio_music_is_playing", {}, 0},
        {"audio_get_type", {0}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.name, nullptr, nullptr, c.args), c.result) << c.name;
    // Covers the engine's start as well as the calls above: an inactive engine must not touch
    // OpenAL at all.
    EXPECT_EQ(al.CallCount(), 0u);
}
}  // namespace
