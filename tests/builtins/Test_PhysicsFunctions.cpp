// The physics built-ins and phy_* variables: their texts, units, target and
// joint-instance resolution and the two flag rules, on a running room.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../graphics/GraphicsTestSupport.h"
#include "BuiltinsTestSupport.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "core/Error/Code_Error.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

using namespace builtinstest;
using ::testing::HasSubstr;

namespace
{
// Gives each test a fresh room with three instances at y 50: a and b of one object, c of a second,
// while a third object has no instances. Tests call the built-ins by name through Call and check
// the returned number, the last error text, or the physics structures behind them.
class PhysicsFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Error_Reset();
        Variable_BuiltIn_Init();
        Object_Init();
        object = Object_Add();
        other = Object_Add();
        empty = Object_Add();
        ObjectLists_Build();
        Instance_SetRunningLists(nullptr, nullptr);
        // Restarting the id counter at a fixed value keeps the new ids clear of 123456, which the
        // tests below use as an instance that does not exist.
        g_RunState.lastInstanceId = 100000;
        room = new CRoom();
        // Later expectations rest on this speed: a new world takes 30 as its update speed, and
        // phy_speed_x turns pixels per step into metres per second with it.
        room->m_Speed = 30;
        g_RunState.currentRoom = room;
        room->MakeListsRunning();
        a = room->AddInstance(100, 50, object);
        b = room->AddInstance(200, 50, object);
        c = room->AddInstance(300, 50, other);
    }
    void TearDown() override
    {
        // The global room pointer goes first so that it never points at a deleted room. The
        // running lists were set from that room, so they are cleared too before the objects are
        // freed.
        g_RunState.currentRoom = nullptr;
        delete room;
        Instance_SetRunningLists(nullptr, nullptr);
        Object_Free();
        ObjectLists_Free();
    }

    // Clears the last error before the call, so Error() afterwards speaks of this call alone. A
    // nested Call used as an argument has finished before the outer one clears the text, and its
    // error is lost.
    double Call(const char* name, std::initializer_list<double> reals, CInstance* self = nullptr)
    {
        Code_Error_Reset();
        return builtinstest::Call(name, self, nullptr, reals);
    }
    // Turns a null text into an empty string, so a test can also check that a call raised no
    // error.
    static std::string Error() { return g_pErrorLast ? g_pErrorLast : ""; }
    // Reads a phy_* variable through the same path as game code would. The output is written even
    // when the read fails, so the returned flag decides whether the number means anything.
    static bool Get(CInstance* self, const char* name, double* v, int32_t index = -1)
    {
        SValue out = SValue_MakeReal(0);
        bool ok = Variable_GetValue(self, Variable_BuiltIn_Find(name), index, &out);
        *v = SValue_AsReal(&out);
        SValue_Free(&out);
        return ok;
    }
    static bool Set(CInstance* self, const char* name, double v)
    {
        SValue value = SValue_MakeReal(v);
        return Variable_SetValue(self, Variable_BuiltIn_Find(name), -1, &value);
    }
    // A box fixture of half size 8 x 8 pixels with the density given.
    double Box(double density)
    {
        // Needs a physics world first, because the shape is converted with the world's scale. At
        // scale 0.1 the half size of 8 pixels becomes 0.8 metres, a box of 1.6 by 1.6 metres,
        // which the mass check below relies on.
        double f = Call("physics_fixture_create", {});
        Call("physics_fixture_set_box_shape", {f, 8, 8});
        Call("physics_fixture_set_density", {f, density});
        return f;
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the built-in
    // names can be looked up for the whole test.
    RegisteredTable table;
    CRoom* room = nullptr;
    int32_t object = -1, other = -1, empty = -1;
    CInstance *a = nullptr, *b = nullptr, *c = nullptr;
};
}  // namespace

