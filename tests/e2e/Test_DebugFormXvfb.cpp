// The debugger window of "-debug" on a real X display, driven with xdotool
// through its menus as a person would: pause, step and run; watches added,
// one deleted with a held key; the instances window opening a locals
// window; the messages copied to the clipboard; Debug.ini written on close
// and read back by the next run, which Stop ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"

using namespace testsupport;

namespace
{
const char kPolish[] = "zażółć gęślą jaźń";

// obj_main counts and prints its steps; two obj_other stand beside it.
void WriteGame(const std::string& path)
{
    gamedata::Game g;
    g.general.gameName = "debugform_game";
    g.general.width = 320;
    g.general.height = 240;
    gamedata::Object main, other;
    main.name = "obj_main";
    main.events[0] = {gamedata::Event{
        0, -1, std::string("global.counter = 0; show_debug_message(\"first line\"); show_debug_message(\"") + kPolish +
                   "\");"}};
    main.events[3] = {gamedata::Event{0, -1, "global.counter += 1; show_debug_message(\"step \" + string(global.counter));"}};
    other.name = "obj_other";
    g.objects = {main, other};
    gamedata::Room r;
    r.name = "room_main";
    r.width = 320;
    r.height = 240;
    r.speed = 30;
    r.instances = {gamedata::RoomInstance{40, 40, 0, 100001}, gamedata::RoomInstance{80, 40, 1, 100002},
                   gamedata::RoomInstance{120, 40, 1, 100003}};
    g.rooms = {r};
    g.general.roomOrder = {0};
    std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// $1 program, $2 game, $3 work folder, $4 close_window.py. The game's output
// and the marks go to one log, shown at the end. Every wait is for what the
// program did (a window shown or gone, a menu open, steps printed or not),
// with a minute's limit, so a loaded machine only makes the run slower.
const char kDrive[] = R"SH(
dir="$3"; log="$3/run.log"
fail() { echo "DRIVER FAILED: $1" >> "$log"; cat "$log"; kill $pid 2>/dev/null; exit 3; }
mark() { echo "MARK $1" >> "$log"; }
late() { [ $(date +%s) -ge $end ]; }
find_window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -1; }
gone() {
  end=$(($(date +%s) + 60))
  while xdotool search --onlyvisible --name "$1" >/dev/null; do late && fail "$1 stays"; sleep 0.1; done
}
shown() { xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l; }
# Opens the menu of the window $1 with the key $2 (once the menu shows, it
# has the keyboard), then presses the keys that follow in it.
menu() {
  w=$1; k=$2; shift 2
  xdotool windowfocus --sync "$w"
  before=$(shown); end=$(($(date +%s) + 60))
  xdotool key "$k"
  while [ $(shown) -le $before ]; do late && fail "no menu after $k"; sleep 0.05; done
  for k in "$@"; do xdotool key "$k"; done
}
printed() { grep -c '^step ' "$log"; }
# Waits until the game has printed $1 steps.
until_printed() {
  end=$(($(date +%s) + 60))
  while [ $(printed) -lt $1 ]; do late && fail "fewer than $1 steps"; sleep 0.05; done
}
# Waits until no step has been printed for a second and a half.
quiet() {
  end=$(($(date +%s) + 60)); n=$(printed); same=0
  while [ $same -lt 15 ]; do
    sleep 0.1; m=$(printed)
    if [ $m = $n ]; then same=$((same + 1)); else n=$m; same=0; fi
    late && fail "the steps go on"
  done
}
# Puts the messages on the clipboard with ctrl+c until they are there.
copy_messages() {
  end=$(($(date +%s) + 60))
  until xdotool windowfocus --sync "$1" key ctrl+c && xclip -o -selection clipboard > "$dir/clip.txt" 2>/dev/null \
        && grep -q "first line" "$dir/clip.txt"; do
    late && fail "the messages never reached the clipboard"; sleep 0.2
  done
}

"$1" -debug -game "$2" -noaudio >> "$log" 2>&1 &
pid=$!
f=$(find_window '^Tessary Debugger$'); [ -n "$f" ] || fail "no debugger window"
until_printed 1
menu "$f" alt+r p; quiet; mark paused
# Two seconds paused, in which no step may come.
sleep 2; mark still
n=$(printed); menu "$f" alt+r s; until_printed $((n + 1)); quiet; mark stepped
n=$(printed); menu "$f" alt+r r; until_printed $((n + 11)); mark running

for e in 'global.counter * 2' 'instance_number(obj_other) + 0.5'; do
  menu "$f" alt+w a
  d=$(find_window '^Provide an expression$'); [ -n "$d" ] || fail "no input dialog"
  xdotool windowfocus --sync "$d" type --delay 60 "$e"
  xdotool key Return
  gone '^Provide an expression$'
done

menu "$f" alt+t i
iw=$(find_window '^Instances$'); [ -n "$iw" ] || fail "no instances window"
# A double-click on the first row once the list holds it.
end=$(($(date +%s) + 60))
until lw=$(xdotool search --onlyvisible --name '^Instance Var: ' | head -1) && [ -n "$lw" ]; do
  late && fail "no locals window"
  xdotool mousemove --window "$iw" 40 40 click --repeat 2 --delay 120 1; sleep 0.5
done
echo "LOCALS $(xdotool getwindowname "$lw")"

menu "$f" alt+t m
mw=$(find_window '^Messages$'); [ -n "$mw" ] || fail "no messages window"
copy_messages "$mw"

# The first watch row, then Delete held for a while: one watch goes.
xdotool windowfocus --sync "$f"
xdotool mousemove --window "$f" 60 140 click 1
xdotool keydown Delete; sleep 1.5; xdotool keyup Delete
[ -n "$SHOT" ] && sh -c "$SHOT"

python3 "$4" "$f"
gone '^Tessary Debugger$'
mark closed
g=$(xdotool search --onlyvisible --pid $pid | head -1); [ -n "$g" ] || fail "no game window"
python3 "$4" "$g"
wait $pid; echo "first run status $?" >> "$log"

"$1" -debug -game "$2" -noaudio >> "$log" 2>&1 &
pid=$!
f=$(find_window '^Tessary Debugger$'); [ -n "$f" ] || fail "no debugger window on the second run"
find_window '^Instances$' >/dev/null && echo "RESTORED instances" >> "$log"
find_window '^Messages$' >/dev/null && echo "RESTORED messages" >> "$log"
find_window '^Instance Var: ' >/dev/null && echo "RESTORED locals" >> "$log"
menu "$f" alt+r Up Return
wait $pid; echo "second run status $?" >> "$log"
cat "$log"
)SH";

