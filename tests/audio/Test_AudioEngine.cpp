// The audio engine on the recording OpenAL fake: voices, stealing, ids,
// fades, music, channel counts, emitters and the "-noaudio" path.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "audio/Audio/Audio_Main.h"

using testsupport::AudioTestEngine;
using testsupport::FakeOpenAL;

namespace
{
// Plays sounds through the engine's public functions and reads the outcome back twice: from the
// engine's voices and emitters, and from the source values and calls the fake library recorded.
// Voices fill the sources from index 0 up, and the music voice holds the last one, which is why
// tests look at source 0 for the first sound played. Time moves only when a test calls the tick,
// and a sound ends when the test sets its source to stopped. Stealing and fades run as tables over
// the same fixture, while the last two tests build their own engine because they need control over
// how it starts and quits.
class AudioEngine : public ::testing::Test
{
protected:
    // Declared before the engine, so it is built first and destroyed last: a library call made
    // while the engine is torn down still finds the fake.
    FakeOpenAL al;
    AudioTestEngine engine;

    void SetUp() override { engine.Start(); }
    SAudioEngine& A() { return Audio_Engine(); }
};

// Of 128 sources the music takes index 127, which leaves 0 to 126 for 127 voices. The music voice
// also takes id 200000, so the first sound played gets 200001.
TEST_F(AudioEngine, StartsWith128ChannelsAndTheMusicSourceLast)
{
    EXPECT_EQ(Audio_IsActive(), 1);
    EXPECT_EQ(A().channelCount, 128);
    EXPECT_EQ(A().voiceLimit, 127);
    ASSERT_NE(A().music, nullptr);
    EXPECT_EQ(A().music->id, 200000u);
    EXPECT_EQ(A().music->sourceIndex, 127);
    EXPECT_EQ(al.Int(engine.Source(127), OAL::SOURCE_RELATIVE), 1);
    EXPECT_EQ(al.distanceModel, OAL::INVERSE_DISTANCE);
}

// 127 busy voices with the given priorities; one more request.
struct StealCase
{
    const char* name;
    float busy;            // priority of every busy voice
    int lowIndex;          // -1, or a voice given priority `low`
    float low;
    bool lowStreamed;      // that voice plays a stream
    float request;
    bool requestStreamed;
    int stolen;            // index of the stolen voice, -1 none
};

class AudioStealing : public AudioEngine, public ::testing::WithParamInterface<StealCase>
{
};

// A voice can be stolen only when its priority is strictly below the request. Among those the
// lowest priority wins, and a tie goes to the lowest index.
TEST_P(AudioStealing, TakesTheLowestPriorityBelowTheRequest)
{
    const StealCase& c = GetParam();
    int32_t sound = engine.AddMemorySound("a.wav");
    // Fills the voice limit exactly, so the request that follows can get a voice only by stealing.
    // Voice i ends up on source i, which lets the check compare sourceIndex with the expected
    // index.
    for (int i = 0; i < 127; ++i)
        ASSERT_GT(Audio_PlaySimpleSound(sound, i == c.lowIndex ? c.low : c.busy, 1), 0);
    // The voice was started from memory; only its flag is changed, as that is enough to test the
    // choice.
    if (c.lowIndex >= 0 && c.lowStreamed)
        A().voices[static_cast<size_t>(c.lowIndex)]->streamed = true;
    int32_t request = c.requestStreamed ? engine.AddMemoryStream("s.ogg", "not ogg") : sound;
    SAudioVoice* v = Audio_AllocVoice(c.request, request);
    if (c.stolen < 0)
        EXPECT_EQ(v, nullptr);
    else
    {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->sourceIndex, c.stolen);
    }
}

