// The legacy sound, CD and MCI built-ins, and the sound-table resource
// built-ins, on the recording OpenAL fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "FakeOpenAL.h"
#include "LegacySoundSupport.h"
#include "RecordingMci.h"
#include "SoundFixtures.h"
#include "audio/Sound/Sound_Main.h"
#include "core/Error/Code_Error.h"

using builtinstest::Call;
using builtinstest::CallValues;
using builtinstest::RecordingConsole;
using builtinstest::RegisteredTable;

namespace
{
// The pointer may be null while no error is recorded, and a std::string cannot be built from null.
// An empty text makes a later find() for a message fail as a normal test failure.
std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}

// Each test gets a fresh fake library, legacy sound and built-in table, while the error state is
// global and is cleared by hand on both sides of the test. F calls a built-in that takes only
// numbers; Add and Text build SValues themselves because a text must go in or come out.
class SoundFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        legacy.Start();
        // A tenth of a second at 22050 Hz, so 2205 samples. Tests that need a loadable sound add
        // this name.
        legacy.AddFile("a.wav", testsupport::WavImage(testsupport::SineSamples(22050, 0.1), 22050));
        Code_Error_Reset();
    }
    void TearDown() override { Code_Error_Reset(); }

    double F(const char* name, std::initializer_list<double> args) { return Call(name, nullptr, nullptr, args); }
    double Add(const char* file, double kind, double preload)
    {
        // The result is the new sound's index, or -1 when the file cannot be loaded.
        SValue r = CallValues("sound_add", nullptr,
                              {SValue_MakeString(file), SValue_MakeReal(kind), SValue_MakeReal(preload)});
        return SValue_AsReal(&r);
    }
    std::string Text(const char* name, SValue arg)
    {
        SValue r = CallValues(name, nullptr, {arg});
        // The text is copied out before SValue_Free, since the pointer from SValue_AsText belongs
        // to the value being freed.
        std::string text = SValue_AsText(&r);
        SValue_Free(&r);
        return text;
    }

    // Members are built in this order and destroyed in reverse, so the fake library is there
    // before the legacy sound starts and outlasts it.
    testsupport::FakeOpenAL al;
    testsupport::LegacySound legacy;
    RegisteredTable table;
};

