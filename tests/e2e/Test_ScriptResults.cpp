// Results of script code that only the real program shows as a whole: the
// compiler's constants, the comparison epsilon, number texts, instance ids
// and the nesting budget, each run on the VM and on the tree interpreter
// ("-oldexec"), which must agree.
#include <functional>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// The game's own name, and a step that ends the game unless a test says otherwise.
struct SGameText : SSourceGame
{
    SGameText()
    {
        name = "script_results";
        step = "game_end();";
    }
};

std::string WriteGame(const TempDir& dir, const SGameText& text)
{
    std::string path = dir / "game.win";
    WriteSourceGame(path, text);
    return path;
}

RunResult RunTessary(const TempDir& dir, const std::string& game, bool tree)
{
    return RunSourceGameHeadless(dir, game, tree);
}

// Runs the game on the VM, then on the tree interpreter; neither may die of
// a signal, and check looks at what each run printed.
void RunOnBothEngines(const SGameText& text, const std::function<void(const RunResult&, bool tree)>& check)
{
    TempDir dir;
    std::string game = WriteGame(dir, text);
    for (bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "tree interpreter" : "VM");
        RunResult r = RunTessary(dir, game, tree);
        EXPECT_EQ(r.signal, 0) << r.output;
        check(r, tree);
    }
}

// Runs the game on both engines; each must end cleanly and print the
// expected "out: " lines.
void ExpectOnBothEngines(const SGameText& text, const std::vector<std::string>& expected)
{
    RunOnBothEngines(text, [&](const RunResult& r, bool) {
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), expected) << r.output;
    });
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each line is printed from constants (which the compiler may fold) and
// again from variables (which only the engine computes).
TEST(ScriptResults, EpsilonSetByTheGameDecidesComparisonsOnBothEngines)
{
    SGameText text;
    text.create =
        "var one, a, b, c; one = 1; a = 0.1; b = 0.2; c = 0.3;\n"
        "show_debug_message(\"out: start \" + string(1 == 1.3) + string(one == 1.3) + string(0.1 + 0.2 == 0.3) + "
        "string(a + b == c) + string(1 == 1.000001));\n"
        "math_set_epsilon(0.5);\n"
        "show_debug_message(\"out: 0.5 \" + string(1 == 1.3) + string(one == 1.3) + string(one != 1.3) + "
        "string(1 < 1.3) + string(one >= 1.3) + string(one == 1.5) + string(one != 1.5));\n"
        "math_set_epsilon(0);\n"
        "show_debug_message(\"out: 0 \" + string(0.1 + 0.2 == 0.3) + string(a + b == c) + string(a + b > c) + "
        "string(one == 1) + string(1 == 1));\n";
    ExpectOnBothEngines(text, {"out: start 00111", "out: 0.5 1100100", "out: 0 00100"});
}

// Constants become the real nearest to their text; real() reads only a
// decimal number; a constant -0 keeps its sign.
TEST(ScriptResults, NumberTextsReadAndPrintTheSameOnBothEngines)
{
    SGameText text;
    text.create =
        "var t; t = 0.3;\n"
        "show_debug_message(\"out: \" + string(0.1 + 0.2 - 0.3) + \" \" + string(0.1 + 0.2 - t) + \" \" + "
        "string(t * 10 == 3));\n"
        "show_debug_message(\"out: \" + string_format(330.0859375, 0, 6) + \" \" + "
        "string_format(-1890.1678125, 0, 6) + \" \" + string_format(2.675, 0, 2));\n"
        "show_debug_message(\"out: \" + string(real(\"0x1A\")) + \" \" + string(real(\"inf\")) + \" \" + "
        "string(real(\"nan\")) + \" \" + string(real(\" -1.5e2x \")) + \" \" + string(real(\"7e\")) + \" \" + "
        "string(real(\".5\")) + \" \" + string(real(\"+-3\")));\n"
        "var z; z = -0;\n"
        "show_debug_message(\"out: \" + string_format(-0, 0, 1) + \" \" + string_format(z, 0, 1) + \" \" + "
        "string_format(0, 0, 1) + \" \" + string(arctan2(z, -1)));\n";
    ExpectOnBothEngines(text, {"out: 0.00 0.00 1", "out: 330.085938 -1890.167813 2.67",
                               "out: 0 0 0 -150 7 0.50 0", "out: -0.0 -0.0 0.0 -3.14"});
}

