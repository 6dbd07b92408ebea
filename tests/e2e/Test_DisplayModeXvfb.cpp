// display_set_* change the display mode of the real program's window on an
// X server that offers the mode (Xvfb with one more mode added through
// RandR), refuse a mode the server does not offer, and give the desktop its
// mode back when asked and when the game ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
void WriteGame(const std::string& path, const std::string& create, const std::string& step)
{
    SSourceGame g;
    g.name = "display_mode";
    g.width = 320;
    g.height = 240;
    g.objectName = "obj_probe";
    g.roomName = "room_probe";
    g.create = create;
    g.step = step;
    WriteSourceGame(path, g);
}

// Each line: what was asked, the result, the display size and whether the
// window is full-screen.
const char* kSteps = R"(
global.steps += 1;
var r;
r = -1;
switch (global.steps)
{
case 3: r = display_set_size(800, 600); break;
case 6: r = display_set_size(1280, 1024); break;
case 9: r = display_set_all(1024, 768, -1, -1); break;
case 12: r = display_set_size(800, 600); break;
case 15: game_end(); break;
}
if (r != -1 || global.steps == 5 || global.steps == 11)
    show_debug_message("MODE " + string(global.steps) + " " + string(r) + " " + string(display_get_width()) + "x"
                       + string(display_get_height()) + " full " + string(window_get_fullscreen()));
)";

// The mode is offered while the helper runs (the games start once it says
// so); the second game starts after the first ended in 800 x 600.
const char* kDrive = R"(
python3 "$3" 800 600 > ready &
helper=$!
n=0
until grep -q ready ready; do
  n=$((n + 1)); [ $n -lt 600 ] || { echo "the mode was never offered"; kill $helper; exit 3; }
  sleep 0.1
done
"$1" -game "$2" -noaudio > first.log 2>&1
echo "first exit $?"
"$1" -game "$4" -noaudio > second.log 2>&1
echo "second exit $?"
"$1" -game "$5" -noaudio > third.log 2>&1
echo "third exit $?"
"$1" -game "$4" -noaudio > fourth.log 2>&1
"$1" -game "$6" -noaudio > fifth.log 2>&1
echo "fifth exit $?"
"$1" -game "$4" -noaudio > sixth.log 2>&1
kill $helper
)";

TEST(DisplayModeOnX, SetRefusedRestoredAndGivenBackAtTheEnd)
{
    if (access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is needed (tools/install-deps installs it)";
    const std::string tessary = BuiltProgram("tessary");
    if (!FileExists(tessary))
        GTEST_SKIP() << "tessary must be built first";
    TempDir dir;
    const std::string first = dir / "first.win", second = dir / "second.win", third = dir / "third.win";
    WriteGame(first, "global.steps = 0;", kSteps);
    WriteGame(second,
              "show_debug_message(\"START \" + string(display_get_width()) + \"x\" + string(display_get_height()));"
              "game_end();",
              "");
    // Asked in a create event, before the window is first shown.
    // The game's options ask for 800 x 600 (resolution code 3) at start.
    const std::string fifth = dir / "fifth.win";
    {
        SSourceGame g;
        g.name = "display_mode_option";
        g.width = 320;
        g.height = 240;
        g.step = "global.steps += 1; if (global.steps == 3) { show_debug_message(\"OPTION \" + "
                 "string(display_get_width()) + \"x\" + string(display_get_height()) + \" full \" + "
                 "string(window_get_fullscreen())); game_end(); }";
        g.create = "global.steps = 0;";
        WriteSourceGame(fifth, g);
        std::string written = ReadFile(fifth);
        gamedata::Game data;
        std::string error;
        ASSERT_TRUE(gamedata::ReadContainer(std::vector<uint8_t>(written.begin(), written.end()), data, error))
            << error;
        data.options.words[9] = 1;   // set the display mode
        data.options.words[11] = 3;  // 800 x 600
        std::vector<uint8_t> bytes = gamedata::WriteContainer(data);
        WriteFile(fifth, std::string(bytes.begin(), bytes.end()));
    }
    WriteGame(third, "global.r = display_set_size(800, 600); global.steps = 0;",
              "global.steps += 1; if (global.steps == 3) { show_debug_message(\"CREATE \" + string(global.r) + \" \""
              " + string(display_get_width()) + \"x\" + string(display_get_height()) + \" full \""
              " + string(window_get_fullscreen())); game_end(); }");
    RunResult run = RunProgram({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", kDrive, "drive",
                                tessary, first, std::string(TQ_FIXTURES_DIR) + "/../support/add_display_mode.py", second,
                                third, fifth},
                               dir.Path(),
                               {"ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11", "XDG_DATA_HOME=" + dir.Path(),
                                "LSAN_OPTIONS=suppressions=" TQ_LSAN_SUPPRESSIONS},
                               90);
    const std::string log1 = ReadFile(dir / "first.log"), log2 = ReadFile(dir / "second.log");
    ASSERT_NE(run.output.find("first exit 0"), std::string::npos) << run.output << log1;
    ASSERT_NE(run.output.find("second exit 0"), std::string::npos) << run.output << log2;
    for (const char* line : {
             "MODE 3 1 800x600 full 1",      // the offered mode: the window is full-screen in it
             "MODE 5 -1 800x600 full 1",     // and stays so after the device reset
             "MODE 6 0 800x600 full 1",      // a mode the server does not offer: refused, nothing changes
             "MODE 9 1 1024x768 full 0",     // the desktop's mode: given back, the window as it was
             "MODE 11 -1 1024x768 full 0",
             "MODE 12 1 800x600 full 1",
         })
        EXPECT_NE(log1.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << log1;
    // The first game ended in 800 x 600; the desktop had its mode back.
    EXPECT_NE(log2.find("START 1024x768\n"), std::string::npos) << log2;
    // A window not shown yet takes the mode when it shows.
    const std::string log3 = ReadFile(dir / "third.log"), log4 = ReadFile(dir / "fourth.log");
    EXPECT_NE(log3.find("CREATE 1 800x600 full 1\n"), std::string::npos) << run.output << log3;
    EXPECT_NE(log4.find("START 1024x768\n"), std::string::npos) << log4;
    // The options' mode applies at start, and goes when the game ends.
    const std::string log5 = ReadFile(dir / "fifth.log"), log6 = ReadFile(dir / "sixth.log");
    EXPECT_NE(run.output.find("fifth exit 0"), std::string::npos) << run.output << log5;
    EXPECT_NE(log5.find("OPTION 800x600 full 1\n"), std::string::npos) << log5;
    EXPECT_NE(log6.find("START 1024x768\n"), std::string::npos) << log6;
}
}  // namespace
