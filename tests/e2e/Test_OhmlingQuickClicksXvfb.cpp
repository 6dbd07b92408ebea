// Quick clicks in Ohmling's editor on a real X display: each click of
// `xdotool click 1` (pressed and released at once, as a touchpad tap) places
// a part, though press and release fall between the same two steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "TestSupport.h"
#include "XvfbServer.h"
#include "game/Ohmling.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Runner/Runner_Main.h"

using namespace testsupport;

namespace
{
struct SQuickSession
{
    int dialogs = 0;
    pid_t driver = -1;
    std::string closer;
};

// The game's window is the 640 x 480 one called Ohmling; a dialog is another.
const char kHelpers[] = R"SH(pick() {
  for w in $(xdotool search --onlyvisible --name '^Ohmling$'); do
    eval "$(xdotool getwindowgeometry --shell $w)"
    if [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ]; then [ $1 = game ] && { echo $w; return; }
    else [ $1 = dialog ] && { echo $w; return; }; fi
  done
}
# Held longer than a slow frame: the tool and part buttons.
press() { xdotool mousemove --window $g $1 $2; sleep 0.4; xdotool mousedown 1; sleep 0.7; xdotool mouseup 1; sleep 0.4; }
# Pressed and released at once.
tap() { xdotool mousemove --window $g $1 $2; sleep 0.4; xdotool click 1; sleep 0.6; }
)SH";

// The add tool, the wire in the part panel, then three taps on grid cells
// (6, 6), (8, 6) and (10, 6): (32 col + 16, 32 row + 16) in the window.
const char kTaps[] = R"SH(
press 50 380
press 620 80
press 15 45
tap 208 208; tap 272 208; tap 336 208
xdotool mousemove --window $g 50 330; sleep 1
)SH";

void OnShown(IDialogWindow& w, void* user)
{
    auto* s = static_cast<SQuickSession*>(user);
    ++s->dialogs;
    if (w.HasButton(DIALOG_YES))
    {
        w.Press(DIALOG_YES);  // a new project
        return;
    }
    if (s->dialogs == 3)
    {
        // The project's name is typed; then the taps, and the window closes.
        s->driver = Spawn(std::string(kHelpers) +
                          "sleep 0.5; d=$(pick dialog)\n"
                          "xdotool windowfocus --sync $d key ctrl+a BackSpace type --delay 80 'Stuki'; "
                          "xdotool key Return; sleep 2\ng=$(pick game)\n" +
                          kTaps + "/usr/bin/python3 " + s->closer + " $g\n");
        return;
    }
    w.Press(DIALOG_OK);
}

TEST(OhmlingQuickClicksOnX, EachQuickClickPlacesAWire)
{
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/Xvfb"})
        if (!Executable(tool))
            GTEST_SKIP() << tool << " is needed (tools/install-deps installs it)";
    const std::string packed = std::string(TQ_BINARY_DIR) + "/ohmling.win";
    if (!FileExists(packed))
        GTEST_SKIP() << packed << " is made by the build";
    std::string why;
    Xvfb* x = SharedXvfb(&why);
    if (!x)
        GTEST_SKIP() << why;
    TempDir home;
    CScopedEnv env;
    env.Set("DISPLAY", x->Display());
    env.Unset("WAYLAND_DISPLAY");
    env.Set("HOME", home.Path());
    env.Set("XDG_DATA_HOME", home / "data");
    env.Set("XDG_CONFIG_HOME", home / "config");
    env.Set("SDL_VIDEODRIVER", "x11");
    env.Set("ALSOFT_DRIVERS", "null");
    Dialog_SetResponder(nullptr);
    ASSERT_TRUE(Dialog_DisplayAvailable());

    SQuickSession s;
    s.closer = std::string(TQ_FIXTURES_DIR) + "/../support/close_window.py";
    Dialog_SetShownHook(OnShown, &s);
    // Should a dialog never come, the windows are closed after a while so
    // that the test fails instead of waiting.
    pid_t dog = Spawn("sleep 120; for w in $(xdotool search --name '^Ohmling$'); do /usr/bin/python3 " + s.closer +
                      " $w; done");
    Ohmling_Register();
    std::vector<std::string> args = {"ohmling", "-game", packed, "-noaudio"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = Runner_Main(static_cast<int>(args.size()), argv.data());
    Stop(s.driver);
    Stop(dog);
    Dialog_SetShownHook(nullptr, nullptr);
    EXPECT_EQ(status, 0);

    std::vector<std::string> projects;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().extension() == ".ohl" && entry.path().parent_path().filename() == "Obwody")
            projects.push_back(entry.path().string());
    ASSERT_EQ(projects.size(), 1u) << "project files under " << home.Path();
    const std::string text = ReadFile(projects[0]);
    std::set<std::string> sections;
    const std::regex section(R"(\[(obj-?\d+_-?\d+)\])");
    for (std::sregex_iterator it(text.begin(), text.end(), section), end; it != end; ++it)
        sections.insert((*it)[1]);
    EXPECT_EQ(sections, (std::set<std::string>{"obj6_6", "obj8_6", "obj10_6"})) << text;
}
}  // namespace
