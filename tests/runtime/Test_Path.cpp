// Paths: internal points and lengths, positions along them, editing, the
// path table and the PATH chunk reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "core/Error/Code_Error.h"
#include "core/GameData/GameData_View.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Path/Path_Main.h"

namespace
{
// Path geometry is checked first on single CPath objects, then through the global path table, and
// last through the reader that fills that table from a container. The geometry tests build a path
// with Fill and compare the internal points, which are derived from the control points and shape
// settings, with values worked out by hand. The table tests share global state, so their fixture
// resets the table and the error state around each test. The chunk tests build on that fixture:
// they write a container, patch it where needed, load it and look at the result through the table
// functions.
struct P
{
    float x, y, speed;
};

// The running length is left out of the copy, so tests that care about it read GetInternalPoints
// directly.
std::vector<P> Internal(const CPath& path)
{
    std::vector<P> out;
    for (int32_t i = 0; i < path.GetInternalCount(); ++i)
    {
        const SPathInternalPoint& p = path.GetInternalPoints()[i];
        out.push_back({p.x, p.y, p.speed});
    }
    return out;
}

void ExpectPoints(const CPath& path, const std::vector<P>& expected)
{
    std::vector<P> got = Internal(path);
    // A size mismatch ends only this helper, before the loop could index past the shorter list;
    // the calling test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].speed, expected[i].speed) << "point " << i;
    }
}

// The shape is set before the points, so they are added under the final settings. Points already
// in the path are kept, and an empty list sets the shape alone.
void Fill(CPath& path, int32_t kind, bool closed, int32_t precision, const std::vector<P>& points)
{
    path.SetKind(kind);
    path.SetClosed(closed);
    path.SetPrecision(precision);
    for (const P& p : points)
        path.AddPoint(p.x, p.y, p.speed);
}

TEST(Path, ClosedStraightTriangleReturnsToItsStart)
{
    CPath path;
    Fill(path, 0, true, 4, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    // Closing adds a fourth internal point equal to the first. The length is 100 + 100 + 141.42136
    // for the closing diagonal.
    ExpectPoints(path, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 0, 100}});
    EXPECT_FLOAT_EQ(path.GetLength(), 341.42136f);
    // An internal point's length is the distance from the start of the path, so the third point
    // has 100 + 100.
    EXPECT_FLOAT_EQ(path.GetInternalPoints()[2].length, 200.0f);
}

TEST(Path, SquaredDistanceIsRoundedToSinglePrecisionBeforeTheRoot)
{
    // 4087² + 292² = 16788833 is 16788832 as a 32-bit float.
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {4087, 292, 100}});
    // The comparison is exact on purpose: EXPECT_FLOAT_EQ accepts a few units in the last place
    // and could hide the rounding. Above 2^24 floats are 2 apart, so the odd sum falls on a tie
    // and goes to 16788832.
    EXPECT_EQ(path.GetLength(), 4097.41748046875f);
}

TEST(Path, TwoPointSmoothOpenPathIsTheSegment)
{
    CPath path;
    // Two points leave no corner to round, so even precision 8 adds no points between them.
    Fill(path, 1, false, 8, {{0, 0, 100}, {30, 40, 50}});
    ExpectPoints(path, {{0, 0, 100}, {30, 40, 50}});
    EXPECT_FLOAT_EQ(path.GetLength(), 50.0f);
}

TEST(Path, ThreePointSmoothOpenPathByHand)
{
    // One piece S (50,0) C (100,0) E (100,50) at precision 2: the first step
    // splits S-C once more before its midpoint, the second adds one point.
    CPath path;
    Fill(path, 1, false, 2, {{0, 0, 100}, {100, 0, 50}, {100, 100, 100}});
    // S and E are midpoints of the control segments, with speed 75 each. The curve's midpoint is
    // (S + 2C + E) / 4, which gives x = (50 + 200 + 100) / 4 = 87.5 and speed = (75 + 100 + 75) /
    // 4 = 62.5. Halving each side the same way gives its two neighbours. An open path also keeps
    // its own first and last control points, while S and E do not appear.
    ExpectPoints(path, {{0, 0, 100},
                        {71.875f, 3.125f, 65.625f},
                        {87.5f, 12.5f, 62.5f},
                        {96.875f, 28.125f, 65.625f},
                        {100, 100, 100}});
}

