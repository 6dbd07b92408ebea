// Our MCI interpreter: its closed command set, the CD device without a
// drive, files through the sandbox, and MP3 music rendered on OpenAL Soft's
// loopback device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackOpenAL.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "core/State/State.h"
#include "platform/mci/Mci.h"

namespace
{
// Paths reported by the open observer. The observer is a lambda without captures and can't reach
// the fixture, so the list is static; it outlives a test, and SetUp empties it.
std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

// Gives every test its own program and save folders and a loopback device whose sound is mixed
// only on request, so tests can measure what would be heard.
class MciTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(al.AlutInit());
        mkdir(Program().c_str(), 0700);
        mkdir(Save().c_str(), 0700);
        LoadSave_SetWorkingDirectory(Program().c_str());
        LoadSave_SetProgramDirectory(Program().c_str());
        LoadSave_SetSaveDirectory(Save().c_str());
        Opened().clear();
        // Reports the path really opened, which the answer to a command doesn't tell.
        Mci_SetOpenObserver([](const char* path) { Opened().push_back(path); });
    }
    void TearDown() override
    {
        Mci_SetOpenObserver(nullptr);
        // Devices are closed here, while the loopback device still exists: the fixture's members
        // are destroyed only after TearDown.
        Mci_CloseAll();
        LoadSave_SetWorkingDirectory(nullptr);
        LoadSave_SetProgramDirectory(nullptr);
        LoadSave_SetSaveDirectory(nullptr);
    }

    std::string Program() const { return dir / "program"; }
    std::string Save() const { return dir / "save"; }

    // Sends one command and returns its MCI code; answer, if given, receives the text that came
    // back.
    int32_t Send(const std::string& command, std::string* answer = nullptr)
    {
        char text[64];
        // Filled without a terminating zero, so the interpreter must write one itself, even for an
        // empty answer or a refused command. Leftover text can't pass for an answer.
        std::memset(text, 'x', sizeof text);
        int32_t code = Mci().SendString(command.c_str(), text, sizeof text);
        if (answer)
            *answer = text;
        return code;
    }
    // Drops the code: for an alias that isn't open the result is an empty string, which matches no
    // mode.
    std::string Mode(const char* alias)
    {
        std::string answer;
        Send(std::string("status ") + alias + " mode", &answer);
        return answer;
    }
    // Mixes ms of sound, feeding the music between blocks as the worker would.
    std::vector<int16_t> Render(int32_t ms)
    {
        std::vector<int16_t> all;
        int32_t frames = testsupport::LoopbackOpenAL::RATE * ms / 1000;
        while (frames > 0)
        {
            // Queued music is refilled before every block of at most 1024 frames. Mixing a long
            // stretch in one go could run the queue dry and leave a gap that isn't the player's
            // doing.
            Mci_ServiceNow();
            std::vector<int16_t> block = al.Render(std::min(frames, 1024));
            all.insert(all.end(), block.begin(), block.end());
            // May go below zero, which ends the loop: 1500 frames are mixed as 1024 and then 476,
            // leaving -548.
            frames -= 1024;
        }
        return all;
    }
    // Measuring consumes sound: the music moves on by ms, which the position checks below count
    // on.
    double Rms(int32_t ms) { return testsupport::LoopbackOpenAL::Rms(Render(ms)); }
    // A failed ASSERT returns from this helper only; the calling test carries on, already marked
    // as failed.
    void WriteMp3(const std::string& name, double seconds)
    {
        std::string mp3 = testsupport::Mp3Image(testsupport::SineSamples(44100, seconds), 44100);
        ASSERT_FALSE(mp3.empty()) << "libmp3lame";
        testsupport::WriteFile(Program() + "/" + name, mp3);
    }

    // Declared before al, so it is destroyed after it.
    testsupport::TempDir dir;
    testsupport::LoopbackOpenAL al;
};

