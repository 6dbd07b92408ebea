// Motion grids: the grid table, cell marking and the breadth-first path
// search with the route it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Test_InstanceWorld.h"
#include "runtime/Motion/Motion_Grid.h"
#include "runtime/Path/CPath.h"

using namespace testworld;

namespace
{
using Points = std::vector<std::pair<float, float>>;

Points UserPoints(const CPath& path)
{
    Points out;
    for (int32_t i = 0; i < path.GetNumber(); ++i)
        out.emplace_back(path.GetPoint(i).x, path.GetPoint(i).y);
    return out;
}

// Lists the cells column by column, so cell (c, r) stands at c * rows + r; the instance test below
// counts on that order. The grid has to exist, as the pointer is used unchecked.
std::vector<int32_t> Cells(int32_t grid)
{
    std::vector<int32_t> out;
    const CGrid* g = MPGrid_Get(grid);
    for (int32_t c = 0; c < g->Columns(); ++c)
        for (int32_t r = 0; r < g->Rows(); ++r)
            out.push_back(g->Cell(c, r));
    return out;
}

bool AllFree(int32_t grid)
{
    std::vector<int32_t> cells = Cells(grid);
    return std::all_of(cells.begin(), cells.end(), [](int32_t v) { return v == 0; });
}

// A search has to hand the grid back as it found it, with 0 for free and -1 for blocked. Any other
// value would be a leftover mark of the search.
bool OnlyFreeAndBlocked(int32_t grid)
{
    for (int32_t v : Cells(grid))
        if (v != 0 && v != -1)
            return false;
    return true;
}

class MotionGrid : public ::testing::Test
{
protected:
    // The grid table outlives a test, and the table test expects its first grid at index 0, so all
    // grids are freed here.
    void TearDown() override { MPGrid_FreeAll(); }
};

TEST_F(MotionGrid, TableReusesTheLowestEmptySlotAndRefusesBadSizes)
{
    EXPECT_EQ(MPGrid_Create(0, 0, 3, 3, 10, 10), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 3, 3, 10, 10), 1);
    MPGrid_Destroy(0);
    EXPECT_EQ(MPGrid_Get(0), nullptr);
    // Slot 0 is free again while 1 is still in use, so the next two grids get 0 and 2.
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 10, 10), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 10, 10), 2);
    // The last two ask for too many cells: 5000 x 5000 is 25 million, and 65536 x 65536 is 2^32,
    // which wraps to 0 in 32 bits and would pass a limit check made after the multiplication.
    struct Bad
    {
        int32_t columns, rows, w, h;
    } bad[] = {{0, 3, 10, 10}, {3, -1, 10, 10}, {3, 3, 0, 10}, {3, 3, 10, -5}, {5000, 5000, 1, 1}, {65536, 65536, 1, 1}};
    for (const Bad& b : bad)
        EXPECT_EQ(MPGrid_Create(0, 0, b.columns, b.rows, b.w, b.h), -1) << b.columns << "x" << b.rows;
    // Operations on empty or missing slots do nothing.
    MPGrid_Destroy(7);
    MPGrid_AddCell(-1, 0, 0);
    MPGrid_Draw(9);
    CPath path;
    EXPECT_FALSE(MPGrid_Path(3, &path, 0, 0, 5, 5, true));
}

