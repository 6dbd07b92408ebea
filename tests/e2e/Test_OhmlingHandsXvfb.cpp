// Ohmling on a real X display as a quick hand uses it: five sources placed
// each by one xdotool command that moves to a cell and presses there, after
// resting on the bulb button, land on the five pressed cells (none in the
// part panel, no negative cell in the project file); and the project
// browser with a selected and a hovered row shows the names under the bars,
// and long names stay inside the list (a picture: /tmp/ohmling-PID-browser.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OhmlingXvfbSupport.h"

using namespace testsupport;

namespace
{
const std::string kBrowserShot = OhmlingShotPath("browser.png");


// Window points of the cells pressed: (32 col + 16, 32 row + 16); window x
// below 96 is the part panel and 608 on the tool column.
struct SCell
{
    int col, row;
};
const SCell kCells[] = {{4, 1}, {8, 3}, {12, 7}, {17, 13}, {5, 12}};

struct SSession
{
    bool named = true;  // Yes to the new-project question, then a name
    std::string drive;  // what the driver does in the editor
    std::string closer;
    std::vector<std::string> dialogs;
    bool typed = false;
    pid_t driver = -1;
};

void OnShown(IDialogWindow& w, void* user)
{
    auto* s = static_cast<SSession*>(user);
    s->dialogs.push_back(w.Text());
    const std::string drive =
        "g=$(await game) || exit 3\nsteps 2\n" + s->drive + "/usr/bin/python3 " + s->closer + " $g\n";
    if (w.HasButton(DIALOG_YES))
    {
        w.Press(s->named ? DIALOG_YES : DIALOG_NO);
        if (!s->named)
            s->driver = Spawn(kOhmlingDriver + drive);
        return;
    }
    if (s->named && s->dialogs.size() == 3)
    {
        s->typed = OhmlingType(w, "key ctrl+a BackSpace type --delay 80 Piec", "Piec");
        s->driver = Spawn(kOhmlingDriver + "xdotool key Return\n" + drive);
        return;
    }
    w.Press(DIALOG_OK);
}

class OhmlingHandsOnX : public COhmlingOnX
{
protected:
    OhmlingHandsOnX() : COhmlingOnX(true) {}

    // The projects' folder in the save area.
    std::filesystem::path Projects() const { return std::filesystem::path(m_Home / "data") / "Ohmling" / "Obwody"; }

    int Play(SSession& s)
    {
        return PlayOhmling(s, OnShown);
    }
};

TEST_F(OhmlingHandsOnX, EachSourceMovedToAndPressedInOneCommandLandsOnThePressedCell)
{
    SSession s;
    // A first click on an empty spot (the window takes it), the add tool and
    // the source; then for each cell: rest on the bulb button (until the
    // game has seen the mouse there), and move and press in one command.
    s.drive = "press 50 380; press 620 80; press 15 109\n";
    for (const SCell& c : kCells)
        s.drive += "after at \"79 141\" xdotool mousemove --window $g 79 141\n"
                   "after held 1 xdotool mousemove --window $g " +
                   std::to_string(32 * c.col + 16) + " " + std::to_string(32 * c.row + 16) +
                   " mousedown 1\n"
                   "after held 0 xdotool mouseup 1\n";
    s.drive += "steps 15\n";
    EXPECT_EQ(Play(s), 0);
    ASSERT_EQ(s.dialogs.size(), 3u);
    EXPECT_TRUE(s.typed) << "the name never showed in the prompt";

    // The one project file, named as typed, holds the five cells and
    // nothing else.
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(Projects()))
        for (const auto& entry : std::filesystem::directory_iterator(Projects()))
            if (entry.path().extension() == ".ohl")
                files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << "project files in " << Projects();
    EXPECT_EQ(files[0].stem(), "Piec");
    const std::string text = ReadFile(files[0].string());
    for (const SCell& c : kCells)
    {
        std::string section = "[obj" + std::to_string(c.col) + "_" + std::to_string(c.row) + "]\r\nnazwa=o_Zrodlo\r\n";
        EXPECT_NE(text.find(section), std::string::npos) << section << " in\n" << text;
    }
    EXPECT_EQ(text.find("obj-"), std::string::npos) << "a part off the grid:\n" << text;
    size_t sections = 0;
    for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) ++sections;
    EXPECT_EQ(sections, std::size(kCells)) << text;
}

TEST_F(OhmlingHandsOnX, TheBrowsersSelectedAndHoveredRowsShowTheirNamesAndLongNamesStayInTheList)
{
    std::filesystem::create_directories(Projects());
    for (const char* name : {"Żółw ćwiczy długo.ohl", "Obwód ćwiczebny numer jeden.ohl", "Lampa w pokoju dziecka.ohl",
                             "Silnik elektryczny duży.ohl"})
        std::ofstream(Projects() / name) << "[obj1_1]\r\nnazwa=o_PGora\r\n";
    std::filesystem::remove(kBrowserShot);

    SSession s;
    s.named = false;
    // The browser's rows: the list field starts at window (0, 192); row k
    // (k = -1 first) has its bar at y 192 + 15 (k + 1), 15 high. Select row
    // 0 and rest on row 1.
    s.drive = std::string(
                  "press 50 380; press 20 214\n"
                  "after at \"20 229\" xdotool mousemove --window $g 20 229; steps 36; shot ") +
              kBrowserShot + "\n";
    EXPECT_EQ(Play(s), 0);
    ASSERT_EQ(s.dialogs.size(), 2u);

    // In each bar, away from its edge: the name's strokes (bright) and the
    // tinted field between them (dark) must both be there. Right of the
    // list (between it and the scroll arrows, and over the grid) no white
    // of a name may show.
    const std::string script =
        std::string(
            "/usr/bin/python3 -c \"\n"
            "from PIL import Image\n"
            "im = Image.open('") +
        kBrowserShot +
        "').convert('RGB')\n"
        "def count(x0, x1, y0, y1, test):\n"
        "  return sum(1 for x in range(x0, x1) for y in range(y0, y1) if test(im.getpixel((x, y))))\n"
        "bright = lambda p: sum(p) > 600\n"
        "dark = lambda p: sum(p) < 450\n"
        "white = lambda p: min(p) >= 240\n"
        "print(count(6, 70, 209, 220, bright), count(6, 70, 209, 220, dark),\n"
        "      count(6, 70, 224, 235, bright), count(6, 70, 224, 235, dark),\n"
        "      count(78, 82, 192, 332, white) + count(96, 330, 192, 332, white))\n\"";
    FILE* p = popen(script.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[160] = {};
    std::string measured = fgets(line, sizeof line, p) ? line : "";
    pclose(p);
    int selBright = -1, selDark = -1, hovBright = -1, hovDark = -1, spilled = -1;
    ASSERT_EQ(std::sscanf(measured.c_str(), "%d %d %d %d %d", &selBright, &selDark, &hovBright, &hovDark, &spilled), 5)
        << "no picture? " << measured;
    EXPECT_GT(selBright, 30) << "the selected row's name is hidden (" << kBrowserShot << ")";
    EXPECT_GT(selDark, 100) << "the selected row is one colour (" << kBrowserShot << ")";
    EXPECT_GT(hovBright, 30) << "the hovered row's name is hidden (" << kBrowserShot << ")";
    EXPECT_GT(hovDark, 100) << "the hovered row is one colour (" << kBrowserShot << ")";
    EXPECT_EQ(spilled, 0) << "a name runs out of the list (" << kBrowserShot << ")";
}
}  // namespace
