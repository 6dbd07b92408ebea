#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace testsupport;

namespace
{
TEST(Startup, NoGameDataSaysSoAndExitsCleanly)
{
    TempDir dir;
    // Without a display there is no game-file dialog to ask in.
    RunResult r = RunProgram({BuiltProgram("tessary")}, dir.Path(), {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("No game data found"), std::string::npos) << r.output;
}

TEST(Startup, MissingGameFileIsNamed)
{
    TempDir dir;
    RunResult r = RunProgram({BuiltProgram("tessary"), "-game", dir / "nothere.win"}, dir.Path());
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_NE(r.output.find("nothere.win"), std::string::npos) << r.output;
}

TEST(Startup, DebugOutputAppendsOnEveryRun)
{
    TempDir dir;
    std::string log = dir / "d.log";
    std::string game = dir / "broken.win";
    WriteFile(game, "not a container");
    for (int run = 0; run < 2; ++run)
        RunProgram({BuiltProgram("tessary"), "-game", game, "-debugoutput", log}, dir.Path());
    std::string text = ReadFile(log);
    size_t first = text.find("RunnerLoadGame: ");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("RunnerLoadGame: ", first + 1), std::string::npos) << "second run did not append:\n" << text;
}
}  // namespace
