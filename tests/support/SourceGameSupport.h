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
    std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
