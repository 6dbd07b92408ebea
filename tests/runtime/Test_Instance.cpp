// Instances: motion values, alarms, bounding boxes, the collision tests on
// boxes, the room list order, deactivation, the id table, and the instance
// operations that queries and actions use.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "Test_InstanceWorld.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance_Serialise.h"
#include "SaveBufferSupport.h"

using namespace testworld;

namespace
{
// Builds small worlds of objects, sprites and instances and checks how instances move, collide,
// answer queries and come and go. The World base class supplies the helpers, while the room lists,
// the id table, the count of marked instances and the memory pool are global state read through
// the Instance_ functions. Changes of depth and activation are queued, so a test calls
// Instance_ProcessDeferred before it expects the lists to show them. Deleting acts at once,
// whereas marking only hides an instance until Instance_RemoveMarked takes it out. Two
// parametrised suites run the collision tests over tables of shapes and positions.
class InstanceTest : public World
{
protected:
    CInstance* Make(float x, float y, int32_t object) { return Instance_Create(x, y, object); }
};

// ---- motion ----

TEST_F(InstanceTest, MotionValuesStayConsistent)
{
    int32_t obj = MakeObject();
    CInstance* i = Make(0, 0, obj);
    i->SetHSpeed(3);
    i->SetVSpeed(-4);
    // The 3-4-5 triangle gives speed 5. As y grows downwards, a vspeed of -4 points up, so the
    // direction is +53.13 degrees and not -53.13.
    EXPECT_FLOAT_EQ(i->speed, 5.0f);
    EXPECT_NEAR(i->direction, 53.130102f, 1e-4);

    i->SetSpeed(2);
    i->SetDirection(90);
    // In floating point the cosine of 90 degrees does not come out as exactly zero, so without
    // snapping the instance would drift sideways.
    EXPECT_EQ(i->hspeed, 0.0f);  // snapped from a tiny value
    EXPECT_EQ(i->vspeed, -2.0f);

    struct
    {
        float in, out;
    } directions[] = {{-30, 330}, {720, 0}, {360, 0}, {-720, 0}, {359.5f, 359.5f}, {1.0e9f, std::fmod(1.0e9f, 360.0f)}};
    // Each angle must end up from 0 up to but not including 360, so -30 becomes 330 and 360
    // becomes 0. For 1.0e9 the remainder is 280, which must be reached from a very large start
    // value too.
    for (auto d : directions)
    {
        i->SetDirection(d.in);
        EXPECT_FLOAT_EQ(i->direction, d.out) << "direction " << d.in;
    }
    i->SetDirection(std::nanf(""));  // must not hang
    EXPECT_TRUE(std::isnan(i->direction));
}

TEST_F(InstanceTest, FrictionStopsRatherThanReversesAndGravityAdds)
{
    int32_t obj = MakeObject();
    CInstance* i = Make(0, 0, obj);
    i->SetDirection(0);
    i->SetSpeed(1.5f);
    i->friction = 2.0f;
    // A friction of 2 is more than the speed of 1.5, so the speed must stop at 0 and not go on to
    // -0.5.
    i->ApplyFrictionGravity();
    EXPECT_EQ(i->speed, 0.0f);
    EXPECT_EQ(i->hspeed, 0.0f);

    i->friction = 0.0f;
    i->gravity = 1.0f;  // gravity direction 270: down
    i->ApplyFrictionGravity();
    i->ApplyFrictionGravity();
    // Each call adds a gravity of 1, so two calls give 2. The direction must follow to exactly
    // 270, although the instance was at rest before.
    EXPECT_EQ(i->vspeed, 2.0f);
    EXPECT_EQ(i->direction, 270.0f);
}

TEST_F(InstanceTest, DefaultsAndAlarmBounds)
{
    int32_t obj = MakeObject(-1, 7, 12);
    Object_Get(obj)->SetSolid(true);
    CInstance* i = Make(10, 20, obj);
    EXPECT_GE(i->id, INSTANCE_ID_BASE);
    // Sprite 7 was never added to this world: the index is taken over from the object without a
    // check that the sprite exists.
    EXPECT_EQ(i->sprite_index, 7);
    EXPECT_EQ(i->depth, 12.0f);
    EXPECT_TRUE(i->solid);
    EXPECT_TRUE(i->visible);
    EXPECT_EQ(i->xstart, 10.0f);
    EXPECT_EQ(i->yprevious, 20.0f);
    EXPECT_EQ(i->gravity_direction, 270.0f);
    EXPECT_EQ(i->image_blend, 0xFFFFFFu);
    EXPECT_EQ(i->GetAlarm(0), -1);
    // Alarms run from 0 to 11. Writes to 12 and -1 must be dropped, and reading them gives -1, the
    // value of an alarm that is not set, not the 9 written here.
    i->SetAlarm(11, 5);
    i->SetAlarm(12, 9);
    i->SetAlarm(-1, 9);
    EXPECT_EQ(i->GetAlarm(11), 5);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
    ASSERT_NE(i->GetVariables(), nullptr);  // no fixed slots declared
}

// ---- bounding box ----

TEST_F(InstanceTest, BoundingBoxFromSprite)
{
    AddSprite(1, 32, 32, 16, 16);
    int32_t obj = MakeObject(-1, 1);
    CInstance* i = Make(100, 50, obj);
    i->ComputeBoundingBox();
    // The origin (16, 16) puts the left edge at 100 - 16 = 84 and the top at 50 - 16 = 34. The
    // edges are whole pixels that belong to the box, so right is 84 + 31 = 115 and bottom is 34 +
    // 31 = 65.
    EXPECT_EQ(i->bbox_left, 84);
    EXPECT_EQ(i->bbox_right, 115);
    EXPECT_EQ(i->bbox_top, 34);
    EXPECT_EQ(i->bbox_bottom, 65);

    i->SetImageXScale(-1);  // mirrored: 116 and 83, swapped into order
    i->ComputeBoundingBox();
    EXPECT_EQ(i->bbox_left, 83);
    EXPECT_EQ(i->bbox_right, 116);

    i->SetImageXScale(1);
    i->SetImageAngle(90);
    i->ComputeBoundingBox();
    // Only the size is compared: a quarter turn of a 32 by 32 square must still span 32 pixels, so
    // the inclusive edges differ by 31.
    EXPECT_EQ(i->bbox_right - i->bbox_left, 31);
    EXPECT_EQ(i->bbox_bottom - i->bbox_top, 31);

    int32_t bare = MakeObject();
    CInstance* j = Make(10.7f, -3.7f, bare);
    j->ComputeBoundingBox();
    // Without a sprite the box shrinks to the one pixel of the position, cut towards zero: 10.7
    // gives 10 and -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(j->bbox_left, 10);
    EXPECT_EQ(j->bbox_right, 10);
    EXPECT_EQ(j->bbox_top, -3);
    EXPECT_FALSE(j->CollisionPoint(10.7f, -3.7f, false));              // no mask, no point hit
    EXPECT_TRUE(j->CollisionRectangle(0, -10, 20, 10, false));         // a box over it still hits
}

TEST_F(InstanceTest, BoundingBoxFollowsPositionChanges)
{
    AddSprite(1, 16, 16);
    CInstance* i = Make(0, 0, MakeObject(-1, 1));
    EXPECT_TRUE(i->CollisionPoint(15, 15, false));
    // The first point test made the box 0 to 15. No ComputeBoundingBox call follows the move, so
    // the next tests pass only if moving makes the old box invalid and the query works out a new
    // one, 100 to 115.
    i->SetPosition(100, 0);
    EXPECT_FALSE(i->CollisionPoint(15, 15, false));
    EXPECT_TRUE(i->CollisionPoint(100, 0, false));
}

// ---- collision tests on boxes: a 32 x 32 box at 0..31 ----

struct SShapeCase
{
    const char* name;
    char shape;  // p point, r rectangle, e ellipse, l line
    // Two opposite corners for a rectangle or ellipse, the two ends for a line. A point uses only
    // x1 and y1.
    float x1, y1, x2, y2;
    bool hit;
};

class CollisionShapeTest : public World, public ::testing::WithParamInterface<SShapeCase>
{
};

TEST_P(CollisionShapeTest, AgainstBox)
{
    const SShapeCase& c = GetParam();
    AddSprite(1, 32, 32);
    CInstance* i = Instance_Create(0, 0, MakeObject(-1, 1));
    bool hit = false;
    switch (c.shape)
    {
    case 'p': hit = i->CollisionPoint(c.x1, c.y1, true); break;
    case 'r': hit = i->CollisionRectangle(c.x1, c.y1, c.x2, c.y2, true); break;
    case 'e': hit = i->CollisionEllipse(c.x1, c.y1, c.x2, c.y2, true); break;
    case 'l': hit = i->CollisionLine(c.x1, c.y1, c.x2, c.y2, true); break;
    }
    EXPECT_EQ(hit, c.hit);
    // The rectangle covers the whole box, so only the mark can turn this into a miss.
    i->marked = true;  // a marked instance never collides
    EXPECT_FALSE(i->CollisionRectangle(-100, -100, 100, 100, false));
}

// The box covers 0 up to but not including 32, so 31.9 hits and 32 misses. The ellipse from 31 to
// 61 has its centre at 46 and radius 15; the box corner is about 20 away, so it misses although
// the bounding boxes share a pixel. From 20 to 60 the radius is 20 and the corner only about 12
// away, so it hits. An ellipse without height has no curve to test and counts as a rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionShapeTest,
    ::testing::Values(SShapeCase{"point_inside", 'p', 10, 10, 0, 0, true},
                      SShapeCase{"point_last_pixel", 'p', 31.9f, 31.9f, 0, 0, true},
                      SShapeCase{"point_right_edge", 'p', 32, 10, 0, 0, false},
                      SShapeCase{"point_left_of_box", 'p', -0.1f, 10, 0, 0, false},
                      SShapeCase{"rect_corner_touch", 'r', 31, 31, 50, 50, true},
                      SShapeCase{"rect_reversed_corners", 'r', 50, 50, 31, 31, true},
                      SShapeCase{"rect_past_corner", 'r', 32, 32, 50, 50, false},
                      SShapeCase{"rect_touch_left", 'r', -20, 0, 0, 5, true},
                      SShapeCase{"rect_left_gap", 'r', -20, 0, -0.5f, 5, false},
                      SShapeCase{"ellipse_overlaps_side", 'e', 20, 10, 60, 20, true},
                      SShapeCase{"ellipse_box_touches_corner_only", 'e', 31, 31, 61, 61, false},
                      SShapeCase{"ellipse_covering_corner", 'e', 20, 20, 60, 60, true},
                      SShapeCase{"ellipse_flat_is_rectangle", 'e', 31, 31, 61, 31, true},
                      SShapeCase{"line_through", 'l', -10, 16, 50, 16, true},
                      SShapeCase{"line_above", 'l', -10, -5, 50, -1, false},
                      SShapeCase{"line_diagonal_miss", 'l', 40, 0, 80, -40, false},
                      SShapeCase{"line_diagonal_corner", 'l', 0, 63, 63, 0, true},
                      SShapeCase{"line_vertical_inside", 'l', 5, -10, 5, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SPairCase
{
    const char* name;
    // Position of the second box; the first one stays at (0, 0).
    float bx, by;
    bool hit;
};

class CollisionPairTest : public World, public ::testing::WithParamInterface<SPairCase>
{
};

TEST_P(CollisionPairTest, BoxesOverlap)
{
    const SPairCase& c = GetParam();
    AddSprite(1, 32, 32);
    int32_t obj = MakeObject(-1, 1);
    CInstance* a = Instance_Create(0, 0, obj);
    CInstance* b = Instance_Create(c.bx, c.by, obj);
    // The answer must not depend on which instance asks or, for full boxes, on the value of the
    // flag.
    EXPECT_EQ(a->CollisionInstance(b, true), c.hit);
    EXPECT_EQ(b->CollisionInstance(a, false), c.hit);
    // Instance a belongs to obj as well, so the cases that expect a miss also show that it is not
    // tested against itself.
    EXPECT_EQ(Command_PlaceMeeting(a, obj, 0, 0), c.hit);
}

// At 31 the second box starts on the last column and row of the first and shares a pixel; at 32 it
// lies next to it. At 31.5 a miss is expected, as at 32. With y at -31 the second box covers rows
// -31 to 0 and shares row 0.
INSTANTIATE_TEST_SUITE_P(Cases, CollisionPairTest,
                         ::testing::Values(SPairCase{"overlap", 10, 10, true},
                                           SPairCase{"corner_shares_pixel", 31, 31, true},
                                           SPairCase{"corner_touch_diagonal", 32, 32, false},
                                           SPairCase{"side_by_side", 32, 0, false},
                                           SPairCase{"above_sharing_row", -5, -31, true},
                                           SPairCase{"half_pixel_rounds_in", 31.5f, 0, false},
                                           SPairCase{"far", 500, 500, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceTest, InstancesWithoutMaskNeverCollide)
{
    int32_t obj = MakeObject();
    CInstance* a = Make(0, 0, obj);
    CInstance* b = Make(0, 0, obj);
    // Both stand on the same pixel, so their boxes overlap; it is the missing sprite that rules
    // out a hit.
    EXPECT_FALSE(a->CollisionInstance(b, false));
    EXPECT_FALSE(a->CollisionInstance(a, false));
}

// ---- place and position queries ----

TEST_F(InstanceTest, PlaceTests)
{
    AddSprite(1, 32, 32);
    int32_t wall = MakeObject(-1, 1);
    Object_Get(wall)->SetSolid(true);
    int32_t decor = MakeObject(-1, 1);
    int32_t player = MakeObject(-1, 1);
    CInstance* w = Make(64, 0, wall);
    CInstance* d = Make(0, 64, decor);
    CInstance* p = Make(0, 0, player);

    EXPECT_TRUE(Command_PlaceFree(p, 0, 0));
    EXPECT_FALSE(Command_PlaceFree(p, 33, 0));   // overlaps the wall by one pixel
    EXPECT_TRUE(Command_PlaceFree(p, 32, 0));    // touches it edge to edge
    EXPECT_TRUE(Command_PlaceFree(p, 0, 40));    // decor is not solid
    EXPECT_FALSE(Command_PlaceEmpty(p, 0, 40));  // but it is there
    // At (40, 10) the player covers columns 40 to 71 and rows 10 to 41, which meets the wall at
    // columns 64 to 95 and rows 0 to 31. The last argument may be an object, -3 for all instances,
    // or a single instance id.
    EXPECT_EQ(Command_InstancePlace(p, 40, 10, wall), w);
    EXPECT_EQ(Command_InstancePlace(p, 40, 10, -3), w);
    // At (0, 40) the player meets only decor, so asking for the wall by its id finds nothing.
    EXPECT_EQ(Command_InstancePlace(p, 0, 40, w->id), nullptr);
    EXPECT_TRUE(Command_PlaceMeeting(p, decor, 0, 40));
    EXPECT_EQ(p->x, 0.0f);  // moved back after every test
    EXPECT_EQ(p->y, 0.0f);

    EXPECT_EQ(Command_InstancePosition(70, 5, -3), w);
    EXPECT_TRUE(Command_PositionMeeting(5, 70, decor));
    EXPECT_FALSE(Command_PositionMeeting(40, 40, -3));
    // The last argument leaves out the calling instance. With it set, p is not found at its own
    // position, not even when asked for by its id two lines on.
    EXPECT_EQ(Command_CollisionPoint(p, 5, 5, -3, true, true), nullptr);  // not me
    EXPECT_EQ(Command_CollisionPoint(p, 5, 5, -3, true, false), p);
    EXPECT_EQ(Command_CollisionPoint(p, 5, 5, p->id, true, true), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(p, 20, 60, 30, 70, -3, false, true), d);
    // The line also crosses the player at columns 0 to 31, but the object argument leaves only the
    // wall. These queries work without a calling instance.
    EXPECT_EQ(Command_CollisionLine(nullptr, -10, 10, 200, 10, wall, false, false), w);
    EXPECT_EQ(Command_CollisionEllipse(nullptr, 60, 60, 100, 100, decor, false, false), nullptr);

    // The same spot was taken a moment ago; a marked instance stops counting at once, before it is
    // removed.
    d->marked = true;
    EXPECT_TRUE(Command_PlaceEmpty(p, 0, 40));
}

TEST_F(InstanceTest, MoveContactAndOutside)
{
    AddSprite(1, 10, 10);
    int32_t wall = MakeObject(-1, 1);
    Object_Get(wall)->SetSolid(true);
    int32_t mover = MakeObject(-1, 1);
    Make(50, 0, wall);
    CInstance* m = Make(0, 0, mover);
    Command_MoveContact(m, 0, 0, false);  // right, up to 1000 steps
    // The wall starts at column 50 and the mover is 10 wide, so 40 is the last position where it
    // covers 40 to 49 and touches without overlapping.
    EXPECT_FLOAT_EQ(m->x, 40.0f);
    EXPECT_FLOAT_EQ(m->y, 0.0f);

    m->SetPosition(45, 0);  // inside the wall: no move
    Command_MoveContact(m, 0, 10, false);
    EXPECT_FLOAT_EQ(m->x, 45.0f);
    // Leaving the wall from 45 takes 5 of the 20 steps allowed, which gives 40 and true. With only
    // 2 steps it ends at 43, still inside: the answer is false, but the distance covered is kept.
    EXPECT_TRUE(Command_MoveOutside(m, 180, 20, false));
    EXPECT_FLOAT_EQ(m->x, 40.0f);
    m->SetPosition(45, 0);
    EXPECT_FALSE(Command_MoveOutside(m, 180, 2, false));
    EXPECT_FLOAT_EQ(m->x, 43.0f);
}

TEST_F(InstanceTest, BounceOffAWall)
{
    AddSprite(1, 10, 10);
    int32_t wall = MakeObject(-1, 1);
    Object_Get(wall)->SetSolid(true);
    CInstance* ball = Make(38, 0, MakeObject(-1, 1));
    Make(50, -5, wall);
    ball->SetHSpeed(4);
    ball->SetVSpeed(1);
    // One step right puts the ball at columns 42 to 51, inside the wall that starts at 50, while
    // one step down alone is free. So only hspeed is turned round and vspeed stays.
    Command_MoveBounce(ball, false, false);
    EXPECT_EQ(ball->hspeed, -4.0f);
    EXPECT_EQ(ball->vspeed, 1.0f);
}

TEST_F(InstanceTest, SnapHalvesToEven)
{
    CInstance* i = Make(15, 25, MakeObject());
    Command_MoveSnap(i, 10, 10);
    // 15 / 10 is 1.5 and 25 / 10 is 2.5. Both round to the even 2, so both give 20; rounding
    // halves up would give 30 for y.
    EXPECT_EQ(i->x, 20.0f);
    EXPECT_EQ(i->y, 20.0f);
    Command_MoveSnap(i, 0, -5);  // no snapping
    EXPECT_EQ(i->x, 20.0f);
}

TEST_F(InstanceTest, NearestAndFurthest)
{
    int32_t obj = MakeObject();
    CInstance* a = Make(10, 0, obj);
    CInstance* b = Make(-10, 0, obj);  // same distance: list order decides
    CInstance* c = Make(100, 0, obj);
    // The object's list is in creation order; the room list newest first.
    EXPECT_EQ(Command_InstanceNearest(0, 0, obj), a);
    // With -3 the room list is walked, where b comes before a. An equal distance does not replace
    // the one found first, so b stays.
    EXPECT_EQ(Command_InstanceNearest(0, 0, -3), b);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3), c);
    // This query takes an object or -3; an instance id matches nothing.
    EXPECT_EQ(Command_InstanceNearest(0, 0, a->id), nullptr);
    EXPECT_EQ(Command_InstanceNearest(20000, 0, obj), nullptr);  // 10000 away or more
    c->marked = true;
    // With c marked, a and b are both 10 away, and a comes first in the object's list.
    EXPECT_EQ(Command_InstanceFurthest(0, 0, obj), a);
}

TEST_F(InstanceTest, CreateReportsMissingObject)
{
    EXPECT_EQ(Command_CreateInstance(42, 0, 0), nullptr);
    EXPECT_THAT(g_pErrorLast, ::testing::HasSubstr("Creating instance for non-existing object: 42\n"));
    Code_Error_Reset();  // headless, the first report aborts and silences the rest
    // Sprite 3 was never added. The report must come even though there is no instance to set it
    // on.
    Command_SetSprite(nullptr, 3);
    EXPECT_THAT(g_pErrorLast, ::testing::HasSubstr("Setting instance to non-existing sprite: 3\n"));
}

// ---- room list, deactivation, id table ----

TEST_F(InstanceTest, ActiveListIsOrderedByDepthNewestFirst)
{
    int32_t obj = MakeObject();
    CInstance* a = Make(0, 0, obj);
    CInstance* b = Make(0, 0, obj);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{b->id, a->id}));
    CInstance* front = Make(0, 0, MakeObject(-1, -1, 10));
    CInstance* back = Make(0, 0, MakeObject(-1, -1, -10));
    // A larger depth comes first in the list. Among equal depths the newest comes first, so b is
    // ahead of a.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{front->id, b->id, a->id, back->id}));
    a->SetDepth(20);  // takes effect after the pass
    EXPECT_EQ(ActiveIds().front(), front->id);
    Instance_ProcessDeferred();
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{a->id, front->id, b->id, back->id}));
}