// LowestWins has voice 40 at 1, the rest at 5 and a request of 6, so 40 goes. With 40 marked as a
// stream, a memory request must pass it over and take index 0 at priority 5, though a streamed
// request still takes 40. In StrictlyLower voice 40 has 6, equal to the request, so index 0 goes
// again.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioStealing,
    ::testing::Values(StealCase{"AllEqualRefuse", 5, -1, 0, false, 5, false, -1},
                      StealCase{"AllHigherRefuse", 9, -1, 0, false, 5, false, -1},
                      StealCase{"EqualLowestTakesIndex0", 5, -1, 0, false, 6, false, 0},
                      StealCase{"LowestWins", 5, 40, 1, false, 6, false, 40},
                      StealCase{"MemoryNeverStealsStream", 5, 40, 1, true, 6, false, 0},
                      StealCase{"StreamStealsStream", 5, 40, 1, true, 6, true, 40},
                      StealCase{"StrictlyLower", 5, 40, 6, false, 6, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioEngine, FinishedInMemoryVoiceIsReusedBeforeANewOne)
{
    int32_t sound = engine.AddMemorySound("a.wav");
    int32_t first = Audio_PlaySimpleSound(sound, 1, 0);
    // The source runs out without any engine call, so the second play has to notice the finished
    // voice by itself. It reuses the voice but gives it a new id.
    al.SetState(engine.Source(0), OAL::STOPPED);
    int32_t second = Audio_PlaySimpleSound(sound, 1, 0);
    EXPECT_EQ(A().voices.size(), 1u);
    EXPECT_EQ(first, 200001);
    EXPECT_EQ(second, 200002);
}

// The counter moves on once a voice is given, even if the sound then fails to start: 200001, then
// 200002 for the silent one, then 200003 after a stop. Index 99 gets no voice and returns 0
// without using up a number, so the next id is 200004.
TEST_F(AudioEngine, IdsGrowForEveryVoiceAndAreNeverReused)
{
    int32_t sound = engine.AddMemorySound("a.wav");
    int32_t silent = engine.AddMemorySound("b.wav");
    Audio_Engine().sounds[static_cast<size_t>(silent)]->buffer = 0;  // cannot start
    EXPECT_EQ(Audio_PlaySimpleSound(sound, 1, 0), 200001);
    EXPECT_EQ(Audio_PlaySimpleSound(silent, 1, 0), 200002);  // the id is still given
    Audio_StopSound(200001);
    EXPECT_FALSE(Audio_Exists(200001));
    EXPECT_EQ(Audio_PlaySimpleSound(sound, 1, 0), 200003);
    EXPECT_EQ(Audio_PlaySimpleSound(99, 1, 0), 0);  // no such sound
    EXPECT_EQ(Audio_PlaySimpleSound(sound, 1, 0), 200004);
}

// A source keeps its values after it stops, and the simple sound gets the same source 0. Rolloff
// and the relative flag must be written anew, or the old position and falloff would go on shaping
// the sound.
TEST_F(AudioEngine, SimpleSoundClearsAFalloffAnEarlierVoiceLeft)
{
    int32_t sound = engine.AddMemorySound("a.wav");
    int32_t id = Audio_PlaySoundAt(sound, 10, 0, 0, 100, 1000, 0.5f, 0, 1);
    Audio_StopSound(id);
    Audio_PlaySimpleSound(sound, 1, 0);
    EXPECT_EQ(al.Float(engine.Source(0), OAL::ROLLOFF_FACTOR), 0.0f);
    EXPECT_EQ(al.Int(engine.Source(0), OAL::SOURCE_RELATIVE), 1);
}

struct FadeCase
{
    const char* name;
    int32_t speed;
    int32_t ms;
    float target;
    // Counts fit frames of whole milliseconds: at speed 60 a frame is 1000 / 60 = 16 ms, and 1000
    // / 16 gives 62 steps; at 30 it is 33 ms and 30 steps. A fade of 10 ms at speed 30 would round
    // to 0 and is raised to 1. At speed 0 a step is one millisecond.
    int32_t steps;  // ticks until the fade ends
    float end;
};

class AudioFades : public AudioEngine, public ::testing::WithParamInterface<FadeCase>
{
};

TEST_P(AudioFades, RunInFramesOfTheRoomSpeed)
{
    const FadeCase& c = GetParam();
    // Set before the gain call, which fixes the number of steps.
    testsupport::AudioTestRoomSpeed() = c.speed;
    int32_t sound = engine.AddMemorySound("a.wav", 1.0f);
    int32_t id = Audio_PlaySimpleSound(sound, 1, 1);
    Audio_SetSoundGain(id, c.target, c.ms);
    SAudioVoice* v = Audio_FindVoice(id);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->fadeSteps, c.steps);
    float previous = v->gain;
    for (int32_t i = 0; i < c.steps; ++i)
    {
        Audio_Tick();
        // Targets outside 0 to 1 are left out, because a gain held at its limit need not move: the
        // one aimed at 3 ends at 1.
        if (i + 1 < c.steps && c.target >= 0 && c.target <= 1)
            EXPECT_NE(v->gain, previous) << "tick " << i;
        previous = v->gain;
    }
    EXPECT_NEAR(v->gain, c.end, 1e-4);
    EXPECT_NEAR(al.Float(engine.Source(0), OAL::GAIN), c.end, 1e-4);
    // One tick past the end shows that the fade is over and does not overshoot.
    Audio_Tick();
    EXPECT_NEAR(v->gain, c.end, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, AudioFades,
                         ::testing::Values(FadeCase{"Second30", 30, 1000, 0.5f, 30, 0.5f},
                                           FadeCase{"Speed60", 60, 1000, 0.0f, 62, 0.0f},
                                           FadeCase{"ShortIsOneStep", 30, 10, 0.25f, 1, 0.25f},
                                           FadeCase{"SpeedZeroStepsByMs", 0, 20, 0.0f, 20, 0.0f},
                                           FadeCase{"ClampedHigh", 30, 1000, 3.0f, 30, 1.0f},
                                           FadeCase{"ClampedLow", 30, 1000, -2.0f, 30, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioEngine, ImmediateGainIsNotClampedAndEndsAFade)
{
    int32_t sound = engine.AddMemorySound("a.wav");
    int32_t id = Audio_PlaySimpleSound(sound, 1, 1);
    Audio_SetSoundGain(id, 0.2f, 1000);
    // A time of 0 sets the gain at once and drops the running fade; otherwise the tick below would
    // pull it back towards 0.2. The 2.0 stays, although a fade to 3.0 stops at 1.
    Audio_SetSoundGain(id, 2.0f, 0);
    Audio_Tick();
    EXPECT_FLOAT_EQ(Audio_FindVoice(id)->gain, 2.0f);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::GAIN), 2.0f);
}

TEST_F(AudioEngine, SoundGainScalesEveryVoiceOfTheSoundAtTheNextTick)
{
    int32_t sound = engine.AddMemorySound("a.wav", 1.0f);
    Audio_PlaySimpleSound(sound, 1, 1);
    Audio_PlaySimpleSound(sound, 1, 1);
    // The same call takes a sound index or a voice id. Given an index it changes the sound's own
    // gain, which the sources receive with the tick.
    Audio_SetSoundGain(sound, 0.5f, 0);
    Audio_Tick();
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::GAIN), 0.5f);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(1), OAL::GAIN), 0.5f);
}