TEST(Path, ClosedSmoothPathRepeatsItsFirstInternalPoint)
{
    CPath path;
    Fill(path, 1, true, 3, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}});
    std::vector<P> points = Internal(path);
    ASSERT_GE(points.size(), 5u);
    // Exact equality is expected because the last point repeats the first instead of being
    // computed again.
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
    // Precision 0 makes no subdivision points, so there is nothing to repeat.
    path.SetPrecision(0);
    EXPECT_EQ(path.GetInternalCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
    double x, y, s;
    // With no internal points the position falls back to the origin at speed 100, although the
    // path still has four control points.
    path.GetPosition(0.5, &x, &y, &s);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(s, 100.0);
}

TEST(Path, SettersClampAndRebuild)
{
    struct Case
    {
        // Precision is clamped to 0..8, so 12 becomes 8 and -1 becomes 0. Kind is not clamped to
        // the nearest value: 5 becomes 0, not 1.
        int32_t precision, storedPrecision, kind, storedKind;
    } cases[] = {{12, 8, 5, 0}, {-1, 0, -1, 0}, {3, 3, 1, 1}, {8, 8, 0, 0}};
    for (const Case& c : cases)
    {
        CPath path;
        path.SetPrecision(c.precision);
        path.SetKind(c.kind);
        EXPECT_EQ(path.GetPrecision(), c.storedPrecision) << c.precision;
        EXPECT_EQ(path.GetKind(), c.storedKind) << c.kind;
    }
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {10, 0, 100}});
    // Changing the setting on a filled path must rebuild it at once: 10 out and 10 back make 20.
    path.SetClosed(true);
    EXPECT_FLOAT_EQ(path.GetLength(), 20.0f);
}

TEST(Path, PositionsAlongThePath)
{
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {10, 0, 50}});
    struct Case
    {
        // t is a fraction of the length, and values outside 0..1 give the end points. Speed is
        // interpolated like the position: at 0.25 it is 100 - 0.25 * 50 = 87.5.
        double t, x, y, speed;
    } cases[] = {{0.5, 5, 0, 75}, {0, 0, 0, 100}, {-3, 0, 0, 100}, {1, 10, 0, 50}, {7, 10, 0, 50}, {0.25, 2.5, 0, 87.5}};
    for (const Case& c : cases)
    {
        double x, y, s;
        path.GetPosition(c.t, &x, &y, &s);
        EXPECT_DOUBLE_EQ(x, c.x) << c.t;
        EXPECT_DOUBLE_EQ(y, c.y) << c.t;
        EXPECT_DOUBLE_EQ(s, c.speed) << c.t;
    }
    // Several segments: the point is found in the segment that holds it.
    CPath bent;
    Fill(bent, 0, false, 4, {{0, 0, 100}, {10, 0, 100}, {10, 30, 100}});
    // The length is 10 + 30 = 40, so 0.75 lies 30 along, which is 20 past the corner. 0.25 falls
    // exactly on the corner, where y is still 0.
    EXPECT_DOUBLE_EQ(bent.XPosition(0.75), 10.0);
    EXPECT_DOUBLE_EQ(bent.YPosition(0.75), 20.0);
    EXPECT_DOUBLE_EQ(bent.YPosition(0.25), 0.0);
    // No points: the origin at full speed.
    CPath empty;
    EXPECT_EQ(empty.SpeedAt(0.5), 100.0);
}

TEST(Path, CoincidentPointsGiveWayToTheSegmentAfterThem)
{
    // At half the length the first point whose successor lies further on is
    // the second copy of (10, 0).
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {10, 0, 100}, {10, 0, 20}, {20, 0, 100}});
    EXPECT_DOUBLE_EQ(path.XPosition(0.5), 10.0);
    // Speed tells the two copies apart: the first would give 100. It would also mean interpolating
    // over a segment of zero length.
    EXPECT_DOUBLE_EQ(path.SpeedAt(0.5), 20.0);
}