TEST_F(PhysicsFunctions, WorldCreationOnceAndItsTexts)
{
    // A room without a world makes the call return 0 and leave a text; nothing creates the world
    // on demand.
    EXPECT_EQ(Call("physics_world_gravity", {0, 5}), 0);
    EXPECT_THAT(Error(), HasSubstr("The current room does not have a physics world representation"));
    Call("physics_pause_enable", {1});
    EXPECT_THAT(Error(), HasSubstr("physics_pause_enable() The current room does not have a physics world "
                                   "representation"));
    Call("physics_world_create", {0.1});
    CPhysicsWorld* w = room->m_pPhysicsWorld;
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->m_Scale, 0.1f);
    // A marker value: the second create must put the room's speed of 30 back here, while the
    // world's address stays the same and the scale changes.
    w->m_UpdateSpeed = 99;
    Call("physics_world_create", {0.05});
    EXPECT_EQ(room->m_pPhysicsWorld, w);  // never a second world
    EXPECT_FLOAT_EQ(w->m_Scale, 0.05f);
    EXPECT_EQ(w->m_UpdateSpeed, 30);
    Call("physics_world_update_speed", {59.5});
    EXPECT_EQ(w->m_UpdateSpeed, 60);  // halves to even
    // The two ties go opposite ways, 59.5 up to 60 and 6.5 down to 6. Rounding halves up would
    // give 7 here, and cutting off the fraction would give 59 above.
    Call("physics_world_update_iterations", {6.5});
    EXPECT_EQ(w->m_Iterations, 6);
    // Plain flags: above 0.5.
    Call("physics_pause_enable", {0.5});
    EXPECT_FALSE(w->m_Paused);
    Call("physics_pause_enable", {0.51});
    EXPECT_TRUE(w->m_Paused);
    // This comes last because the calls above need a current room. The room itself is still held
    // by the member pointer, so TearDown can delete it. Having no room gives a different text from
    // having a room without a world.
    g_RunState.currentRoom = nullptr;
    Call("physics_world_create", {0.1});
    EXPECT_THAT(Error(), HasSubstr("No room is available to create a physics world for"));
    Call("physics_world_gravity", {0, 1});
    EXPECT_THAT(Error(), HasSubstr("No room is available to create a physics world for"));
}

TEST_F(PhysicsFunctions, FixturesTakeScaledShapesAndBindToTargets)
{
    Call("physics_fixture_set_density", {77, 1});
    EXPECT_THAT(Error(), HasSubstr("The physics fixture does not exist"));
    // A fixture definition can be created before any world exists, but giving it a shape or
    // binding it cannot succeed yet: the shape needs the world's scale and the binding needs a
    // world to put the body in.
    double f = Call("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {f, 4});
    EXPECT_THAT(Error(), HasSubstr("The current room does not have a physics world representation"));
    EXPECT_EQ(Call("physics_fixture_bind", {f, -1}, a), -1);
    EXPECT_THAT(Error(), HasSubstr("Cannot bind a fixture if no physics world exists for the current room"));

    Call("physics_world_create", {0.1});
    // Sizes are half sizes in pixels times the scale: 16 * 0.1 = 1.6 and 8 * 0.1 = 0.8.
    Call("physics_fixture_set_box_shape", {f, 16, 8});
    CPhysicsFixture* def = PhysicsFixture_Find(static_cast<int32_t>(f));
    EXPECT_FLOAT_EQ(def->def.shape.halfWidth, 1.6f);  // a box 3.2 by 1.6 metres
    EXPECT_FLOAT_EQ(def->def.shape.halfHeight, 0.8f);
    Call("physics_fixture_set_awake", {f, 0.5});
    EXPECT_FALSE(def->awake);
    // Whole-number arguments round ties to even here as well, so 2.5 becomes group 2.
    Call("physics_fixture_set_collision_group", {f, 2.5});
    EXPECT_EQ(def->def.filter.group, 2);

    // -3 binds every active instance and answers the last binding's id.
    EXPECT_EQ(Call("physics_fixture_bind", {f, -3}), 0);
    EXPECT_NE(a->physics_object, nullptr);
    EXPECT_NE(c->physics_object, nullptr);
    // The second fixture on a's body gets id 1, and so does the second on c's body when the target
    // is its object on the next line.
    EXPECT_EQ(Call("physics_fixture_bind", {f, -1}, a), 1);
    EXPECT_EQ(Call("physics_fixture_bind", {f, static_cast<double>(other)}), 1);
    // An object without instances is a valid target that binds nothing: -1 and no error text. An
    // unknown id also gives -1, but with a text.
    EXPECT_EQ(Call("physics_fixture_bind", {f, static_cast<double>(empty)}), -1);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Call("physics_fixture_bind", {f, 123456}), -1);
    EXPECT_THAT(Error(), HasSubstr("  is not valid."));
    // Offsets are pixels: the body sits that far from the instance.
    Physics_ReleaseInstance(b);
    Call("physics_fixture_bind_ext", {f, static_cast<double>(b->id), 10, 0});
    // The offset is subtracted from the instance's position: (200 - 10) * 0.1 = 19 metres.
    EXPECT_FLOAT_EQ(PhyBody_GetPosition(b->physics_object->m_pBody).x, 19.0f);

    Call("physics_fixture_set_polygon_shape", {f});
    Call("physics_fixture_add_point", {f, 0, 0});
    Call("physics_fixture_add_point", {f, 10, 10});
    // The third point completes the first corner, so the order can be judged now. From (10, 10)
    // the outline turns back up to (10, 0), which runs anti-clockwise on a screen whose y grows
    // downwards. The text comes from this call, since each Call clears the one before.
    Call("physics_fixture_add_point", {f, 10, 0});
    EXPECT_THAT(Error(), HasSubstr("is concave or ordered anti-clockwise"));
    Call("physics_fixture_delete", {f});
    EXPECT_EQ(PhysicsFixture_Find(static_cast<int32_t>(f)), nullptr);
}

