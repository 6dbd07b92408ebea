// Motion planning: angles, the linear and potential planners, and the paths
// they write, on instances of a small world.
#include <gtest/gtest.h>

#include "Test_InstanceWorld.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Path/CPath.h"

using namespace testworld;

namespace
{
// Angles run counter-clockwise from the right while y grows downwards, so a point at (0, 5) lies
// at 270 degrees and one at (0, -5) at 90. A goal equal to the start has no direction and gives 0.
TEST(MotionAngles, PointDirectionAndAngleDifference)
{
    struct Direction
    {
        float x2, y2, degrees;
    } directions[] = {{0, 5, 270}, {0, -5, 90}, {0, 0, 0}, {5, 0, 0}, {-5, 0, 180}, {5, -5, 45}, {5, 5, 315}};
    for (const Direction& d : directions)
        EXPECT_NEAR(Motion_PointDirection(0, 0, d.x2, d.y2), d.degrees, 1e-4) << d.x2 << ", " << d.y2;
    struct Difference
    {
        float a, b, d;
    } differences[] = {{350, 10, 20}, {10, 350, 20}, {0, 180, 180}, {-90, 270, 0}, {720, 0, 0}, {0, 360, 0}, {90, -90, 180}};
    for (const Difference& d : differences)
        EXPECT_FLOAT_EQ(Motion_AngleDifference(d.a, d.b), d.d) << d.a << ", " << d.b;
    // Far-out angles are reduced rather than stepped a turn at a time.
    EXPECT_FLOAT_EQ(Motion_AngleDifference(3.6e9f + 10.0f, 0.0f), Motion_AngleDifference(std::fmod(3.6e9f + 10.0f, 360.0f), 0.0f));
}

TEST(MotionAngles, PotentialSettingsKeepAMinimumOfOne)
{
    // Motion_Settings returns the shared record by reference, so values set here would reach later
    // tests. EXPECT lets the test run on after a failure to the line that puts the copy back.
    SPotentialSettings saved = Motion_Settings();
    Motion_PotentialSettings(0, 0.5f, -3, false);
    EXPECT_EQ(Motion_Settings().maxRotation, 1.0f);
    EXPECT_EQ(Motion_Settings().rotationStep, 1.0f);
    EXPECT_EQ(Motion_Settings().lookAhead, 1.0f);
    EXPECT_FALSE(Motion_Settings().rotateOnSpot);
    Motion_PotentialSettings(45, 15, 2, true);
    EXPECT_EQ(Motion_Settings().maxRotation, 45.0f);
    EXPECT_EQ(Motion_Settings().lookAhead, 2.0f);
    Motion_Settings() = saved;
}

class Motion : public World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        m_Saved = Motion_Settings();
        Motion_Settings() = SPotentialSettings{};
        // These sprites have their origin at (0, 0), so a box runs right and down from the
        // position: a player at (20, 0) covers x 20 to 29 and y 0 to 9.
        AddSprite(1, 10, 10);
        AddSprite(2, 20, 20);
        AddSprite(3, 1000, 1000);
        m_Player = MakeObject(-1, 1);
        m_Wall = MakeObject(-1, 2);
        Object_Get(m_Wall)->SetSolid(true);
        m_Cage = MakeObject(-1, 3);
        Object_Get(m_Cage)->SetSolid(true);
    }
    void TearDown() override
    {
        Motion_Settings() = m_Saved;
        World::TearDown();
    }
    // No step in these tests leads to the default direction of 123, so finding it afterwards shows
    // that a call left the direction alone.
    CInstance* Player(float x, float y, float direction = 123)
    {
        CInstance* p = Instance_Create(x, y, m_Player);
        p->SetDirection(direction);
        return p;
    }
    CInstance* Wall(float x, float y) { return Instance_Create(x, y, m_Wall); }

    int32_t m_Player = -1, m_Wall = -1, m_Cage = -1;
    SPotentialSettings m_Saved;
};

TEST_F(Motion, LinearStepMovesTowardsTheGoalWhenThePlaceIsFree)
{
    CInstance* p = Player(0, 0);
    EXPECT_FALSE(Motion_LinearStep(p, 0, 100, 10, INSTANCE_ALL, false));
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->y, 10.0f);
    EXPECT_EQ(p->direction, 270.0f);
    EXPECT_TRUE(Motion_LinearStep(p, 0, 15, 10, INSTANCE_ALL, false));
    EXPECT_EQ(p->y, 15.0f);
    EXPECT_TRUE(Motion_LinearStep(p, 0, 15, 10, INSTANCE_ALL, false));  // already there
}

TEST_F(Motion, LinearStepToAnOccupiedGoalInReachAnswersTrueWithoutMoving)
{
    CInstance* p = Player(0, 0);
    // The wall covers x 20 to 39 and y -5 to 14, so a player placed on the goal (20, 0) would
    // overlap it.
    Wall(20, -5);
    EXPECT_TRUE(Motion_LinearStep(p, 20, 0, 30, INSTANCE_ALL, false));
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->direction, 123.0f);
    // The object form keeps clear of that object only.
    int32_t other = MakeObject(-1, 1);
    // The instance covers x 5 to 14 and y 30 to 39. A step to (0, 30) overlaps it, so naming its
    // object blocks the step, while naming m_Wall lets the same step through.
    Instance_Create(5, 30, other);
    EXPECT_FALSE(Motion_LinearStep(p, 0, 100, 30, other, true));
    EXPECT_EQ(p->y, 0.0f);
    EXPECT_FALSE(Motion_LinearStep(p, 0, 100, 30, m_Wall, true));
    EXPECT_EQ(p->y, 30.0f);
}

