// The "Physics.." group: the room's physics world, fixture definitions and
// their binding, forces on the calling instance's body, overlap tests and
// joints. Positions and lengths arrive in pixels and become metres with the
// world's scale; joint angles arrive in degrees.
#include <cstdio>

#include "builtins/Function_Frame.h"
#include "core/Error/Code_Error.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// These texts are shared so that one failure reads the same in every function that reports it.
// Fail passes them on unformatted, so a text that needs a name or a number is built by its caller,
// as JointBodies does.
const char* const kNoRoom = "No room is available to create a physics world for";
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kNoBody = "The instance does not have an associated physics representation";
const char* const kNoJoint = "A joint does not exist";
// Used by Bind and also by the fixture removal function, which acts on bindings and reports the
// same text when no world exists.
const char* const kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
const char* const kBadPolygon =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
// Passed to ForTargets as the error for an instance id that finds nothing, by binding and by
// fixture removal. The overlap test passes its own text instead.
const char* const kNotValid = "  is not valid.";
const char* const kOverlapNotValid = "physics_test_overlap:   is not valid.";
const char* const kPauseNoWorld = "physics_pause_enable() The current room does not have a physics world representation";

// Reports the text and returns normally, so the caller must leave by itself. Because it returns
// void, callers that return void can write "return Fail(...)" to do both in one statement.
void Fail(const char* text)
{
    Code_Error_ShowRuntime(text, false);
}

// Must run before any argument is read, since the functions below index args directly. Surplus
// arguments pass: with wanted at 2, an argc of 3 is accepted and the third value is ignored.
bool Args(int32_t argc, int32_t wanted)
{
    if (argc >= wanted)
        return true;
    Fail("Illegal argument count");
    return false;
}

// Read afresh on each call and not cached, so a change of current room takes effect on the next
// built-in call.
CRoom* Room()
{
    return g_RunState.currentRoom;
}
// Null has two meanings here, no current room or a room with no world. A function that wants to
// tell them apart has to test Room() first, as the gravity and update setters do.
CPhysicsWorld* World()
{
    CRoom* r = Room();
    return r ? r->m_pPhysicsWorld : nullptr;
}
// The world, or the second text.
CPhysicsWorld* NeedWorld()
{
    // The error has already been shown when this returns null, so callers just skip their work and
    // add no message of their own.
    CPhysicsWorld* w = World();
    if (w == nullptr)
        Fail(kNoWorld);
    return w;
}

constexpr float kPi = PHYSICS_PI;

// Plain flags: above 0.5. Joint flags: rounded to 1 or more.
bool Flag(const SValue* args, int32_t i)
{
    // The comparison is strict: exactly 0.5 is false, 0.51 is true, and negative numbers are
    // false.
    return Arg_Real(args, i) > 0.5;
}
bool JointFlag(const SValue* args, int32_t i)
{
    // The test is for at least 1, not for nonzero, so -1 counts as false.
    return Arg_Round(args, i) >= 1;
}

CPhysicsFixture* NeedFixture(const SValue* args)
{
    // The fixture id is read from argument 0, so a function that uses this helper must take the
    // fixture first in its argument list.
    CPhysicsFixture* f = PhysicsFixture_Find(Arg_Round(args, 0));
    if (f == nullptr)
        Fail(kNoFixture);
    return f;
}

// Quiet lookup for callers that treat a missing body as a normal case. A non-null result can still
// have a null m_pBody, so test that too before relying on the body.
CPhysicsObject* Body(CInstance* inst)
{
    return inst ? inst->physics_object : nullptr;
}
CPhysicsObject* NeedBody(CInstance* self)
{
    CPhysicsObject* o = Body(self);
    // Both levels are checked because the physics object and the body inside it can be missing
    // separately. After a non-null return, callers can use the object without testing m_pBody
    // again.
    if (o == nullptr || o->m_pBody == nullptr)
    {
        Fail(kNoBody);
        return nullptr;
    }
    return o;
}

