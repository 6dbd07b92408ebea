/*
 * Checks the string built-ins by calling their registered functions, with tables for results that
 * fit one line and separate tests for errors, ownership and long walks. The tables feed two
 * parameterised fixtures, whose bodies call each case by name and also require that no error was
 * reported. The later tests mostly call the function entries directly on values they hold and free
 * themselves, so that one text block can be passed many times. Their expected answers come from a
 * plain list of characters cut from the UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "MathTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"

using namespace mathtest;

namespace
{
// Used to check that string gives the word NaN and not a formatted number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A null text value: a text without a block.
Arg Missing()
{
    // The cast makes this a text argument whose pointer is null, which is a different input from
    // the empty text "".
    return Arg(static_cast<const char*>(nullptr));
}

// One call and the text it must give. Texts past ASCII are written as their UTF-8 bytes, so the
// comparison is byte for byte.
struct TextCase
{
    const char* name;
    std::vector<Arg> args;
    std::string expected;
};

// Joins the common fixture with the parameter, so every case runs as a test of its own with fresh
// set-up.
class TextResults : public GroupTest, public ::testing::WithParamInterface<TextCase>
{
};

// The last check matters for the odd inputs in the table: a number where a text belongs, as in
// string_copy(7, 1, 1), must give an empty text without an error.
TEST_P(TextResults, GiveTheDocumentedText)
{
    const TextCase& c = GetParam();
    Result r = CallArgs(c.name, c.args);
    EXPECT_EQ(r.kind, VALUE_STRING) << c.name;
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(LastError(), "") << c.name;
}

// Some rows rest on arithmetic. 10000000000 is whole yet printed with decimals, unlike 5. For chr,
// -191 + 256 = 65 gives A, and 0x120AC keeps its low sixteen bits, 0x20AC. For ansi_char, 321 -
// 256 = 65. Positions count characters, so copying 3 from position 2 of a text with an accented
// second letter yields four bytes. A start of 0 means 1 for string_copy but makes string_delete do
// nothing. Replacing "aa" by "a" in "aaa" gives "aa", as the output is not searched again. Upper
// and lower change ASCII letters only.
INSTANTIATE_TEST_SUITE_P(
    Strings, TextResults,
    ::testing::Values(
        // Number forms.
        TextCase{"string", {5}, "5"}, TextCase{"string", {2.5}, "2.50"}, TextCase{"string", {-0.5}, "-0.50"},
        TextCase{"string", {1.0 / 3}, "0.33"}, TextCase{"string", {10000000000.0}, "10000000000.00"},
        TextCase{"string", {"abc"}, "abc"}, TextCase{"string", {kNaN}, "NaN"},
        TextCase{"string_format", {3.14159, 5, 2}, "3.14"}, TextCase{"string_format", {12, 4, 0}, "  12"},
        TextCase{"string_format", {"x", 5, 2}, "x"}, TextCase{"string_format", {2.5, -5, 1}, "2.5   "},
        TextCase{"string_format", {1.5, 4.9, 1.9}, "1.5"},
        // Characters and codes.
        TextCase{"chr", {65}, "A"}, TextCase{"chr", {233}, "\xC3\xA9"}, TextCase{"chr", {8364}, "\xE2\x82\xAC"},
        TextCase{"chr", {0}, ""}, TextCase{"chr", {-191}, "A"}, TextCase{"chr", {65.9}, "A"},
        TextCase{"chr", {0x120AC}, "\xE2\x82\xAC"}, TextCase{"ansi_char", {233}, "\xE9"},
        TextCase{"ansi_char", {256}, ""}, TextCase{"ansi_char", {321}, "A"},
        // Cutting.
        TextCase{"string_copy", {"hello", 0, 2}, "he"}, TextCase{"string_copy", {"abc", 4, 1}, ""},
        TextCase{"string_copy", {"abc", 2, -1}, ""}, TextCase{"string_copy", {"h\xC3\xA9llo", 2, 3}, "\xC3\xA9ll"},
        TextCase{"string_copy", {"abc", 2, 99}, "bc"}, TextCase{"string_copy", {"abc", 1}, ""},
        TextCase{"string_copy", {7, 1, 1}, ""}, TextCase{"string_copy", {"abc", "1", 1}, ""},
        TextCase{"string_char_at", {"abc", 0}, "a"}, TextCase{"string_char_at", {"abc", 4}, ""},
        TextCase{"string_char_at", {"h\xC3\xA9llo", 2}, "\xC3\xA9"}, TextCase{"string_char_at", {"abc", -9}, "a"},
        TextCase{"string_char_at", {"abc", 2.5}, "b"},
        TextCase{"string_delete", {"abcdef", 3, 2}, "abef"}, TextCase{"string_delete", {"abcdef", 3, 0}, "abcdef"},
        TextCase{"string_delete", {"abcdef", 7, 1}, "abcdef"}, TextCase{"string_delete", {"abcdef", 5, 10}, "abcd"},
        TextCase{"string_delete", {"abcdef", 0, 3}, "abcdef"},
        TextCase{"string_delete", {"\xC3\xA9t\xC3\xA9", 2, 1}, "\xC3\xA9\xC3\xA9"},
        TextCase{"string_insert", {"XY", "abc", 2}, "aXYbc"}, TextCase{"string_insert", {"XY", "abc", 0}, "XYabc"},
        TextCase{"string_insert", {"XY", "abc", 9}, "abcXY"}, TextCase{"string_insert", {"", "abc", 2}, "abc"},
        TextCase{"string_insert", {"-", "\xC3\xA9\xC3\xA9", 2}, "\xC3\xA9-\xC3\xA9"},
        TextCase{"string_insert", {Missing(), "abc", 2}, ""}, TextCase{"string_insert", {"XY", 3, 2}, ""},
        TextCase{"string_set_byte_at", {"abc", 2, 65}, "aAc"}, TextCase{"string_set_byte_at", {"abc", 2, 321}, "aAc"},
        TextCase{"string_set_byte_at", {"abc", 2, 0}, "a"},
        // Replacing.
        TextCase{"string_replace", {"aaa", "a", "b"}, "baa"}, TextCase{"string_replace_all", {"aaa", "a", "b"}, "bbb"},
        TextCase{"string_replace_all", {"aaa", "aa", "a"}, "aa"},
        TextCase{"string_replace_all", {"ab", "b", "bb"}, "abb"},
        TextCase{"string_replace_all", {"abc", "", "x"}, "abc"}, TextCase{"string_replace", {"abc", "z", "x"}, "abc"},
        TextCase{"string_replace_all", {"a-b-c", "-", Missing()}, "abc"},
        TextCase{"string_replace_all", {"\xC3\xA9x\xC3\xA9", "\xC3\xA9", "e"}, "exe"},
        TextCase{"string_replace", {Missing(), "a", "b"}, ""},
        // Repeating and mapping.
        TextCase{"string_repeat", {"ab", 3}, "ababab"}, TextCase{"string_repeat", {"ab", 0}, ""},
        TextCase{"string_repeat", {"ab", -2}, ""}, TextCase{"string_repeat", {"", 5}, ""},
        TextCase{"string_repeat", {"ab", 2.5}, "abab"}, TextCase{"string_repeat", {"ab", 3e9}, ""},
        TextCase{"string_repeat", {"abcd", 1e9}, ""},
        TextCase{"string_upper", {"stra\xC3\x9F" "e"}, "STRA\xC3\x9F" "E"},
        TextCase{"string_lower", {"\xC3\x89T\xC3\x89 ABC"}, "\xC3\x89t\xC3\x89 abc"},
        TextCase{"string_lower", {Missing()}, ""},
        TextCase{"string_upper", {"Hello, World 42!"}, "HELLO, WORLD 42!"},
        TextCase{"string_lower", {"MiXeD-ASCII_z@[`{"}, "mixed-ascii_z@[`{"},
        TextCase{"string_upper", {"abc\xC3\xA9z"}, "ABC\xC3\xA9Z"}, TextCase{"string_upper", {""}, ""},
        TextCase{"string_letters", {"a1-b2"}, "ab"}, TextCase{"string_digits", {"a1-b2"}, "12"},
        TextCase{"string_lettersdigits", {"a1-\xC3\xA9_b2"}, "a1b2"}));

// One call and the number it must give, compared exactly, so the expected values are ones a double
// holds without rounding.
struct NumberCase
{
    const char* name;
    std::vector<Arg> args;
    double expected;
};

// The same arrangement as for texts, kept apart because the result field and its type differ.
class TextNumbers : public GroupTest, public ::testing::WithParamInterface<NumberCase>
{
};

// The kind is checked first, since the real field alone does not tell a number from a text result.
TEST_P(TextNumbers, GiveTheDocumentedNumber)
{
    const NumberCase& c = GetParam();
    Result r = CallArgs(c.name, c.args);
    EXPECT_EQ(r.kind, VALUE_REAL) << c.name;
    EXPECT_EQ(r.real, c.expected) << c.name;
    EXPECT_EQ(LastError(), "") << c.name;
}

// real skips what cannot start a number and stops at the first character that does not fit, so
// "1,5" gives 1. string_byte_at gives a signed byte: 0xC3 is 195, and 195 - 256 = -61. It also
// pulls positions into the text, so 0 reads the first byte of "abc", 97, and 99 reads the last,
// also 99. string_count counts overlapping finds: "aa" starts at 1, 2 and 3 of "aaaa". For "aab"
// in "aaab" the try at 1 fails on its third letter, and the search must go on from 2, not from
// after the failed part.
INSTANTIATE_TEST_SUITE_P(
    Strings, TextNumbers,
    ::testing::Values(
        NumberCase{"real", {" 12.5abc "}, 12.5}, NumberCase{"real", {""}, 0}, NumberCase{"real", {Missing()}, 0},
        NumberCase{"real", {"\xC3\xA9" "3"}, 3}, NumberCase{"real", {7}, 7}, NumberCase{"real", {"-2e3"}, -2000},
        NumberCase{"real", {"abc"}, 0}, NumberCase{"real", {"1,5"}, 1},
        NumberCase{"ord", {""}, 0}, NumberCase{"ord", {"\xC3\xA9"}, 233}, NumberCase{"ord", {"\xE2\x82\xAC!"}, 8364},
        NumberCase{"ord", {Missing()}, 0},
        NumberCase{"string_length", {"h\xC3\xA9llo"}, 5}, NumberCase{"string_byte_length", {"h\xC3\xA9llo"}, 6},
        NumberCase{"string_length", {Missing()}, 0}, NumberCase{"string_length", {3}, 0},
        NumberCase{"string_byte_at", {"\xC3\xA9", 1}, -61}, NumberCase{"string_byte_at", {"abc", 0}, 97},
        NumberCase{"string_byte_at", {"abc", 99}, 99}, NumberCase{"string_byte_at", {"", 1}, 0},
        NumberCase{"string_byte_at", {"abc"}, 0},
        NumberCase{"string_pos", {"lo", "hello"}, 4}, NumberCase{"string_pos", {"", "hello"}, 0},
        NumberCase{"string_pos", {"x", ""}, 0}, NumberCase{"string_pos", {"l", "\xC3\xA9\xC3\xA9l"}, 3},
        NumberCase{"string_pos", {"lox", "hello"}, 0},
        // ASCII texts found by their bytes; a character before or in the
        // needle past ASCII counts as one
        NumberCase{"string_pos", {"he", "hello"}, 1}, NumberCase{"string_pos", {"z", "hello"}, 0},
        NumberCase{"string_pos", {"z", "h\xC3\xA9llo"}, 0}, NumberCase{"string_pos", {"lo", "h\xC3\xA9llo"}, 4},
        NumberCase{"string_pos", {"\xC3\xA9l", "h\xC3\xA9llo"}, 2}, NumberCase{"string_pos", {"hello!", "hello"}, 0},
        NumberCase{"string_pos", {"aab", "aaab"}, 2},
        NumberCase{"string_count", {"aa", "aaaa"}, 3}, NumberCase{"string_count", {"", "aaaa"}, 0},
        NumberCase{"string_count", {"b", "abcb"}, 2}));

// The text has three characters. Start 4, just past the end, is a quiet empty text in the table
// above; 5 is the first start that is reported.
TEST_F(GroupTest, StringCopyReportsAStartPastTheEnd)
{
    Result r = CallArgs("string_copy", {"abc", 5, 1});
    EXPECT_EQ(r.kind, VALUE_STRING);
    EXPECT_EQ(r.text, "");
    // The message repeats the call with its arguments, so the numbers are part of what is checked.
    EXPECT_NE(LastError().find("string_copy(abc, 5, 1): Index is out of bounds"), std::string::npos) << LastError();
}

// Position 4 is one past the last byte. The text comes back unchanged along with the report.
TEST_F(GroupTest, SetByteAtReportsAPositionOutsideTheText)
{
    Result r = CallArgs("string_set_byte_at", {"abc", 4, 65});
    EXPECT_EQ(r.text, "abc");
    EXPECT_NE(LastError().find("string_set_byte_at : index beyond end of string"), std::string::npos);
}

TEST_F(GroupTest, ArgumentsAreNeverChanged)
{
    int32_t id = builtinstest::IdOf("string_set_byte_at");
    // Code 90 is Z, written over the first byte. The argument has to keep its own text, so the
    // built-in must write into a copy.
    SValue args[3] = {SValue_MakeString("abc"), SValue_MakeReal(1), SValue_MakeReal(90)};
    SValue r = SValue_MakeReal(0);
    Code_Function_Entry(id)->function(&r, nullptr, nullptr, 3, args);
    EXPECT_STREQ(SValue_AsText(&r), "Zbc");
    EXPECT_STREQ(SValue_AsText(&args[0]), "abc");
    // Result and argument are freed one by one, each letting go of its own hold; the reals hold no
    // block.
    SValue_Free(&r);
    SValue_Free(&args[0]);
}

// Results of one ASCII character, from every built-in that makes one, are
// each holder's own: a holder that writes gets a block of its own, the
// others and later results still read the character, and every block goes
// back when the holders let go.
TEST_F(GroupTest, OneCharacterResultsAreEachHoldersOwn)
{
    // The arguments are ready-made SValues here and not Args, because the test itself decides when
    // their blocks are freed.
    struct SCall
    {
        const char* name;
        std::vector<SValue> args;
    };
    // Counted before the arguments are made, so the comparison at the end covers the blocks of
    // arguments and results alike.
    int64_t blocks = MemoryManager::BlocksInUse();
    std::vector<SCall> calls = {
        {"chr", {SValue_MakeReal(65)}},
        {"ansi_char", {SValue_MakeReal(65)}},
        {"string_char_at", {SValue_MakeString("xAy"), SValue_MakeReal(2)}},
        {"string_copy", {SValue_MakeString("zAz"), SValue_MakeReal(2), SValue_MakeReal(1)}},
        {"string_upper", {SValue_MakeString("a")}},
        {"string_letters", {SValue_MakeString("1A2")}},
        {"string", {SValue_MakeString("A")}},
    };
    std::vector<SValue> results;
    for (SCall& c : calls)
    {
        SValue r = SValue_MakeReal(0);
        Code_Function_Entry(builtinstest::IdOf(c.name))
            ->function(&r, nullptr, nullptr, static_cast<int32_t>(c.args.size()), c.args.data());
        EXPECT_STREQ(SValue_AsText(&r), "A") << c.name;
        // r is not freed, as the element in the vector takes over its text from here.
        results.push_back(r);
        // the same result value asked again
        Code_Function_Entry(builtinstest::IdOf(c.name))
            ->function(&results.back(), nullptr, nullptr, static_cast<int32_t>(c.args.size()), c.args.data());
        EXPECT_STREQ(SValue_AsText(&results.back()), "A") << c.name;
        // The arguments go while the results stay. A result that merely pointed into its
        // argument's block would not survive this.
        for (SValue& a : c.args)
            SValue_Free(&a);
    }
    // Two ways for a holder to write: String_Set puts in another text, and the reallocation below
    // enlarges the block and appends in place. Neither may reach the other holders.
    String_Set(&results[0].str, "written");
    // Three bytes: the letter, the exclamation mark and the closing zero.
    results[2].str = static_cast<char*>(MEM_REALLOC(results[2].str, 3));
    std::strcat(results[2].str, "!");
    EXPECT_STREQ(results[0].str, "written");
    EXPECT_STREQ(results[2].str, "A!");
    // Results 0 and 2 were just written to; the rest must still read A.
    for (size_t k = 0; k < results.size(); ++k)
        if (k != 0 && k != 2)
            EXPECT_STREQ(SValue_AsText(&results[k]), "A") << calls[k].name;
    // A new result asked for after the writes must be clean of them too.
    EXPECT_EQ(CallArgs("chr", {65}).text, "A");
    for (SValue& r : results)
        SValue_Free(&r);
    // Reached only after every result is freed. A higher count would mean a lost block, a lower
    // one a block given back twice.
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // every character of one byte, and the ones around them
    for (int code = 0; code <= 128; ++code)
    {
        Result r = CallArgs("chr", {code});
        // Code 0 gives an empty text, 1 to 127 give one byte, and 128 is the first that needs two
        // bytes in UTF-8.
        EXPECT_EQ(r.text, code == 0 ? std::string() : code < 128 ? std::string(1, static_cast<char>(code)) : "\xC2\x80");
        // The way back must give the same code. It holds for 0 as well, because ord of an empty
        // text is 0.
        EXPECT_EQ(CallArgs("ord", {r.text.c_str()}).real, code);
    }
}

// A script walks one held text with string_char_at and tests string_length
// at every step; the text then changes in its own block. Every answer is the
// plain walk's, before and after.
TEST_F(GroupTest, WalksOverOneHeldTextSeeItsChanges)
{
    int32_t length = builtinstest::IdOf("string_length"), charAt = builtinstest::IdOf("string_char_at"),
            copy = builtinstest::IdOf("string_copy");
    // 120 pieces of two characters each make 240 characters. Forty pieces take 5 bytes and eighty
    // take 2, so 360 bytes in all, and byte and character positions drift apart along the text.
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += i % 3 ? "ab" : "\xC3\xA9\xE2\x82\xAC";
    std::vector<std::string> chars;
    for (size_t at = 0; at < text.size();)
    {
        // The first byte tells the length: below 0x80 one byte, below 0xE0 two, otherwise three.
        // That is enough here, as the text has no four-byte characters.
        size_t n = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : static_cast<unsigned char>(text[at]) < 0xE0 ? 2 : 3;
        chars.push_back(text.substr(at, n));
        at += n;
    }
    // One set of arguments serves all calls: the text, the position and a count of 1. The text's
    // block therefore stays the same from call to call.
    SValue held[3] = {SValue_MakeString(text.c_str()), SValue_MakeReal(0), SValue_MakeReal(1)};
    // argc decides how much of held a built-in sees: 1 for the length, 2 for a character, 3 for a
    // copy.
    auto call = [&](int32_t id, int32_t argc) {
        SValue r = SValue_MakeReal(0);
        Code_Function_Entry(id)->function(&r, nullptr, nullptr, argc, held);
        // A number is turned into text as well, so one helper serves built-ins of both kinds.
        std::string out = SValue_IsString(&r) ? SValue_AsText(&r) : std::to_string(static_cast<int>(r.real));
        SValue_Free(&r);
        return out;
    };
    // Goes up one character at a time with the length asked in between, then down in steps of
    // seven. Anything a built-in remembers about the text has to hold for both directions.
    auto walk = [&](const std::vector<std::string>& expected) {
        for (size_t i = 1; i <= expected.size(); ++i)
        {
            ASSERT_EQ(call(length, 1), std::to_string(expected.size()));
            held[1].real = static_cast<double>(i);
            ASSERT_EQ(call(charAt, 2), expected[i - 1]) << "character " << i;
        }
        // Signed on purpose: from 240 the steps end at 2 and then -5, where an unsigned counter
        // would wrap round and never stop.
        for (int64_t i = static_cast<int64_t>(expected.size()); i >= 1; i -= 7)
        {
            held[1].real = static_cast<double>(i);
            ASSERT_EQ(call(copy, 3), expected[i - 1]) << "character " << i << " walking down";
        }
    };
    walk(chars);
    // The same number of bytes, other characters, written into the same block.
    std::string other(text.size(), 'z');
    // Kept to show that the next write reuses the block. The address and the byte count then stay
    // the same while the text has changed.
    const char* block = held[0].str;
    String_Set(&held[0].str, other.c_str());
    EXPECT_EQ(held[0].str, block);
    // The same 360 bytes are now 360 characters instead of 240, so an answer remembered from the
    // first walk would give a wrong length at once.
    walk(std::vector<std::string>(other.size(), "z"));
    SValue_Free(&held[0]);
}

// The character built-ins on one held text, asked for positions up the text,
// down it and up again: each answer is the one its list of characters gives,
// for empty, short and long texts, ASCII or of characters of two and three
// bytes, positions below 1 and past the end, and counts of 0 or less.
TEST_F(GroupTest, CharacterBuiltinsAnswerFromTheCharactersAtEveryPosition)
{
    auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // These have 0, 3, 7, 400, 330 and 401 characters. The fifth takes six bytes for every three
    // characters, and the last is ASCII but for one character after the first 300.
    const std::vector<std::string> texts = {
        "",
        "abc",
        "h\xC3\xA9llo \xE2\x82\xAC",
        repeated("abcdefghij", 40),
        repeated("x\xC3\xA9\xE2\x82\xAC", 110),
        repeated("plain ", 50) + "\xC3\xA9" + repeated("text ", 20),
    };
    const int32_t charAt = builtinstest::IdOf("string_char_at"), copy = builtinstest::IdOf("string_copy"),
                  remove = builtinstest::IdOf("string_delete"), length = builtinstest::IdOf("string_length");
    for (const std::string& text : texts)
    {
        std::vector<std::string> chars;
        for (size_t at = 0; at < text.size();)
        {
            auto lead = static_cast<unsigned char>(text[at]);
            size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            chars.push_back(text.substr(at, n));
            at += n;
        }
        const int64_t L = static_cast<int64_t>(chars.size());
        // Builds the expected texts from the list of characters alone, without any of the
        // built-ins under test.
        auto join = [&](int64_t from, int64_t to) {  // characters [from, to)
            std::string out;
            for (int64_t i = from; i < to; ++i)
                out += chars[static_cast<size_t>(i)];
            return out;
        };
        // The text is held for all positions and freed after the last one; only the position and
        // count change between calls.
        SValue held[3] = {SValue_MakeString(text.c_str()), SValue_MakeReal(0), SValue_MakeReal(0)};
        auto call = [&](int32_t id, int32_t argc) {
            SValue r = SValue_MakeReal(0);
            Code_Function_Entry(id)->function(&r, nullptr, nullptr, argc, held);
            std::string out = SValue_IsString(&r) ? SValue_AsText(&r) : std::to_string(static_cast<int64_t>(r.real));
            SValue_Free(&r);
            return out;
        };
        // From -2 to two past the end, back down, then up in steps of five, so each call follows
        // one at a lower, higher or more distant position.
        std::vector<int64_t> positions;
        for (int64_t i = -2; i <= L + 2; ++i)
            positions.push_back(i);
        for (int64_t i = L + 2; i >= -2; --i)
            positions.push_back(i);
        for (int64_t i = 0; i <= L + 2; i += 5)
            positions.push_back(i);
        for (int64_t index : positions)
        {
            SCOPED_TRACE("text of " + std::to_string(L) + " characters, index " + std::to_string(index));
            held[1].real = static_cast<double>(index);
            // Positions below 1 read the first character: index -2 gives i = 0, as does index 1.
            int64_t i = index - 1 < 0 ? 0 : index - 1;
            std::string at = call(charAt, 2);
            ASSERT_EQ(at, i < L ? chars[static_cast<size_t>(i)] : "");
            // Stays 0 for an empty text, which is what ord gives for one.
            int64_t code = 0;
            if (!at.empty())
            {
                auto byte = [&](size_t k) { return static_cast<int64_t>(static_cast<unsigned char>(at[k])); };
                // Takes the payload bits of each byte. For E2 82 AC that is (2 << 12) | (2 << 6) |
                // 0x2C = 0x20AC, or 8364.
                code = at.size() == 1 ? byte(0)
                       : at.size() == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                                        : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            }
            ASSERT_EQ(CallArgs("ord", {at.c_str()}).real, static_cast<double>(code));
            for (int64_t count : {-1, 0, 1, 3, 40})
            {
                SCOPED_TRACE("count " + std::to_string(count));
                held[2].real = static_cast<double>(count);
                int64_t start = index < 1 ? 1 : index;
                int64_t n = count < 0 ? 0 : count;
                // Cuts the count to what is left. In "abc" with start 2 and count 40, n becomes 3
                // - 1 = 2. For a start two past the end it becomes -1, which the condition below
                // uses to skip the call.
                if (start - 1 + n > L)
                    n = L - (start - 1);
                // A start past the end is reported (a test above); not asked here.
                if (n >= 0)
                    ASSERT_EQ(call(copy, 3), join(start - 1, start - 1 + n));
                std::string kept = text;
                // Unlike the copy, a delete below position 1 changes nothing, so index is used
                // unclamped. For "abc", index 2 and count 40, min(40, 2) = 2 characters go and "a"
                // is kept.
                if (index >= 1 && index <= L && count > 0)
                    kept = join(0, index - 1) + join(index - 1 + std::min<int64_t>(count, L - index + 1), L);
                ASSERT_EQ(call(remove, 3), kept);
            }
            // Asked again at every position, so the length is also checked right after the copies
            // and deletes on the same text.
            ASSERT_EQ(call(length, 1), std::to_string(L));
        }
        SValue_Free(&held[0]);
    }
}

// Only the length of the result is checked, not its content: at most 255 bytes, however large the
// width asked for.
TEST_F(GroupTest, FormatOfHugeWidthsStaysInsideItsArea)
{
    Result r = CallArgs("string_format", {1.5, 1e9, 2});
    EXPECT_LE(r.text.size(), 255u);
    // Both numbers are too large for a signed 32-bit integer, so this also covers their
    // conversion, for the width and for the decimals.
    Result p = CallArgs("string_format", {1.5, 4e9, 3e9});
    EXPECT_LE(p.text.size(), 255u);
}
}  // namespace
