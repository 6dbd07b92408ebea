// gamedata-pack, gamedata-dump and tessary on containers the writer made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "GameDataWriter.h"
#include "TestSupport.h"

using namespace testsupport;

namespace
{
// The path from BuiltProgram is tried first, then the tools/gamedata folder of the build tree. An
// empty string means that neither file exists, which SetUp turns into a skip.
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

// Replaces whatever the path held before, so tests can write one path again and again. Binary mode
// keeps the bytes exactly as the writer laid them out.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream closes when the function returns, so the file is complete before a test starts a
    // program that opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Finds the three programs and gives each test its own folder. GoogleTest builds a new fixture
// object per test, so files such as game.win or options.ini from one test are not beside the game
// of another.
class GameDataPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pack = Program("gamedata-pack");
        dump = Program("gamedata-dump");
        tessary = Program("tessary");
        // A skip in SetUp keeps the test body from running, so the bodies use the three paths
        // without checking them again.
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
    // An assertion, not an expectation, because the dump and the run below both need the packed
    // file.
    ASSERT_EQ(packed.exitStatus, 0) << packed.output;

    RunResult dumped = RunProgram({dump, out});
    EXPECT_EQ(dumped.exitStatus, 0) << dumped.output;
    // The offset is 8 because the container's frame comes first: four bytes of "FORM" and a
    // four-byte size field. GEN8 follows directly.
    for (const char* line : {"  GEN8  offset        8", "  TXTR", "sprites: 1 slots, 1 filled", "  0: \"spr_ball\"",
                             "  0: \"obj_ball\"", "  0: \"room_main\"", "  0: \"fnt_small\"", "game \"tessary_minimal\"",
                             "room 0: 640x480, 1 instances"})
        EXPECT_NE(dumped.output.find(line), std::string::npos) << line << "\n" << dumped.output;

