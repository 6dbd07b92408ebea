// The bytecode generator and the format's listing, line numbers and line
// texts.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../Compiler/CompilerTestSupport.h"
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "script/Bytecode/Bytecode.h"

namespace
{
using compilertest::CompilerTest;

// Compiles small programs and compares the generated bytecode, as text, with literal expectations.
// Listing has VM_PrintBuffer print a compiled buffer into a CaptureConsole, which gathers the
// output, and Line and Hex build the rows that output must equal. Ops decodes the same kind of
// buffer itself into a short mnemonic string, so control flow can be checked without offsets or
// variable ids. Other tests read words straight from the buffer or hand the format's helpers small
// arrays built in place.
struct CaptureConsole : tagIConsole
{
    std::string text;
    void OutputV(const char* format, va_list args) override
    {
        // Text of one call beyond 1023 characters is cut here; the rows compared in these tests
        // are far shorter.
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        text += line;
    }
};

// The result borrows the buffer's text table and copies only the pointer and the count, so it may
// be used only while the buffer lives.
SVMTexts TextsOf(const VMBuffer* code)
{
    SVMTexts texts;
    texts.texts = code->m_ppTexts;
    texts.count = code->m_TextCount;
    return texts;
}

// Needs a compiled object whose m_pCode is set, since TextsOf reads through it; a folded
// expression has none. The text table lets push.s show the text behind its index, such as "it" for
// index 0.
std::string Listing(const CCode& code)
{
    CaptureConsole console;
    SVMTexts texts = TextsOf(code.m_pCode);
    VM_PrintBuffer(code.m_pCode, &console, &texts);
    return console.text;
}

// The mnemonics of the generated code, blank separated; branches add
// "->N" with the target's instruction number.
std::string Ops(const std::string& text, bool expression = false)
{
    CCode code(text.c_str(), expression);
    // A failed compile comes back as a string that matches no expected list, so the failing
    // comparison prints the compiler's own message.
    if (!code.Compile("gen"))
        return std::string("compile error: ") + (g_pCompileErrorText ? g_pCompileErrorText : "");
    if (code.m_pCode == nullptr)
        return "";
    // Instructions differ in size, so a first pass collects their byte offsets. The second pass
    // needs the full list because a forward branch may point at an instruction it has not reached
    // yet.
    std::vector<int32_t> starts;
    for (int32_t at = 0; at < code.m_pCode->m_Size; at += VM_InstructionSize(code.m_pCode->m_pData, at))
        starts.push_back(at);
    std::string s;
    for (int32_t at : starts)
    {
        // Copying the word out of the byte buffer avoids any demand on its alignment.
        uint32_t word;
        std::memcpy(&word, code.m_pCode->m_pData + at, 4);
        uint32_t opcode = VM_Opcode(word);
        if (!s.empty())
            s += " ";
        // Bits 0x80 and 0x20 of the opcode tell how many type suffixes follow: push is 0xC0, which
        // leaves 0x80 and prints one type, while pop is 0x41, which leaves 0 and prints two.
        // Branches such as b, 0xB7, leave 0xA0 and print none.
        s += VM_OpcodeName(opcode);
        // This form of popenv carries a marker in bits 16 to 23 instead of a target, so it has to
        // be picked out before the general branch case reads an offset from the word.
        if (opcode == VM_POPENV && ((word >> 16) & 0xFF) == VM_POPENV_LEAVE)
            s += "(leave)";
        else if (VM_IsBranch(opcode))
        {
            // Branch offsets count 4-byte words from the start of the branch itself, so offset -1
            // at byte 8 leads to byte 4.
            int32_t target = at + 4 * VM_BranchOffset(word);
            // Stays -1 when the target falls inside an instruction, and the resulting "->-1"
            // matches no expected list.
            int32_t index = -1;
            for (size_t i = 0; i < starts.size(); ++i)
                if (starts[i] == target)
                    index = static_cast<int32_t>(i);
            // A branch may lead to the end of the code, where no instruction starts. That place
            // gets the number after the last one: the while case has instructions 0 to 5, and its
            // break prints as b->6.
            if (target == code.m_pCode->m_Size)
                index = static_cast<int32_t>(starts.size());
            s += "->" + std::to_string(index);
        }
        else if ((opcode & 0xA0) == 0x80)
            s += VM_TypeSuffix(VM_Type1(word));
        else if ((opcode & 0xA0) == 0)
            s += std::string(VM_TypeSuffix(VM_Type1(word))) + VM_TypeSuffix(VM_Type2(word));
    }
    return s;
}

// Gives the bytes of the word from lowest to highest, as the listing shows them: 0xC00F0005
// becomes 05000fc0.
std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

// The mnemonic starts at column 36 and the operand at column 46. The offset and its separator take
// 11 characters, which leaves 25 for the bytes; the longest instruction used here, push.d with 12
// bytes, needs 24. Longer bytes would be cut by the resize.
std::string Line(int offset, const std::string& bytes, const std::string& mnemonic, const std::string& operand)
{
    char start[16];
    std::snprintf(start, sizeof start, "%08x : ", offset);
    std::string line = start + bytes;
    line.resize(36, ' ');
    line += mnemonic;
    line.resize(46, ' ');
    return line + operand + "\n";
}

TEST_F(CompilerTest, GoldenListings)
{
    CCode code("x = 5", false);
    ASSERT_TRUE(code.Compile("gen"));
    ASSERT_NE(code.m_pCode, nullptr);
    // Variable ids depend on what entered the table earlier, so the id is looked up after the
    // compile and not written as a number.
    uint32_t ref = static_cast<uint32_t>(Code_Variable_Find("x")) | VM_REF_CONSTANT_INSTANCE | VM_REF_NO_INDEX;
    EXPECT_EQ(Listing(code), Line(0, "05000fc0", "push.e", "5") + Line(4, "faff2541" + Hex(ref), "pop.v.i", "$x$"));

    // The size of the constant picks the push. -32768 still fits the 16-bit immediate of push.e,
    // 40000 needs a 4-byte operand (0x9C40, listed as 409c0000), and 3000000000 is beyond a signed
    // 32-bit integer and takes 8 bytes.
    struct SCase
    {
        const char* text;
        std::string first;
    } cases[] = {
        {"x = 40000", Line(0, "000002c0409c0000", "push.i", "40000")},
        {"x = 3000000000", Line(0, "000003c0005ed0b200000000", "push.l", "3000000000")},
        {"x = 0.5", Line(0, "000000c0000000000000e03f", "push.d", "0.500000")},
        {"x = -32768", Line(0, "00800fc0", "push.e", "-32768")},
        {"x = 'it'", Line(0, "000006c000000000", "push.s", "\"it\"")},
    };
    for (const SCase& c : cases)
    {
        CCode constant(c.text, false);
        ASSERT_TRUE(constant.Compile("gen")) << c.text;
        std::string listing = Listing(constant);
        // Only the first row is compared, because the pop after it contains the id of x.
        EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), c.first) << c.text;
    }
}

