// Integer operators, counts, targets and indices taken from reals that a
// 32-bit integer cannot hold (and NaN): the real program on the VM and on the
// tree interpreter ("-oldexec") must give the same, and the decoded fast
// paths and the compiler's folding of constants the same as the general way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
RunResult RunGame(const SSourceGame& game, bool tree)
{
    TempDir dir;
    std::string path = dir / "game.win";
    WriteSourceGame(path, game);
    // No display: a runtime error's message box falls back to the output.
    const char* display = std::getenv("DISPLAY");
    std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    RunResult r = RunSourceGame(dir, path, tree ? std::vector<std::string>{"-oldexec"} : std::vector<std::string>{});
    if (display)
        setenv("DISPLAY", kept.c_str(), 1);
    return r;
}

// The game ends normally on the VM and on the tree interpreter, and its
// "out: " lines are the expected ones on each.
void ExpectLinesOnBothEngines(const SSourceGame& game, const std::vector<std::string>& expected)
{
    for (bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "tree interpreter" : "VM");
        RunResult r = RunGame(game, tree);
        EXPECT_EQ(r.signal, 0) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), expected) << r.output;
    }
}

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

struct SOperatorCase
{
    const char* name;
    const char* expression;  // of {A} and {B}, giving a text
    const char* a;
    const char* b;
    const char* expected;
};

// 3e9 and NaN (ln(-1)) are outside the 32-bit range: they become -2147483648.
const SOperatorCase kOperatorCases[] = {
    {"and", "string({A} & {B})", "3000000000", "255", "0"},
    {"or", "string({A} | {B})", "3000000000", "0", "-2147483648"},
    {"or of NaN", "string({A} | {B})", "ln(-1)", "0", "-2147483648"},
    {"xor", "string({A} ^ {B})", "3000000000", "1", "-2147483647"},
    {"and of a negative", "string({A} & {B})", "-3000000000", "65535", "0"},
    {"complement", "string(~{A})", "3000000000", "0", "2147483647"},
    {"shift left", "string({A} << {B})", "3000000000", "1", "0"},
    {"shift right", "string({A} >> {B})", "3000000000", "1", "-1073741824"},
    {"shift by NaN", "string({A} << {B})", "3", "ln(-1)", "3"},
    {"div", "string({A} div {B})", "3000000000", "2", "-1073741824"},
    {"div by a large divisor", "string({A} div {B})", "7", "5000000000", "0"},
    {"div by NaN", "string({A} div {B})", "5", "ln(-1)", "0"},
    {"div of NaN", "string({A} div {B})", "ln(-1)", "3", "-715827882"},
    {"div of 0 by -1", "string_format({A} div {B}, 0, 1)", "0", "-1", "0.0"},
    {"div of 0 by -1.5", "string_format({A} div {B}, 0, 1)", "0", "-1.5", "0.0"},
    {"div of -0.5 by 3", "string_format({A} div {B}, 0, 1)", "-0.5", "3", "0.0"},
    {"mod of a large number", "string({A} mod {B})", "100000000000000000", "3", "1"},
    // An opaque red pixel as draw_getpixel_ext gives it (0xFF0000FF).
    {"colour bytes", "string({A} & 255) + \",\" + string(({A} >> 8) & 255) + \",\" + string(({A} >> 24) & 255)",
     "4278190335", "0", "0,0,128"},
    {"floor", "string(floor({A}))", "3000000000", "0", "-2147483648"},
    {"round", "string(round({A}))", "-3000000000.5", "0", "-2147483648"},
};

// Each case four ways: two locals (the general path), two of the
// instance's own variables, a local and a constant (the decoded forms with
// a constant), and two constants (folded by the compiler).
TEST(IntegerResults, OperatorsOnRealsOutsideThe32BitRangeAgreeEverywhere)
{
    SSourceGame game;
    game.name = "integer_results";
    game.step = "game_end();";
    std::vector<std::string> expected;
    for (const SOperatorCase& c : kOperatorCases)
    {
        std::string e = c.expression;
        std::string locals = Replace(Replace(e, "{A}", "a"), "{B}", "b");
        std::string own = Replace(Replace(e, "{A}", "sa"), "{B}", "sb");
        std::string constant = Replace(Replace(e, "{A}", "a"), "{B}", std::string("(") + c.b + ")");
        std::string folded = Replace(Replace(e, "{A}", std::string("(") + c.a + ")"), "{B}", std::string("(") + c.b + ")");
        game.create += std::string("var a, b; a = ") + c.a + "; b = " + c.b + "; sa = a; sb = b;\n" +
                       "show_debug_message(\"out: " + c.name + " \" + " + locals + " + \" \" + " + own + " + \" \" + " +
                       constant + " + \" \" + " + folded + ");\n";
        expected.push_back(std::string("out: ") + c.name + " " + c.expected + " " + c.expected + " " + c.expected + " " +
                           c.expected);
    }
    ExpectLinesOnBothEngines(game, expected);
}

struct SStatementCase
{
    const char* name;
    const char* code;  // leaves its result in the local r
    const char* expected;
};