TEST(Path, PointEditing)
{
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {10, 0, 100}, {20, 0, 100}});
    // Insertion takes positions 0 to the point count, while changing and deleting need an existing
    // index. With three points all four of these calls are ignored.
    path.InsertPoint(-1, 5, 5, 5);
    path.InsertPoint(4, 5, 5, 5);
    path.ChangePoint(3, 5, 5, 5);
    path.DeletePoint(3);
    EXPECT_EQ(path.GetNumber(), 3);
    // Position 3 equals the count, so this insertion appends. The x values then go from 0, 10, 20,
    // 30 to -10, 0, 10, 20, 30, and deleting index 2 removes the 10.
    path.InsertPoint(3, 30, 0, 100);
    path.InsertPoint(0, -10, 0, 100);
    path.ChangePoint(1, 0, 5, 100);
    path.DeletePoint(2);
    ASSERT_EQ(path.GetNumber(), 4);
    EXPECT_EQ(path.GetPoint(0).x, -10.0f);
    EXPECT_EQ(path.GetPoint(1).y, 5.0f);
    EXPECT_EQ(path.GetPoint(2).x, 20.0f);
    EXPECT_EQ(path.GetPoint(3).x, 30.0f);
    // An index outside the path gives a point of zeros instead of a read past the array.
    EXPECT_EQ(path.GetPoint(99).x, 0.0f);
    EXPECT_EQ(path.GetPoint(-1).speed, 0.0f);
    path.Reverse();
    EXPECT_EQ(path.GetPoint(0).x, 30.0f);
    EXPECT_EQ(path.GetPoint(3).x, -10.0f);
    // Editing the control points is not enough; the internal points must be rebuilt in the new
    // order too.
    EXPECT_FLOAT_EQ(path.GetInternalPoints()[0].x, 30.0f);
    path.Empty();
    EXPECT_EQ(path.GetNumber(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
    path.AppendPoint(1, 1, 100);
    path.AppendPoint(4, 5, 100);
    EXPECT_EQ(path.GetInternalCount(), 2);
    EXPECT_EQ(path.GetLength(), 5.0f);
    path.Clear();
    EXPECT_EQ(path.GetNumber(), 0);
    EXPECT_EQ(path.GetInternalCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
}

TEST(Path, AppendAddsTheOtherPointsAndMayAppendItself)
{
    CPath a, b;
    Fill(a, 0, false, 4, {{0, 0, 100}, {10, 0, 100}});
    Fill(b, 0, true, 4, {{10, 10, 50}});
    a.Append(&b);
    ASSERT_EQ(a.GetNumber(), 3);
    EXPECT_EQ(a.GetPoint(2).speed, 50.0f);
    // Only the points are taken over, not b's closed setting: 10 + 10 = 20, with no closing
    // segment back to the start.
    EXPECT_FLOAT_EQ(a.GetLength(), 20.0f);
    // The source grows while it is being copied, so the number of points to copy must be the one
    // from before the call. Point 5 is then the copy of point 2.
    a.Append(&a);
    ASSERT_EQ(a.GetNumber(), 6);
    EXPECT_EQ(a.GetPoint(5).y, 10.0f);
    CPath empty;
    a.Append(&empty);
    a.Append(nullptr);
    EXPECT_EQ(a.GetNumber(), 6);
}

TEST(Path, TransformsAboutTheCentre)
{
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {10, 0, 100}, {10, 4, 100}});
    float cx, cy;
    path.GetCentre(&cx, &cy);
    // The centre is the middle of the bounding box, 0..10 by 0..4, not the average of the points,
    // whose x would be about 6.67.
    EXPECT_EQ(cx, 5.0f);
    EXPECT_EQ(cy, 2.0f);
    // The steps from here to Rescale build on each other, and each expected value starts from the
    // previous result.
    path.Mirror();
    EXPECT_EQ(path.GetPoint(0).x, 10.0f);
    EXPECT_EQ(path.GetPoint(2).x, 0.0f);
    path.Flip();
    EXPECT_EQ(path.GetPoint(0).y, 4.0f);
    EXPECT_EQ(path.GetPoint(2).y, 0.0f);
    path.Shift(1, -1);
    EXPECT_EQ(path.GetPoint(0).x, 11.0f);
    EXPECT_EQ(path.GetPoint(0).y, 3.0f);
    path.Rescale(2, 3);  // centre (6, 1)
    // Point 0 is (11, 3) before scaling and lies (5, 2) from the centre, so it lands at 6 + 5 * 2
    // = 16 and 1 + 2 * 3 = 7.
    EXPECT_EQ(path.GetPoint(0).x, 16.0f);
    EXPECT_EQ(path.GetPoint(0).y, 7.0f);
    EXPECT_EQ(path.GetInternalPoints()[0].x, 16.0f);

    CPath line;
    Fill(line, 0, false, 4, {{0, 0, 100}, {10, 0, 100}});
    line.Rotate(90);  // counter-clockwise on screen: y grows downward
    EXPECT_NEAR(line.GetPoint(0).x, 5.0f, 1e-5);
    EXPECT_NEAR(line.GetPoint(0).y, 5.0f, 1e-5);
    EXPECT_NEAR(line.GetPoint(1).y, -5.0f, 1e-5);

    CPath empty;
    // cx and cy still hold 5 and 2 from above, so the zeros show that an empty path does write its
    // outputs.
    empty.GetCentre(&cx, &cy);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
}

