// Maths and geometry built-ins called from script code on both engines (the
// VM, which takes a number form where every argument is a real, and the tree
// interpreter, "-oldexec"): from constants, locals, the instance's fields and
// own variables and a script's arguments, their results kept in locals, and
// with texts and values the body reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
std::vector<std::string> OutLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(output))
        if (line.rfind("out: ", 0) == 0 || line.find("Cannot apply sqrt") != std::string::npos ||
            line.find("Error in function arcsin") != std::string::npos ||
            line.find("strings not permitted") != std::string::npos)
            lines.push_back(line);
    return lines;
}

struct SMathCase
{
    const char* code;  // sets r, in a Create event of an instance at (3, 4) with h = 5
    const char* out;   // r as string_format(r, 0, 6) gives it
};

TEST(MathCalls, ResultsAreTheSameOnBothEngines)
{
    const SMathCase cases[] = {
        {"r = point_distance(0, 0, x, y);", "5.000000"},
        {"var a; a = 1; r = point_distance(x, y, a, 0.5);", "4.031129"},
        {"r = point_direction(x, y, h, h);", "333.434937"},
        {"var d; d = point_direction(0, 0, -1, 0); r = d;", "180.000000"},
        {"r = lengthdir_x(10, 120) + lengthdir_y(10, 30) * 1000;", "-5005.000000"},
        {"var a; a = h * 2; r = lengthdir_x(a, x * 30);", "-0.000000"},
        {"r = abs(-0.1) * 1000000000;", "100000001.490116"},
        {"r = sign(-h) + sign(0) * 10 + sign(x) * 100;", "99.000000"},
        {"r = round(2.5) + round(3.5) * 10 + floor(-0.5) * 100 + ceil(-0.5) * 1000;", "-58.000000"},
        {"r = frac(-2.75) + sqr(x) + sqrt(y * y);", "12.250000"},
        {"r = min(h, x) * 100 + max(x, y) * 10 + min(3, 2, 1);", "341.000000"},
        {"r = min3(h, 1, x) + max3(h, 9, x) * 10;", "91.000000"},
        {"r = clamp(h, 0, x) + lerp(0, 10, 0.25) * 10;", "28.000000"},
        {"r = sin(pi) + cos(0) * 10 + tan(0) + arctan2(1, 1);", "10.785398"},
        {"r = arcsin(1) + arccos(1) * 2 + arctan(0);", "1.570796"},
        {"r = degtorad(180) + radtodeg(pi) / 1000;", "3.321593"},
        {"r = power(2, h) + logn(2, 1024) + log2(8) + log10(1000) + ln(1) + exp(0);", "49.000000"},
        {"r = point_distance_3d(0, 0, 0, 1, 2, 2) + dot_product(1, 2, x, y) * 10;", "113.000000"},
        {"r = dot_product_normalised(3, 4, 4, 3) + dot_product_3d(1, 2, 3, 4, 5, 6);", "32.960000"},
        {"r = dot_product_3d_normalised(1, 0, 0, 0, 1, 0);", "0.000000"},
        {"r = scr_far(x, y) + scr_far(-x, h);", "15.481756"},
        {"var i, s; s = 0; for (i = 0; i < 10; i += 1) s += point_distance(0, 0, i, x); r = s;", "57.196234"},
    };
    std::string create = "x = 3; y = 4; h = 5;\n";
    for (const SMathCase& c : cases)
        create += std::string("r = -1; ") + c.code + " show_debug_message(\"out: \" + string_format(r, 0, 6));\n";
    SSourceGame text;
    text.name = "math_calls";
    text.create = create;
    text.step = "game_end();";
    text.scripts = {{"scr_far", "var d; d = point_distance(argument0, argument1, 0, 0); return d + sqrt(d);"}};
    TempDir dir;
    std::string game = dir / "game.win";
    WriteSourceGame(game, text);
    std::vector<std::string> expected;
    for (const SMathCase& c : cases)
        expected.push_back(std::string("out: ") + c.out);
    for (bool tree : {false, true})
    {
        RunResult r = RunSourceGameHeadless(dir, game, tree);
        EXPECT_EQ(r.signal, 0) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(OutLines(r.output), expected) << (tree ? "tree" : "vm");
    }
}

// What a number form declines, and texts, the body reports on both engines.
TEST(MathCalls, ReportsAreTheSameOnBothEngines)
{
    const char* cases[] = {
        "var a; a = -1; r = sqrt(a);",
        "r = arcsin(x);",
        "var t; t = \"a\"; r = min(t, 1);",
        "r = point_distance(\"a\", 0, 3, 4) + abs(\"2\");",
    };
    for (const char* code : cases)
    {
        SCOPED_TRACE(code);
        SSourceGame text;
        text.name = "math_reports";
        text.create = std::string("x = 3; y = 4; r = -1; ") + code + " show_debug_message(\"out: \" + string_format(r, 0, 6));";
        text.step = "game_end();";
        SBothEngines run = RunSourceGameOnBothEngines(text, OutLines);
        EXPECT_FALSE(run.lines[0].empty());
        EXPECT_EQ(run.lines[1], run.lines[0]);
        EXPECT_EQ(run.status[1], run.status[0]);
    }
}
}  // namespace
