/*
 * Tests CStream as a growing byte buffer with a read and write position. The cases cover growth,
 * reads that run out of data, seeking, hex input, copying against borrowing, byte substitution and
 * loading from files. Most write known bytes, move the position back or let the call do so, then
 * compare the buffer, size and position. The file cases run in a sandbox with separate program and
 * save folders.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "SandboxFixture.h"
#include "core/Memory/MemoryManager.h"
#include "core/Stream/CStream.h"

namespace
{
// Gives the stream's bytes as upper-case hex, or "(none)" when ToHex leaves the text null, as it
// does for an empty stream. The text from ToHex belongs to the caller, so it is freed here once
// copied.
std::string Hex(const CStream& s)
{
    char* text = nullptr;
    s.ToHex(&text);
    std::string out = text ? text : "(none)";
    MEM_FREE(text);
    return out;
}
}  // namespace

TEST(Stream, WritesGrowTheBufferByDoublingOrToWhatIsNeeded)
{
    CStream s;
    EXPECT_EQ(Hex(s), "(none)");
    s.WriteInt(1);
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteInt(2);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteDouble(1.0);
    EXPECT_EQ(s.GetSize(), 16);
    // Values are stored low byte first: 1.0 is 3FF0000000000000, so its bytes end in F03F.
    EXPECT_EQ(Hex(s), "0100000002000000000000000000F03F");
    EXPECT_EQ(s.WriteBytes(nullptr, 4), 0);
    EXPECT_EQ(s.WriteBytes("x", 0), 0);

    CStream one;
    uint8_t ab = 0xAB;
    one.WriteBytes(&ab, 1);
    EXPECT_EQ(Hex(one), "AB");
}

TEST(Stream, ReadsAtAndPastTheEndGiveZeroAndNoText)
{
    CStream s;
    s.WriteInt(7);
    s.WriteString("zażółć");
    s.WriteString("");
    s.WriteString(nullptr);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt(), 7);
    char* text = nullptr;
    s.ReadString(&text);
    EXPECT_STREQ(text, "zażółć");
    MEM_FREE(text);
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);  // the empty text comes back as none
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);
    int32_t end = s.GetPosition();
    s.SetPosition(s.GetSize());
    EXPECT_EQ(s.ReadInt(), 0);
    EXPECT_EQ(s.ReadDouble(), 0.0);
    // Reads at the end leave the position where it is instead of moving it past the size.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);
    EXPECT_GE(s.GetSize(), end);

    // A length beyond the data reads what is there, never past it.
    CStream cut;
    // ReadString takes this integer as the text's length, although only three bytes follow it.
    cut.WriteInt(1000000);
    cut.WriteBytes("abc", 3);
    cut.SetPosition(0);
    cut.ReadString(&text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).substr(0, 3), "abc");
    MEM_FREE(text);
    // A value cut by the end reads as 0 and the stream is used up.
    CStream shortInt;
    shortInt.WriteBytes("ab", 2);
    shortInt.SetPosition(0);
    EXPECT_EQ(shortInt.ReadInt(), 0);
    EXPECT_EQ(shortInt.GetPosition(), 2);
}

TEST(Stream, SeekOrigins)
{
    CStream s(10);
    // Origin 2 counts from the end (10 - 4 = 6), 1 from the current position (6 + 3 = 9) and 0
    // from the start. An unknown origin such as 7 leaves the position at 2.
    EXPECT_EQ(s.Seek(-4, 2), 6);
    EXPECT_EQ(s.Seek(3, 1), 9);
    EXPECT_EQ(s.Seek(2, 0), 2);
    EXPECT_EQ(s.Seek(5, 7), 2);
    // A position before the start reads and writes nothing.
    s.Seek(-3, 0);
    char b[4];
    EXPECT_EQ(s.ReadBytes(b, 4), 0);
    EXPECT_EQ(s.WriteBytes("abcd", 4), 0);
    EXPECT_EQ(s.ReadInt(), 0);
}

TEST(Stream, FromHex)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"0aFf", std::string("\x0A\xFF", 2)},
        {"0A1", std::string("\x0A", 1)},  // an odd last digit is ignored
        {"4142", "AB"},
    };
    for (const Case& c : cases)
    {
        CStream s;
        s.FromHex(c.text);
        ASSERT_EQ(s.GetSize(), static_cast<int32_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), c.bytes.size()), c.bytes) << c.text;
    }
    // Two good pairs of three: two bytes, from the first two pairs.
    CStream mixed;
    mixed.FromHex("41zz42");
    EXPECT_EQ(mixed.GetSize(), 2);
    EXPECT_EQ(mixed.GetBuffer()[0], 0x41);
    CStream kept;
    kept.WriteInt(5);
    // Empty hex text changes nothing: the integer's four bytes and the position after them stay.
    kept.FromHex("");
    EXPECT_EQ(kept.GetSize(), 4);
    EXPECT_EQ(kept.GetPosition(), 4);
}

TEST(Stream, CopyAndBorrow)
{
    CStream source;
    source.WriteBytes("abcdef", 6);
    source.SetPosition(2);

    CStream copy;
    // Mode 0 copies from the source's current position, so three bytes from 2 give "cde" and move
    // the source to 5.
    EXPECT_EQ(copy.CopyFrom(&source, 3, 0), 3);
    EXPECT_EQ(source.GetPosition(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.GetBuffer()), 3), "cde");

    source.SetPosition(1);
    CStream lent;
    // Mode 1 lends instead of copying: the new stream points into the source's own buffer at
    // position 1, so it depends on that buffer staying in place. Its position starts at its end,
    // 2.
    EXPECT_EQ(lent.CopyFrom(&source, 2, 1), 2);
    EXPECT_TRUE(lent.IsBorrowed());
    EXPECT_EQ(lent.GetBuffer(), source.GetBuffer() + 1);
    EXPECT_EQ(lent.GetSize(), 2);
    EXPECT_EQ(lent.GetPosition(), 2);
    // A borrowing stream never grows into its lender.
    EXPECT_EQ(lent.WriteBytes("zz", 2), 0);

    // More than the source holds is lent only up to its end.
    source.SetPosition(4);
    CStream tail;
    // The result is the count asked for, 100, not the two bytes at 4 and 5 that were lent; the
    // size tells what is really there.
    EXPECT_EQ(tail.CopyFrom(&source, 100, 1), 100);
    EXPECT_EQ(tail.GetSize(), 2);

    CStream whole;
    source.SetPosition(3);
    // A count of 0 takes the whole source from its start, ignoring position 3, and makes a real
    // copy even with mode 1.
    EXPECT_EQ(whole.CopyFrom(&source, 0, 1), 6);
    EXPECT_FALSE(whole.IsBorrowed());
    EXPECT_EQ(source.GetPosition(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.GetBuffer()), 6), "abcdef");
}

TEST(Stream, SubstitutionIsUndoneWithTheSameSeed)
{
    uint8_t forward[256], inverse[256];
    CStream_InitSubstitution(1234, forward, inverse);
    int moved = 0;
    for (int i = 0; i < 256; ++i)
    {
        // Holds for all 256 values only if forward maps no two bytes to the same one.
        EXPECT_EQ(inverse[forward[i]], i);
        moved += forward[i] != i;
    }
    // Tables that left bytes in place would pass the inverse check too, so this asks for a real
    // shuffle.
    EXPECT_GT(moved, 100);
    const std::string plain = "show_message(\"zażółć\");";
    CStream s;
    for (unsigned char c : plain)
    {
        uint8_t b = forward[c];
        s.WriteBytes(&b, 1);
    }
    s.Substitute(1234, 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), plain.size()), plain);
}

class StreamFile : public SandboxFixture
{
};

TEST_F(StreamFile, LoadFileFromTheSaveAreaFirstAndSkipsItsHead)
{
    std::filesystem::create_directories(m_Save);
    // The two data.bin files differ in content, so the bytes loaded show which folder was read;
    // only.bin exists in the program folder alone.
    std::ofstream(m_Program + "data.bin") << "program";
    std::ofstream(m_Save + "data.bin") << "saved!";
    std::ofstream(m_Program + "only.bin") << "0123456789";
    struct Case
    {
        const char* name;
        int32_t skip;
        std::string bytes;
    };
    const Case cases[] = {
        {"data.bin", 0, "saved!"}, {"only.bin", 4, "456789"}, {"only.bin", 10, ""},
        {"only.bin", 99, ""},  // beyond the file: an empty stream
        {"missing.bin", 0, ""},
    };
    for (const Case& c : cases)
    {
        // Starts with eight bytes, so a size of 0 afterwards proves that the old content was
        // dropped, for a missing file too.
        CStream s(8);
        s.LoadFile(c.name, c.skip);
        EXPECT_EQ(s.GetSize(), static_cast<int32_t>(c.bytes.size())) << c.name << " " << c.skip;
        if (!c.bytes.empty())
            EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), c.bytes.size()), c.bytes);
    }
}