// The container's last instance id lies below the room's instance: new
// instances pass over the id it holds, and that id still reaches it.
TEST(ScriptResults, InstanceCreateSkipsAnIdThatALiveInstanceHolds)
{
    SGameText text;
    text.lastInstanceId = 100000;
    text.instanceId = 100002;
    text.create =
        "if (id != 100002) exit;\n"
        "tag = \"room\";\n"
        "var a, b, c; a = instance_create(0, 0, obj_main); b = instance_create(0, 0, obj_main); "
        "c = instance_create(0, 0, obj_main);\n"
        "a.tag = \"a\"; b.tag = \"b\"; c.tag = \"c\";\n"
        "show_debug_message(\"out: \" + string(a) + \" \" + string(b) + \" \" + string(c) + \" \" + "
        "string(instance_number(obj_main)));\n"
        "var n; n = \"\"; with (100002) n = tag; show_debug_message(\"out: \" + n + \" \" + (100003).tag);\n";
    text.step = "if (id == 100002) game_end();";
    ExpectOnBothEngines(text, {"out: 100001 100003 100004 4", "out: room b"});
}

// Both engines nest the same number of script calls; one more ends the
// event with the same report.
TEST(ScriptResults, NestedScriptCallsHaveTheSameBudgetOnBothEngines)
{
    SGameText text;
    text.scripts = {{"s_deep", "if (argument0 <= 0) return 0; return 1 + s_deep(argument0 - 1)"}};
    text.create =
        "show_debug_message(\"out: \" + string(s_deep(49999)));\n"
        "show_debug_message(\"out: \" + string(s_deep(50000)));\n"
        "show_debug_message(\"out: not reached\");\n";
    text.step = "show_debug_message(\"out: step\"); game_end();";
    RunOnBothEngines(text, [](const RunResult& r, bool) {
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), (std::vector<std::string>{"out: 49999", "out: step"}))
            << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "Script.s_deep"), std::vector<std::string>{"Script.s_deep"}) << r.output;
        EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    });
}

// Other instances' variables through their ids (held in locals, in an
// array, or as an object index, all, self or other) and with blocks: a
// destroyed instance is read by neither engine and written by neither, a
// deactivated one is still reached through its id but skipped by a with
// over its object; a store through an object index goes to each of its
// instances.
TEST(ScriptResults, VariablesThroughIdsAndWithBlocksAgreeOnBothEngines)
{
    SGameText text;
    text.plainObjects = {"obj_thing"};
    text.create =
        "var a, b, c, d, o, s, r, ids, i;\n"
        "for (i = 0; i < 4; i += 1) { ids[i] = instance_create(i * 10, 0, obj_thing); ids[i].hp = i + 1; }\n"
        "a = ids[0]; b = ids[1]; c = ids[2]; d = ids[3];\n"
        "o = a; o.hp += 10; o.x += 2; o.hp -= 1; o.hp *= 2; r = o.hp + o.x + o.nothere;\n"
        "show_debug_message(\"out: \" + string(a.hp) + \" \" + string(a.x) + \" \" + string(r));\n"
        "with (c) instance_destroy(); instance_deactivate_object(d);\n"
        "o = d; o.hp += 1; o.x = 7; o = c; o.hp = 9; o.x = 9;\n"
        "s = 0; with (obj_thing) { hp += 100; s += hp; }\n"
        "show_debug_message(\"out: \" + string(s) + \" \" + string(d.hp) + \" \" + string(d.x) + \" \" + "
        "string(instance_number(obj_thing)));\n"
        "o = obj_thing; r = o.hp; o.hp += 1; o = all; o.w = 3; r += w;\n"
        "o = self; o.w += 1; o = other; o.w *= 2;\n"
        "show_debug_message(\"out: \" + string(r) + \" \" + string(a.hp) + \" \" + string(b.hp) + \" \" + "
        "string(a.w) + \" \" + string(w) + \" \" + string(d.w));\n";
    text.step = "game_end();";
    ExpectOnBothEngines(text, {"out: 20 2 22", "out: 222 5 7 2", "out: 123 121 121 3 8 0"});
}

