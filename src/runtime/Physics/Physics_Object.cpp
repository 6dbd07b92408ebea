// The physics side of one instance: its body, its fixtures by per-object id,
// forces, velocities and fixture materials.
#include "runtime/Instance/CInstance.h"
#include "runtime/Physics/Physics.h"

// Takes over a body that already exists and joins the world's object list. It does not set the
// instance's physics_object; whoever creates the object does that.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, PhyBody* body, CInstance* instance, int32_t categorySlot,
                               float offsetX, float offsetY)
    : m_pWorld(world), m_pBody(body), m_pInstance(instance), m_OffsetX(offsetX), m_OffsetY(offsetY),
      m_CategorySlot(categorySlot)
{
    // Starts the previous position at the current one, so it holds a real value before the first
    // step.
    PhyVec p = PhyBody_GetPosition(body);
    m_PrevX = p.x;
    m_PrevY = p.y;
    world->Adopt(this);
}

// Order matters: joints go while the body still exists, then the body, and last the link in the
// world's list. The instance's physics_object is not cleared here, so callers that delete the
// object clear it themselves.
CPhysicsObject::~CPhysicsObject()
{
    if (m_pWorld != nullptr && m_pBody != nullptr)
    {
        // Joints on the body go through the engine's delete, so gear joints
        // built on them go first.
        PhyJoint* joints[64];
        for (;;)
        {
            // Asked again after each deletion, since removing one joint can take its gears along
            // and leave stale pointers in the array.
            int32_t n = PhyBody_Joints(m_pBody, joints, 64);
            if (n == 0)
                break;
            bool any = false;
            for (int32_t i = 0; i < n && i < 64; ++i)
                if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(joints[i]))
                {
                    m_pWorld->DestroyJoint(record->id);
                    any = true;
                    break;  // the list changed
                }
            if (!any)
                break;  // the rest have no record: they go with the body
        }
        m_pWorld->DestroyBody(this);
    }
    m_Fixtures.clear();
    if (m_pWorld != nullptr)
        m_pWorld->Release(this);
}

// Ids count upwards for this object alone, and RemoveFixture does not lower the counter, so a
// removed id is not handed out again.
int32_t CPhysicsObject::AddFixture(PhyFixture* fixture)
{
    int32_t id = m_FixtureCount++;
    m_Fixtures[id] = fixture;
    return id;
}

PhyFixture* CPhysicsObject::FindFixture(int32_t id) const
{
    auto it = m_Fixtures.find(id);
    return it == m_Fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int32_t id)
{
    auto it = m_Fixtures.find(id);
    if (it == m_Fixtures.end() || m_pBody == nullptr)
        return false;
    // Must come before the fixture is destroyed: waiting contacts still point at it, and
    // ForgetBody blanks those pointers.
    m_pWorld->ForgetBody(it->second);
    PhyFixture_Destroy(m_pBody, it->second);
    m_Fixtures.erase(it);
    return true;
}

// Takes the body's own units, with no scaling by m_Scale, and keeps the angle. The body is woken
// only if the library accepts the transform.
void CPhysicsObject::SetPosition(float x, float y)
{
    if (PhyBody_SetTransform(m_pBody, PhyVec{x, y}, PhyBody_GetAngle(m_pBody)))
        PhyBody_SetAwake(m_pBody, true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    if (PhyBody_SetTransform(m_pBody, PhyBody_GetPosition(m_pBody), degrees * PHYSICS_PI / 180.0f))
        PhyBody_SetAwake(m_pBody, true);
}

// Only dynamic bodies respond. The parameters run point first, while the library wants the impulse
// first, hence the swap.
void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy)
{
    if (PhyBody_GetType(m_pBody) == PHY_BODY_DYNAMIC)
        PhyBody_ApplyImpulse(m_pBody, PhyVec{ix, iy}, PhyVec{x, y});
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy)
{
    if (PhyBody_GetType(m_pBody) == PHY_BODY_DYNAMIC)
        PhyBody_ApplyForce(m_pBody, PhyVec{fx, fy}, PhyVec{x, y});
}

// The point is both turned and moved into world space, but the force is a direction and is only
// turned. Going through ApplyForce keeps the dynamic-body test in one place.
void CPhysicsObject::ApplyLocalForce(float x, float y, float fx, float fy)
{
    PhyVec p = PhyBody_GetWorldPoint(m_pBody, PhyVec{x, y});
    PhyVec f = PhyBody_GetWorldVector(m_pBody, PhyVec{fx, fy});
    ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float ix, float iy)
{
    PhyVec p = PhyBody_GetWorldPoint(m_pBody, PhyVec{x, y});
    PhyVec i = PhyBody_GetWorldVector(m_pBody, PhyVec{ix, iy});
    ApplyImpulse(p.x, p.y, i.x, i.y);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (PhyBody_GetType(m_pBody) == PHY_BODY_DYNAMIC)
        PhyBody_ApplyTorque(m_pBody, torque);
}

void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia)
{
    PhyBody_SetMassData(m_pBody, mass, PhyVec{centreX, centreY}, inertia);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    bool moving = vx != 0.0f || vy != 0.0f;
    // A static body cannot move, so a non-zero velocity makes it kinematic first. A zero velocity
    // leaves it static and sets nothing. The type is read again below because it may just have
    // changed.
    if (moving && PhyBody_GetType(m_pBody) == PHY_BODY_STATIC)
        PhyBody_SetType(m_pBody, PHY_BODY_KINEMATIC);
    if (PhyBody_GetType(m_pBody) != PHY_BODY_STATIC)
    {
        if (moving)
            PhyBody_SetAwake(m_pBody, true);
        PhyBody_SetLinearVelocity(m_pBody, PhyVec{vx, vy});
    }
    PhyBody_SetAwake(m_pBody, true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    // Unlike SetLinearVelocity, this does not change a static body's type; the spin is dropped.
    if (PhyBody_GetType(m_pBody) != PHY_BODY_STATIC)
    {
        float omega = degreesPerSecond * PHYSICS_PI / 180.0f;
        if (omega != 0.0f)
            PhyBody_SetAwake(m_pBody, true);
        PhyBody_SetAngularVelocity(m_pBody, omega);
    }
    PhyBody_SetAwake(m_pBody, true);
}

// An unknown id reads as 0, which looks the same as a fixture whose value is 0. The setters ignore
// unknown ids.
double CPhysicsObject::GetFriction(int32_t id) const
{
    PhyFixture* f = FindFixture(id);
    return f ? PhyFixture_GetFriction(f) : 0.0;
}

double CPhysicsObject::GetDensity(int32_t id) const
{
    PhyFixture* f = FindFixture(id);
    return f ? PhyFixture_GetDensity(f) : 0.0;
}

double CPhysicsObject::GetRestitution(int32_t id) const
{
    PhyFixture* f = FindFixture(id);
    return f ? PhyFixture_GetRestitution(f) : 0.0;
}

void CPhysicsObject::SetFriction(int32_t id, float v)
{
    if (PhyFixture* f = FindFixture(id))
        PhyFixture_SetFriction(f, v);
}

void CPhysicsObject::SetDensity(int32_t id, float v)
{
    if (PhyFixture* f = FindFixture(id))
        if (PhyFixture_SetDensity(f, v))
            PhyBody_ResetMassData(m_pBody);
}

void CPhysicsObject::SetRestitution(int32_t id, float v)
{
    if (PhyFixture* f = FindFixture(id))
        PhyFixture_SetRestitution(f, v);
}