// Everything outside the closed set is refused with our own error text.
TEST_F(MciTest, ClosedCommandSet)
{
    // The rows below run in order on this one device. They name it as song, Song and SONG, because
    // aliases ignore case, and the last two rows close it twice: the second close finds nothing
    // open.
    WriteMp3("a.mp3", 0.2);
    ASSERT_EQ(Send("open \"a.mp3\" type mpegvideo alias Song"), MCI::OK);
    struct Case
    {
        const char* command;
        int32_t code;
        const char* answer;
    } cases[] = {
        {"status cdaudio media present", MCI::OK, "false"},
        {"STATUS CDAUDIO MEDIA PRESENT wait", MCI::OK, "false"},
        {"open cdaudio", MCI::NO_DISC, ""},
        {"status cdaudio mode", MCI::NO_DISC, ""},
        {"set cdaudio time format tmsf wait", MCI::NO_DISC, ""},
        {"play cdaudio from 1 to 3", MCI::NO_DISC, ""},
        {"set song time format milliseconds", MCI::OK, ""},
        {"set Song seek exactly on", MCI::OK, ""},
        {"set Song time format frames", MCI::UNRECOGNISED, ""},
        {"setaudio Song volume to 500", MCI::OK, ""},
        {"setaudio Song volume to loud", MCI::BAD_NUMBER, ""},
        {"status Song mode", MCI::OK, "stopped"},
        {"status Song position", MCI::OK, "0"},
        {"status Song size", MCI::UNRECOGNISED, ""},
        {"status Other mode", MCI::NOT_OPEN, ""},
        {"open \"a.mp3\" type mpegvideo alias SONG", MCI::ALIAS_IN_USE, ""},
        {"open \"a.mp3\" type waveaudio alias b", MCI::UNRECOGNISED, ""},
        {"open \"a.mp3\" type mpegvideo alias b;rm", MCI::BAD_NAME, ""},
        {"open \"a\"b.mp3\" type mpegvideo alias b", MCI::UNRECOGNISED, ""},
        {"open \"a.mp3 type mpegvideo alias b", MCI::UNRECOGNISED, ""},
        {"open \"missing.mp3\" type mpegvideo alias b", MCI::FILE_NOT_FOUND, ""},
        {"sysinfo all quantity", MCI::UNRECOGNISED, ""},
        {"play", MCI::UNRECOGNISED, ""},
        {"", MCI::UNRECOGNISED, ""},
        {"   ", MCI::UNRECOGNISED, ""},
        {"close Song", MCI::OK, ""},
        {"close Song", MCI::NOT_OPEN, ""},
    };
    for (const Case& c : cases)
    {
        std::string answer;
        EXPECT_EQ(Send(c.command, &answer), c.code) << c.command;
        EXPECT_EQ(answer, c.answer) << c.command;
        char text[128];
        // Each failing code has a text, while OK has none and returns false.
        EXPECT_EQ(Mci().GetErrorString(c.code, text, sizeof text), c.code != MCI::OK) << c.command;
    }
    char small[4];
    EXPECT_TRUE(Mci().GetErrorString(MCI::NO_DISC, small, sizeof small));
    // Four bytes hold three letters and the terminating zero.
    EXPECT_STREQ(small, "The");
    // An unknown code returns false and also empties the buffer, so the "The" from the call before
    // doesn't linger.
    EXPECT_FALSE(Mci().GetErrorString(12345, small, sizeof small));
    EXPECT_STREQ(small, "");
}

// "false" needs six bytes; given four, the caller gets "fal" and a zero, and the code is still OK.
// A null buffer of size 0 is accepted by callers that want no answer.
TEST_F(MciTest, AnswersAreCutToTheBuffer)
{
    char answer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Mci().SendString("status cdaudio media present", answer, 4), MCI::OK);
    EXPECT_STREQ(answer, "fal");
    EXPECT_EQ(Mci().SendString("status cdaudio media present", nullptr, 0), MCI::OK);
}