TEST_F(InstanceTest, DeactivationMovesListsAfterThePass)
{
    int32_t obj = MakeObject();
    CInstance* a = Make(0, 0, obj);
    CInstance* b = Make(0, 0, obj);
    Instance_SetDeactivated(a, true);
    EXPECT_TRUE(Instance_ActivationChanged());
    // The lists stay as they are until the deferred work runs, so a loop that is walking them does
    // not lose its place.
    EXPECT_EQ(Instance_ActiveList()->count, 2);  // not moved yet
    EXPECT_EQ(Command_InstanceNumber(obj), 1);   // but skipped by queries
    Instance_ProcessDeferred();
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{b->id});
    EXPECT_EQ(Instance_DeactivatedList()->first, a);
    // The object's own list must change along with the room list, or queries by object would still
    // walk over the instance.
    EXPECT_EQ(ListIds(Object_Get(obj)->m_Instances), std::vector<int32_t>{b->id});
    EXPECT_EQ(Instance_Find(a->id), a);  // still in the id table
    // Activation is queued in the same way, so it too needs the deferred pass before the counts go
    // back to 2.
    Instance_SetDeactivated(a, false);
    Instance_ProcessDeferred();
    EXPECT_EQ(Instance_ActiveList()->count, 2);
    EXPECT_EQ(Object_Get(obj)->m_Instances.count, 2);
    EXPECT_EQ(Instance_DeactivatedList()->count, 0);
}

