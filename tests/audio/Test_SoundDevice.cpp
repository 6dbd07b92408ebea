// The legacy sound device on the recording OpenAL fake, and its music and
// CD commands on a recording MCI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeOpenAL.h"
#include "LegacySoundSupport.h"
#include "RecordingMci.h"
#include "SoundFixtures.h"
#include "audio/Sound/Sound_Main.h"
#include "audio/Sound/Sound_Mci.h"

namespace
{
// Runs the sound, music and CD functions against two recorders and checks what they sent. OpenAL
// calls land in al, MCI command strings in mci, and the mode or position a query sees is whatever
// the test has put in mci.answers. Sounds are loaded through Load, whose slot then goes to the
// play, stop and volume calls; for music a test notes how many commands exist, acts, and compares
// the rest through Commands. The recorders are declared before legacy, so they are built before it
// and still exist while it is destroyed.
class SoundDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        legacy.Start();
        legacy.AddFile("a.wav", testsupport::WavImage(testsupport::SineSamples(22050, 0.1), 22050));
    }
    // A normal sound loaded into its slot.
    int32_t Load(const char* file = "a.wav", int32_t kind = 0)
    {
        // The index names the sound, not its buffer; the slot has to be looked up from it. EXPECT
        // is used because a gtest ASSERT cannot stand in a function that returns a value.
        int32_t index = Sound_Add(file, kind, true);
        EXPECT_GE(index, 0);
        return Sound_Data(index)->slot;
    }
    // The buffer is null for a sound added while audio is off, which NoAudioMakesNoAlCall checks.
    SSoundBuffer* Buffer(int32_t slot) { return Sound_Slot(slot)->buffer; }
    std::vector<std::string> Commands(size_t from = 0)
    {
        // from must not exceed the number of commands sent so far; a count taken before an action
        // gives exactly what that action sent.
        return std::vector<std::string>(mci.commands.begin() + static_cast<long>(from), mci.commands.end());
    }

    testsupport::FakeOpenAL al;
    testsupport::RecordingMci mci;
    testsupport::LegacySound legacy;
};

// Plays take the four sources in turn: the fifth restarts the first.
TEST_F(SoundDevice, FourSourcesInTurn)
{
    int32_t slot = Load();
    SSoundBuffer* b = Buffer(slot);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(Sound_IsPlaying("a.wav", slot));
    // Only the fifth play asks for looping, so the loop flag read below tells which source it
    // landed on.
    for (int i = 0; i < 5; ++i)
        Sound_Play("a.wav", slot, i == 4);
    std::vector<std::string> plays;
    for (const std::string& c : al.Calls())
        if (c.rfind("SourcePlay", 0) == 0)
            plays.push_back(c);
    ASSERT_EQ(plays.size(), 5u);
    // The recorded text carries the source's name, so equal lines mean the same source.
    EXPECT_EQ(plays[4], plays[0]);
    EXPECT_EQ(al.Int(b->sources[0], OAL::LOOPING), 1);
    EXPECT_EQ(al.Int(b->sources[1], OAL::LOOPING), 0);
    // Playing while any one of the four plays.
    for (int i = 0; i < 3; ++i)
        al.SetState(b->sources[i], OAL::STOPPED);
    // Sources 0 to 2 are stopped; the fourth play still runs on source 3.
    EXPECT_TRUE(Sound_IsPlaying("a.wav", slot));
    Sound_Stop("a.wav", slot);
    EXPECT_FALSE(Sound_IsPlaying("a.wav", slot));
}

