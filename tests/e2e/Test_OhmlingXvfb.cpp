// Ohmling on a real X display, started as the ohmling program starts it: the
// about box, the new-project question and the name prompt come up with their
// Polish texts; after a name typed with xdotool, the add tool, a part and a
// click on the grid place the part, and the project file in the save area
// holds its section. A picture of the editor goes to /tmp/ohmling-PID-editor.png.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OhmlingXvfbSupport.h"

using namespace testsupport;

namespace
{
const char kName[] = "Lampka";
const std::string kShot = OhmlingShotPath("editor.png");

struct SDialog
{
    std::string caption, text;
    bool yes = false, no = false;
};

struct SSeen
{
    std::vector<SDialog> dialogs;
    bool typed = false;
    pid_t driver = -1;
    std::string closer;
};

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
    // (the window takes the first click), press Add (tool column), the wire
    // button (part panel) and the grid cell under (300, 200) of the window,
    // take a picture and close the window.
    seen->typed = OhmlingType(w, std::string("key ctrl+a BackSpace type --delay 40 '") + kName + "'", kName);
    std::string script = kOhmlingDriver +
                         "xdotool key Return\n"
                         "g=$(await game) || exit 3\n"
                         "steps 2\n"
                         "press 50 380; press 620 80; press 15 45; press 300 200; steps 30\n"
                         "shot '" + kShot + "' || true\n"
                         "/usr/bin/python3 " + seen->closer + " $g\n";
    seen->driver = Spawn(script);
}

class OhmlingOnX : public COhmlingOnX
{
};

TEST_F(OhmlingOnX, DialogsThenAPartPlacedOnTheGridIsSavedInTheProject)
{
    const TempDir& home = m_Home;

    SSeen seen;
    int status = PlayOhmling(seen, OnShown);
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
    EXPECT_TRUE(seen.typed) << "the name never showed in the prompt";

    // Window (300, 200) is room (972, 232): the cell (9, 6). The file lies
    // in the folder Obwody of the game's save area, named as typed.
    const std::vector<std::string> projects = OhmlingProjectFiles(home);
    ASSERT_EQ(projects.size(), 1u) << "project files under " << home.Path();
    const std::string project = projects[0];
    EXPECT_EQ(std::filesystem::path(project).stem(), kName);
    const std::string text = ReadFile(project);
    EXPECT_NE(text.find("[obj9_6]\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("nazwa=o_PGora\r\n"), std::string::npos) << text;
}
}  // namespace
