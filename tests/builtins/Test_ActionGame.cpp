// A game whose events are source text calling the actions: instances made
// absolutely and relatively, alarms, motion, inherited events, a script's
// text result and destruction, run by the runner in this process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "runner/Runner/Runner_Main.h"
#include "script/Compiled/Compiled.h"

using namespace testsupport;

namespace
{
enum : int32_t
{
    kParent,
    kChild,
    kMain
};
constexpr int32_t kAlarmEvents = 2, kStepEvents = 3, kDestroyEvents = 1;

void WriteGame(const std::string& path)
{
    gamedata::Game g;
    g.general.gameName = "action_game";
    g.general.width = 200;
    g.general.height = 200;
    gamedata::Script greet;
    greet.name = "scr_greet";
    greet.source = "return \"hi \" + argument0 + string(argument1);";
    g.scripts = {greet};

    gamedata::Object parent;
    parent.name = "obj_parent";
    parent.events[kAlarmEvents] = {gamedata::Event{0, -1, "show_debug_message(\"out: parent alarm \" + string(object_index));"}};
    gamedata::Object child;
    child.name = "obj_child";
    child.parent = kParent;
    child.events[0] = {gamedata::Event{0, -1,
                                       "action_set_alarm(2, 0);\n"
                                       "show_debug_message(\"out: child at \" + string(x) + \",\" + string(y) + "
                                       "\" rel \" + string(argument_relative));"}};
    child.events[kAlarmEvents] = {gamedata::Event{0, -1,
                                                  "action_inherited();\n"
                                                  "action_move(\"000001000\", 3);\n"
                                                  "show_debug_message(\"out: child moves \" + string(direction) + "
                                                  "\" at \" + string(speed));\n"
                                                  "action_kill_object();"}};
    child.events[kDestroyEvents] = {gamedata::Event{0, -1, "show_debug_message(\"out: child destroyed\");"}};
    gamedata::Object main;
    main.name = "obj_main";
    main.events[0] = {gamedata::Event{0, -1,
                                      "steps = 0;\n"
                                      "action_create_object(obj_child, 10, 20);\n"
                                      "action_set_relative(1);\n"
                                      "action_create_object(obj_child, 1, 2);\n"
                                      "show_debug_message(\"out: main rel \" + string(argument_relative));\n"
                                      "s = action_execute_script(scr_greet, \"you\", 7, 0, 0, 0);\n"
                                      "show_debug_message(\"out: \" + s);"}};
    main.events[kStepEvents] = {gamedata::Event{0, -1,
                                                "steps += 1;\n"
                                                "if (steps == 1) { action_move_to(7, 8); "
                                                "show_debug_message(\"out: main at \" + string(x) + \",\" + string(y)); }\n"
                                                "if (steps == 5) { show_debug_message(\"out: children \" + "
                                                "string(instance_number(obj_child))); action_end_game(); }"}};
    g.objects = {parent, child, main};
    gamedata::Room r;
    r.name = "room_main";
    r.caption = "";
    r.width = 200;
    r.height = 200;
    r.instances = {gamedata::RoomInstance{50, 60, kMain, 100001, -1, 1, 1, 0xFFFFFFFFu, 0}};
    g.rooms = {r};
    g.general.roomOrder = {0};
    std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The children's Create events start with the flag clear; the creating
// event has its own back afterwards.
const std::vector<std::string> kExpected = {
    "out: child at 10,20 rel 0", "out: child at 51,62 rel 0", "out: main rel 1", "out: hi you7",
    "out: main at 7,8",          "out: parent alarm 1",       "out: child moves 0 at 3", "out: child destroyed",
    "out: parent alarm 1",       "out: child moves 0 at 3",   "out: child destroyed", "out: children 0",
};

// Runs the game with the program's output in a file; exits 0 when it ran
// cleanly and printed what is expected, else shows the output and exits 1.
[[noreturn]] void RunGameAndCheck(const std::string& folder)
{
    std::string game = folder + "/game.win", log = folder + "/out.txt";
    WriteGame(game);
    std::fflush(nullptr);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    Compiled_SetGameCode(nullptr);
    char a0[] = "tessary", a1[] = "-game", a2[] = "-noaudio";
    std::vector<char*> argv = {a0, a1, game.data(), a2};
    int status = Runner_Main(static_cast<int>(argv.size()), argv.data());
    std::fflush(nullptr);
    dup2(saved, STDOUT_FILENO);
    std::string out = ReadFile(log);
    bool ok = status == 0 && out.find("ERROR") == std::string::npos && LinesStartingWith(out, "out: ") == kExpected;
    if (!ok)
        std::fprintf(stderr, "status %d\n%s", status, out.c_str());
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
}

// The runner ends by closing the window and device that other tests of this
// program draw with, so the game runs in a fresh copy of the program.
TEST(ActionGame, EventsCallTheActions)
{
    TempDir dir;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunGameAndCheck(dir.Path()), ::testing::ExitedWithCode(0), "");
}
}  // namespace