TEST_F(InstanceTest, IdTableFindsManyAndForgetsDeleted)
{
    int32_t obj = MakeObject();
    std::vector<CInstance*> made;
    for (int i = 0; i < 1500; ++i)
        made.push_back(Make(0, 0, obj));
    for (CInstance* i : made)
        ASSERT_EQ(Instance_Find(i->id), i);
    EXPECT_GE(Instance_IdTable()->BucketCount(), 1500) << "the table grows past one instance per bucket";
    int32_t gone = made[700]->id;
    // Deleting takes effect without a deferred pass: the id table, the room list and the object's
    // list must all have let go of the instance by the next line.
    Instance_Delete(made[700]);
    EXPECT_EQ(Instance_Find(gone), nullptr);
    EXPECT_EQ(Instance_ActiveList()->count, 1499);
    EXPECT_EQ(Object_Get(obj)->m_Instances.count, 1499);
    EXPECT_EQ(Command_InstanceNumber(-3), 1499);
    // An instance id counts as a group of one, or of none once that instance is gone.
    EXPECT_EQ(Command_InstanceNumber(made[0]->id), 1);
    EXPECT_EQ(Command_InstanceNumber(gone), 0);
}

// The table remembers the instances it found by the low bits of their ids:
// that must not outlive an instance, hide the instance found first when two
// share an id, or mix up ids that share their low bits.
TEST_F(InstanceTest, IdFoundAgainAfterItsInstanceGoesOrSharesTheId)
{
    int32_t obj = MakeObject();
    CInstance* first = Make(0, 0, obj);
    // Adding 1 << 20 leaves the low 20 bits as they were, so both ids compete for the same
    // remembered cell if it is chosen by fewer bits than that.
    const int32_t id = first->id, far = id + (1 << 20);
    // Instance_Create takes no id, so the instance is built by hand to give it a chosen, possibly
    // duplicate, one. It then has to be entered in the id table by hand as well.
    auto add = [&](int32_t as) {
        auto* inst = new CInstance(0, 0, as, obj, true);
        Instance_AddToIdTable(inst);
        return inst;
    };
    ASSERT_EQ(Instance_Find(id), first);
    Instance_Delete(first);
    EXPECT_EQ(Instance_Find(id), nullptr);
    CInstance* second = add(id);  // likely in the cell the first left
    EXPECT_EQ(Instance_Find(id), second);
    CInstance* third = add(id);
    EXPECT_EQ(Instance_Find(id), second) << "the one added first";
    // Lookups with a shared id follow the order of insertion. With second taken out, third is the
    // first one left, and second goes behind it when it is added again.
    Instance_RemoveFromIdTable(second);
    EXPECT_EQ(Instance_Find(id), third);
    Instance_AddToIdTable(second);
    EXPECT_EQ(Instance_Find(id), third);
    CInstance* other = add(far);
    EXPECT_EQ(Instance_Find(far), other);
    // Switching between the two ids must not return the instance remembered for the other one.
    EXPECT_EQ(Instance_Find(id), third);
    EXPECT_EQ(Instance_Find(far), other);
    Instance_Delete(other);
    EXPECT_EQ(Instance_Find(far), nullptr);
    EXPECT_EQ(Instance_Find(id), third);
    // Two traps at once: far must stay unknown although its low bits match, and id must fall back
    // to second, which has been waiting behind third.
    Instance_Delete(third);
    EXPECT_EQ(Instance_Find(far), nullptr);
    EXPECT_EQ(Instance_Find(id), second);
    Instance_Delete(second);
    EXPECT_EQ(Instance_Find(id), nullptr);
}