// Only regular files inside the sandbox are opened: the save area first,
// then the program folder.
TEST_F(MciTest, FilesComeThroughTheSandbox)
{
    testsupport::TempDir outside;
    std::string mp3 = testsupport::Mp3Image(testsupport::SineSamples(44100, 0.1), 44100);
    testsupport::WriteFile(outside / "x.mp3", mp3);
    // The file exists and holds real MP3 data, so only its place outside the sandbox can cause the
    // refusal.
    EXPECT_EQ(Send("open \"" + (outside / "x.mp3") + "\" type mpegvideo alias a"), MCI::FILE_NOT_FOUND);
    EXPECT_EQ(Send("open \"../x.mp3\" type mpegvideo alias a"), MCI::FILE_NOT_FOUND);
    // A FIFO would block the game until a writer came.
    ASSERT_EQ(mkfifo((Program() + "/fifo.mp3").c_str(), 0600), 0);
    EXPECT_EQ(Send("open \"fifo.mp3\" type mpegvideo alias a"), MCI::FILE_NOT_FOUND);
    testsupport::WriteFile(Program() + "/text.mp3", "not music at all");
    // Found but not decodable gives a different code from not found.
    EXPECT_EQ(Send("open \"text.mp3\" type mpegvideo alias a"), MCI::CANNOT_PLAY);

    testsupport::WriteFile(Program() + "/s.mp3", mp3);
    testsupport::WriteFile(Save() + "/s.mp3", mp3);
    // Forgets what the attempts above recorded, so the single entry expected below belongs to the
    // next open.
    Opened().clear();
    EXPECT_EQ(Send("open \"" + Program() + "/s.mp3\" type mpegvideo alias a"), MCI::OK);
    ASSERT_EQ(Opened().size(), 1u);
    // The command named the program folder's copy by its full path, yet the copy of the same name
    // in the save area is the one opened.
    EXPECT_EQ(Opened()[0], Save() + "/s.mp3");
}

TEST_F(MciTest, DevicesAreLimited)
{
    WriteMp3("a.mp3", 0.05);
    for (int i = 0; i < MCI::MAX_DEVICES; ++i)
        ASSERT_EQ(Send("open \"a.mp3\" type mpegvideo alias m" + std::to_string(i)), MCI::OK) << i;
    // All places are taken by m0 and its successors. The same command succeeds once m0 is closed,
    // so a closed device gives its place back.
    EXPECT_EQ(Send("open \"a.mp3\" type mpegvideo alias more"), MCI::TOO_MANY);
    EXPECT_EQ(Send("close m0"), MCI::OK);
    EXPECT_EQ(Send("open \"a.mp3\" type mpegvideo alias more"), MCI::OK);
}

TEST_F(MciTest, NoAudioDeviceNoMusic)
{
    WriteMp3("a.mp3", 0.05);
    // The file is valid and inside the sandbox; only the missing audio context can make the open
    // fail.
    al.AlutExit();
    EXPECT_EQ(Send("open \"a.mp3\" type mpegvideo alias a"), MCI::NO_AUDIO);
}

// The music plays, pauses silent, resumes, halves at volume 500.
TEST_F(MciTest, Mp3PlaysPausesResumesAndTakesItsVolume)
{
    // Three seconds outlast the test: between play and seek about 1480 ms are mixed while playing,
    // so no silence measured here comes from the song's end.
    WriteMp3("song.mp3", 3.0);
    ASSERT_EQ(Send("open \"song.mp3\" type mpegvideo alias MediaFile1"), MCI::OK);
    EXPECT_EQ(Mode("MediaFile1"), "stopped");
    EXPECT_LT(Rms(50), 1.0);
    ASSERT_EQ(Send("play MediaFile1"), MCI::OK);
    EXPECT_EQ(Mode("MediaFile1"), "playing");
    Render(100);  // past the encoder's silent start
    // The reference level for the checks after resume and after each volume change.
    double full = Rms(300);
    EXPECT_GT(full, 3000.0);

    ASSERT_EQ(Send("pause MediaFile1"), MCI::OK);
    EXPECT_EQ(Mode("MediaFile1"), "paused");
    // Mixed and thrown away after a change, so that sound from around the change stays out of the
    // measurement.
    Render(20);
    EXPECT_LT(Rms(200), 1.0);
    ASSERT_EQ(Send("resume MediaFile1"), MCI::OK);
    EXPECT_EQ(Mode("MediaFile1"), "playing");
    Render(20);
    EXPECT_NEAR(Rms(300), full, full * 0.05);

    ASSERT_EQ(Send("setaudio MediaFile1 volume to 500"), MCI::OK);
    Render(20);
    // Volume scales the amplitude linearly: 500 of 1000 gives half the RMS.
    EXPECT_NEAR(Rms(300) / full, 0.5, 0.03);
    // Volumes are kept within 0..1000.
    ASSERT_EQ(Send("setaudio MediaFile1 volume to 5000"), MCI::OK);
    Render(20);
    // 5000 acts as 1000, so the level returns to full; -20 below acts as 0.
    EXPECT_NEAR(Rms(300) / full, 1.0, 0.05);
    ASSERT_EQ(Send("setaudio MediaFile1 volume to -20"), MCI::OK);
    Render(20);
    EXPECT_LT(Rms(100), full * 0.01);

    ASSERT_EQ(Send("seek MediaFile1 to start"), MCI::OK);
    // Seeking to the start also stops a device that was playing.
    EXPECT_EQ(Mode("MediaFile1"), "stopped");
}

