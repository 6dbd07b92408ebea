// TERM and Ctrl+C end the real programs in their normal shutdown order, also
// while a script loops, a long built-in works or a dialog waits for an answer.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChildProgram.h"
#include "SourceGameSupport.h"
#include "XvfbServer.h"
#include "platform/dialogs/Dialogs.h"

using namespace testsupport;

namespace
{
constexpr int32_t kGameEnd = 3;

// One room with one instance whose step event is given; its game end event
// says that the normal shutdown ran.
void WriteGame(const std::string& path, const std::string& step)
{
    SSourceGame g;
    g.name = "quit_game";
    g.step = step;
    g.otherEvents = {{kGameEnd, "show_debug_message(\"game end ran\")"}};
    WriteSourceGame(path, g);
}

bool Contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// Generous: the game ends in well under a second; the bound only keeps a
// game that never ends from holding the suite. A sanitizer build's exit
// scans the whole heap for leaks, seconds more on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEndSeconds = 40;
#else
constexpr int kEndSeconds = 10;
#endif

struct SBusyCase
{
    const char* name;
    const char* step;
};

// The step never returns by itself: it loops, or each pass waits on a
// built-in that takes a long while.
const SBusyCase kBusy[] = {
    {"endless loop", "show_debug_message(\"running\"); while (true) {}"},
    {"endless for", "show_debug_message(\"running\"); var i; for (i = 0; i >= 0; i += 0) {}"},
    {"long built-in", "show_debug_message(\"running\"); var s; while (true) { s = string_repeat(\"ab\", 20000000); }"},
    {"keyboard wait", "show_debug_message(\"running\"); while (true) { keyboard_wait(); }"},
};

void ExpectEndsOnSignal(const std::vector<std::string>& extraArgs, int signal)
{
    for (const SBusyCase& c : kBusy)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string game = dir / "quit.win";
        WriteGame(game, c.step);
        std::vector<std::string> argv = {BuiltProgram("tessary"), "-game", game, "-noaudio"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        CChild child(argv, dir, {"XDG_DATA_HOME=" + dir.Path()});
        ASSERT_GT(child.Pid(), 0);
        ASSERT_TRUE(child.WaitUntil([&] { return Contains(child.Output(), "running"); }, 30)) << child.Output();
        // Well into the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(child.SignalAndWait(signal, kEndSeconds)) << "still running after the signal\n" << child.Output();
        EXPECT_EQ(child.ExitStatus(), 0) << child.Output();
        EXPECT_TRUE(Contains(child.Output(), "game end ran")) << child.Output();
    }
}

TEST(QuitRequest, TermEndsARunningScriptOnTheVM)
{
    ExpectEndsOnSignal({}, SIGTERM);
}

TEST(QuitRequest, CtrlCEndsARunningScriptOnTheTreeInterpreter)
{
    ExpectEndsOnSignal({"-oldexec"}, SIGINT);
}

// Where the endless code runs: the game's events and a script, each reached
// the way a game reaches it. "%s" stands for the loop.
struct SLoopPlace
{
    const char* name;
    const char* create;
    const char* step;
    const char* userEvent;  // user event 0
    const char* script;     // scr_loop
};
const SLoopPlace kLoopPlaces[] = {
    {"create", "show_debug_message(\"running\"); %s", "", "", ""},
    {"step", "", "show_debug_message(\"running\"); %s", "", ""},
    {"script", "show_debug_message(\"running\"); scr_loop();", "", "", "%s"},
    {"with", "", "show_debug_message(\"running\"); with (all) { %s }", "", ""},
    {"user event", "show_debug_message(\"running\"); event_user(0);", "", "%s", ""},
};

// Loops that never end by themselves, in the shapes the engines run
// differently: constant conditions, counters in a var, a field and a
// global, and a count too large to finish.
const char* const kLoopShapes[] = {
    "while (true) {}",
    "while (true) { x += 1; }",
    "do {} until (false);",
    "var i; for (i = 0; i >= 0; i += 0) {}",
    "var n; n = 0; while (n >= 0) { n += 1; }",
    "while (x > -1) { x += 1; }",
    "global.g = 0; while (true) { global.g += 1; }",
    "repeat (2000000000) { x += 1; }",
};

std::string Place(const char* text, const char* loop)
{
    std::string s = text;
    size_t at = s.find("%s");
    return at == std::string::npos ? s : s.replace(at, 2, loop);
}

struct SLoopEngine
{
    const char* name;
    std::vector<std::string> args;
    int signal;
};

void PrintTo(const SLoopPlace& p, std::ostream* os)
{
    *os << p.name;
}
void PrintTo(const SLoopEngine& e, std::ostream* os)
{
    *os << e.name;
}

class QuitInLoop : public ::testing::TestWithParam<std::tuple<SLoopPlace, SLoopEngine>>
{
};

// The quit ends the looping code and then the game itself, whatever event
// the loop is in: none may use the request up.
TEST_P(QuitInLoop, EndsTheGame)
{
    const SLoopPlace& place = std::get<0>(GetParam());
    const SLoopEngine& engine = std::get<1>(GetParam());
    for (const char* loop : kLoopShapes)
    {
        SCOPED_TRACE(loop);
        TempDir dir;
        std::string game = dir / "loop.win";
        SSourceGame g;
        g.name = "quit_loop";
        g.create = Place(place.create, loop);
        g.step = Place(place.step, loop);
        g.otherEvents = {{kGameEnd, "show_debug_message(\"game end ran\")"}};
        if (*place.userEvent)
            g.otherEvents.push_back({10, Place(place.userEvent, loop)});
        if (*place.script)
            g.scripts = {{"scr_loop", Place(place.script, loop)}};
        WriteSourceGame(game, g);
        std::vector<std::string> argv = {BuiltProgram("tessary"), "-game", game, "-noaudio"};
        argv.insert(argv.end(), engine.args.begin(), engine.args.end());
        CChild child(argv, dir, {"XDG_DATA_HOME=" + dir.Path()});
        ASSERT_GT(child.Pid(), 0);
        ASSERT_TRUE(child.WaitUntil([&] { return Contains(child.Output(), "running"); }, 30)) << child.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(child.SignalAndWait(engine.signal, kEndSeconds)) << "still running after the signal\n"
                                                                      << child.Output();
        EXPECT_EQ(child.ExitStatus(), 0) << child.Output();
        EXPECT_TRUE(Contains(child.Output(), "game end ran")) << child.Output();
    }
}

const SLoopEngine kLoopEngines[] = {
    {"vm_term", {}, SIGTERM},
    {"tree_ctrl_c", {"-oldexec"}, SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Places, QuitInLoop,
                         ::testing::Combine(::testing::ValuesIn(kLoopPlaces), ::testing::ValuesIn(kLoopEngines)),
                         [](const ::testing::TestParamInfo<QuitInLoop::ParamType>& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param).name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// A dialog of the program is on the X display.
bool DialogShown(const CChild& child)
{
    std::string command = "xdotool search --onlyvisible --pid " + std::to_string(child.Pid()) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class QuitWithDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Executable("/usr/bin/xdotool"))
            GTEST_SKIP() << "xdotool is not installed (tools/install-deps installs it)";
        std::string why;
        Xvfb* x = SharedXvfb(&why);
        if (!x)
            GTEST_SKIP() << why;
        m_Display = "DISPLAY=" + x->Display();
        m_Env.Set("DISPLAY", x->Display());  // for xdotool
        m_Env.Unset("WAYLAND_DISPLAY");
        // The server ends with its last client: the toolkit's connection
        // keeps it up between the programs.
        ASSERT_TRUE(Dialog_DisplayAvailable()) << "no display at " << x->Display();
    }
    CScopedEnv m_Env;
    std::string m_Display;
};

// The game's window on the same X server as its dialog: the off-screen
// driver unloads Mesa's driver at exit, after which a sanitizer build's leak
// report cannot name (and so cannot pass over) the driver's own caches.
const char* const kVideo = "SDL_VIDEODRIVER=x11";
const char* const kLeakRules = "LSAN_OPTIONS=suppressions=" TQ_LSAN_SUPPRESSIONS;

TEST_F(QuitWithDialog, TermClosesTheOpenDialogAndEndsTessary)
{
    const SBusyCase dialogs[] = {
        {"message", "show_debug_message(\"running\"); show_message(\"About this game\"); show_debug_message(\"after\")"},
        {"question", "show_debug_message(\"running\"); if (show_question(\"Go on?\")) show_debug_message(\"answered yes\")"},
        {"text", "show_debug_message(\"running\"); get_string(\"Name?\", \"x\"); show_debug_message(\"after\")"},
    };
    for (const SBusyCase& c : dialogs)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string game = dir / "dialog.win";
        // Every step asks again: no dialog may open after the signal.
        WriteGame(game, c.step);
        CChild child({BuiltProgram("tessary"), "-game", game, "-noaudio"}, dir,
                     {"XDG_DATA_HOME=" + dir.Path(), m_Display, kVideo, kLeakRules});
        ASSERT_GT(child.Pid(), 0);
        ASSERT_TRUE(child.WaitUntil([&] { return DialogShown(child); }, 30)) << child.Output();
        ASSERT_TRUE(child.SignalAndWait(SIGTERM, kEndSeconds)) << "still waiting on the dialog\n" << child.Output();
        EXPECT_EQ(child.ExitStatus(), 0) << child.Output();
        EXPECT_TRUE(Contains(child.Output(), "game end ran")) << child.Output();
        EXPECT_FALSE(Contains(child.Output(), "answered yes")) << "the question was answered Yes\n" << child.Output();
    }
}

TEST_F(QuitWithDialog, TermClosesOhmlingsFirstDialogAndEndsIt)
{
    TempDir dir;
    CChild child({BuiltProgram("ohmling"), "-noaudio"}, dir,
                 {"XDG_DATA_HOME=" + dir / "data", "XDG_CONFIG_HOME=" + dir / "config", "HOME=" + dir.Path(),
                  m_Display, kVideo, kLeakRules});
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.WaitUntil([&] { return DialogShown(child); }, 60)) << child.Output();
    ASSERT_TRUE(child.SignalAndWait(SIGTERM, kEndSeconds)) << "still waiting on the dialog\n" << child.Output();
    EXPECT_EQ(child.ExitStatus(), 0) << child.Output();
}
}  // namespace
