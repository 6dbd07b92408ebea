/*
 * Checks the binary buffers from single values up to whole files: typed reads and writes, seeking,
 * growth, wrapping, copying, filling, text, Base64, digests and the handle table. Most tests build
 * a buffer with Make, act on it and compare its raw bytes, which pins the stored layout as well as
 * the values read back. Reads and writes move a shared position, so a test seeks to the start
 * before reading back what it wrote, while Peek and Poke take their own offset. The file test at
 * the end runs inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SandboxFixture.h"
#include "core/Buffer/IBuffer.h"
#include "core/Text/Base64.h"
#include "core/Memory/MemoryManager.h"

namespace
{
// Only eBuffer_Fast gets the fast class; the fixed, grow and wrap kinds share Buffer_Standard and
// differ by the kind passed to InitAlloc. A failed allocation is reported, but the buffer is still
// returned.
std::unique_ptr<IBuffer> Make(int size, int kind, int alignment)
{
    std::unique_ptr<IBuffer> b;
    if (kind == eBuffer_Fast)
        b = std::make_unique<Buffer_Fast>();
    else
        b = std::make_unique<Buffer_Standard>();
    EXPECT_TRUE(b->InitAlloc(size, kind, alignment));
    return b;
}

// Returns the code from Write, 0 on success, so callers can check refusals directly.
int WriteReal(IBuffer* b, int type, double r)
{
    SValue v = SValue_MakeReal(r);
    return b->Write(type, &v);
}

// The value starts at 0, which is what a refused type gives back. The code goes to rc only if the
// caller asks for it.
double ReadReal(IBuffer* b, int type, int* rc = nullptr)
{
    SValue v = SValue_MakeReal(0);
    int result = b->Read(type, &v);
    if (rc)
        *rc = result;
    double r = SValue_AsReal(&v);
    SValue_Free(&v);
    return r;
}

// Copies all m_Size bytes wherever the position stands, so bytes that were never written are
// compared too.
std::vector<uint8_t> Bytes(const IBuffer& b)
{
    return std::vector<uint8_t>(b.m_pData, b.m_pData + b.m_Size);
}

std::string Text(const SValue& v) { return SValue_AsText(&v); }
}  // namespace

// Every type written at 0 and read back, with the stored bytes.
TEST(Buffer, TypesRoundTrip)
{
    struct Case
    {
        int type;
        double in;
        double out;
        std::vector<uint8_t> bytes;
    };
    // Integers wrap to their width: 300 - 256 = 44, 65537 - 65536 = 1, and -1 as U32 is
    // 4294967295. 1e20 is too large for S32 and gives the lowest value, -7.9 is cut towards zero,
    // and a bool is true only above 0.5. Bytes are stored lowest first.
    const Case cases[] = {
        {eBuffer_U8, 300, 44, {44}},
        {eBuffer_S8, -1, -1, {0xFF}},
        {eBuffer_U16, 65537, 1, {1, 0}},
        {eBuffer_S16, -2, -2, {0xFE, 0xFF}},
        {eBuffer_U32, -1, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {eBuffer_U32, 4294967295.0, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {eBuffer_S32, 1e20, -2147483648.0, {0, 0, 0, 0x80}},
        {eBuffer_S32, -7.9, -7, {0xF9, 0xFF, 0xFF, 0xFF}},
        {eBuffer_F32, 0.5, 0.5, {0, 0, 0, 0x3F}},
        {eBuffer_F64, 1.0, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {eBuffer_Bool, 0.5, 0, {0}},
        {eBuffer_Bool, 0.6, 1, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.in);
        auto b = Make(8, eBuffer_Fixed, 1);
        EXPECT_EQ(WriteReal(b.get(), c.type, c.in), 0);
        EXPECT_EQ(b->m_Position, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(b->m_pData, b->m_pData + c.bytes.size()), c.bytes);
        b->Seek(0, 0);
        EXPECT_EQ(ReadReal(b.get(), c.type), c.out);
        SValue peeked = SValue_MakeReal(0);
        // The position now stands behind the value, yet the peek still finds it, because it uses
        // its own offset.
        b->Peek(0, c.type, &peeked);
        EXPECT_EQ(SValue_AsReal(&peeked), c.out);
    }
}

TEST(Buffer, BadTypesAndEnds)
{
    auto b = Make(4, eBuffer_Fixed, 1);
    // eBuffer_F16 has a constant but cannot be written; it is refused just like the unknown types
    // 99 and -5.
    EXPECT_EQ(WriteReal(b.get(), eBuffer_F16, 1), BUFFER_BAD_TYPE);
    EXPECT_EQ(WriteReal(b.get(), 99, 1), BUFFER_BAD_TYPE);
    EXPECT_EQ(WriteReal(b.get(), -5, 1), BUFFER_BAD_TYPE);
    int rc = 0;
    EXPECT_EQ(ReadReal(b.get(), 99, &rc), 0);
    EXPECT_EQ(rc, BUFFER_BAD_TYPE);
    // A 32-bit value does not fit at position 1 of a 4-byte fixed buffer.
    b->Seek(0, 1);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_S32, 5), BUFFER_NO_ROOM);
    // Reading past the end differs from a bad type: the code arrives as the value and rc stays 0.
    EXPECT_EQ(ReadReal(b.get(), eBuffer_S32, &rc), BUFFER_PAST_END);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Peeks and pokes past the end or at negative offsets touch nothing.
    SValue v = SValue_MakeReal(9);
    b->Poke(-1, eBuffer_U8, &v);
    b->Poke(1, eBuffer_S32, &v);
    // Offset plus value size would overflow an int here, as in the peek at 2147483646 below, so
    // the bounds check has to cope with that.
    b->Poke(2147483647, eBuffer_U16, &v);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{0, 0, 0, 0}));
    // v still held 9 from the pokes; a peek past the end sets it to 0 and does not leave the old
    // value.
    b->Peek(2147483646, eBuffer_F64, &v);
    EXPECT_EQ(SValue_AsReal(&v), 0);
}

TEST(Buffer, AlignmentAndGrowth)
{
    auto aligned = Make(16, eBuffer_Fixed, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned->m_pData) % 4, 0u);
    WriteReal(aligned.get(), eBuffer_U8, 1);
    // The U8 leaves the position at 1, and the S32 first moves up to 4, the next multiple of the
    // alignment, so it ends at 8.
    WriteReal(aligned.get(), eBuffer_S32, 2);
    EXPECT_EQ(aligned->m_Position, 8);
    SValue v = SValue_MakeReal(0);
    aligned->Peek(4, eBuffer_S32, &v);
    EXPECT_EQ(SValue_AsReal(&v), 2);

    auto bytes = Make(4, eBuffer_Grow, 1);
    for (int i = 0; i < 4; ++i)
        WriteReal(bytes.get(), eBuffer_U8, i);
    // Four single bytes fill the buffer exactly and it has already doubled, whereas one S32
    // filling the same four bytes below leaves the size at 4. There only the second S32 makes it
    // double.
    EXPECT_EQ(bytes->m_Size, 8);

    auto words = Make(4, eBuffer_Grow, 1);
    WriteReal(words.get(), eBuffer_S32, 1);
    EXPECT_EQ(words->m_Size, 4);
    WriteReal(words.get(), eBuffer_S32, 2);
    EXPECT_EQ(words->m_Size, 8);
    words->Seek(0, 0);
    EXPECT_EQ(ReadReal(words.get(), eBuffer_S32), 1);
    EXPECT_EQ(ReadReal(words.get(), eBuffer_S32), 2);

    // An empty grow buffer still grows.
    Buffer_Standard empty;
    EXPECT_EQ(WriteReal(&empty, eBuffer_U8, 7), 0);
    EXPECT_EQ(WriteReal(&empty, eBuffer_F64, 7), 0);
    // One byte plus eight for the F64 need at least 9.
    EXPECT_GE(empty.m_Size, 9);
    // Alignment is the power of two at or above the low nine bits.
    struct
    {
        // 512 has none of its low nine bits set and gives 1, while -1 has all of them set, which
        // is 511, and gives 512.
        int asked, got;
    } aligns[] = {{0, 1}, {1, 1}, {3, 4}, {5, 8}, {511, 512}, {512, 1}, {-1, 512}};
    for (auto a : aligns)
        EXPECT_EQ(Make(1, eBuffer_Fixed, a.asked)->m_Alignment, a.got) << a.asked;
}

TEST(Buffer, WrapCarriesItsOffset)
{
    auto b = Make(6, eBuffer_Wrap, 4);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_S32, 0x01020304), 0);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_S16, 0x0506), 0);
    EXPECT_EQ(b->m_Position, 0);
    // Six bytes were written and 6 % 4 = 2, so alignment goes on as if the buffer had not wrapped.
    // The next S32 moves from 6 to 8 in that count, which is index 2, and covers bytes 2 to 5.
    EXPECT_EQ(b->m_WrapOffset, 2);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_S32, 0x0A0B0C0D), 0);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{4, 3, 0x0D, 0x0C, 0x0B, 0x0A}));
    // A read across the end wraps; peeks take the offset modulo the size.
    b->Seek(0, 4);
    // Bytes 4 and 5 hold 0B 0A, then indices 0 and 1 supply 04 03; read lowest byte first, that is
    // 0x03040A0B.
    EXPECT_EQ(ReadReal(b.get(), eBuffer_U32), 0x03040A0B);
    SValue v = SValue_MakeReal(0);
    // 10 % 6 = 4, so the peek reads bytes 4 and 5.
    b->Peek(10, eBuffer_U16, &v);
    EXPECT_EQ(SValue_AsReal(&v), 0x0A0B);
    // Relative seeks go round both ways without running for ever.
    b->Seek(0, 0);
    EXPECT_EQ(b->Seek(1, -1), 5);
    // The expected values are worked out in 64 bits, since the sums do not fit an int. This one
    // comes to 0, and the seek after it, back by 2147483648, comes to 4.
    EXPECT_EQ(b->Seek(1, 2147483647), (5 + 2147483647LL) % 6);
    EXPECT_EQ(b->Seek(1, -2147483647 - 1), ((5 + 2147483647LL) % 6 + 6 - (2147483648LL % 6)) % 6);
}

TEST(Buffer, Seek)
{
    // Origin 0 counts from the start, 1 from the current position and 2 backwards from the last
    // index, so {2, 3} gives 9 - 3 = 6. Results stay within 0 to 9, but a far seek from the end
    // stops at 1. The unknown origin 7 leaves the position at 3.
    struct
    {
        int origin, offset, expected;
    } cases[] = {{2, 0, 9}, {2, 3, 6}, {2, 50, 1}, {2, -4, 9}, {0, 20, 9}, {0, -3, 0}, {1, 4, 7}, {1, 100, 9},
                 {1, -100, 0}, {7, 5, 3}};
    for (auto c : cases)
    {
        auto b = Make(10, eBuffer_Fixed, 1);
        b->Seek(0, 3);
        EXPECT_EQ(b->Seek(c.origin, c.offset), c.expected) << c.origin << " " << c.offset;
    }
    Buffer_Standard empty;
    // With no bytes there is no last index to go to, and the position stays at 0.
    EXPECT_EQ(empty.Seek(2, 5), 0);
}

TEST(Buffer, FastKind)
{
    // The alignment of 64 has no effect on this kind: both U8 writes below fit next to each other
    // in two bytes.
    auto b = Make(2, eBuffer_Fast, 64);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_S32, 1), BUFFER_FAST_TYPE);
    // The fast kind takes U8 alone, and 258 keeps its low byte, 2.
    EXPECT_EQ(WriteReal(b.get(), eBuffer_U8, 258), 0);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_U8, 3), 0);
    EXPECT_EQ(WriteReal(b.get(), eBuffer_U8, 4), BUFFER_NO_ROOM);
    b->Seek(0, 0);
    int rc = 0;
    EXPECT_EQ(ReadReal(b.get(), eBuffer_U8), 2);
    EXPECT_EQ(ReadReal(b.get(), eBuffer_U8), 3);
    EXPECT_EQ(ReadReal(b.get(), eBuffer_U8, &rc), 0);
    // At its end the fast kind returns a real error code and the value 0, unlike the standard
    // kind, which passes the code back as the value.
    EXPECT_EQ(rc, BUFFER_NO_ROOM);
    SValue v = SValue_MakeReal(9);
    // The first poke lies past the end and the second has a refused type, so neither changes a
    // byte.
    b->Poke(2, eBuffer_U8, &v);
    b->Poke(0, eBuffer_S16, &v);
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{2, 3}));
}

TEST(Buffer, StringsAndAbsentText)
{
    auto b = Make(2, eBuffer_Grow, 1);
    b->WriteString(nullptr);
    // A null text takes two bytes and reads back as null. A text made of the single byte 4 reads
    // back as null too, so it cannot be told from an absent one.
    EXPECT_EQ(b->m_Position, 2);
    b->WriteString("\x04");
    b->WriteString("hello");
    SValue real = SValue_MakeReal(2.5);
    // A number written as a string is stored as its text, with two decimals.
    b->Write(eBuffer_String, &real);
    b->Seek(0, 0);
    EXPECT_EQ(b->ReadString(), nullptr);
    EXPECT_EQ(b->ReadString(), nullptr);
    char* hello = b->ReadString();
    ASSERT_NE(hello, nullptr);
    EXPECT_STREQ(hello, "hello");
    // ReadString hands its result to the caller, who must release it with MEM_FREE.
    MEM_FREE(hello);
    char* number = b->ReadString();
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(number, "2.50");
    MEM_FREE(number);

    // A text without its zero byte stops at the end of the buffer.
    auto fixed = Make(3, eBuffer_Fixed, 1);
    SValue abc = SValue_MakeString("abc");
    // "abc" needs a fourth byte for its zero, which a fixed buffer of three cannot provide.
    EXPECT_EQ(fixed->Write(eBuffer_String, &abc), BUFFER_NO_ROOM);
    std::memcpy(fixed->m_pData, "xyz", 3);
    SValue out = SValue_MakeReal(0);
    EXPECT_EQ(fixed->Read(eBuffer_String, &out), 0);
    EXPECT_EQ(Text(out), "xyz");
    EXPECT_EQ(fixed->m_Position, 3);
    SValue_Free(&out);
    SValue_Free(&abc);
}

TEST(Buffer, ResizeKeepsBytesAndRefusesNegative)
{
    auto b = Make(4, eBuffer_Fixed, 8);
    std::memcpy(b->m_pData, "\1\2\3\4", 4);
    b->Seek(0, 3);
    EXPECT_EQ(b->Resize(-1), -1);
    EXPECT_EQ(b->m_Size, 4);
    EXPECT_EQ(b->Resize(2), 0);
    // Position 3 no longer exists in two bytes, so it goes back to the start.
    EXPECT_EQ(b->m_Position, 0);
    EXPECT_EQ(b->Resize(4), 0);
    // Growing again brings zeros, not the old 3 and 4, and the alignment check below shows that
    // the resized block still honours 8.
    EXPECT_EQ(Bytes(*b), (std::vector<uint8_t>{1, 2, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->m_pData) % 8, 0u);
    EXPECT_EQ(b->Resize(2147483647), -1);
}

TEST(Buffer, Copy)
{
    // Each source byte is its index plus one, so an expected value tells which offset it came
    // from.
    auto src = Make(8, eBuffer_Fixed, 1);
    for (int i = 0; i < 8; ++i)
        src->m_pData[i] = static_cast<uint8_t>(i + 1);
    Buffer_Standard empty;
    // A size of -1 means everything up to the end, and the empty target grows to take it.
    src->Copy(0, -1, &empty, 0);
    EXPECT_EQ(Bytes(empty), Bytes(*src));

    struct Case
    {
        int destKind, srcOffset, size, destOffset;
        std::vector<uint8_t> expected;
    } cases[] = {
        {eBuffer_Fixed, 6, 8, 0, {7, 8, 0, 0, 0}},        // source clipped to its end
        {eBuffer_Fixed, 0, 8, 3, {0, 0, 0, 1, 2}},        // target clipped to its end
        {eBuffer_Fixed, -4, 2, -9, {1, 2, 0, 0, 0}},      // offsets clamped
        {eBuffer_Wrap, 0, 4, 3, {3, 4, 0, 1, 2}},         // target wraps
        {eBuffer_Wrap, 0, -1, 0, {6, 7, 8, 4, 5}},        // longer than the target
        {eBuffer_Grow, 2, 3, 4, {0, 0, 0, 0, 3, 4, 5}},   // target grows to the sum
        {eBuffer_Fixed, 0, 2147483647, 2147483647, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.destKind << " " << c.srcOffset << " " << c.size << " " << c.destOffset);
        auto dest = Make(5, c.destKind, 1);
        src->Copy(c.srcOffset, c.size, dest.get(), c.destOffset);
        EXPECT_EQ(Bytes(*dest), c.expected);
    }

    // A wrapping source goes round its end.
    auto ring = Make(4, eBuffer_Wrap, 1);
    std::memcpy(ring->m_pData, "\1\2\3\4", 4);
    auto dest = Make(4, eBuffer_Fixed, 1);
    // Offset -1 in a ring of four is index 3, so the copy takes 4, then 1 and 2.
    ring->Copy(-1, 3, dest.get(), 0);
    EXPECT_EQ(Bytes(*dest), (std::vector<uint8_t>{4, 1, 2, 0}));
    // Into itself, overlapping, and growing itself.
    auto self = Make(4, eBuffer_Grow, 1);
    std::memcpy(self->m_pData, "\1\2\3\4", 4);
    // The old bytes must survive both the growth to five and the overlap; copying byte by byte
    // from the front would spread the first 1 over everything.
    self->Copy(0, 4, self.get(), 1);
    EXPECT_EQ(Bytes(*self), (std::vector<uint8_t>{1, 1, 2, 3, 4}));
    // A null target must simply be accepted without a crash.
    self->Copy(0, -1, nullptr, 0);
}

TEST(Buffer, Fill)
{
    struct Case
    {
        // A fillSize of -1 runs to the end, and a stride of -1 sets the values one after another
        // at the alignment. The zero flag clears bytes in the range that no value covers.
        int kind, size, alignment, offset, fillSize, type, stride;
        double value;
        bool zero;
        std::vector<uint8_t> expected;
    } cases[] = {
        {eBuffer_Fixed, 10, 1, 0, -1, eBuffer_S32, -1, 0x01010101, true, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
        {eBuffer_Fixed, 10, 1, 0, -1, eBuffer_S32, -1, 0x01010101, false, {1, 1, 1, 1, 1, 1, 1, 1, 9, 9}},
        {eBuffer_Fixed, 8, 4, 1, -1, eBuffer_U8, -1, 5, true, {9, 0, 0, 0, 5, 0, 0, 0}},
        {eBuffer_Fixed, 8, 1, 0, 8, eBuffer_U16, 3, 0x0707, true, {7, 7, 0, 7, 7, 0, 7, 7}},
        {eBuffer_Fixed, 6, 1, 0, -1, eBuffer_S32, 2, -1, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {eBuffer_Fixed, 4, 1, 4, -1, eBuffer_U8, -1, 1, true, {9, 9, 9, 9}},
        {eBuffer_Fixed, 4, 1, 0, -1, eBuffer_F16, -1, 1, true, {9, 9, 9, 9}},
        {eBuffer_Wrap, 4, 1, 3, 3, eBuffer_U8, -1, 1, true, {1, 1, 9, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.offset << " " << c.type << " " << c.stride);
        auto b = Make(c.size, c.kind, c.alignment);
        // The nines mark every byte the fill did not touch.
        std::memset(b->m_pData, 9, static_cast<size_t>(c.size));
        SValue v = SValue_MakeReal(c.value);
        b->Fill(c.offset, c.fillSize, c.type, &v, c.stride, c.zero);
        EXPECT_EQ(Bytes(*b), c.expected);
    }
}

TEST(Buffer, Base64)
{
    // Lengths 0 to 6 cover endings with two, one and no padding characters.
    struct
    {
        const char* plain;
        const char* encoded;
    } vectors[] = {{"", ""},        {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto v : vectors)
    {
        EXPECT_EQ(Base64_Encode(v.plain, std::strlen(v.plain)), v.encoded);
        uint8_t back[32] = {};
        int n = Base64_Decode(v.encoded, sizeof back, back, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), static_cast<size_t>(n)), v.plain);
    }
    // Decoding stops at a stranger and never passes its capacity.
    uint8_t small[3] = {7, 7, 7};
    // With the last argument true one place is kept for a closing zero, so a capacity of 3 yields
    // two decoded bytes.
    EXPECT_EQ(Base64_Decode("Zm9vYmFy", 3, small, true), 2);
    EXPECT_EQ(small[2], 0);
    uint8_t part[8] = {};
    EXPECT_EQ(Base64_Decode("Zm9v!YmFy", 8, part, false), 3);

    // Four characters decode into a block of seven bytes.
    Buffer_Standard grown;
    EXPECT_TRUE(grown.Base64Decode("Zm9v", 0, -1));
    EXPECT_EQ(Bytes(grown), (std::vector<uint8_t>{'f', 'o', 'o', 0, 0, 0, 0}));
    EXPECT_FALSE(grown.Base64Decode(nullptr, 0, -1));
    SValue text = SValue_MakeReal(0);
    // Encoding only the first three bytes leaves out the zeros behind them and gives back the
    // original text.
    grown.Base64Encode(&text, 0, 3);
    EXPECT_EQ(Text(text), "Zm9v");
    SValue_Free(&text);
}

TEST(Buffer, Digests)
{
    auto b = Make(3, eBuffer_Fixed, 1);
    std::memcpy(b->m_pData, "abc", 3);
    SValue out = SValue_MakeReal(0);
    // The expected strings are the standard MD5 and SHA-1 digests of "abc", in lower-case hex.
    b->MD5(&out, 0, -1);
    EXPECT_EQ(Text(out), "900150983cd24fb0d6963f7d28e17f72");
    b->SHA1(&out, 0, -1);
    EXPECT_EQ(Text(out), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A wrap buffer goes round: "abc" from offset 2 of "bca".
    auto ring = Make(3, eBuffer_Wrap, 1);
    std::memcpy(ring->m_pData, "bca", 3);
    ring->MD5(&out, 2, 3);
    EXPECT_EQ(Text(out), "900150983cd24fb0d6963f7d28e17f72");
    Buffer_Standard empty;
    SValue_SetString(&out, "kept");
    // An empty buffer makes MD5 leave the output as it was, while SHA1 writes the digest of empty
    // input.
    empty.MD5(&out, 0, -1);
    EXPECT_EQ(Text(out), "kept");
    empty.SHA1(&out, 0, -1);
    EXPECT_EQ(Text(out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    SValue_Free(&out);
}

TEST(Buffer, HandleTable)
{
    int a = Buffer_Create(4, eBuffer_Fast, 1);
    // Kind 17 is unknown and still gives a Buffer_Standard; only eBuffer_Fast selects the other
    // class.
    int b = Buffer_Create(4, 17, 1);
    ASSERT_GE(a, 0);
    ASSERT_NE(a, b);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(a)), nullptr);
    EXPECT_NE(dynamic_cast<Buffer_Standard*>(Buffer_Get(b)), nullptr);
    EXPECT_EQ(Buffer_Create(-1, eBuffer_Grow, 1), -1);
    Buffer_Delete(a);
    EXPECT_EQ(Buffer_Get(a), nullptr);
    // The freed slot is handed out again, so a handle kept after its delete can come to name a
    // different buffer.
    EXPECT_EQ(Buffer_Create(1, eBuffer_Grow, 1), a);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(1 << 30), nullptr);
    // Deleting a handle beyond the table must do nothing.
    Buffer_Delete(1 << 30);
    uint8_t outside[2] = {1, 2};
    int c = Buffer_CreateFromData(outside, 2, false);
    EXPECT_EQ(Buffer_Get(c)->m_Kind, eBuffer_Fixed);
    // The buffer works on the caller's array in place. That array lives on the stack, so the
    // delete below must not release it.
    EXPECT_EQ(Buffer_Get(c)->m_pData, outside);
    Buffer_Delete(c);
    Buffer_Delete(a);
    Buffer_Delete(b);
}

class BufferFiles : public SandboxFixture
{
};

TEST_F(BufferFiles, SaveAndLoad)
{
    auto b = Make(4, eBuffer_Fixed, 1);
    std::memcpy(b->m_pData, "wxyz", 4);
    // Offset 1 and size 2 pick "xy" out of "wxyz", and loading into the empty buffer sizes it to
    // match.
    ASSERT_TRUE(b->Save("part.bin", 1, 2));
    Buffer_Standard loaded;
    EXPECT_TRUE(loaded.Load("part.bin", 0, -1, 0));
    EXPECT_EQ(Bytes(loaded), (std::vector<uint8_t>{'x', 'y'}));
    EXPECT_FALSE(loaded.Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(loaded.Load("http://example.invalid/part.bin", 0, -1, 0));
    EXPECT_FALSE(loaded.Load("https://example.invalid/part.bin", 0, -1, 0));
    EXPECT_FALSE(loaded.Load(nullptr, 0, -1, 0));
    // The failed loads, including both web addresses and the null name, leave the earlier contents
    // at their size.
    EXPECT_EQ(loaded.m_Size, 2);
}
