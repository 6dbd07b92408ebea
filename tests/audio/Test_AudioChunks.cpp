// The audio engine's SOND and AUDO readers over small hand-made bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "SoundChunkBytes.h"
#include "audio/Audio/Audio_Main.h"
#include "core/GameData/GameData_View.h"

namespace
{
using Bytes = testsupport::SoundChunkBytes;

// Each test writes SOND and AUDO bodies into a byte buffer, wraps the buffer in a CGameDataView
// and hands it to the loaders. The offsets that the builder returns go into the lists as pointers,
// so an entry has to be written before the list that names it. The SOND reader runs first and the
// AUDO reader only after it has succeeded; the sounds in the engine's table are then checked. The
// failure test runs one table of bodies through the readers of both sound systems and expects a
// false return and an error kept in the view.
class AudioChunks : public ::testing::Test
{
protected:
    testsupport::AudioTestEngine engine;
};

TEST_F(AudioChunks, SoundKindsSetTheirFlagsAndAudoEntriesAreShared)
{
    Bytes b;
    uint32_t name = b.Text("snd.ogg");
    // Length word of the one audio entry, followed by its bytes: 3 covers the two letters and one
    // byte more, and audoLength must read the same 3 back.
    uint32_t wav = b.U32(3);
    b.Text("ab");
    // In step with the rows of flags below: a kind added here needs its row there. Kind -5 must
    // load like 0, and 100 like 1.
    const int32_t kinds[] = {0, -5, 1, 100, 101, 102, 103};
    std::vector<uint32_t> entries;
    // Only kind 103 asks for audio index 7, which lies beyond the one-entry AUDO list, so its
    // audoBytes must stay null.
    for (int32_t k : kinds)
        entries.push_back(b.Entry(k, name, 0.75f, k == 103 ? 7 : 0));
    uint32_t sond = b.Here();
    // The count is 8: seven entry offsets and the zero after them, which must keep its place in
    // the table as a null sound.
    b.U32(static_cast<uint32_t>(entries.size() + 1));
    for (uint32_t e : entries)
        b.U32(e);
    b.U32(0);  // no sound at the last index
    uint32_t sondSize = b.Here() - sond;
    uint32_t audo = b.Here();
    b.U32(1);
    b.U32(wav);
    uint32_t audoSize = b.Here() - audo;

    // Made after the last write, because a growing buffer may move its bytes and leave the view
    // with a stale pointer.
    CGameDataView view(b.data.data(), b.data.size());
    ASSERT_TRUE(Audio_Load(view, sond, sondSize));
    ASSERT_TRUE(Audio_WAVs(view, audo, audoSize));
    SAudioEngine& a = Audio_Engine();
    ASSERT_EQ(a.sounds.size(), 8u);
    EXPECT_EQ(a.sounds[7], nullptr);
    const struct
    {
        bool file, streamed, decode;
    } flags[] = {{false, false, false}, {false, false, false}, {true, true, false}, {true, true, false},
                 {false, false, false}, {false, true, false},  {false, false, true}};
    for (size_t i = 0; i < 7; ++i)
    {
        SAudioSound* s = a.sounds[i];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->streamFromFile, flags[i].file) << i;
        EXPECT_EQ(s->streamed, flags[i].streamed) << i;
        EXPECT_EQ(s->decompressOnLoad, flags[i].decode) << i;
        EXPECT_EQ(s->name, "snd.ogg");
        EXPECT_FLOAT_EQ(s->gain, 0.75f);
    }
    // Index 0 is shared; index 7 names nothing.
    EXPECT_EQ(a.sounds[0]->audoBytes, a.sounds[1]->audoBytes);
    EXPECT_EQ(a.sounds[0]->audoLength, 3u);
    EXPECT_EQ(a.sounds[6]->audoBytes, nullptr);
    // The type follows streamFromFile, not streamed: index 2 (kind 1) gives 1, while index 5 (kind
    // 102) is streamed but gives 0. The null sound gives -1.
    EXPECT_EQ(Audio_GetType(2), 1);
    EXPECT_EQ(Audio_GetType(5), 0);
    EXPECT_EQ(Audio_GetType(7), -1);
    // All seven sounds share the name, so the lowest index wins.
    EXPECT_EQ(Audio_Find("snd"), 0);
}

TEST_F(AudioChunks, EmptyListGivesAnEmptyTable)
{
    Bytes b;
    // The whole body is this zero count, four bytes long, and it serves both readers.
    uint32_t sond = b.U32(0);
    CGameDataView view(b.data.data(), b.data.size());
    EXPECT_TRUE(Audio_Load(view, sond, 4));
    EXPECT_TRUE(Audio_Engine().sounds.empty());
    EXPECT_TRUE(Audio_WAVs(view, sond, 4));
}

// Broken bodies fail the load with a reason instead of reading outside.
TEST_F(AudioChunks, BrokenBodiesFailWithAReason)
{
    struct Case
    {
        const char* name;
        // Writes one body and reports where its lists begin; audo left at 0 means the SOND reader
        // alone has to fail.
        void (*make)(Bytes&, uint32_t& sond, uint32_t& audo);
    };
    const Case cases[] = {
        {"EntryOutside",
         [](Bytes& b, uint32_t& sond, uint32_t& audo) {
             sond = b.U32(1);
             b.U32(0x7FFFFFF0);
             audo = 0;
         }},
        {"NameOutside",
         [](Bytes& b, uint32_t& sond, uint32_t& audo) {
             uint32_t e = b.Entry(0, 0x7FFFFFF0, 1, 0);
             sond = b.U32(1);
             b.U32(e);
             audo = 0;
         }},
        {"NameWithoutEnd",
         [](Bytes& b, uint32_t& sond, uint32_t& audo) {
             uint32_t e = b.Entry(0, 0, 1, 0);
             sond = b.U32(1);
             b.U32(e);
             uint32_t text = b.Here();
             b.data.push_back('x');  // the last byte, no NUL
             // The text has to be the last thing written, so that the search for its end runs into
             // the end of the data. Its offset is therefore known only now and is patched into the
             // entry's name field, 12 bytes in.
             b.Set(e + 12, text);
             audo = 0;
         }},
        {"AudoLengthPastTheEnd",
         [](Bytes& b, uint32_t& sond, uint32_t& audo) {
             // Claims 0x10000000 bytes where only a few follow. The SOND part is sound, so the
             // failure must come from the AUDO reader.
             uint32_t file = b.U32(0x10000000);
             uint32_t e = b.Entry(0, 0, 1, 0);
             sond = b.U32(1);
             b.U32(e);
             audo = b.U32(1);
             b.U32(file);
         }},
    };
    // Both sound systems' readers take the same bytes.
    using Reader = bool (*)(CGameDataView&, uint32_t, uint32_t);
    const struct
    {
        Reader sond, audo;
    } readers[] = {{Audio_Load, Audio_WAVs}, {Sound_Init, Wave_Init}};
    for (const auto& r : readers)
        for (const Case& c : cases)
        {
            Bytes b;
            uint32_t sond = 0, audo = 0;
            c.make(b, sond, audo);
            CGameDataView view(b.data.data(), b.data.size());
            // The size runs to the end of everything written, so in the last case it takes in the
            // AUDO list too.
            bool ok = r.sond(view, sond, b.Here() - sond);
            if (ok && audo != 0)
                ok = r.audo(view, audo, b.Here() - audo);
            EXPECT_FALSE(ok) << c.name;
            EXPECT_TRUE(view.Failed()) << c.name;
            EXPECT_FALSE(view.Error().empty()) << c.name;
        }
    Sound_Free();
}
}  // namespace