TEST_F(CompilerTest, GeneratedCodeShapes)
{
    // The call case compiles only if a function of this name with two arguments is known
    // beforehand.
    compilertest::Builtin("test_two", 2);
    struct SCase
    {
        const char* what;
        const char* text;
        // Branch numbers count instructions from 0. In the repeat case the first test skips the
        // loop to 11 when the count is not above 0; continue jumps to 6, where the counter is
        // lowered, and bt->5 runs the body again while it is not 0. Both ways out meet at popz in
        // 11, which removes the counter from the stack.
        const char* ops;
    } cases[] = {
        {"empty program", "", ""},
        {"assignment", "x = 5", "push.e pop.v.i"},
        {"compound assignment converts a boolean", "x += a < 1", "push.v push.v push.e slt.i.v conv.b.i add.i.v pop.v.v"},
        {"indices", "x[i, j] = 1", "push.e push.e push.v conv.v.i push.i mul.i.i push.v conv.v.i add.i.i pop.v.i"},
        {"&& evaluates both sides", "x = a && b", "push.v conv.v.b push.v conv.v.b and.b.b pop.v.b"},
        {"by size", "x = 1 + 2.5 * a", "push.e push.d push.v mul.v.d add.v.i pop.v.v"},
        {"not, bitwise not and minus (two-type words)", "x = !a; y = ~a; z = -a",
         "push.v conv.v.b not.b.d pop.v.b push.v conv.v.i not.i.d pop.v.i push.v neg.v.d pop.v.v"},
        {"call statement", "test_two(1, 'a')", "push.s conv.s.v push.e conv.i.v call.i popz.v"},
        {"if else", "if a x = 1 else x = 2", "push.v conv.v.b bf->6 push.e pop.v.i b->8 push.e pop.v.i"},
        {"while with break and continue", "while a { break; continue }", "push.v conv.v.b bf->6 b->6 b->0 b->0"},
        {"do until: continue re-tests", "do continue until a", "b->1 push.v conv.v.b bf->0"},
        {"for", "for (i = 0; i < 3; i += 1) continue",
         "push.e pop.v.i push.v push.e slt.i.v bf->12 b->7 push.v push.e add.i.v pop.v.v b->2"},
        {"repeat keeps its counter on the stack", "repeat 3 continue",
         "push.e dup.i push.i sle.i.i bt->11 b->6 push.i sub.i.i dup.i conv.i.b bt->5 popz.i"},
        {"with", "with (o) x = 1", "push.v conv.v.i pushenv->5 push.e pop.v.i popenv->3"},
        {"with that breaks leaves through popenv", "with (o) break",
         "push.v conv.v.i pushenv->4 b->6 popenv->3 b->7 popenv(leave)"},
        {"switch: default before a case", "switch k { case 1: x = 1; default: case 2: x = 2; break }",
         "push.v dup.v push.e seq.i.v bt->11 b->13 dup.v push.e seq.i.v bt->13 b->16 "
         "push.e pop.v.i push.e pop.v.i b->16 popz.v"},
        {"switch: last case without statements", "switch k { case 1: }", "push.v dup.v push.e seq.i.v bt->6 b->6 popz.v"},
        {"break and continue outside loops", "break; continue; exit", "exit.i"},
        {"return", "return a", "push.v ret.v"},
        {"instance id beyond the immediate", "x = (200000).y", "push.i push.v pop.v.v"},
        {"object index in the immediate", "x = (3).y", "push.v pop.v.v"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Ops(c.text), c.ops) << c.what;
    EXPECT_EQ(Ops("a + 1", true), "push.v push.e add.i.v");
    // An expression has to leave a variant on the stack. The addition above already yields one,
    // but a comparison yields a boolean and needs the extra conversion.
    EXPECT_EQ(Ops("a < 1", true), "push.v push.e slt.i.v conv.b.v");
    EXPECT_EQ(Ops("2 * 3", true), "");  // a constant has no bytecode
}

TEST_F(CompilerTest, ConstantInstancesInTheReference)
{
    CCode code("x = (100005).y; z = global.w", false);
    ASSERT_TRUE(code.Compile("gen"));
    const uint8_t* b = code.m_pCode->m_pData;
    uint32_t word, ref;
    std::memcpy(&word, b, 4);  // push.v of y on instance id 100005
    std::memcpy(&ref, b + 4, 4);
    // An instance id such as 100005 does not fit the 16-bit immediate, so only the part above
    // 100000 is stored there, and VM_REF_INSTANCE_ID in the reference tells it from object index
    // 5.
    EXPECT_EQ(VM_Immediate(word), 5);
    // The id bits are masked away because the variable's number depends on the order in which
    // names were added.
    EXPECT_EQ(ref & ~VM_REF_ID_MASK, VM_REF_CONSTANT_INSTANCE | VM_REF_INSTANCE_ID | VM_REF_NO_INDEX);
    // The first statement is a push.v and a pop.v.v of 8 bytes each, so the second one starts at
    // byte 16.
    std::memcpy(&word, b + 16, 4);  // push.v of w on global
    std::memcpy(&ref, b + 20, 4);
    EXPECT_EQ(VM_Immediate(word), TARGET_GLOBAL);
    EXPECT_EQ(ref & ~VM_REF_ID_MASK, VM_REF_CONSTANT_INSTANCE | VM_REF_NO_INDEX);
    EXPECT_EQ(code.m_pDebugInfo->m_Size, 0);  // run-time code has no debug records
}

TEST_F(CompilerTest, BranchListingAndImmediates)
{
    // push.e 0xFFFF is -1; a branch with offset 0 targets itself, -1 the word before.
    uint32_t words[] = {0xC00FFFFFu, (VM_B << 24) | 0u, (VM_BT << 24) | 0xFFFFFFu};
    VMBuffer buffer(reinterpret_cast<const uint8_t*>(words), sizeof words, false);
    CaptureConsole console;
    VM_PrintBuffer(&buffer, &console);
    // The printer shows the absolute target and not the stored offset: 4 + 4 * 0 and 8 + 4 * -1
    // both give 0x00000004.
    EXPECT_EQ(console.text, Line(0, "ffff0fc0", "push.e", "-1") + Line(4, "000000b7", "b", "0x00000004") +
                                Line(8, "ffffffb8", "bt", "0x00000004"));
    // Values without an entry still yield a string, so callers like Ops can append the result
    // without a null check.
    EXPECT_STREQ(VM_OpcodeName(1), "unknown");
    EXPECT_STREQ(VM_TypeSuffix(7), "");
    EXPECT_EQ(VM_OperandSize(VM_TYPE_FLOAT), 4);
    EXPECT_EQ(VM_OperandSize(VM_TYPE_IMMEDIATE), 0);
}

TEST_F(CompilerTest, DebugRecordsLinesAndLineTexts)
{
    // Each record pairs a code offset with a source position, in rising order. The lookup takes
    // the last record whose offset is not above the one asked for: 4 lies between 0 and 8 and
    // gives the first record, and 100 gives the last.
    const SVMDebugInfo records[] = {{0, 0}, {8, 5}, {20, 12}};
    VMBuffer debug(reinterpret_cast<const uint8_t*>(records), sizeof records, false);
    EXPECT_EQ(VM_FindDebugInfo(&debug, 4), &records[0]);
    EXPECT_EQ(VM_FindDebugInfo(&debug, 8), &records[1]);
    EXPECT_EQ(VM_FindDebugInfo(&debug, 100), &records[2]);
    EXPECT_EQ(VM_FindDebugInfo(nullptr, 4), nullptr);
    const SVMDebugInfo late[] = {{8, 0}};
    VMBuffer lateDebug(reinterpret_cast<const uint8_t*>(late), sizeof late, false);
    // An offset before the first record belongs to no statement, so there is no record to return.
    EXPECT_EQ(VM_FindDebugInfo(&lateDebug, 4), nullptr);

    const char* plain = "a\nb\nthird\nd";
    SVMDebugInfo third{0, 6};
    EXPECT_EQ(VM_SourceLine(&third, plain), 3);
    EXPECT_EQ(VM_SourceLine(nullptr, plain), -1);
    const char* directed = "a\n#line file 10\nc\nfourth";
    SVMDebugInfo fourth{0, 20};
    char* file = nullptr;
    EXPECT_EQ(VM_SourceLine(&fourth, directed, &file), 11);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "file");
    // The file name is handed over as an allocated copy, and the caller releases it.
    std::free(file);
    // A leading line feed is a line too.
    SVMDebugInfo second{0, 2};
    EXPECT_EQ(VM_SourceLine(&second, "\nab"), 2);

    // Position 4 lies inside "line" with either kind of line end, and the carriage return is not
    // part of the returned text.
    SVMDebugInfo inCrLf{0, 4};
    EXPECT_STREQ(VM_SourceLineText(&inCrLf, "x\r\nline\r\nnext"), "line");
    EXPECT_STREQ(VM_SourceLineText(&inCrLf, "x\nline\nnext"), "line");
    EXPECT_STREQ(VM_SourceLineText(nullptr, "x"), "<unknown source line>");
    // A position beyond the text is taken as belonging to its last line.
    SVMDebugInfo past{0, 99};
    EXPECT_STREQ(VM_SourceLineText(&past, "one\ntwo"), "two");
}

TEST_F(CompilerTest, GeneratedCodeIsReleasedWithItsObject)
{
    Ops("x = 'text'; if (a) y[1] = 'b' + c; switch k { case 'a': z = 1 }");  // names enter the table
    int64_t blocks = MemoryManager::BlocksInUse();
    // Ops destroys its CCode before it returns, so a second run of the same program must leave the
    // block count where it was. The program mixes texts, an index and a switch to cover several
    // kinds of allocation.
    Ops("x = 'text'; if (a) y[1] = 'b' + c; switch k { case 'a': z = 1 }");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
}  // namespace