TEST(Path, AppendPointMatchesAddPointOnEveryKind)
{
    struct Case
    {
        int32_t kind;
        bool closed;
    } cases[] = {{0, false}, {0, true}, {1, false}, {1, true}};
    for (const Case& c : cases)
    {
        CPath added, appended;
        Fill(added, c.kind, c.closed, 3, {});
        Fill(appended, c.kind, c.closed, 3, {});
        for (int i = 0; i < 40; ++i)
        {
            // The steps are taken modulo primes, which scatters the points without repeating an x
            // value in 40 rounds.
            float x = static_cast<float>((i * 37) % 101), y = static_cast<float>((i * 53) % 89) * 1.5f;
            added.AddPoint(x, y, 100.0f - i);
            appended.AppendPoint(x, y, 100.0f - i);
        }
        ASSERT_EQ(added.GetInternalCount(), appended.GetInternalCount()) << c.kind << c.closed;
        for (int32_t i = 0; i < added.GetInternalCount(); ++i)
        {
            // Both ways of adding must agree bit for bit, lengths included, so there is no
            // tolerance here.
            EXPECT_EQ(added.GetInternalPoints()[i].x, appended.GetInternalPoints()[i].x);
            EXPECT_EQ(added.GetInternalPoints()[i].length, appended.GetInternalPoints()[i].length);
        }
        EXPECT_EQ(added.GetLength(), appended.GetLength());
    }
}

TEST(Path, AssignCopiesShapeAndPoints)
{
    CPath source, target;
    Fill(source, 1, false, 2, {{0, 0, 100}, {100, 0, 50}, {100, 100, 100}});
    // The target differs in kind, closing and precision and already holds a point, so a setting or
    // point left behind by Assign would show.
    Fill(target, 0, true, 4, {{5, 5, 5}});
    target.Assign(&source);
    EXPECT_EQ(target.GetKind(), 1);
    EXPECT_FALSE(target.GetClosed());
    EXPECT_EQ(target.GetPrecision(), 2);
    EXPECT_EQ(target.GetNumber(), 3);
    EXPECT_EQ(target.GetInternalCount(), 5);
    EXPECT_EQ(target.GetLength(), source.GetLength());
}

// ---- the path table ----

class PathTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table and the error state are global, so both are cleared here and again in
        // TearDown.
        Path_Init();
        Code_Error_Reset();
    }
    void TearDown() override
    {
        Path_Clear();
        Code_Error_Reset();
    }
};

