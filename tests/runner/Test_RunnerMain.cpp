// The runner can run twice in one process: each call starts from a fresh
// run state, so a second -game runs the second game, not the first again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SourceGameSupport.h"
#include "runtime/GameData/GameData.h"
#include "runner/Run/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_Main.h"
#include "runtime/Run/Run_Paths.h"
#include "script/Compiled/Compiled.h"

using namespace testsupport;

namespace
{
std::vector<std::string> g_Ran;  // game name and save area, per run

void FirstRoomCreate(CInstance*, CInstance*)
{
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
    SSourceGame g;
    g.name = name;
    g.compiledCreate = true;
    WriteSourceGame(path, g);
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
        std::string out;
        int status = RunRunnerOnGame(path, &out);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("RunnerLoadGame: " + path), std::string::npos) << out;
    }
    Compiled_SetGameCode(nullptr);
    EXPECT_EQ(g_Ran, (std::vector<std::string>{"first " + dir.Path() + "/first/", "second " + dir.Path() + "/second/"}));
}
}  // namespace
