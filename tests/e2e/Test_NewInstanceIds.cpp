// A new instance never takes an id that an instance holds elsewhere: in a
// persistent room waiting to be revisited, or deactivated in the running
// room. The game's last instance id lies below its rooms' ids here, so the
// counter walks into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
constexpr size_t kStep = 3;
constexpr int32_t kC = 0, kP = 1, kD = 2;

gamedata::RoomInstance Placed(int32_t object, int32_t id)
{
    return gamedata::RoomInstance{0, 0, object, id, -1, 1, 1, 0xFFFFFFFFu, 0};
}

struct SIdCase
{
    const char* name;
    const char* control;  // the controllers' Step; global.t counts the steps from 1
    std::vector<gamedata::RoomInstance> room0, room1;
};

// P is persistent; on its second step in room 0 it reports its id and how many
// controllers and placed instances are left, and ends the game.
const SIdCase kCases[] = {
    {"id of a persistent room waiting to be revisited",
     "if (global.t == 1) room_goto(1); if (global.t == 2) instance_create(0, 0, P); "
     "if (global.t == 3) room_goto(0);",
     {Placed(kC, 100001), Placed(kD, 100002)},
     {Placed(kC, 100003)}},
    {"id of an instance deactivated in the running room",
     "if (global.t == 1) instance_deactivate_object(D); if (global.t == 2) instance_create(0, 0, P); "
     "if (global.t == 3) instance_activate_object(D);",
     {Placed(kC, 100002), Placed(kD, 100001)},
     {}},
};

void WriteGame(const std::string& path, const SIdCase& c)
{
    gamedata::Game g = TwoRoomGame("new_ids", 100000, 1, c.room0, c.room1);
    gamedata::Object made;
    made.name = "P";
    made.persistent = 1;
    made.events[0] = {gamedata::Event{0, -1, std::string("steps = 0;")}};
    made.events[kStep] = {gamedata::Event{
        0, -1,
        std::string("if (room == 0) steps += 1; if (steps == 2) { show_debug_message(\"ids: P \" + string(id) + "
                    "\" C \" + string(instance_number(C)) + \" D \" + string(instance_number(D))); game_end(); }")}};
    gamedata::Object placed;
    placed.name = "D";
    g.objects = {StepCountingController(c.control), made, placed};
    WriteGameFile(path, g);
}

TEST(NewInstanceIds, SkipEveryIdAnInstanceHolds)
{
    for (const SIdCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string game = dir / "ids.win";
        WriteGame(game, c);
        RunResult run = RunSourceGame(dir, game);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        // 100001 and 100002 are taken in room 0, 100003 in room 1 while the
        // instance is made (room 1 of the second case holds nothing).
        std::string expectedId = c.room1.empty() ? "100003" : "100004";
        std::vector<std::string> expected = {"ids: P " + expectedId + " C 1 D 1"};
        EXPECT_EQ(LinesStartingWith(run.output, "ids: "), expected) << run.output;
    }
}
}  // namespace
