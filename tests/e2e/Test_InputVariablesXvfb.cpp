// The keyboard, mouse and window variables in the real program: a game
// prints them whenever they change while xdotool presses keys and buttons
// in its window on Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// Each step prints one line of the variables when it differs from the last;
// escape ends the game, and so does a long wait.
const char* kStep = R"(
var s;
s = "VARS key=" + string(keyboard_key) + " lastkey=" + string(keyboard_lastkey)
  + " lastchar=[" + keyboard_lastchar + "] string=[" + keyboard_string + "]"
  + " button=" + string(mouse_button) + " lastbutton=" + string(mouse_lastbutton)
  + " width=" + string(browser_width) + " height=" + string(browser_height)
  + " guiw=" + string(display_get_gui_width()) + " aa=" + string(display_aa)
  + " fps=" + string(fps_real > 0);
if (s != global.last) { show_debug_message(s); global.last = s; }
global.steps += 1;
if (keyboard_lastkey == vk_escape || global.steps > 1800) game_end();
)";

void WriteGame(const std::string& path)
{
    SSourceGame g;
    g.name = "input_variables";
    g.width = 200;
    g.height = 150;
    g.objectName = "obj_probe";
    g.roomName = "room_probe";
    g.create = "global.last = \"\"; global.steps = 0;";
    g.step = kStep;
    WriteSourceGame(path, g);
}

// Holds a, types bc, holds the right button, then escape. Each step waits
// until the game has printed what it did, so a slow machine only takes
// longer; the server repeats no keys (-ardelay), so a held a stays one a.
const char* kDrive = R"(
log="$3"
"$1" -game "$2" -noaudio > "$log" 2>&1 &
pid=$!
seen() {
  end=$(($(date +%s) + 30))
  while [ $(date +%s) -lt $end ]; do grep -qF -- "$1" "$log" && return 0; sleep 0.1; done
  echo "never printed: $1"; kill $pid; exit 3
}
)" TQ_SHELL_FIND_WINDOW R"(
seen "fps=1"
xdotool mousemove --window "$w" 50 40
xdotool keydown --window "$w" a
seen "key=65 lastkey=65"
xdotool keyup --window "$w" a
seen "key=0 lastkey=65"
xdotool type --window "$w" --delay 150 bc
seen "string=[abc]"
xdotool mousedown --window "$w" 3
seen "button=2 lastbutton=2"
xdotool mouseup --window "$w" 3
seen "button=0 lastbutton=2"
xdotool key --window "$w" Escape
wait $pid
echo "game exit status $?"
)";

// Each line the game printed, in order.
std::vector<std::string> VarLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("VARS ", at)) != std::string::npos)
    {
        size_t end = output.find('\n', at);
        lines.push_back(output.substr(at + 5, end - at - 5));
        at = end;
    }
    return lines;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::vector<std::string>& parts)
{
    for (const std::string& l : lines)
    {
        bool all = true;
        for (const std::string& p : parts)
            all = all && l.find(p) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

TEST(InputVariablesOnX, KeyboardMouseAndWindowVariablesReadWhatTheUserDid)
{
    if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run and xdotool are needed (tools/install-deps installs them)";
    const std::string tessary = BuiltProgram("tessary");
    if (!FileExists(tessary))
        GTEST_SKIP() << "tessary must be built first";
    TempDir dir;
    const std::string game = dir / "probe.win", log = dir / "game.log";
    WriteGame(game);
    RunResult run = RunProgram({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -ardelay 30000", "sh", "-c",
                                kDrive, "drive", tessary, game, log},
                               dir.Path(),
                               {"ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11", "XDG_DATA_HOME=" + dir.Path(),
                                "LSAN_OPTIONS=suppressions=" TQ_LSAN_SUPPRESSIONS},
                               90);
    const std::string out = ReadFile(log);
    ASSERT_EQ(run.exitStatus, 0) << run.output << out;
    ASSERT_NE(run.output.find("game exit status 0"), std::string::npos) << run.output << out;
    // The runner installed every hook a real run needs.
    EXPECT_EQ(out.find("Hook not installed"), std::string::npos) << out;
    const std::vector<std::string> lines = VarLines(out);
    ASSERT_FALSE(lines.empty()) << out;

    // The window's client area is the room's size; the GUI size follows it.
    EXPECT_TRUE(AnyLineHas(lines, {"width=200 height=150 guiw=200"})) << out;
    EXPECT_TRUE(AnyLineHas(lines, {"fps=1"})) << out;
    // The device's anti-aliasing levels: some of 2, 4, 8 and 16 (Mesa offers some).
    const size_t aa = lines[0].find(" aa=");
    ASSERT_NE(aa, std::string::npos);
    const int mask = std::atoi(lines[0].c_str() + aa + 4);
    EXPECT_GT(mask, 0) << lines[0];
    EXPECT_EQ(mask & ~(2 | 4 | 8 | 16), 0) << lines[0];
    // a held: the current key, the last key, the last character and the text.
    EXPECT_TRUE(AnyLineHas(lines, {"key=65 lastkey=65 lastchar=[a] string=[a]"})) << out;
    // a released: no current key; the last key stays.
    EXPECT_TRUE(AnyLineHas(lines, {"key=0 lastkey=65 lastchar=[a] string=[a] "})) << out;
    EXPECT_TRUE(AnyLineHas(lines, {"lastkey=67 lastchar=[c] string=[abc]"})) << out;
    // The right button held, then released: the last button stays.
    EXPECT_TRUE(AnyLineHas(lines, {"string=[abc] button=2 lastbutton=2"})) << out;
    EXPECT_TRUE(AnyLineHas(lines, {"string=[abc] button=0 lastbutton=2"})) << out;
}
}  // namespace