// A stored name without a dot is passed over: "snd" skips index 1 and finds "snd.wav" at 2. The
// part before the dot must match whole, so "sn" finds nothing and "snd" does not stop at
// "snd2.wav". The empty name at index 3 is not found by an empty search.
TEST_F(AudioEngine, FindMatchesTheNameBeforeTheDot)
{
    engine.AddMemorySound("snd2.wav");
    engine.AddMemorySound("snd");
    engine.AddMemorySound("snd.wav");
    engine.AddMemorySound("");
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {{"snd", 2}, {"snd2", 0}, {"sn", -1}, {"snd.wav", -1}, {"", -1}, {"other", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Audio_Find(c.name), c.index) << c.name;
    EXPECT_EQ(Audio_Find(nullptr), -1);
}

TEST_F(AudioEngine, PlayingAndPausedFollowTheSource)
{
    int32_t a = engine.AddMemorySound("a.wav");
    int32_t id = Audio_PlaySimpleSound(a, 1, 0);
    // A sound index asks about any voice playing that sound, an id about one voice.
    EXPECT_TRUE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(id));
    Audio_PauseSound(id);
    EXPECT_TRUE(Audio_IsPaused(a));
    EXPECT_TRUE(Audio_IsPlaying(id));  // paused counts as playing
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(id));
    al.SetState(engine.Source(0), OAL::STOPPED);
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_FALSE(Audio_Exists(200000));  // the music voice is never found by id
    // The index still exists with nothing playing, since it names the sound and not a voice.
    EXPECT_TRUE(Audio_Exists(a));
    EXPECT_FALSE(Audio_Exists(-1));
}

