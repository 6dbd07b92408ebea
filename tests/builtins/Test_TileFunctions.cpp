// The tile built-ins over a running room: ids, layers by exact depth, the
// edges that find and delete_at treat apart, and the missing-tile report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "graphics/Background/Background.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

using namespace mathtest;

namespace
{
// Puts an empty room of its own in place as the current room, so the tile built-ins act on tiles
// that the test itself has added.
class TileFunctions : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // The pointer found here is put back in TearDown. m_Room ends with the fixture, so the
        // global must not go on pointing at it.
        m_Saved = g_RunState.currentRoom;
        g_RunState.currentRoom = &m_Room;
        // tile_add refuses a background that does not exist, so an empty one is made; no test here
        // needs its pixels.
        m_Background = Background_AddEmpty();
    }
    void TearDown() override
    {
        Background_Delete(m_Background);
        g_RunState.currentRoom = m_Saved;
        GroupTest::TearDown();
    }
    double R(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    // A 10 x 10 tile at (x, y) of the given depth.
    double Add(double x, double y, double depth) { return R("tile_add", {m_Background, 0, 0, 10, 10, x, y, depth}); }

    CRoom m_Room;
    CRoom* m_Saved = nullptr;
    int32_t m_Background = -1;
};

TEST_F(TileFunctions, IdsGrowAndAreNeverReused)
{
    // Ids come from a counter and not from free slots: after b is deleted the next tile gets b +
    // 1. The tests compare ids relative to a, since the counter's starting value is not fixed
    // here.
    double a = Add(0, 0, 0);
    double b = Add(20, 0, 0);
    EXPECT_EQ(b, a + 1);
    R("tile_delete", {b});
    EXPECT_EQ(R("tile_exists", {b}), 0);
    EXPECT_EQ(TakeErrorMessage(), "");
    EXPECT_EQ(Add(40, 0, 0), b + 1);
    // An index 100 past the fixture's background names none, so no tile is made: the call returns
    // -1 and leaves a message.
    EXPECT_EQ(R("tile_add", {m_Background + 100, 0, 0, 10, 10, 0, 0, 0}), -1);
    EXPECT_EQ(TakeErrorMessage(), "Background does not exist.");
}