// Every index-taking sound_* built-in reports a missing sound, except
// sound_isplaying, which quietly gives 0.
TEST_F(SoundFunctions, MissingSoundsAreReported)
{
    // The argument lists differ in length because each built-in has its own count. The first
    // argument is the sound index, and 7 names nothing here since the test adds no sound.
    struct Case
    {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"sound_play", {7}},
        {"sound_loop", {7}},
        {"sound_stop", {7}},
        {"sound_volume", {7, 1}},
        {"sound_fade", {7, 1, 100}},
        {"sound_pan", {7, 0}},
        {"sound_effect_set", {7, 1}},
        {"sound_effect_chorus", {7, 0, 0, 0, 0, 0, 0, 0}},
        {"sound_effect_compressor", {7, 0, 0, 0, 0, 0, 0}},
        {"sound_effect_echo", {7, 0, 0, 0, 0, 0}},
        {"sound_effect_flanger", {7, 0, 0, 0, 0, 0, 0, 0}},
        {"sound_effect_gargle", {7, 0, 0}},
        {"sound_effect_equalizer", {7, 0, 0, 0}},
        {"sound_effect_reverb", {7, 0, 0, 0, 0}},
        {"sound_3d_set_sound_position", {7, 0, 0, 0}},
        {"sound_3d_set_sound_velocity", {7, 0, 0, 0}},
        {"sound_3d_set_sound_distance", {7, 0, 0}},
        {"sound_3d_set_sound_cone", {7, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so a message left by the previous built-in cannot satisfy this
        // one's check.
        Code_Error_Reset();
        std::vector<SValue> args;
        for (double a : c.args)
            args.push_back(SValue_MakeReal(a));
        SValue r = CallValues(c.name, nullptr, args);
        EXPECT_EQ(SValue_AsReal(&r), 0) << c.name;
        EXPECT_NE(LastError().find("Sound does not exist."), std::string::npos) << c.name << ": " << LastError();
    }
    // The last case above left an error behind. Without this reset the final check would see that
    // one and not what sound_isplaying did.
    Code_Error_Reset();
    EXPECT_EQ(F("sound_isplaying", {-1}), 0);
    EXPECT_FALSE(g_ErrorOccurred);
}

// With the audio engine chosen (or -noaudio) the guarded built-ins do
// nothing and say nothing; three 3D ones still look the sound up.
TEST_F(SoundFunctions, TheGuardStandsAsideForTheEngine)
{
    for (bool engine : {true, false})
    {
        // One switch is on in each pass: first the engine without noAudio, then noAudio without
        // the engine. Each has to hold the built-ins back on its own.
        testsupport::LegacySoundHost().newAudio = engine;
        testsupport::LegacySoundHost().noAudio = !engine;
        Code_Error_Reset();
        F("sound_play", {9});
        F("sound_stop", {9});
        F("sound_volume", {9, 0.5});
        F("sound_3d_set_sound_position", {9, 0, 0, 0});
        EXPECT_FALSE(g_ErrorOccurred) << engine;
        // These two report index 9 even while the guard is on. The cone call takes seven arguments
        // and the velocity call four, hence the branch.
        for (const char* name : {"sound_3d_set_sound_velocity", "sound_3d_set_sound_cone"})
        {
            Code_Error_Reset();
            if (std::string(name) == "sound_3d_set_sound_cone")
                F(name, {9, 0, 0, 0, 0, 0, 0});
            else
                F(name, {9, 0, 0, 0});
            EXPECT_NE(LastError().find("Sound does not exist."), std::string::npos) << name;
        }
        // Reset again, since the loop above leaves an error. For the distance call only the fact
        // of an error is checked, not its wording.
        Code_Error_Reset();
        F("sound_3d_set_sound_distance", {9, 0, 0});
        EXPECT_TRUE(g_ErrorOccurred);
    }
}

// Hooks on a sound not yet loaded load it into a slot and change nothing else.
TEST_F(SoundFunctions, HooksLoadTheSoundIntoASlot)
{
    const struct
    {
        const char* name;
        int count;
    } hooks[] = {{"sound_pan", 2}, {"sound_effect_echo", 6}, {"sound_3d_set_sound_cone", 7}};
    for (const auto& h : hooks)
    {
        // A new sound for each hook, because the one before has been loaded by its own hook and
        // would no longer show the loading.
        double s = Add("a.wav", 0, 0);
        ASSERT_GE(s, 0);
        // Added with preload 0, the sound has no slot yet, which is what -1 means here.
        EXPECT_EQ(Sound_Data(static_cast<int32_t>(s))->slot, -1);
        // Every argument but the index is 0.25, which differs from the default pan 0 and volume 1.
        // A hook that stored its argument would show up in the checks below.
        std::vector<SValue> args(static_cast<size_t>(h.count), SValue_MakeReal(0.25));
        args[0] = SValue_MakeReal(s);
        CallValues(h.name, nullptr, args);
        const CSound* sound = Sound_Data(static_cast<int32_t>(s));
        EXPECT_GE(sound->slot, 0) << h.name;
        EXPECT_DOUBLE_EQ(sound->pan, 0.0) << h.name;
        EXPECT_DOUBLE_EQ(sound->volume, 1.0) << h.name;
    }
    EXPECT_FALSE(g_ErrorOccurred);
}

// sound_volume keeps the volume in the sound; sound_fade does not.
TEST_F(SoundFunctions, VolumeIsStoredFadeIsNot)
{
    double s = Add("a.wav", 0, 1);
    F("sound_volume", {s, 0.5});
    // The first sound added gets index 0, so Sound_Data(0) is the sound in s.
    EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 0.5);
    F("sound_fade", {s, 0.0, 1000});
    EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 0.5);
    // 1000 ms at 30 frames a second is 1000 * 30 / 1000 = 30 steps. The fade lives in the slot's
    // buffer, which is why the stored volume above is still 0.5.
    EXPECT_EQ(Sound_Slot(Sound_Data(0)->slot)->buffer->fadeSteps, 30);
}

