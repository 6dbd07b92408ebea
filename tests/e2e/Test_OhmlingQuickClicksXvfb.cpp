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

#include "OhmlingXvfbSupport.h"

using namespace testsupport;

namespace
{
struct SQuickSession
{
    int dialogs = 0;
    pid_t driver = -1;
    std::string closer;
};

const std::string kHelpers = std::string(kOhmlingPick) + kOhmlingPress + R"SH(# Pressed and released at once.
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

class OhmlingQuickClicksOnX : public COhmlingOnX
{
};

TEST_F(OhmlingQuickClicksOnX, EachQuickClickPlacesAWire)
{
    const TempDir& home = m_Home;

    SQuickSession s;
    int status = PlayOhmling(s, OnShown);
    EXPECT_EQ(status, 0);

    const std::vector<std::string> projects = OhmlingProjectFiles(home);
    ASSERT_EQ(projects.size(), 1u) << "project files under " << home.Path();
    const std::string text = ReadFile(projects[0]);
    std::set<std::string> sections;
    const std::regex section(R"(\[(obj-?\d+_-?\d+)\])");
    for (std::sregex_iterator it(text.begin(), text.end(), section), end; it != end; ++it)
        sections.insert((*it)[1]);
    EXPECT_EQ(sections, (std::set<std::string>{"obj6_6", "obj8_6", "obj10_6"})) << text;
}
}  // namespace
