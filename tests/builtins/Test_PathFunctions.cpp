// The path built-ins, draw_path and the planner and grid built-ins that
// write paths.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../graphics/RecordingDevice.h"
#include "../runtime/Test_InstanceWorld.h"
#include "BuiltinsTestSupport.h"
#include "core/Error/Code_Error.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Motion/Motion_Grid.h"
#include "runtime/Path/Path_Main.h"

using namespace builtinstest;

namespace
{
// Exercises the path built-ins by name, from making and querying paths to editing, drawing and
// planning them. NewPath builds a path through the built-ins themselves, and the tests then read
// it back through the query functions. Paths and grids sit in global tables that the fixture
// empties, so the first id in each test is 0. The derived drawing fixture adds a recording device
// and reads the vertices that draw_path sends to it.
class PathFunctions : public testworld::World
{
protected:
    void SetUp() override
    {
        testworld::World::SetUp();
        table = new RegisteredTable();
        Path_Init();
    }
    void TearDown() override
    {
        // Paths and grids outlive the test that made them, so both tables are emptied or the next
        // test's ids would not start at 0.
        Path_Clear();
        MPGrid_FreeAll();
        delete table;
        testworld::World::TearDown();
    }
    static std::string LastError() { return g_pErrorLast ? g_pErrorLast : ""; }
    static bool Reported(const char* text) { return LastError().find(text) != std::string::npos; }
    static std::string Text(const char* name, double arg)
    {
        // Call hands back a number, so built-ins that return text are entered directly here.
        SValue a = SValue_MakeReal(arg), result = SValue_MakeReal(0);
        Code_Function_Entry(IdOf(name))->function(&result, nullptr, nullptr, 1, &a);
        // A result that is not text becomes a marker that matches no expected name, so the
        // comparison fails instead of reading a wrong kind of value.
        std::string out = SValue_IsString(&result) ? SValue_AsText(&result) : "<not a text>";
        SValue_Free(&result);
        return out;
    }
    // A new path through the built-ins, with the points given.
    static double NewPath(std::initializer_list<std::array<double, 3>> points, double closed = 0)
    {
        double p = Call("path_add", nullptr, nullptr, {});
        Call("path_set_closed", nullptr, nullptr, {p, closed});
        for (const auto& q : points)
            Call("path_add_point", nullptr, nullptr, {p, q[0], q[1], q[2]});
        return p;
    }

