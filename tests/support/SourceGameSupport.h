// The small game many tests run: one room holding one instance of one
// object whose events (and the game's scripts) are source text, written as a
// game container and run by the real program or the runner in-process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "runner/Runner/Runner_Main.h"

namespace testsupport
{
struct SSourceGame
{
    std::string name = "source_game";
    int32_t width = 64, height = 48;  // of the game and its room
    std::string objectName = "obj_main";
    std::string roomName = "room_main";
    std::string create;  // empty: no create event
    std::string step;    // empty: no step event
    std::vector<std::pair<int32_t, std::string>> otherEvents;  // event number, source
    std::vector<std::pair<std::string, std::string>> scripts;  // name, source
    std::vector<std::string> plainObjects;  // more objects, without events, after obj_main
    // The create event runs the compiled code entry 0 instead of source.
    bool compiledCreate = false;
    int32_t lastInstanceId = 100000;
    int32_t instanceId = 100001;
};

// The game as a container file at path.
inline void WriteGameFile(const std::string& path, const gamedata::Game& g)
{
    std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A game of two 64x48 rooms, r0 (persistent as asked) and r1 (never), run
// in that order and holding the instances given; the objects are the
// caller's to add.
inline gamedata::Game TwoRoomGame(const std::string& name, int32_t lastInstanceId, int32_t room0Persistent,
                                  const std::vector<gamedata::RoomInstance>& room0,
                                  const std::vector<gamedata::RoomInstance>& room1)
{
    gamedata::Game g;
    g.general.gameName = name;
    g.general.width = 64;
    g.general.height = 48;
    g.general.lastInstanceId = lastInstanceId;
    g.general.roomOrder = {0, 1};
    gamedata::Room r0;
    r0.name = "r0";
    r0.width = 64;
    r0.height = 48;
    r0.persistent = room0Persistent;
    r0.instances = room0;
    gamedata::Room r1 = r0;
    r1.name = "r1";
    r1.persistent = 0;
    r1.instances = room1;
    g.rooms = {r0, r1};
    return g;
}

// The controller object C: global.t is 0 at the game's start and counts the
// steps from 1, then C's Step runs control.
inline gamedata::Object StepCountingController(const std::string& control)
{
    constexpr size_t kStep = 3, kOther = 7;
    constexpr int32_t kGameStart = 2;
    gamedata::Object c;
    c.name = "C";
    c.events[kStep] = {gamedata::Event{0, -1, "global.t += 1; " + control}};
    c.events[kOther] = {gamedata::Event{kGameStart, -1, std::string("global.t = 0;")}};
    return c;
}

inline void WriteSourceGame(const std::string& path, const SSourceGame& game)
{
    constexpr size_t kCreate = 0, kStep = 3, kOther = 7;
    gamedata::Game g;
    g.general.gameName = game.name;
    g.general.width = game.width;
    g.general.height = game.height;
    g.general.lastInstanceId = game.lastInstanceId;
    for (const auto& s : game.scripts)
    {
        gamedata::Script script;
        script.name = s.first;
        script.source = s.second;
        g.scripts.push_back(script);
    }
    gamedata::Object o;
    o.name = game.objectName;
    if (game.compiledCreate)
        o.events[kCreate] = {gamedata::Event{0, 0, std::nullopt}};
    else if (!game.create.empty())
        o.events[kCreate] = {gamedata::Event{0, -1, game.create}};
    if (!game.step.empty())
        o.events[kStep] = {gamedata::Event{0, -1, game.step}};
    for (const auto& e : game.otherEvents)
        o.events[kOther].push_back(gamedata::Event{e.first, -1, e.second});
    g.objects = {o};
    for (const std::string& name : game.plainObjects)
    {
        gamedata::Object plain;
        plain.name = name;
        g.objects.push_back(plain);
    }
    gamedata::Room r;
    r.name = game.roomName;
    r.caption = "";
    r.width = game.width;
    r.height = game.height;
    r.instances = {gamedata::RoomInstance{0, 0, 0, game.instanceId, -1, 1, 1, 0xFFFFFFFFu, 0}};
    g.rooms = {r};
    g.general.roomOrder = {0};
    WriteGameFile(path, g);
}

// Runs the real tessary on the game in the folder, its save area there too.
inline RunResult RunSourceGame(const TempDir& dir, const std::string& game,
                               const std::vector<std::string>& extraArgs = {})
{
    std::vector<std::string> argv = {BuiltProgram("tessary"), "-game", game, "-noaudio"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    return RunProgram(argv, dir.Path(), {"XDG_DATA_HOME=" + dir.Path()});
}

// The real program on the game on the VM or the tree interpreter
// ("-oldexec"), with no display even when an X test of this program set
// one: a message box falls back to the output console instead of waiting
// for a click.
inline RunResult RunSourceGameHeadless(const TempDir& dir, const std::string& game, bool tree)
{
    const char* display = std::getenv("DISPLAY");
    std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    RunResult r = RunSourceGame(dir, game, tree ? std::vector<std::string>{"-oldexec"} : std::vector<std::string>{});
    if (display)
        setenv("DISPLAY", kept.c_str(), 1);
    return r;
}

// The game written from its source and run on the VM ([0]) and on the tree
// interpreter ([1]): each run's lines as keep picks them, and its exit status.
struct SBothEngines
{
    std::vector<std::string> lines[2];
    int status[2] = {0, 0};
};
inline SBothEngines RunSourceGameOnBothEngines(const SSourceGame& text,
                                               std::vector<std::string> (*keep)(const std::string& output))
{
    TempDir dir;
    std::string game = dir / "game.win";
    WriteSourceGame(game, text);
    SBothEngines both;
    for (bool tree : {false, true})
    {
        RunResult r = RunSourceGameHeadless(dir, game, tree);
        EXPECT_EQ(r.signal, 0) << r.output;
        both.lines[tree] = keep(r.output);
        both.status[tree] = r.exitStatus;
    }
    return both;
}

// Runs the runner in this process on the game; what it printed goes to *out.
inline int RunRunnerOnGame(const std::string& game, std::string* out)
{
    std::string path = game;
    char a0[] = "tessary", a1[] = "-game", a2[] = "-noaudio";
    std::vector<char*> argv = {a0, a1, path.data(), a2};
    ::testing::internal::CaptureStdout();
    int status = Runner_Main(static_cast<int>(argv.size()), argv.data());
    *out = ::testing::internal::GetCapturedStdout();
    return status;
}
}  // namespace testsupport