TEST_F(PhysicsFunctions, BodyCallsNeedABodyAndConvertUnits)
{
    Call("physics_world_create", {0.1});
    // Without gravity the velocities checked below come from the calls alone.
    room->m_pPhysicsWorld->SetGravity(0, 0);
    // Without a body each call has its own failure result, -1 for friction and 0 for the overlap
    // test, with a shared text. The phy_* variables refuse both reading and writing.
    EXPECT_EQ(Call("physics_get_friction", {0}, a), -1);
    EXPECT_THAT(Error(), HasSubstr("The instance does not have an associated physics representation"));
    EXPECT_EQ(Call("physics_test_overlap", {0, 0, 0, -3}, a), 0);
    EXPECT_THAT(Error(), HasSubstr("The instance does not have an associated physics representation"));
    double v = 0;
    EXPECT_FALSE(Get(a, "phy_position_x", &v));
    EXPECT_FALSE(Set(a, "phy_position_x", 5));

    Call("physics_fixture_bind", {Box(1), -1}, a);
    Call("physics_fixture_bind", {Box(1), -1}, b);
    EXPECT_NEAR(Call("physics_get_friction", {0}, a), 0.2, 1e-6);
    // A fixture id the body does not have gives 0, unlike the -1 for an instance without a body.
    EXPECT_EQ(Call("physics_get_friction", {5}, a), 0);
    Call("physics_set_density", {0, 2}, a);
    EXPECT_EQ(Call("physics_get_density", {0}, a), 2);
    ASSERT_TRUE(Get(a, "phy_mass", &v));
    // Changing the density updates the body's mass at once: density 2 on a box of 1.6 by 1.6
    // metres is 5.12. The impulse further down uses this same number.
    EXPECT_NEAR(v, 2 * 1.6 * 1.6, 1e-4);

    // Positions are pixels over the scale; velocities per step over the room speed.
    ASSERT_TRUE(Get(a, "phy_position_x", &v));
    EXPECT_NEAR(v, 100, 1e-4);
    ASSERT_TRUE(Set(a, "phy_position_x", 150));
    // 150 pixels * 0.1 = 15 metres. The body stays at (150, 50) from here on, which is where the
    // impulse is applied.
    EXPECT_FLOAT_EQ(PhyBody_GetPosition(a->physics_object->m_pBody).x, 15.0f);
    ASSERT_TRUE(Set(a, "phy_speed_x", -2));
    // -2 pixels a step * 30 steps a second * 0.1 metres a pixel = -6 metres a second.
    EXPECT_FLOAT_EQ(PhyBody_GetLinearVelocity(a->physics_object->m_pBody).x, -6.0f);
    double speed = 0, sx = 0;
    ASSERT_TRUE(Get(a, "phy_speed", &speed));
    ASSERT_TRUE(Get(a, "phy_speed_x", &sx));
    // phy_speed is the length of the velocity, so with no vertical part it equals the horizontal
    // speed without its sign.
    EXPECT_NEAR(speed, std::fabs(sx), 1e-6);
    ASSERT_TRUE(Set(a, "phy_rotation", 90));
    // Degrees become radians with the sign kept: 90 gives half of pi.
    EXPECT_NEAR(PhyBody_GetAngle(a->physics_object->m_pBody), 3.14159274 / 2, 1e-6);
    ASSERT_TRUE(Set(a, "phy_bullet", 0.5));  // rule C: not above 0.5
    ASSERT_TRUE(Get(a, "phy_bullet", &v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(Set(a, "phy_bullet", 0.6));
    ASSERT_TRUE(Get(a, "phy_bullet", &v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(Get(a, "phy_collision_x", &v, 0));  // only inside a collision event

    // An impulse at the centre: velocity += impulse / mass.
    Call("physics_apply_impulse", {150, 50, 0, 5.12}, a);
    EXPECT_NEAR(PhyBody_GetLinearVelocity(a->physics_object->m_pBody).y, 1.0f, 1e-5f);
    // The overlap test places self's body in pixels and degrees.
    EXPECT_EQ(Call("physics_test_overlap", {200, 50, 45, static_cast<double>(b->id)}, a), 1);
    EXPECT_EQ(Call("physics_test_overlap", {500, 50, 0, -3}, a), 0);
    // A missing target gives 0 like a plain miss, so the error text is what tells the two apart.
    EXPECT_EQ(Call("physics_test_overlap", {500, 50, 0, 123456}, a), 0);
    EXPECT_THAT(Error(), HasSubstr("physics_test_overlap:   is not valid."));
    // Removing: 1 when the last instance had the fixture, -1 without bodies.
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 1);
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, a), 0);
    EXPECT_EQ(Call("physics_remove_fixture", {static_cast<double>(empty), 0}), -1);
}

TEST_F(PhysicsFunctions, JointsResolveTheirInstancesAndRoundTheirFlags)
{
    Call("physics_world_create", {0.1});
    // Instances are looked up before bodies are, so an unknown id names the missing instance,
    // while existing instances without a body give the representation text below.
    EXPECT_EQ(Call("physics_joint_distance_create", {-1, 123456, 0, 0, 0, 0, 0}, a), -1);
    EXPECT_THAT(Error(), HasSubstr("Unable to find instance: 123456"));
    EXPECT_EQ(Call("physics_joint_revolute_create", {static_cast<double>(object), static_cast<double>(other), 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0}),
              -1);
    EXPECT_THAT(Error(), HasSubstr("physics_joint_revolute_create: An instance does not have an associated physics "
                       "representation"));
    // Bodies for a, b and c in one call, since every joint below needs one on both sides.
    Call("physics_fixture_bind", {Box(1), -3});
    // Object indices join the first instance of each object.
    double r = Call("physics_joint_revolute_create",
                    {static_cast<double>(object), static_cast<double>(other), 150, 50, -45, 45, 1, 0, 0, 0, 0});
    ASSERT_GT(r, 0);
    CPhysicsJoint* j = PhysicsJoint_Find(static_cast<int32_t>(r));
    EXPECT_EQ(PhyJoint_GetBodyA(j->joint), a->physics_object->m_pBody);
    EXPECT_EQ(PhyJoint_GetBodyB(j->joint), c->physics_object->m_pBody);
    EXPECT_NEAR(Call("physics_joint_get_value", {r, 19}), -45, 1e-4);  // degrees in, degrees out
    EXPECT_EQ(Call("physics_joint_get_value", {r, 21}), 1);
    EXPECT_NEAR(Call("physics_joint_get_value", {r, 0}), 15, 1e-5);  // anchor in metres
    double r2 = Call("physics_joint_revolute_create", {-1, -1 + 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, b);
    EXPECT_EQ(r2, -1);  // one body twice is refused
    // A second revolute joint, between b and c, because the gear below couples two existing
    // joints.
    r2 = Call("physics_joint_revolute_create",
              {static_cast<double>(b->id), static_cast<double>(c->id), 250, 50, 0, 0, 0, 0, 0, 0, 0});
    double gear = Call("physics_joint_gear_create", {-1, static_cast<double>(b->id), r, r2, 1}, a);
    EXPECT_GT(gear, r2);
    double d = Call("physics_joint_distance_create", {-1, static_cast<double>(b->id), 100, 50, 200, 50, 0.6}, a);
    // A gear takes the two revolute joints but refuses the distance joint, even though that joint
    // exists. An unknown joint id is refused as well, with a text.
    EXPECT_EQ(Call("physics_joint_gear_create", {-1, static_cast<double>(b->id), r, d, 1}, a), -1);
    EXPECT_EQ(Call("physics_joint_gear_create", {-1, static_cast<double>(b->id), r, 999, 1}, a), -1);
    EXPECT_THAT(Error(), HasSubstr("A joint does not exist"));
    EXPECT_EQ(Call("physics_joint_get_value", {999, 0}), 0);
    EXPECT_THAT(Error(), HasSubstr("A joint does not exist"));
    Call("physics_joint_set_value", {999, 0, 1});
    EXPECT_THAT(Error(), HasSubstr("A joint does not exist"));
    // Value 21 was 1 from creation, and 0.4 turns it to 0, so flags given to joints are rounded to
    // a whole number rather than tested for being non-zero.
    Call("physics_joint_set_value", {r, 21, 0.4});
    EXPECT_EQ(Call("physics_joint_get_value", {r, 21}), 0);
    Call("physics_joint_delete", {r});
    // Deleting a joint takes the gear built on it along, so the gear's id must no longer be used
    // after this.
    EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(r)), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(gear)), nullptr);
}