// The removal at the end of a step is skipped while no instance is marked,
// so every way an instance becomes marked must count: a plain assignment, a
// copy of a marked instance and a game-save record.
TEST_F(InstanceTest, EveryWayOfMarkingIsRemovedAtTheEndOfTheStep)
{
    int32_t obj = MakeObject();
    CInstance* source = Make(0, 0, obj);
    source->marked = true;
    SaveTape tape;
    // The record is written while the mark is set. Clearing the mark on the source afterwards
    // leaves it only in the tape, and the count starts again from 0.
    CInstance_Serialise(source, &tape.buffer);
    source->marked = false;
    ASSERT_EQ(Instance_MarkedCount(), 0);

    CInstance* kept = Make(0, 0, obj);
    CInstance* assigned = Make(0, 0, obj);
    assigned->marked = true;
    // Setting a mark that is already set must not count twice, or the count would never return to
    // 0 after the removal.
    assigned->marked = true;  // once only
    // Copies and loaded records join the list as a room's copies do.
    CInstance* marker = Make(0, 0, obj);
    marker->marked = true;
    CInstance* copied = Instance_CreateWithId(0, 0, marker->id, obj, false);
    copied->CopyFrom(marker, true);
    Instance_ActiveList()->InsertByDepth(copied);
    // The copy keeps its own mark. Clearing the original's takes away one count, which leaves
    // assigned, copied and loaded: three.
    marker->marked = false;
    CInstance* loaded = Instance_CreateWithId(0, 0, 1, obj, true);
    std::unique_ptr<Buffer_Standard> saved = tape.Written();
    ASSERT_TRUE(CInstance_Deserialise(loaded, saved.get()));
    Instance_ActiveList()->InsertByDepth(loaded);
    EXPECT_EQ(Instance_MarkedCount(), 3);

    int32_t before = Instance_ActiveList()->count;
    int32_t assignedId = assigned->id;
    Instance_RemoveMarked(Instance_ActiveList());
    EXPECT_EQ(Instance_ActiveList()->count, before - 3);
    EXPECT_EQ(Instance_Find(assignedId), nullptr);
    for (CInstance* i = Instance_ActiveList()->first; i; i = i->m_pNext)
        EXPECT_FALSE(i->marked);
    EXPECT_EQ(Instance_Find(kept->id), kept);
    // The copy took over marker's id, so removing it must take that one record out of the id table
    // and leave marker to be found.
    EXPECT_EQ(Instance_Find(marker->id), marker);
    EXPECT_EQ(Instance_MarkedCount(), 0);
}