// An instance activated again during a pass is back in its object's lists
// only when the pass ends; a with over its object in that pass visits it
// already on the VM, once, and the next pass on both engines (the tree
// interpreter walks the object's lists alone).
TEST(ScriptResults, WithOverAnObjectVisitsAnInstanceActivatedInThatPass)
{
    SGameText text;
    text.plainObjects = {"obj_thing"};
    text.create =
        "global.a = instance_create(5, 0, obj_thing); global.b = instance_create(7, 0, obj_thing);"
        "instance_deactivate_object(global.a); global.t = 0;";
    text.step =
        "global.t += 1; var n, s; n = 0; s = 0;"
        "if (global.t == 2) instance_activate_object(obj_thing);"
        "with (obj_thing) { n += 1; s += x; }"
        "show_debug_message(\"out: \" + string(global.t) + \" \" + string(n) + \" \" + string(s));"
        "if (global.t == 3) game_end();";
    RunOnBothEngines(text, [](const RunResult& r, bool tree) {
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "),
                  (std::vector<std::string>{"out: 1 1 7", tree ? "out: 2 1 7" : "out: 2 2 12", "out: 3 2 12"}))
            << r.output;
    });
}

// Reading a variable through the id of a destroyed instance, or of no
// instance, ends the game with each engine's report, which names the
// variable. Through noone the VM reads 0 and stores nothing, where the
// tree interpreter reports either.
TEST(ScriptResults, ReadThroughADestroyedOrMissingIdEndsWithAReport)
{
    const std::vector<std::string> reads = {"var o; o = instance_create(0, 0, obj_thing); o.hp = 1; "
                                            "with (o) instance_destroy(); o.hp += 1;",
                                            "var o; o = 123456; t = o.hp;"};
    for (const std::string& read : reads)
    {
        SCOPED_TRACE(read);
        SGameText text;
        text.plainObjects = {"obj_thing"};
        text.create = read + " show_debug_message(\"out: not reached\");";
        RunOnBothEngines(text, [](const RunResult& r, bool tree) {
            EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{}) << r.output;
            EXPECT_NE(r.output.find(tree ? "Unknown variable hp" : "Variable Get"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("hp"), std::string::npos) << r.output;
        });
    }
    for (const char* noone : {"t = o.hp;", "o.hp += 1;"})
    {
        SCOPED_TRACE(noone);
        SGameText text;
        text.create = std::string("var o; o = noone; ") + noone + " show_debug_message(\"out: \" + string(o.hp));";
        RunOnBothEngines(text, [](const RunResult& r, bool tree) {
            if (tree)
                EXPECT_NE(r.output.find("Unknown variable hp"), std::string::npos) << r.output;
            else
                EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{"out: 0"}) << r.output;
        });
    }
}

TEST(ScriptResults, FailedCompileAtStartIsReportedOnce)
{
    SGameText text;
    text.scripts = {{"s_broken", "return 1 +"}};
    text.create = "s_broken();";
    TempDir dir;
    std::string game = WriteGame(dir, text);
    RunResult r = RunTessary(dir, game, false);
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(Occurrences(r.output, "Failed to compile the scripts."), 1u) << r.output;
}