// The instances a target names: -1 self, -3 every active instance, an
// instance id, or an object's instances. False when an instance id names
// nothing (after its error); an object that does not exist gives nothing.
template <class Fn>
bool ForTargets(CInstance* self, int32_t target, const char* missing, Fn&& fn)
{
    // With no self the callback is not run, yet the answer is still true. True therefore means
    // that the target was understood, not that fn ran for anything. Callers preset their own
    // result to cover the case of no visits.
    if (target == -1)
    {
        if (self)
            fn(self);
        return true;
    }
    if (target == -3)
    {
        CRoom* room = Room();
        // The step to m_pNext happens after fn returns, so fn must leave the instance alive and
        // linked in the active list. Marked and deactivated instances are passed over, and a false
        // from fn ends the walk early.
        for (CInstance* i = room ? room->m_Active.first : nullptr; i; i = i->m_pNext)
            if (!i->marked && !i->deactivated && !fn(i))
                break;
        return true;
    }
    // Instance ids start at INSTANCE_ID_BASE and lower values are taken as object indexes, so this
    // test has to come before the object lookup. A single instance is handed over without the
    // marked and deactivated tests of the two walks, and fn's return value has no effect.
    if (target >= INSTANCE_ID_BASE)
    {
        CInstance* inst = Instance_Find(target);
        if (inst == nullptr)
        {
            Fail(missing);
            return false;
        }
        fn(inst);
        return true;
    }
    CObject* obj = Object_Get(target);
    if (obj == nullptr)
        return false;
    for (SLinkedListNode* n = obj->m_Instances.first; n;)
    {
        // The next node is saved before fn runs, so the walk does not depend on this node still
        // being linked afterwards.
        SLinkedListNode* next = n->next;
        CInstance* i = n->value;
        // A node may hold no instance, hence the null test first. Since && stops at the first
        // false operand, fn is not called for skipped instances, and they do not end the loop.
        if (i && !i->marked && !i->deactivated && !fn(i))
            break;
        n = next;
    }
    return true;
}

// One instance argument of a joint constructor.
CInstance* JointInstance(CInstance* self, CInstance* other, int32_t value)
{
    // Unlike ForTargets, this yields at most one instance, because a joint links exactly two
    // bodies. The value -2 names the other instance here, and an object index stands for the first
    // instance in its list. Null means that nothing was found; the caller reports it.
    if (value == -1)
        return self;
    if (value == -2)
        return other;
    if (value >= INSTANCE_ID_BASE)
        return Instance_Find(value);
    CObject* obj = Object_Get(value);
    return (obj && obj->m_Instances.first) ? obj->m_Instances.first->value : nullptr;
}

// Both bodies of a joint constructor, or null after the error.
bool JointBodies(const char* name, CInstance* self, CInstance* other, const SValue* args, CPhysicsObject** a,
                 CPhysicsObject** b, CPhysicsWorld** world)
{
    // Both messages are built here. snprintf cuts a text that is too long and still terminates it,
    // so a long function name cannot overrun the buffer.
    char text[256];
    for (int32_t k = 0; k < 2; ++k)
    {
        // Arguments 0 and 1 name the two instances, so every joint constructor must keep them in
        // front. If both are missing, just the first is reported, because the loop returns at
        // once.
        int32_t value = Arg_Round(args, k);
        CInstance* inst = JointInstance(self, other, value);
        if (inst == nullptr)
        {
            std::snprintf(text, sizeof text, "Unable to find instance: %d", value);
            Fail(text);
            return false;
        }
        (k == 0 ? *a : *b) = Body(inst);
    }
    *world = World();
    // Checks run in a fixed order: instances, then their bodies, then the world. A script that
    // joins instances without bodies in a room without a world therefore gets the message about
    // the bodies. The out pointers may already be filled when false is returned, so callers use
    // them only after true.
    if (*a == nullptr || *b == nullptr || (*a)->m_pBody == nullptr || (*b)->m_pBody == nullptr)
    {
        std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
        Fail(text);
        return false;
    }
    if (*world == nullptr)
    {
        Fail(kNoWorld);
        return false;
    }
    return true;
}

CPhysicsJoint* NeedJoint(const SValue* args, int32_t i)
{
    // Takes the argument index, but unlike the fixture lookup it leaves the choice of position to
    // the caller.
    CPhysicsJoint* j = PhysicsJoint_Find(Arg_Round(args, i));
    if (j == nullptr)
        Fail(kNoJoint);
    return j;
}
}  // namespace