TEST_F(AudioEngine, StopSoundLeavesTheMusicVoice)
{
    int32_t a = engine.AddMemorySound("a.wav");
    Audio_PlayMusic(a, true);
    Audio_PlaySimpleSound(a, 1, 1);
    // Stopping by index ends the sound's ordinary voices but not the music, which has its own stop
    // call.
    Audio_StopSound(a);
    EXPECT_TRUE(Audio_IsMusicPlaying());
    EXPECT_TRUE(Audio_IsPlaying(a));  // through the music voice
    Audio_StopMusic();
    EXPECT_FALSE(Audio_IsMusicPlaying());
}

TEST_F(AudioEngine, MusicGainCarriesOverToTheNextMusic)
{
    int32_t a = engine.AddMemorySound("a.wav", 0.5f);
    Audio_SetMusicGain(0.5f, 0);
    Audio_PlayMusic(a, false);
    // The sound's gain of 0.5 times the music gain of 0.5, which was set before any music played.
    EXPECT_FLOAT_EQ(al.Float(engine.Source(127), OAL::GAIN), 0.25f);
    Audio_PlayMusic(99, false);  // no such sound: the music plays on
    EXPECT_TRUE(Audio_IsMusicPlaying());
}

TEST_F(AudioEngine, LengthComesFromTheBufferAndIsCached)
{
    int32_t a = engine.AddMemorySound("a.wav");  // 44100 bytes of mono 16-bit at 22050 Hz
    // 44100 bytes are 22050 samples of two bytes, one second at 22050 Hz.
    EXPECT_FLOAT_EQ(Audio_SoundLength(a), 1.0f);
    int32_t s = engine.AddMemoryStream("s.ogg", "x");
    // A stream reports 0, which keeps it apart from the -1 for a missing buffer or an unknown
    // index.
    EXPECT_FLOAT_EQ(Audio_SoundLength(s), 0.0f);
    EXPECT_EQ(Audio_GetType(s), 0);
    int32_t broken = engine.AddMemorySound("b.wav");
    Audio_Engine().sounds[static_cast<size_t>(broken)]->buffer = 0;
    EXPECT_FLOAT_EQ(Audio_SoundLength(broken), -1.0f);
    EXPECT_FLOAT_EQ(Audio_SoundLength(250000), -1.0f);
}

TEST_F(AudioEngine, ChannelCountRemakesSourcesAndDropsVoices)
{
    int32_t a = engine.AddMemorySound("a.wav");
    int32_t id = Audio_PlaySimpleSound(a, 1, 1);
    // One channel is raised to two, because the music needs a source of its own and a voice must
    // be left.
    Audio_SetChannelCount(1);
    EXPECT_EQ(A().channelCount, 2);
    EXPECT_EQ(A().voiceLimit, 1);
    EXPECT_FALSE(Audio_Exists(id));
    // Ids go on growing across the change, so an id from before it cannot name a new voice.
    EXPECT_GT(Audio_PlaySimpleSound(a, 1, 1), id);
    // The busy voice has the same priority, so it cannot be stolen.
    EXPECT_EQ(Audio_PlaySimpleSound(a, 1, 1), -1);  // one voice only
    al.ClearCalls();
    // Two is already the count in force, so no source may be remade and no library call made.
    Audio_SetChannelCount(2);
    EXPECT_EQ(al.CallCount(), 0u);
}