    RegisteredTable* table = nullptr;
};

TEST_F(PathFunctions, QueriesOfAPath)
{
    // The length is 10 + 20 = 30. Position 0.5 is 15 along: 10 to the corner and 5 down, giving
    // (10, 5). Position 1/6 is 5 along, halfway from speed 100 to 50, giving 75. Position 2 is
    // held at the end, where the speed is 100.
    double p = NewPath({{{0, 0, 100}}, {{10, 0, 50}}, {{10, 20, 100}}});
    EXPECT_EQ(p, 0);
    struct Case
    {
        const char* name;
        std::vector<double> extra;
        double expected;
    } cases[] = {
        {"path_exists", {}, 1},           {"path_get_length", {}, 30},      {"path_get_kind", {}, 0},
        {"path_get_closed", {}, 0},       {"path_get_precision", {}, 4},    {"path_get_number", {}, 3},
        {"path_get_point_x", {1}, 10},    {"path_get_point_y", {2}, 20},    {"path_get_point_speed", {1}, 50},
        {"path_get_point_x", {99}, 0},    {"path_get_point_speed", {-1}, 0}, {"path_get_x", {0.5}, 10},
        {"path_get_y", {0.5}, 5},         {"path_get_speed", {1.0 / 6}, 75}, {"path_get_speed", {2}, 100},
    };
    for (const Case& c : cases)
    {
        // The rows differ in length, so the arguments are gathered in a vector with the path id
        // first.
        std::vector<SValue> args = {SValue_MakeReal(p)};
        for (double e : c.extra)
            args.push_back(SValue_MakeReal(e));
        SValue result = SValue_MakeReal(0);
        Code_Function_Entry(IdOf(c.name))->function(&result, nullptr, nullptr, static_cast<int32_t>(args.size()),
                                                      args.data());
        EXPECT_NEAR(SValue_AsReal(&result), c.expected, 1e-9) << c.name;
    }
    EXPECT_EQ(Text("path_get_name", p), "__newpath0");
    EXPECT_EQ(Text("path_name", 5), "<undefined>");
}

TEST_F(PathFunctions, QueriesOfAMissingPathGiveMinusOne)
{
    for (const char* name : {"path_get_length", "path_get_kind", "path_get_closed", "path_get_precision",
                             "path_get_number"})
        EXPECT_EQ(Call(name, nullptr, nullptr, {3}), -1) << name;
    for (const char* name : {"path_get_point_x", "path_get_point_y", "path_get_point_speed", "path_get_x",
                             "path_get_y", "path_get_speed"})
        EXPECT_EQ(Call(name, nullptr, nullptr, {3, 0}), -1) << name;
    // Existence is a plain yes or no, so a missing path gives 0 here and not -1.
    EXPECT_EQ(Call("path_exists", nullptr, nullptr, {3}), 0);
    // Setters and point operations on a missing path do nothing and say nothing.
    Call("path_add_point", nullptr, nullptr, {3, 1, 1, 100});
    Call("path_set_kind", nullptr, nullptr, {-1, 1});
    Call("path_rotate", nullptr, nullptr, {3, 90});
    EXPECT_FALSE(g_ErrorOccurred);
}

TEST_F(PathFunctions, SettersAndPointOperations)
{
    double p = NewPath({{{0, 0, 100}}, {{10, 0, 100}}});
    // A kind outside the known ones is ignored and the old kind stays.
    Call("path_set_kind", nullptr, nullptr, {p, 5});
    EXPECT_EQ(Call("path_get_kind", nullptr, nullptr, {p}), 0);
    Call("path_set_kind", nullptr, nullptr, {p, 0.6});  // rounded
    EXPECT_EQ(Call("path_get_kind", nullptr, nullptr, {p}), 1);
    // A precision that is too large is brought down to 8, not refused.
    Call("path_set_precision", nullptr, nullptr, {p, 12});
    EXPECT_EQ(Call("path_get_precision", nullptr, nullptr, {p}), 8);
    Call("path_set_closed", nullptr, nullptr, {p, 0.5});
    EXPECT_EQ(Call("path_get_closed", nullptr, nullptr, {p}), 1);
    Call("path_set_kind", nullptr, nullptr, {p, 0});
    Call("path_set_closed", nullptr, nullptr, {p, 0});
    // Inserting gives (0, 0), (5, 5), (10, 0). The change moves the first to (-10, 0) and the
    // delete takes the last, leaving (-10, 0) and (5, 5), the second with speed 20.
    Call("path_insert_point", nullptr, nullptr, {p, 1, 5, 5, 20});
    Call("path_change_point", nullptr, nullptr, {p, 0, -10, 0, 100});
    Call("path_delete_point", nullptr, nullptr, {p, 2});
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {p}), 2);
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, 0}), -10);
    EXPECT_EQ(Call("path_get_point_speed", nullptr, nullptr, {p, 1}), 20);
    Call("path_reverse", nullptr, nullptr, {p});
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, 0}), 5);
    // After the reverse the points are (5, 5) and (-10, 0), so the shift gives (15, 6) and (0, 1).
    // Each step below starts from the result of the one before.
    Call("path_shift", nullptr, nullptr, {p, 10, 1});
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, 1}), 0);
    Call("path_mirror", nullptr, nullptr, {p});  // about x = 7.5
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, 1}), 15);
    Call("path_flip", nullptr, nullptr, {p});  // about y = 3.5
    EXPECT_EQ(Call("path_get_point_y", nullptr, nullptr, {p, 0}), 1);
    // Scaling is about the centre: x = 15 is 7.5 from the middle at 7.5, and doubled that gives
    // 22.5.
    Call("path_rescale", nullptr, nullptr, {p, 2, 1});
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, 1}), 22.5);
    Call("path_rotate", nullptr, nullptr, {p, 180});
    // Half a turn about the same centre takes 22.5 to -7.5; the tolerance covers the rounding of
    // the sine and cosine.
    EXPECT_NEAR(Call("path_get_point_x", nullptr, nullptr, {p, 1}), -7.5, 1e-4);
    Call("path_clear_points", nullptr, nullptr, {p});
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {p}), 0);
    EXPECT_EQ(Call("path_get_length", nullptr, nullptr, {p}), 0);
}

