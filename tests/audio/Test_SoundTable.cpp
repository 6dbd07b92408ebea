// The legacy sound table: the SOND and AUDO readers, lookups, the choices
// that tie a sound to a device slot, and sounds added from files.
#include <gtest/gtest.h>

#include <string>

#include "FakeOpenAL.h"
#include "LegacySoundSupport.h"
#include "SoundChunkBytes.h"
#include "SoundFixtures.h"
#include "audio/Sound/Sound_Main.h"
#include "core/GameData/GameData_View.h"
#include "core/Stream/CStream.h"

using testsupport::SoundChunkBytes;

namespace
{
class SoundTable : public ::testing::Test
{
protected:
    testsupport::FakeOpenAL al;
    testsupport::LegacySound legacy;
    SoundChunkBytes b;
    std::string wav = testsupport::WavImage(testsupport::SineSamples(22050, 0.1), 22050);

    // Reads SOND (and AUDO when given) from the bytes made so far.
    void Read(uint32_t sond, uint32_t audo = 0)
    {
        uint32_t end = b.Here();
        view = CGameDataView(b.data.data(), b.data.size());
        ASSERT_TRUE(Sound_Init(view, sond, (audo ? audo : end) - sond));
        if (audo)
        {
            ASSERT_TRUE(Wave_Init(view, audo, end - audo));
        }
    }
    CGameDataView view;
};

TEST_F(SoundTable, EntriesNamesAndEmbeddedFiles)
{
    uint32_t file = b.File(wav);
    uint32_t click = b.Sound({"snd_click", 0, ".wav", "click.wav", 2, 0.5f, -0.25f, 1, 0});
    uint32_t music = b.Sound({"Music", 1, ".mp3", "music.mp3", 0, 1.0f, 0.0f, 0, 1});
    uint32_t again = b.Sound({"snd_click", 2, ".wav", "other.wav", 0, 1.0f, 0.0f, 0, -1});
    uint32_t unnamed = b.Sound({nullptr, 0, nullptr, nullptr, 0, 1.0f, 0.0f, 0, 0});
    uint32_t sond = b.List({click, 0, music, again, unnamed});
    uint32_t audo = b.List({file});
    Read(sond, audo);

    ASSERT_EQ(Sound_Count(), 5);
    // An offset of 0 leaves the index empty.
    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_EQ(Sound_Data(1), nullptr);
    EXPECT_STREQ(Sound_Name(1), "<undefined>");
    EXPECT_STREQ(Sound_Name(5), "<undefined>");
    EXPECT_STREQ(Sound_Name(-1), "<undefined>");
    EXPECT_EQ(Sound_Name(4), nullptr);

    const CSound* s = Sound_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, 0);
    EXPECT_EQ(s->extension, ".wav");
    EXPECT_EQ(s->fileName, "click.wav");
    EXPECT_EQ(s->effects, 2);
    EXPECT_DOUBLE_EQ(s->volume, 0.5);
    EXPECT_DOUBLE_EQ(s->pan, -0.25);
    EXPECT_TRUE(s->preload);
    EXPECT_EQ(s->slot, -1);
    ASSERT_NE(s->embedded, nullptr);
    EXPECT_EQ(s->embeddedLength, wav.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->embedded), s->embeddedLength), wav);
    // AUDO indices past the end or -1 give no embedded file.
    EXPECT_EQ(Sound_Data(2)->embedded, nullptr);
    EXPECT_FALSE(Sound_Data(2)->preload);
    EXPECT_EQ(Sound_Data(3)->embedded, nullptr);
    EXPECT_EQ(Sound_Data(4)->embedded, Sound_Data(0)->embedded);

    // Exact and case-sensitive, lowest index first; nameless sounds never match.
    EXPECT_EQ(Sound_Find("snd_click"), 0);
    EXPECT_EQ(Sound_Find("Music"), 2);
    EXPECT_EQ(Sound_Find("music"), -1);
    EXPECT_EQ(Sound_Find("SND_CLICK"), -1);
    EXPECT_EQ(Sound_Find("snd_clic"), -1);
    EXPECT_EQ(Sound_Find(""), -1);
    Sound_Delete(0);
    EXPECT_EQ(Sound_Find("snd_click"), 3);
}

// Which slot each kind, extension and kind of data gets.
TEST_F(SoundTable, SlotsByKindExtensionAndData)
{
    legacy.Start();
    legacy.AddFile("song.wav", wav);
    struct Case
    {
        const char* what;
        int32_t kind;
        const char* extension;
        bool embedded;
        bool slot, buffer;
        int32_t slotKind;
    } cases[] = {
        {"normal wav", 0, ".wav", true, true, true, 0},
        {"normal mp3 takes the buffer path", 0, ".mp3", true, true, true, 0},
        {"music mp3", 1, ".mp3", true, true, false, 1},
        {"music mp3 with a longer ending", 1, ".mp3x", true, true, false, 1},
        {"embedded music", 1, ".wav", true, true, false, 1},
        {"3D wav", 2, ".wav", true, true, true, 2},
        {"3D mp3 without data", 2, ".mp3", false, true, false, 2},
        {"multimedia", 3, ".wav", true, true, false, 1},
        {"normal without data", 0, ".wav", false, false, false, 0},
        {"no extension, no data", 1, nullptr, false, false, false, 0},
        {"upper-case MP3 is not music", 1, ".MP3", false, false, false, 0},
    };
    uint32_t file = b.File(wav);
    std::vector<uint32_t> entries;
    for (const Case& c : cases)
        entries.push_back(b.Sound({c.what, c.kind, c.extension, "x", 0, 1.0f, 0.0f, 0, c.embedded ? 0 : -1}));
    uint32_t sond = b.List(entries);
    uint32_t audo = b.List({file});
    Read(sond, audo);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        CSound* s = Sound_Data(static_cast<int32_t>(i));
        int32_t slot = s->GetSlot();
        EXPECT_EQ(slot >= 0, c.slot) << c.what;
        if (slot < 0)
            continue;
        const SSoundSlot* record = Sound_Slot(slot);
        EXPECT_EQ(record->buffer != nullptr, c.buffer) << c.what;
        EXPECT_EQ(record->kind, c.slotKind) << c.what;
        // Asked again, the same slot.
        EXPECT_EQ(s->GetSlot(), slot) << c.what;
    }
    // A music sound loaded from a file gets a buffer in its music slot.
    int32_t added = Sound_Add("song.wav", 1, true);
    ASSERT_GE(added, 0);
    const SSoundSlot* fromFile = Sound_Slot(Sound_Data(added)->slot);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->kind, 1);
    EXPECT_NE(fromFile->buffer, nullptr);
}

