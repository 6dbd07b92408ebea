// A new user's Ohmling session on a real X display: name a project, place a
// source, wires, a switch and a bulb, turn the wires to carry current right,
// run the current and close the switch until the bulb lights (a picture),
// stop, close the window; then start again, open the project from the
// browser and find every part in its place (the pictures before and after).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OhmlingXvfbSupport.h"

using namespace testsupport;

namespace
{
const char kName[] = "Obwod";
const std::string kShots = OhmlingShotPath("session-");  // + lit.png, stopped.png, reopened.png

struct SDialog
{
    std::string text;
    bool yes = false;
};

struct SSession
{
    int run = 1;  // 1: build the circuit; 2: reopen it
    std::vector<SDialog> dialogs;
    bool typed = false;
    pid_t driver = -1;
    std::string closer;
};

// The mouse off the circuit, where the game has seen it.
const std::string kHelpers = kOhmlingDriver + R"SH(away() { after at "50 330" xdotool mousemove --window $g 50 330; }
)SH";

// Window points: the tool column (x 620), the part panel (x < 96) and the
// grid cells of the editing area, (32 col + 16, 32 row + 16). The pictures
// wait in steps of the game (30 a second), the time it has to draw.
const char kBuild[] = R"SH(
press 50 380                                    # a first click on an empty spot: the window takes it
press 620 80                                    # add
press 15 109;  press 176 208                    # source, cell (5, 6)
press 15 45;   press 208 208; press 272 208; press 336 208   # wires (6, 8, 10)
press 47 109;  press 240 208                    # switch, cell (7, 6)
press 79 141;  press 304 208                    # bulb, cell (9, 6)
press 620 48                                    # rotate: the wires carry current right
press 208 208; press 272 208; press 336 208
press 620 16                                    # run
press 240 208                                   # close the switch
away; steps 60; shot SHOTSlit.png
press 620 16; away; steps 30                    # stop
shot SHOTSstopped.png
)SH";

// Select the first row of the browser; Enter opens it.
const char kReopen[] = R"SH(
press 50 380
press 20 200
xdotool windowfocus --sync $g; steps 2
after enter 1 xdotool keydown Return
after enter 0 xdotool keyup Return
away; steps 45; shot SHOTSreopened.png
)SH";

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void OnShown(IDialogWindow& w, void* user)
{
    auto* s = static_cast<SSession*>(user);
    SDialog d{w.Text(), w.HasButton(DIALOG_YES)};
    s->dialogs.push_back(d);
    if (d.yes)
    {
        // A new project in the first run; none in the second.
        w.Press(s->run == 1 ? DIALOG_YES : DIALOG_NO);
        if (s->run == 2)
            s->driver = Spawn(kHelpers + "g=$(await game) || exit 3\nsteps 2\n" + Replace(kReopen, "SHOTS", kShots) +
                              "/usr/bin/python3 " + s->closer + " $g\n");
        return;
    }
    if (s->run == 1 && s->dialogs.size() == 3)
    {
        s->typed = OhmlingType(w, std::string("key ctrl+a BackSpace type --delay 80 '") + kName + "'", kName);
        s->driver = Spawn(kHelpers + "xdotool key Return\ng=$(await game) || exit 3\nsteps 2\n" +
                          Replace(kBuild, "SHOTS", kShots) + "/usr/bin/python3 " + s->closer + " $g\n");
        return;
    }
    w.Press(DIALOG_OK);
}

// Measures of the pictures: lit pixels of the bulb's cell in the first two,
// and the pixels of the circuit's row that differ between the last two.
std::string Measure()
{
    const std::string script =
        "/usr/bin/python3 -c \"\n"
        "from PIL import Image\n"
        "def glow(p):\n"
        "  im = Image.open(p).convert('RGB'); n = 0\n"
        "  for x in range(288, 320):\n"
        "    for y in range(192, 224):\n"
        "      r, g, b = im.getpixel((x, y)); n += r > 240 and 215 < g < 250 and b < 120\n"
        "  return n\n"
        "a = Image.open('" + kShots + "stopped.png').convert('RGB')\n"
        "b = Image.open('" + kShots + "reopened.png').convert('RGB')\n"
        "d = sum(a.getpixel((x, y)) != b.getpixel((x, y)) for x in range(160, 352) for y in range(192, 224))\n"
        "print(glow('" + kShots + "lit.png'), glow('" + kShots + "stopped.png'), d)\n\"";
    FILE* p = popen(script.c_str(), "r");
    if (!p)
        return "";
    char line[128] = {};
    std::string out = fgets(line, sizeof line, p) ? line : "";
    pclose(p);
    return out;
}

class OhmlingSessionOnX : public COhmlingOnX
{
protected:
    OhmlingSessionOnX() : COhmlingOnX(true) {}
};

TEST_F(OhmlingSessionOnX, BuildRunStopCloseAndReopenFromTheBrowser)
{
    const TempDir& home = m_Home;
    for (const char* shot : {"lit.png", "stopped.png", "reopened.png"})
        std::filesystem::remove(kShots + shot);

    SSession s;
    int first = PlayOhmling(s, OnShown);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(s.dialogs.size(), 3u);
    EXPECT_TRUE(s.typed) << "the name never showed in the prompt";

    // The one project file, in the folder Obwody of the save area, named as typed.
    const std::vector<std::string> projects = OhmlingProjectFiles(home);
    ASSERT_EQ(projects.size(), 1u) << "project files under " << home.Path();
    const std::string project = projects[0];
    EXPECT_EQ(std::filesystem::path(project).stem(), kName);
    const std::string text = ReadFile(project);
    const char* sections[][2] = {{"obj5_6", "o_Zrodlo"}, {"obj6_6", "o_PPrawo"},   {"obj7_6", "o_Wylacznik"},
                                 {"obj8_6", "o_PPrawo"}, {"obj9_6", "o_Zarowka"}, {"obj10_6", "o_PPrawo"}};
    for (const auto& sec : sections)
        EXPECT_NE(text.find(std::string("[") + sec[0] + "]\r\nnazwa=" + sec[1] + "\r\n"), std::string::npos)
            << sec[0] << " " << sec[1] << " in\n" << text;

    s.run = 2;
    s.dialogs.clear();
    s.driver = -1;
    int second = PlayOhmling(s, OnShown);
    EXPECT_EQ(second, 0);
    ASSERT_EQ(s.dialogs.size(), 2u);
    EXPECT_EQ(s.dialogs[1].text, "Rozpocząć nowy projekt?");

    std::string measured = Measure();
    int litGlow = -1, stoppedGlow = -1, differing = -1;
    ASSERT_EQ(std::sscanf(measured.c_str(), "%d %d %d", &litGlow, &stoppedGlow, &differing), 3) << measured;
    EXPECT_GT(litGlow, 20) << "the bulb is not lit in " << kShots << "lit.png";
    EXPECT_EQ(stoppedGlow, 0) << "the bulb stays lit after the stop";
    EXPECT_EQ(differing, 0) << "the reopened circuit differs from the one closed";
    // Reopening rewrote the same sections, and nothing else.
    EXPECT_EQ(ReadFile(project), text);
}
}  // namespace