size_t Count(const std::string& text, const std::string& what, size_t from, size_t to)
{
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos && at < to; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string FindDebugIni(const std::string& dir)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename() == "Debug.ini")
            return e.path().string();
    return std::string();
}

TEST(DebugFormOnX, DrivenThroughItsMenusAndRestoredByTheNextRun)
{
    if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0 ||
        access("/usr/bin/xclip", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run, xdotool and xclip are needed (tools/install-deps installs them)";
    const std::string tessary = BuiltProgram("tessary");
    if (!FileExists(tessary))
        GTEST_SKIP() << "tessary must be built first";
    TempDir dir;
    const std::string game = dir / "debug.win";
    WriteGame(game);
    const char* shot = std::getenv("TQ_DEBUGFORM_SHOT");  // a command that saves screenshots, when set
    RunResult run = RunProgram({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", kDrive,
                                "drive", tessary, game, dir.Path(),
                                std::string(TQ_FIXTURES_DIR) + "/../support/close_window.py"},
                               dir.Path(),
                               {"ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11", "XDG_DATA_HOME=" + dir.Path(),
                                std::string("SHOT=") + (shot ? shot : ""),
                                "LSAN_OPTIONS=suppressions=" TQ_LSAN_SUPPRESSIONS},
                               240);
    const std::string& out = run.output;
    ASSERT_EQ(out.find("DRIVER FAILED"), std::string::npos) << out;
    ASSERT_EQ(run.exitStatus, 0) << out;

    // Pause stops the steps, Step runs exactly one, Run resumes.
    const size_t paused = out.find("MARK paused"), still = out.find("MARK still"), stepped = out.find("MARK stepped"),
                 running = out.find("MARK running");
    ASSERT_TRUE(paused != std::string::npos && still != std::string::npos && stepped != std::string::npos &&
                running != std::string::npos)
        << out;
    EXPECT_EQ(Count(out, "\nstep ", paused, still), 0u) << out.substr(paused, running - paused);
    EXPECT_EQ(Count(out, "\nstep ", still, stepped), 1u) << out.substr(paused, running - paused);
    EXPECT_GT(Count(out, "\nstep ", stepped, running), 10u);

    // A double-click in the instances window opened a locals window.
    EXPECT_NE(out.find("LOCALS Instance Var: obj_"), std::string::npos) << out;

    // The messages, newest first, Polish letters whole.
    const std::string clip = ReadFile(dir / "clip.txt");
    const size_t polish = clip.find(std::string(kPolish) + "\n"), first = clip.find("first line\n");
    ASSERT_NE(polish, std::string::npos) << clip.substr(0, 400);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(polish, first);
    // Each line keeps its own line end and gets one more.
    EXPECT_EQ(clip.substr(clip.size() - 12), "first line\n\n");
    EXPECT_LT(clip.find("step "), polish);

    // Closing wrote Debug.ini: the watch that was left and the windows shown.
    const std::string ini = FindDebugIni(dir.Path());
    ASSERT_FALSE(ini.empty()) << out;
    const std::string text = ReadFile(ini);
    EXPECT_NE(text.find("Watch0=instance_number(obj_other) + 0.5"), std::string::npos) << text;
    EXPECT_NE(text.find("NumWatches=1"), std::string::npos) << text;
    EXPECT_EQ(text.find("global.counter * 2"), std::string::npos) << text;
    EXPECT_NE(text.find("FPSVisible=true"), std::string::npos) << text;
    EXPECT_NE(text.find("[InstancesWindow]"), std::string::npos) << text;
    EXPECT_NE(out.find("first run status 0"), std::string::npos) << out;

    // The next run restored the windows; Stop ended it.
    EXPECT_NE(out.find("RESTORED instances"), std::string::npos) << out;
    EXPECT_NE(out.find("RESTORED messages"), std::string::npos) << out;
    EXPECT_NE(out.find("RESTORED locals"), std::string::npos) << out;
    EXPECT_NE(out.find("second run status 0"), std::string::npos) << out;
}
}  // namespace
