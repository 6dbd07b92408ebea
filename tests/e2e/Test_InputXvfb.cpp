// Real key and mouse events on an X display (Xvfb, driven by xdotool) reach
// the per-step input state, seen through a -record file; a close request
// from the window system ends the game with status 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "TestSupport.h"

using namespace testsupport;

namespace
{
constexpr size_t kFrame = 2939;

int32_t I32(const std::string& d, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(d[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

std::string Program(const std::string& name)
{
    for (const std::string& path : {BuiltProgram(name), std::string(TQ_BINARY_DIR) + "/tools/gamedata/" + name})
        if (FileExists(path))
            return path;
    return std::string();
}

// Starts the game, waits for its window, types and clicks into it, then asks
// the window to close the way a window manager does. Each action waits until
// a step of the game saw it, so each lands in a step of its own.
const std::string kDrive = std::string(R"(
"$1" -game "$2" -record "$3" -noaudio &
pid=$!
rec="$3"
fail() { echo "DRIVER FAILED: $*"; kill $pid; exit 3; }
)" TQ_SHELL_FIND_WINDOW) + kShellStepWaits + R"(
steps 2
after at "120 90" xdotool mousemove --window "$w" 120 90
after akey 1 xdotool keydown --window "$w" a
after held 1 xdotool mousedown --window "$w" 1
after held 0 xdotool mouseup --window "$w" 1
after akey 0 xdotool keyup --window "$w" a
python3 "$4" "$w"
wait $pid
echo "game exit status $?"
)";

TEST(InputOnX, KeysAndClicksReachTheStepStateAndClosingEndsTheGame)
{
    if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run and xdotool are needed (tools/install-deps installs them)";
    const std::string pack = Program("gamedata-pack"), tessary = Program("tessary");
    if (pack.empty() || tessary.empty())
        GTEST_SKIP() << "gamedata-pack and tessary must be built first";
    TempDir dir;
    const std::string game = dir / "minimal.win", rec = dir / "input.rec";
    ASSERT_EQ(RunProgram({pack, FixturePath("minimal"), game}).exitStatus, 0);

    // No key repeats (-ardelay): on a slow machine the held a stays one press.
    RunResult run =
        RunProgram({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -ardelay 30000", "sh", "-c", kDrive,
                    "drive", tessary, game, rec, std::string(TQ_FIXTURES_DIR) + "/../support/close_window.py"},
                   dir.Path(),
                   {"ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11",
                    // X11 brings in D-Bus, whose process-lifetime allocations the sanitizer build would report
                    "LSAN_OPTIONS=suppressions=" TQ_LSAN_SUPPRESSIONS},
                   90);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("Entering main loop."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game exit status 0"), std::string::npos) << run.output;
    // The close ran the whole shutdown: graphics end reports the frame rates.
    const std::string hyphens(63, '-');
    const size_t report = run.output.find(hyphens + "\nminFPS, maxFPS, avgFPS\n");
    ASSERT_NE(report, std::string::npos) << run.output;
    EXPECT_LT(run.output.find("Entering main loop."), report);
    int32_t minimum = 0, maximum = 0, average = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + report + hyphens.size() + 24, "%d, %d, %d\n", &minimum, &maximum,
                          &average),
              3)
        << run.output;
    EXPECT_NE(run.output.find(hyphens + "\n", report + hyphens.size() + 24), std::string::npos) << run.output;

    const std::string d = ReadFile(rec);
    ASSERT_GT(d.size(), 0u);
    ASSERT_EQ(d.size() % kFrame, 0u);
    const size_t frames = d.size() / kFrame;
    int keyPressed = 0, keyReleased = 0, keyDown = 0, clickPressed = 0, clickReleased = 0;
    size_t firstDown = 0, firstClick = 0, firstUp = 0;
    std::set<std::pair<int32_t, int32_t>> positions;
    for (size_t i = 0; i < frames; ++i)
    {
        const size_t f = i * kFrame;
        keyDown += d[f + 2060 + 'A'] != 0;
        if (d[f + 2572 + 'A'])
        {
            ++keyPressed;
            firstDown = i;
        }
        if (d[f + 2316 + 'A'])
        {
            ++keyReleased;
            firstUp = i;
        }
        if (d[f + 2898])
        {
            ++clickPressed;
            firstClick = i;
        }
        clickReleased += d[f + 2883] != 0;
        positions.insert({I32(d, f + 2931), I32(d, f + 2935)});
    }
    EXPECT_EQ(keyPressed, 1);
    EXPECT_EQ(keyReleased, 1);
    EXPECT_GT(keyDown, 1);
    EXPECT_EQ(clickPressed, 1);
    EXPECT_EQ(clickReleased, 1);
    EXPECT_LT(firstDown, firstClick);
    EXPECT_LT(firstClick, firstUp);
    EXPECT_TRUE(positions.count({120, 90})) << "the mouse position never reached the step state";
}
}  // namespace