TEST_F(SoundTable, PreparedSoundsAreLoadedAtOnce)
{
    uint32_t file = b.File(wav);
    uint32_t now = b.Sound({"now", 0, ".wav", "a.wav", 0, 1.0f, 0.0f, 1, 0});
    uint32_t later = b.Sound({"later", 0, ".wav", "b.wav", 0, 1.0f, 0.0f, 0, 0});
    uint32_t sond = b.List({now, later});
    uint32_t audo = b.List({file});
    Read(sond, audo);
    legacy.Start();
    EXPECT_TRUE(Sound_Prepare());
    EXPECT_GE(Sound_Data(0)->slot, 0);
    EXPECT_EQ(Sound_Data(1)->slot, -1);
    EXPECT_EQ(al.CountCalls("CreateBufferFromFileImage"), 1);
}

TEST_F(SoundTable, AddReplaceAndDelete)
{
    legacy.Start();
    legacy.AddFile("a.wav", wav);
    EXPECT_EQ(Sound_Add("a.wav", 0, false), 0);
    EXPECT_EQ(Sound_Data(0)->fileName, "a.wav");
    EXPECT_EQ(Sound_Data(0)->extension, ".wav");
    EXPECT_EQ(Sound_Data(0)->slot, -1);  // not preloaded
    EXPECT_STREQ(Sound_Name(0), "a.wav");

    // A missing file keeps its index, holding a cleared sound under the name.
    EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
    ASSERT_TRUE(Sound_Exists(1));
    EXPECT_EQ(Sound_Data(1)->kind, -1);
    EXPECT_STREQ(Sound_Name(1), "missing.wav");

    // A deleted index stays empty; the next add takes the count.
    EXPECT_TRUE(Sound_Delete(0));
    EXPECT_FALSE(Sound_Delete(0));
    EXPECT_FALSE(Sound_Exists(0));
    EXPECT_EQ(Sound_Add("a.wav", 2, true), 2);
    EXPECT_GE(Sound_Data(2)->slot, 0);

    // Replacing with a missing file leaves a cleared sound; the name stays.
    EXPECT_FALSE(Sound_Replace(2, "gone.wav", 0, false));
    EXPECT_EQ(Sound_Data(2)->kind, -1);
    EXPECT_STREQ(Sound_Name(2), "a.wav");
    EXPECT_TRUE(Sound_Replace(2, "a.wav", 3, false));
    EXPECT_EQ(Sound_Data(2)->kind, 3);
    EXPECT_FALSE(Sound_Replace(3, "a.wav", 0, false));
    EXPECT_FALSE(Sound_Replace(-1, "a.wav", 0, false));
}

// Files come through the sandbox: the save area first, then the program
// folder, and nothing from elsewhere.
TEST_F(SoundTable, FilesComeThroughTheSandbox)
{
    legacy.Start();
    testsupport::TempDir outside;
    testsupport::WriteFile(outside / "x.wav", wav);
    EXPECT_EQ(Sound_Add((outside / "x.wav").c_str(), 0, false), -1);
    EXPECT_EQ(Sound_Add("../x.wav", 0, false), -1);
    EXPECT_EQ(Sound_Add("", 0, false), -1);

    legacy.AddFile("s.wav", "program");
    testsupport::WriteFile(legacy.Save() + "/s.wav", wav);
    int32_t s = Sound_Add("s.wav", 0, false);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Sound_Data(s)->fileData->GetSize(), static_cast<int32_t>(wav.size()));
}

// A discarded sound's slot, buffer and sources go back and are used again.
TEST_F(SoundTable, ReleasedSlotsAreReused)
{
    legacy.Start();
    legacy.AddFile("a.wav", wav);
    int32_t s = Sound_Add("a.wav", 0, true);
    CSound* sound = Sound_Data(s);
    int32_t first = sound->slot;
    ASSERT_GE(first, 0);
    sound->Discard();
    EXPECT_EQ(sound->slot, -1);
    EXPECT_EQ(al.CountCalls("DeleteSources 4"), 1);
    EXPECT_EQ(al.CountCalls("DeleteBuffers 1"), 1);
    EXPECT_EQ(sound->GetSlot(), first);
    // Restoring a loaded sound gives up the slot it had.
    sound->LoadBackend();
    EXPECT_EQ(Sound_SlotCount(), 2);
    EXPECT_EQ(al.CountCalls("GenSources 4") - al.CountCalls("DeleteSources 4"), 1);
}
}  // namespace