// ---- world ----
static void F_PhysicsWorldCreate(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    CRoom* room = Room();
    if (room == nullptr)
        return Fail(kNoRoom);
    float scale = Arg_Float(args, 0);
    // A second call keeps the existing world and changes just its scale and update speed. Lengths
    // converted earlier are not recalculated here: a radius of 32 pixels stored at scale 0.1 was
    // passed on as 3.2, and changing the scale to 0.05 affects later conversions only.
    if (room->m_pPhysicsWorld != nullptr)
    {
        room->m_pPhysicsWorld->m_Scale = scale;
        room->m_pPhysicsWorld->m_UpdateSpeed = room->m_Speed;
        return;
    }
    // The world starts with the room's speed as its update speed. physics_world_update_speed can
    // replace it later, but another call to the create function sets it back to the room's speed.
    room->m_pPhysicsWorld = new CPhysicsWorld(scale, room->m_Speed);
}

static void F_PhysicsWorldGravity(FUNCTION_ARGS)
{
    if (!Args(argc, 2))
        return;
    // The room is tested first because NeedWorld alone would report a missing room as a missing
    // world.
    if (Room() == nullptr)
        return Fail(kNoRoom);
    // Gravity is handed over as given, without the world's scale, since it is neither a position
    // nor a length in pixels.
    if (CPhysicsWorld* w = NeedWorld())
        w->SetGravity(Arg_Float(args, 0), Arg_Float(args, 1));
}

static void F_PhysicsWorldUpdateSpeed(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    if (Room() == nullptr)
        return Fail(kNoRoom);
    if (CPhysicsWorld* w = NeedWorld())
        w->m_UpdateSpeed = Arg_Round(args, 0);
}

static void F_PhysicsWorldUpdateIterations(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    if (Room() == nullptr)
        return Fail(kNoRoom);
    // The rounded count is stored as it comes, with no lower or upper limit applied here.
    if (CPhysicsWorld* w = NeedWorld())
        w->m_Iterations = Arg_Round(args, 0);
}

static void F_PhysicsWorldDrawDebug(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    if (CPhysicsWorld* w = NeedWorld())
        w->DrawDebug(Arg_Trunc(args, 0));
}

static void F_PhysicsPauseEnable(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    // Uses World() rather than NeedWorld() so that the error can carry this function's own name.
    // Pausing sets a flag on the world and leaves its bodies and joints alone.
    CPhysicsWorld* w = World();
    if (w == nullptr)
        return Fail(kPauseNoWorld);
    w->m_Paused = Flag(args, 0);
}

// ---- fixtures ----
static void F_PhysicsFixtureCreate(FUNCTION_ARGS)
{
    // Takes no arguments, so there is no count to check. The script keeps just the id, and every
    // later fixture call looks the fixture up again from it.
    Result_Real(result, PhysicsFixture_Create()->id);
}

// Generates a complete built-in for a property that needs no world. The statement is pasted in
// where both f and args are in scope, and it runs only if the fixture was found. The value is
// argument 1, after the fixture id.
#define FIXTURE_SETTER(name, statement)          \
    static void name(FUNCTION_ARGS)              \
    {                                            \
        if (!Args(argc, 2))                      \
            return;                              \
        if (CPhysicsFixture* f = NeedFixture(args)) \
            statement;                           \
    }
