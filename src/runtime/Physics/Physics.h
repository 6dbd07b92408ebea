// The room physics world: fixture definitions, the physics side of an
// instance (its body and fixtures), joints, the world's step with its contact
// stack and collision events, collision categories, debug drawing and the
// library's assertion handler. The library itself is behind box2d/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "runtime/Physics/box2d/Box2D_Adapter.h"

class CInstance;
class CPhysicsWorld;

// Degrees and radians convert through pi as a 32-bit float.
constexpr float PHYSICS_PI = 3.14159274f;

// ---- fixture definitions ----
class CPhysicsFixture
{
public:
    explicit CPhysicsFixture(int32_t id);

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetPolygonShape();
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    // Accepted only for a shape made by SetPolygonShape, up to 8 points.
    bool AddPoint(float x, float y);
    bool CheckConvex();
    // Sets the polygon from the collected points; false when it cannot be made.
    bool BuildPolygon(CInstance* instance);
    bool HasShape() const { return def.shape.kind != PHY_SHAPE_NONE; }

    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    bool kinematic = false;
    int32_t id = 0;
    PhyFixtureDef def;
    bool polygonPoints = false;  // the point list belongs to SetPolygonShape
    int32_t pointCount = 0;
    PhyVec points[8];
};

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);

// ---- the physics side of one instance ----
class CPhysicsObject
{
public:
    CPhysicsObject(CPhysicsWorld* world, PhyBody* body, CInstance* instance, int32_t categorySlot, float offsetX,
                   float offsetY);
    // Deletes the joints on the body and the body, in the world that owns it.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    int32_t AddFixture(PhyFixture* fixture);
    PhyFixture* FindFixture(int32_t id) const;
    bool RemoveFixture(int32_t id);

    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void ApplyImpulse(float x, float y, float ix, float iy);
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float ix, float iy);
    void ApplyTorque(float torque);
    void SetMassProperties(float mass, float centreX, float centreY, float inertia);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    double GetFriction(int32_t id) const;
    double GetDensity(int32_t id) const;
    double GetRestitution(int32_t id) const;
    void SetFriction(int32_t id, float v);
    void SetDensity(int32_t id, float v);
    void SetRestitution(int32_t id, float v);
    // Every coordinate multiplied by factor (1 / scale gives pixels).
    void DrawDebug(float factor);
    void DrawFixtures(float factor);
    void DrawJoints(float factor);

    CPhysicsWorld* m_pWorld;
    PhyBody* m_pBody;
    CInstance* m_pInstance;
    float m_OffsetX, m_OffsetY;
    float m_PrevX, m_PrevY;
    int32_t m_CategorySlot;
    int32_t m_FixtureCount = 0;
    std::map<int32_t, PhyFixture*> m_Fixtures;
    CPhysicsObject* m_pNext = nullptr;  // the world's objects
    CPhysicsObject* m_pPrev = nullptr;
};

// ---- joints ----
struct CPhysicsJoint
{
    PhyJoint* joint = nullptr;
    int32_t id = 0;
    CPhysicsWorld* world = nullptr;
};

CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const PhyJoint* joint);
// The library lets a joint go with a body the engine did not delete it
// through: its record goes as well.
void PhysicsJoint_Forget(PhyJoint* joint);
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
void PhysicsJoint_EnableMotor(CPhysicsJoint* record, bool enable);
void PhysicsJoint_SetValue(CPhysicsJoint* record, int32_t field, float value);
double PhysicsJoint_GetValue(CPhysicsJoint* record, int32_t field);

// ---- the world ----
struct SPhysicsManifold
{
    int32_t pointCount = 0;
    PhyVec normal;
    PhyVec points[2];
};

struct SPhysicsContact
{
    int32_t manifoldCount = 0;
    PhyFixture* a = nullptr;
    PhyFixture* b = nullptr;
    SPhysicsManifold manifolds[8];
};