TEST_F(PathTable, AddDeleteDuplicateAndFind)
{
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_Name(1), "__newpath1");
    EXPECT_EQ(Path_Find("__newpath1"), 1);
    EXPECT_EQ(Path_Find("__NEWPATH1"), -1);
    Path_Data(0)->AddPoint(3, 4, 100);
    // A copy goes into a new slot and is named after that slot, not after its source.
    EXPECT_EQ(Path_Duplicate(0), 2);
    EXPECT_STREQ(Path_Name(2), "__newpath2");
    EXPECT_EQ(Path_Data(2)->GetNumber(), 1);
    EXPECT_TRUE(Path_Delete(1));
    EXPECT_FALSE(Path_Delete(1));
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_EQ(Path_Find("__newpath1"), -1);
    EXPECT_EQ(Path_Duplicate(1), -1);
    EXPECT_EQ(Path_Count(), 3);  // a deleted slot stays counted
    // Slot 1 is free, but it is not reused: indices only grow, so an old index cannot come to mean
    // a new path.
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_EQ(Path_Data(-1), nullptr);
    EXPECT_EQ(Path_Data(4), nullptr);
}

TEST_F(PathTable, AssignFillsAnEmptySlotAndRefusesItself)
{
    Path_Add();
    Path_Add();
    Path_Data(0)->AddPoint(1, 2, 3);
    Path_Delete(1);
    // The target slot must lie within the table but may be empty, in which case Assign creates the
    // path there.
    EXPECT_TRUE(Path_Assign(1, 0));
    ASSERT_TRUE(Path_Exists(1));
    EXPECT_EQ(Path_Data(1)->GetPoint(0).speed, 3.0f);
    // A slot beyond the end or a missing source only returns false. Assigning a path to itself is
    // the one refusal here that also raises an error.
    EXPECT_FALSE(Path_Assign(2, 0));
    EXPECT_FALSE(Path_Assign(0, 5));
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_FALSE(Path_Assign(0, 0));
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_NE(std::string(g_pErrorLast).find("\nERROR: Can not assign a path to itself!\n"), std::string::npos);
}

TEST_F(PathTable, InstancesFollowTheTablesPaths)
{
    Path_Add();
    Path_Data(0)->AddPoint(0, 0, 100);
    Path_Data(0)->AddPoint(0, 40, 50);
    // An instance of no object: it joins no lists.
    CInstance inst(5, 5, 100001, 1000, false);
    inst.StartPath(0, 4, 1, 0, false, 0);
    EXPECT_EQ(inst.path_index, 0);
    EXPECT_EQ(inst.x, 0.0f);  // moved to the path's start
    EXPECT_EQ(inst.y, 0.0f);
    inst.StartPath(1, 4, 1, 0, false, 0);
    EXPECT_EQ(inst.path_index, -1);  // no path at that index
    Path_Delete(0);
    // This puts back the index of the deleted path, as if the instance had still been following
    // it. FollowPath has to notice the empty slot and return false.
    inst.path_index = 0;
    EXPECT_FALSE(inst.FollowPath());
}

// ---- the PATH reader ----

class PathChunk : public PathTable
{
protected:
    // The container's PATH chunk body, read through the reader.
    bool Read(std::vector<uint8_t>& bytes, std::string* error = nullptr)
    {
        // Room for 32 chunks is the limit passed to the walk.
        SGameDataChunk chunks[32];
        std::string why;
        int n = GameData_WalkChunks(bytes.data(), bytes.size(), chunks, 32, &why);
        EXPECT_GT(n, 0) << why;
        CGameDataView view(bytes.data(), bytes.size());
        for (int i = 0; i < n; ++i)
            if (std::string(chunks[i].name) == "PATH")
            {
                bool ok = Path_Load(view, chunks[i].body, chunks[i].size);
                if (error)
                    *error = view.Error();
                return ok;
            }
        ADD_FAILURE() << "no PATH chunk";
        return false;
    }
    // The offset of path i's record.
    static uint32_t Record(const std::vector<uint8_t>& bytes, int32_t i)
    {
        SGameDataChunk chunks[32];
        std::string why;
        int n = GameData_WalkChunks(bytes.data(), bytes.size(), chunks, 32, &why);
        for (int k = 0; k < n; ++k)
            if (std::string(chunks[k].name) == "PATH")
            {
                // The chunk body starts with a four-byte count, followed by one four-byte record
                // offset per path, so the entry for path 2 is at body + 12.
                uint32_t at = chunks[k].body + 4 + 4 * static_cast<uint32_t>(i);
                // Bytes are stored lowest first. The top byte is made unsigned before the shift,
                // because 24 places could push a bit into the sign of an int.
                return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
            }
        return 0;
    }
    static void PutI32(std::vector<uint8_t>& bytes, uint32_t at, int32_t v)
    {
        // Going through uint32_t makes the shifts well defined for negative values; -1 is written
        // as four 0xFF bytes.
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    }
    static gamedata::Game Game()
    {
        gamedata::Game g;
        g.general.gameName = "paths";
        // The set includes a gap at index 1 and values the reader has to correct: precision 12 and
        // -4, and kind 7.
        g.paths = {gamedata::Path{"pth_square", 0, 1, 4, {{0, 0, 100}, {10, 0, 100}, {10, 10, 50}}}, std::nullopt,
                   gamedata::Path{"pth_smooth", 1, 0, 12, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}},
                   gamedata::Path{"pth_odd", 7, 0, -4, {}}};
        return g;
    }
};