// Instances share slabs; any order of making and deleting keeps each one
// whole, and the memory goes back once they are all gone: every chunk but
// the one kept.
TEST_F(InstanceTest, PooledInstancesStayApartAndGiveTheirMemoryBack)
{
    int32_t obj = MakeObject();
    // Earlier tests may have left blocks and a chunk in place, so the checks at the end compare
    // with these values and not with zero.
    int64_t blocks = MemoryManager::BlocksInUse();
    int64_t mapped = Instance_PoolMappedBytes();
    std::vector<CInstance*> made;
    for (int i = 0; i < 300; ++i)
        made.push_back(Make(static_cast<float>(i), 0, obj));
    // Deletes the even ones, which leaves 150 holes between the survivors. The 200 instances made
    // below fill such holes or take new cells, and must not disturb their neighbours.
    for (size_t i = 0; i < made.size(); i += 2)
        Instance_Delete(made[i]);
    std::vector<CInstance*> live;
    for (size_t i = 1; i < made.size(); i += 2)
        live.push_back(made[i]);
    for (int i = 0; i < 200; ++i)
        live.push_back(Make(static_cast<float>(1000 + i), 0, obj));
    std::set<uintptr_t> cells;
    for (CInstance* i : live)
    {
        // Each instance must start on a 64 byte boundary, and a failed insert would mean that two
        // live instances share an address.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(i) % 64, 0u);
        EXPECT_TRUE(cells.insert(reinterpret_cast<uintptr_t>(i)).second);
        EXPECT_EQ(Instance_Find(i->id), i);
    }
    // The survivors are the odd ones in order, so live[k] was made[2k + 1]: live[3] is made[7] and
    // must still have x 7.
    for (size_t k = 0; k < 150; ++k)
        EXPECT_EQ(live[k]->x, static_cast<float>(2 * k + 1));
    for (size_t k = 150; k < live.size(); ++k)
        EXPECT_EQ(live[k]->x, static_cast<float>(1000 + k - 150));
    EXPECT_EQ(Instance_ActiveList()->count, 350);
    for (CInstance* i : live)
        Instance_Delete(i);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // Up to 2 MiB may stay mapped for the chunk that is kept, or whatever was mapped before if
    // that was more.
    EXPECT_LE(Instance_PoolMappedBytes(), std::max<int64_t>(mapped, 2 << 20));
}