const SStatementCase kStatementCases[] = {
    {"repeat 3e9 times", "var h; h = 3000000000; r = 0; repeat (h) r += 1;", "0"},
    {"repeat NaN times", "var h; h = ln(-1); r = 0; repeat (h) r += 1;", "0"},
    {"repeat an own 3e9 times", "hs = 3000000000; r = 0; repeat (hs) r += 1;", "0"},
    {"with NaN", "var h; h = ln(-1); r = 0; with (h) other.r += 1;", "0"},
    {"with 3e9", "var h; h = 3000000000; r = 0; with (h) other.r += 1;", "0"},
    {"random line",
     "var seed; seed = 1; r = \"\"; repeat (3) { seed = (seed * 1103515245 + 12345) & $7FFFFFFF; "
     "r += string(seed) + \" \"; }",
     "1103527590 0 12345 "},
    {"div in a loop", "var i, t; r = \"\"; for (i = 0; i < 2; i += 1) { t = 0; r += string_format(t div -1, 0, 1); }",
     "0.00.0"},
};

TEST(IntegerResults, CountsTargetsAndLoopsTakeTheSameIntegerOnBothEngines)
{
    SSourceGame game;
    game.name = "integer_statements";
    game.step = "game_end();";
    std::vector<std::string> expected;
    for (const SStatementCase& c : kStatementCases)
    {
        game.create += std::string(c.code) + " show_debug_message(\"out: " + c.name + " \" + string(r));\n";
        expected.push_back(std::string("out: ") + c.name + " " + c.expected);
    }
    ExpectLinesOnBothEngines(game, expected);
}

struct SCompoundCase
{
    const char* name;
    const char* r;      // the real on the left
    const char* op;     // |=, &= or ^=
    const char* value;  // on the right
    const char* vm;     // the VM: whole parts, truncated toward zero
    const char* tree;   // the tree interpreter: nearest integers, halves to even
};

const SCompoundCase kCompoundCases[] = {
    {"xor of a fraction", "2.7", "^=", "1", "3", "2"},
    {"or of a half", "3.5", "|=", "0", "3", "4"},
    {"or of a negative half", "-2.5", "|=", "0", "-2", "-2"},
    {"and of a negative", "-3.5", "&=", "255", "253", "252"},
    {"xor of two fractions", "5.9", "^=", "1.9", "4", "4"},
    {"and of an even half", "2.5", "&=", "3", "2", "2"},
    {"xor of a small fraction", "-0.4", "^=", "6", "6", "6"},
};

// A compound bitwise assignment of a real takes each engine's own integer of
// it, the same through a local (with a constant and with a local on the
// right), the instance's own variable, and the operator written out.
TEST(IntegerResults, CompoundBitOpsOfRealsTakeEachEnginesInteger)
{
    for (bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "tree interpreter" : "VM");
        SSourceGame game;
        game.name = "integer_compound";
        game.step = "game_end();";
        std::vector<std::string> expected;
        for (const SCompoundCase& c : kCompoundCases)
        {
            std::string op = c.op, plain = op.substr(0, 1);
            game.create += std::string("var r, s, v; v = ") + c.value + "; r = " + c.r + "; r " + op + " " + c.value +
                           "; s = " + c.r + "; s " + op + " v; sr = " + c.r + "; sr " + op + " v; v = " + c.r +
                           "; v = v " + plain + " " + c.value + ";\n" + "show_debug_message(\"out: " + c.name +
                           " \" + string(r) + \" \" + string(s) + \" \" + string(sr) + \" \" + string(v));\n";
            std::string e = tree ? c.tree : c.vm;
            expected.push_back(std::string("out: ") + c.name + " " + e + " " + e + " " + e + " " + e);
        }
        RunResult r = RunGame(game, tree);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), expected) << r.output;
    }
}

struct SIndexCase
{
    const char* name;
    const char* code;
};

// An index below 0 (-1 too, which is no element) is an error on both
// engines, each in its own words: the game ends there and nothing after the
// index runs.
const SIndexCase kNegativeIndexCases[] = {
    {"store at -1 of a local", "var a; a[0] = 7; a[-1] = 0;"},
    {"store at -1 of an own array", "a[0] = 7; a[-1] = 0;"},
    {"store at -1 through self", "a[0] = 7; self.a[-1] = 0;"},
    {"store at -1 of a global", "global.a[0] = 7; global.a[-1] = 0;"},
    {"store at NaN", "var a, n; n = ln(-1); a[0] = 7; a[n] = 0;"},
    {"read at -1", "var a, r; a[0] = 7; r = a[-1];"},
    {"read at -3000000000", "var a, r; a[0] = 7; r = a[-3000000000];"},
};

TEST(IntegerResults, NegativeArrayIndexIsAnErrorOnBothEngines)
{
    for (const SIndexCase& c : kNegativeIndexCases)
    {
        SSourceGame game;
        game.name = "negative_index";
        game.create = std::string(c.code) + " show_debug_message(\"out: no error\");";
        game.step = "show_debug_message(\"out: step\"); game_end();";
        for (bool tree : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (tree ? " (tree interpreter)" : " (VM)"));
            RunResult r = RunGame(game, tree);
            EXPECT_EQ(r.signal, 0) << r.output;
            EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{}) << r.output;
            EXPECT_NE(r.output.find(tree ? "Negative array index" : "Array index must be +'ve"), std::string::npos)
                << r.output;
        }
    }
}
}  // namespace