// 1000 ms at room speed 30: 33 ms a step, 30 steps, the gain of the
// playing sources following each tick.
TEST_F(SoundDevice, FadesCountFramesAndMasterVolumeWaitsForThePlay)
{
    int32_t slot = Load();
    SSoundBuffer* b = Buffer(slot);
    Sound_Play("a.wav", slot, false);
    uint32_t playing = b->sources[0];
    Sound_SetVolume(slot, 0.0, 1000);
    EXPECT_EQ(b->fadeSteps, 30);
    // Starting at full gain with a strict comparison means the very first tick must already lower
    // it, and no later tick may stand still.
    float last = 1.0f;
    for (int tick = 1; tick <= 30; ++tick)
    {
        Sound_Tick();
        float gain = al.Float(playing, OAL::GAIN);
        EXPECT_LT(gain, last) << tick;
        last = gain;
    }
    EXPECT_FLOAT_EQ(b->volume, 0.0f);
    EXPECT_EQ(al.Float(b->sources[1], OAL::GAIN), -999.0f);  // not playing, not touched

    // The master volume reaches sounds at their next play or fade step.
    Sound_SetVolume(slot, 1.0, 0);
    // The gain is put back to 1 while the master volume is still 1, so the next check would notice
    // if setting the master alone changed a playing source.
    Sound_Tick();
    Sound_SetMasterVolume(0.25);
    EXPECT_FLOAT_EQ(al.Float(playing, OAL::GAIN), 1.0f);
    Sound_Play("a.wav", slot, false);
    // This play takes the second source: volume 1 times master 0.25. The first source, started
    // earlier, keeps its 1.
    EXPECT_FLOAT_EQ(al.Float(b->sources[1], OAL::GAIN), 0.25f);
    EXPECT_FLOAT_EQ(al.Float(playing, OAL::GAIN), 1.0f);
}

TEST_F(SoundDevice, MusicGoesToMciByItsEnding)
{
    std::string program = LoadSave_ProgramDirectory();
    // The .mid and .midi names open the .mp3 of the same stem, and an upper-case ending is not
    // taken as music.
    struct Case
    {
        const char* name;
        const char* opened;  // null: played on OpenAL
    } cases[] = {
        {"song.mp3", "song.mp3"},
        {"song.mid", "song.mp3"},
        {"song.midi", "song.mp3"},
        {"/abs/song.mp3", nullptr},
        {"song.MP3", nullptr},
        {"a.wav", nullptr},
    };
    for (const Case& c : cases)
    {
        size_t from = mci.commands.size();
        Sound_Play(c.name, -1, false);
        std::vector<std::string> sent = Commands(from);
        // Stays empty when no open command was sent, which is what the rows with null expect.
        std::string open;
        for (const std::string& s : sent)
            if (s.rfind("open ", 0) == 0)
                open = s;
        // An absolute path is opened as it stands, without the program directory in front, so it
        // is checked apart and its null in the table is not used.
        if (std::string(c.name) == "/abs/song.mp3")
        {
            EXPECT_EQ(open.rfind("open \"/abs/song.mp3\" type mpegvideo alias MediaFile", 0), 0u) << open;
            continue;
        }
        if (c.opened)
            EXPECT_EQ(open.rfind("open \"" + program + c.opened + "\" type mpegvideo alias MediaFile", 0), 0u)
                << c.name << ": " << open;
        else
            EXPECT_EQ(open, "") << c.name;
    }
}

// The alias, the commands of a piece, and music that ended by itself
// closed when the next piece starts.
TEST_F(SoundDevice, Mp3AliasesAndCommands)
{
    std::string path = LoadSave_ProgramDirectory() + "one.mp3";
    Sound_Play("one.mp3", -1, true);
    std::vector<std::string> expected = {
        "open \"" + path + "\" type mpegvideo alias MediaFile1",
        "set MediaFile1 time format milliseconds",
        "set MediaFile1 seek exactly on",
        "play MediaFile1 repeat",
        "setaudio MediaFile1 volume to 1000",
    };
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(MP3_Alias(), 1);

    // One has ended by itself: it still answers "stopped".
    mci.answers["status MediaFile1 mode"] = "stopped";
    size_t from = mci.commands.size();
    // The first piece answers "stopped", so its alias is closed before the new one opens, and
    // number 1 is used again instead of counting on to 2.
    Sound_Play("two.mp3", -1, false);
    std::vector<std::string> sent = Commands(from);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "status MediaFile1 mode");
    EXPECT_EQ(sent[1], "status MediaFile1 mode");
    EXPECT_EQ(sent[2], "close MediaFile1");
    EXPECT_EQ(MP3_Alias(), 1);

    // Stopping music that plays: seek, stop, close, and alias 0.
    mci.answers["status MediaFile1 mode"] = "Playing";
    // The capital in "Playing" does not matter. No sound was loaded into slot 5; the answer comes
    // from MCI through the name.
    EXPECT_TRUE(Sound_IsPlaying("two.mp3", 5));
    // Counted after the query above, so that its status command is not taken for one of the
    // stop's.
    from = mci.commands.size();
    Sound_Stop("two.mp3", 5);
    EXPECT_EQ(Commands(from), (std::vector<std::string>{"status MediaFile1 mode", "seek MediaFile1 to start",
                                                         "stop MediaFile1", "close MediaFile1"}));
    EXPECT_EQ(MP3_Alias(), 0);
    EXPECT_EQ(SoundHardware_CurrentMusic(), "");
}