TEST_F(TileFunctions, NewTilesTakeTheirDefaultsAndGettersReadThem)
{
    // All seven numbers differ, so a getter that reads the wrong field cannot pass by chance.
    // Visibility, scales, blend and alpha are not passed and have to come from the defaults.
    double t = R("tile_add", {m_Background, 1, 2, 3, 4, 5.5, 6.5, 7});
    struct Case
    {
        const char* getter;
        double value;
    };
    const Case cases[] = {
        {"tile_get_left", 1},   {"tile_get_top", 2},    {"tile_get_width", 3},  {"tile_get_height", 4},
        {"tile_get_x", 5.5},    {"tile_get_y", 6.5},    {"tile_get_depth", 7},  {"tile_get_visible", 1},
        {"tile_get_xscale", 1}, {"tile_get_yscale", 1}, {"tile_get_blend", 0xFFFFFF},
        {"tile_get_alpha", 1},  {"tile_get_background", static_cast<double>(m_Background)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R(c.getter, {t}), c.value) << c.getter;
    // Regions are stored as whole numbers: 1.5 and 2.5 both become 2, and 4.6 becomes 5. Scale and
    // alpha keep their fractions, as 0.25 shows below.
    R("tile_set_region", {t, 1.5, 2.5, 3.4, 4.6});
    EXPECT_EQ(R("tile_get_left", {t}), 2);  // halves to even
    EXPECT_EQ(R("tile_get_top", {t}), 2);
    EXPECT_EQ(R("tile_get_height", {t}), 5);
    R("tile_set_scale", {t, 2, 3});
    R("tile_set_blend", {t, 255});
    R("tile_set_alpha", {t, 0.25});
    EXPECT_EQ(R("tile_get_yscale", {t}), 3);
    EXPECT_EQ(R("tile_get_blend", {t}), 255);
    EXPECT_EQ(R("tile_get_alpha", {t}), 0.25);
    EXPECT_EQ(TakeErrorMessage(), "");
}

TEST_F(TileFunctions, MissingTilesAreReportedAndGettersGiveZero)
{
    EXPECT_EQ(R("tile_get_x", {999999}), 0);
    EXPECT_EQ(TakeErrorMessage(), "Tile does not exist.");
    R("tile_set_alpha", {999999, 0.5});
    EXPECT_EQ(TakeErrorMessage(), "Tile does not exist.");
    // Asking whether a tile exists is no error, so the message stays empty here, while getters and
    // setters report the same id.
    EXPECT_EQ(R("tile_exists", {999999}), 0);
    EXPECT_EQ(TakeErrorMessage(), "");
}

// The right and bottom edges are outside for the finds and inside for delete_at.
TEST_F(TileFunctions, EdgesAndForegroundSelection)
{
    // Three tiles set well apart, one below depth 0, one above and one exactly on it, so a result
    // depends on the mode and not on overlap.
    double back = Add(0, 0, 10);
    double front = Add(100, 0, -5);
    double zero = Add(200, 0, 0);
    struct Case
    {
        double x, y;
        bool foreground;
        double found;
    };
    // Foreground means a depth below 0; depth 0 counts as background, so (205, 5) finds zero only
    // with the flag off. A tile at 0 with width 10 covers 0 up to but not including 10: 9 hits and
    // 10 misses.
    const Case finds[] = {
        {5, 5, false, back},  {5, 5, true, -1},     {10, 5, false, -1},   {9, 9, false, back},
        {105, 5, true, front}, {105, 5, false, -1}, {205, 5, true, -1},   {205, 5, false, zero},
    };
    for (const Case& c : finds)
        EXPECT_EQ(R("tile_find", {c.x, c.y, c.foreground ? 1 : 0}), c.found) << c.x << "," << c.y;
    // The layer comes first, then the point. Depths must match exactly, so 10.5 finds nothing
    // although the point lies inside the tile at depth 10.
    EXPECT_EQ(R("tile_layer_find", {10, 5, 5}), back);
    EXPECT_EQ(R("tile_layer_find", {10, 5, 10}), -1);
    EXPECT_EQ(R("tile_layer_find", {10.5, 5, 5}), -1);

    R("tile_delete_at", {10, 10, 0});  // the corner: inside for delete_at
    EXPECT_EQ(R("tile_exists", {back}), 0);
    R("tile_delete_at", {200, 0, 1});  // depth 0 goes in both modes
    EXPECT_EQ(R("tile_exists", {zero}), 0);
    EXPECT_EQ(R("tile_exists", {front}), 1);
}

TEST_F(TileFunctions, LayersMoveHideShiftAndGoByExactDepth)
{
    // a and b share a layer, and c lies half a unit away. If depths were rounded, c would be swept
    // along by the layer calls below.
    double a = Add(0, 0, 1000);
    double b = Add(50, 0, 1000);
    double c = Add(0, 50, 1000.5);
    R("tile_layer_depth", {1000, 500});
    EXPECT_EQ(R("tile_get_depth", {a}), 500);
    EXPECT_EQ(R("tile_get_depth", {c}), 1000.5);
    R("tile_layer_hide", {500});
    EXPECT_EQ(R("tile_get_visible", {b}), 0);
    EXPECT_EQ(R("tile_get_visible", {c}), 1);
    R("tile_layer_show", {500});
    EXPECT_EQ(R("tile_get_visible", {a}), 1);
    // Moves each tile of the layer by the offset: a goes to (3, 4) and b to (53, 4).
    R("tile_layer_shift", {500, 3, 4});
    EXPECT_EQ(R("tile_get_x", {b}), 53);
    EXPECT_EQ(R("tile_get_y", {b}), 4);
    // The point lies in b, which now covers 53 to 63 across, and outside a, which ends at 13; so a
    // survives on the same layer.
    R("tile_layer_delete_at", {500, 55, 5});
    EXPECT_EQ(R("tile_exists", {b}), 0);
    EXPECT_EQ(R("tile_exists", {a}), 1);
    R("tile_layer_delete", {500});
    EXPECT_EQ(R("tile_exists", {a}), 0);
    EXPECT_EQ(R("tile_exists", {c}), 1);
}
}  // namespace
