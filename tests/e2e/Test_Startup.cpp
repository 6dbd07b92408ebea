/*
 * Starts the built program in a fresh temporary directory and judges the start by its exit status,
 * its printed output or the log named with -debugoutput. Three tests give it nothing it can play:
 * no data, a missing path, and a file that is not a container. The last writes a small game whose
 * step event ends it, then follows the log up to the main loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"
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
    // What the two runs return is dropped, because only the log they share is checked.
    for (int run = 0; run < 2; ++run)
        RunProgram({BuiltProgram("tessary"), "-game", game, "-debugoutput", log}, dir.Path());
    std::string text = ReadFile(log);
    size_t first = text.find("RunnerLoadGame: ");
    // Must stop here on failure: npos + 1 wraps to 0, so the next search would start over from the
    // beginning.
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("RunnerLoadGame: ", first + 1), std::string::npos) << "second run did not append:\n" << text;
}

// The start-up steps announce themselves on the debug console in the order
// they run, from reading the game to its first room.
TEST(Startup, DebugLogShowsEveryStartUpStepInOrder)
{
    TempDir dir;
    std::string game = dir / "start.win";
    SSourceGame g;
    g.name = "start_order";
    g.step = "game_end()";
    WriteSourceGame(game, g);
    std::string log = dir / "debug.log";
    RunResult r = RunSourceGame(dir, game, {"-debugoutput", log});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    // The line ends matter: "PrepareGame()\n" cannot match inside "Finished PrepareGame() \n",
    // which has a space before its newline.
    const std::vector<std::string> steps = {
        "RunnerLoadGame: ",
        "Get Resolution\n",
        "Create Window\n",
        "Init Graphics\n",
        "GR_D3D_Init()\n",
        "Background_InitTextures()\n",
        "Sprite_InitTextures()\n",
        "Font_InitTextures()\n",
        "IO Init\n",
        "Process Messages\n",
        "Start Frame\n",
        "Part Create Textures\n",
        "Debug Init Remote Interface\n",
        "VM Init\n",
        "Create Score Form\n",
        "Create Load Form\n",
        "Create Error Form\n",
        "Do The Work\n",
        "LoadGameData()\n",
        "PrepareGame()\n",
        "Finished PrepareGame() \n",
        "Run_Start\n",
        "StartGame()\n",
        "Entering main loop.\n",
    };
    std::string text = ReadFile(log);
    size_t at = 0;
    for (const std::string& step : steps)
    {
        size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        // Searching on from the end of each match enforces the order, while other log lines may
        // stand between two steps.
        at = found + step.size();
    }
}
}  // namespace
