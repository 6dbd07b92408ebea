// The physics library in the shape the engine was written against: 32
// collision categories with 32-bit bits per fixture, edges and boxes as
// polygon kinds, distance joints with a frequency and damping ratio, pulley
// joints with maximum lengths. Only Box2D_Adapter.cpp includes the library.
//
// The library aborts on a failed assertion, so every precondition a script
// can reach is checked here first: a refused call reports the condition to
// the assertion handler and changes nothing.
#pragma once
#include <cstdint>

class CPhysicsWorld;
struct PhyWorld;
struct PhyBody;
struct PhyFixture;
struct PhyJoint;

struct PhyVec
{
    float x = 0.0f, y = 0.0f;
};

struct PhyColour
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

enum EPhyBodyType : int32_t
{
    PHY_BODY_STATIC = 0,
    PHY_BODY_KINEMATIC = 1,
    PHY_BODY_DYNAMIC = 2,
};

// The engine's joint kinds; 0 stands for one it does not know.
enum EPhyJointType : int32_t
{
    PHY_JOINT_UNKNOWN = 0,
    PHY_JOINT_REVOLUTE = 1,
    PHY_JOINT_PRISMATIC = 2,
    PHY_JOINT_DISTANCE = 3,
    PHY_JOINT_PULLEY = 4,
    PHY_JOINT_GEAR = 6,
};

// ---- assertions ----
// condition: the failed condition; message: the library's extra text ("").
using PhyAssertProc = void (*)(const wchar_t* condition, const char* message);
void Phy_SetAssertHandler(PhyAssertProc proc);
// Reports a failed precondition to the handler; always false.
bool Phy_Refuse(const wchar_t* condition);

// ---- shapes ----
enum EPhyShapeKind : int32_t
{
    PHY_SHAPE_NONE = -1,
    PHY_SHAPE_CIRCLE = 0,   // radius at (0, 0)
    PHY_SHAPE_POLYGON = 1,  // count points, or a box of half sizes when box is set
};

struct PhyShape
{
    EPhyShapeKind kind = PHY_SHAPE_NONE;
    float radius = 0.0f;
    bool box = false;
    float halfWidth = 0.0f, halfHeight = 0.0f;
    int32_t count = 0;  // 2 is an edge
    PhyVec points[8];
};

struct PhyFilter
{
    uint32_t category = 1;
    uint32_t mask = 0xFFFFFFFFu;
    int16_t group = 0;
};

struct PhyFixtureDef
{
    PhyShape shape;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool sensor = false;
    PhyFilter filter;
};

// What debug drawing and the per-body drawing read of a fixture's shape:
// a circle (centre, radius) or the polygon's vertices (2 for an edge).
struct PhyShapeInfo
{
    EPhyShapeKind kind = PHY_SHAPE_NONE;
    PhyVec centre;
    float radius = 0.0f;
    int32_t count = 0;
    PhyVec points[8];
};

// ---- worlds ----
// One contact the world reports: the two fixtures, and the world manifold
// of the contact (normal, up to two points, metres).
struct PhyContact
{
    PhyFixture* a = nullptr;
    PhyFixture* b = nullptr;
    int32_t pointCount = 0;
    PhyVec normal;
    PhyVec points[2];
};

// The drawing the world's debug output goes through, in metres.
class IPhyDraw
{
public:
    virtual ~IPhyDraw() = default;
    virtual void DrawPolygon(const PhyVec* vertices, int32_t count, PhyColour colour) = 0;
    virtual void DrawSolidPolygon(const PhyVec* vertices, int32_t count, PhyColour colour) = 0;
    virtual void DrawCircle(PhyVec centre, float radius, PhyColour colour) = 0;
    virtual void DrawSolidCircle(PhyVec centre, float radius, PhyVec axis, PhyColour colour) = 0;
    virtual void DrawSegment(PhyVec p1, PhyVec p2, PhyColour colour) = 0;
    virtual void DrawTransform(PhyVec position, PhyVec xAxis, PhyVec yAxis) = 0;
    virtual void DrawPoint(PhyVec p, float size, PhyColour colour) = 0;
};