TEST_F(MciTest, Mp3EndsStoppedOrLoopsWithRepeat)
{
    WriteMp3("short.mp3", 0.4);
    ASSERT_EQ(Send("open \"short.mp3\" type mpegvideo alias once"), MCI::OK);
    ASSERT_EQ(Send("open \"short.mp3\" type mpegvideo alias loop"), MCI::OK);
    ASSERT_EQ(Send("play once"), MCI::OK);
    // Well past the 0.4 s of the file, so without repeat the device has stopped by itself.
    Render(1000);
    EXPECT_EQ(Mode("once"), "stopped");
    EXPECT_LT(Rms(100), 1.0);

    ASSERT_EQ(Send("play loop repeat"), MCI::OK);
    // Over two passes of 0.4 s, so the music has had to start again more than once.
    Render(1100);
    EXPECT_EQ(Mode("loop"), "playing");
    EXPECT_GT(Rms(300), 3000.0);
    ASSERT_EQ(Send("stop loop"), MCI::OK);
    EXPECT_EQ(Mode("loop"), "stopped");
    Render(20);
    EXPECT_LT(Rms(100), 1.0);
}

// The worker keeps the music fed in real time without help.
TEST_F(MciTest, TheWorkerFeedsTheSource)
{
    WriteMp3("song.mp3", 4.0);
    ASSERT_EQ(Send("open \"song.mp3\" type mpegvideo alias a"), MCI::OK);
    ASSERT_EQ(Send("play a"), MCI::OK);
    // 2.5 s: more than the queued buffers hold.
    std::vector<int16_t> all;
    for (int i = 0; i < 125; ++i)
    {
        // Calls the loopback device directly: the fixture's Render would feed the music itself and
        // hide a worker that doesn't.
        std::vector<int16_t> block = al.RenderMs(20);
        all.insert(all.end(), block.begin(), block.end());
        // Gives the worker time to run. With 20 ms mixed per 10 ms of sleep, the music is used up
        // at no more than about twice real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The last 200 ms: 44100 / 5 is 8820 frames, times 2 channels. A starved source would be
    // silent here.
    std::vector<int16_t> tail(all.end() - 44100 / 5 * 2, all.end());
    EXPECT_GT(testsupport::LoopbackOpenAL::Rms(tail), 3000.0);
}
// The forms a script's MCI_command may send beyond the music player's own:
// opening without a type or an alias, positions and lengths in
// milliseconds, playing from and seeking to a position, closing everything.
TEST_F(MciTest, PositionsLengthsAndTheOtherCommandForms)
{
    // The rows below build on each other. A file opened without an alias is known by its file
    // name, so the second open of two.mp3 is refused and TWO.MP3 finds the first.
    WriteMp3("two.mp3", 2.0);
    struct Case
    {
        const char* command;
        int32_t code;
        const char* answer;  // null: a number checked below
    } cases[] = {
        {"open \"two.mp3\" alias s", MCI::OK, ""},
        {"open two.mp3", MCI::OK, ""},
        {"open \"two.mp3\" type mpegvideo", MCI::ALIAS_IN_USE, ""},
        {"open \"two.mp3\" alias s2 type mpegvideo", MCI::OK, ""},
        {"open \"two.mp3\" alias", MCI::UNRECOGNISED, ""},
        {"open \"two.mp3\" alias s3 alias s4", MCI::UNRECOGNISED, ""},
        {"open \"two.mp3\" type waveaudio", MCI::UNRECOGNISED, ""},
        {"status TWO.MP3 mode", MCI::OK, "stopped"},
        {"status \"two.mp3\" length", MCI::OK, nullptr},
        {"status s length wait", MCI::OK, nullptr},
        {"status s position", MCI::OK, "0"},
        {"seek s to 1500", MCI::OK, ""},
        {"status s position", MCI::OK, nullptr},
        {"status s mode", MCI::OK, "stopped"},
        {"seek s to 99999", MCI::OUT_OF_RANGE, ""},
        {"seek s to -5", MCI::OUT_OF_RANGE, ""},
        {"seek s to soon", MCI::BAD_NUMBER, ""},
        {"play s from 1.5", MCI::BAD_NUMBER, ""},
        {"play s from 99999", MCI::OUT_OF_RANGE, ""},
        {"play s from", MCI::UNRECOGNISED, ""},
        {"close two.mp3", MCI::OK, ""},
        {"status two.mp3 mode", MCI::NOT_OPEN, ""},
    };
    for (const Case& c : cases)
    {
        std::string answer;
        EXPECT_EQ(Send(c.command, &answer), c.code) << c.command;
        if (c.answer)
            EXPECT_EQ(answer, c.answer) << c.command;
        else if (std::string(c.command).find("length") != std::string::npos)
            EXPECT_NEAR(std::stoi(answer), 2000, 100) << c.command;  // the encoder pads
        else
            EXPECT_NEAR(std::stoi(answer), 1500, 30) << c.command;
    }

    // Played from 1000 ms, it sounds and its position moves on with the sound.
    ASSERT_EQ(Send("play s from 1000"), MCI::OK);
    EXPECT_EQ(Mode("s"), "playing");
    Render(300);
    std::string at;
    ASSERT_EQ(Send("status s position", &at), MCI::OK);
    // 1000 ms plus the 300 ms just mixed.
    EXPECT_NEAR(std::stoi(at), 1300, 60);
    // These 200 ms move the position on from 1300 to 1500, where the stop below must leave it.
    EXPECT_GT(Rms(200), 3000.0);
    // Stopped, it stays where it was heard, and plays on from there.
    ASSERT_EQ(Send("stop s"), MCI::OK);
    ASSERT_EQ(Send("status s position", &at), MCI::OK);
    EXPECT_NEAR(std::stoi(at), 1500, 60);
    // Played from a position, it stops at the end once.
    ASSERT_EQ(Send("play s from 1800"), MCI::OK);
    // 1800 + 600 ms runs past the end near 2000. The position then stays at the end and doesn't
    // return to 0.
    Render(600);
    EXPECT_EQ(Mode("s"), "stopped");
    ASSERT_EQ(Send("status s position", &at), MCI::OK);
    EXPECT_NEAR(std::stoi(at), 2000, 100);

    // close all closes every device, and their names are free again.
    ASSERT_EQ(Send("close all"), MCI::OK);
    EXPECT_EQ(Send("status s mode"), MCI::NOT_OPEN);
    EXPECT_EQ(Send("status s2 mode"), MCI::NOT_OPEN);
    // With nothing open, close all still succeeds.
    EXPECT_EQ(Send("close all"), MCI::OK);
    EXPECT_EQ(Send("open \"two.mp3\" alias s"), MCI::OK);
}

// A new run starts with the last run's music closed: its alias is free again.
TEST_F(MciTest, ANewRunStartsWithEveryDeviceClosed)
{
    WriteMp3("a.mp3", 0.05);
    ASSERT_EQ(Send("open \"a.mp3\" type mpegvideo alias left"), MCI::OK);
    // No MCI command is sent: the general state reset must close the devices itself.
    State_ResetAll();
    EXPECT_EQ(Send("status left mode"), MCI::NOT_OPEN);
}
}  // namespace
