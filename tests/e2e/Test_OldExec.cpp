// A game whose events and scripts are source text, run once on the VM and
// once on the tree interpreter ("-oldexec"): both print the same lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// Writes the one game file that both engines run. Each result is printed through scr_show, so a
// run leaves an ordered list of lines to compare.
void WriteGame(const std::string& path)
{
    SSourceGame g;
    g.name = "oldexec_game";
    // scr_fib tests recursion and early return. scr_join takes any number of arguments and leaves
    // a comma after each, hence "1,two,3.50,".
    g.scripts = {
        {"scr_fib", "if (argument0 < 2) return argument0; return scr_fib(argument0 - 1) + scr_fib(argument0 - 2)"},
        {"scr_join", "var s, i; s = \"\"; for (i = 0; i < argument_count; i += 1) s += string(argument[i]) + \",\"; "
                     "return s"},
        {"scr_show", "show_debug_message(\"out: \" + string(argument0))"},
    };
    // Some results by hand: the squares 0 + 1 + 4 + 9 + 16 give 30; four times 2 is 8, counted
    // down to 5; the switch enters at "b" and, with no break there, falls through to "c".
    g.create =
        "globalvar steps; steps = 0;\n"
        "scr_show(scr_fib(12));\n"
        "scr_show(scr_join(1, \"two\", 3.5));\n"
        "var a, s, i; for (i = 0; i < 5; i += 1) a[i] = i * i; s = 0;\n"
        "i = 0; while (i < 5) { s += a[i]; i += 1 } scr_show(s);\n"
        "s = 0; repeat (4) s += 2; do s -= 1 until (s <= 5) scr_show(s);\n"
        "switch (\"b\") { case \"a\": scr_show(\"a\"); case \"b\": scr_show(\"b\"); "
        "case \"c\": scr_show(\"c\"); break; default: scr_show(\"d\") }\n"
        "hp = 10; with (self) hp -= 3; scr_show(hp);\n"
        "event_user(2); scr_show(global.from_user);\n"
        "variable_global_set(\"named\", 7); scr_show(variable_global_get(\"named\") * 2);\n"
        "scr_show(string_length(\"tree\") + floor(2.7));\n"
        // The one line where the engines differ, so each run shows which ran.
        "var n; n = 5; show_debug_message(\"engine: \" + string((n & 7) / 2));\n";
    // steps is the global that the create event set to 0, so the third step prints and ends the
    // game.
    g.step = "steps += 1; if (steps == 3) { scr_show(\"steps \" + string(steps)); game_end() }";
    // User event 2 has the number 10 + 2 = 12, which event_number reports.
    g.otherEvents = {{12, "global.from_user = \"user event \" + string(event_number)"}};
    WriteSourceGame(path, g);
}

TEST(OldExec, SourceGameRunsTheSameOnTheTreeAndTheVM)
{
    TempDir dir;
    std::string game = dir / "game.win";
    WriteGame(game);
    RunResult vm = RunSourceGame(dir, game);
    RunResult tree = RunSourceGame(dir, game, {"-oldexec"});
    EXPECT_EQ(vm.signal, 0) << vm.output;
    EXPECT_EQ(vm.exitStatus, 0) << vm.output;
    EXPECT_EQ(tree.signal, 0) << tree.output;
    EXPECT_EQ(tree.exitStatus, 0) << tree.output;
    EXPECT_EQ(tree.output.find("ERROR"), std::string::npos) << tree.output;
    const std::vector<std::string> expected = {
        "out: 144",      "out: 1,two,3.50,", "out: 30",     "out: 5",  "out: b", "out: c",
        "out: 7",        "out: user event 12",       "out: 14", "out: 6", "out: steps 3",
    };
    // The "out: " filter leaves out the engine line, the one meant to differ.
    EXPECT_EQ(LinesStartingWith(vm.output, "out: "), expected) << vm.output;
    EXPECT_EQ(LinesStartingWith(tree.output, "out: "), expected) << tree.output;
    // The line end matters: without it "engine: 2" would also match "engine: 2.50".
    EXPECT_NE(vm.output.find("engine: 2\n"), std::string::npos) << vm.output;
    EXPECT_NE(tree.output.find("engine: 2.50\n"), std::string::npos) << tree.output;
}
}  // namespace