// The engine's debug flags (1 shapes, 2 joints, 4 centres of mass, 8
// bounding boxes, 64 pairs; 16 and 32 draw nothing).
constexpr uint32_t PHY_DRAW_SHAPES = 1, PHY_DRAW_JOINTS = 2, PHY_DRAW_COMS = 4, PHY_DRAW_AABB = 8,
                   PHY_DRAW_OBB = 16, PHY_DRAW_CORE_SHAPES = 32, PHY_DRAW_PAIRS = 64;

// The world of the room's physics world (owner): the begin of a touch that
// involves a sensor, and every solved contact, go to its contact stack
// (CPhysicsWorld::PushContact); a joint the library destroys with one of its
// bodies takes its record along (PhysicsJoint_Forget).
PhyWorld* PhyWorld_Create(PhyVec gravity, CPhysicsWorld* owner);
void PhyWorld_Destroy(PhyWorld* world);
bool PhyWorld_SetGravity(PhyWorld* world, PhyVec gravity);
PhyVec PhyWorld_GetGravity(const PhyWorld* world);
void PhyWorld_Step(PhyWorld* world, float seconds, int32_t velocityIterations, int32_t positionIterations);
void PhyWorld_ClearForces(PhyWorld* world);
PhyBody* PhyWorld_FirstBody(PhyWorld* world);
PhyBody* PhyBody_Next(PhyBody* body);
PhyJoint* PhyWorld_FirstJoint(PhyWorld* world);
PhyJoint* PhyJoint_Next(PhyJoint* joint);
int32_t PhyWorld_BodyCount(const PhyWorld* world);
int32_t PhyWorld_ContactCount(const PhyWorld* world);
void PhyWorld_DebugDraw(PhyWorld* world, IPhyDraw* draw, uint32_t engineFlags);

// ---- bodies ----
struct PhyBodyDef
{
    EPhyBodyType type = PHY_BODY_STATIC;
    PhyVec position;
    float angle = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    void* user = nullptr;
};

// Null after a refused definition (non-finite position or angle, negative damping).
PhyBody* PhyBody_Create(PhyWorld* world, const PhyBodyDef& def);
void PhyBody_Destroy(PhyWorld* world, PhyBody* body);
void* PhyBody_GetUser(const PhyBody* body);

PhyVec PhyBody_GetPosition(const PhyBody* body);
float PhyBody_GetAngle(const PhyBody* body);
bool PhyBody_SetTransform(PhyBody* body, PhyVec position, float angle);
PhyVec PhyBody_GetLinearVelocity(const PhyBody* body);
bool PhyBody_SetLinearVelocity(PhyBody* body, PhyVec velocity);
float PhyBody_GetAngularVelocity(const PhyBody* body);
bool PhyBody_SetAngularVelocity(PhyBody* body, float omega);
float PhyBody_GetLinearDamping(const PhyBody* body);
bool PhyBody_SetLinearDamping(PhyBody* body, float damping);
float PhyBody_GetAngularDamping(const PhyBody* body);
bool PhyBody_SetAngularDamping(PhyBody* body, float damping);
bool PhyBody_IsBullet(const PhyBody* body);
void PhyBody_SetBullet(PhyBody* body, bool on);
bool PhyBody_IsFixedRotation(const PhyBody* body);
void PhyBody_SetFixedRotation(PhyBody* body, bool on);  // resets the mass data
bool PhyBody_IsActive(const PhyBody* body);
void PhyBody_SetActive(PhyBody* body, bool on);
bool PhyBody_IsAwake(const PhyBody* body);
void PhyBody_SetAwake(PhyBody* body, bool on);
EPhyBodyType PhyBody_GetType(const PhyBody* body);
void PhyBody_SetType(PhyBody* body, EPhyBodyType type);
float PhyBody_GetMass(const PhyBody* body);
float PhyBody_GetInvMass(const PhyBody* body);
float PhyBody_GetInertiaAtCentre(const PhyBody* body);  // about the centre of mass
float PhyBody_GetInvInertia(const PhyBody* body);
PhyVec PhyBody_GetLocalCentre(const PhyBody* body);
PhyVec PhyBody_GetWorldCentre(const PhyBody* body);
PhyVec PhyBody_GetWorldPoint(const PhyBody* body, PhyVec local);
PhyVec PhyBody_GetWorldVector(const PhyBody* body, PhyVec local);
// inertia about the body origin; refused when not finite, or when above 0
// but not above mass x |centre|^2.
bool PhyBody_SetMassData(PhyBody* body, float mass, PhyVec centre, float inertia);
void PhyBody_ResetMassData(PhyBody* body);
// Adds to the body's accumulated force and torque (dynamic bodies; wakes).
bool PhyBody_ApplyForce(PhyBody* body, PhyVec force, PhyVec point);
bool PhyBody_ApplyImpulse(PhyBody* body, PhyVec impulse, PhyVec point);
bool PhyBody_ApplyTorque(PhyBody* body, float torque);
PhyFixture* PhyBody_FirstFixture(PhyBody* body);
PhyFixture* PhyFixture_Next(PhyFixture* fixture);
// The joints attached to the body, at most max of them; returns the count.
int32_t PhyBody_Joints(PhyBody* body, PhyJoint** out, int32_t max);

