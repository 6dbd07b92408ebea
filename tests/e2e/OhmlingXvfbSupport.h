// What the Ohmling tests on Xvfb share: the checks before a run, the
// environment of the game, the in-process run with its watchdog, the shell
// helpers that find and press in the game's window, and the project files.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "DialogTyping.h"
#include "TestSupport.h"
#include "XvfbServer.h"
#include "game/Ohmling.h"
#include "platform/dialogs/Dialogs.h"
#include "runner/Runner/Runner_Main.h"

namespace testsupport
{
// The game's window is the 640 x 480 one called Ohmling; a dialog is another.
inline const char kOhmlingPick[] = R"SH(pick() {
  for w in $(xdotool search --onlyvisible --name '^Ohmling$'); do
    eval "$(xdotool getwindowgeometry --shell $w)"
    if [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ]; then [ $1 = game ] && { echo $w; return; }
    else [ $1 = dialog ] && { echo $w; return; }; fi
  done
}
)SH";

// The driver waits on what the game did, never for a fixed time, so a
// loaded machine only makes it slower: the game records each step's input
// in $HOME/steps.rec (kShellStepWaits). A wait that fails puts its message
// in the output and closes the windows.
inline const char kOhmlingFail[] = R"SH(rec="$HOME/steps.rec"
fail() {
  echo "DRIVER FAILED: $*" >&2
  for w in $(xdotool search --name '^Ohmling$'); do /usr/bin/python3 "$OHMLING_CLOSER" $w; done
  exit 3
}
)SH";

// Prints the window pick finds ($1: game or dialog) once it shows.
inline const char kOhmlingAwait[] = R"SH(await() {
  n=0
  until w=$(pick $1) && [ -n "$w" ]; do
    n=$((n + 1)); [ $n -lt 600 ] || fail "no $1 window"
    sleep 0.1
  done
  echo $w
}
)SH";

// A press in the game's window $g at window point ($1, $2), moved to and
// pressed in one command: the button held in one step and released in a
// later one.
inline const char kOhmlingPress[] = R"SH(press() {
  after held 1 xdotool mousemove --window $g $1 $2 mousedown 1
  after held 0 xdotool mouseup 1
}
)SH";

// A picture of the game's window $g into the file $1.
inline const char kOhmlingShot[] = R"SH(shot() {
  eval "$(xdotool getwindowgeometry --shell $g)"
  /usr/bin/python3 -c "from PIL import ImageGrab; ImageGrab.grab(xdisplay='$DISPLAY').crop(($X, $Y, $X + 640, $Y + 480)).save('$1')"
}
)SH";

// All of the driver's helpers.
inline const std::string kOhmlingWaits = std::string(kOhmlingFail) + kShellStepWaits + kOhmlingAwait;
inline const std::string kOhmlingDriver = kOhmlingPick + kOhmlingWaits + kOhmlingPress + kOhmlingShot;

inline std::string OhmlingPacked()
{
    return std::string(TQ_BINARY_DIR) + "/ohmling.win";
}

// A picture's path of this process's own: ctest runs a test alone and
// inside its program's whole run at the same time, and both take pictures.
inline std::string OhmlingShotPath(const std::string& name)
{
    return "/tmp/ohmling-" + std::to_string(getpid()) + "-" + name;
}

inline std::string OhmlingWindowCloser()
{
    return std::string(TQ_FIXTURES_DIR) + "/../support/close_window.py";
}