// Debug drawing on the software renderer: the world's shapes filled in the
// library's colours, and one body's circle and revolute joint in the draw
// colour.
namespace
{
// Adds a drawing device to the physics fixture, so the room, the instances and the Call helpers
// remain available while the drawn pixels can be read back.
class PhysicsDebugPixels : public gfxtest::TDeviceTest<PhysicsFunctions>
{
protected:
    void SetUpOnDevice() override
    {
        Draw_InitDefaults();
        gfxtest::BeginFrame(0xFF000000u);
    }
    // The test changes the draw colour, so the defaults are put back for whatever runs next.
    void TearDownOnDevice() override { Draw_InitDefaults(); }
    // Counts exact colour matches in the 7 by 7 pixels around a point. Lines are checked this way
    // so that a rasteriser placing them a pixel to one side still passes.
    static int CountNear(const std::vector<uint32_t>& s, int x, int y, uint32_t colour)
    {
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                n += gfxtest::Pixel(s, x + dx, y + dy) == colour ? 1 : 0;
        return n;
    }
};
}  // namespace

TEST_F(PhysicsDebugPixels, BoxCircleAndRevoluteJoint)
{
    Call("physics_world_create", {0.1});
    room->m_pPhysicsWorld->SetGravity(0, 0);
    // Positions are set before binding, because the bodies are placed from them. The box then
    // covers x 20 to 60 and y 30 to 50; the circle of radius 20 covers x 120 to 160 and y 20 to
    // 60.
    a->SetPosition(40, 40);
    c->SetPosition(140, 40);
    double box = Call("physics_fixture_create", {});
    Call("physics_fixture_set_box_shape", {box, 20, 10});
    // No density was given to the box, so its body is static. The circle gets density 1 and
    // becomes dynamic, which gives the two shapes different colours.
    Call("physics_fixture_bind", {box, static_cast<double>(a->id)});
    double circle = Call("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {circle, 20});
    Call("physics_fixture_set_density", {circle, 1});
    Call("physics_fixture_bind", {circle, static_cast<double>(c->id)});
    ASSERT_GT(Call("physics_joint_revolute_create",
                   {static_cast<double>(a->id), static_cast<double>(c->id), 90, 40, 0, 0, 0, 0, 0, 0, 0}),
              0);

    Call("physics_world_draw_debug", {1});
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    // Each channel is the fraction times 255, rounded: 0.5 gives 128 (80), 0.9 gives 230 (E6) and
    // 0.7 gives 179 (B3).
    EXPECT_EQ(gfxtest::Pixel(s, 40, 40), 0xFF80E680u);   // static: 0.5, 0.9, 0.5
    EXPECT_EQ(gfxtest::Pixel(s, 55, 45), 0xFF80E680u);
    EXPECT_EQ(gfxtest::Pixel(s, 40, 55), 0xFF000000u);   // below the box
    EXPECT_EQ(gfxtest::Pixel(s, 140, 40), 0xFFE6B3B3u);  // awake dynamic: 0.9, 0.7, 0.7
    EXPECT_EQ(gfxtest::Pixel(s, 140, 57), 0xFFE6B3B3u);
    EXPECT_EQ(gfxtest::Pixel(s, 140, 63), 0xFF000000u);  // outside the circle

    // A fresh black frame removes the filled shapes, so every red pixel below comes from the
    // single call for c.
    gfxtest::BeginFrame(0xFF000000u);
    // The colour is given with red in the low byte, while the screen is read back with red above
    // green and blue, hence 0xFFFF0000 below.
    GR_SetColour(0x0000FFu);  // red
    Call("physics_draw_debug", {}, c);
    s = gfxtest::ReadScreen();
    EXPECT_GE(CountNear(s, 90, 40, 0xFFFF0000u), 3);   // the joint's cross at its anchor
    // The circle's leftmost point is 140 - 20 = 120, and its topmost point on the next line is 40
    // - 20 = 20.
    EXPECT_GE(CountNear(s, 120, 40, 0xFFFF0000u), 1);  // the circle's outline
    EXPECT_GE(CountNear(s, 140, 20, 0xFFFF0000u), 1);
    EXPECT_EQ(gfxtest::Pixel(s, 140, 40), 0xFF000000u);  // an outline only
}
