// gamedata-pack, gamedata-dump and tessary on containers the writer made.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "GameDataWriter.h"
#include "TestSupport.h"

using namespace testsupport;

namespace
{
std::string Program(const std::string& name)
{
    for (const std::string& path : {BuiltProgram(name), std::string(TQ_BINARY_DIR) + "/tools/gamedata/" + name})
        if (FileExists(path))
            return path;
    return std::string();
}

// The runner draws off-screen here; a graphics start-up failure would stop it
// before the game data is read.
const std::vector<std::string> kEnv = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class GameDataPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pack = Program("gamedata-pack");
        dump = Program("gamedata-dump");
        tessary = Program("tessary");
        if (pack.empty() || dump.empty() || tessary.empty())
            GTEST_SKIP() << "gamedata-pack, gamedata-dump and tessary must be built first";
    }
    std::string pack, dump, tessary;
    TempDir dir;
};

TEST_F(GameDataPrograms, MinimalSampleIsPackedDumpedAndLoaded)
{
    std::string out = dir / "minimal.win";
    RunResult packed = RunProgram({pack, FixturePath("minimal"), out});
    ASSERT_EQ(packed.exitStatus, 0) << packed.output;

    RunResult dumped = RunProgram({dump, out});
    EXPECT_EQ(dumped.exitStatus, 0) << dumped.output;
    for (const char* line : {"  GEN8  offset        8", "  TXTR", "sprites: 1 slots, 1 filled", "  0: \"spr_ball\"",
                             "  0: \"obj_ball\"", "  0: \"room_main\"", "  0: \"fnt_small\"", "game \"tessary_minimal\"",
                             "room 0: 640x480, 1 instances"})
        EXPECT_NE(dumped.output.find(line), std::string::npos) << line << "\n" << dumped.output;

    // The sample has no code that ends it: once it runs, the harness stops it.
    RunResult run = RunProgram({tessary, "-game", out}, dir.Path(), kEnv, 8);
    EXPECT_TRUE(run.exitStatus == 0 || run.signal == SIGKILL) << run.output;
    EXPECT_NE(run.output.find("IFF wad found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Finished PrepareGame() "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Failed to load the game"), std::string::npos) << run.output;
}

TEST_F(GameDataPrograms, BrokenContainerEndsWithTheFailureAndAReason)
{
    gamedata::Game g;
    g.extraChunks = {{"ZZZZ", {0, 0, 0, 0}}};
    std::string bad = dir / "bad.win";
    WriteBytes(bad, gamedata::WriteContainer(g));
    RunResult run = RunProgram({tessary, "-game", bad}, dir.Path(), kEnv);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("unknown Chunk ZZZZ:1515870810"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Failed to load the game"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The game data cannot be loaded: unknown chunk \"ZZZZ\""), std::string::npos)
        << run.output;

    std::vector<uint8_t> cut = gamedata::WriteContainer(gamedata::Game());
    cut.resize(cut.size() - 5);
    WriteBytes(bad, cut);
    run = RunProgram({tessary, "-game", bad}, dir.Path(), kEnv);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("the size field says"), std::string::npos) << run.output;

    RunResult dumped = RunProgram({dump, bad});
    EXPECT_NE(dumped.exitStatus, 0);
    EXPECT_NE(dumped.output.find("broken: the size field says"), std::string::npos) << dumped.output;
}

TEST_F(GameDataPrograms, UnreadableGameFileIsNamed)
{
    RunResult run = RunProgram({tessary, "-game", dir / "missing.win"}, dir.Path(), kEnv);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("FAILED to load File"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("missing.win"), std::string::npos) << run.output;
}

TEST_F(GameDataPrograms, OptionsIniBesideTheGameIsRead)
{
    std::string game = dir / "game.win";
    WriteFile(dir / "options.ini", "[DEFAULT]\nDebug=0\n");
    // Header version 7 stops the load right after options.ini was looked at.
    std::vector<uint8_t> bytes = gamedata::WriteContainer(gamedata::Game());
    bytes[17] = 7;
    WriteBytes(game, bytes);
    RunResult run = RunProgram({tessary, "-game", game}, dir.Path(), kEnv);
    EXPECT_NE(run.output.find("Checking if INIFile " + dir.Path() + "/options.ini Exists"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("!!!!No INI File"), std::string::npos) << run.output;
}

TEST_F(GameDataPrograms, PackReportsABadDescription)
{
    WriteFile(dir / "game.json", "{ \"sprites\": [ { \"name\": \"s\", \"width\": \"wide\" } ] }");
    RunResult packed = RunProgram({pack, dir.Path(), dir / "out.win"});
    EXPECT_NE(packed.exitStatus, 0);
    EXPECT_NE(packed.output.find("\"width\" is not a number"), std::string::npos) << packed.output;
    EXPECT_FALSE(FileExists(dir / "out.win"));
}
}  // namespace
