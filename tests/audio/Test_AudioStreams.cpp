// Ogg streams of real Vorbis data through the engine and its workers, on the
// recording OpenAL fake: which worker starts, commands that replace one
// another before the worker's loop, the fills of a short and of a looping
// stream, a late stop, and whole-sound decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "../builtins/BuiltinsTestSupport.h"
#include "AudioTestSupport.h"
#include "OggFixture.h"
#include "audio/Audio/Audio_Main.h"
#include "audio/Ogg/Audio_Ogg.h"
#include "core/Time/Thread.h"

namespace
{
using testsupport::FakeOpenAL;

// Polls until the condition holds or two seconds pass.
bool WaitUntil(const std::function<bool()>& condition)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Thread_Sleep(2);
    }
    return true;
}

class AudioStreams : public ::testing::Test
{
protected:
    FakeOpenAL al;
    testsupport::AudioTestEngine engine;

    void SetUp() override { engine.Start(); }

    int32_t Stream(const std::string& name, int32_t channels, size_t frames)
    {
        std::string ogg = testsupport::OggSine(channels, frames);
        EXPECT_FALSE(ogg.empty()) << "ogg-fixture did not run: " << testsupport::OggFixtureProgram();
        return engine.AddMemoryStream(name, ogg);
    }
    // The worker and slot of a channel (its worker must be running).
    COggThread& Worker(int32_t channel, int32_t* slot)
    {
        COggAudio& ogg = Audio_Engine().ogg;
        *slot = channel / ogg.workerCount;
        return ogg.workers[channel % ogg.workerCount];
    }
    // Calls of the fake that start with the prefix and name the source.
    int CallsOn(const std::string& prefix, uint32_t source)
    {
        int n = 0;
        std::string on = prefix + " " + std::to_string(source);
        for (const std::string& c : al.Calls())
            if (c.compare(0, on.size(), on) == 0 && (c.size() == on.size() || c[on.size()] == ' '))
                ++n;
        return n;
    }
    // Buffers handed PCM, in order.
    std::vector<uint32_t> FilledBuffers()
    {
        std::vector<uint32_t> names;
        for (const std::string& c : al.Calls())
        {
            unsigned buffer = 0;
            if (std::sscanf(c.c_str(), "BufferData %u", &buffer) == 1)
                names.push_back(buffer);
        }
        return names;
    }
    // Sizes of the PCM handed to the library, in order.
    std::vector<int> BufferSizes(int32_t format)
    {
        std::vector<int> sizes;
        for (const std::string& c : al.Calls())
        {
            unsigned buffer = 0;
            int f = 0, size = 0, rate = 0;
            if (std::sscanf(c.c_str(), "BufferData %u %x %d %d", &buffer, &f, &size, &rate) == 4 && f == format)
                sizes.push_back(size);
        }
        return sizes;
    }
};

TEST_F(AudioStreams, FirstStreamOnChannelFiveStartsWorkerOneOnly)
{
    int32_t tone = engine.AddMemorySound("tone.wav");
    for (int i = 0; i < 5; ++i)
        ASSERT_GT(Audio_PlaySimpleSound(tone, 1, 1), 0);
    int32_t stream = Stream("s.ogg", 1, 44100);
    al.ClearCalls();
    int32_t id = Audio_PlaySimpleSound(stream, 1, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Audio_FindVoice(id)->sourceIndex, 5);
    const COggAudio& ogg = Audio_Engine().ogg;
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(ogg.workers[k].started, k == 1) << "worker " << k;
    // The worker opens the data and queues both buffers on source 5.
    uint32_t source = engine.Source(5);
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", source) == 1; }));
    EXPECT_EQ(CallsOn("SourceQueueBuffers", source), 1);
    EXPECT_EQ(BufferSizes(OAL::FORMAT_MONO16), (std::vector<int>{OGG_PCM_BYTES, OGG_PCM_BYTES}));
    EXPECT_TRUE(Audio_IsPlaying(id));
}

