// After a runtime-error report the program prints the failing code's local
// variables, the self instance's own variables and the globals, each block
// only when it holds a variable, in that order, on both engines and for an
// error that ends the game as well as for one it goes on after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
struct SReportCase
{
    const char* name;
    const char* create;
    std::vector<std::string> args;
    bool localsShown;  // the tree interpreter keeps no frame for the report
    bool selfShown;
};

const char* const kNonFatal = "myvar = 5; var loc; loc = 3; global.gg = 7; instance_create(0, 0, 99); game_end();";
// An array read out of range ends VM code with a fatal error.
const char* const kFatal = "myvar = 5; var loc; loc = 3; global.gg = 7; var a; a[0] = 1; loc = a[5];";

const SReportCase kCases[] = {
    {"built-in error on the VM", kNonFatal, {"-noerrors"}, true, true},
    {"built-in error on the tree interpreter", kNonFatal, {"-noerrors", "-oldexec"}, false, true},
    {"fatal VM error", kFatal, {"-noerrors"}, true, true},
    {"instance without variables of its own", "global.gg = 7; instance_create(0, 0, 99); game_end();",
     {"-noerrors"}, false, false},
};

TEST(ErrorReportVariables, SelfVariablesStandBetweenLocalsAndGlobals)
{
    const std::string dashes(92, '-');
    for (const SReportCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string game = dir / "report.win";
        SSourceGame g;
        g.name = "report_variables";
        g.create = c.create;
        WriteSourceGame(game, g);
        RunResult run = RunSourceGame(dir, game, c.args);
        const std::string& out = run.output;
        size_t report = out.find("ERROR in\naction number");
        ASSERT_NE(report, std::string::npos) << out;
        size_t self = out.find(dashes + "\nSelf Variables : \n", report);
        size_t global = out.find(dashes + "\nGlobal Variables : \n", report);
        ASSERT_NE(global, std::string::npos) << out;
        EXPECT_NE(out.find("gg(", global), std::string::npos) << out;
        if (!c.selfShown)
        {
            EXPECT_EQ(self, std::string::npos) << out;
            continue;
        }
        ASSERT_NE(self, std::string::npos) << out;
        EXPECT_LT(self, global) << out;
        // The instance's own variable is in the self block.
        EXPECT_LT(out.find("myvar(", self), global) << out;
        size_t local = out.find(dashes + "\nLocal Variables : \n", report);
        if (c.localsShown)
        {
            ASSERT_NE(local, std::string::npos) << out;
            EXPECT_LT(local, self) << out;
            EXPECT_LT(out.find("loc(", local), self) << out;
        }
    }
}
}  // namespace