// A name ending in ".mp3" plays as MCI music whatever its kind.
TEST_F(SoundFunctions, Mp3NamesPlayAsMusic)
{
    testsupport::RecordingMci mci;
    legacy.AddFile("tune.mp3", "not decoded here");
    // Kind 0 is passed on purpose: the ending of the name must be what sends the sound to MCI. The
    // file's content is no MP3 at all, as the recorder only notes the commands.
    double s = Add("tune.mp3", 0, 1);
    ASSERT_GE(s, 0);
    F("sound_play", {s});
    ASSERT_FALSE(mci.commands.empty());
    EXPECT_NE(mci.commands[0].find("tune.mp3\" type mpegvideo alias MediaFile1"), std::string::npos);
    // The playing state is asked of MCI by alias, so the prepared answer decides what
    // sound_isplaying gives.
    mci.answers["status MediaFile1 mode"] = "playing";
    EXPECT_EQ(F("sound_isplaying", {s}), 1);
}

// 200 discards and restores: the sound still plays and no sources pile up.
TEST_F(SoundFunctions, DiscardAndRestoreCycles)
{
    // A load takes four sources at once, so eight leave room for two loads. Cycles that kept their
    // sources would run out after a few rounds.
    al.maxSources = 8;
    double s = Add("a.wav", 0, 1);
    for (int i = 0; i < 200; ++i)
    {
        F("sound_discard", {s});
        F("sound_restore", {s});
    }
    // Restoring a sound that is already loaded must not load it again; the count below would
    // otherwise be 2.
    F("sound_restore", {s});
    // Sets made minus sets given back leaves one living set of four, the one the sound now uses.
    EXPECT_EQ(al.CountCalls("GenSources 4") - al.CountCalls("DeleteSources 4"), 1);
    al.ClearCalls();
    F("sound_play", {s});
    EXPECT_EQ(al.CountCalls("SourcePlay"), 1);
    EXPECT_EQ(F("sound_isplaying", {s}), 1);
    // The slot table has not grown with the 200 cycles, so a discarded sound's slot is taken
    // again.
    EXPECT_EQ(Sound_SlotCount(), 2);
}