// These values go into the fixture as given, with no conversion by the world's scale, so they can
// be set before a world exists. The collision group is narrowed to 16 bits: values from -32768 to
// 32767 are kept, while 40000 would wrap to -25536.
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, f->awake = Flag(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetDensity, f->def.density = Arg_Float(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, f->def.restitution = Arg_Float(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetFriction, f->def.friction = Arg_Float(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, f->def.filter.group = static_cast<int16_t>(Arg_Round(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, f->def.sensor = Flag(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, f->linearDamping = Arg_Float(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, f->angularDamping = Arg_Float(args, 1))
#undef FIXTURE_SETTER

static void F_PhysicsFixtureSetKinematic(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    // Takes no value and can only switch the property on; no function in this group switches it
    // off again.
    if (CPhysicsFixture* f = NeedFixture(args))
        f->kinematic = true;
}

static void F_PhysicsFixtureSetCircleShape(FUNCTION_ARGS)
{
    if (!Args(argc, 2))
        return;
    // The fixture is looked up before the world, so a bad id is reported first and at most one
    // error appears. The shape functions that follow keep this order.
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr)
        return;
    // A world must exist before a shape with dimensions is set, because the length is converted
    // now and not at binding. At scale 0.1 a radius of 32 pixels is passed on as 3.2 metres.
    if (CPhysicsWorld* w = NeedWorld())
        f->SetCircleShape(Arg_Float(args, 1) * w->m_Scale);
}

static void F_PhysicsFixtureSetBoxShape(FUNCTION_ARGS)
{
    if (!Args(argc, 3))
        return;
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr)
        return;
    if (CPhysicsWorld* w = NeedWorld())
        f->SetBoxShape(Arg_Float(args, 1) * w->m_Scale, Arg_Float(args, 2) * w->m_Scale);
}

static void F_PhysicsFixtureSetPolygonShape(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    // No world is needed, as no length is given yet. The points come later through
    // physics_fixture_add_point, which does need one for its scale.
    if (CPhysicsFixture* f = NeedFixture(args))
        f->SetPolygonShape();
}

static void F_PhysicsFixtureSetEdgeShape(FUNCTION_ARGS)
{
    if (!Args(argc, 5))
        return;
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr)
        return;
    if (CPhysicsWorld* w = NeedWorld())
    {
        // All four coordinates use the same scale, so both end points of the edge stay in
        // proportion.
        float s = w->m_Scale;
        f->SetEdgeShape(Arg_Float(args, 1) * s, Arg_Float(args, 2) * s, Arg_Float(args, 3) * s,
                        Arg_Float(args, 4) * s);
    }
}

static void F_PhysicsFixtureAddPoint(FUNCTION_ARGS)
{
    if (!Args(argc, 3))
        return;
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr)
        return;
    CPhysicsWorld* w = NeedWorld();
    if (w == nullptr)
        return;
    // AddPoint's false is the only sign of a refused point, and one message covers all the reasons
    // for it. Each point is converted separately, so the scale should stay the same while a
    // polygon is being built.
    if (!f->AddPoint(Arg_Float(args, 1) * w->m_Scale, Arg_Float(args, 2) * w->m_Scale))
        Fail(kBadPolygon);
}

static void Bind(SValue* result, CInstance* self, const SValue* args, float offsetX, float offsetY)
{
    // Written first so that every early exit leaves -1 as the answer.
    Result_Real(result, -1);
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr)
        return;
    CPhysicsWorld* w = World();
    if (w == nullptr)
        return Fail(kNoBindWorld);
    int32_t last = -1;
    // One fixture definition can be bound to many instances, with one AddFixtureToInstance call
    // for each. The callback returns true so that the walk goes on. For an object with three
    // eligible instances, last is overwritten three times and the script receives the value of the
    // third binding. With no instances it stays -1.
    ForTargets(self, Arg_Round(args, 1), kNotValid, [&](CInstance* inst) {
        last = w->AddFixtureToInstance(f, inst, offsetX, offsetY);
        return true;
    });
    Result_Real(result, last);
}

static void F_PhysicsFixtureBind(FUNCTION_ARGS)
{
    if (!Args(argc, 2))
        return;
    // Zero offsets make this the plain form of the extended bind, so both share the same lookups,
    // errors and result.
    Bind(result, self, args, 0.0f, 0.0f);
}

static void F_PhysicsFixtureBindExt(FUNCTION_ARGS)
{
    if (!Args(argc, 4))
        return;
    // The offsets are passed on without the world's scale at this point, unlike the lengths in the
    // shape functions.
    Bind(result, self, args, Arg_Float(args, 2), Arg_Float(args, 3));
}

static void F_PhysicsFixtureDelete(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    // Goes straight to the delete call without NeedFixture, so no error about a missing fixture is
    // raised here.
    PhysicsFixture_Delete(Arg_Round(args, 0));
}

// ---- the calling instance's body ----
namespace
{
// Self's body and the world, or null after the error.
CPhysicsObject* BodyAndWorld(CInstance* self, CPhysicsWorld** world)
{
    // The body is checked before the world. The world pointer is handed back because callers need
    // its scale, and it may be used only when the returned object is not null.
    CPhysicsObject* o = NeedBody(self);
    if (o == nullptr)
        return nullptr;
    *world = NeedWorld();
    return *world ? o : nullptr;
}
}  // namespace

// Arguments 0 and 1 are the point, converted to metres, while arguments 2 and 3 are the vector,
// passed unchanged. At scale 0.1, a call with 100, 50, 0, 20 gives the method 10, 5, 0, 20.
#define APPLY(name, method)                                                                         \
    static void name(FUNCTION_ARGS)                                                                 \
    {                                                                                               \
        if (!Args(argc, 4))                                                                         \
            return;                                                                                 \
        CPhysicsWorld* w = nullptr;                                                                 \
        if (CPhysicsObject* o = BodyAndWorld(self, &w))                                             \
            o->method(Arg_Float(args, 0) * w->m_Scale, Arg_Float(args, 1) * w->m_Scale, Arg_Float(args, 2), \
                      Arg_Float(args, 3));                                                          \
    }
// The world and local variants take the same four arguments with the same conversion. Any
// difference in the frame they work in is left to the CPhysicsObject method.
APPLY(F_PhysicsApplyForce, ApplyForce)
APPLY(F_PhysicsApplyImpulse, ApplyImpulse)
APPLY(F_PhysicsApplyLocalForce, ApplyLocalForce)
APPLY(F_PhysicsApplyLocalImpulse, ApplyLocalImpulse)
#undef APPLY

static void F_PhysicsApplyTorque(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    // Torque involves no position to convert, so only the body is required and the world is not
    // looked up.
    if (CPhysicsObject* o = NeedBody(self))
        o->ApplyTorque(Arg_Float(args, 0));
}

static void F_PhysicsMassProperties(FUNCTION_ARGS)
{
    if (!Args(argc, 4))
        return;
    CPhysicsWorld* w = nullptr;
    // Only the middle two arguments are lengths and get scaled. The first and the last pass
    // through unchanged.
    if (CPhysicsObject* o = BodyAndWorld(self, &w))
        o->SetMassProperties(Arg_Float(args, 0), Arg_Float(args, 1) * w->m_Scale, Arg_Float(args, 2) * w->m_Scale,
                             Arg_Float(args, 3));
}

static void F_PhysicsDrawDebug(FUNCTION_ARGS)
{
    CPhysicsWorld* w = NeedWorld();
    if (w == nullptr)
        return;
    // An instance without a body is skipped without an error, so a draw event can call this for
    // any instance. Just a missing world is reported.
    CPhysicsObject* o = Body(self);
    // The inverse scale turns metres back into pixels for drawing: a scale of 0.1 gives a factor
    // of 10.
    if (o != nullptr && o->m_pBody != nullptr)
        o->DrawDebug(1.0f / w->m_Scale);
}

static void F_PhysicsTestOverlap(FUNCTION_ARGS)
{
    if (!Args(argc, 4))
        return;
    CPhysicsWorld* w = nullptr;
    if (BodyAndWorld(self, &w) == nullptr)
        return;
    float x = Arg_Float(args, 0) * w->m_Scale;
    float y = Arg_Float(args, 1) * w->m_Scale;
    // Converted from degrees to radians, so 90 becomes about 1.5708.
    float angle = Arg_Float(args, 2) * kPi / 180.0f;
    int32_t target = Arg_Round(args, 3);
    // Self is replaced by its id, so it takes the instance id path of ForTargets and its lookup.
    // Reading self->id is possible here because BodyAndWorld has already failed for a null self.
    if (target == -1)
        target = self->id;
    bool hit = false;
    ForTargets(self, target, kOverlapNotValid, [&](CInstance* inst) {
        // Returning !hit stops the walk at the first overlap. This also protects the result,
        // because a later miss would otherwise overwrite the hit.
        hit = w->TestOverlap(self, inst, x, y, angle);
        return !hit;
    });
    Result_Real(result, hit ? 1 : 0);
}

static void F_PhysicsRemoveFixture(FUNCTION_ARGS)
{
    if (!Args(argc, 2))
        return;
    CPhysicsWorld* w = World();
    if (w == nullptr)
        return Fail(kNoBindWorld);
    // The target comes first and the fixture id second, the reverse of the bind functions.
    int32_t id = Arg_Round(args, 1);
    // Stays -1 when no visited instance has a physics object. Otherwise it holds the outcome for
    // the last such instance, 1 if RemoveFixture succeeded and 0 if not, as every matching
    // instance is visited.
    double answer = -1;
    ForTargets(self, Arg_Round(args, 0), kNotValid, [&](CInstance* inst) {
        if (CPhysicsObject* o = Body(inst))
            answer = o->RemoveFixture(id) ? 1 : 0;
        return true;
    });
    Result_Real(result, answer);
}

// Argument 0 selects a fixture on the calling instance's own body, not a definition as in the
// physics_fixture functions. A missing body answers -1 after the error, so scripts still get a
// number.
#define FIXTURE_GETTER(name, method)              \
    static void name(FUNCTION_ARGS)               \
    {                                             \
        if (!Args(argc, 1))                       \
            return;                               \
        CPhysicsObject* o = NeedBody(self);       \
        if (o == nullptr)                         \
            return Result_Real(result, -1);       \
        Result_Real(result, o->method(Arg_Round(args, 0))); \
    }
FIXTURE_GETTER(F_PhysicsGetFriction, GetFriction)
FIXTURE_GETTER(F_PhysicsGetDensity, GetDensity)
FIXTURE_GETTER(F_PhysicsGetRestitution, GetRestitution)
#undef FIXTURE_GETTER

#define FIXTURE_BODY_SETTER(name, method)                           \
    static void name(FUNCTION_ARGS)                                 \
    {                                                               \
        if (!Args(argc, 2))                                         \
            return;                                                 \
        if (CPhysicsObject* o = NeedBody(self))                     \
            o->method(Arg_Round(args, 0), Arg_Float(args, 1));      \
    }
FIXTURE_BODY_SETTER(F_PhysicsSetFriction, SetFriction)
FIXTURE_BODY_SETTER(F_PhysicsSetDensity, SetDensity)
FIXTURE_BODY_SETTER(F_PhysicsSetRestitution, SetRestitution)
#undef FIXTURE_BODY_SETTER

// ---- joints ----
static void F_PhysicsJointDistanceCreate(FUNCTION_ARGS)
{
    // Set before the argument check, so a wrong count, a missing body or a missing world all give
    // -1. The other joint constructors start the same way.
    Result_Real(result, -1);
    if (!Args(argc, 7))
        return;
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_distance_create", self, other, args, &a, &b, &w))
        return;
    float s = w->m_Scale;
    // Arguments 2 to 5 are two anchor points in pixels, so all four are scaled. With a scale of
    // 0.1, an anchor at 200, 80 becomes 20, 8.
    Result_Real(result, w->CreateDistanceJoint(a, b, Arg_Float(args, 2) * s, Arg_Float(args, 3) * s,
                                               Arg_Float(args, 4) * s, Arg_Float(args, 5) * s, JointFlag(args, 6)));
}

static void F_PhysicsJointRevoluteCreate(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Args(argc, 11))
        return;
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_revolute_create", self, other, args, &a, &b, &w))
        return;
    float s = w->m_Scale;
    // Three kinds of value are mixed here: the anchor is scaled to metres, arguments 4 and 5 go
    // from degrees to radians, and arguments 7 and 8 pass unchanged. A limit of -45 degrees
    // becomes about -0.785.
    Result_Real(result, w->CreateRevoluteJoint(a, b, Arg_Float(args, 2) * s, Arg_Float(args, 3) * s,
                                               Arg_Float(args, 4) * kPi / 180.0f, Arg_Float(args, 5) * kPi / 180.0f,
                                               JointFlag(args, 6), Arg_Float(args, 7), Arg_Float(args, 8),
                                               JointFlag(args, 9), JointFlag(args, 10)));
}

static void F_PhysicsJointPrismaticCreate(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Args(argc, 13))
        return;
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_prismatic_create", self, other, args, &a, &b, &w))
        return;
    float s = w->m_Scale;
    // Arguments 4 and 5 are not scaled, while 6 and 7 are lengths and are. At scale 0.1, limits of
    // -50 and 50 pixels become -5 and 5 metres.
    Result_Real(result, w->CreatePrismaticJoint(a, b, Arg_Float(args, 2) * s, Arg_Float(args, 3) * s,
                                                Arg_Float(args, 4), Arg_Float(args, 5), Arg_Float(args, 6) * s,
                                                Arg_Float(args, 7) * s, JointFlag(args, 8), Arg_Float(args, 9),
                                                Arg_Float(args, 10), JointFlag(args, 11), JointFlag(args, 12)));
}

