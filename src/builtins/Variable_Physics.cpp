// The phy_* instance variables: the body of the instance's physics object,
// in pixels (positions and velocities over the running world's scale),
// pixels per step (over the room speed) and degrees.
#include <cmath>

#include "builtins/Variable_BuiltIn.h"
#include "builtins/Variable_Physics.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Lets scripts read and change the physics body of an instance, converting between its units and
// theirs. An accessor first finds the physics object with Body and, where it needs the scale, the
// current room's world with World, and returns false if either is absent. Getters then query the
// body and convert; setters for position, velocity and rotation go through the physics object,
// while damping and the flags are set on the body itself. The collision getters share
// CollisionValue, which asks the world.
CPhysicsObject* Body(CInstance* self)
{
    CPhysicsObject* o = self ? self->physics_object : nullptr;
    // An object without a body counts as absent, so the callers may use o->m_pBody without another
    // check.
    return (o && o->m_pBody) ? o : nullptr;
}
CPhysicsWorld* World()
{
    CRoom* room = g_RunState.currentRoom;
    return room ? room->m_pPhysicsWorld : nullptr;
}
float RoomSpeed()
{
    // The 0 for a missing room does not reach the callers here, because NEED_SCALE has already
    // failed: World needs the same room.
    CRoom* room = g_RunState.currentRoom;
    return room ? static_cast<float>(room->m_Speed) : 0.0f;
}
float ToDegrees(float radians)
{
    return radians * 180.0f / PHYSICS_PI;
}
}  // namespace

// Each body first finds the body (o) and, where it converts units, the scale (s).
#define NEED_BODY                   \
    CPhysicsObject* o = Body(self); \
    if (!o)                         \
    return false
// Expands to several statements that declare o, w and s and may return, so it goes once at the
// start of a function body, with none of those names in use.
#define NEED_SCALE                  \
    NEED_BODY;                      \
    CPhysicsWorld* w = World();     \
    if (!w)                         \
        return false;               \
    float s = w->m_Scale