TEST_F(AudioEngine, MoreChannelsThanTheLibraryMakesKeepsWhatItMade)
{
    // The count settles at 256 sources, the music moves to the new last index, 255, and no failed
    // source may stay in the list as 0.
    Audio_SetChannelCount(257);
    EXPECT_EQ(A().channelCount, 256);
    EXPECT_EQ(A().sources.size(), 256u);
    EXPECT_EQ(A().music->sourceIndex, 255);
    for (uint32_t s : A().sources)
        EXPECT_NE(s, 0u);
}

// The lowest free slot is handed out again with what it held: x from before it was freed and the
// gain set afterwards. A caller that wants defaults has to set them.
TEST_F(AudioEngine, EmittersAreReusedWithTheirSettings)
{
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    Audio_SetEmitterPosition(1, 5, 6, 7);
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    Audio_SetEmitterGain(1, 0.5f);  // a freed emitter still takes settings
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(A().emitters[1]->x, 5);
    EXPECT_EQ(A().emitters[1]->gain, 0.5f);
    // Slots 3 to 7 fill the table of 8, and the next emitter doubles it to 16. The table's size
    // therefore counts slots, not live emitters.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(Audio_CreateEmitter(), i);
    EXPECT_EQ(A().emitters.size(), 8u);
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(A().emitters.size(), 16u);
    EXPECT_FALSE(Audio_EmitterExists(99));
    EXPECT_FALSE(Audio_EmitterExists(-1));
}

// Voice 0 belongs to the emitter, while voice 1 plays at a fixed point and must not be touched by
// the emitter's changes.
TEST_F(AudioEngine, EmitterVoicesFollowTheEmitter)
{
    int32_t a = engine.AddMemorySound("a.wav");
    Audio_SetSoundPitch(a, 1.5f);
    int32_t e = Audio_CreateEmitter();
    int32_t id = Audio_PlaySound(e, a, 1, 1);
    int32_t point = Audio_PlaySoundAt(a, 1, 2, 3, 100, 1000, 1, 1, 1);
    ASSERT_GT(id, 200000);
    Audio_SetEmitterPitch(e, 2);
    // The sound's 1.5 times the emitter's 2, on the source at once without a tick.
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::PITCH), 3.0f);
    Audio_SetEmitterPitch(e, -1);  // ignored
    EXPECT_FLOAT_EQ(A().emitters[0]->pitch, 2.0f);
    Audio_SetEmitterPosition(e, 10, 20, 30);
    Audio_SetEmitterGain(e, 0);
    Audio_Tick();
    EXPECT_EQ(al.Vector(engine.Source(0), OAL::POSITION), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(al.Vector(engine.Source(1), OAL::POSITION), (std::vector<float>{1, 2, 3}));
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::GAIN), 0.0f);
    EXPECT_TRUE(Audio_IsPlaying(id));  // silenced, not stopped
    Audio_SetEmitterFalloff(e, 50, 500, 2);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::ROLLOFF_FACTOR), 2.0f);
    EXPECT_FLOAT_EQ(al.Float(engine.Source(0), OAL::REFERENCE_DISTANCE), 50.0f);
    // A voice that ended is released from the emitter at the tick.
    al.SetState(engine.Source(0), OAL::STOPPED);
    Audio_Tick();
    // Both ends of the link must be cleared. A leftover one would let the emitter go on changing a
    // voice that has since been given to another sound.
    EXPECT_EQ(A().emitters[0]->voices[0], nullptr);
    EXPECT_EQ(A().voices[0]->emitter, nullptr);
    EXPECT_TRUE(Audio_IsPlaying(point));
}

TEST_F(AudioEngine, PlayOnAMissingOrFreedEmitterGivesMinusOne)
{
    int32_t a = engine.AddMemorySound("a.wav");
    // No emitter has been made yet, so index 0 names nothing. The result is -1, not the 0 that an
    // unknown sound gives.
    EXPECT_EQ(Audio_PlaySound(0, a, 0, 1), -1);
    int32_t e = Audio_CreateEmitter();
    Audio_FreeEmitter(e);
    EXPECT_EQ(Audio_PlaySound(e, a, 0, 1), -1);
}