TEST_F(PathFunctions, TableOperationsAndTheirMessages)
{
    double a = NewPath({{{0, 0, 100}}, {{3, 4, 100}}});
    // The copy takes the next free id and has the same length, 5 for the 3-4-5 line.
    double b = Call("path_duplicate", nullptr, nullptr, {a});
    EXPECT_EQ(b, 1);
    EXPECT_EQ(Call("path_get_length", nullptr, nullptr, {b}), 5);
    // Two points and two more make 4, and the assign below replaces the copy's two points with all
    // four.
    Call("path_append", nullptr, nullptr, {a, b});
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {a}), 4);
    Call("path_assign", nullptr, nullptr, {b, a});
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {b}), 4);
    // From here b is the id of a path that no longer exists, which the table below uses as its
    // missing path.
    EXPECT_EQ(Call("path_delete", nullptr, nullptr, {b}), 1);
    EXPECT_FALSE(g_ErrorOccurred);

    // Each row pairs a call with the message it must leave. The order of arguments matters: append
    // names the target first, so {b, a} and {a, b} fail with different texts. The last row
    // complains of the path although no grid was made either.
    struct Case
    {
        const char* name;
        std::vector<double> args;
        const char* message;
        double result;
    } cases[] = {
        {"path_duplicate", {b}, "Trying to duplicate non-existing path.", 0},
        {"path_delete", {b}, "Trying to delete non-existing path.", 0},
        {"path_append", {b, a}, "Appending to non-existing path.", 0},
        {"path_append", {a, b}, "Appending a non-existing path.", 0},
        {"path_assign", {a, b}, "Error assigning a path.", 0},
        {"path_assign", {a, a}, "ERROR: Can not assign a path to itself!", 0},
        {"draw_path", {b, 0, 0, 0}, "Trying to drawn non-existing path.", 0},
        {"mp_grid_path", {0, b, 0, 0, 5, 5, 0}, "Trying to assign to a non-existing path.", 0},
    };
    for (const Case& c : cases)
    {
        Code_Error_Reset();
        std::vector<double> args = c.args;
        double r = 0;
        // Call takes a braced list, so the vector is spread out by its size. The default case
        // reads seven values; a row of any size other than 1, 2, 4 or 7 needs a case of its own.
        switch (args.size())
        {
        case 1: r = Call(c.name, nullptr, nullptr, {args[0]}); break;
        case 2: r = Call(c.name, nullptr, nullptr, {args[0], args[1]}); break;
        case 4: r = Call(c.name, nullptr, nullptr, {args[0], args[1], args[2], args[3]}); break;
        default: r = Call(c.name, nullptr, nullptr, {args[0], args[1], args[2], args[3], args[4], args[5], args[6]});
        }
        EXPECT_TRUE(Reported(c.message)) << c.name << ": " << LastError();
        EXPECT_EQ(r, c.result) << c.name;
    }
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {a}), 4);  // nothing changed
}

// Records what is drawn, so that a path can be checked by its vertices.
class DrawPath : public PathFunctions
{
protected:
    void SetUp() override
    {
        PathFunctions::SetUp();
        Draw_InitDefaults();
        // Drops whatever setting up has drawn, so the first Drawn call returns only the test's own
        // vertices.
        dev->Forget();
    }
    // The x and y of every vertex drawn.
    std::vector<std::pair<float, float>> Drawn()
    {
        // Vertices wait in the batch until it is flushed; without this the device would not have
        // seen them yet.
        GR_Batch_Flush();
        std::vector<std::pair<float, float>> out;
        for (const auto& bytes : dev->drawnVertices)
            for (size_t at = 0; at + sizeof(SVertexPCT) <= bytes.size(); at += sizeof(SVertexPCT))
            {
                SVertexPCT v;
                // The device keeps raw bytes, so each vertex is copied into a real SVertexPCT
                // before its fields are read.
                std::memcpy(&v, bytes.data() + at, sizeof v);
                out.emplace_back(v.x, v.y);
            }
        // Forgetting here makes each call return only what was drawn since the last one.
        dev->Forget();
        return out;
    }
    gfxtest::ScopedRecordingDevice dev;
};

TEST_F(DrawPath, SegmentsAreTheNearestWholeQuarterOfTheLength)
{
    // A length of 2 is half a quarter, which rounds to the even 0, so nothing is drawn.
    double shortPath = NewPath({{{0, 0, 100}}, {{2, 0, 100}}});
    // A length of 6 is 1.5 quarters, which rounds to 2 segments of 3 units: x runs 10, 13, 16.
    double path = NewPath({{{10, 10, 100}}, {{16, 10, 100}}});
    Call("draw_path", nullptr, nullptr, {shortPath, 0, 0, 1});
    EXPECT_TRUE(Drawn().empty());
    // Not absolute: moved to start at (100, 50).
    Call("draw_path", nullptr, nullptr, {path, 100, 50, 0});
    using V = std::vector<std::pair<float, float>>;
    // The whole path is moved by (90, 40), which puts its first point at the given position.
    EXPECT_EQ(Drawn(), (V{{100, 50}, {103, 50}, {106, 50}}));
    // Absolute: where the points are, x and y ignored.
    Call("draw_path", nullptr, nullptr, {path, 100, 50, 1});
    EXPECT_EQ(Drawn(), (V{{10, 10}, {13, 10}, {16, 10}}));
    // A length of 10 is 2.5 quarters: halves go to even.
    double ten = NewPath({{{0, 0, 100}}, {{10, 0, 100}}});
    Call("draw_path", nullptr, nullptr, {ten, 0, 0, 1});
    // Two segments have three ends; rounding up to 3 would give four vertices.
    EXPECT_EQ(Drawn().size(), 3u);
}