// An exit in a Step event ends that instance's run only: the walk goes on
// with every other instance, and what follows the exit does not run.
TEST(ScriptResults, ExitInAStepEventEndsOnlyThatInstancesRun)
{
    SGameText text;
    text.create = "n = 0; if (id == 100001) { global.runs = 0; repeat (5) instance_create(0, 0, object_index); }";
    text.step =
        "if (id == 100001 && n == 4) { show_debug_message(\"out: \" + string(global.runs)); game_end(); exit; }"
        "n += 1; if (n mod 2 == 0) exit; global.runs += 1;";
    ExpectOnBothEngines(text, {"out: 12"});
}

// A Step event's locals start unset for every instance of the pass: what
// one instance wrote is gone for the next, whose read of it is the error
// of a local never written. Code that calls nothing and code that does.
TEST(ScriptResults, StepLocalsStartUnsetForEachInstance)
{
    const std::vector<std::string> reads = {"t = a;", "show_debug_message(\"out: read \" + string(a));"};
    for (const std::string& read : reads)
    {
        SCOPED_TRACE(read);
        SGameText text;
        text.create = "t = 0; if (id == 100001) repeat (2) instance_create(0, 0, object_index);";
        text.step = "var a; if (id != 100003) a = 7; else " + read + " t = 1;";
        RunOnBothEngines(text, [](const RunResult& r, bool tree) {
            EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{}) << r.output;
            // Each engine words the error its own way.
            EXPECT_NE(r.output.find(tree ? "Unknown variable a" : "Variable Get"), std::string::npos) << r.output;
        });
    }
}

// Locals holding texts, made anew by each instance of a pass, each seen as
// that instance wrote it.
TEST(ScriptResults, StepLocalTextsAreEachInstancesOwn)
{
    SGameText text;
    text.create = "n = 0; if (id == 100001) repeat (2) instance_create(0, 0, object_index);";
    text.step =
        "var s, u; n += 1; if (id != 100002) s = \"i\" + string(id); else s = id; u = s;"
        "show_debug_message(\"out: \" + string(n) + \" \" + string(u));"
        "if (n == 2 && id == 100003) game_end();";
    ExpectOnBothEngines(text, {"out: 1 i100001", "out: 1 100002", "out: 1 i100003", "out: 2 i100001",
                               "out: 2 100002", "out: 2 i100003"});
}

// Instances of one object that made their own variables in different
// orders, some past the first eight, each read and write their own.
TEST(ScriptResults, OwnVariablesMadeInDifferentOrdersStayEachInstancesOwn)
{
    SGameText text;
    text.create =
        "n = 0; if (id == 100001) repeat (3) instance_create(0, 0, object_index);"
        "if (id mod 2 == 0) { f0 = 0; f1 = 0; f2 = 0; f3 = 0; f4 = 0; f5 = 0; f6 = 0; f7 = 0; f8 = 0; f9 = 0; q = 0; }"
        "p = id; q = id * 2;";
    text.step =
        "n += 1; p += 1; q += p; show_debug_message(\"out: \" + string(id) + \" \" + string(p) + \" \" + string(q));"
        "if (n == 2 && id == 100004) game_end();";
    ExpectOnBothEngines(text, {"out: 100001 100002 300004", "out: 100002 100003 300007", "out: 100003 100004 300010",
                               "out: 100004 100005 300013", "out: 100001 100003 400007", "out: 100002 100004 400011",
                               "out: 100003 100005 400015", "out: 100004 100006 400019"});
}