// One touching pair of fixtures per entry; a pair's entry is found by hash.
class PhysicsContactStack
{
public:
    void Push(const PhyContact& contact);
    bool Pop(SPhysicsContact* out);
    void Clear();
    int32_t Count() const { return m_Count; }
    SPhysicsContact* Entries() { return m_Entries.data(); }

private:
    void AddManifold(SPhysicsContact& entry, const PhyContact& contact);
    int32_t* Slot(PhyFixture* a, PhyFixture* b);
    void Rehash(size_t capacity);

    std::vector<SPhysicsContact> m_Entries;
    int32_t m_Count = 0;
    int32_t m_Capacity = 10;
    std::vector<int32_t> m_Table;  // entry index + 1, 0 for an empty slot
};

struct SCollisionCategory
{
    int32_t object = -1;  // -1: free
    uint32_t category = 0;
    uint32_t mask = 0;
};

class CPhysicsWorld
{
public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // The running room's world made from the room definition's.
    explicit CPhysicsWorld(const CPhysicsWorld* other);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void SetGravity(float x, float y);
    void Step(int32_t roomSpeed, bool stepPaths);
    void StepPaths();
    void StorePreviousPositions();
    void SyncInstancesFromBodies();
    void DispatchCollisions();
    void PushContact(const PhyContact& contact) { m_Contacts.Push(contact); }

    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    int32_t GetCollisionCategory(int32_t objectIndex);
    int32_t GetCollisionMask(int32_t objectIndex);
    int32_t FindCategoryOwner(int32_t objectIndex, int32_t partnerCount) const;
    void UpdateCollisionFilters();

    void ForgetBody(const PhyFixture* fixture);
    void DestroyBody(CPhysicsObject* object);
    // Every physics object of this world goes (its instance loses it).
    void DestroyInstanceBodies();
    void DestroyAllJoints();
    bool DestroyJoint(int32_t id);

    int32_t AddFixtureToInstance(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY);
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                bool collideConnected);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor,
                                bool collideConnected);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool enableLimit, float maxMotorForce, float motorSpeed,
                                 bool enableMotor, bool collideConnected);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby,
                              float lax, float lay, float lbx, float lby, float ratio, float maxLengthA,
                              float maxLengthB, bool collideConnected);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                            float ratio);

    void DrawDebug(int32_t flags);
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle);
    static void RotatePoint(float angle, PhyVec point, PhyVec* out);

    // The world's physics objects (an intrusive list).
    void Adopt(CPhysicsObject* object);
    void Release(CPhysicsObject* object);

    PhysicsContactStack m_Contacts;
    const SPhysicsContact* m_pCurrentContact = nullptr;
    PhyWorld* m_pWorld = nullptr;
    int32_t m_UpdateSpeed = 30;
    int32_t m_Iterations = 10;
    float m_Scale = 0.1f;
    bool m_Paused = false;
    SCollisionCategory m_Categories[32];
    CPhysicsObject* m_pObjects = nullptr;

private:
    void InitListenerAndCategories(PhyVec gravity);
    PhyJoint* Created(PhyJoint* joint, CPhysicsObject* a, CPhysicsObject* b);
    int32_t Record(PhyJoint* joint);
    bool Partners(int32_t objectIndex, std::vector<int32_t>* out) const;
    SPhysicsContact m_Popped;
};

// ---- rooms and instances ----
// The body of an instance of a physics object: what it had goes first.
void Physics_RebuildInstanceBody(CPhysicsWorld* world, CInstance* instance);
void Physics_CreateInstanceBody(CPhysicsWorld* world, CInstance* instance);
// An instance that goes takes its physics object along.
void Physics_ReleaseInstance(CInstance* instance);

// ---- the library's assertions ----
void Physics_DefaultAssertHandler(const wchar_t* condition, const char* message);
void Physics_AssertHandler(const wchar_t* condition, const char* message);
// Debug mode: failed conditions become non-fatal runtime errors.
void Physics_InstallAssertHandler();
// Back to ignoring them (start of a run).
void Physics_ResetAssertHandler();

// Static-table steps "physics joint hash" and "physics fixture hash" (the
// tables themselves are made on first use).
void Physics_JointTable_Release();
void Physics_FixtureTable_Release();