// The steps build on each other: index 0 is loaded then deleted, index 1 comes from a failed add,
// and index 2 is the next one given out.
TEST_F(SoundFunctions, TableBuiltIns)
{
    double a = Add("a.wav", 2, 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(Add("missing.wav", 0, 0), -1);
    EXPECT_EQ(F("sound_exists", {0}), 1);
    EXPECT_EQ(F("sound_exists", {1}), 1);  // the failed add keeps its index
    EXPECT_EQ(F("sound_exists", {2}), 0);
    EXPECT_EQ(F("sound_get_kind", {0}), 2);
    EXPECT_EQ(F("sound_get_kind", {1}), -1);
    EXPECT_EQ(F("sound_get_kind", {5}), -1);
    EXPECT_EQ(F("sound_get_preload", {0}), 1);
    EXPECT_EQ(F("sound_get_preload", {5}), -1);
    EXPECT_EQ(Text("sound_get_name", SValue_MakeReal(0)), "a.wav");
    EXPECT_EQ(Text("sound_name", SValue_MakeReal(9)), "<undefined>");

    Code_Error_Reset();
    EXPECT_EQ(F("sound_delete", {0}), 1);
    // The second delete finds the index empty, gives 0 and reports it.
    EXPECT_EQ(F("sound_delete", {0}), 0);
    EXPECT_NE(LastError().find("Trying to delete non-existing sound."), std::string::npos);
    Code_Error_Reset();
    SValue r = CallValues("sound_replace", nullptr,
                          {SValue_MakeReal(0), SValue_MakeString("a.wav"), SValue_MakeReal(0), SValue_MakeReal(0)});
    EXPECT_EQ(SValue_AsReal(&r), 0);
    EXPECT_NE(LastError().find("Trying to replace non-existing sound."), std::string::npos);
    // Index 1 can be replaced although its file was never loaded, because the failed add still
    // left an entry; the deleted index 0 just above cannot.
    r = CallValues("sound_replace", nullptr,
                   {SValue_MakeReal(1), SValue_MakeString("a.wav"), SValue_MakeReal(3), SValue_MakeReal(0)});
    EXPECT_EQ(SValue_AsReal(&r), 1);
    EXPECT_EQ(F("sound_get_kind", {1}), 3);
    EXPECT_EQ(Add("a.wav", 0, 0), 2);  // never the deleted index

    // With the engine chosen: changes stand aside, queries read the table.
    testsupport::LegacySoundHost().newAudio = true;
    // This 0 is not an index. The count on the next line stays at 3, which shows that nothing was
    // added.
    EXPECT_EQ(Add("a.wav", 0, 0), 0);
    EXPECT_EQ(Sound_Count(), 3);
    EXPECT_EQ(F("sound_delete", {2}), 0);
    EXPECT_TRUE(Sound_Exists(2));
    EXPECT_EQ(F("sound_get_kind", {1}), 3);
    EXPECT_EQ(F("sound_exists", {2}), 0);  // asks the engine, which has no sounds
}

// The first half runs on the built-in interpreter, the second on a recorder that replaces it from
// its construction on.
TEST_F(SoundFunctions, CdAndMciBuiltIns)
{
    // Our interpreter: no drive, so no disc.
    EXPECT_EQ(Text("MCI_command", SValue_MakeString("status cdaudio media present")), "false");
    EXPECT_EQ(Text("MCI_command", SValue_MakeString("status cdaudio mode")), "");
    EXPECT_EQ(Text("MCI_command", SValue_MakeString("format c:")), "");
    EXPECT_EQ(F("cd_present", {}), 0);
    EXPECT_EQ(F("cd_number", {}), 0);
    EXPECT_EQ(F("cd_track_position", {}), 0);

    testsupport::RecordingMci mci;
    // Five tracks, paused, standing at track 2, 1 minute, 30 seconds, 12 frames.
    mci.Disc(5, "paused", "02:01:30:12");
    EXPECT_EQ(F("cd_present", {}), 1);
    EXPECT_EQ(F("cd_number", {}), 5);
    EXPECT_EQ(F("cd_paused", {}), 1);
    EXPECT_EQ(F("cd_playing", {}), 0);
    EXPECT_EQ(F("cd_track", {}), 2);
    // 1 * 60000 + 30 * 1000 = 90000 ms; the 12 frames are left out.
    EXPECT_EQ(F("cd_track_position", {}), 90000);
    EXPECT_EQ(F("cd_track_length", {0}), 0);
    mci.commands.clear();
    F("cd_play", {1, 1});
    // The end given to MCI is the start of the track after the last one, so playing 1 to 1 stops
    // at 2.
    EXPECT_EQ(mci.commands.back(), "play cdaudio from 1 to 2");
    F("cd_play", {2.5, 9});  // halves to even
    // 2.5 becomes 2. The last track 9 lies beyond the five on the disc, so the command carries no
    // end and plays on.
    EXPECT_EQ(mci.commands.back(), "play cdaudio from 2");

    // A real goes as its text; the answer comes back whole, 255 offered.
    mci.answers["5"] = "answered";
    EXPECT_EQ(Text("MCI_command", SValue_MakeReal(5)), "answered");
    EXPECT_EQ(mci.commands.back(), "5");
    EXPECT_EQ(mci.offered.back(), 255);
}
}  // namespace