// Sound_Stop empties the music name, but Sound_StopAll does not: a later query by that name still
// goes to MCI, now with alias 0. The answers are cleared first, so nothing claims to be playing.
TEST_F(SoundDevice, StopAllKeepsTheMusicName)
{
    Sound_Play("one.mp3", -1, false);
    mci.answers["status MediaFile1 mode"] = "playing";
    Sound_StopAll();
    mci.answers.clear();
    size_t from = mci.commands.size();
    EXPECT_FALSE(Sound_IsPlaying("one.mp3", -1));
    EXPECT_EQ(Commands(from), (std::vector<std::string>{"status MediaFile0 mode"}));
}

// Music fades are not clamped and reach MCI scaled by 1000, truncated.
TEST_F(SoundDevice, MusicVolumes)
{
    int32_t slot = Load("a.wav", 1);  // a music slot, with a buffer from the file
    EXPECT_NE(Buffer(slot), nullptr);
    Sound_Play("m.mp3", -1, false);
    Sound_SetVolume(slot, 1.5, 0);
    Sound_Tick();
    // The same call gives two results: MCI gets 1.5 * 1000 = 1500, while the slot's own buffer
    // volume stops at 1.
    EXPECT_EQ(mci.commands.back(), "setaudio MediaFile1 volume to 1500");
    EXPECT_FLOAT_EQ(Buffer(slot)->volume, 1.0f);

    // 0.0015 * 1000 is 1.5 and is sent as 1; a negative volume goes out with its sign.
    struct Case
    {
        float volume;
        const char* sent;
    } cases[] = {{0.5f, "setaudio MediaFile1 volume to 500"},
                 {0.0015f, "setaudio MediaFile1 volume to 1"},
                 {-0.25f, "setaudio MediaFile1 volume to -250"}};
    for (const Case& c : cases)
    {
        MP3_SetVolume(c.volume);
        EXPECT_EQ(mci.commands.back(), c.sent);
    }
}

TEST_F(SoundDevice, NoAudioMakesNoAlCall)
{
    // SetUp has already started the device with audio on. It is shut down, the flag set and the
    // call log cleared before the second start, so the count at the end covers that start and
    // everything after it.
    Sound_Quit();
    testsupport::LegacySoundHost().noAudio = true;
    al.ClearCalls();
    legacy.Start();
    int32_t index = Sound_Add("a.wav", 0, true);
    ASSERT_GE(index, 0);
    int32_t slot = Sound_Data(index)->GetSlot();
    Sound_Play("a.wav", slot, false);
    Sound_SetVolume(slot, 0.5, 100);
    Sound_Tick();
    EXPECT_FALSE(Sound_IsPlaying("a.wav", slot));
    // With audio off, music must stay silent too: the MCI log may not grow.
    size_t sent = mci.commands.size();
    Sound_Play("song.mp3", slot, false);
    EXPECT_EQ(mci.commands.size(), sent);
    EXPECT_EQ(al.CallCount(), 0u);
    EXPECT_EQ(Buffer(slot), nullptr);
}

// ---- CD audio on a scripted disc ----

TEST_F(SoundDevice, CdPlayRanges)
{
    mci.Disc(5);
    // MCI's "to" names the track where playing ends, so last + 1 is sent: 1 to 1 becomes "from 1
    // to 2". When last is 5 or more on this disc of five there is no following track and "to" is
    // left out. A first track of 0 becomes 1, and a reversed range plays nothing.
    struct Case
    {
        int32_t first, last;
        const char* play;  // null: no play command
    } cases[] = {{3, 2, nullptr},
                 {0, 2, "play cdaudio from 1 to 3"},
                 {1, 1, "play cdaudio from 1 to 2"},
                 {2, 5, "play cdaudio from 2"},
                 {2, 9, "play cdaudio from 2"}};
    for (const Case& c : cases)
    {
        mci.commands.clear();
        CD_Play(c.first, c.last);
        std::string play;
        for (const std::string& s : mci.commands)
            if (s.rfind("play ", 0) == 0)
                play = s;
        EXPECT_EQ(play, c.play ? c.play : "") << c.first << "," << c.last;
    }
    mci.commands.clear();
    // A reversed range still opens the device, looks for a disc and sets the time format before it
    // gives up.
    CD_Play(3, 2);
    EXPECT_EQ(mci.commands, (std::vector<std::string>{"open cdaudio", "status cdaudio media present",
                                                       "set cdaudio time format tmsf wait"}));
}