TEST_F(AudioEngine, FreeingAnEmitterStopsItsVoices)
{
    int32_t a = engine.AddMemorySound("a.wav");
    int32_t e = Audio_CreateEmitter();
    int32_t id = Audio_PlaySound(e, a, 1, 1);
    Audio_FreeEmitter(e);
    EXPECT_FALSE(Audio_IsPlaying(id));
    // The library's source must be stopped as well, not just the engine's record of the voice.
    EXPECT_EQ(al.State(engine.Source(0)), OAL::STOPPED);
}

TEST_F(AudioEngine, ListenerValuesWaitForAContext)
{
    al.context = false;
    Audio_SetListenerPosition(1, 2, 3);
    // Cleared after the position was set, so the counts below cover the ticks alone.
    al.ClearCalls();
    Audio_Tick();
    EXPECT_EQ(al.CountCalls("Listener3f"), 0);
    al.context = true;
    Audio_Tick();
    EXPECT_EQ(al.CountCalls("Listener3f 1004 1 2 3"), 1);
    // A negative master gain becomes 0 and reaches the library without a tick.
    Audio_SetMasterGain(-1);
    EXPECT_EQ(al.listenerGain, 0.0f);
}

TEST_F(AudioEngine, FalloffModelsMapToTheLibrary)
{
    // The position in this list is the model number scripts pass; 7 is out of range and leaves the
    // last model in place.
    const int32_t models[] = {OAL::NONE,
                              OAL::INVERSE_DISTANCE,
                              OAL::INVERSE_DISTANCE_CLAMPED,
                              OAL::LINEAR_DISTANCE,
                              OAL::LINEAR_DISTANCE_CLAMPED,
                              OAL::EXPONENT_DISTANCE,
                              OAL::EXPONENT_DISTANCE_CLAMPED};
    for (int32_t i = 0; i < 7; ++i)
    {
        Audio_SetFalloffModel(i);
        EXPECT_EQ(al.distanceModel, models[i]);
    }
    Audio_SetFalloffModel(7);
    EXPECT_EQ(al.distanceModel, OAL::EXPONENT_DISTANCE_CLAMPED);
}

TEST(AudioNoAudio, MakesNoLibraryCallAtAll)
{
    // The fake lives outside the inner block, so the call count is read after the engine is
    // destroyed and covers its teardown too.
    FakeOpenAL al;
    {
        AudioTestEngine engine(true);
        engine.Start();
        EXPECT_EQ(Audio_IsActive(), 0);
        EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
        EXPECT_EQ(Audio_CreateEmitter(), -1);
        EXPECT_FLOAT_EQ(Audio_SoundLength(0), -1.0f);
        Audio_SetFalloffModel(2);
        Audio_SetMasterGain(1);
        Audio_SetChannelCount(10);
        Audio_PlayMusic(0, true);
        Audio_Prepare();
        Sound_Tick();
    }
    // The message is built only when the check fails, and then there is at least one call to show.
    EXPECT_EQ(al.CallCount(), 0u) << al.Calls()[0];
}

TEST(AudioLifeCycle, QuitStopsEverythingAndClosesTheDevice)
{
    FakeOpenAL al;
    AudioTestEngine engine;
    engine.Start();
    int32_t a = engine.AddMemorySound("a.wav");
    Audio_PlaySimpleSound(a, 1, 1);
    Sound_Quit();
    EXPECT_EQ(Audio_IsActive(), 0);
    std::vector<std::string> calls = al.Calls();
    // Calling back() on an empty list would be undefined, so the test ends here if nothing was
    // recorded. The device must be closed last, after the sources and buffers are deleted.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "AlutExit");
    EXPECT_EQ(al.CountCalls("DeleteSources 128"), 1);
    EXPECT_EQ(al.CountCalls("DeleteBuffers"), 1);
}
}  // namespace