TEST_F(PathChunk, RecordsBecomePaths)
{
    std::vector<uint8_t> bytes = gamedata::WriteContainer(Game());
    ASSERT_TRUE(Read(bytes));
    // The empty slot counts, so the paths after it keep the index they had in the container.
    ASSERT_EQ(Path_Count(), 4);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_Find("pth_smooth"), 2);
    const CPath* square = Path_Data(0);
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->GetClosed());
    EXPECT_EQ(square->GetNumber(), 3);
    EXPECT_EQ(square->GetPoint(2).speed, 50.0f);
    // The square is really a closed three-point path: 10 + 10 + 14.142136 for the way back.
    EXPECT_FLOAT_EQ(square->GetLength(), 34.142136f);
    const CPath* smooth = Path_Data(2);
    EXPECT_EQ(smooth->GetKind(), 1);
    EXPECT_EQ(smooth->GetPrecision(), 8);  // clamped on reading
    EXPECT_FALSE(smooth->GetClosed());
    const CPath* odd = Path_Data(3);
    EXPECT_EQ(odd->GetKind(), 0);  // anything but 1 is straight
    EXPECT_EQ(odd->GetPrecision(), 0);
    EXPECT_EQ(odd->GetNumber(), 0);
}

TEST_F(PathChunk, PointCountsMustFitTheContainer)
{
    // A point takes 12 bytes, and 0x15555556 * 12 is 2^32 + 8. In 32 bits that wraps to 8, which
    // would seem to fit, so the check must not multiply in 32 bits.
    for (int32_t count : {1000000, -1, 0x15555556})
    {
        std::vector<uint8_t> bytes = gamedata::WriteContainer(Game());
        // The count follows four four-byte fields (name, kind, closed, precision), which puts it
        // at byte 16 of the record.
        PutI32(bytes, Record(bytes, 0) + 16, count);
        std::string error;
        EXPECT_FALSE(Read(bytes, &error)) << count;
        EXPECT_NE(error.find("path points do not fit"), std::string::npos) << error;
        EXPECT_NE(error.find("path 0"), std::string::npos) << error;
    }
}

TEST_F(PathChunk, ANewLoadReplacesTheOldTable)
{
    std::vector<uint8_t> bytes = gamedata::WriteContainer(Game());
    ASSERT_TRUE(Read(bytes));
    // One more path is added by hand, so the second load has to drop runtime paths as well as
    // loaded ones.
    Path_Add();
    gamedata::Game one;
    one.general.gameName = "one";
    one.paths = {gamedata::Path{"pth_only", 0, 0, 4, {{1, 1, 100}}}};
    std::vector<uint8_t> other = gamedata::WriteContainer(one);
    ASSERT_TRUE(Read(other));
    EXPECT_EQ(Path_Count(), 1);
    EXPECT_EQ(Path_Find("pth_square"), -1);
    EXPECT_EQ(Path_Find("pth_only"), 0);
}
}  // namespace