// ---- fixtures ----
// Null after a refused shape or material.
PhyFixture* PhyFixture_Create(PhyBody* body, const PhyFixtureDef& def);
void PhyFixture_Destroy(PhyBody* body, PhyFixture* fixture);
PhyBody* PhyFixture_GetBody(const PhyFixture* fixture);
bool PhyFixture_IsSensor(const PhyFixture* fixture);
float PhyFixture_GetFriction(const PhyFixture* fixture);
void PhyFixture_SetFriction(PhyFixture* fixture, float v);
float PhyFixture_GetRestitution(const PhyFixture* fixture);
void PhyFixture_SetRestitution(PhyFixture* fixture, float v);
float PhyFixture_GetDensity(const PhyFixture* fixture);
bool PhyFixture_SetDensity(PhyFixture* fixture, float v);  // the body's mass is not recomputed
PhyFilter PhyFixture_GetFilter(const PhyFixture* fixture);
// New bits take effect for contacts that already exist as well.
void PhyFixture_SetFilter(PhyFixture* fixture, const PhyFilter& filter);
PhyShapeInfo PhyFixture_GetShape(const PhyFixture* fixture);
// Whether the shapes of two fixtures overlap with their bodies at the transforms given.
bool PhyFixture_TestOverlap(const PhyFixture* a, PhyVec positionA, float angleA, const PhyFixture* b,
                            PhyVec positionB, float angleB);

// Checks a shape as the library would take it (points welded and wrapped).
bool PhyShape_Check(const PhyShape& shape);

// ---- joints ----
struct PhyDistanceJointDef
{
    PhyVec anchorA, anchorB;  // world
    bool collideConnected = false;
};
struct PhyRevoluteJointDef
{
    PhyVec anchor;  // world
    float lowerAngle = 0.0f, upperAngle = 0.0f;
    bool enableLimit = false;
    float maxMotorTorque = 0.0f, motorSpeed = 0.0f;
    bool enableMotor = false;
    bool collideConnected = false;
};
struct PhyPrismaticJointDef
{
    PhyVec anchor, axis;  // world
    float lowerTranslation = 0.0f, upperTranslation = 0.0f;
    bool enableLimit = false;
    float maxMotorForce = 0.0f, motorSpeed = 0.0f;
    bool enableMotor = false;
    bool collideConnected = false;
};
struct PhyPulleyJointDef
{
    PhyVec groundA, groundB, anchorA, anchorB;  // world
    float ratio = 1.0f;
    float maxLengthA = 0.0f, maxLengthB = 0.0f;
    bool collideConnected = false;
};