// Why the test cannot run here (a tool, the pictures' module, the packed game
// or the X server missing); empty when it can, *x then the shared server.
inline std::string OhmlingOnXMissing(Xvfb** x, bool pictures)
{
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/Xvfb"})
        if (!Executable(tool))
            return std::string(tool) + " is needed (tools/install-deps installs it)";
    if (pictures && std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        return "python3-pil is needed for the pictures";
    if (!FileExists(OhmlingPacked()))
        return OhmlingPacked() + " is made by the build";
    std::string why;
    *x = SharedXvfb(&why);
    return *x ? "" : why;
}

// The game on the display, its save area and settings under home, no sound;
// given back when env goes.
inline void OhmlingSetEnv(CScopedEnv& env, const Xvfb& x, const TempDir& home)
{
    env.Set("DISPLAY", x.Display());
    env.Unset("WAYLAND_DISPLAY");
    env.Set("HOME", home.Path());
    env.Set("XDG_DATA_HOME", home / "data");
    env.Set("XDG_CONFIG_HOME", home / "config");
    env.Set("SDL_VIDEODRIVER", "x11");
    env.Set("ALSOFT_DRIVERS", "null");
    env.Set("OHMLING_CLOSER", OhmlingWindowCloser());
    Dialog_SetResponder(nullptr);
}

// The tests' start: skipped where the game cannot run, else its environment
// set for the test's lifetime, with a home of its own.
class COhmlingOnX : public ::testing::Test
{
protected:
    explicit COhmlingOnX(bool pictures = false) : m_Pictures(pictures) {}
    void SetUp() override
    {
        Xvfb* x = nullptr;
        const std::string missing = OhmlingOnXMissing(&x, m_Pictures);
        if (!missing.empty())
            GTEST_SKIP() << missing;
        OhmlingSetEnv(m_Env, *x, m_Home);
        ASSERT_TRUE(Dialog_DisplayAvailable());
    }

    bool m_Pictures;
    TempDir m_Home;
    CScopedEnv m_Env;
};

// Types into the dialog just shown (see TypeIntoDialog).
inline bool OhmlingType(IDialogWindow& w, const std::string& keys, const std::string& expected, bool again = true)
{
    return TypeIntoDialog(w, kOhmlingPick + kOhmlingWaits + "d=$(await dialog) || exit 3\n", keys,
                          expected, again);
}

// Runs the packed game in this process, each step's input recorded for the
// driver's waits, and stops the driver the dialog hook started. Should the
// game stop stepping (a dialog that never comes, a driver gone), the windows
// are closed once no step has come for the watchdog's seconds, so that the
// test fails instead of waiting; a slow game that steps is never cut short.
inline int RunOhmling(const pid_t& driver, int watchdogSeconds)
{
    const std::string record = std::string(std::getenv("HOME")) + "/steps.rec";
    pid_t dog = Spawn("n=0; was=-1\n"
                      "while [ $n -lt " + std::to_string(watchdogSeconds * 10) + " ]; do\n"
                      "  s=$(stat -c %s '" + record + "' 2>/dev/null) || s=0\n"
                      "  if [ $s = $was ]; then n=$((n + 1)); else was=$s; n=0; fi\n"
                      "  sleep 0.1\n"
                      "done\n"
                      "for w in $(xdotool search --name '^Ohmling$'); do /usr/bin/python3 " + OhmlingWindowCloser() +
                      " $w; done");
    Ohmling_Register();
    std::vector<std::string> args = {"ohmling", "-game", OhmlingPacked(), "-noaudio", "-record", record};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = Runner_Main(static_cast<int>(args.size()), argv.data());
    Stop(driver);
    Stop(dog);
    return status;
}

// Runs the game with the dialog hook that answers its dialogs and starts the
// session's driver (a struct with closer and driver).
template <typename TSession>
int PlayOhmling(TSession& s, void (*onShown)(IDialogWindow&, void*), int watchdogSeconds = 120)
{
    s.closer = OhmlingWindowCloser();
    Dialog_SetShownHook(onShown, &s);
    int status = RunOhmling(s.driver, watchdogSeconds);
    Dialog_SetShownHook(nullptr, nullptr);
    return status;
}

// The project files in a folder Obwody under home.
inline std::vector<std::string> OhmlingProjectFiles(const TempDir& home)
{
    std::vector<std::string> projects;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().extension() == ".ohl" && entry.path().parent_path().filename() == "Obwody")
            projects.push_back(entry.path().string());
    return projects;
}
}  // namespace testsupport