// More instances than one chunk holds: the chunks fill in turn and all but
// one go back once the instances are gone; a few slabs' worth made and
// deleted over and over come from the chunk kept.
TEST_F(InstanceTest, PoolChunksFillAndGoBack)
{
    int32_t obj = MakeObject();
    const int64_t mapped = Instance_PoolMappedBytes();
    std::vector<CInstance*> made;
    for (int i = 0; i < 12000; ++i)
        made.push_back(Make(static_cast<float>(i), 0, obj));
    const int64_t full = Instance_PoolMappedBytes();
    // 12000 instances must have mapped at least 4 MiB more than before, which shows that more than
    // one chunk is in use.
    EXPECT_GE(full, mapped + (4 << 20));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->x, static_cast<float>(i));
    // A slab emptied in the middle goes back to its chunk and is taken
    // again before a fresh one.
    std::set<uintptr_t> emptied;
    // These 64 addresses are recorded before the deletion so that their reuse can be recognised
    // below.
    for (size_t i = 0; i < 64; ++i)
    {
        emptied.insert(reinterpret_cast<uintptr_t>(made[i]));
        Instance_Delete(made[i]);
    }
    size_t again = 0;
    for (size_t i = 0; i < 64 + 64; ++i)
    {
        CInstance* inst = Make(-1, 0, obj);
        // The set gives 1 for an address that was emptied above and 0 otherwise, so this adds up
        // the cells that were used again.
        again += emptied.count(reinterpret_cast<uintptr_t>(inst));
        made.push_back(inst);
    }
    EXPECT_GT(again, 0u);
    // The 128 new instances must fit into what is already mapped.
    EXPECT_EQ(Instance_PoolMappedBytes(), full);
    // The first 64 pointers were deleted above and are still in the vector, so the loop has to
    // start after them.
    for (size_t i = 64; i < made.size(); ++i)
        Instance_Delete(made[i]);
    const int64_t kept = Instance_PoolMappedBytes();
    EXPECT_LE(kept, std::max<int64_t>(mapped, 2 << 20));
    for (int round = 0; round < 3; ++round)
    {
        made.clear();
        for (int i = 0; i < 200; ++i)
            made.push_back(Make(0, 0, obj));
        for (CInstance* i : made)
            Instance_Delete(i);
        // Each round makes and deletes 200 instances. The mapped size must stay exactly the same,
        // or a game that keeps creating and deleting would map and unmap memory all the time.
        EXPECT_EQ(Instance_PoolMappedBytes(), kept);
    }
}

