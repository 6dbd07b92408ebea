// The Ogg streaming pool: workers start on first use, commands replace one
// another before the worker takes them, and the memory reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AudioTestSupport.h"
#include "audio/Ogg/Audio_Ogg.h"
#include "core/Time/Thread.h"

namespace
{
// Runs the streaming pool of a started engine on the fake library, with real worker threads.
// Channels are dealt out to four workers in turn, and a command waits in its channel's slot until
// the worker's loop takes it. Tests hold the worker's lock when two commands must meet in one
// slot, and sleep or poll when they need the worker to have acted. The memory reader is tested
// alone, without an engine.
class AudioOgg : public ::testing::Test
{
protected:
    testsupport::FakeOpenAL al;
    testsupport::AudioTestEngine engine;
    void SetUp() override { engine.Start(); }
};

TEST_F(AudioOgg, ChannelFiveStartsWorkerOneOnly)
{
    SAudioSound sound;
    sound.streamed = true;
    COggAudio& ogg = Audio_Engine().ogg;
    int32_t slot = -1;
    // Held by the lock, so the worker cannot take the command yet.
    COggThread* w = ogg.ThreadFor(5, &slot);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(slot, 1);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(ogg.workers[k].started, k == 1) << k;
    // Worker k serves every fourth channel from k on, 128 / 4 = 32 of them. Channel 5 is 1 + 1 *
    // 4, hence worker 1, slot 1.
    EXPECT_EQ(w->firstChannel, 1);
    EXPECT_EQ(w->channelCount, 32);
}

TEST_F(AudioOgg, PlayThenStopBeforeTheLoopStartsNothing)
{
    std::string bytes = "not an ogg stream";
    SAudioSound sound;
    sound.streamed = true;
    sound.hasName = true;
    sound.name = "x.ogg";
    // Points into the string, which must stay alive and unchanged while the worker may read it.
    sound.data = reinterpret_cast<const uint8_t*>(bytes.data());
    sound.dataSize = static_cast<uint32_t>(bytes.size());
    COggAudio& ogg = Audio_Engine().ogg;
    int32_t slot = 0;
    COggThread* w = ogg.ThreadFor(6, &slot);
    ASSERT_NE(w, nullptr);
    {
        // Both commands land before the worker's next loop.
        Mutex* lock = w->lock;
        // Without the lock the worker could take the play before the stop replaces it.
        lock->Lock();
        ogg.PlaySound(6, &sound, false);
        ogg.StopSound(6);
        EXPECT_EQ(w->PendingCommand(slot), OGG_CMD_STOP);
        lock->Unlock();
    }
    // Gives the worker time for a loop; checked sooner, the lines below would prove nothing.
    Thread_Sleep(80);
    EXPECT_FALSE(w->ChannelActive(slot));
    EXPECT_FALSE(w->hasLog);  // nothing was opened
    // A play alone is taken and fails to open: a log line, the channel ends.
    ogg.PlaySound(6, &sound, false);
    // Polls for at most 50 * 10 = 500 ms, so a quick worker does not hold up the test.
    for (int i = 0; i < 50 && w->ChannelActive(slot); ++i)
        Thread_Sleep(10);
    EXPECT_FALSE(w->ChannelActive(slot));
    EXPECT_TRUE(w->hasLog);
    EXPECT_NE(std::string(w->log).find("ov_open_callbacks error"), std::string::npos) << w->log;
}

TEST_F(AudioOgg, FreeStopsEveryWorker)
{
    COggAudio& ogg = Audio_Engine().ogg;
    int32_t slot = 0;
    ogg.ThreadFor(127, &slot);
    EXPECT_NE(ogg.musicRecord, nullptr);
    ogg.Free();
    EXPECT_EQ(ogg.workers, nullptr);
    EXPECT_EQ(ogg.musicRecord, nullptr);
}

TEST(AudioOggMemory, SeekAndReadStayInsideTheData)
{
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SOggMemory m{data, 10, 0};
    uint8_t out[16];
    EXPECT_EQ(Ogg_MemSeek(&m, 0, SEEK_END), 0);
    EXPECT_EQ(Ogg_MemTell(&m), 10);
    EXPECT_EQ(Ogg_MemRead(out, 1, 16, &m), 0u);
    EXPECT_EQ(Ogg_MemSeek(&m, 4, SEEK_SET), 0);
    // Asks for 8 items of 2 bytes with 6 bytes left: the result counts bytes, not the 3 items.
    EXPECT_EQ(Ogg_MemRead(out, 2, 8, &m), 6u);
    EXPECT_EQ(out[0], 4);
    // A refused seek leaves the position where it was, at 10.
    EXPECT_EQ(Ogg_MemSeek(&m, -20, SEEK_CUR), -1);
    EXPECT_EQ(Ogg_MemTell(&m), 10);
    EXPECT_EQ(Ogg_MemSeek(&m, 11, SEEK_SET), -1);
    EXPECT_EQ(Ogg_MemSeek(&m, 0, 99), -1);
}

TEST_F(AudioOgg, DecodingBrokenDataGivesNoBuffer)
{
    std::string bytes(200, 'x');
    SAudioSound sound;
    sound.hasName = true;
    sound.name = "bad.ogg";
    sound.data = reinterpret_cast<const uint8_t*>(bytes.data());
    sound.dataSize = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(DecompressOgg(&sound), 0u);
    // An empty file must fail in the same way as a broken one.
    sound.dataSize = 0;
    EXPECT_EQ(DecompressOgg(&sound), 0u);
}
}  // namespace
