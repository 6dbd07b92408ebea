// The wiring: the runner started on a small game leaves no required hook
// empty, and an empty one is named on the console at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "builtins/Builtins.h"
#include "core/Error/Code_Error.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Runner/Runner_HookCheck.h"
#include "runtime/Runner/Runner_Main.h"
#include "script/Compiled/Compiled.h"

using namespace testsupport;

namespace
{
std::vector<std::string> g_EmptyWhileRunning{"(the game never ran)"};

void FirstRoomCreate(CInstance*, CInstance*)
{
    g_EmptyWhileRunning = Runner_EmptyRequiredHooks();
    Run_SetRoomRequest(ROOM_REQUEST_END);
}

const SCompiledCodeEntry kEntries[] = {{"gml_Object_obj_main_Create_0", reinterpret_cast<void*>(&FirstRoomCreate)}};
SCompiledNameRef* kNoNames[] = {nullptr};
const SCompiledGameCode kGame = {kEntries, 1, kNoNames, kNoNames, 0, 0};

void WriteGame(const std::string& path)
{
    gamedata::Game g;
    g.general.gameName = "wiring";
    g.general.width = 64;
    g.general.height = 48;
    gamedata::Object o;
    o.name = "obj_main";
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
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(RunnerHooks, StartedOnAGameTheRunnerLeavesNoRequiredHookEmpty)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    std::string path = dir / "wiring.win";
    WriteGame(path);
    Compiled_SetGameCode(&kGame);
    char a0[] = "tessary", a1[] = "-game", a2[] = "-noaudio";
    std::vector<char*> argv = {a0, a1, path.data(), a2};
    ::testing::internal::CaptureStdout();
    int status = Runner_Main(static_cast<int>(argv.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    Compiled_SetGameCode(nullptr);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Hook not installed"), std::string::npos) << out;
    EXPECT_EQ(g_EmptyWhileRunning, std::vector<std::string>{}) << out;
}

// Each kind of entry the check reads: a function in a hook struct, one the
// runner installs for the error report. Each hook is set, then emptied: only
// the emptied one is added to the list and named on the console (the test
// runs alone too, where nothing else has installed the hooks).
TEST(RunnerHooks, AnEmptyRequiredHookIsNamedOnTheConsole)
{
    struct SCase
    {
        const char* name;
        void (*set)(bool installed);
    };
    static SBuiltinsHooks builtins;
    static SErrorContextHooks context;
    builtins = Builtins_Hooks();
    context = Code_Error_Hooks();
    const SCase cases[] = {
        {"SBuiltinsHooks.processMessages",
         [](bool on) { Builtins_Hooks().processMessages = on ? +[] {} : nullptr; }},
        {"SErrorContextHooks.timelineName",
         [](bool on) { Code_Error_Hooks().timelineName = on ? +[](int32_t) { return "t"; } : nullptr; }},
    };
    auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const SCase& c : cases)
    {
        c.set(true);
        std::vector<std::string> before = Runner_EmptyRequiredHooks();
        EXPECT_FALSE(has(before, c.name)) << c.name;
        c.set(false);
        std::vector<std::string> after = Runner_EmptyRequiredHooks();
        EXPECT_TRUE(has(after, c.name)) << c.name;
        EXPECT_EQ(after.size(), before.size() + 1) << c.name;
        ::testing::internal::CaptureStdout();
        int empty = Runner_CheckHooks();
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(empty, static_cast<int>(after.size())) << c.name;
        EXPECT_NE(out.find(std::string("Hook not installed: ") + c.name + "\n"), std::string::npos) << out;
    }
    Builtins_Hooks() = builtins;
    Code_Error_Hooks() = context;
}
}  // namespace
