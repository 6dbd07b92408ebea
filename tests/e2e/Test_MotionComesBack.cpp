// An instance that comes back to the running room (its persistent room
// revisited, activated, loaded from a save, carried over as persistent) goes
// on moving with the speeds, gravity or path it came back with, even when
// nothing moved while it was away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
constexpr size_t kCreate = 0, kStep = 3;
constexpr int32_t kEndStep = 2;

struct SComeBackCase
{
    const char* name;
    const char* moverCreate;  // the mover M: gets its motion here
    uint32_t moverPersistent;
    int32_t room0Persistent;
    // The controller C's Step; global.t counts the steps from 1.
    const char* control;
    std::vector<std::string> expected;  // M's End Step lines, "at x,y"
};

// Every case leaves a stretch in which no active instance moves, so a
// motion pass finds everything at rest before the mover comes back.
const SComeBackCase kCases[] = {
    {"persistent room revisited with a speed", "hspeed = 1;", 0, 1,
     "if (global.t == 3) room_goto(1); if (global.t == 5) room_goto(0); if (global.t == 8) game_end();",
     {"at 11,0", "at 12,0", "at 13,0", "at 14,0"}},
    {"persistent room revisited with gravity", "gravity = 1; gravity_direction = 270;", 0, 1,
     "if (global.t == 3) room_goto(1); if (global.t == 5) room_goto(0); if (global.t == 8) game_end();",
     {"at 10,1", "at 10,3", "at 10,6", "at 10,10"}},
    {"persistent room revisited on a path", "path_start(0, 1, 0, true);", 0, 1,
     "if (global.t == 3) room_goto(1); if (global.t == 5) room_goto(0); if (global.t == 8) game_end();",
     {"at 1,0", "at 2,0", "at 3,0", "at 4,0"}},
    {"activated", "hspeed = 1;", 0, 0,
     "if (global.t == 1) instance_deactivate_object(M); if (global.t == 4) instance_activate_object(M); "
     "if (global.t == 7) game_end();",
     {"at 11,0", "at 12,0", "at 13,0"}},
    // The save is taken moving; the mover then stops, and the load brings
    // the motion back. A map, which saves leave out, remembers the load.
    {"loaded", "hspeed = 1;", 0, 0,
     "if (global.t == 1) global.m = ds_map_create(); var loaded; loaded = ds_map_exists(global.m, \"l\"); "
     "if (global.t == 2 && !loaded) game_save(\"motion.sav\"); "
     "if (global.t == 3 && !loaded) with (M) hspeed = 0; "
     "if (global.t == 5 && !loaded) { ds_map_add(global.m, \"l\", 1); game_load(\"motion.sav\"); } "
     "if (global.t == 5 && loaded) game_end();",
     {"at 11,0", "at 12,0", "at 12,0", "at 12,0", "at 12,0", "at 12,0", "at 13,0"}},
    {"carried over as persistent", "hspeed = 1;", 1, 0,
     "if (global.t == 3) room_goto(1); if (global.t == 6) game_end();",
     {"at 11,0", "at 12,0", "at 13,0", "at 14,0"}},
};

void WriteGame(const std::string& path, const SComeBackCase& c)
{
    gamedata::Game g = TwoRoomGame("motion_comes_back", 100010, c.room0Persistent,
                                   {gamedata::RoomInstance{10, 0, 0, 100001, -1, 1, 1, 0xFFFFFFFFu, 0},
                                    gamedata::RoomInstance{0, 0, 1, 100002, -1, 1, 1, 0xFFFFFFFFu, 0}},
                                   {gamedata::RoomInstance{0, 0, 1, 100003, -1, 1, 1, 0xFFFFFFFFu, 0}});
    gamedata::Path straight;
    straight.name = "pth_straight";
    straight.kind = 0;
    straight.closed = 0;
    straight.points = {{0, 0, 100}, {100, 0, 100}};
    g.paths = {straight};
    gamedata::Object mover;
    mover.name = "M";
    mover.persistent = c.moverPersistent;
    mover.events[kCreate] = {gamedata::Event{0, -1, std::string(c.moverCreate)}};
    mover.events[kStep] = {gamedata::Event{
        kEndStep, -1, std::string("show_debug_message(\"at \" + string(round(x)) + \",\" + string(round(y)));")}};
    g.objects = {mover, StepCountingController(c.control)};
    WriteGameFile(path, g);
}

TEST(MotionComesBack, AnInstanceThatComesBackGoesOnMoving)
{
    for (const char* engine : {"", "-oldexec"})
        for (const SComeBackCase& c : kCases)
        {
            SCOPED_TRACE(std::string(c.name) + " " + engine);
            TempDir dir;
            std::string game = dir / "motion.win";
            WriteGame(game, c);
            std::vector<std::string> args;
            if (*engine)
                args.push_back(engine);
            RunResult run = RunSourceGame(dir, game, args);
            EXPECT_EQ(run.exitStatus, 0) << run.output;
            EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
            EXPECT_EQ(LinesStartingWith(run.output, "at "), c.expected) << run.output;
        }
}
}  // namespace