// Null after a refused definition (the same body twice, bad values).
PhyJoint* PhyJoint_CreateDistance(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyDistanceJointDef& def);
PhyJoint* PhyJoint_CreateRevolute(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyRevoluteJointDef& def);
PhyJoint* PhyJoint_CreatePrismatic(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyPrismaticJointDef& def);
PhyJoint* PhyJoint_CreatePulley(PhyWorld* world, PhyBody* a, PhyBody* b, const PhyPulleyJointDef& def);
PhyJoint* PhyJoint_CreateGear(PhyWorld* world, PhyBody* a, PhyBody* b, PhyJoint* joint1, PhyJoint* joint2,
                              float ratio);
void PhyJoint_Destroy(PhyWorld* world, PhyJoint* joint);
void* PhyJoint_GetUser(const PhyJoint* joint);
void PhyJoint_SetUser(PhyJoint* joint, void* user);
EPhyJointType PhyJoint_GetType(const PhyJoint* joint);
PhyBody* PhyJoint_GetBodyA(const PhyJoint* joint);
PhyBody* PhyJoint_GetBodyB(const PhyJoint* joint);
PhyVec PhyJoint_GetAnchorA(const PhyJoint* joint);
PhyVec PhyJoint_GetAnchorB(const PhyJoint* joint);
PhyVec PhyJoint_GetReactionForce(const PhyJoint* joint, float invDt);
float PhyJoint_GetReactionTorque(const PhyJoint* joint, float invDt);
// The two joints a gear joint is built on (null for other kinds).
PhyJoint* PhyJoint_GearJoint1(const PhyJoint* joint);
PhyJoint* PhyJoint_GearJoint2(const PhyJoint* joint);

// Motors of revolute and prismatic joints; false for other kinds.
bool PhyJoint_EnableMotor(PhyJoint* joint, bool on);
float PhyJoint_GetMotorSpeed(const PhyJoint* joint);
void PhyJoint_SetMotorSpeed(PhyJoint* joint, float speed);
// The motor's torque or force as the older library gave it: the impulse of
// the last step, not divided by its time.
float PhyJoint_GetMotorTorque(const PhyJoint* joint);
float PhyJoint_GetMotorForce(const PhyJoint* joint);
void PhyJoint_SetMaxMotorTorque(PhyJoint* joint, float torque);
void PhyJoint_SetMaxMotorForce(PhyJoint* joint, float force);
// Revolute.
float PhyJoint_GetAngle(const PhyJoint* joint);
float PhyJoint_GetLowerLimit(const PhyJoint* joint);
float PhyJoint_GetUpperLimit(const PhyJoint* joint);
bool PhyJoint_SetLimits(PhyJoint* joint, float lower, float upper);
bool PhyJoint_IsLimitEnabled(const PhyJoint* joint);
void PhyJoint_EnableLimit(PhyJoint* joint, bool on);
// Prismatic.
float PhyJoint_GetTranslation(const PhyJoint* joint);
float PhyJoint_GetSpeed(const PhyJoint* joint);
// Distance: a frequency of 0 is a rod; above 0 a spring.
float PhyJoint_GetLength(const PhyJoint* joint);
bool PhyJoint_SetLength(PhyJoint* joint, float length);
float PhyJoint_GetFrequency(const PhyJoint* joint);
bool PhyJoint_SetFrequency(PhyJoint* joint, float hertz);
float PhyJoint_GetDampingRatio(const PhyJoint* joint);
bool PhyJoint_SetDampingRatio(PhyJoint* joint, float ratio);
// Pulley: the current lengths of both sides, and the fixed anchors.
float PhyJoint_GetPulleyLengthA(const PhyJoint* joint);
float PhyJoint_GetPulleyLengthB(const PhyJoint* joint);
PhyVec PhyJoint_GetGroundAnchorA(const PhyJoint* joint);
PhyVec PhyJoint_GetGroundAnchorB(const PhyJoint* joint);