TEST_F(MotionGrid, CellsAndRectangles)
{
    int32_t g = MPGrid_Create(100, 50, 4, 3, 10, 10);
    MPGrid_AddCell(g, 1, 3);  // row 3 is past the last row
    MPGrid_AddCell(g, 4, 0);
    MPGrid_AddCell(g, -1, 0);
    EXPECT_TRUE(AllFree(g));
    MPGrid_AddCell(g, 3, 2);
    EXPECT_EQ(MPGrid_Get(g)->Cell(3, 2), -1);
    MPGrid_ClearCell(g, 3, 2);
    EXPECT_EQ(MPGrid_Get(g)->Cell(3, 2), 0);

    // Taken from the origin (100, 50), x 115 to 125 gives columns 1 to 2 and y 55 to 65 gives rows
    // 0 to 1.
    MPGrid_AddRectangle(g, 115, 55, 125, 65);
    std::vector<int32_t> forward = Cells(g);
    MPGrid_ClearAll(g);
    MPGrid_AddRectangle(g, 125, 65, 115, 55);  // corners swapped
    EXPECT_EQ(Cells(g), forward);
    EXPECT_EQ(MPGrid_Get(g)->Cell(1, 0), -1);
    EXPECT_EQ(MPGrid_Get(g)->Cell(2, 1), -1);
    EXPECT_EQ(MPGrid_Get(g)->Cell(3, 1), 0);
    EXPECT_EQ(MPGrid_Get(g)->Cell(1, 2), 0);
    MPGrid_ClearRectangle(g, 120, 60, 200, 200);  // clamped to the grid
    EXPECT_EQ(MPGrid_Get(g)->Cell(2, 1), 0);
    EXPECT_EQ(MPGrid_Get(g)->Cell(1, 1), -1);

    MPGrid_ClearAll(g);
    MPGrid_AddRectangle(g, 0, 0, 80, 40);  // wholly left of and above the grid
    EXPECT_TRUE(AllFree(g));
    MPGrid_AddRectangle(g, 95, 45, 103, 53);  // just outside: truncation toward zero takes cell 0
    EXPECT_EQ(MPGrid_Get(g)->Cell(0, 0), -1);
}

TEST_F(MotionGrid, StartOrGoalBlockedOrOutsideLeavesThePath)
{
    int32_t g = MPGrid_Create(0, 0, 3, 3, 10, 10);
    MPGrid_AddCell(g, 2, 2);
    // In turn: goal blocked, start blocked, start left of the grid, goal and start just past the
    // last cell, as three cells of 10 end at 29. A start at -1 must be refused though -1 / 10
    // truncates to column 0.
    struct Case
    {
        int32_t xs, ys, xg, yg;
    } cases[] = {{5, 5, 25, 25}, {25, 25, 5, 5}, {-1, 5, 5, 5}, {5, 5, 30, 5}, {5, 30, 5, 5}};
    for (const Case& c : cases)
    {
        CPath path;
        path.AddPoint(42, 42, 42);
        EXPECT_FALSE(MPGrid_Path(g, &path, c.xs, c.ys, c.xg, c.yg, true));
        EXPECT_EQ(UserPoints(path), (Points{{42, 42}}));
    }
    EXPECT_FALSE(MPGrid_Path(g, nullptr, 5, 5, 15, 15, true));
    EXPECT_TRUE(OnlyFreeAndBlocked(g));
}

TEST_F(MotionGrid, StartAndGoalInOneCellGiveTwoPoints)
{
    int32_t g = MPGrid_Create(0, 0, 3, 3, 10, 10);
    CPath path;
    // Both points fall in cell (1, 1), so the route goes straight between them without its centre
    // (15, 15).
    ASSERT_TRUE(MPGrid_Path(g, &path, 11, 12, 18, 17, false));
    EXPECT_EQ(UserPoints(path), (Points{{11, 12}, {18, 17}}));
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetKind(), 0);
}

TEST_F(MotionGrid, RoutesThroughCellCentres)
{
    // The given start and goal stand in place of the centres of their cells, (0, 0) and (2, 2);
    // the points between are centres at 5, 15 or 25.
    struct Case
    {
        bool centreBlocked, diagonal;
        Points expected;
    } cases[] = {
        // Round the blocked centre: left first when walking back from the goal.
        {true, false, {{2, 3}, {5, 15}, {5, 25}, {15, 25}, {27, 28}}},
        // Diagonal steps need both cells beside them open: the same detour.
        {true, true, {{2, 3}, {5, 15}, {5, 25}, {15, 25}, {27, 28}}},
        {false, true, {{2, 3}, {15, 15}, {27, 28}}},
        {false, false, {{2, 3}, {5, 15}, {5, 25}, {15, 25}, {27, 28}}},
    };
    for (const Case& c : cases)
    {
        int32_t g = MPGrid_Create(0, 0, 3, 3, 10, 10);
        if (c.centreBlocked)
            MPGrid_AddCell(g, 1, 1);
        CPath path;
        ASSERT_TRUE(MPGrid_Path(g, &path, 2, 3, 27, 28, c.diagonal));
        EXPECT_EQ(UserPoints(path), c.expected) << c.centreBlocked << c.diagonal;
        EXPECT_TRUE(OnlyFreeAndBlocked(g));
        EXPECT_EQ(MPGrid_Get(g)->Cell(1, 1), c.centreBlocked ? -1 : 0);
        MPGrid_Destroy(g);
    }
}