bool GV_PhyRotation(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, ToDegrees(PhyBody_GetAngle(o->m_pBody)));
}
bool SV_PhyRotation(SV_PHY_ARGS)
{
    NEED_BODY;
    o->SetRotation(In_Float(value));
    return true;
}
bool GV_PhyPositionX(GV_PHY_ARGS)
{
    NEED_SCALE;
    // The scale is world units per pixel, so reading divides and writing multiplies: with 0.1, a
    // body at 5 reads as 50.
    return Out_Real(out, PhyBody_GetPosition(o->m_pBody).x / s);
}
bool SV_PhyPositionX(SV_PHY_ARGS)
{
    NEED_SCALE;
    // SetPosition takes both axes in world units. The y comes straight from the body and is in
    // that unit already, so only the new x is multiplied.
    o->SetPosition(In_Float(value) * s, PhyBody_GetPosition(o->m_pBody).y);
    return true;
}
bool GV_PhyPositionY(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, PhyBody_GetPosition(o->m_pBody).y / s);
}
bool SV_PhyPositionY(SV_PHY_ARGS)
{
    NEED_SCALE;
    o->SetPosition(PhyBody_GetPosition(o->m_pBody).x, In_Float(value) * s);
    return true;
}
bool GV_PhyAngularVelocity(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, ToDegrees(PhyBody_GetAngularVelocity(o->m_pBody)));
}
bool SV_PhyAngularVelocity(SV_PHY_ARGS)
{
    NEED_BODY;
    o->SetAngularVelocity(In_Float(value));
    return true;
}
bool GV_PhyLinearVelocityX(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, PhyBody_GetLinearVelocity(o->m_pBody).x / s);
}
bool SV_PhyLinearVelocityX(SV_PHY_ARGS)
{
    NEED_SCALE;
    o->SetLinearVelocity(In_Float(value) * s, PhyBody_GetLinearVelocity(o->m_pBody).y);
    return true;
}
bool GV_PhyLinearVelocityY(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, PhyBody_GetLinearVelocity(o->m_pBody).y / s);
}
bool SV_PhyLinearVelocityY(SV_PHY_ARGS)
{
    NEED_SCALE;
    o->SetLinearVelocity(PhyBody_GetLinearVelocity(o->m_pBody).x, In_Float(value) * s);
    return true;
}
bool GV_PhySpeedX(GV_PHY_ARGS)
{
    NEED_SCALE;
    // Dividing by the scale gives pixels per second, and by the room speed pixels per step: a
    // velocity of 6 at scale 0.1 and room speed 30 becomes 60, then 2.
    return Out_Real(out, PhyBody_GetLinearVelocity(o->m_pBody).x / s / RoomSpeed());
}
bool SV_PhySpeedX(SV_PHY_ARGS)
{
    NEED_SCALE;
    // Undoes the getter's two divisions: 2 * 0.1 * 30 gives 6 again. The y velocity is passed back
    // unconverted.
    o->SetLinearVelocity(In_Float(value) * s * RoomSpeed(), PhyBody_GetLinearVelocity(o->m_pBody).y);
    return true;
}
bool GV_PhySpeedY(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, PhyBody_GetLinearVelocity(o->m_pBody).y / s / RoomSpeed());
}
bool SV_PhySpeedY(SV_PHY_ARGS)
{
    NEED_SCALE;
    o->SetLinearVelocity(PhyBody_GetLinearVelocity(o->m_pBody).x, In_Float(value) * s * RoomSpeed());
    return true;
}
bool GV_PhyAngularDamping(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_GetAngularDamping(o->m_pBody));
}
bool SV_PhyAngularDamping(SV_PHY_ARGS)
{
    NEED_BODY;
    PhyBody_SetAngularDamping(o->m_pBody, In_Float(value));
    return true;
}
bool GV_PhyLinearDamping(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_GetLinearDamping(o->m_pBody));
}
bool SV_PhyLinearDamping(SV_PHY_ARGS)
{
    NEED_BODY;
    PhyBody_SetLinearDamping(o->m_pBody, In_Float(value));
    return true;
}
bool GV_PhyBullet(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_IsBullet(o->m_pBody) ? 1 : 0);
}
bool SV_PhyBullet(SV_PHY_ARGS)
{
    NEED_BODY;
    PhyBody_SetBullet(o->m_pBody, In_RuleC(value));
    return true;
}
bool GV_PhyFixedRotation(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_IsFixedRotation(o->m_pBody) ? 1 : 0);
}
bool SV_PhyFixedRotation(SV_PHY_ARGS)
{
    NEED_BODY;
    PhyBody_SetFixedRotation(o->m_pBody, In_RuleC(value));
    return true;
}
bool GV_PhyActive(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_IsActive(o->m_pBody) ? 1 : 0);
}
bool SV_PhyActive(SV_PHY_ARGS)
{
    NEED_BODY;
    PhyBody_SetActive(o->m_pBody, In_RuleC(value));
    return true;
}
bool GV_PhyMass(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_GetMass(o->m_pBody));
}
bool GV_PhyInertia(GV_PHY_ARGS)
{
    NEED_BODY;
    PhyVec c = PhyBody_GetLocalCentre(o->m_pBody);
    // Moves the inertia from the centre of mass to the body's origin by the parallel axis theorem,
    // adding mass times squared distance. With 2 at the centre, mass 3 and a centre at (1, 2) it
    // is 2 + 3 * 5 = 17. No scale is applied, so the result stays in physics units.
    float i = PhyBody_GetInertiaAtCentre(o->m_pBody) + PhyBody_GetMass(o->m_pBody) * (c.x * c.x + c.y * c.y);
    return Out_Real(out, i);
}
bool GV_PhyComX(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, PhyBody_GetWorldCentre(o->m_pBody).x / s);
}
bool GV_PhyComY(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, PhyBody_GetWorldCentre(o->m_pBody).y / s);
}
bool GV_PhySpeed(GV_PHY_ARGS)
{
    NEED_SCALE;
    PhyVec v = PhyBody_GetLinearVelocity(o->m_pBody);
    // Both axes are converted as for phy_speed_x and phy_speed_y, so the result is the length of
    // that pair: 3 and 4 give 5.
    float sx = v.x / s / RoomSpeed();
    float sy = v.y / s / RoomSpeed();
    return Out_Real(out, std::sqrt(sx * sx + sy * sy));
}
bool GV_PhyDynamic(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_GetType(o->m_pBody) == PHY_BODY_DYNAMIC ? 1 : 0);
}
bool GV_PhyKinematic(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_GetType(o->m_pBody) == PHY_BODY_KINEMATIC ? 1 : 0);
}
bool GV_PhySleeping(GV_PHY_ARGS)
{
    NEED_BODY;
    return Out_Real(out, PhyBody_IsAwake(o->m_pBody) ? 0 : 1);
}
bool GV_PhyPositionXPrevious(GV_PHY_ARGS)
{
    NEED_SCALE;
    // The previous position is kept on the physics object, not on the body, and needs the same
    // division as the current one.
    return Out_Real(out, o->m_PrevX / s);
}
bool GV_PhyPositionYPrevious(GV_PHY_ARGS)
{
    NEED_SCALE;
    return Out_Real(out, o->m_PrevY / s);
}
bool GV_PhyCollisionPoints(GV_PHY_ARGS)
{
    NEED_BODY;
    // The world is fetched by hand because a count is no length and needs no scale.
    CPhysicsWorld* w = World();
    if (!w)
        return false;
    (void)o;
    return Out_Real(out, w->GetCollisionPointCount(self));
}

namespace
{
bool CollisionValue(CInstance* self, int32_t index, bool normal, bool wantY, SValue* out)
{
    CPhysicsWorld* w = World();
    if (!Body(self) || !w)
        return false;
    float x = 0.0f, y = 0.0f;
    // One call fetches both components, and the caller's wantY picks one afterwards. If the world
    // returns false the read fails as well, so a script does not receive the initial 0 as if it
    // were a coordinate.
    bool ok = normal ? w->GetCollisionNormal(self, index, &x, &y) : w->GetCollisionPoint(self, index, &x, &y);
    if (!ok)
        return false;
    return Out_Real(out, wantY ? y : x);
}
}  // namespace

bool GV_PhyCollisionX(GV_PHY_ARGS)
{
    return CollisionValue(self, index, false, false, out);
}
bool GV_PhyCollisionY(GV_PHY_ARGS)
{
    return CollisionValue(self, index, false, true, out);
}
bool GV_PhyColNormalX(GV_PHY_ARGS)
{
    return CollisionValue(self, index, true, false, out);
}
bool GV_PhyColNormalY(GV_PHY_ARGS)
{
    return CollisionValue(self, index, true, true, out);
}
