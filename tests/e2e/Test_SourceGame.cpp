// A game whose events and scripts are source text, run by the generic
// runner: the code compiles at load and runs on the VM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// One room with one instance of obj_main; its create and step events and
// the scripts are given as source.
void WriteGame(const std::string& path, const std::string& create, const std::string& step,
               const std::vector<std::pair<std::string, std::string>>& scripts)
{
    SSourceGame g;
    g.create = create;
    g.step = step;
    g.scripts = scripts;
    WriteSourceGame(path, g);
}

// The game ends cleanly only when the step event sees the scripts' result
// on its third run; any other value ends it with an error that shows it.
TEST(SourceGame, EventsAndScriptsRunFromSource)
{
    TempDir dir;
    std::string game = dir / "source.win";
    WriteGame(game, "global.total = scr_sum(10); global.steps = 0;",
              "global.steps += 1;\n"
              "if (global.steps == 3) {\n"
              "    if (global.total == 55) game_end();\n"
              "    else { var wrong; wrong = \"total \" + string(global.total); wrong = wrong * 2 }\n"
              "}",
              {{"scr_sum", "var s, i; s = 0; for (i = 1; i <= argument0; i += 1) s += scr_twice(i) / 2; return s"},
               {"scr_twice", "return argument0 * 2"}});
    RunResult r = RunSourceGame(dir, game);
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}

TEST(SourceGame, RuntimeErrorInAScriptEndsTheGameWithTheReport)
{
    TempDir dir;
    std::string game = dir / "error.win";
    WriteGame(game, "var r;\nr = scr_bad(\"ab\");\ngame_end();", "", {{"scr_bad", "var t;\nt = argument0;\nreturn t * 3"}});
    RunResult r = RunSourceGame(dir, game);
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.exitStatus, 255) << r.output;
    EXPECT_NE(r.output.find("DoMul :: Execution Error"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("obj_main"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stack frame is\nScript.scr_bad"), std::string::npos) << r.output;
}
}  // namespace