TEST_F(AudioStreams, PlayThenStopBeforeTheLoopStartsNothing)
{
    int32_t stream = Stream("s.ogg", 1, 44100);
    int32_t slot = 0;
    COggThread* w = Audio_Engine().ogg.ThreadFor(0, &slot);
    ASSERT_NE(w, nullptr);
    w->lock->Lock();  // the worker's next loop waits for both commands
    int32_t id = Audio_PlaySimpleSound(stream, 1, 1);
    Audio_StopSound(id);
    EXPECT_EQ(w->PendingCommand(slot), OGG_CMD_STOP);
    w->lock->Unlock();
    ASSERT_TRUE(WaitUntil([&] { return !w->ChannelActive(slot); }));
    Thread_Sleep(60);  // a few more loops
    uint32_t source = engine.Source(0);
    EXPECT_EQ(CallsOn("SourcePlay", source), 0);
    EXPECT_EQ(CallsOn("SourceQueueBuffers", source), 0);
    EXPECT_TRUE(BufferSizes(OAL::FORMAT_MONO16).empty());
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(id));
}

TEST_F(AudioStreams, StopThenPlayStopsTheOldStreamAndStartsTheNewOne)
{
    int32_t first = Stream("a.ogg", 1, 44100);
    int32_t second = Stream("b.ogg", 2, 44100);
    int32_t a = Audio_PlaySimpleSound(first, 1, 1);
    uint32_t source = engine.Source(0);
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", source) == 1; }));
    int32_t slot = 0;
    COggThread& w = Worker(0, &slot);
    w.lock->Lock();
    Audio_StopSound(a);
    // The stopping stream's voice goes to the next stream at once.
    int32_t b = Audio_PlaySimpleSound(second, 1, 0);
    EXPECT_EQ(Audio_FindVoice(b)->sourceIndex, 0);
    EXPECT_EQ(w.PendingCommand(slot), OGG_CMD_PLAY);
    w.lock->Unlock();
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", source) == 2; }));
    EXPECT_EQ(CallsOn("SourceStop", source), 1);
    EXPECT_EQ(BufferSizes(OAL::FORMAT_STEREO16).size(), 2u);
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(b));
}

// 20,000 mono frames are 40,000 bytes: 32,768 in the first fill and 7,232
// in the second; the refill of the first finds the end and the channel
// drains until the source stops.
TEST_F(AudioStreams, AShortStreamDrainsAndEnds)
{
    int32_t stream = Stream("s.ogg", 1, 20000);
    int32_t id = Audio_PlaySimpleSound(stream, 1, 0);
    uint32_t source = engine.Source(0);
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", source) == 1; }));
    EXPECT_EQ(BufferSizes(OAL::FORMAT_MONO16), (std::vector<int>{32768, 7232}));
    EXPECT_EQ(al.GetSourcei(source, OAL::BUFFERS_QUEUED), 2);

    al.Process(source, 1);
    ASSERT_TRUE(WaitUntil([&] { return al.GetSourcei(source, OAL::BUFFERS_QUEUED) == 1; }));
    Thread_Sleep(40);
    EXPECT_EQ(BufferSizes(OAL::FORMAT_MONO16).size(), 2u);  // nothing left to fill
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(id));  // draining: the second buffer still plays

    al.Process(source, 1);
    al.SetState(source, OAL::STOPPED);
    int32_t slot = 0;
    COggThread& w = Worker(0, &slot);
    ASSERT_TRUE(WaitUntil([&] { return !w.ChannelActive(slot); }));
    EXPECT_EQ(CallsOn("SourcePlay", source), 1);  // not restarted: it ended
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_FALSE(w.hasLog) << w.log;
}

