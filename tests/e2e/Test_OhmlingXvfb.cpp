// Ohmling on a real X display, started as the ohmling program starts it: the
// about box, the new-project question and the name prompt come up with their
// Polish texts; after a name typed with xdotool, the add tool, a part and a
// click on the grid place the part, and the project file in the save area
// holds its section. A picture of the editor goes to /tmp/ohmling-editor.png.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XvfbServer.h"
#include "game/Ohmling.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Runner/Runner_Main.h"

using namespace testsupport;

namespace
{
const char kName[] = "Lampka";
const char kShot[] = "/tmp/ohmling-editor.png";

struct SDialog
{
    std::string caption, text;
    bool yes = false, no = false;
};

struct SSeen
{
    std::vector<SDialog> dialogs;
    pid_t driver = -1;
    std::string closer;
};

// Among the windows called Ohmling the game's is the 640 x 480 one; the
// dialog is another.
const char kFindGame[] = R"SH(pick() {
  for w in $(xdotool search --onlyvisible --name '^Ohmling$'); do
    eval "$(xdotool getwindowgeometry --shell $w)"
    if [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ]; then [ $1 = game ] && { echo $w; return; }
    else [ $1 = dialog ] && { echo $w; return; }; fi
  done
}
game() { pick game; }
press() { xdotool mousemove --window $1 $2 $3; sleep 0.3; xdotool mousedown 1; sleep 0.7; xdotool mouseup 1; sleep 0.5; }
)SH";

// Answers each dialog as a person would; after the name, drives the editor.
void OnShown(IDialogWindow& w, void* user)
{
    auto* seen = static_cast<SSeen*>(user);
    SDialog d;
    d.caption = w.Caption();
    d.text = w.Text();
    d.yes = w.HasButton(DIALOG_YES);
    d.no = w.HasButton(DIALOG_NO);
    seen->dialogs.push_back(d);
    if (d.yes)
    {
        w.Press(DIALOG_YES);
        return;
    }
    if (seen->dialogs.size() < 3)
    {
        w.Press(DIALOG_OK);
        return;
    }
    // The name prompt: type the name, then in the editor click an empty spot
    // (the window takes the first click), press Add (tool
    // column), the wire button (part panel) and the grid cell under (300, 200)
    // of the window, take a picture and close the window.
    std::string script = std::string(kFindGame) +
                         "sleep 0.5; d=$(pick dialog)\n"
                         "xdotool windowfocus --sync $d key ctrl+a BackSpace type --delay 40 '" + kName +
                         "'; xdotool key Return; sleep 2\n"
                         "g=$(game)\n"
                         "press $g 50 380; press $g 620 80; press $g 15 45; press $g 300 200; sleep 1\n"
                         "eval \"$(xdotool getwindowgeometry --shell $g)\"\n"
                         "/usr/bin/python3 -c \"from PIL import ImageGrab; ImageGrab.grab(xdisplay='$DISPLAY')"
                         ".crop(($X, $Y, $X + 640, $Y + 480)).save('" + kShot + "')\" || true\n"
                         "/usr/bin/python3 " + seen->closer + " $g\n";
    seen->driver = Spawn(script);
}

TEST(OhmlingOnX, DialogsThenAPartPlacedOnTheGridIsSavedInTheProject)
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
    setenv("DISPLAY", x->Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    Dialog_SetResponder(nullptr);
    ASSERT_TRUE(Dialog_DisplayAvailable());

    SSeen seen;
    seen.closer = std::string(TQ_FIXTURES_DIR) + "/../support/close_window.py";
    Dialog_SetShownHook(OnShown, &seen);
    // Should a dialog never come, the windows are closed after a while so
    // that the test fails instead of waiting.
    pid_t watchdog = Spawn("sleep 120; for w in $(xdotool search --name '^Ohmling$'); do /usr/bin/python3 " +
                           seen.closer + " $w; done");
    Ohmling_Register();
    std::vector<std::string> args = {"ohmling", "-game", packed, "-noaudio"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = Runner_Main(static_cast<int>(args.size()), argv.data());
    Stop(seen.driver);
    Stop(watchdog);
    Dialog_SetShownHook(nullptr, nullptr);
    EXPECT_EQ(status, 0);

    ASSERT_EQ(seen.dialogs.size(), 3u);
    for (const SDialog& d : seen.dialogs)
        EXPECT_EQ(d.caption, "Ohmling");
    EXPECT_EQ(seen.dialogs[0].text.rfind("Ohmling ver1.2", 0), 0u) << seen.dialogs[0].text;
    EXPECT_NE(seen.dialogs[0].text.find("Data rozpoczęcia projektu: 30 listopad 2013"), std::string::npos);
    EXPECT_NE(seen.dialogs[0].text.find("UWAGA!!!"), std::string::npos);
    EXPECT_EQ(seen.dialogs[1].text, "Rozpocząć nowy projekt?");
    EXPECT_TRUE(seen.dialogs[1].yes && seen.dialogs[1].no);
    EXPECT_EQ(seen.dialogs[2].text.rfind("projekt", 0), 0u) << "the proposed name: " << seen.dialogs[2].text;

    // Window (300, 200) is room (972, 232): the cell (9, 6). The file lies
    // in the folder Obwody of the game's save area, named as typed (a busy
    // display may drop a key of the name, so any one project file will do).
    std::string project;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().extension() == ".ohl" && (project.empty() || entry.path().stem() == kName))
            project = entry.path().string();
    ASSERT_FALSE(project.empty()) << "no project file under " << home.Path();
    EXPECT_EQ(std::filesystem::path(project).parent_path().filename(), "Obwody");
    const std::string text = ReadFile(project);
    EXPECT_NE(text.find("[obj9_6]\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("nazwa=o_PGora\r\n"), std::string::npos) << text;
}
}  // namespace