static void F_PhysicsJointPulleyCreate(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Args(argc, 14))
        return;
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_pulley_create", self, other, args, &a, &b, &w))
        return;
    float s = w->m_Scale;
    // Arguments 2 to 9 are four points and are scaled. Argument 10 passes unchanged, and the
    // lengths in 11 and 12 are scaled again, so keep the order in mind when editing this call.
    Result_Real(result,
                w->CreatePulleyJoint(a, b, Arg_Float(args, 2) * s, Arg_Float(args, 3) * s, Arg_Float(args, 4) * s,
                                     Arg_Float(args, 5) * s, Arg_Float(args, 6) * s, Arg_Float(args, 7) * s,
                                     Arg_Float(args, 8) * s, Arg_Float(args, 9) * s, Arg_Float(args, 10),
                                     Arg_Float(args, 11) * s, Arg_Float(args, 12) * s, JointFlag(args, 13)));
}

static void F_PhysicsJointGearCreate(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Args(argc, 5))
        return;
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_gear_create", self, other, args, &a, &b, &w))
        return;
    // Both joints are looked up before either is tested, so two bad ids give one error and not
    // two. They must exist already, which means that a gear joint is created after the joints it
    // connects.
    CPhysicsJoint* j1 = PhysicsJoint_Find(Arg_Round(args, 2));
    CPhysicsJoint* j2 = PhysicsJoint_Find(Arg_Round(args, 3));
    if (j1 == nullptr || j2 == nullptr)
        return Fail(kNoJoint);
    Result_Real(result, w->CreateGearJoint(a, b, j1, j2, Arg_Float(args, 4)));
}