TEST_F(MotionGrid, WalledOffGoalFailsAndCleansUp)
{
    int32_t g = MPGrid_Create(0, 0, 5, 5, 8, 8);
    MPGrid_AddRectangle(g, 16, 0, 23, 39);  // column 2 blocked top to bottom
    CPath path;
    path.AddPoint(1, 1, 100);
    EXPECT_FALSE(MPGrid_Path(g, &path, 1, 1, 38, 38, true));
    EXPECT_EQ(path.GetNumber(), 1);
    EXPECT_TRUE(OnlyFreeAndBlocked(g));
    // This opens the only gap. A diagonal step into it would pass the blocked cell (2, 3), so the
    // route has to go straight along row 4.
    MPGrid_ClearCell(g, 2, 4);
    ASSERT_TRUE(MPGrid_Path(g, &path, 1, 1, 38, 38, true));
    EXPECT_EQ(UserPoints(path).back(), (std::pair<float, float>{38, 38}));
    EXPECT_TRUE(OnlyFreeAndBlocked(g));
}

TEST_F(MotionGrid, LongRoutesGrowTheSharedQueue)
{
    // A 200 x 200 open grid reaches far more than the queue's first 4096 cells.
    int32_t g = MPGrid_Create(0, 0, 200, 200, 2, 2);
    CPath path;
    ASSERT_TRUE(MPGrid_Path(g, &path, 0, 0, 399, 399, false));
    // Walking back from the goal takes the left neighbour first: the route
    // runs down column 0 and along the last row. Start, 397 centres, goal.
    ASSERT_EQ(path.GetNumber(), 399);
    EXPECT_EQ(path.GetPoint(1).x, 1.0f);
    EXPECT_EQ(path.GetPoint(1).y, 3.0f);
    EXPECT_EQ(path.GetPoint(199).x, 1.0f);
    EXPECT_EQ(path.GetPoint(199).y, 399.0f);
    // The 397 centres are joined by 396 hops of 2 pixels, 792 in all. The start (0, 0) is sqrt(10)
    // from the first centre (1, 3), and the last centre (397, 399) is 2 from the goal.
    EXPECT_NEAR(path.GetLength(), 396 + 396 + 2 + std::sqrt(10.0), 1e-3);
    EXPECT_TRUE(OnlyFreeAndBlocked(g));
}

class GridInstances : public World
{
};

TEST_F(GridInstances, InstancesBlockTheCellsOfTheirBox)
{
    AddSprite(1, 10, 10);
    int32_t obj = MakeObject(-1, 1);
    CInstance* i = Instance_Create(12, 12, obj);
    int32_t g = MPGrid_Create(0, 0, 4, 4, 10, 10);
    for (bool precise : {false, true})
    {
        MPGrid_ClearAll(g);
        MPGrid_AddInstances(g, i, precise);
        // The box runs from 12 to 21 both ways and so touches cells 1 and 2. With 4 rows, column 1
        // gives 1 * 4 + 1 = 5 and 6, column 2 gives 9 and 10.
        std::vector<int32_t> blocked;
        std::vector<int32_t> cells = Cells(g);
        for (size_t k = 0; k < cells.size(); ++k)
            if (cells[k] == -1)
                blocked.push_back(static_cast<int32_t>(k));
        // Columns 1..2 and rows 1..2, at c * rows + r.
        EXPECT_EQ(blocked, (std::vector<int32_t>{5, 6, 9, 10})) << precise;
    }
    // The World fixture frees no grids, so the test does it itself.
    MPGrid_FreeAll();
}
}  // namespace
