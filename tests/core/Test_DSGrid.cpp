/*
 * Exercises CDS_Grid and DS_CombineValue: writes to cells, regions and disks, statistics,
 * searches, resizing, copying and sorting. Most tests fill a small grid, run one operation and
 * compare the whole grid as a line of text, so a stray write to a neighbouring cell shows up too.
 * Cells are addressed as x, y, while the text form lists them row by row. Values made from text
 * are released with SValue_Free once the grid has taken what it needs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Console/Console.h"
#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/DS_Common.h"

namespace
{
SValue R(double r)
{
    return SValue_MakeReal(r);
}

// Texts are shown without quotes, so the text "5" and the real 5 look alike. Where the kind
// matters, a test has to check it separately.
std::string Show(const SValue* v)
{
    if (!v)
        return "none";
    if (SValue_IsString(v))
        return SValue_AsText(v);
    char text[32];
    std::snprintf(text, sizeof text, "%g", v->real);
    return text;
}

// Rows top to bottom, cells joined by spaces.
std::string Rows(CDS_Grid& g)
{
    std::string out;
    for (int32_t y = 0; y < g.Height(); ++y)
    {
        if (y)
            out += "|";
        for (int32_t x = 0; x < g.Width(); ++x)
            out += (x ? " " : "") + Show(g.Cell(x, y));
    }
    return out;
}

// Numbers each cell x * 10 + y.
void Number(CDS_Grid& g)
{
    for (int32_t x = 0; x < g.Width(); ++x)
        for (int32_t y = 0; y < g.Height(); ++y)
            SValue_SetReal(g.Cell(x, y), x * 10 + y);
}

// Relies on new cells being 0: the disk writes 1 into a fresh 6 x 6 grid, and every cell that
// reads 1 afterwards was covered. A set is returned, so the order of visiting does not matter.
std::set<std::pair<int, int>> DiskCells(double cx, double cy, double r)
{
    CDS_Grid g(6, 6);
    SValue one = R(1);
    g.OperateDisk(DS_COMBINE_SET, cx, cy, r, &one);
    std::set<std::pair<int, int>> cells;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            if (g.Cell(x, y)->real == 1)
                cells.insert({x, y});
    return cells;
}
}  // namespace

TEST(DSGrid, DisksIncludeTheirEdge)
{
    using C = std::set<std::pair<int, int>>;
    EXPECT_EQ(DiskCells(2, 3, 0), (C{{2, 3}}));
    // The four straight neighbours lie at distance 1, exactly on the edge, and count. The diagonal
    // ones at about 1.41 do not.
    EXPECT_EQ(DiskCells(2, 3, 1), (C{{2, 3}, {1, 3}, {3, 3}, {2, 2}, {2, 4}}));
    // With radius 1.5 the diagonals at 1.41 come in, but cells two steps away stay out.
    EXPECT_EQ(DiskCells(2, 3, 1.5), (C{{2, 3}, {1, 3}, {3, 3}, {2, 2}, {2, 4}, {1, 2}, {3, 2}, {1, 4}, {3, 4}}));
    EXPECT_EQ(DiskCells(0, 0, 1), (C{{0, 0}, {1, 0}, {0, 1}}));  // clipped at the corner
    // A negative radius, a centre that is not a number and a centre far beyond the int32_t range
    // must all select nothing. The last two cannot be converted to a cell index, so they have to
    // be caught before any conversion.
    EXPECT_EQ(DiskCells(2, 2, -1), C{});
    EXPECT_EQ(DiskCells(NAN, 2, 1), C{});
    EXPECT_EQ(DiskCells(1e300, 2, 1), C{});
}

TEST(DSGrid, CombiningCells)
{
    struct Case
    {
        const char* name;
        int32_t op;
        SValue cell, value;
        std::string expect;
    };
    // Two reals are added and two texts joined, but with mixed kinds an add just replaces the cell
    // by the value. Multiplying leaves a text cell alone, and an unknown operation changes
    // nothing.
    Case cases[] = {
        {"add reals", DS_COMBINE_ADD, R(2), R(3), "5"},
        {"add real to text", DS_COMBINE_ADD, SValue_MakeString("s"), R(5), "5"},
        {"add text to real", DS_COMBINE_ADD, R(5), SValue_MakeString("x"), "x"},
        {"join texts", DS_COMBINE_ADD, SValue_MakeString("ab"), SValue_MakeString("cd"), "abcd"},
        {"multiply reals", DS_COMBINE_MULTIPLY, R(4), R(2.5), "10"},
        {"multiply text", DS_COMBINE_MULTIPLY, SValue_MakeString("s"), R(2), "s"},
        {"set text", DS_COMBINE_SET, R(1), SValue_MakeString("t"), "t"},
        {"set real", DS_COMBINE_SET, SValue_MakeString("t"), R(7), "7"},
        {"unknown operation", 9, R(1), R(7), "1"},
    };
    for (Case& c : cases)
    {
        DS_CombineValue(c.op, &c.cell, &c.value);
        EXPECT_EQ(Show(&c.cell), c.expect) << c.name;
        SValue_Free(&c.cell);
        SValue_Free(&c.value);
    }
    // Joined texts are kept whole, however long.
    std::string a(900, 'a'), b(900, 'b');
    SValue cell = SValue_MakeString(a.c_str()), more = SValue_MakeString(b.c_str());
    DS_CombineValue(DS_COMBINE_ADD, &cell, &more);
    EXPECT_EQ(std::string(SValue_AsText(&cell)), a + b);
    // Setting a cell to itself keeps its text.
    DS_CombineValue(DS_COMBINE_SET, &cell, &cell);
    EXPECT_EQ(std::string(SValue_AsText(&cell)).size(), 1800u);
    SValue_Free(&cell);
    SValue_Free(&more);
}

TEST(DSGrid, RegionsClipAndStatisticsSkipTexts)
{
    CDS_Grid g(4, 4);
    SValue one = R(1);
    // The corners may come in any order and lie outside the grid. From 5,5 to -2,1 the region
    // becomes columns 0 to 3 and rows 1 to 3, and row 0 stays 0.
    g.OperateRegion(DS_COMBINE_SET, 5, 5, -2, 1, &one);
    EXPECT_EQ(Rows(g), "0 0 0 0|1 1 1 1|1 1 1 1|1 1 1 1");

    SValue text = SValue_MakeString("s"), out = R(0);
    g.OperateRegion(DS_COMBINE_SET, 0, 0, 3, 0, &text);
    // Row 0 now holds texts alone, so no number replaces the starting values: the maximum comes
    // out as -100000000 and the minimum as 100000000. The mean of no numbers is 0.
    g.GetMax(&out, 0, 0, 3, 0);
    EXPECT_EQ(out.real, -100000000.0);
    g.GetMin(&out, 0, 0, 3, 0);
    EXPECT_EQ(out.real, 100000000.0);
    g.GetMean(&out, 0, 0, 3, 0);
    EXPECT_EQ(out.real, 0.0);
    // Over the whole grid the twelve ones of rows 1 to 3 count, and the four texts add nothing.
    g.GetSum(&out, 0, 0, 3, 3);
    EXPECT_EQ(out.real, 12.0);
    // The text is left out of the divisor as well: 4 / 4 gives 1, where counting it would give 4 /
    // 5.
    g.GetDiskMean(&out, 1, 1, 1);  // four ones and the text above
    EXPECT_EQ(out.real, 1.0);
    SValue_Free(&text);

    // Searches run column by column; 0 is both "column 0" and "none".
    Number(g);
    // By the numbering x * 10 + y, 21 sits at column 2, row 1. The disk of radius 1 around 0,0
    // covers just the values 0, 10 and 1, so it does not find it.
    SValue find = R(21);
    g.ValueX(&out, 0, 0, 3, 3, &find);
    EXPECT_EQ(out.real, 2);
    g.ValueY(&out, 0, 0, 3, 3, &find);
    EXPECT_EQ(out.real, 1);
    g.ValueDiskExists(&out, 0, 0, 1, &find);
    EXPECT_EQ(out.real, 0);
    SValue none = R(99);
    g.ValueX(&out, 0, 0, 3, 3, &none);
    EXPECT_EQ(out.real, 0);
}

TEST(DSGrid, GridRegions)
{
    struct Case
    {
        const char* name;
        int32_t x1, y1, x2, y2, tx, ty;
        const char* rows;
    };
    // A 4 x 3 grid numbered x * 10 + y copied onto itself.
    const Case cases[] = {
        {"right by one", 0, 0, 2, 0, 1, 0, "0 0 10 20|1 11 21 31|2 12 22 32"},
        {"left by one", 1, 0, 3, 0, 0, 0, "10 20 30 30|1 11 21 31|2 12 22 32"},
        {"down and right", 0, 0, 1, 1, 1, 1, "0 10 20 30|1 0 10 31|2 1 11 32"},
        {"up and left", 1, 1, 3, 2, 0, 0, "11 21 31 30|12 22 32 31|2 12 22 32"},
        {"negative target", 0, 0, 3, 2, -1, -2, "12 22 32 30|1 11 21 31|2 12 22 32"},
        {"cut at the edge", 0, 0, 3, 2, 2, 1, "0 10 20 30|1 11 0 10|2 12 1 11"},
    };
    for (const Case& c : cases)
    {
        CDS_Grid g(4, 3);
        Number(g);
        g.OperateGridRegion(DS_COMBINE_SET, &g, c.x1, c.y1, c.x2, c.y2, c.tx, c.ty);
        EXPECT_EQ(Rows(g), c.rows) << c.name;
    }
    // Between grids, adding.
    CDS_Grid a(2, 2), b(3, 3);
    Number(a);
    Number(b);
    // The 2 x 2 source lands with its first cell on 1,1, so the sums there are 11 + 0, 21 + 10, 12
    // + 1 and 22 + 11. The other cells keep their numbers.
    b.OperateGridRegion(DS_COMBINE_ADD, &a, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(Rows(b), "0 10 20|1 11 31|2 13 33");
}

TEST(DSGrid, ResizeKeepsTheOverlapAndClearsTheRest)
{
    CDS_Grid g(1, 3);
    SValue t = SValue_MakeString("t");
    // Each cell must hold its own copy of the text, because t is released right after this.
    g.Clear(&t);
    SValue_Free(&t);
    // Shrinking and growing again shows that dropped cells come back as 0 and not with their old
    // text.
    g.Resize(1, 1);
    g.Resize(1, 3);
    EXPECT_EQ(Rows(g), "t|0|0");
    g.Resize(2, 2);
    EXPECT_EQ(Rows(g), "t 0|0 0");
    // One empty dimension empties the grid: 0 x 5 is stored as 0 x 0.
    g.Resize(0, 5);
    EXPECT_EQ(g.Width(), 0);
    EXPECT_EQ(g.Height(), 0);
}

// Each cell keeps its value through a resize of either dimension, a copy
// takes the source's shape, and a copy of a copy's cells stays apart.
TEST(DSGrid, CellsStayAtTheirPlaceThroughResizesAndCopies)
{
    // Each dimension grows and shrinks alone, then both change in opposite directions. Cells laid
    // out for the old shape would turn up at wrong places in the new one.
    struct Case
    {
        int32_t w, h, toW, toH;
    } cases[] = {
        {3, 4, 3, 6}, {3, 4, 3, 2}, {3, 4, 5, 4}, {3, 4, 2, 4}, {3, 4, 5, 2}, {3, 4, 2, 7}, {1, 5, 4, 1}, {4, 1, 1, 4},
    };
    for (const Case& c : cases)
    {
        const std::string name =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.toW) + "x" + std::to_string(c.toH);
        CDS_Grid g(c.w, c.h);
        Number(g);
        g.Resize(c.toW, c.toH);
        ASSERT_EQ(g.Width(), c.toW) << name;
        ASSERT_EQ(g.Height(), c.toH) << name;
        // A cell that lay inside the old shape keeps x * 10 + y, and one that did not is 0. For
        // 3x4 -> 5x2 that makes cell 2,1 read 21 and cell 3,1 read 0.
        for (int32_t x = 0; x < c.toW; ++x)
            for (int32_t y = 0; y < c.toH; ++y)
                EXPECT_EQ(g.Cell(x, y)->real, x < c.w && y < c.h ? x * 10 + y : 0) << name << " at " << x << "," << y;

        // The copy starts with width and height swapped, so in these cases Assign has to change
        // its shape before the cells fit.
        CDS_Grid copy(c.h, c.w);
        copy.Assign(&g);
        EXPECT_EQ(Rows(copy), Rows(g)) << name;
        SValue_SetReal(copy.Cell(c.toW - 1, c.toH - 1), -1);
        EXPECT_NE(g.Cell(c.toW - 1, c.toH - 1)->real, -1) << name;
    }
}

TEST(DSGrid, OutOfRangeCellsAreReportedWithTheGridHandle)
{
    TErrStreamConsole console;
    tagIConsole* saved = OutputConsole;
    OutputConsole = &console;
    CDS_Grid g(3, 2);
    SValue v = R(5);
    // Column 3 is one past the last of a grid three wide. The 7 is just the handle the message
    // should name; this grid is in no table.
    g.OperateCell(7, DS_COMBINE_SET, 3, 0, &v);
    EXPECT_EQ(g.Get(7, -1, 0), nullptr);
    // The console is a local variable, so the global pointer has to be put back before the test
    // returns.
    OutputConsole = saved;
    EXPECT_STREQ(console.Text(), "Grid 7, index out of bounds writing [3,0] - size is [3,2]\n"
                                 "Grid 7, index out of bounds reading [-1,0] - size is [3,2]\n");
    EXPECT_EQ(Rows(g), "0 0 0|0 0 0");
}

// One cell combined with a value of each kind: the cell ends with the
// value's kind and content (a marked real is stored plain), and the corners
// are inside while one step past any edge is not.
TEST(DSGrid, CellOperationsOverEveryPairOfKinds)
{
    struct Case
    {
        const char* label;
        int32_t operation;
        bool textCell;
        SValue value;
        const char* want;
        uint32_t kind;
    };
    SValue marked = R(4);
    marked.kind |= VALUE_FLAG_LIST;
    const std::vector<Case> cases = {
        {"real set over real", DS_COMBINE_SET, false, R(2.5), "2.5", VALUE_REAL},
        {"real set over text", DS_COMBINE_SET, true, R(3), "3", VALUE_REAL},
        {"text set over real", DS_COMBINE_SET, false, SValue_MakeString("b"), "b", VALUE_STRING},
        {"marked real set", DS_COMBINE_SET, false, marked, "4", VALUE_REAL},
        {"real add to real", DS_COMBINE_ADD, false, R(2), "9", VALUE_REAL},
        {"text add to text", DS_COMBINE_ADD, true, SValue_MakeString("b"), "ab", VALUE_STRING},
        {"real add to text", DS_COMBINE_ADD, true, R(2), "2", VALUE_REAL},
        {"real multiply real", DS_COMBINE_MULTIPLY, false, R(2), "14", VALUE_REAL},
        {"real multiply text", DS_COMBINE_MULTIPLY, true, R(2), "a", VALUE_STRING},
    };
    // The loop takes a copy because SValue_Free needs a value it may change. The table entry is
    // not used again after that.
    for (Case c : cases)
    {
        CDS_Grid g(3, 2);
        // The two opposite corners of the 3 x 2 grid. A real cell starts at 7, so adding 2 gives 9
        // and multiplying by 2 gives 14.
        for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 1}})
        {
            SValue* cell = g.Cell(x, y);
            ASSERT_NE(cell, nullptr) << c.label;
            if (c.textCell)
                SValue_SetString(cell, "a");
            else
                SValue_SetReal(cell, 7);
            g.OperateCell(1, c.operation, x, y, &c.value);
            EXPECT_EQ(Show(g.Cell(x, y)), c.want) << c.label << " at " << x << "," << y;
            EXPECT_EQ(g.Cell(x, y)->kind, c.kind) << c.label;
        }
        // INT32_MIN is in the list because index arithmetic on it can overflow, so the range has
        // to be checked on the coordinates themselves.
        for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {INT32_MIN, 0}})
            EXPECT_EQ(g.Cell(x, y), nullptr) << x << "," << y;
        SValue_Free(&c.value);
    }
}

TEST(DSGrid, SortMovesWholeRowsAndPutsTextsBeforeReals)
{
    CDS_Grid g(2, 4);
    // A null key means the row takes its key from reals, so column 0 reads b, 3, a, 1. Column 1
    // holds the original row number and shows which row went where.
    const char* keys[] = {"b", nullptr, "a", nullptr};
    const double reals[] = {0, 3, 0, 1};
    for (int y = 0; y < 4; ++y)
    {
        if (keys[y])
            SValue_SetString(g.Cell(0, y), keys[y]);
        else
            SValue_SetReal(g.Cell(0, y), reals[y]);
        SValue_SetReal(g.Cell(1, y), y);
    }
    g.Sort(0, 1);
    EXPECT_EQ(Rows(g), "a 2|b 0|1 3|3 1");
    // The descending order is the full reverse of the ascending one, so the texts now come after
    // the reals.
    g.Sort(0, -1);
    EXPECT_EQ(Rows(g), "3 1|1 3|b 0|a 2");
    g.Sort(5, 1);  // no such column
    EXPECT_EQ(Rows(g), "3 1|1 3|b 0|a 2");

    // Keys that contradict themselves still sort inside the grid.
    CDS_Grid odd(1, 64);
    // Every third key is NaN, which is neither less than, greater than nor equal to any number. A
    // sort that trusts its comparisons to be consistent could run past the ends of the column.
    for (int y = 0; y < 64; ++y)
        SValue_SetReal(odd.Cell(0, y), y % 3 == 0 ? NAN : y);
    SValue none = SValue_MakeReal(0);
    none.kind = VALUE_STRING;
    SValue_Free(odd.Cell(0, 5));
    *odd.Cell(0, 5) = none;  // a text without its block
    odd.Sort(0, 1);
    // Such keys have no defined order, so the test asks no more than that the sort returns and the
    // grid keeps its height.
    EXPECT_EQ(odd.Height(), 64);
}