// Texts walked character by character, up, down and by jumps, long and
// short, ASCII and of characters of two and three bytes, with positions
// below 1 and past the end and counts of 0 or less.
TEST(ScriptResults, TextWalksGiveTheSameCharactersOnBothEngines)
{
    SGameText text;
    text.create =
        "var s, i, L, r, t, n;\n"
        "s = \"\"; for (i = 0; i < 100; i += 1) s += chr(97 + i mod 26) + chr(233) + chr(8364);\n"
        "L = string_length(s);\n"
        "r = \"\"; for (i = L + 1; i >= 0; i -= 1) r += string_char_at(s, i);\n"
        "t = \"\"; for (i = 99; i >= 0; i -= 1) t += chr(8364) + chr(233) + chr(97 + i mod 26);\n"
        "show_debug_message(\"out: \" + string(L) + \" \" + string(string_byte_length(s)) + \" \" + "
        "string(r == t + \"a\"));\n"
        "n = 0; for (i = L; i >= 1; i -= 1) n += ord(string_char_at(s, i));\n"
        "show_debug_message(\"out: \" + string(n));\n"
        "show_debug_message(\"out: [\" + string_char_at(s, 0) + \"][\" + string_char_at(s, L + 1) + \"][\" + "
        "string_copy(s, 299, 5) + \"][\" + string_copy(s, -3, 2) + \"][\" + string_copy(s, 10, 0) + \"][\" + "
        "string_copy(s, 10, -4) + \"][\" + string_copy(s, 301, 1) + \"]\");\n"
        "show_debug_message(\"out: [\" + string_delete(s, 4, 294) + \"][\" + "
        "string(string_length(string_delete(s, 0, 3))) + \" \" + string(string_length(string_delete(s, 301, 1))) + "
        "\" \" + string(string_length(string_delete(s, 299, -1))) + \" \" + "
        "string(string_length(string_delete(s, 300, 1))) + \"]\");\n"
        "show_debug_message(\"out: \" + string(string_pos(\"v\" + chr(233), s)) + \" \" + "
        "string(string_pos(chr(8364) + \"b\", s)) + \" \" + string(string_pos(\"\", s)) + \" \" + "
        "string(string_pos(\"x\", \"\")) + \" \" + string(string_pos(chr(8364) + chr(8364), s)));\n"
        "s = \"\"; for (i = 0; i < 400; i += 1) s += chr(48 + i mod 10);\n"
        "n = 0; for (i = string_length(s); i >= 1; i -= 3) n += real(string_char_at(s, i));\n"
        "show_debug_message(\"out: \" + string(n) + \" [\" + string_char_at(\"\", 1) + \"][\" + "
        "string_copy(\"\", 1, 1) + \"][\" + string_delete(\"\", 1, 1) + \"] \" + string(string_length(\"\")) + "
        "\" \" + string(ord(\"\")));\n";
    ExpectOnBothEngines(text, {"out: 300 600 1", "out: 870606",
                               "out: [a][][\xC3\xA9\xE2\x82\xAC][a\xC3\xA9][][][]",
                               "out: [a\xC3\xA9\xE2\x82\xAC" "v\xC3\xA9\xE2\x82\xAC][300 300 300 299]",
                               "out: 64 3 0 0 0", "out: 603 [][][] 0 0"});
}

