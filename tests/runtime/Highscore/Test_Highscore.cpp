// The highscore table and hiscore.dat: the sorted insert, the file's bytes,
// broken files keeping what was read before the break, and the changed
// flag deciding whether shutdown writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "runtime/Highscore/Highscore.h"

namespace
{
// Builds highscore files byte by byte and checks them against the table's reader and writer. The
// helpers lay out little-endian numbers, entries and the header apart from the code under test, so
// a mistake shared by reader and writer would still show. The table is one global state: the
// fixture resets it around each test and points saving at a temporary directory. Tests that go
// through a file reset the table between writing and reading, so that what they find can only have
// come from the file.
std::string U32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The name goes in by length, without a terminator: Entry("A", 50) is 01 00 00 00, 41, 32 00 00
// 00, nine bytes.
std::string Entry(const std::string& name, int32_t score)
{
    return U32(static_cast<uint32_t>(name.size())) + name + U32(static_cast<uint32_t>(score));
}

// "HISC", the size field, the entries as given.
std::string File(const std::string& entries, int64_t sizeField = -1)
{
    // The size counts the eight header bytes too. Passing a size of 0 or more writes a field that
    // may disagree with the real length, which the broken-file cases rely on.
    uint32_t size = sizeField < 0 ? static_cast<uint32_t>(8 + entries.size()) : static_cast<uint32_t>(sizeField);
    return "HISC" + U32(size) + entries;
}

class Highscore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Score_Init();
        LoadSave_SetSaveDirectory(m_Dir.Path().c_str());
    }
    void TearDown() override
    {
        // The save directory is unset while the temporary one still exists, as m_Dir is destroyed
        // after TearDown.
        LoadSave_SetSaveDirectory(nullptr);
        Score_Init();
    }

    void ReadBytes(const std::string& bytes)
    {
        Score_ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    }

    testsupport::TempDir m_Dir;
};

TEST_F(Highscore, AFreshTableIsNobodyWithZero)
{
    for (int32_t n = 1; n <= SCORE_ENTRIES; ++n)
    {
        EXPECT_STREQ(Score_GetName(n), "<nobody>") << n;
        EXPECT_EQ(Score_GetValue(n), 0) << n;
    }
    // Places count from 1 to 10. Outside them the name is null and the score 0.
    EXPECT_EQ(Score_GetName(0), nullptr);
    EXPECT_EQ(Score_GetName(11), nullptr);
    EXPECT_EQ(Score_GetValue(-1), 0);
}

TEST_F(Highscore, EqualScoresGoBelowAndTheFileHoldsTheTableByteForByte)
{
    Score_Add("A", 50);
    EXPECT_EQ(Score_LastAdded(), 1);
    // A new score goes above the first entry it beats, so a tie lands below the older one.
    Score_Add("B", 50);
    EXPECT_EQ(Score_LastAdded(), 2);
    Score_Add("C", 0);  // every entry is at least 0
    EXPECT_EQ(Score_LastAdded(), 2);
    // A null name is accepted, and 7 beats the zeros from place 3 on.
    Score_Add(nullptr, 7);
    EXPECT_EQ(Score_LastAdded(), 3);
    EXPECT_TRUE(Score_Changed());

    std::string path = m_Dir / "table.dat";
    ASSERT_TRUE(Score_WriteFile(path.c_str()));
    EXPECT_FALSE(Score_Changed());
    std::string entries = Entry("A", 50) + Entry("B", 50) + Entry("", 7);
    for (int i = 4; i <= SCORE_ENTRIES; ++i)
        entries += Entry("<nobody>", 0);
    EXPECT_EQ(testsupport::ReadFile(path), File(entries));

    Score_Init();
    Score_ReadFile(path.c_str());
    EXPECT_STREQ(Score_GetName(1), "A");
    EXPECT_STREQ(Score_GetName(2), "B");
    // The null name was written with length 0, and a name of length 0 reads back as null, not as
    // empty text.
    EXPECT_EQ(Score_GetName(3), nullptr);
    EXPECT_EQ(Score_GetValue(3), 7);
    EXPECT_STREQ(Score_GetName(4), "<nobody>");
}

TEST_F(Highscore, ATenthPlaceScoreDropsOffTheEnd)
{
    for (int32_t i = 0; i < SCORE_ENTRIES; ++i)
        Score_Add("x", 100 - 2 * i);  // 100 .. 82
    // The scores end in 84, 82, so 83 takes the tenth place and pushes the 82 out.
    Score_Add("late", 83);
    EXPECT_EQ(Score_LastAdded(), SCORE_ENTRIES);
    EXPECT_STREQ(Score_GetName(SCORE_ENTRIES), "late");
    Score_Add("lower", 83);  // not above anything: nothing changes
    EXPECT_STREQ(Score_GetName(SCORE_ENTRIES), "late");
    EXPECT_EQ(Score_GetValue(SCORE_ENTRIES - 1), 84);
}