// Shutdown deletes instances through the id table first, then rooms free
// what they hold: nothing may be deleted twice or left dangling.
TEST_F(InstanceTest, FreeAllLeavesRoomListsEmpty)
{
    int32_t obj = MakeObject();
    InstanceList roomActive, roomDeactive;
    // The lists belong to this test, as they would to a room, and have to be taken out of use at
    // the end, before they go out of scope.
    Instance_SetRunningLists(&roomActive, &roomDeactive);
    for (int i = 0; i < 20; ++i)
        Make(0, 0, obj);
    // One instance goes to the deactivated list and another gets a pending change of object, so
    // that FreeAll has to clear those two lists as well as the active one.
    Instance_SetDeactivated(roomActive.first, true);
    Instance_ProcessDeferred();
    int32_t other = MakeObject();
    roomActive.first->ChangeObject(other);
    Instance_FreeAll();
    EXPECT_EQ(roomActive.count, 0);
    EXPECT_EQ(roomActive.first, nullptr);
    EXPECT_EQ(roomDeactive.count, 0);
    EXPECT_EQ(Instance_IdTable()->Count(), 0);
    EXPECT_EQ(Instance_ObjectChanges()->count, 0);
    EXPECT_EQ(Object_Get(obj)->m_Instances.count, 0);
    Instance_DeleteList(&roomActive);  // what a room does afterwards: nothing left
    Instance_SetRunningLists(nullptr, nullptr);
}

// Deleting an object leaves its instances alive without a dangling object,
// and out of the lists of the objects above it.
TEST_F(InstanceTest, DeletingAnObjectDetachesItsInstances)
{
    int32_t base = MakeObject();
    int32_t mid = MakeObject(base);
    int32_t leaf = MakeObject(mid);
    CInstance* m = Make(0, 0, mid);
    CInstance* l = Make(0, 0, leaf);
    CInstance* b = Make(0, 0, base);
    // m_AllInstances also holds the instances of objects further down, so base counts its own,
    // mid's and leaf's.
    ASSERT_EQ(Object_Get(base)->m_AllInstances.count, 3);
    EXPECT_TRUE(Object_Delete(mid));
    EXPECT_EQ(m->GetObject(), nullptr);
    EXPECT_EQ(Object_Get(leaf)->m_pParent, nullptr);
    // With mid gone, leaf has no path up to base any more, so l must leave base's list although
    // its own object still exists.
    EXPECT_EQ(ListIds(Object_Get(base)->m_AllInstances), std::vector<int32_t>{b->id});
    EXPECT_EQ(Command_InstanceNumber(leaf), 1);
    Instance_Delete(l);
    Instance_Delete(m);
    EXPECT_EQ(Object_Get(leaf)->m_AllInstances.count, 0);
    EXPECT_TRUE(Object_Delete(mid));  // already gone: still true
}