// Arrays held in own variables and globals: elements read and written,
// a copy sharing its array until it writes (its owner writing in place),
// growth past a row, texts, an array variable set to a number; each
// instance of a pass its own. A read past the end is each engine's error.
TEST(ScriptResults, OwnAndGlobalArraysReadAndWriteTheSameOnBothEngines)
{
    SGameText text;
    text.create =
        "n = 0; if (id == 100001) repeat (2) instance_create(0, 0, object_index);\n"
        "if (id != 100001) exit;\n"
        "var i, j, s, l; i = 1; j = 2;\n"
        "a[0] = 1; a[i] = 2; a[i] += 5; b = a; b[i] = 9; a[0] = 4; c = a; a[0] = 8;\n"
        "show_debug_message(\"out: \" + string(a[0]) + \" \" + string(a[i]) + \" \" + string(b[0]) + \" \" + "
        "string(b[i]) + \" \" + string(c[0]));\n"
        "self.q[j] = 3; q[j] *= 2; global.g[i, j] = 2; global.g[i, j] += 1;\n"
        "globalvar gv; gv[j] = 1; gv[i + j] = gv[j] + 1; self.gv[0] = 5;\n"
        "l[i + j] = 7; l[j - i] = l[i + j] * 2; a[l[1] - 14] = \"x\"; a[0] = a[0] + \"y\";\n"
        "for (s = 0; s < 5; s += 2) big[s, s] = s;\n"
        "show_debug_message(\"out: \" + string(q[2]) + \" \" + string(global.g[i, j]) + \" \" + string(gv[i + j]) + "
        "\" \" + string(self.gv[0]) + \" \" + string(l[1]) + \" \" + a[0] + \" \" + string(big[4, 4]) + \" \" + "
        "string(big[4, 1]));\n"
        "a = 5; a += 1; show_debug_message(\"out: \" + string(a));\n";
    text.step =
        "h[n] = id + n; n += 1;"
        "if (n == 2) show_debug_message(\"out: \" + string(id) + \" \" + string(h[0] + h[n - 1]));"
        "if (n == 2 && id == 100003) game_end();";
    ExpectOnBothEngines(text, {"out: 8 7 1 9 8", "out: 6 3 2 5 14 xy 4 0", "out: 6", "out: 100001 200003",
                               "out: 100002 200005", "out: 100003 200007"});

    SGameText past;
    past.create = "a[0] = 1; var i; i = 3; show_debug_message(\"out: \" + string(a[i]));";
    RunOnBothEngines(past, [](const RunResult& r, bool tree) {
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{}) << r.output;
        EXPECT_NE(r.output.find(tree ? "Unknown variable a or array index out of bounds"
                                   : "Push :: Execution Error - Variable Index [0,3] out of range [1,1]"),
                  std::string::npos)
            << r.output;
    });
}

