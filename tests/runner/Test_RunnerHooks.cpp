// The wiring: the runner started on a small game leaves no required hook
// empty, and an empty one is named on the console at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "SourceGameSupport.h"
#include "builtins/Builtins.h"
#include "core/Error/Code_Error.h"
#include "core/Time/Timer.h"
#include "runtime/IO/IO_Window.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_HookCheck.h"
#include "runner/Runner/Runner_Main.h"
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
    SSourceGame g;
    g.name = "wiring";
    g.compiledCreate = true;
    WriteSourceGame(path, g);
}

TEST(RunnerHooks, StartedOnAGameTheRunnerLeavesNoRequiredHookEmpty)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    std::string path = dir / "wiring.win";
    WriteGame(path);
    Compiled_SetGameCode(&kGame);
    std::string out;
    int status = RunRunnerOnGame(path, &out);
    Compiled_SetGameCode(nullptr);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Hook not installed"), std::string::npos) << out;
    EXPECT_EQ(g_EmptyWhileRunning, std::vector<std::string>{}) << out;
}

// Each kind of entry the check reads: a function in a hook struct, one the
// runner installs for the error report, one kept inside its module and read
// through the module's query (the timer's pump stands in for nothing when
// emptied). Each hook is set, then emptied: only
// the emptied one is added to the list and named on the console (the test
// runs alone too, where nothing else has installed the hooks).
TEST(RunnerHooks, AnEmptyRequiredHookIsNamedOnTheConsole)
{
    struct SCase
    {
        const char* name;
        void (*set)(bool installed);
    };
    static SIOWindowHooks window;
    static SErrorContextHooks context;
    window = IO_WindowHooks();
    context = Code_Error_Hooks();
    const TimerPumpProc pump = Timer_SetPump(nullptr);
    Timer_SetPump(pump);
    const SCase cases[] = {
        {"SIOWindowHooks.lostFocusToOtherProgram",
         [](bool on) { IO_WindowHooks().lostFocusToOtherProgram = on ? +[] {} : nullptr; }},
        {"SErrorContextHooks.timelineName",
         [](bool on) { Code_Error_Hooks().timelineName = on ? +[](int32_t) { return "t"; } : nullptr; }},
        {"STimerHooks.pump", [](bool on) { Timer_SetPump(on ? +[] {} : nullptr); }},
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
    IO_WindowHooks() = window;
    Code_Error_Hooks() = context;
    Timer_SetPump(pump);
}
}  // namespace
