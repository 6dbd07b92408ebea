// The runner can run twice in one process: each call starts from a fresh
// run state, so a second -game runs the second game, not the first again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Run/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Runner/Runner_Main.h"
#include "runtime/Run/Run_Paths.h"
#include "script/Compiled/Compiled.h"

using namespace testsupport;

namespace
{
// Writes two small games to disk, runs each through Runner_Main in turn and compares what the runs
// recorded. WriteGame stores an object whose create event points at code entry 0, and kGame
// supplies FirstRoomCreate as the function behind that entry. The function appends the loaded
// game's name and save directory to g_Ran, then asks for the end so that Runner_Main returns.
// g_Ran belongs to the test and not to the run state, so both entries are there for the final
// comparison.
std::vector<std::string> g_Ran;  // game name and save area, per run

void FirstRoomCreate(CInstance*, CInstance*)
{
    // A null save directory is written as "(none)", since a null char pointer must not be turned
    // into a std::string.
    const char* save = GetSaveDirectory();
    g_Ran.push_back(std::string(GameHeader_GameName()) + " " + (save ? save : "(none)"));
    Run_SetRoomRequest(ROOM_REQUEST_END);
}

const SCompiledCodeEntry kEntries[] = {{"gml_Object_obj_main_Create_0", reinterpret_cast<void*>(&FirstRoomCreate)}};
SCompiledNameRef* kNoNames[] = {nullptr};
const SCompiledGameCode kGame = {kEntries, 1, kNoNames, kNoNames, 0, 0};

// A game of one room whose one instance records the run and ends the game.
void WriteGame(const std::string& path, const std::string& name)
{
    gamedata::Game g;
    g.general.gameName = name;
    g.general.width = 64;
    g.general.height = 48;
    gamedata::Object o;
    o.name = "obj_main";
    // The second value is the code index: 0, the single entry of kEntries.
    o.events[0] = {gamedata::Event{0, 0, std::nullopt}};
    g.objects = {o};
    gamedata::Room r;
    r.name = "room_main";
    r.caption = "";
    r.width = 64;
    r.height = 48;
    r.instances = {gamedata::RoomInstance{0, 0, 0, 100001, -1, 1, 1, 0xFFFFFFFFu, 0}};
    g.rooms = {r};
    g.general.roomOrder = {0};
    std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
    // The stream is a temporary: it closes at the end of the statement, so the file is complete
    // before the runner opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(RunnerMain, RunsTwiceInOneProcessWithTwoGames)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    WriteGame(dir / "first.win", "first");
    WriteGame(dir / "second.win", "second");
    Compiled_SetGameCode(&kGame);
    g_Ran.clear();

    for (const char* game : {"first.win", "second.win"})
    {
        std::string path = dir / game;
        char a0[] = "tessary", a1[] = "-game", a2[] = "-noaudio";
        // The argument list needs writable characters, hence the local arrays; it also points into
        // path, which must outlive the call.
        std::vector<char*> argv = {a0, a1, path.data(), a2};
        ::testing::internal::CaptureStdout();
        int status = Runner_Main(static_cast<int>(argv.size()), argv.data());
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("RunnerLoadGame: " + path), std::string::npos) << out;
    }
    Compiled_SetGameCode(nullptr);
    // A second call that ran the first game again would give "first" twice.
    EXPECT_EQ(g_Ran, (std::vector<std::string>{"first " + dir.Path() + "/first/", "second " + dir.Path() + "/second/"}));
}
}  // namespace