static void F_PhysicsJointEnableMotor(FUNCTION_ARGS)
{
    if (!Args(argc, 2))
        return;
    if (CPhysicsJoint* j = NeedJoint(args, 0))
        PhysicsJoint_EnableMotor(j, JointFlag(args, 1));
}

static void F_PhysicsJointGetValue(FUNCTION_ARGS)
{
    if (!Args(argc, 2))
        return;
    // The value is returned as the physics layer gives it, with no conversion to pixels or degrees
    // here. The setter below likewise passes its number on unconverted.
    if (CPhysicsJoint* j = NeedJoint(args, 0))
        Result_Real(result, PhysicsJoint_GetValue(j, Arg_Round(args, 1)));
}

static void F_PhysicsJointSetValue(FUNCTION_ARGS)
{
    if (!Args(argc, 3))
        return;
    if (CPhysicsJoint* j = NeedJoint(args, 0))
        PhysicsJoint_SetValue(j, Arg_Round(args, 1), Arg_Float(args, 2));
}

static void F_PhysicsJointDelete(FUNCTION_ARGS)
{
    if (!Args(argc, 1))
        return;
    // Deletion goes through the current room's world, by id, so a missing world is the error
    // reported here. An id is not checked with NeedJoint first.
    if (CPhysicsWorld* w = NeedWorld())
        w->DestroyJoint(Arg_Round(args, 0));
}

