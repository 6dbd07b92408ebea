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
    bool typed = false;
    pid_t driver = -1;
    std::string closer;
};

// Pressed and released at once: the game sees the press (in the step that
// saw the release too, or the one before).
const std::string kHelpers = kOhmlingDriver + R"SH(tap() {
  after pressed 1 xdotool mousemove --window $g $1 $2 click 1
}
)SH";

// The add tool, the wire in the part panel, then three taps on grid cells
// (6, 6), (8, 6) and (10, 6): (32 col + 16, 32 row + 16) in the window.
const char kTaps[] = R"SH(
press 50 380
press 620 80
press 15 45
tap 208 208; tap 272 208; tap 336 208
after at "50 330" xdotool mousemove --window $g 50 330
steps 30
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
        s->typed = OhmlingType(w, "key ctrl+a BackSpace type --delay 80 'Stuki'", "Stuki");
        s->driver = Spawn(kHelpers + "xdotool key Return\ng=$(await game) || exit 3\nsteps 2\n" + kTaps +
                          "/usr/bin/python3 " + s->closer + " $g\n");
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
    EXPECT_TRUE(s.typed) << "the name never showed in the prompt";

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