// 5,000 mono frames are 10,000 bytes: a looping fill repeats them, with
// the join inside the buffer.
TEST_F(AudioStreams, ALoopingStreamShorterThanABufferRepeatsItself)
{
    int32_t stream = Stream("s.ogg", 1, 5000);
    Audio_PlaySimpleSound(stream, 1, 1);
    uint32_t source = engine.Source(0);
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", source) == 1; }));
    EXPECT_EQ(BufferSizes(OAL::FORMAT_MONO16), (std::vector<int>{OGG_PCM_BYTES, OGG_PCM_BYTES}));
    // Both buffers, in the order they were filled, follow the 10,000-byte
    // period: the second goes on where the first stopped.
    std::vector<uint8_t> pcm;
    for (uint32_t b : FilledBuffers())
    {
        std::vector<uint8_t> data = al.BufferOf(b).data;
        pcm.insert(pcm.end(), data.begin(), data.end());
    }
    ASSERT_EQ(pcm.size(), 2u * OGG_PCM_BYTES);
    size_t differ = 0;
    for (size_t i = 10000; i < pcm.size(); ++i)
        differ += pcm[i] != pcm[i - 10000] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
}

TEST_F(AudioStreams, PauseBeforeTheStartMarksThePendingPlay)
{
    int32_t stream = Stream("s.ogg", 1, 44100);
    int32_t slot = 0;
    COggThread* w = Audio_Engine().ogg.ThreadFor(0, &slot);
    ASSERT_NE(w, nullptr);
    w->lock->Lock();
    int32_t id = Audio_PlaySimpleSound(stream, 1, 0);
    Audio_PauseSound(id);
    EXPECT_EQ(w->PendingCommand(slot), OGG_CMD_PLAY | OGG_CMD_PAUSED);
    Audio_ResumeSound(id);
    EXPECT_EQ(w->PendingCommand(slot), OGG_CMD_PLAY);
    Audio_PauseSound(id);
    w->lock->Unlock();
    // The worker starts the play all the same.
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", engine.Source(0)) == 1; }));
}

// The worker lets go of a stopped stream's channel only once it has stopped
// the source, so an in-memory sound never takes a source that a late stop
// would then cut.
TEST_F(AudioStreams, ALateStopNeverCutsAnInMemorySound)
{
    int32_t stream = Stream("s.ogg", 1, 44100);
    int32_t tone = engine.AddMemorySound("tone.wav");
    int32_t id = Audio_PlaySimpleSound(stream, 1, 1);
    uint32_t source0 = engine.Source(0);
    ASSERT_TRUE(WaitUntil([&] { return CallsOn("SourcePlay", source0) == 1; }));
    int32_t slot = 0;
    COggThread& w = Worker(0, &slot);
    w.lock->Lock();
    Audio_StopSound(id);
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(id));  // stopping, not yet let go
    int32_t memory = Audio_PlaySimpleSound(tone, 1, 1);
    EXPECT_EQ(Audio_FindVoice(memory)->sourceIndex, 1);
    w.lock->Unlock();
    ASSERT_TRUE(WaitUntil([&] { return !w.ChannelActive(slot); }));
    EXPECT_EQ(CallsOn("SourceStop", source0), 1);
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(id));
    // Now source 0 is free, and nothing stops it after the next sound.
    int32_t again = Audio_PlaySimpleSound(tone, 1, 1);
    EXPECT_EQ(Audio_FindVoice(again)->sourceIndex, 0);
    Thread_Sleep(60);
    EXPECT_EQ(CallsOn("SourceStop", source0), 1);
    EXPECT_EQ(al.State(source0), OAL::PLAYING);
}

struct DecodeCase
{
    const char* name;
    int32_t channels;
    size_t frames;
    int32_t format;
};

class AudioDecode : public AudioStreams, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(AudioDecode, WholeSoundInOneBuffer)
{
    const DecodeCase& c = GetParam();
    std::string ogg = testsupport::OggSine(c.channels, c.frames);
    ASSERT_FALSE(ogg.empty());
    SAudioSound sound;
    sound.hasName = true;
    sound.name = "d.ogg";
    sound.data = reinterpret_cast<const uint8_t*>(ogg.data());
    sound.dataSize = static_cast<uint32_t>(ogg.size());
    builtinstest::RecordingConsole console;
    uint32_t buffer = DecompressOgg(&sound);
    ASSERT_NE(buffer, 0u) << console.text;
    FakeOpenAL::Buffer b = al.BufferOf(buffer);
    EXPECT_EQ(b.format, c.format);
    EXPECT_EQ(b.frequency, 44100);
    EXPECT_EQ(b.size, static_cast<int>(c.frames) * c.channels * 2);
    EXPECT_EQ(console.text, "Decoding ogg d.ogg ...\n");
}

