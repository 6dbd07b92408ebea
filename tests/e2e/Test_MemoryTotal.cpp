// The real program keeps surfaces, buffers and grids together within the
// engine's total: with two big buffers made, a loop of large surfaces gets
// only the few that fit, a grid past the total is refused, and freeing a
// buffer makes room again.
#include <gtest/gtest.h>

#include <string>

#include "SourceGameSupport.h"
#include "core/Memory/Memory_Bound.h"

using namespace testsupport;

namespace
{
int Number(const std::string& output, const std::string& label)
{
    size_t at = output.find(label);
    return at == std::string::npos ? -99 : std::stoi(output.substr(at + label.size()));
}

// Runs a game whose Create event is `create` through the real program.
RunResult RunCreateGame(const TempDir& dir, const std::string& name, const std::string& create)
{
    SSourceGame game;
    game.name = name;
    game.create = create;
    const std::string path = dir / "game.win";
    WriteSourceGame(path, game);
    // A long limit: two 1 GB buffers make a sanitizer build map shadow for each.
    return RunProgram({BuiltProgram("tessary"), "-game", path, "-noaudio", "-noerrors"}, dir.Path(),
                      {"XDG_DATA_HOME=" + dir.Path()}, 300);
}

TEST(MemoryTotal, SurfacesBuffersAndGridsShareOneTotal)
{
    TempDir dir;
    RunResult r = RunCreateGame(dir, "memory_total",
                                "var b1, b2, n, i;"
                                "b1 = buffer_create(1000000000, buffer_fixed, 1);"
                                "b2 = buffer_create(1000000000, buffer_fixed, 1);"
                                "show_debug_message(\"buffers: \" + string(b1 >= 0 && b2 >= 0));"
                                "n = 0;"
                                "for (i = 0; i < 100; i += 1) { if (surface_create(2048, 2048) >= 0) n += 1; }"
                                "show_debug_message(\"surfaces made: \" + string(n));"
                                "show_debug_message(\"grid: \" + string(ds_grid_create(2000, 2000)));"
                                "buffer_delete(b1);"
                                "show_debug_message(\"after a free: \" + string(surface_create(2048, 2048) >= 0));"
                                "game_end();");
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    ASSERT_EQ(Number(r.output, "buffers: "), 1) << r.output;
    // 16 MB a surface: what the two buffers leave of the total, at most.
    const int room = static_cast<int>((MEMORY_TOTAL_LIMIT - 2e9) / (2048.0 * 2048 * 4));
    const int made = Number(r.output, "surfaces made: ");
    EXPECT_GE(made, 1) << r.output;
    EXPECT_LE(made, room) << r.output;
    EXPECT_EQ(Number(r.output, "grid: "), -1) << r.output;
    EXPECT_NE(r.output.find("Invalid surface dimensions"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ds_grid_create: grid too large"), std::string::npos) << r.output;
    EXPECT_EQ(Number(r.output, "after a free: "), 1) << r.output;
}

// A game that asks for large surfaces without end gets those that fit in the
// total, each one past it refused with the built-in's error, and goes on.
TEST(MemoryTotal, AHundredThousandLargeSurfacesStopAtTheTotal)
{
    TempDir dir;
    RunResult r = RunCreateGame(dir, "surface_flood",
                                "var n, i;"
                                "n = 0;"
                                "for (i = 0; i < 100000; i += 1) { if (surface_create(2048, 2048) >= 0) n += 1; }"
                                "show_debug_message(\"surfaces made: \" + string(n));"
                                "game_end();");
    ASSERT_EQ(r.exitStatus, 0) << r.output.substr(0, 2000);
    const int made = Number(r.output, "surfaces made: ");
    EXPECT_GE(made, 1) << r.output.substr(0, 2000);
    EXPECT_LE(made, static_cast<int>(MEMORY_TOTAL_LIMIT / (2048.0 * 2048 * 4))) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("Invalid surface dimensions"), std::string::npos) << r.output.substr(0, 2000);
}
}  // namespace
