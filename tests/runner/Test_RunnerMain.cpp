// The runner can run twice in one process: each call starts from a fresh
// run state, so a second -game runs the second game, not the first again;
// with no game at all it asks for one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SourceGameSupport.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/GameData/GameData.h"
#include "runner/Loop/Run_Main.h"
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

// Without a game named or beside the program, start-up asks for the game
// file in an open-file dialog and runs the one chosen.
TEST(RunnerMain, WithoutGameDataTheGameFileIsAskedFor)
{
    struct SPicker : IDialogResponder
    {
        std::string game;
        std::vector<SDialogRequest> asked;
        int Answer(const SDialogRequest&) override { return DIALOG_OK; }
        SDialogAnswer AnswerInput(const SDialogRequest& request) override
        {
            asked.push_back(request);
            SDialogAnswer a;
            a.text = game;
            return a;
        }
    } picker;
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    picker.game = dir / "picked.win";
    WriteGame(picker.game, "picked");
    Compiled_SetGameCode(&kGame);
    g_Ran.clear();
    Dialog_SetResponder(&picker);

    char a0[] = "tessary", a1[] = "-noaudio";
    std::vector<char*> argv = {a0, a1};
    ::testing::internal::CaptureStdout();
    int status = Runner_Main(static_cast<int>(argv.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();

    Dialog_SetResponder(nullptr);
    Compiled_SetGameCode(nullptr);
    EXPECT_EQ(status, 0) << out;
    ASSERT_EQ(picker.asked.size(), 1u) << out;
    EXPECT_EQ(picker.asked[0].kind, EDialogKind::OpenFile);
    EXPECT_EQ(picker.asked[0].filter, "All Files (*.*)|*.*");
    EXPECT_EQ(g_Ran, std::vector<std::string>{"picked " + dir.Path() + "/picked/"});
}
}  // namespace