void InitPhysicsFunctions()
{
    // Each count matches the number that the function itself passes to Args, so both must change
    // together when a signature changes. The names are what scripts call, while the C++ function
    // names can change freely.
    static const SFunctionEntry table[] = {
        {"physics_world_create", F_PhysicsWorldCreate, 1},
        {"physics_world_gravity", F_PhysicsWorldGravity, 2},
        {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
        {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
        {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
        {"physics_pause_enable", F_PhysicsPauseEnable, 1},
        {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
        {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
        {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
        {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
        {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
        {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
        {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
        {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
        {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
        {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
        {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
        {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
        {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
        {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
        {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
        {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
        {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
        {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
        {"physics_apply_force", F_PhysicsApplyForce, 4},
        {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
        {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
        {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
        {"physics_apply_torque", F_PhysicsApplyTorque, 1},
        {"physics_mass_properties", F_PhysicsMassProperties, 4},
        {"physics_draw_debug", F_PhysicsDrawDebug, 0},
        {"physics_test_overlap", F_PhysicsTestOverlap, 4},
        {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
        {"physics_get_friction", F_PhysicsGetFriction, 1},
        {"physics_get_density", F_PhysicsGetDensity, 1},
        {"physics_get_restitution", F_PhysicsGetRestitution, 1},
        {"physics_set_friction", F_PhysicsSetFriction, 2},
        {"physics_set_density", F_PhysicsSetDensity, 2},
        {"physics_set_restitution", F_PhysicsSetRestitution, 2},
        {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
        {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
        {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
        {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 14},
        {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
        {"physics_joint_delete", F_PhysicsJointDelete, 1},
    };
    Function_AddTable(table);
}