TEST_F(Motion, LinearPathRecordsThePlacesAndRestoresTheInstance)
{
    CInstance* p = Player(0, 0);
    CPath path;
    path.AddPoint(99, 99, 1);
    ASSERT_TRUE(Motion_LinearPath(p, &path, 30, 0, 10, INSTANCE_ALL, false));
    ASSERT_EQ(path.GetNumber(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(path.GetPoint(i).x, 10.0f * i);
        EXPECT_EQ(path.GetPoint(i).speed, 100.0f);
    }
    EXPECT_EQ(path.GetKind(), 0);
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetLength(), 30.0f);
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->direction, 123.0f);

    // A wall in the way: the path ends where the instance stopped.
    Wall(30, -5);
    // At x 20 the player ends at 29, just short of the wall; at 30 it would overlap. The path
    // therefore holds 0, 10 and 20, and is written although the call answers false.
    EXPECT_FALSE(Motion_LinearPath(p, &path, 60, 0, 10, INSTANCE_ALL, false));
    ASSERT_EQ(path.GetNumber(), 3);
    EXPECT_EQ(path.GetPoint(2).x, 20.0f);
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->direction, 123.0f);

    EXPECT_FALSE(Motion_LinearPath(p, nullptr, 60, 0, 10, INSTANCE_ALL, false));
    EXPECT_FALSE(Motion_LinearPath(p, &path, 60, 0, 0, INSTANCE_ALL, false));
    EXPECT_FALSE(Motion_LinearPath(p, &path, NAN, 0, 10, INSTANCE_ALL, false));
}

TEST_F(Motion, PotentialStepTurnsAwayFromAWall)
{
    CInstance* p = Player(0, 0, 0);
    Wall(20, 5);  // ahead and a little below, within the look-ahead of 3 steps
    // 0 and ±10 degrees run into it; 20 degrees to the left (up) clears it.
    EXPECT_FALSE(Motion_PotentialStep(p, 200, 0, 5, INSTANCE_ALL, false));
    // Three steps of 5 look 15 ahead. Turned by 10 degrees the box rises 15 * sin 10 = 2.6, its
    // lower edge still below the wall's top at 5; by 20 degrees it rises 5.1 and clears it.
    EXPECT_NEAR(p->direction, 20.0f, 1e-4);
    EXPECT_LT(p->y, 0.0f);
    EXPECT_GT(p->x, 4.0f);
    // Within reach of a free goal: there at once.
    EXPECT_TRUE(Motion_PotentialStep(p, p->x + 3, p->y, 5, INSTANCE_ALL, false));
    EXPECT_EQ(p->direction, 0.0f);
}

TEST_F(Motion, BoxedInPotentialStepTurnsOnlyWhenAsked)
{
    // The cage spans -500 to 499 both ways, so wherever the player steps it still overlaps it.
    Instance_Create(-500, -500, m_Cage);
    CInstance* p = Player(0, 0, 10);
    Motion_Settings().rotateOnSpot = false;
    EXPECT_FALSE(Motion_PotentialStep(p, 100, 0, 5, INSTANCE_ALL, false));
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->direction, 10.0f);
    Motion_Settings().rotateOnSpot = true;
    EXPECT_FALSE(Motion_PotentialStep(p, 100, 0, 5, INSTANCE_ALL, false));
    EXPECT_EQ(p->direction, 40.0f);
    EXPECT_EQ(p->x, 0.0f);
}

TEST_F(Motion, PotentialPathGoesAroundABlockAndLeavesTheInstanceInPlace)
{
    CInstance* p = Player(0, 0, 0);
    Wall(40, -5);
    CPath path;
    // The factor 4 bounds the route at four times the straight distance of 100, the 400 checked at
    // the end.
    ASSERT_TRUE(Motion_PotentialPath(p, &path, 100, 0, 4, 4, INSTANCE_ALL, false));
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->y, 0.0f);
    EXPECT_EQ(p->direction, 0.0f);
    ASSERT_GT(path.GetNumber(), 2);
    EXPECT_EQ(path.GetPoint(0).x, 0.0f);
    EXPECT_EQ(path.GetPoint(path.GetNumber() - 1).x, 100.0f);
    bool detoured = false;
    for (int32_t i = 0; i < path.GetNumber(); ++i)
    {
        SPathPoint q = path.GetPoint(i);
        EXPECT_TRUE(Command_PlaceFree(p, q.x, q.y)) << "point " << i << " at " << q.x << ", " << q.y;
        detoured = detoured || q.y != 0.0f;
    }
    EXPECT_TRUE(detoured);
    EXPECT_LE(path.GetLength(), 400.0f);
}

TEST_F(Motion, PotentialPathOfABoxedInInstanceEnds)
{
    Instance_Create(-500, -500, m_Cage);
    CInstance* p = Player(0, 0, 10);
    CPath path;
    // Both settings have to come to an end: an instance that may turn on the spot could otherwise
    // keep turning without getting nearer. The turns made while planning are undone, so the
    // direction is 10 again.
    for (bool onSpot : {true, false})
    {
        Motion_Settings().rotateOnSpot = onSpot;
        EXPECT_FALSE(Motion_PotentialPath(p, &path, 100, 0, 4, 2, INSTANCE_ALL, false));
        EXPECT_EQ(p->x, 0.0f);
        EXPECT_EQ(p->direction, 10.0f);
    }
    EXPECT_FALSE(Motion_PotentialPath(p, &path, 100, 0, 4, 0.5f, INSTANCE_ALL, false));  // factor below 1
}
}  // namespace
