/*
 * Tests the UTF-8 helpers and the text functions built on managed memory. UTF8_DecodeChar is the
 * yardstick for the first group: length and skip must agree with stepping it to the terminator,
 * for malformed text as well. The second group covers wide copies, joining, newline marks and
 * trimming, and frees each returned text with MEM_FREE, since the caller owns it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "core/Text/UTF8.h"

TEST(UTF8, DecodeEncodeAndLength)
{
    const char* zolw = "z\xC3\xB3\xC5\x82w";  // zółw
    EXPECT_EQ(std::strlen(zolw), 6u);
    EXPECT_EQ(UTF8_Length(zolw), 4);

    const char* l = "\xC5\x82";
    const char* cursor = l;
    // The lead byte 0xC5 gives 5 and the next byte 0x82 gives 2, so the code is 5 * 64 + 2 =
    // 0x142.
    EXPECT_EQ(UTF8_DecodeChar(&cursor), 0x0142);
    EXPECT_EQ(cursor, l + 2);

    struct Case
    {
        uint16_t code;
        const char* bytes;
    };
    // The codes sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, up to
    // 0xFFFF, the largest a uint16_t holds.
    const Case cases[] = {{0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"},
                          {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"}};
    for (const Case& c : cases)
    {
        // Zero-filled with room for three bytes and a terminator, so the comparison as text works
        // even if the encoder writes no terminator.
        char out[4] = {};
        char* w = out;
        UTF8_EncodeChar(&w, c.code);
        EXPECT_STREQ(out, c.bytes) << c.code;
        EXPECT_EQ(w - out, static_cast<long>(std::strlen(c.bytes)));
        const char* r = out;
        EXPECT_EQ(UTF8_DecodeChar(&r), c.code);
        EXPECT_EQ(r, w);
    }

    // A four-byte sequence reads as a three-byte one and a stray byte.
    const char* emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(UTF8_Length(emoji), 2);

    // A sequence cut short by the end of the text stops there.
    const char* cut = "a\xE2\x82";
    cursor = cut + 1;
    EXPECT_EQ(UTF8_DecodeChar(&cursor), 0);
    EXPECT_EQ(*cursor, 0);
    EXPECT_EQ(UTF8_Length(cut), 2);
}

// The length is the number of steps UTF8_DecodeChar takes to the end, for
// stray, cut-short and over-long sequences too.
TEST(UTF8, LengthCountsTheStepsOfDecoding)
{
    const char* texts[] = {
        "", "plain ascii", "z\xC3\xB3\xC5\x82w", "\xE2\x82\xAC\xE2\x82\xAC!", "\x80\x80\x80", "\xBF",
        "a\xC3", "a\xE2", "a\xE2\x82", "\xF0\x9F\x98\x80", "\xFF\xFF\xFF\xFF\xFF", "\xC3\xB3\xE2",
    };
    for (const char* text : texts)
    {
        int32_t steps = 0;
        // Ends only if decoding never steps over the terminator, which the cut-short texts put to
        // the test.
        for (const char* p = text; *p; ++steps)
            UTF8_DecodeChar(&p);
        EXPECT_EQ(UTF8_Length(text), steps) << text;
    }
}

// Long texts take the paths of 64-byte blocks and of 8-byte words: the count
// and every skip must still match stepping UTF8_DecodeChar, wherever in a
// word the text starts and wherever its multi-byte characters and
// terminator fall.
TEST(UTF8, LongTextsCountAndSkipAsDecodingSteps)
{
    const std::string pieces[] = {
        std::string(37, 'a'),
        std::string(16, 'b') + "\xC3\xB3" + std::string(9, 'c') + "\xE2\x82\xAC" + std::string(20, 'd'),
        std::string(8, 'e') + "\x80\xFF" + std::string(15, 'f') + "\xC3",  // stray bytes, cut short at the end
        std::string(23, 'g') + "\x7F\x01" + std::string(8, 'h'),
        std::string(70, 'i') + "\xC3\xB3" + std::string(130, 'j') + "\xE2\x82\xAC" + std::string(63, 'k'),
        std::string(63, 'l') + "\xFF",
    };
    for (const std::string& piece : pieces)
        for (size_t shift = 0; shift < 8; ++shift)
        {
            // The longest piece has 268 bytes; with a shift of 7 and the terminator it needs 276.
            // The alignment makes shift the exact offset of the text within an 8-byte word.
            alignas(8) char buffer[320] = {};
            std::memcpy(buffer + shift, piece.c_str(), piece.size() + 1);
            const char* text = buffer + shift;
            // steps[n] is the address after n characters, so the last entry points at the
            // terminator.
            std::vector<const char*> steps{text};
            for (const char* p = text; *p;)
            {
                UTF8_DecodeChar(&p);
                steps.push_back(p);
            }
            int64_t length = static_cast<int64_t>(steps.size()) - 1;
            EXPECT_EQ(UTF8_Length(text), length) << piece << " at " << shift;
            // Goes two beyond the length: a skip must then stop at the terminator and report only
            // the characters it passed.
            for (int64_t count = 0; count <= length + 2; ++count)
            {
                int64_t skipped = -1;
                const char* to = UTF8_Skip(text, count, &skipped);
                EXPECT_EQ(to, steps[static_cast<size_t>(std::min(count, length))]) << count << " at " << shift;
                EXPECT_EQ(skipped, std::min(count, length));
            }
        }
}

TEST(UTF8, WideCopies)
{
    uint16_t* wide = String_ToWide("a\xC5");
    EXPECT_EQ(WideStrLen(wide), 2);
    EXPECT_EQ(wide[0], 'a');
    // 0xC5 as a signed byte is -59, which widens to 0xFFC5; narrowing keeps the low byte, so the
    // way back restores 0xC5.
    EXPECT_EQ(wide[1], 0xFFC5);  // bytes are taken as signed
    char* back = String_FromWide(wide);
    EXPECT_STREQ(back, "a\xC5");
    MEM_FREE(wide);
    MEM_FREE(back);
}

TEST(TextUtil, Concat)
{
    char* r = String_Concat(nullptr, "ab", nullptr, "", "c");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "abc");
    MEM_FREE(r);
    // With nothing to join the result is null, not an empty text.
    EXPECT_EQ(String_Concat(nullptr, nullptr, ""), nullptr);

    // The destination itself contributes what it held on entry.
    char* dest = MEM_STRDUP("x");
    // The first argument is the destination, not a piece: its old "x" appears only because it is
    // passed again after "a". The result replaces dest, so the old pointer must not be used
    // afterwards.
    dest = String_Concat(dest, "a", dest);
    EXPECT_STREQ(dest, "ax");
    dest = String_Concat(dest, dest, dest, dest);
    EXPECT_STREQ(dest, "axaxax");
    // When the pieces are all empty the destination is neither freed nor changed, so dest still
    // has to be freed below.
    char* same = String_Concat(dest, "", nullptr);
    EXPECT_EQ(same, nullptr);
    EXPECT_STREQ(dest, "axaxax") << "left as it was";
    MEM_FREE(dest);
}

TEST(TextUtil, HashToNewline)
{
    struct Case
    {
        const char* in;
        const char* out;
        int32_t count;
    };
    // A plain # becomes a carriage return and \# becomes a literal #. The count is in characters
    // after the change: the two-byte letter followed by # gives 2, not 3.
    const Case cases[] = {
        {"a#b", "a\rb", 3},       {"a\\#b", "a#b", 3},          {"##", "\r\r", 2},
        {"\xC5\x82#", "\xC5\x82\r", 2}, {"", "", 0},             {"\\##", "#\r", 2},
    };
    for (const Case& c : cases)
    {
        char buffer[32];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(VCL_HashToNewline(buffer), c.count) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(TextUtil, Trim)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // 0x01, 0xC5 and 0x82 are cut from the ends just as spaces are, while 0x7F stays.
    const Case cases[] = {{"  12.5\t", "12.5"}, {"   ", ""}, {"\x01x\x7F", "x\x7F"}, {"\xC5\x82x\xC5\x82", "x"}};
    for (const Case& c : cases)
    {
        char* holder = MEM_STRDUP("old");
        VCL_Trim(&holder, c.in);
        ASSERT_NE(holder, nullptr);
        EXPECT_STREQ(holder, c.out) << c.in;
        MEM_FREE(holder);
    }
    char* holder = MEM_STRDUP("  self  ");
    // The source is the holder's own text, so the result must be taken from it before the old
    // block goes.
    VCL_Trim(&holder, holder);
    EXPECT_STREQ(holder, "self");
    // A null source empties the holder, which leaves nothing to free at the end.
    VCL_Trim(&holder, nullptr);
    EXPECT_EQ(holder, nullptr);
}
