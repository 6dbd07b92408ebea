// Whole games through the real program that save and load in the middle of
// their run: what a loaded save holds must behave as the game did.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
RunResult RunTessary(const TempDir& dir, const std::string& game, bool tree)
{
    return RunSourceGameHeadless(dir, game, tree);
}

// A save made in the step that (de)activated an instance, before the end of
// the pass moved it to its new list. After the load (once: a file marks it,
// since the load brings the step counter back) the game deactivates and
// activates again and counts the instance every way it can be counted.
TEST(GameSaveRuns, ASaveMadeWhileActivationsWaitLoadsEachInstanceOnceInItsList)
{
    struct SCase
    {
        const char* name;
        const char* makeStep;  // step 1
        const char* saveStep;  // step 2
        const char* laterSteps;  // from step 5 on, after the load
    };
    const SCase cases[] = {
        // q deactivated at step 1, activated again in the saving step.
        {"activated before the save", "q = instance_create(1, 1, obj_q); instance_deactivate_object(obj_q);",
         "instance_activate_all(); game_save(\"s.dat\");",
         "if (s == 5) instance_deactivate_object(obj_q);\n"
         "if (s == 6) instance_activate_all();\n"},
        // q active until the saving step deactivates it.
        {"deactivated before the save", "q = instance_create(1, 1, obj_q);",
         "instance_deactivate_object(obj_q); game_save(\"s.dat\");",
         "if (s == 5) instance_activate_all();\n"},
    };
    for (const SCase& c : cases)
    {
        for (bool tree : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (tree ? ", tree interpreter" : ", VM"));
            TempDir dir;
            SSourceGame g;
            g.name = "save_lists";
            g.plainObjects = {"obj_q"};
            g.create = "s = 0; q = noone;";
            g.step = std::string("s += 1;\n") +
                     "if (s == 1) { " + c.makeStep + " }\n" +
                     "if (s == 2) { " + c.saveStep + " }\n"
                     "if (s == 3 && file_exists(\"loaded\")) show_debug_message(\"out: back at 3\");\n"
                     "else if (s == 3) {"
                     " var f; f = file_text_open_write(\"loaded\"); file_text_close(f); game_load(\"s.dat\"); }\n" +
                     c.laterSteps +
                     "if (s == 8) { var n; n = 0; with (obj_q) n += 1;\n"
                     "  show_debug_message(\"out: \" + string(s) + \" exists \" + string(instance_exists(q)) +"
                     " \" number \" + string(instance_number(obj_q)) + \" with \" + string(n));\n"
                     "  game_end(); }";
            std::string game = dir / "game.win";
            WriteSourceGame(game, g);
            RunResult r = RunTessary(dir, game, tree);
            EXPECT_EQ(r.signal, 0) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            EXPECT_EQ(LinesStartingWith(r.output, "out: "),
                      (std::vector<std::string>{"out: back at 3", "out: 8 exists 1 number 1 with 1"}))
                << r.output;
        }
    }
}
// The game of the save-check tests: the first step either loads load.dat or
// makes obj_q's instance and saves to made.dat; the next says what it has.
SSourceGame CheckedSaveGame()
{
    SSourceGame g;
    g.name = "save_check";
    g.plainObjects = {"obj_q"};
    g.create = "s = 0; global.mark = \"none\";";
    g.step =
        "s += 1;\n"
        "if (s == 1) { if (file_exists(\"load.dat\")) game_load(\"load.dat\");\n"
        "  else { global.mark = \"new save\"; q = instance_create(5, 6, obj_q); q.hp = 17;"
        " game_save(\"made.dat\"); game_end(); } }\n"
        "if (s == 2) { var m, n; m = global.mark;\n"
        "  n = 0; qx = -1; qy = -1; qhp = -1; with (obj_q) { n += 1; other.qx = x; other.qy = y; other.qhp = hp; }\n"
        "  show_debug_message(\"out: \" + m + \" \" + string(n) + \" \" + string(qx) + \" \" + string(qy) + \" \""
        " + string(qhp));\n"
        "  game_end(); }";
    return g;
}

// Where the f32 pair x = 5, y = 6 of obj_q's instance starts in a save.
size_t InstanceXAt(const std::string& save)
{
    const unsigned char xy[] = {0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40};
    return save.find(std::string(reinterpret_cast<const char*>(xy), sizeof xy));
}

// A save whose bytes were damaged after it was written is refused whole,
// with the load's own message, however the damage reads; an intact one
// loads. The damage sits inside the saved instance's record.
TEST(GameSaveRuns, ADamagedSaveIsRefusedWhole)
{
    TempDir dir;
    std::string game = dir / "game.win";
    WriteSourceGame(game, CheckedSaveGame());
    RunResult made = RunTessary(dir, game, false);
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    const std::string area = dir / "save_check";
    const std::string save = ReadFile(area + "/made.dat");
    const size_t x = InstanceXAt(save);
    ASSERT_NE(x, std::string::npos);
    ASSERT_LT(x + 56, save.size());

    struct SCase
    {
        const char* name;
        std::string bytes;
        const char* out;
    };
    std::string moved = save;
    const float far = 77.0f;
    std::memcpy(&moved[x], &far, sizeof far);
    std::string scrambled = save;
    for (size_t i = 0; i < 56; ++i)
        scrambled[x + i] = static_cast<char>(i * 37 + 11);
    std::string flipped = save;
    flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 0x01);
    const SCase cases[] = {
        {"intact", save, "out: new save 1 5 6 17"},
        {"x of the instance changed", moved, nullptr},
        {"56 bytes of the instance scrambled", scrambled, nullptr},
        {"the check itself changed", flipped, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(area + "/load.dat", c.bytes);
        RunResult r = RunTessary(dir, game, false);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "),
                  std::vector<std::string>{c.out ? c.out : "out: none 0 -1 -1 -1"})
            << r.output;
        const bool refused =
            r.output.find("Game load failed: the save is broken or cut short; nothing was changed") != std::string::npos;
        EXPECT_EQ(refused, c.out == nullptr) << r.output;
    }
}

// A save made before saves carried their check (the fixture: the same two
// objects, obj_q's instance at 5,6 with hp 17, global.mark "old save") loads
// as it always did.
TEST(GameSaveRuns, ASaveWithoutTheCheckStillLoads)
{
    TempDir dir;
    std::string game = dir / "game.win";
    WriteSourceGame(game, CheckedSaveGame());
    // The save area of the game, named after it.
    const std::string area = dir / "save_check";
    mkdir(area.c_str(), 0700);
    WriteFile(area + "/load.dat", ReadFile(std::string(TQ_FIXTURES_DIR) + "/save/unchecked.dat"));
    for (bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "tree interpreter" : "VM");
        RunResult r = RunTessary(dir, game, tree);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{"out: old save 1 5 6 17"})
            << r.output;
    }
}
}  // namespace