INSTANTIATE_TEST_SUITE_P(Table, AudioDecode,
                         ::testing::Values(DecodeCase{"Mono", 1, 44100, OAL::FORMAT_MONO16},
                                           DecodeCase{"Stereo", 2, 30000, OAL::FORMAT_STEREO16},
                                           DecodeCase{"OneFrame", 1, 1, OAL::FORMAT_MONO16}),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// The Ogg page CRC (polynomial 0x04C11DB7, no reflection, no final xor).
uint32_t OggCrc(const uint8_t* p, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The stream with the last page's granule position changed (CRC fixed).
std::string WithLastGranule(std::string ogg, int64_t granule)
{
    size_t last = ogg.rfind("OggS");
    auto* page = reinterpret_cast<uint8_t*>(ogg.data() + last);
    size_t segments = page[26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        length += page[27 + i];
    for (int i = 0; i < 8; ++i)
        page[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    std::memset(page + 22, 0, 4);
    uint32_t crc = OggCrc(page, length);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return ogg;
}

// The length a stream states is not trusted: too large gives no buffer and
// allocates nothing for it; larger than the data gives what decodes. (Two
// audio pages, so the first still fixes where the samples begin.)
TEST_F(AudioStreams, DecodingDoesNotTrustTheStatedLength)
{
    std::string ogg = testsupport::OggSine(1, 200000);
    ASSERT_FALSE(ogg.empty());
    struct Case
    {
        int64_t granule;
        bool buffer;
        const char* line;
    } cases[] = {
        {int64_t(1) << 40, false, "states 1099511627776 sample frames; not decoded"},
        {OGG_DECODE_CAP / 2 + 1, false, "not decoded"},
        {300000, true, "(expected: 600000)"},
        {200000, true, ""},
    };
    for (const Case& c : cases)
    {
        std::string bytes = WithLastGranule(ogg, c.granule);
        SAudioSound sound;
        sound.hasName = true;
        sound.name = "d.ogg";
        sound.data = reinterpret_cast<const uint8_t*>(bytes.data());
        sound.dataSize = static_cast<uint32_t>(bytes.size());
        builtinstest::RecordingConsole console;
        uint32_t buffer = DecompressOgg(&sound);
        EXPECT_EQ(buffer != 0, c.buffer) << c.granule;
        EXPECT_NE(console.text.find(c.line), std::string::npos) << c.granule << ": " << console.text;
        if (buffer != 0)
        {
            // What the data hold, give or take the last block that the
            // stated end would have cut.
            EXPECT_NEAR(al.BufferOf(buffer).size, 400000, 4096) << c.granule;
        }
    }
}
}  // namespace

namespace
{
// A chunk of odd size is followed by a pad byte that freealut skips: the
// next chunk header must lie inside the image counting that byte (this
// image made freealut read past its end).
TEST(AudioSoundImage, OddChunksCountTheirPadByte)
{
    const uint8_t image[] = {'R', 'I', 'F', 'F', 0x70, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0x1d, 0, 0, 0,
                             1, 0, 0, 2, 0x22, 0, 0x44, 0x56, 0, 0xee, 0, 0, 2, 0, 8, 0, 0x38, 0, 0, 0,
                             0, 0, 0, 0, 'I', 'N', 'F', ',', 'O', 'd', 'a', 't', 'a', 0, 0, 0, 0};
    EXPECT_FALSE(OpenAL_SoundImageFits(image, sizeof image));
    std::vector<uint8_t> padded(image, image + 49);
    padded.push_back(0);
    padded.insert(padded.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
    EXPECT_TRUE(OpenAL_SoundImageFits(padded.data(), static_cast<int64_t>(padded.size())));
}
}  // namespace