    // The sample has no code that ends it: once it runs, the harness stops it.
    RunResult run = RunProgram({tessary, "-game", out}, dir.Path(), kEnv, 8);
    // Either the program ended by itself with status 0 or the harness killed it while it was
    // running. A crash arrives as another signal, such as SIGSEGV, and fails. Being killed proves
    // little alone, so the output checks below show how far the start got.
    EXPECT_TRUE(run.exitStatus == 0 || run.signal == SIGKILL) << run.output;
    EXPECT_NE(run.output.find("IFF wad found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Finished PrepareGame() "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Failed to load the game"), std::string::npos) << run.output;
}

TEST_F(GameDataPrograms, BrokenContainerEndsWithTheFailureAndAReason)
{
    gamedata::Game g;
    // A well-framed chunk with four zero bytes as its body; its tag is what the loader must
    // refuse.
    g.extraChunks = {{"ZZZZ", {0, 0, 0, 0}}};
    std::string bad = dir / "bad.win";
    WriteBytes(bad, gamedata::WriteContainer(g));
    RunResult run = RunProgram({tessary, "-game", bad}, dir.Path(), kEnv);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_NE(run.exitStatus, 0) << run.output;
    // The number is the tag read as a 32-bit integer: 'Z' is 0x5A, and 0x5A5A5A5A is 1515870810.
    // With four equal letters, byte order makes no difference.
    EXPECT_NE(run.output.find("unknown Chunk ZZZZ:1515870810"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Failed to load the game"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The game data cannot be loaded: unknown chunk \"ZZZZ\""), std::string::npos)
        << run.output;

    std::vector<uint8_t> cut = gamedata::WriteContainer(gamedata::Game());
    // The size field was written for the whole container and is not changed here, so it now
    // promises five bytes more than the file holds.
    cut.resize(cut.size() - 5);
    WriteBytes(bad, cut);
    run = RunProgram({tessary, "-game", bad}, dir.Path(), kEnv);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("the size field says"), std::string::npos) << run.output;

    // The dump tool gets the same cut file and must refuse it for the same reason as the runner.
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

// A game of one room with one object, as the failures below start from.
gamedata::Game RunnableGame()
{
    // The room order holds index 0, which is room_a, so the unchanged game has a room to start in.
    // Every call builds a new game, so one case's change does not carry over into the next.
    gamedata::Game g;
    g.general.gameName = "tessary_startup";
    gamedata::Object o;
    o.name = "obj_a";
    g.objects = {o};
    gamedata::Room r;
    r.name = "room_a";
    r.caption = "";
    g.rooms = {r};
    g.general.roomOrder = {0};
    return g;
}

// Start-up failures end the program with status 1 and say why on the output
// console (and the error stream), before anything is made from bad data.
TEST_F(GameDataPrograms, StartUpFailuresExitWithStatusOneAndAReason)
{
    struct Case
    {
        const char* name;
        // Applied to a fresh RunnableGame before it is written, so it needs to set just the values
        // that break the start.
        std::function<void(gamedata::Game&)> change;
        const char* message;
        // True demands that "Create Window" is absent from the output. False leaves the point
        // unchecked; it does not demand a window.
        bool beforeTheWindow;
    } cases[] = {
        {"game name leaves the data home", [](auto& g) { g.general.gameName = "../.."; },
         "The game data cannot be loaded: header chunk: the game name \"../..\" holds a folder separator", true},
        {"negative width", [](auto& g) { g.general.width = -1402128458; },
         "the game screen size -1402128458x480 is not usable", true},
        {"invalid constant name", [](auto& g) { g.options.constants = {{"1bad", "2"}}; },
         "Failed to define the constants.", false},
        {"no rooms", [](auto& g) { g.rooms.clear(); g.general.roomOrder.clear(); },
         "The game could not start: no room to start: the game has no rooms", false},
        {"room order names a missing room", [](auto& g) { g.general.roomOrder = {5}; },
         "The game could not start: no room to start: the room order names room 5, which does not exist", false},
        {"missing extension init function",
         [](auto& g) {
             // Nothing in this game defines a function with the name given in initName. The file
             // entry is filled in before it is copied into the extension, and the extension before
             // it is copied into the game.
             gamedata::ExtFile f;
             f.fileName = "ext.gml";
             f.initName = "ext_missing_init";
             f.finalName = "";
             gamedata::Extension e;
             e.name = "ext";
             e.firstString = "";
             e.files = {f};
             g.extensions = {e};
         },
         "Could not locate initialization function ext_missing_init", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gamedata::Game g = RunnableGame();
        c.change(g);
        std::string game = dir / "game.win";
        WriteBytes(game, gamedata::WriteContainer(g));
        RunResult run = RunProgram({tessary, "-game", game, "-noerrors", "-noaudio"}, dir.Path(), kEnv, 30);
        // A run that hangs until the harness kills it also ends with a signal, so this check
        // catches hangs as well as crashes.
        EXPECT_EQ(run.signal, 0) << run.output;
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        if (c.beforeTheWindow)
            EXPECT_EQ(run.output.find("Create Window"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Direct3D"), std::string::npos) << run.output;
    }
}

// Files that are no container end at once with a reason, however large, and
// special files neither as the game nor beside it hang the start.
TEST_F(GameDataPrograms, HostileGameFilesEndAtOnce)
{
    std::string sparse = dir / "huge.win";
    WriteFile(sparse, "");
    // Extends the empty file to 3 GiB, 3221225472 bytes, that read as zeros, so it cannot start
    // with "FORM". The ll suffix matters: 3 << 30 does not fit a 32-bit int.
    ASSERT_EQ(truncate(sparse.c_str(), 3ll << 30), 0);
    std::string fifo = dir / "fifo.win";
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would wait
    // forever.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        std::vector<std::string> args;
        // One piece of text per case, which is why the sparse file is listed twice: once for the
        // start of the message, once for the file name and reason.
        const char* message;
    } cases[] = {
        {{"-game", sparse}, "Cannot read the game data file \"" },
        {{"-game", sparse}, "huge.win\": it does not start with \"FORM\""},
        {{"-game", fifo}, "fifo.win\": it is not a regular file"},
        {{"-game", "-debug"}, "The command line cannot be used: -game needs a file name, but is followed by the option -debug"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> argv = {tessary};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult run = RunProgram(argv, dir.Path(), kEnv, 30);
        EXPECT_EQ(run.signal, 0) << run.output;
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }

    // FIFOs where options.ini and the debug information would be are passed over.
    // Header version 7 stops the load once the files beside it were looked at.
    std::vector<uint8_t> bytes = gamedata::WriteContainer(RunnableGame());
    // The frame takes bytes 0 to 7 and the GEN8 tag and size bytes 8 to 15, so index 17 is the
    // second byte of the header's body. The length stays the same, so the frame check still
    // passes.
    bytes[17] = 7;
    std::string game = dir / "game.win";
    WriteBytes(game, bytes);
    ASSERT_EQ(mkfifo((dir / "options.ini").c_str(), 0600), 0);
    // The debug information is looked for under the game file's name with another extension, so
    // this name has to follow game.win.
    ASSERT_EQ(mkfifo((dir / "game.zddebug").c_str(), 0600), 0);
    RunResult run = RunProgram({tessary, "-game", game}, dir.Path(), kEnv, 30);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    // A FIFO counts as no options file at all. Together the three messages show that the start got
    // past both FIFOs and ended at the version check.
    EXPECT_NE(run.output.find("!!!!No INI File"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Ignoring the debug information"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("format version 7 is not read"), std::string::npos) << run.output;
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
    // The path message above appears before the outcome is known, so the absence of this one shows
    // that the file was found. The exit status is not checked, since version 7 ends the run
    // anyway.
    EXPECT_EQ(run.output.find("!!!!No INI File"), std::string::npos) << run.output;
}

TEST_F(GameDataPrograms, PackReportsABadDescription)
{
    // The description is valid JSON, but the width is a string where a number is needed, so it is
    // the value's type that gets refused.
    WriteFile(dir / "game.json", "{ \"sprites\": [ { \"name\": \"s\", \"width\": \"wide\" } ] }");
    RunResult packed = RunProgram({pack, dir.Path(), dir / "out.win"});
    EXPECT_NE(packed.exitStatus, 0);
    EXPECT_NE(packed.output.find("\"width\" is not a number"), std::string::npos) << packed.output;
    // A refused description must not leave an output file that could be taken for a packed game.
    EXPECT_FALSE(FileExists(dir / "out.win"));
}
}  // namespace