TEST_F(Highscore, BrokenFilesKeepWhatCameBeforeTheBreak)
{
    const std::string first = Entry("first", 30);
    const std::string second = Entry("second", 20);
    // The first entry takes 13 bytes and the second 14, so the whole file is 35. Cut to 31 bytes
    // with the field still at 35, nothing is read. With the field at 31 too, the second entry has
    // its length and name but no score, and the first is kept. The field is an upper check only:
    // at 8 both entries are still read.
    struct
    {
        const char* what;
        std::string bytes;
        const char* name1;
        const char* name2;
        int32_t score2;
    } cases[] = {
        {"size field larger than the file", File(first + second, 500), "<nobody>", "<nobody>", 0},
        {"not HISC", "HISX" + U32(26) + first, "<nobody>", "<nobody>", 0},
        {"shorter than the header", "HISC", "<nobody>", "<nobody>", 0},
        {"300-byte name second", File(first + U32(300) + std::string(300, 'n') + U32(5)), "first", "<nobody>", 0},
        {"cut short of its size field", File(first + second).substr(0, 8 + first.size() + 10), "<nobody>", "<nobody>", 0},
        {"cut inside the second score", File(first + second, 8 + first.size() + 10).substr(0, 8 + first.size() + 10),
         "first", "<nobody>", 0},
        {"size field smaller than the file", File(first + second, 8), "first", "second", 20},
        {"two entries only", File(first + second), "first", "second", 20},
    };
    for (auto& c : cases)
    {
        Score_Init();
        ReadBytes(c.bytes);
        EXPECT_STREQ(Score_GetName(1), c.name1) << c.what;
        EXPECT_STREQ(Score_GetName(2), c.name2) << c.what;
        EXPECT_EQ(Score_GetValue(2), c.score2) << c.what;
        EXPECT_STREQ(Score_GetName(3), "<nobody>") << c.what;
    }
}

TEST_F(Highscore, ANameOf256BytesIsStillRead)
{
    // The limit itself is allowed, and "next" shows that the reader carried on at the right byte.
    std::string name(SCORE_NAME_MAX, 'z');
    ReadBytes(File(Entry(name, 4) + Entry("next", 3)));
    EXPECT_EQ(Score_GetName(1), name);
    EXPECT_STREQ(Score_GetName(2), "next");
}

// A name past the reader's limit would drop its entry and every later one
// at the next start: it is written cut, never inside a character.
TEST_F(Highscore, LongNamesAreWrittenCutSoEveryEntryReadsBack)
{
    struct Case
    {
        std::string name;
        std::string written;
    };
    // Plain ASCII is cut at exactly 256 bytes, with no character to split.
    const std::string ascii(300, 'a');
    // 255 ASCII bytes then a two-byte letter straddling the limit.
    const std::string straddle = std::string(255, 'b') + "\xc5\x82" + "tail";
    // In the second case the letter fills bytes 256 and 257. Cutting at 256 would keep half of it,
    // so the whole letter goes and 255 bytes stay.
    const Case cases[] = {
        {ascii, ascii.substr(0, SCORE_NAME_MAX)},
        {straddle, std::string(255, 'b')},
    };
    for (const Case& c : cases)
    {
        Score_Clear();
        Score_Add(c.name.c_str(), 9);
        Score_Add("after", 5);
        Score_Save();
        Score_Init();
        Score_Load();
        EXPECT_EQ(Score_GetName(1), c.written);
        EXPECT_STREQ(Score_GetName(2), "after");
        EXPECT_EQ(Score_GetValue(2), 5);
    }
}

TEST_F(Highscore, ShutdownWritesOnlyAfterAnAdd)
{
    const std::string path = m_Dir / "hiscore.dat";
    testsupport::WriteFile(path, "old bytes");
    // Neither clearing nor setting an entry marks the table as changed, so the save leaves the old
    // file alone.
    Score_Clear();
    Score_SetEntry(1, "set", 3);
    Score_Save();
    EXPECT_EQ(testsupport::ReadFile(path), "old bytes");

    // The add marks the table, and the save then writes all of it, including the entry set earlier
    // without a mark.
    Score_Add("Ten chars!", 10);
    Score_Save();
    EXPECT_FALSE(Score_Changed());
    Score_Init();
    Score_Load();
    EXPECT_STREQ(Score_GetName(1), "Ten chars!");
    EXPECT_EQ(Score_GetValue(1), 10);
    EXPECT_STREQ(Score_GetName(2), "set");
    EXPECT_EQ(Score_GetValue(2), 3);
    // Loading does not count as a change either.
    EXPECT_FALSE(Score_Changed());
}

TEST_F(Highscore, SetEntryGivesANullNameTheEmptyText)
{
    // The entry goes straight into its place without sorting, so -2 may stand above the zeros
    // below it. The null name becomes empty text here, unlike one read from a file.
    Score_SetEntry(4, nullptr, -2);
    EXPECT_STREQ(Score_GetName(4), "");
    EXPECT_EQ(Score_GetValue(4), -2);
    Score_SetEntry(11, "out", 1);  // outside the table: nothing
    EXPECT_FALSE(Score_Changed());
}
}  // namespace
