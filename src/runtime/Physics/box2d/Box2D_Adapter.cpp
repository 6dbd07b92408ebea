// The one place that includes the physics library (Box2D 2.4).
#include "runtime/Physics/box2d/Box2D_Adapter.h"
#include "core/State/State.h"
#include "runtime/Physics/Physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <initializer_list>

// Puts Box2D behind free functions that deal in opaque handles, which are the library's own
// pointers under another type. Creation functions and many setters test their input first and send
// a bad value to Phy_Refuse, so that it does not reach a library assertion. Fixtures and joints
// carry small heap records in their user data, and whatever destroys one must free its record too.
// During PhyWorld_Step the listener hands contacts to the owning CPhysicsWorld. The equal sizes
// asserted here let an array of PhyVec be read as an array of b2Vec2.
static_assert(sizeof(PhyVec) == sizeof(b2Vec2));

namespace
{
// The handler the command line chose for the library's assertions.
struct SPhyAssertState
{
    // While this is null, refusals are silent: Phy_Refuse still returns false but calls nothing.
    PhyAssertProc proc = nullptr;
};
TLayerState<SPhyAssertState> g_Assert(EStateLayer::World, "physics assertions");

// Rejects NaN as well as both infinities. Range tests such as v < 0.0f are false for NaN, so
// callers need this test beside them.
bool Finite(float v)
{
    return std::isfinite(v);
}
bool Finite(PhyVec v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
b2Vec2 B2(PhyVec v)
{
    return b2Vec2(v.x, v.y);
}
PhyVec Phy(const b2Vec2& v)
{
    return PhyVec{v.x, v.y};
}

// The 32-bit filter the library's own 16-bit one cannot hold, kept with
// each fixture.
struct SFixtureData
{
    // Read by CFilter32 during collision filtering, so the record has to live as long as its
    // fixture can still form contacts.
    PhyFilter filter;
};

// What the engine expects of a joint that the library keeps elsewhere or not
// at all: the distance spring's frequency and damping ratio, and the two
// ropes that hold a pulley's maximum lengths.
struct SJointData
{
    // Belongs to the caller. Freeing the record does not free what this points to.
    void* user = nullptr;
    // Kept because the library stores only stiffness and damping, from which the frequency could
    // not be read back without the masses used.
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
    b2Joint* ropeA = nullptr;
    b2Joint* ropeB = nullptr;
    // Also the mark that tells a rope from a joint the engine made: PhyBody_Joints skips joints
    // that have it, and SayGoodbye takes another branch for them.
    b2Joint* ropeOf = nullptr;  // set on a rope: the pulley it belongs to
};

// The record is written by PhyFixture_Create. After it is deleted the pointer is set to 0 where
// the fixture lives on for a while, so a second delete would do nothing.
SFixtureData* FixtureData(const b2Fixture* f)
{
    return reinterpret_cast<SFixtureData*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}
// Null once FreeJointData has run on the joint, so code that may meet a joint halfway through
// destruction tests the result.
SJointData* JointData(const b2Joint* j)
{
    return reinterpret_cast<SJointData*>(const_cast<b2Joint*>(j)->GetUserData().pointer);
}

// The handles are never objects of their own. These casts only rename the library's pointer, so a
// handle becomes invalid at the moment the library frees the object behind it.
b2Body* B(PhyBody* b)
{
    return reinterpret_cast<b2Body*>(b);
}
const b2Body* B(const PhyBody* b)
{
    return reinterpret_cast<const b2Body*>(b);
}
b2Fixture* F(PhyFixture* f)
{
    return reinterpret_cast<b2Fixture*>(f);
}
const b2Fixture* F(const PhyFixture* f)
{
    return reinterpret_cast<const b2Fixture*>(f);
}
b2Joint* J(PhyJoint* j)
{
    return reinterpret_cast<b2Joint*>(j);
}
const b2Joint* J(const PhyJoint* j)
{
    return reinterpret_cast<const b2Joint*>(j);
}
PhyFixture* ToPhy(b2Fixture* f)
{
    return reinterpret_cast<PhyFixture*>(f);
}
PhyBody* ToPhy(b2Body* b)
{
    return reinterpret_cast<PhyBody*>(b);
}
PhyJoint* ToPhy(b2Joint* j)
{
    return reinterpret_cast<PhyJoint*>(j);
}

// The older library's filter rule, over 32-bit bits.
class CFilter32 : public b2ContactFilter
{
public:
    // A shared non-zero group decides alone: positive collides, negative does not. Otherwise both
    // sides must accept each other. With a category 1 and mask 2 against b category 2 and mask 1,
    // both tests are non-zero and they collide; change b's mask to 2 and the second test gives 1 &
    // 2 = 0, so they do not. Both fixtures must have their records, as there is no null test here.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override
    {
        const PhyFilter& a = FixtureData(fa)->filter;
        const PhyFilter& b = FixtureData(fb)->filter;
        if (a.group == b.group && a.group != 0)
            return a.group > 0;
        return (a.mask & b.category) != 0 && (a.category & b.mask) != 0;
    }
};

// One object serves two library interfaces: contacts flow out to the owner while the world steps,
// and records are freed when the library destroys joints and fixtures along with a body.
class CListener : public b2ContactListener, public b2DestructionListener
{
public:
    CPhysicsWorld* owner = nullptr;

    // Builds one PhyContact and pushes it to the owner. This runs inside the world's step, while
    // the library has the world locked, so bodies, fixtures and joints must not be created or
    // destroyed from here.
    void Report(b2Contact* contact)
    {
        if (owner == nullptr)
            return;
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        const b2Manifold* m = contact->GetManifold();
        PhyContact c;
        c.a = ToPhy(fa);
        c.b = ToPhy(fb);
        c.pointCount = m->pointCount;
        // The library makes no manifold for a sensor contact, so its point count is 0 and the
        // normal and points keep the defaults of PhyContact.
        if (m->pointCount > 0)
        {
            // The manifold is stored in the local space of the shapes. Both transforms and both
            // radii are needed to get the world normal and points.
            b2WorldManifold wm;
            wm.Initialize(m, fa->GetBody()->GetTransform(), fa->GetShape()->m_radius, fb->GetBody()->GetTransform(),
                          fb->GetShape()->m_radius);
            c.normal = Phy(wm.normal);
            for (int32 i = 0; i < m->pointCount && i < 2; ++i)
                c.points[i] = Phy(wm.points[i]);
        }
        owner->PushContact(c);
    }
    void BeginContact(b2Contact* contact) override
    {
        // Sensor contacts are not solved, so PostSolve never comes for them and the start of the
        // touch is their only report. Solid contacts are left to PostSolve, which keeps a first
        // touch from being reported twice.
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
            Report(contact);
    }
    // Comes after each solve of a solid contact, so a lasting touch is reported again step after
    // step. The impulse is not passed on.
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { Report(contact); }

    void SayGoodbye(b2Joint* joint) override;
    // Called by the library for the fixtures of a body that is being destroyed. A fixture
    // destroyed on its own does not come through here, which is why PhyFixture_Destroy frees the
    // record itself.
    void SayGoodbye(b2Fixture* fixture) override
    {
        delete FixtureData(fixture);
        fixture->GetUserData().pointer = 0;
    }
};

// Debug output in the engine's units, with the older library's point drawing.
class CDrawBridge : public b2Draw
{
public:
    // Set only for the length of PhyWorld_DebugDraw. The drawing methods use it without a test, so
    // the library must not be asked to draw outside that call.
    IPhyDraw* target = nullptr;
    // The library's alpha value is dropped.
    static PhyColour C(const b2Color& c) { return PhyColour{c.r, c.g, c.b}; }
    void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override
    {
        // The cast passes the vertex array on without a copy and depends on PhyVec and b2Vec2
        // having the same layout.
        target->DrawPolygon(reinterpret_cast<const PhyVec*>(v), n, C(c));
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override
    {
        target->DrawSolidPolygon(reinterpret_cast<const PhyVec*>(v), n, C(c));
    }
    void DrawCircle(const b2Vec2& centre, float r, const b2Color& c) override { target->DrawCircle(Phy(centre), r, C(c)); }
    void DrawSolidCircle(const b2Vec2& centre, float r, const b2Vec2& axis, const b2Color& c) override
    {
        target->DrawSolidCircle(Phy(centre), r, Phy(axis), C(c));
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& c) override
    {
        target->DrawSegment(Phy(p1), Phy(p2), C(c));
    }
    void DrawTransform(const b2Transform& xf) override
    {
        // A transform goes out as its origin and two unit axes, so the receiver needs no knowledge
        // of the library's rotation type.
        target->DrawTransform(Phy(xf.p), Phy(xf.q.GetXAxis()), Phy(xf.q.GetYAxis()));
    }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& c) override { target->DrawPoint(Phy(p), size, C(c)); }
};
}  // namespace

// Keeps the library's world together with the callback objects it points to. The library holds raw
// pointers to filter, listener and draw, so a PhyWorld must stay at one address, which the heap
// allocation in PhyWorld_Create provides.
struct PhyWorld
{
    explicit PhyWorld(PhyVec gravity) : world(B2(gravity)) {}
    // Declared first and therefore destroyed last, after the callback objects below are gone.
    // PhyWorld_Destroy detaches the listeners before that happens.
    b2World world;
    CFilter32 filter;
    CListener listener;
    CDrawBridge draw;
    // Stays null until the first pulley is made, then is shared by later pulleys and lives as long
    // as the world.
    b2Body* ground = nullptr;  // holds the ropes of pulleys
};

namespace
{
// Clears the pointer after the delete, so a second call on the same joint does nothing. It must
// run before the library frees the joint, since the record is reached through it.
void FreeJointData(b2Joint* joint)
{
    if (SJointData* d = JointData(joint))
    {
        delete d;
        joint->GetUserData().pointer = 0;
    }
}
}  // namespace

// Called by the library for a joint that dies with one of its bodies, not for one removed through
// DestroyJoint. Links between a pulley and its ropes are cut first, so that neither record keeps a
// pointer to a joint that is about to be freed.
void CListener::SayGoodbye(b2Joint* joint)
{
    SJointData* d = JointData(joint);
    if (d == nullptr)
        return;
    if (d->ropeOf != nullptr)
    {
        // A rope dies with a pulley body: the pulley forgets it.
        if (SJointData* p = JointData(d->ropeOf))
        {
            if (p->ropeA == joint)
                p->ropeA = nullptr;
            if (p->ropeB == joint)
                p->ropeB = nullptr;
        }
    }
    else
    {
        // The ropes of a dying pulley lose their pulley.
        for (b2Joint* rope : {d->ropeA, d->ropeB})
            if (rope != nullptr && JointData(rope) != nullptr)
                JointData(rope)->ropeOf = nullptr;
        // Comes before FreeJointData so that the joint still has its record and user pointer while
        // it is being forgotten. Ropes skip this call because the engine never received a handle
        // to them.
        PhysicsJoint_Forget(ToPhy(joint));
    }
    FreeJointData(joint);
}

// ---- assertions ----
void Phy_SetAssertHandler(PhyAssertProc proc)
{
    g_Assert.proc = proc;
}

// The single way out for bad input. It returns false whatever the handler does, so a bool function
// can return the call itself, while pointer functions add nullptr after a comma and void ones cast
// the result away.
bool Phy_Refuse(const wchar_t* condition)
{
    if (g_Assert.proc)
        g_Assert.proc(condition, "");
    return false;
}

// ---- shapes ----
namespace
{
// The points as the library's polygon set keeps them: close points welded,
// then the convex hull by gift wrapping. Returns the hull's size.
int32_t Hull(const PhyVec* in, int32_t count, b2Vec2* hull)
{
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 n = 0;
    // Half the linear slop, squared because it is compared with squared distances.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32 i = 0; i < count; ++i)
    {
        b2Vec2 v = B2(in[i]);
        bool unique = true;
        for (int32 j = 0; j < n; ++j)
            if (b2DistanceSquared(v, ps[j]) < weld)
            {
                unique = false;
                break;
            }
        if (unique)
            ps[n++] = v;
    }
    // The hull array is left unwritten here, so a result below 3 must be rejected before the array
    // is read. HullEnclosesArea does that first.
    if (n < 3)
        return n;
    // Starts from the rightmost point, and the lowest of those when several share that x. Such a
    // point is a corner of the hull, so the walk can end when it comes back to it.
    int32 i0 = 0;
    float x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i)
    {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int32 hullIndex[b2_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;)
    {
        // Stops a walk that has filled the array without closing, which rounding could cause. The
        // 0 returned is then refused as a shape without area.
        if (m >= b2_maxPolygonVertices)
            return 0;
        hullIndex[m] = ih;
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j)
        {
            // The candidate cannot be the point the walk stands on, as the edge would have no
            // direction, so the next point replaces it untested.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hullIndex[m]];
            b2Vec2 v = ps[j] - ps[hullIndex[m]];
            float c = b2Cross(r, v);
            // A negative cross product means that j lies to the right of the line to the
            // candidate. Taking it leaves the remaining points on the left, which gives the
            // counter-clockwise order.
            if (c < 0.0f)
                ie = j;
            // On one line the farther point wins, so points in the middle of a straight edge drop
            // out of the hull.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0)
            break;
    }
    for (int32 i = 0; i < m; ++i)
        hull[i] = ps[hullIndex[i]];
    return m;
}

// Answers in advance what the library would assert while it builds a polygon. Expects
// counter-clockwise order, since a clockwise outline gives a negative area and fails.
bool HullEnclosesArea(const b2Vec2* v, int32_t n)
{
    if (n < 3)
        return false;
    // The centroid's area test of the library, about the first vertex.
    float area = 0.0f;
    // Adds up the triangles that fan out from the first vertex. For a square with sides of 2 the
    // first and last terms are 0 and the middle two are 2 each, so the area is 4.
    for (int32 i = 0; i < n; ++i)
    {
        b2Vec2 e1 = v[i] - v[0];
        b2Vec2 e2 = (i + 1 < n ? v[i + 1] : v[0]) - v[0];
        area += 0.5f * b2Cross(e1, e2);
    }
    // Written as a negated comparison so that a NaN area is refused too.
    if (!(area > b2_epsilon))
        return false;
    // Every edge must keep a length the normals can be made from.
    for (int32 i = 0; i < n; ++i)
    {
        b2Vec2 edge = (i + 1 < n ? v[i + 1] : v[0]) - v[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
            return false;
    }
    return true;
}

// Checks the description, fills one of the three shapes the caller supplies and points out at it.
// The caller owns all three, so out is good only as long as they are. On refusal out is left as it
// was.
bool BuildShape(const PhyShape& s, b2CircleShape& circle, b2PolygonShape& polygon, b2EdgeShape& edge,
                const b2Shape** out)
{
    switch (s.kind)
    {
    case PHY_SHAPE_CIRCLE:
        // A radius of 0 is accepted.
        if (!Finite(s.radius) || s.radius < 0.0f)
            return Phy_Refuse(L"b2IsValid(radius) && radius >= 0.0f");
        circle.m_radius = s.radius;
        // The circle sits at the body's origin, as no centre is read from the description.
        circle.m_p.SetZero();
        *out = &circle;
        return true;
    case PHY_SHAPE_POLYGON:
    {
        // The box flag is looked at before the points, so count and points are ignored for a box.
        if (s.box)
        {
            if (!Finite(s.halfWidth) || !Finite(s.halfHeight))
                return Phy_Refuse(L"b2IsValid(hx) && b2IsValid(hy)");
            PhyVec corners[4] = {{-s.halfWidth, -s.halfHeight},
                                 {s.halfWidth, -s.halfHeight},
                                 {s.halfWidth, s.halfHeight},
                                 {-s.halfWidth, s.halfHeight}};
            b2Vec2 hull[b2_maxPolygonVertices];
            // A half size of 0 makes the corners fall together in pairs. Two points remain after
            // welding, Hull returns 2 and the box is refused.
            if (!HullEnclosesArea(hull, Hull(corners, 4, hull)))
                return Phy_Refuse(L"area > b2_epsilon");
            // Negative half sizes are allowed, because the corners still span the same rectangle.
            // A half width of -2 with a half height of 1 gives a box 4 wide and 2 high.
            polygon.SetAsBox(std::fabs(s.halfWidth), std::fabs(s.halfHeight));
            *out = &polygon;
            return true;
        }
        // The limit of 8 keeps an oversized count from reading past the eighth point. The count
        // itself is judged further down.
        for (int32_t i = 0; i < s.count && i < 8; ++i)
            if (!Finite(s.points[i]))
                return Phy_Refuse(L"b2IsValid(point)");
        // Two points cannot make a polygon, so they become an edge that collides from both sides.
        // The points must be more than the linear slop apart.
        if (s.count == 2)
        {
            if (!(b2DistanceSquared(B2(s.points[0]), B2(s.points[1])) > b2_linearSlop * b2_linearSlop))
                return Phy_Refuse(L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
            edge.SetTwoSided(B2(s.points[0]), B2(s.points[1]));
            *out = &edge;
            return true;
        }
        if (s.count < 3 || s.count > b2_maxPolygonVertices)
            return Phy_Refuse(L"3 <= count && count <= b2_maxPolygonVertices");
        b2Vec2 hull[b2_maxPolygonVertices];
        // The count has just been limited, which Hull depends on for its fixed arrays.
        int32_t n = Hull(s.points, s.count, hull);
        if (!HullEnclosesArea(hull, n))
            return Phy_Refuse(L"area > b2_epsilon");
        polygon.Set(hull, n);
        *out = &polygon;
        return true;
    }
    default:
        return Phy_Refuse(L"shape != nullptr");
    }
}
}  // namespace

// A dry run of BuildShape on local shapes that are thrown away. The handler is taken out for the
// duration, so a bad shape gives false without a report, and is put back afterwards.
bool PhyShape_Check(const PhyShape& shape)
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    const b2Shape* out = nullptr;
    PhyAssertProc saved = g_Assert.proc;
    g_Assert.proc = nullptr;
    bool ok = BuildShape(shape, circle, polygon, edge, &out);
    g_Assert.proc = saved;
    return ok;
}

// ---- worlds ----
PhyWorld* PhyWorld_Create(PhyVec gravity, CPhysicsWorld* owner)
{
    if (!Finite(gravity))
        gravity = PhyVec{0.0f, 0.0f};
    PhyWorld* w = new PhyWorld(gravity);
    w->world.SetAllowSleeping(true);
    w->world.SetContactFilter(&w->filter);
    // Set before the listener is registered, because a listener without an owner drops its
    // contacts.
    w->listener.owner = owner;
    w->world.SetContactListener(&w->listener);
    w->world.SetDestructionListener(&w->listener);
    w->world.SetDebugDraw(&w->draw);
    return w;
}

// Accepts null. Handles to bodies, fixtures and joints of this world are invalid afterwards, and
// PhysicsJoint_Forget is not called for the joints that go with it.
void PhyWorld_Destroy(PhyWorld* world)
{
    if (world == nullptr)
        return;
    // The library frees its own blocks; ours go first, without callbacks.
    for (b2Body* b = world->world.GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            delete FixtureData(f);
            f->GetUserData().pointer = 0;
        }
    // The ropes of pulleys are in this list as well, so their records are freed here without going
    // through the pulley.
    for (b2Joint* j = world->world.GetJointList(); j; j = j->GetNext())
        FreeJointData(j);
    world->world.SetDestructionListener(nullptr);
    world->world.SetContactListener(nullptr);
    delete world;
}

bool PhyWorld_SetGravity(PhyWorld* world, PhyVec gravity)
{
    if (!Finite(gravity))
        return Phy_Refuse(L"gravity.IsValid()");
    world->world.SetGravity(B2(gravity));
    return true;
}

PhyVec PhyWorld_GetGravity(const PhyWorld* world)
{
    return Phy(world->world.GetGravity());
}

// A step of zero, negative or non-finite length is ignored without a report. Contacts reach the
// owner before this returns.
void PhyWorld_Step(PhyWorld* world, float seconds, int32_t velocityIterations, int32_t positionIterations)
{
    if (!Finite(seconds) || seconds <= 0.0f)
        return;
    world->world.Step(seconds, velocityIterations, positionIterations);
}

void PhyWorld_ClearForces(PhyWorld* world)
{
    world->world.ClearForces();
}

// The list also holds the ground body once a pulley has been made. That body has a null user
// pointer, by which a caller can tell it apart.
PhyBody* PhyWorld_FirstBody(PhyWorld* world)
{
    return ToPhy(world->world.GetBodyList());
}
// Take the next body before destroying the current one, because the link is stored in the body
// itself.
PhyBody* PhyBody_Next(PhyBody* body)
{
    return ToPhy(B(body)->GetNext());
}
// Includes the ropes of pulleys, which PhyBody_Joints leaves out.
PhyJoint* PhyWorld_FirstJoint(PhyWorld* world)
{
    return ToPhy(world->world.GetJointList());
}
PhyJoint* PhyJoint_Next(PhyJoint* joint)
{
    return ToPhy(J(joint)->GetNext());
}
int32_t PhyWorld_BodyCount(const PhyWorld* world)
{
    return world->world.GetBodyCount();
}
int32_t PhyWorld_ContactCount(const PhyWorld* world)
{
    return world->world.GetContactCount();
}

// Translates the engine's flag bits one at a time, as the two sets are numbered independently.
// Shapes plus AABB, for instance, becomes e_shapeBit | e_aabbBit, and an unknown bit is dropped.
// The target is borrowed for this call only.
void PhyWorld_DebugDraw(PhyWorld* world, IPhyDraw* draw, uint32_t engineFlags)
{
    uint32 flags = 0;
    if (engineFlags & PHY_DRAW_SHAPES)
        flags |= b2Draw::e_shapeBit;
    if (engineFlags & PHY_DRAW_JOINTS)
        flags |= b2Draw::e_jointBit;
    if (engineFlags & PHY_DRAW_COMS)
        flags |= b2Draw::e_centerOfMassBit;
    if (engineFlags & PHY_DRAW_AABB)
        flags |= b2Draw::e_aabbBit;
    if (engineFlags & PHY_DRAW_PAIRS)
        flags |= b2Draw::e_pairBit;
    world->draw.target = draw;
    world->draw.SetFlags(flags);
    world->world.DebugDraw();
    world->draw.ClearFlags(flags);
    world->draw.target = nullptr;
}

// ---- bodies ----
PhyBody* PhyBody_Create(PhyWorld* world, const PhyBodyDef& def)
{
    // The comma runs the refusal first and then yields nullptr as the result.
    if (!Finite(def.position) || !Finite(def.angle))
        return Phy_Refuse(L"bd->position.IsValid() && b2IsValid(bd->angle)"), nullptr;
    if (!Finite(def.linearDamping) || def.linearDamping < 0.0f)
        return Phy_Refuse(L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f"), nullptr;
    if (!Finite(def.angularDamping) || def.angularDamping < 0.0f)
        return Phy_Refuse(L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f"), nullptr;
    b2BodyDef bd;
    // A type that is neither dynamic nor kinematic becomes static, the same fallback as in
    // PhyBody_SetType.
    bd.type = def.type == PHY_BODY_DYNAMIC     ? b2_dynamicBody
              : def.type == PHY_BODY_KINEMATIC ? b2_kinematicBody
                                               : b2_staticBody;
    bd.position = B2(def.position);
    bd.angle = def.angle;
    bd.linearDamping = def.linearDamping;
    bd.angularDamping = def.angularDamping;
    bd.awake = def.awake;
    bd.allowSleep = true;
    bd.fixedRotation = false;
    bd.bullet = false;
    bd.enabled = true;
    bd.gravityScale = 1.0f;
    // A body stores the caller's pointer directly. Fixtures and joints differ: their user data
    // holds a record owned by this adapter.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(def.user);
    return ToPhy(world->world.CreateBody(&bd));
}

// Accepts null. The fixtures need no loop of their own, because DestroyBody announces each one to
// the listener, which frees its record.
void PhyBody_Destroy(PhyWorld* world, PhyBody* body)
{
    if (body == nullptr)
        return;
    // Joints still attached go first, through the same path as a script's
    // delete, so a pulley takes both its ropes along.
    for (;;)
    {
        // Room for one joint is enough, since the list is read afresh on every turn. Destroying a
        // pulley removes up to three joints at once, so a list gathered beforehand could hold
        // freed ones.
        PhyJoint* left[1];
        if (PhyBody_Joints(body, left, 1) == 0)
            break;
        // Has to precede the destruction, which frees the joint and its record.
        PhysicsJoint_Forget(left[0]);
        PhyJoint_Destroy(world, left[0]);
    }
    world->world.DestroyBody(B(body));
}

void* PhyBody_GetUser(const PhyBody* body)
{
    return reinterpret_cast<void*>(const_cast<b2Body*>(B(body))->GetUserData().pointer);
}

PhyVec PhyBody_GetPosition(const PhyBody* body)
{
    return Phy(B(body)->GetPosition());
}
float PhyBody_GetAngle(const PhyBody* body)
{
    return B(body)->GetAngle();
}
bool PhyBody_SetTransform(PhyBody* body, PhyVec position, float angle)
{
    if (!Finite(position) || !Finite(angle))
        return Phy_Refuse(L"position.IsValid() && b2IsValid(angle)");
    B(body)->SetTransform(B2(position), angle);
    return true;
}
PhyVec PhyBody_GetLinearVelocity(const PhyBody* body)
{
    return Phy(B(body)->GetLinearVelocity());
}
bool PhyBody_SetLinearVelocity(PhyBody* body, PhyVec velocity)
{
    if (!Finite(velocity))
        return Phy_Refuse(L"v.IsValid()");
    B(body)->SetLinearVelocity(B2(velocity));
    return true;
}
float PhyBody_GetAngularVelocity(const PhyBody* body)
{
    return B(body)->GetAngularVelocity();
}
bool PhyBody_SetAngularVelocity(PhyBody* body, float omega)
{
    if (!Finite(omega))
        return Phy_Refuse(L"b2IsValid(omega)");
    B(body)->SetAngularVelocity(omega);
    return true;
}
float PhyBody_GetLinearDamping(const PhyBody* body)
{
    return B(body)->GetLinearDamping();
}
bool PhyBody_SetLinearDamping(PhyBody* body, float damping)
{
    if (!Finite(damping) || damping < 0.0f)
        return Phy_Refuse(L"b2IsValid(linearDamping) && linearDamping >= 0.0f");
    B(body)->SetLinearDamping(damping);
    return true;
}
float PhyBody_GetAngularDamping(const PhyBody* body)
{
    return B(body)->GetAngularDamping();
}
bool PhyBody_SetAngularDamping(PhyBody* body, float damping)
{
    if (!Finite(damping) || damping < 0.0f)
        return Phy_Refuse(L"b2IsValid(angularDamping) && angularDamping >= 0.0f");
    B(body)->SetAngularDamping(damping);
    return true;
}
bool PhyBody_IsBullet(const PhyBody* body)
{
    return B(body)->IsBullet();
}
void PhyBody_SetBullet(PhyBody* body, bool on)
{
    B(body)->SetBullet(on);
}
bool PhyBody_IsFixedRotation(const PhyBody* body)
{
    return B(body)->IsFixedRotation();
}
void PhyBody_SetFixedRotation(PhyBody* body, bool on)
{
    B(body)->SetFixedRotation(on);
    // Works the mass out again from the fixtures, even when the flag did not change. Mass values
    // set through PhyBody_SetMassData are replaced.
    B(body)->ResetMassData();
}
bool PhyBody_IsActive(const PhyBody* body)
{
    return B(body)->IsEnabled();
}
void PhyBody_SetActive(PhyBody* body, bool on)
{
    B(body)->SetEnabled(on);
}
bool PhyBody_IsAwake(const PhyBody* body)
{
    return B(body)->IsAwake();
}
void PhyBody_SetAwake(PhyBody* body, bool on)
{
    B(body)->SetAwake(on);
}
EPhyBodyType PhyBody_GetType(const PhyBody* body)
{
    switch (B(body)->GetType())
    {
    case b2_dynamicBody: return PHY_BODY_DYNAMIC;
    case b2_kinematicBody: return PHY_BODY_KINEMATIC;
    default: return PHY_BODY_STATIC;
    }
}
void PhyBody_SetType(PhyBody* body, EPhyBodyType type)
{
    // The library recomputes the mass on a change of type, and a body turned static loses its
    // velocity.
    B(body)->SetType(type == PHY_BODY_DYNAMIC     ? b2_dynamicBody
                     : type == PHY_BODY_KINEMATIC ? b2_kinematicBody
                                                  : b2_staticBody);
}
float PhyBody_GetMass(const PhyBody* body)
{
    return B(body)->GetMass();
}
float PhyBody_GetInvMass(const PhyBody* body)
{
    float m = B(body)->GetMass();
    // A static body has mass 0, and the 0 returned here stands for a body that cannot be moved. A
    // mass of 4 gives 0.25.
    return m > 0.0f ? 1.0f / m : 0.0f;
}
float PhyBody_GetInertiaAtCentre(const PhyBody* body)
{
    const b2Body* b = B(body);
    b2Vec2 c = b->GetLocalCenter();
    // The library reports inertia about the body's origin, so the share that comes from the offset
    // of the centre is taken off. With inertia 20, mass 2 and centre (3,0) this is 20 - 2 * 9 = 2.
    return b->GetInertia() - b->GetMass() * b2Dot(c, c);
}
float PhyBody_GetInvInertia(const PhyBody* body)
{
    float i = PhyBody_GetInertiaAtCentre(body);
    // Zero stands for a body that does not turn under torque, such as a static one.
    return i > 0.0f ? 1.0f / i : 0.0f;
}
PhyVec PhyBody_GetLocalCentre(const PhyBody* body)
{
    return Phy(B(body)->GetLocalCenter());
}
PhyVec PhyBody_GetWorldCentre(const PhyBody* body)
{
    return Phy(B(body)->GetWorldCenter());
}
PhyVec PhyBody_GetWorldPoint(const PhyBody* body, PhyVec local)
{
    return Phy(B(body)->GetWorldPoint(B2(local)));
}
PhyVec PhyBody_GetWorldVector(const PhyBody* body, PhyVec local)
{
    return Phy(B(body)->GetWorldVector(B2(local)));
}

// Inertia is given about the body's origin, not its centre. The test does the library's own
// subtraction ahead of it. For a body that is not dynamic the library ignores the data, yet the
// result is still true.
bool PhyBody_SetMassData(PhyBody* body, float mass, PhyVec centre, float inertia)
{
    if (!Finite(mass) || !Finite(centre) || !Finite(inertia))
        return Phy_Refuse(L"b2IsValid(massData->mass) && massData->center.IsValid() && b2IsValid(massData->I)");
    b2Body* b = B(body);
    // The library replaces a mass of zero or less by 1, so the test must use the same value. With
    // mass 0, centre (2,0) and inertia 3 the result is 3 - 1 * 4 = -1, which is refused; inertia 5
    // leaves 1 and passes.
    float effectiveMass = mass > 0.0f ? mass : 1.0f;
    if (b->GetType() == b2_dynamicBody && !b->IsFixedRotation() && inertia > 0.0f &&
        !(inertia - effectiveMass * b2Dot(B2(centre), B2(centre)) > 0.0f))
        return Phy_Refuse(L"massData->I - m_mass * b2Dot(massData->center, massData->center) > 0.0f");
    b2MassData m;
    m.mass = mass;
    m.center = B2(centre);
    m.I = inertia;
    b->SetMassData(&m);
    return true;
}

void PhyBody_ResetMassData(PhyBody* body)
{
    B(body)->ResetMassData();
}

bool PhyBody_ApplyForce(PhyBody* body, PhyVec force, PhyVec point)
{
    if (!Finite(force) || !Finite(point))
        return Phy_Refuse(L"force.IsValid() && point.IsValid()");
    // The last argument wakes the body. Without it the library would drop a force applied to a
    // sleeping body. The point is in world coordinates, and a force off the centre of mass also
    // adds torque.
    B(body)->ApplyForce(B2(force), B2(point), true);
    return true;
}
bool PhyBody_ApplyImpulse(PhyBody* body, PhyVec impulse, PhyVec point)
{
    if (!Finite(impulse) || !Finite(point))
        return Phy_Refuse(L"impulse.IsValid() && point.IsValid()");
    B(body)->ApplyLinearImpulse(B2(impulse), B2(point), true);
    return true;
}
bool PhyBody_ApplyTorque(PhyBody* body, float torque)
{
    if (!Finite(torque))
        return Phy_Refuse(L"b2IsValid(torque)");
    B(body)->ApplyTorque(torque, true);
    return true;
}

PhyFixture* PhyBody_FirstFixture(PhyBody* body)
{
    return ToPhy(B(body)->GetFixtureList());
}
PhyFixture* PhyFixture_Next(PhyFixture* fixture)
{
    return ToPhy(F(fixture)->GetNext());
}

// Returns how many joints there are, not how many were written, so a result above max means the
// buffer was too small. With 5 joints and max 3, three are stored and 5 is returned.
int32_t PhyBody_Joints(PhyBody* body, PhyJoint** out, int32_t max)
{
    int32_t n = 0;
    for (b2JointEdge* e = B(body)->GetJointList(); e; e = e->next)
    {
        SJointData* d = JointData(e->joint);
        if (d != nullptr && d->ropeOf != nullptr)
            continue;  // a pulley's rope goes with its pulley
        if (n < max)
            out[n] = ToPhy(e->joint);
        ++n;
    }
    return n;
}

// ---- fixtures ----
PhyFixture* PhyFixture_Create(PhyBody* body, const PhyFixtureDef& def)
{
    if (!Finite(def.density) || def.density < 0.0f)
        return Phy_Refuse(L"b2IsValid(density) && density >= 0.0f"), nullptr;
    if (!Finite(def.friction) || def.friction < 0.0f)
        return Phy_Refuse(L"b2IsValid(friction) && friction >= 0.0f"), nullptr;
    if (!Finite(def.restitution))
        return Phy_Refuse(L"b2IsValid(restitution)"), nullptr;
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    const b2Shape* shape = nullptr;
    if (!BuildShape(def.shape, circle, polygon, edge, &shape))
        return nullptr;
    b2FixtureDef fd;
    fd.shape = shape;
    fd.friction = def.friction;
    fd.restitution = def.restitution;
    fd.density = def.density;
    fd.isSensor = def.sensor;
    SFixtureData* data = new SFixtureData{def.filter};
    // Handed over in the definition rather than set later, so the filter has its record from the
    // moment the fixture exists.
    fd.userData.pointer = reinterpret_cast<uintptr_t>(data);
    return ToPhy(B(body)->CreateFixture(&fd));
}

// Reads the record first, because the fixture is gone after DestroyFixture, and deletes it last,
// so it is there while the library takes the fixture apart.
void PhyFixture_Destroy(PhyBody* body, PhyFixture* fixture)
{
    SFixtureData* d = FixtureData(F(fixture));
    B(body)->DestroyFixture(F(fixture));
    delete d;
}

PhyBody* PhyFixture_GetBody(const PhyFixture* fixture)
{
    return ToPhy(const_cast<b2Fixture*>(F(fixture))->GetBody());
}
bool PhyFixture_IsSensor(const PhyFixture* fixture)
{
    return F(fixture)->IsSensor();
}
float PhyFixture_GetFriction(const PhyFixture* fixture)
{
    return F(fixture)->GetFriction();
}
// Contacts that already exist keep the friction they were given when they began.
void PhyFixture_SetFriction(PhyFixture* fixture, float v)
{
    F(fixture)->SetFriction(v);
}
float PhyFixture_GetRestitution(const PhyFixture* fixture)
{
    return F(fixture)->GetRestitution();
}
void PhyFixture_SetRestitution(PhyFixture* fixture, float v)
{
    F(fixture)->SetRestitution(v);
}
float PhyFixture_GetDensity(const PhyFixture* fixture)
{
    return F(fixture)->GetDensity();
}
// The body's mass stays as it was until PhyBody_ResetMassData is called.
bool PhyFixture_SetDensity(PhyFixture* fixture, float v)
{
    if (!Finite(v) || v < 0.0f)
        return Phy_Refuse(L"b2IsValid(density) && density >= 0.0f");
    F(fixture)->SetDensity(v);
    return true;
}
PhyFilter PhyFixture_GetFilter(const PhyFixture* fixture)
{
    return FixtureData(F(fixture))->filter;
}
void PhyFixture_SetFilter(PhyFixture* fixture, const PhyFilter& filter)
{
    FixtureData(F(fixture))->filter = filter;
    // Contacts that exist are filtered again at the next step.
    F(fixture)->Refilter();
}

// The reverse of BuildShape, but not exact: a box comes back as a polygon of four points. A shape
// type not handled here leaves the defaults of PhyShapeInfo.
PhyShapeInfo PhyFixture_GetShape(const PhyFixture* fixture)
{
    PhyShapeInfo info;
    const b2Shape* s = const_cast<b2Fixture*>(F(fixture))->GetShape();
    switch (s->GetType())
    {
    case b2Shape::e_circle:
    {
        auto* c = static_cast<const b2CircleShape*>(s);
        info.kind = PHY_SHAPE_CIRCLE;
        info.centre = Phy(c->m_p);
        info.radius = c->m_radius;
        break;
    }
    case b2Shape::e_polygon:
    {
        auto* p = static_cast<const b2PolygonShape*>(s);
        info.kind = PHY_SHAPE_POLYGON;
        info.radius = p->m_radius;
        info.count = p->m_count;
        for (int32 i = 0; i < p->m_count && i < 8; ++i)
            info.points[i] = Phy(p->m_vertices[i]);
        break;
    }
    // An edge is described as a polygon of two points, the same form from which BuildShape makes
    // one.
    case b2Shape::e_edge:
    {
        auto* e = static_cast<const b2EdgeShape*>(s);
        info.kind = PHY_SHAPE_POLYGON;
        info.radius = e->m_radius;
        info.count = 2;
        info.points[0] = Phy(e->m_vertex1);
        info.points[1] = Phy(e->m_vertex2);
        break;
    }
    default: break;
    }
    return info;
}

// Tests the two shapes at the poses passed in, not at those of their bodies, so a move can be
// tried out without changing the world. Filters and sensor flags play no part.
bool PhyFixture_TestOverlap(const PhyFixture* a, PhyVec positionA, float angleA, const PhyFixture* b,
                            PhyVec positionB, float angleB)
{
    if (!Finite(positionA) || !Finite(angleA))
        return Phy_Refuse(L"position.IsValid() && b2IsValid(angle)");
    b2Transform xa(B2(positionA), b2Rot(angleA));
    b2Transform xb(B2(positionB), b2Rot(angleB));
    const b2Shape* sa = const_cast<b2Fixture*>(F(a))->GetShape();
    const b2Shape* sb = const_cast<b2Fixture*>(F(b))->GetShape();
    // Circles, polygons and edges have one child each, so for the shapes made here both loops run
    // once.
    for (int32 i = 0; i < sa->GetChildCount(); ++i)
        for (int32 k = 0; k < sb->GetChildCount(); ++k)
            if (b2TestOverlap(sa, i, sb, k, xa, xb))
                return true;
    return false;
}

// ---- joints ----
namespace
{
// A null body is refused with the same message as a joint from a body to itself.
bool DistinctBodies(PhyBody* a, PhyBody* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return Phy_Refuse(L"def->bodyA != def->bodyB");
    return true;
}

// Takes ownership of data and makes an empty record when none is passed. The distance joint
// functions read the record without a null test, so new kinds of joints should be created through
// here as well.
PhyJoint* Made(PhyWorld* world, const b2JointDef& def, SJointData* data = nullptr)
{
    b2Joint* j = world->world.CreateJoint(&def);
    if (data == nullptr)
        data = new SJointData();
    j->GetUserData().pointer = reinterpret_cast<uintptr_t>(data);
    return ToPhy(j);
}

// A distance joint of the older library: frequency 0 holds the length as a
// rod; above 0 it is a spring about that length with no limits.
void ApplyDistanceSpring(b2DistanceJoint* d, float frequency, float dampingRatio)
{
    if (frequency > 0.0f)
    {
        float stiffness = 0.0f, damping = 0.0f;
        // Uses the masses the bodies have at this moment. For two bodies of mass 2 the combined
        // mass is 1, so 1 Hz with a damping ratio of 0.5 gives a stiffness of about 39.5 and a
        // damping of about 6.28.
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, d->GetBodyA(), d->GetBodyB());
        // The upper limit is raised first because the library keeps the lower limit from exceeding
        // it.
        d->SetMaxLength(b2_maxFloat);
        d->SetMinLength(0.0f);
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
    }
    else
    {
        // With no stiffness the spring is off and only the length limits act. Negative frequencies
        // come here too.
        d->SetStiffness(0.0f);
        d->SetDamping(0.0f);
        d->SetMaxLength(d->GetLength());
        d->SetMinLength(d->GetLength());
    }
}

// A checked cast: null for a null handle or a joint of another type. T and type must name the same
// kind of joint, since the static_cast relies on that comparison alone.
template <class T>
T* As(PhyJoint* j, b2JointType type)
{
    return (j != nullptr && J(j)->GetType() == type) ? static_cast<T*>(J(j)) : nullptr;
}
template <class T>
const T* As(const PhyJoint* j, b2JointType type)
{
    return (j != nullptr && J(j)->GetType() == type) ? static_cast<const T*>(J(j)) : nullptr;
}
}  // namespace

PhyJoint* PhyJoint_CreateDistance(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyDistanceJointDef& def)
{
    if (!DistinctBodies(a, b))
        return nullptr;
    if (!Finite(def.anchorA) || !Finite(def.anchorB))
        return Phy_Refuse(L"anchorA.IsValid() && anchorB.IsValid()"), nullptr;
    b2DistanceJointDef d;
    // The anchors are world points, and the distance between them now becomes the rest length.
    d.Initialize(B(a), B(b), B2(def.anchorA), B2(def.anchorB));
    // Equal limits and no stiffness start the joint as a rigid rod, which agrees with the
    // frequency of 0 in its new record.
    d.minLength = d.length;
    d.maxLength = d.length;
    d.stiffness = 0.0f;
    d.damping = 0.0f;
    d.collideConnected = def.collideConnected;
    return Made(world, d);
}

PhyJoint* PhyJoint_CreateRevolute(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyRevoluteJointDef& def)
{
    if (!DistinctBodies(a, b))
        return nullptr;
    if (!Finite(def.anchor) || !Finite(def.lowerAngle) || !Finite(def.upperAngle) || !Finite(def.maxMotorTorque) ||
        !Finite(def.motorSpeed))
        return Phy_Refuse(L"anchor.IsValid() && b2IsValid(lowerAngle) && b2IsValid(upperAngle)"), nullptr;
    b2RevoluteJointDef d;
    // Takes the present pose of the bodies as angle 0, so the limits below are relative to how
    // they stand at creation.
    d.Initialize(B(a), B(b), B2(def.anchor));
    d.lowerAngle = def.lowerAngle;
    d.upperAngle = def.upperAngle;
    d.enableLimit = def.enableLimit;
    d.maxMotorTorque = def.maxMotorTorque;
    d.motorSpeed = def.motorSpeed;
    d.enableMotor = def.enableMotor;
    d.collideConnected = def.collideConnected;
    return Made(world, d);
}

PhyJoint* PhyJoint_CreatePrismatic(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyPrismaticJointDef& def)
{
    if (!DistinctBodies(a, b))
        return nullptr;
    if (!Finite(def.anchor) || !Finite(def.axis) || !Finite(def.lowerTranslation) || !Finite(def.upperTranslation) ||
        !Finite(def.maxMotorForce) || !Finite(def.motorSpeed))
        return Phy_Refuse(L"anchor.IsValid() && axis.IsValid()"), nullptr;
    // Tested even if the limit is not enabled. Equal values pass and leave no room to slide.
    if (!(def.lowerTranslation <= def.upperTranslation))
        return Phy_Refuse(L"m_lowerTranslation <= m_upperTranslation"), nullptr;
    b2PrismaticJointDef d;
    d.Initialize(B(a), B(b), B2(def.anchor), B2(def.axis));
    d.lowerTranslation = def.lowerTranslation;
    d.upperTranslation = def.upperTranslation;
    d.enableLimit = def.enableLimit;
    d.maxMotorForce = def.maxMotorForce;
    d.motorSpeed = def.motorSpeed;
    d.enableMotor = def.enableMotor;
    d.collideConnected = def.collideConnected;
    return Made(world, d);
}

PhyJoint* PhyJoint_CreatePulley(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyPulleyJointDef& def)
{
    if (!DistinctBodies(a, b))
        return nullptr;
    if (!Finite(def.groundA) || !Finite(def.groundB) || !Finite(def.anchorA) || !Finite(def.anchorB) ||
        !Finite(def.maxLengthA) || !Finite(def.maxLengthB))
        return Phy_Refuse(L"groundAnchorA.IsValid() && groundAnchorB.IsValid()"), nullptr;
    // The ratio must be clearly above zero, as the limit for side B is divided by it further down.
    if (!Finite(def.ratio) || !(def.ratio > b2_epsilon))
        return Phy_Refuse(L"ratio > b2_epsilon"), nullptr;
    b2PulleyJointDef d;
    d.Initialize(B(a), B(b), B2(def.groundA), B2(def.groundB), B2(def.anchorA), B2(def.anchorB), def.ratio);
    d.collideConnected = def.collideConnected;
    SJointData* data = new SJointData();
    // The pulley is made before its ropes because each rope records which pulley it belongs to.
    // The record is kept at hand so that the ropes can be entered afterwards.
    PhyJoint* pulley = Made(world, d, data);

    // The maximum lengths, as the older library limited each side: a rope from
    // the fixed anchor that never lets the side grow beyond its limit.
    const float minPulleyLength = 2.0f;
    // The pulley holds lengthA + ratio * lengthB constant, so limiting one side to a minimum of 2
    // sets a maximum for the other. With lengths 10 and 8 and ratio 2 the constant is 26, so A may
    // reach 26 - 2 * 2 = 22 and B (26 - 2) / 2 = 12, unless the definition asks for less.
    float constant = d.lengthA + def.ratio * d.lengthB;
    float limitA = b2Min(def.maxLengthA, constant - def.ratio * minPulleyLength);
    float limitB = b2Min(def.maxLengthB, (constant - minPulleyLength) / def.ratio);
    if (world->ground == nullptr)
    {
        // The default definition gives a static body at the origin, so world points can serve as
        // its anchors.
        b2BodyDef gd;
        world->ground = world->world.CreateBody(&gd);
    }
    auto rope = [&](b2Body* body, b2Vec2 ground, b2Vec2 anchor, float limit) -> b2Joint* {
        b2DistanceJointDef r;
        r.Initialize(world->ground, body, ground, anchor);
        // Keeps the rope from switching off contacts between the two bodies it joins.
        r.collideConnected = true;
        r.stiffness = 0.0f;
        r.damping = 0.0f;
        r.minLength = 0.0f;
        // A short pulley can give a limit below zero: a constant of 3 with ratio 2 makes 3 - 4 =
        // -1 for side A. The floor keeps the length positive.
        r.maxLength = b2Max(limit, b2_linearSlop);
        b2Joint* j = world->world.CreateJoint(&r);
        SJointData* rd = new SJointData();
        // Marks the joint as a rope, which hides it from PhyBody_Joints.
        rd->ropeOf = J(pulley);
        j->GetUserData().pointer = reinterpret_cast<uintptr_t>(rd);
        return j;
    };
    data->ropeA = rope(B(a), B2(def.groundA), B2(def.anchorA), limitA);
    data->ropeB = rope(B(b), B2(def.groundB), B2(def.anchorB), limitB);
    return pulley;
}

// Links two existing joints, each revolute or prismatic. An unusable joint gives null without a
// report, unlike the other refusals. The gear keeps pointers to both joints, so it has to be
// destroyed before either of them.
PhyJoint* PhyJoint_CreateGear(PhyWorld* world, PhyBody* a, PhyBody* b, PhyJoint* joint1, PhyJoint* joint2,
                              float ratio)
{
    auto usable = [](PhyJoint* j) {
        return j != nullptr && (J(j)->GetType() == e_revoluteJoint || J(j)->GetType() == e_prismaticJoint);
    };
    if (!usable(joint1) || !usable(joint2))
        return nullptr;
    if (!DistinctBodies(a, b))
        return nullptr;
    if (!Finite(ratio))
        return Phy_Refuse(L"b2IsValid(ratio)"), nullptr;
    b2GearJointDef d;
    d.bodyA = B(a);
    d.bodyB = B(b);
    d.joint1 = J(joint1);
    d.joint2 = J(joint2);
    d.ratio = ratio;
    d.collideConnected = false;
    return Made(world, d);
}

// Accepts null. DestroyJoint does not call the destruction listener, so the records are freed
// here, and the caller must call PhysicsJoint_Forget itself beforehand, as PhyBody_Destroy does.
void PhyJoint_Destroy(PhyWorld* world, PhyJoint* joint)
{
    if (joint == nullptr)
        return;
    b2Joint* j = J(joint);
    if (SJointData* d = JointData(j))
    {
        // The ropes go first, as they can only be found through the pulley's record, which is
        // freed below.
        for (b2Joint* rope : {d->ropeA, d->ropeB})
            if (rope != nullptr)
            {
                FreeJointData(rope);
                world->world.DestroyJoint(rope);
            }
    }
    FreeJointData(j);
    world->world.DestroyJoint(j);
}

void* PhyJoint_GetUser(const PhyJoint* joint)
{
    SJointData* d = JointData(J(joint));
    return d ? d->user : nullptr;
}
// Does nothing if the joint has no record any more.
void PhyJoint_SetUser(PhyJoint* joint, void* user)
{
    if (SJointData* d = JointData(J(joint)))
        d->user = user;
}

// A pulley's rope reports itself as a distance joint, because that is what it is built from.
EPhyJointType PhyJoint_GetType(const PhyJoint* joint)
{
    switch (J(joint)->GetType())
    {
    case e_revoluteJoint: return PHY_JOINT_REVOLUTE;
    case e_prismaticJoint: return PHY_JOINT_PRISMATIC;
    case e_distanceJoint: return PHY_JOINT_DISTANCE;
    case e_pulleyJoint: return PHY_JOINT_PULLEY;
    case e_gearJoint: return PHY_JOINT_GEAR;
    default: return PHY_JOINT_UNKNOWN;
    }
}
PhyBody* PhyJoint_GetBodyA(const PhyJoint* joint)
{
    return ToPhy(const_cast<b2Joint*>(J(joint))->GetBodyA());
}
PhyBody* PhyJoint_GetBodyB(const PhyJoint* joint)
{
    return ToPhy(const_cast<b2Joint*>(J(joint))->GetBodyB());
}
PhyVec PhyJoint_GetAnchorA(const PhyJoint* joint)
{
    return Phy(J(joint)->GetAnchorA());
}
PhyVec PhyJoint_GetAnchorB(const PhyJoint* joint)
{
    return Phy(J(joint)->GetAnchorB());
}
// The library stores impulses and multiplies them by invDt, the inverse of the step length. An
// impulse of 0.5 at 60 steps per second gives a force of 30.
PhyVec PhyJoint_GetReactionForce(const PhyJoint* joint, float invDt)
{
    return Phy(J(joint)->GetReactionForce(invDt));
}
float PhyJoint_GetReactionTorque(const PhyJoint* joint, float invDt)
{
    return J(joint)->GetReactionTorque(invDt);
}
// Null for a joint that is not a gear.
PhyJoint* PhyJoint_GearJoint1(const PhyJoint* joint)
{
    auto* g = As<b2GearJoint>(const_cast<PhyJoint*>(joint), e_gearJoint);
    return g ? ToPhy(g->GetJoint1()) : nullptr;
}
PhyJoint* PhyJoint_GearJoint2(const PhyJoint* joint)
{
    auto* g = As<b2GearJoint>(const_cast<PhyJoint*>(joint), e_gearJoint);
    return g ? ToPhy(g->GetJoint2()) : nullptr;
}

// Revolute and prismatic joints have motors; for another type the result is false and nothing
// changes.
bool PhyJoint_EnableMotor(PhyJoint* joint, bool on)
{
    if (auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint))
        return r->EnableMotor(on), true;
    if (auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint))
        return p->EnableMotor(on), true;
    return false;
}
float PhyJoint_GetMotorSpeed(const PhyJoint* joint)
{
    if (auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint))
        return r->GetMotorSpeed();
    if (auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint))
        return p->GetMotorSpeed();
    return 0.0f;
}
// The number is tested before the type, so a non-finite speed is reported even for a joint without
// a motor. A finite one is then ignored there without a report.
void PhyJoint_SetMotorSpeed(PhyJoint* joint, float speed)
{
    if (!Finite(speed))
        return (void)Phy_Refuse(L"b2IsValid(speed)");
    if (auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint))
        r->SetMotorSpeed(speed);
    if (auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint))
        p->SetMotorSpeed(speed);
}
// The older getters gave the motor impulse itself: a time factor of 1.
float PhyJoint_GetMotorTorque(const PhyJoint* joint)
{
    auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint);
    // An impulse of 0.5 is returned as 0.5, whatever the step length. To get a torque the caller
    // has to multiply by the step rate.
    return r ? r->GetMotorTorque(1.0f) : 0.0f;
}
float PhyJoint_GetMotorForce(const PhyJoint* joint)
{
    auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint);
    return p ? p->GetMotorForce(1.0f) : 0.0f;
}
void PhyJoint_SetMaxMotorTorque(PhyJoint* joint, float torque)
{
    if (!Finite(torque))
        return (void)Phy_Refuse(L"b2IsValid(torque)");
    if (auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint))
        r->SetMaxMotorTorque(torque);
}
void PhyJoint_SetMaxMotorForce(PhyJoint* joint, float force)
{
    if (!Finite(force))
        return (void)Phy_Refuse(L"b2IsValid(force)");
    if (auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint))
        p->SetMaxMotorForce(force);
}
float PhyJoint_GetAngle(const PhyJoint* joint)
{
    auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint);
    return r ? r->GetJointAngle() : 0.0f;
}
// The limit functions serve revolute joints only. A prismatic joint gives 0 here, false from
// PhyJoint_SetLimits and no effect in PhyJoint_EnableLimit.
float PhyJoint_GetLowerLimit(const PhyJoint* joint)
{
    auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint);
    return r ? r->GetLowerLimit() : 0.0f;
}
float PhyJoint_GetUpperLimit(const PhyJoint* joint)
{
    auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint);
    return r ? r->GetUpperLimit() : 0.0f;
}
bool PhyJoint_SetLimits(PhyJoint* joint, float lower, float upper)
{
    auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint);
    if (r == nullptr)
        return false;
    // Equal limits are accepted and hold the joint at one angle once the limit is enabled.
    if (!Finite(lower) || !Finite(upper) || !(lower <= upper))
        return Phy_Refuse(L"lower <= upper");
    r->SetLimits(lower, upper);
    return true;
}
bool PhyJoint_IsLimitEnabled(const PhyJoint* joint)
{
    auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint);
    return r && r->IsLimitEnabled();
}
void PhyJoint_EnableLimit(PhyJoint* joint, bool on)
{
    if (auto* r = As<b2RevoluteJoint>(joint, e_revoluteJoint))
        r->EnableLimit(on);
}
float PhyJoint_GetTranslation(const PhyJoint* joint)
{
    auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint);
    return p ? p->GetJointTranslation() : 0.0f;
}
// The speed of sliding along the axis, for prismatic joints only.
float PhyJoint_GetSpeed(const PhyJoint* joint)
{
    auto* p = As<b2PrismaticJoint>(joint, e_prismaticJoint);
    return p ? p->GetJointSpeed() : 0.0f;
}
// The rest length that was set, not the distance between the anchors at this moment.
float PhyJoint_GetLength(const PhyJoint* joint)
{
    auto* d = As<b2DistanceJoint>(joint, e_distanceJoint);
    return d ? d->GetLength() : 0.0f;
}
bool PhyJoint_SetLength(PhyJoint* joint, float length)
{
    auto* d = As<b2DistanceJoint>(joint, e_distanceJoint);
    if (d == nullptr)
        return false;
    if (!Finite(length))
        return Phy_Refuse(L"b2IsValid(length)");
    // Must come first, because ApplyDistanceSpring reads the length back from the joint. The
    // library raises a length that is too small to its linear slop.
    d->SetLength(length);
    SJointData* data = JointData(d);
    ApplyDistanceSpring(d, data->frequency, data->dampingRatio);
    return true;
}
float PhyJoint_GetFrequency(const PhyJoint* joint)
{
    auto* d = As<b2DistanceJoint>(joint, e_distanceJoint);
    // Gives back the value last set, or 0 for a joint that has never been made a spring.
    return d ? JointData(d)->frequency : 0.0f;
}
// Moves the joint between spring and rod. Going from a positive frequency to 0 makes it rigid at
// its rest length, not at the distance it happens to have then.
bool PhyJoint_SetFrequency(PhyJoint* joint, float hertz)
{
    auto* d = As<b2DistanceJoint>(joint, e_distanceJoint);
    if (d == nullptr)
        return false;
    if (!Finite(hertz))
        return Phy_Refuse(L"b2IsValid(frequencyHz)");
    SJointData* data = JointData(d);
    data->frequency = hertz;
    ApplyDistanceSpring(d, data->frequency, data->dampingRatio);
    return true;
}
float PhyJoint_GetDampingRatio(const PhyJoint* joint)
{
    auto* d = As<b2DistanceJoint>(joint, e_distanceJoint);
    return d ? JointData(d)->dampingRatio : 0.0f;
}
bool PhyJoint_SetDampingRatio(PhyJoint* joint, float ratio)
{
    auto* d = As<b2DistanceJoint>(joint, e_distanceJoint);
    if (d == nullptr)
        return false;
    if (!Finite(ratio))
        return Phy_Refuse(L"b2IsValid(dampingRatio)");
    SJointData* data = JointData(d);
    // Stored even while the frequency is 0, where it has no effect. It comes into force when a
    // positive frequency is set.
    data->dampingRatio = ratio;
    ApplyDistanceSpring(d, data->frequency, data->dampingRatio);
    return true;
}
// Worked out from where the anchors are now, so it changes as the bodies move.
float PhyJoint_GetPulleyLengthA(const PhyJoint* joint)
{
    auto* p = As<b2PulleyJoint>(joint, e_pulleyJoint);
    return p ? p->GetCurrentLengthA() : 0.0f;
}
float PhyJoint_GetPulleyLengthB(const PhyJoint* joint)
{
    auto* p = As<b2PulleyJoint>(joint, e_pulleyJoint);
    return p ? p->GetCurrentLengthB() : 0.0f;
}
// A fixed point in world coordinates. A joint that is not a pulley gives a default PhyVec, so the
// result alone does not show which case applied.
PhyVec PhyJoint_GetGroundAnchorA(const PhyJoint* joint)
{
    auto* p = As<b2PulleyJoint>(joint, e_pulleyJoint);
    return p ? Phy(p->GetGroundAnchorA()) : PhyVec{};
}
PhyVec PhyJoint_GetGroundAnchorB(const PhyJoint* joint)
{
    auto* p = As<b2PulleyJoint>(joint, e_pulleyJoint);
    return p ? Phy(p->GetGroundAnchorB()) : PhyVec{};
}