// ---- planners and grids through their built-ins ----

TEST_F(PathFunctions, PotentialPathAroundASolidBlockLeavesTheInstanceInPlace)
{
    testworld::AddSprite(1, 10, 10);
    testworld::AddSprite(2, 20, 20);
    int32_t player = MakeObject(-1, 1), wall = MakeObject(-1, 2);
    Object_Get(wall)->SetSolid(true);
    // The 20 x 20 block lies across the straight line from (0, 0) to (100, 0), so the planner has
    // to go round it.
    Command_CreateInstance(wall, 40, -5);
    CInstance* self = Command_CreateInstance(player, 0, 0);
    // A direction other than 0 shows whether the planner, which tries out moves, puts it back
    // afterwards.
    self->SetDirection(45);
    double p = Call("path_add", nullptr, nullptr, {});
    EXPECT_EQ(Call("mp_potential_path", self, nullptr, {p, 100, 0, 4, 4, 0}), 1);
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
    EXPECT_EQ(self->direction, 45.0f);
    double n = Call("path_get_number", nullptr, nullptr, {p});
    // More than two points means the route bends and is not simply start and goal.
    ASSERT_GT(n, 2);
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, n - 1}), 100);
    // Steps of 10 stop at x = 30, since the 10-wide player would meet the block at 40. The goal is
    // not reached, so the result is 0, yet the path up to that point is kept.
    EXPECT_EQ(Call("mp_linear_path_object", self, nullptr, {p, 100, 0, 10, static_cast<double>(wall)}), 0);
    EXPECT_EQ(Call("path_get_point_x", nullptr, nullptr, {p, Call("path_get_number", nullptr, nullptr, {p}) - 1}),
              30);
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(PathFunctions, GridBuiltinsFindARoute)
{
    double g = Call("mp_grid_create", nullptr, nullptr, {0, 0, 3, 3, 10, 10});
    EXPECT_EQ(g, 0);
    // A cell width of 0 is refused with -1, and no grid is made.
    EXPECT_EQ(Call("mp_grid_create", nullptr, nullptr, {0, 0, 3, 3, 0, 10}), -1);
    // Blocks the middle of the 3 x 3 cells, so the straight diagonal is closed.
    Call("mp_grid_add_cell", nullptr, nullptr, {g, 1, 1});
    double p = Call("path_add", nullptr, nullptr, {});
    // (2, 3) lies in cell (0, 0) and (27, 28) in cell (2, 2). Five points are one for each cell
    // round the edge, and the second has y = 15, the middle of the second row.
    EXPECT_EQ(Call("mp_grid_path", nullptr, nullptr, {g, p, 2, 3, 27, 28, 1}), 1);
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {p}), 5);
    EXPECT_EQ(Call("path_get_point_y", nullptr, nullptr, {p, 1}), 15);
    // The rectangles cover cells (0, 2) and (2, 0). Together with the middle they form a diagonal
    // wall between start and goal, so no route is left.
    Call("mp_grid_add_rectangle", nullptr, nullptr, {g, 0, 20, 9, 29});
    Call("mp_grid_add_rectangle", nullptr, nullptr, {g, 20, 0, 29, 9});
    EXPECT_EQ(Call("mp_grid_path", nullptr, nullptr, {g, p, 2, 3, 27, 28, 1}), 0);
    EXPECT_EQ(Call("path_get_number", nullptr, nullptr, {p}), 5);  // kept
    Call("mp_grid_destroy", nullptr, nullptr, {g});
    // A destroyed grid gives 0, the same answer as finding no route.
    EXPECT_EQ(Call("mp_grid_path", nullptr, nullptr, {g, p, 2, 3, 27, 28, 1}), 0);
    // The freed id 0 is used again for the next grid.
    EXPECT_EQ(Call("mp_grid_create", nullptr, nullptr, {0, 0, 1, 1, 1, 1}), 0);
}
}  // namespace