TEST_F(InstanceTest, CopyFromTakesStateAndVariables)
{
    int32_t obj = MakeObject();
    CInstance* a = Make(5, 6, obj);
    a->SetSpeed(3);
    a->SetAlarm(2, 7);
    a->destroy_done = true;
    SValue v = SValue_MakeReal(42);
    a->GetVariables()->SetVar(100001, -1, &v);
    // The id 555555 is only a start value, to show that CopyFrom takes over the id as well.
    CInstance* b = Instance_CreateWithId(0, 0, 555555, obj, false);
    b->CopyFrom(a, true);
    EXPECT_EQ(b->id, a->id);
    EXPECT_EQ(b->x, 5.0f);
    EXPECT_EQ(b->speed, 3.0f);
    EXPECT_EQ(b->GetAlarm(2), 7);
    // The flag was set on a but is left out of the copy, so that the copy can still go through its
    // own destruction.
    EXPECT_FALSE(b->destroy_done);
    SValue out = SValue_MakeReal(0);
    ASSERT_TRUE(b->GetVariables()->GetVar(100001, -1, &out));
    EXPECT_EQ(SValue_AsReal(&out), 42.0);
    EXPECT_EQ(Object_Get(obj)->m_Instances.count, 2);
    delete b;
    // Destroying the copy must take it out of the object's list, or the list would keep a dangling
    // pointer.
    EXPECT_EQ(Object_Get(obj)->m_Instances.count, 1);
}
}  // namespace

namespace
{
TEST_F(InstanceTest, SaveRecordRoundTrip)
{
    AddSprite(1, 8, 8);
    int32_t obj = MakeObject(-1, 1);
    int32_t other = MakeObject();
    CInstance* a = Make(12.5f, 7, obj);
    a->SetDirection(45);
    a->SetSpeed(2);
    a->SetAlarm(3, 9);
    a->image_blend = 0xFF00FFu;
    a->path_endaction = 3;
    a->timeline_loop = true;
    int32_t varId = Code_Variable_Add("h7_saved_variable");
    SValue text = SValue_MakeString("kept");
    a->GetVariables()->SetVar(varId, -1, &text);
    // The variable list must hold the text independently of this local value, since it is read
    // back after the value is freed.
    SValue_Free(&text);

    SaveTape tape;
    CInstance_Serialise(a, &tape.buffer);
    // id, deactivated, object and sprite, six image floats, then the blend.
    SValue peek = SValue_MakeReal(0);
    tape.buffer.Peek(0, InstanceSerial::TYPE_S32, &peek);
    EXPECT_EQ(SValue_AsReal(&peek), a->id);
    // Four 4 byte values and six floats come before the blend, so it starts at byte 16 + 24 = 40.
    tape.buffer.Peek(4 * 4 + 6 * 4, InstanceSerial::TYPE_U32, &peek);
    EXPECT_EQ(SValue_AsReal(&peek), 0xFF00FF);

    // Starts with a different object and id, so that reading the record has to replace both and
    // move the instance from one object's list to the other's.
    CInstance* b = Instance_CreateWithId(0, 0, 1, other, true);
    std::unique_ptr<Buffer_Standard> saved = tape.Written();
    ASSERT_TRUE(CInstance_Deserialise(b, saved.get()));
    // The reader must use up the record exactly. Bytes left over would put whatever is read next
    // in the wrong place.
    EXPECT_EQ(saved->m_Position, saved->m_Size);
    EXPECT_EQ(b->id, a->id);
    EXPECT_EQ(b->object_index, obj);
    EXPECT_EQ(Object_Get(obj)->m_Instances.count, 2);
    EXPECT_EQ(Object_Get(other)->m_Instances.count, 0);
    EXPECT_EQ(b->x, 12.5f);
    EXPECT_EQ(b->hspeed, a->hspeed);
    EXPECT_EQ(b->GetAlarm(3), 9);
    EXPECT_EQ(b->image_blend, 0xFF00FFu);
    EXPECT_EQ(b->path_endaction, 3);
    EXPECT_TRUE(b->timeline_loop);
    // The box is worked out again from the restored position and sprite before it is compared.
    b->RefreshBoundingBox();
    EXPECT_EQ(b->bbox_left, a->bbox_left);
    SValue out = SValue_MakeReal(0);
    ASSERT_NE(b->GetVariables()->Find(varId), nullptr);
    b->GetVariables()->GetVar(varId, -1, &out);
    EXPECT_STREQ(SValue_AsText(&out), "kept");
    SValue_Free(&out);

    // A record cut short fails instead of reading past its end.
    EXPECT_FALSE(CInstance_Deserialise(b, tape.Written(80).get()));
    delete b;
}
}  // namespace