TEST_F(SoundDevice, CdPositionsAndQueries)
{
    // The position reads track:minute:second:frame. Track 2 at 1 min 30 s gives 90000 ms; the 12
    // frames are dropped.
    mci.Disc(5, "playing", "02:01:30:12");
    mci.answers["status cdaudio length wait"] = "3600000";
    mci.answers["status cdaudio length track 2"] = "241000";
    EXPECT_TRUE(CD_IsPresent());
    EXPECT_EQ(CD_TrackCount(), 5);
    EXPECT_EQ(CD_TrackPosition(), 90000);
    EXPECT_EQ(CD_CurrentTrack(), 2);
    EXPECT_TRUE(CD_IsPlaying());
    EXPECT_FALSE(CD_IsPaused());
    EXPECT_EQ(CD_Length(), 3600000);
    EXPECT_EQ(CD_TrackLength(2), 241000);
    // A length query leaves the device in tmsf format, the form in which the position answers are
    // read.
    EXPECT_EQ(mci.commands.back(), "set cdaudio time format tmsf wait");

    mci.commands.clear();
    // 90500 ms becomes 1 min 30 s in the current track 2, and the odd 500 ms are lost. One more
    // command follows the play, hence the look at the last but one.
    CD_SetTrackPosition(90500);
    EXPECT_EQ(mci.commands[mci.commands.size() - 2], "play cdaudio from 2:1:30");
    mci.answers["status cdaudio mode"] = "stopped";
    // A disc that reports "stopped" counts as paused.
    EXPECT_TRUE(CD_IsPaused());
    CD_SetPosition(1234);
    EXPECT_EQ(mci.commands[mci.commands.size() - 2], "seek cdaudio to 1234");

    // Track 0 sends only the open; a track past the last asks the count.
    mci.commands.clear();
    EXPECT_EQ(CD_TrackLength(0), 0);
    EXPECT_EQ(mci.commands, (std::vector<std::string>{"open cdaudio"}));
    mci.commands.clear();
    EXPECT_EQ(CD_TrackLength(6), 0);
    EXPECT_EQ(mci.commands.back(), "status cdaudio number of tracks");

    // Short or empty tmsf answers read as 0.
    mci.answers["status cdaudio position"] = "0";
    EXPECT_EQ(CD_TrackPosition(), 0);
    EXPECT_EQ(CD_CurrentTrack(), 0);
    mci.answers["status cdaudio position"] = "03:07";
    // Only track and minute are present: 7 * 60000 = 420000, with the missing seconds taken as 0.
    EXPECT_EQ(CD_TrackPosition(), 420000);
    EXPECT_EQ(CD_CurrentTrack(), 3);
    // CD answers get 20 characters.
    for (int32_t size : mci.offered)
        EXPECT_TRUE(size == 0 || size == 20) << size;
}

// No disc is scripted here, so queries give false or 0, and commands that would move or stop the
// disc get no further than opening the device and asking for media.
TEST_F(SoundDevice, CdWithoutDisc)
{
    EXPECT_FALSE(CD_IsPresent());
    EXPECT_EQ(CD_TrackCount(), 0);
    EXPECT_EQ(CD_TrackPosition(), 0);
    EXPECT_EQ(CD_Length(), 0);
    // Drops what the queries sent, so the loop below judges the five control commands alone.
    mci.commands.clear();
    CD_Stop();
    CD_Pause();
    CD_Resume();
    CD_SetPosition(5);
    CD_SetTrackPosition(5);
    for (const std::string& c : mci.commands)
        EXPECT_TRUE(c == "open cdaudio" || c == "status cdaudio media present") << c;
}
}  // namespace