// The motion pass is left out while every instance stays at rest; each way
// a script gives an instance motion after still steps moves it in that same
// step, as a pass over all instances would.
TEST(ScriptResults, MotionGivenAfterStillStepsMovesInThatStep)
{
    const std::vector<std::pair<std::string, std::string>> ways = {
        {"hspeed", "hspeed = 2;"},
        {"vspeed", "vspeed = 2;"},
        {"speed", "speed = 2;"},
        {"gravity", "gravity = 1;"},
        {"motion_add", "motion_add(0, 2);"},
        {"motion_set", "motion_set(0, 2);"},
        {"action_set_gravity", "action_set_gravity(270, 1);"},
        {"gravity through an id", "var me; me = id; me.gravity = 1;"},
        {"gravity in with", "with (self) gravity = 1;"},
        {"path_start", "path_start(global.p, 2, 0, false);"},
    };
    SGameText text;
    text.create =
        "t = 0; k = 0; sx = 0; sy = 0; x = 10; y = 10;"
        "global.p = path_add(); path_add_point(global.p, 0, 0, 100); path_add_point(global.p, 40, 0, 100);";
    std::string cases;
    std::vector<std::string> expected;
    for (size_t k = 0; k < ways.size(); ++k)
    {
        cases += "case " + std::to_string(k) + ": " + ways[k].second + " break;\n";
        const bool down = ways[k].first.find("gravity") != std::string::npos || ways[k].first == "vspeed";
        const int moved = ways[k].first.find("gravity") != std::string::npos ? 1 : 2;
        expected.push_back("out: " + std::to_string(k) + " " + std::to_string(down ? 0 : moved) + " " +
                           std::to_string(down ? moved : 0) + " (" + ways[k].first + ")");
    }
    // Two still steps, then the way given in the step's event; the next step
    // prints how far the motion pass of that step moved the instance and
    // stops it.
    std::string names;
    for (size_t k = 0; k < ways.size(); ++k)
        names += "case " + std::to_string(k) + ": name = \"" + ways[k].first + "\"; break;\n";
    text.step = "var name; name = \"\"; switch (k) {\n" + names + "}\n" +
                "t += 1;\n"
                "if (t == 3) { sx = x; sy = y; switch (k) {\n" + cases + "} }\n"
                "if (t == 4) { show_debug_message(\"out: \" + string(k) + \" \" + string(x - sx) + \" \" + "
                "string(y - sy) + \" (\" + name + \")\");"
                 " path_end(); speed = 0; gravity = 0; direction = 0; x = 10; y = 10; }\n"
                "if (t == 6) { t = 0; k += 1; if (k == " + std::to_string(ways.size()) + ") game_end(); }";
    ExpectOnBothEngines(text, expected);
}
// A switch of many integer cases, dense or spread out, with a repeated case
// and a default among them: values on the cases, between them and outside
// 32 bits. (Reals within the epsilon of a case are left out: the tree
// interpreter matches cases exactly, the VM as == compares.)
TEST(ScriptResults, SwitchesOfManyCasesGoTheSameWayOnBothEngines)
{
    std::string dense, sparse;
    for (int k = 0; k < 20; ++k)
    {
        dense += "case " + std::to_string(k) + ": r += \"" + std::to_string(k) + ",\"; break; ";
        sparse += "case " + std::to_string(k * 1000 - 9000) + ": r += \"s" + std::to_string(k) + ",\"; break; ";
    }
    dense = "case 4: r += \"four,\"; " + dense + "case 4: r += \"again,\"; break; default: r += \"d,\"; break; case 21: r += \"never,\";";
    sparse += "case 2147483647: r += \"max,\"; break; case -2147483648: r += \"min,\"; break;";
    SGameText text;
    text.create =
        "var v, n, i, k, r; n = 0;\n"
        "v[n] = -1; n += 1; v[n] = 4; n += 1; v[n] = 19; n += 1; v[n] = 21; n += 1; v[n] = 2.5; n += 1;\n"
        "v[n] = 2.6; n += 1; v[n] = -0.3; n += 1; v[n] = -8000; n += 1; v[n] = 2147483647; n += 1;\n"
        "v[n] = -2147483648; n += 1; v[n] = 10000000000; n += 1; v[n] = -2147483649; n += 1;\n"
        "r = \"|\"; for (i = 0; i < n; i += 1) { k = v[i]; switch (k) { " + dense + " } }\n"
        "show_debug_message(\"out: \" + r);\n"
        "r = \"|\"; for (i = 0; i < n; i += 1) switch (v[i]) { " + sparse + " }\n"
        "show_debug_message(\"out: \" + r);\n";
    ExpectOnBothEngines(text, {"out: |d,four,0,19,d,d,d,d,d,d,d,d,d,", "out: |s1,max,min,"});
}
}  // namespace

// A text copied from one holder to another, then written on one side: the
// other keeps what it had, whichever holder writes, keeps or goes away first.
TEST(ScriptResults, CopiedTextsStayEachHoldersOwn)
{
    struct SCase
    {
        const char* name;
        const char* create;
        const char* step;  // empty: the game ends
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"joined onto either copy",
         "var s, t; s = \"ab\" + string(1); t = s; t += \"c\"; s += \"d\"; t = t + s;\n"
         "show_debug_message(\"out: \" + s + \" \" + t);",
         "", {"out: ab1d ab1cab1d"}},
        {"an element set, joined onto and read into a local",
         "var a, b, i; i = 0; a[0] = \"x\" + string(1); b = a[i]; a[i] += \"y\"; b += \"!\"; a[1] = b; b = \"q\";\n"
         "a[2] = a[0]; a[0] = 5;\n"
         "show_debug_message(\"out: \" + string(a[0]) + \" \" + a[1] + \" \" + a[2] + \" \" + b);",
         "", {"out: 5 x1! x1y q"}},
        {"sorted in an array, moved to and from locals and own elements, and joined onto",
         "var a, i, j, t, s; for (i = 0; i < 12; i += 1) a[i] = \"k\" + string((i * 5) mod 12);\n"
         "for (i = 1; i < 12; i += 1) { t = a[i]; j = i - 1; while (j >= 0) { if (a[j] <= t) break; a[j + 1] = a[j];"
         " j -= 1; } a[j + 1] = t; }\n"
         "t += \"!\"; s = a[0]; s += a[11]; own[0] = s; own[1] = own[0]; own[0] += \"?\";\n"
         "show_debug_message(\"out: \" + a[0] + \" \" + a[1] + \" \" + a[11] + \" \" + t + \" \" + s + \" \" + own[0] +"
         " \" \" + own[1]);",
         "", {"out: k0 k1 k9 k7! k0k9 k0k9? k0k9"}},
        {"a map's value and key replaced and the map destroyed",
         "var m, v, w; m = ds_map_create(); v = \"val\" + string(1); ds_map_add(m, \"k\", v); ds_map_add(m, v, 2);\n"
         "w = ds_map_find_value(m, \"k\"); ds_map_replace(m, \"k\", \"new\"); v += \"2\"; w += \"3\";\n"
         "show_debug_message(\"out: \" + ds_map_find_value(m, \"k\") + \" \" + v + \" \" + w + \" \" +"
         " string(ds_map_find_value(m, \"val1\")));\n"
         "ds_map_replace(m, \"k\", w); w = ds_map_find_value(m, \"k\"); ds_map_destroy(m);\n"
         "show_debug_message(\"out: \" + w);",
         "", {"out: new val12 val13 2", "out: val13"}},
        {"kept by a list, written out and read back",
         "var l, s, t, u; s = \"abc\" + string(1); l = ds_list_create(); ds_list_add(l, s); ds_list_add(l, s);\n"
         "s += \"x\"; t = ds_list_write(l); ds_list_destroy(l); l = ds_list_create(); ds_list_read(l, t);\n"
         "u = ds_list_find_value(l, 1); ds_list_replace(l, 0, \"z\"); u += \"u\";\n"
         "show_debug_message(\"out: \" + ds_list_find_value(l, 0) + \" \" + ds_list_find_value(l, 1) + \" \" + u +"
         " \" \" + s); ds_list_destroy(l);",
         "", {"out: z abc1 abc1u abc1x"}},
        {"an argument kept by a script and joined onto there",
         "var s, r; s = \"ar\" + string(1); r = s_keep(s); s += \"-\";\n"
         "show_debug_message(\"out: \" + global.kept + \" \" + r + \" \" + s);",
         "", {"out: ar1 ar1? ar1-"}},
        {"an instance's variable in a local after the instance is destroyed",
         "if (id != 100001) exit; var o, t; o = instance_create(0, 0, object_index); o.tag = \"inst\" + string(7);\n"
         "t = o.tag; with (o) instance_destroy(); t += \"!\"; show_debug_message(\"out: \" + t);",
         "", {"out: inst7!"}},
        {"saved while held twice, loaded and joined onto",
         "s = 0; w = \"\"; v = \"\";",
         "s += 1;\n"
         "if (s == 1) { w = \"sv\" + string(1); v = w; game_save(\"s.dat\"); }\n"
         "if (s == 2 && !file_exists(\"loaded\")) { v += \"!\"; var f; f = file_text_open_write(\"loaded\");"
         " file_text_close(f); game_load(\"s.dat\"); }\n"
         "else if (s == 2) { v += \"?\"; show_debug_message(\"out: \" + w + \" \" + v); game_end(); }",
         {"out: sv1 sv1?"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SGameText text;
        text.scripts = {{"s_keep", "global.kept = argument0; argument0 += \"?\"; return argument0"}};
        text.create = c.create;
        if (*c.step)
            text.step = c.step;
        ExpectOnBothEngines(text, c.expected);
    }
}
