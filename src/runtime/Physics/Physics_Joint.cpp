// Joints between bodies: creation in a world, the joint table, deletion
// (gear joints built on a joint go first) and the script-visible fields.
#include <vector>

#include "core/State/State.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Physics/Physics_State.h"

namespace
{
// Made on first use; a new run starts with none.
struct SJointState
{
    SPhysicsJointTable* table = nullptr;
    void Reset() { Physics_JointTable_Release(); }
};
TLayerState<SJointState> g_Joints(EStateLayer::World, "physics joints");
}  // namespace

// The table is made on first use, so even a lookup creates it and callers never get a null table.
SPhysicsJointTable& PhysicsJoint_Table()
{
    if (g_Joints.table == nullptr)
        g_Joints.table = new SPhysicsJointTable();
    return *g_Joints.table;
}

void Physics_JointTable_Release()
{
    if (g_Joints.table == nullptr)
        return;
    // The library joints stay with their worlds; they only lose their records.
    for (auto& [id, record] : g_Joints.table->items)
    {
        // Without this the joint would go on pointing at a deleted record, and
        // PhysicsJoint_FindByJoint would return it.
        if (record->joint)
            PhyJoint_SetUser(record->joint, nullptr);
        delete record;
    }
    delete g_Joints.table;
    g_Joints.table = nullptr;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    SPhysicsJointTable& t = PhysicsJoint_Table();
    auto it = t.items.find(id);
    return it == t.items.end() ? nullptr : it->second;
}

// Reads the back pointer that Record stores in the joint, so no table search is needed. Null means
// that the joint has no record.
CPhysicsJoint* PhysicsJoint_FindByJoint(const PhyJoint* joint)
{
    return joint ? static_cast<CPhysicsJoint*>(PhyJoint_GetUser(joint)) : nullptr;
}

// Removes the joint's table entry, its record and the library joint together. An unknown id
// returns false and changes nothing, so callers may pass ids that an earlier deletion has already
// taken. The world argument is used only when the record names none.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id)
{
    CPhysicsJoint* record = PhysicsJoint_Find(id);
    if (record == nullptr)
        return false;
    CPhysicsWorld* owner = record->world ? record->world : world;
    // A gear joint keeps pointers to the joints it is built on.
    std::vector<int32_t> gears;
    // Ids are gathered first and deleted afterwards, because destroying a joint changes the list
    // being walked.
    for (PhyJoint* j = PhyWorld_FirstJoint(owner->m_pWorld); j; j = PhyJoint_Next(j))
        if (PhyJoint_GetType(j) == PHY_JOINT_GEAR &&
            (PhyJoint_GearJoint1(j) == record->joint || PhyJoint_GearJoint2(j) == record->joint))
            if (CPhysicsJoint* gear = PhysicsJoint_FindByJoint(j))
                gears.push_back(gear->id);
    // The recursion goes one level deep: CreateGearJoint accepts only revolute and prismatic
    // joints, so no gear rests on another gear.
    for (int32_t gear : gears)
        PhysicsJoint_Delete(owner, gear);
    // The record is unhooked from both the table and the joint before the library destroys the
    // joint. A PhysicsJoint_Forget call for it during the destruction then finds no record and
    // cannot delete it a second time.
    PhysicsJoint_Table().items.erase(id);
    PhyJoint_SetUser(record->joint, nullptr);
    PhyJoint_Destroy(owner->m_pWorld, record->joint);
    delete record;
    return true;
}

bool CPhysicsWorld::DestroyJoint(int32_t id)
{
    return PhysicsJoint_Delete(this, id);
}

void CPhysicsWorld::DestroyAllJoints()
{
    // Works from ids rather than pointers: deleting one joint may also delete a gear further down
    // the list, and that gear's id then simply fails the lookup.
    std::vector<int32_t> ids;
    for (PhyJoint* j = PhyWorld_FirstJoint(m_pWorld); j; j = PhyJoint_Next(j))
        if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(j))
            ids.push_back(record->id);
    for (int32_t id : ids)
        PhysicsJoint_Delete(this, id);
}

// Last step of every Create function. It links joint and record both ways, through the joint's
// user pointer and the record's joint field, and files the record under a new id. A null joint
// from the library becomes -1, the same result as unusable arguments.
int32_t CPhysicsWorld::Record(PhyJoint* joint)
{
    if (joint == nullptr)
        return -1;
    SPhysicsJointTable& t = PhysicsJoint_Table();
    CPhysicsJoint* record = new CPhysicsJoint();
    record->joint = joint;
    record->id = t.nextId++;
    record->world = this;
    PhyJoint_SetUser(joint, record);
    t.items[record->id] = record;
    return record->id;
}

namespace
{
// Both bodies must live in the world that is to hold the joint. An object whose body has gone, or
// which belongs to another world, is turned away before the library sees it.
bool Usable(CPhysicsWorld* world, CPhysicsObject* o)
{
    return o != nullptr && o->m_pWorld == world && o->m_pBody != nullptr;
}
// Neither body may stay asleep when a new joint starts to act on it. The pointers are not tested
// here, so Usable has to pass first.
void WakeBoth(CPhysicsObject* a, CPhysicsObject* b)
{
    PhyBody_SetAwake(a->m_pBody, true);
    PhyBody_SetAwake(b->m_pBody, true);
}
}  // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx,
                                           float by, bool collideConnected)
{
    if (!Usable(this, a) || !Usable(this, b))
        return -1;
    WakeBoth(a, b);
    PhyDistanceJointDef d;
    // The anchors go to the library as given, unlike those of CreatePulleyJoint, which are
    // converted from body space.
    d.anchorA = PhyVec{ax, ay};
    d.anchorB = PhyVec{bx, by};
    d.collideConnected = collideConnected;
    return Record(PhyJoint_CreateDistance(m_pWorld, a->m_pBody, b->m_pBody, d));
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                           float upper, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                           bool enableMotor, bool collideConnected)
{
    if (!Usable(this, a) || !Usable(this, b))
        return -1;
    WakeBoth(a, b);
    PhyRevoluteJointDef d;
    d.anchor = PhyVec{x, y};
    // The angles are passed on unconverted, whereas PhysicsJoint_SetValue turns degrees into
    // radians for the same two limits. A caller must supply radians here.
    d.lowerAngle = lower;
    d.upperAngle = upper;
    d.enableLimit = enableLimit;
    d.maxMotorTorque = maxMotorTorque;
    d.motorSpeed = motorSpeed;
    d.enableMotor = enableMotor;
    d.collideConnected = collideConnected;
    return Record(PhyJoint_CreateRevolute(m_pWorld, a->m_pBody, b->m_pBody, d));
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool enableLimit,
                                            float maxMotorForce, float motorSpeed, bool enableMotor,
                                            bool collideConnected)
{
    if (!Usable(this, a) || !Usable(this, b))
        return -1;
    WakeBoth(a, b);
    PhyPrismaticJointDef d;
    d.anchor = PhyVec{x, y};
    // The axis is handed over as received, with no normalising at this level.
    d.axis = PhyVec{axisX, axisY};
    d.lowerTranslation = lower;
    d.upperTranslation = upper;
    d.enableLimit = enableLimit;
    d.maxMotorForce = maxMotorForce;
    d.motorSpeed = motorSpeed;
    d.enableMotor = enableMotor;
    d.collideConnected = collideConnected;
    return Record(PhyJoint_CreatePrismatic(m_pWorld, a->m_pBody, b->m_pBody, d));
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx,
                                         float gby, float lax, float lay, float lbx, float lby, float ratio,
                                         float maxLengthA, float maxLengthB, bool collideConnected)
{
    if (!Usable(this, a) || !Usable(this, b))
        return -1;
    WakeBoth(a, b);
    PhyPulleyJointDef d;
    d.groundA = PhyVec{gax, gay};
    d.groundB = PhyVec{gbx, gby};
    // The lax/lay and lbx/lby pairs are relative to their bodies, and the definition wants world
    // positions. The ground anchors are already in world space and need no conversion.
    d.anchorA = PhyBody_GetWorldPoint(a->m_pBody, PhyVec{lax, lay});
    d.anchorB = PhyBody_GetWorldPoint(b->m_pBody, PhyVec{lbx, lby});
    d.ratio = ratio;
    d.maxLengthA = maxLengthA;
    d.maxLengthB = maxLengthB;
    d.collideConnected = collideConnected;
    return Record(PhyJoint_CreatePulley(m_pWorld, a->m_pBody, b->m_pBody, d));
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                       CPhysicsJoint* joint2, float ratio)
{
    if (!Usable(this, a) || !Usable(this, b) || joint1 == nullptr || joint2 == nullptr)
        return -1;
    auto kind = [](CPhysicsJoint* j) { return PhyJoint_GetType(j->joint); };
    // A gear couples two existing joints, both of which must be in this world and either revolute
    // or prismatic. The kind test reads the library joint, so a record passed in must still have
    // one.
    auto gearable = [&](CPhysicsJoint* j) {
        return j->world == this && (kind(j) == PHY_JOINT_REVOLUTE || kind(j) == PHY_JOINT_PRISMATIC);
    };
    if (!gearable(joint1) || !gearable(joint2))
        return -1;
    WakeBoth(a, b);
    // The library keeps pointers to both joints, which is why PhysicsJoint_Delete looks for gears
    // before it removes either.
    return Record(PhyJoint_CreateGear(m_pWorld, a->m_pBody, b->m_pBody, joint1->joint, joint2->joint, ratio));
}

void PhysicsJoint_EnableMotor(CPhysicsJoint* record, bool enable)
{
    if (record == nullptr)
        return;
    EPhyJointType t = PhyJoint_GetType(record->joint);
    // Other joint types are ignored without an error, as they are in PhysicsJoint_SetValue.
    if (t != PHY_JOINT_REVOLUTE && t != PHY_JOINT_PRISMATIC)
        return;
    PhyBody_SetAwake(PhyJoint_GetBodyA(record->joint), true);
    PhyBody_SetAwake(PhyJoint_GetBodyB(record->joint), true);
    PhyJoint_EnableMotor(record->joint, enable);
}

// Writes one numbered field, the same numbers that PhysicsJoint_GetValue reads. A field that does
// not suit the joint's type, or that can only be read, is ignored. Angles arrive in degrees and
// are stored in radians.
void PhysicsJoint_SetValue(CPhysicsJoint* record, int32_t field, float value)
{
    if (record == nullptr)
        return;
    PhyJoint* j = record->joint;
    EPhyJointType t = PhyJoint_GetType(j);
    switch (field)
    {
    case 7:
        if (t == PHY_JOINT_REVOLUTE || t == PHY_JOINT_PRISMATIC)
        {
            // A changed motor speed has no visible effect on sleeping bodies, so both are woken
            // first.
            PhyBody_SetAwake(PhyJoint_GetBodyA(j), true);
            PhyBody_SetAwake(PhyJoint_GetBodyB(j), true);
            PhyJoint_SetMotorSpeed(j, value);
        }
        break;
    case 10:
        if (t == PHY_JOINT_REVOLUTE)
            PhyJoint_SetMaxMotorTorque(j, value);
        break;
    case 14:
        if (t == PHY_JOINT_PRISMATIC)
            PhyJoint_SetMaxMotorForce(j, value);
        break;
    case 15:
        if (t == PHY_JOINT_DISTANCE)
            PhyJoint_SetLength(j, value);
        break;
    case 17:
        if (t == PHY_JOINT_DISTANCE)
            PhyJoint_SetDampingRatio(j, value);
        break;
    case 18:
        if (t == PHY_JOINT_DISTANCE)
            PhyJoint_SetFrequency(j, value);
        break;
    case 19:
        // The library sets both limits in one call, so the upper one is read back and passed again
        // unchanged. A value of 90 is stored as about 1.571.
        if (t == PHY_JOINT_REVOLUTE)
            PhyJoint_SetLimits(j, value * PHYSICS_PI / 180.0f, PhyJoint_GetUpperLimit(j));
        break;
    case 20:
        if (t == PHY_JOINT_REVOLUTE)
            PhyJoint_SetLimits(j, PhyJoint_GetLowerLimit(j), value * PHYSICS_PI / 180.0f);
        break;
    case 21:
        // Scripts pass numbers, so anything above 0.5 counts as on: 1 enables the limit, 0.5 and 0
        // disable it.
        if (t == PHY_JOINT_REVOLUTE)
            PhyJoint_EnableLimit(j, value > 0.5f);
        break;
    default: break;
    }
}

// Returns 0 for a null record, an unknown field or a field the joint's type does not have, so a
// caller cannot tell these from a real zero.
double PhysicsJoint_GetValue(CPhysicsJoint* record, int32_t field)
{
    if (record == nullptr)
        return 0.0;
    PhyJoint* j = record->joint;
    EPhyJointType t = PhyJoint_GetType(j);
    float invDt = record->world && record->world->m_UpdateSpeed != 0
                      ? 1.0f / static_cast<float>(record->world->m_UpdateSpeed)
                      : 0.0f;
    switch (field)
    {
    case 0: return PhyJoint_GetAnchorA(j).x;
    case 1: return PhyJoint_GetAnchorA(j).y;
    case 2: return PhyJoint_GetAnchorB(j).x;
    case 3: return PhyJoint_GetAnchorB(j).y;
    case 4: return PhyJoint_GetReactionForce(j, invDt).x;
    case 5: return PhyJoint_GetReactionForce(j, invDt).y;
    case 6: return PhyJoint_GetReactionTorque(j, invDt);
    case 7: return (t == PHY_JOINT_REVOLUTE || t == PHY_JOINT_PRISMATIC) ? PhyJoint_GetMotorSpeed(j) : 0.0;
    case 8: return t == PHY_JOINT_REVOLUTE ? PhyJoint_GetAngle(j) : 0.0;
    case 9: return t == PHY_JOINT_REVOLUTE ? PhyJoint_GetMotorTorque(j) : 0.0;
    case 11: return t == PHY_JOINT_PRISMATIC ? PhyJoint_GetTranslation(j) : 0.0;
    case 12: return t == PHY_JOINT_PRISMATIC ? PhyJoint_GetSpeed(j) : 0.0;
    case 13: return t == PHY_JOINT_PRISMATIC ? PhyJoint_GetMotorForce(j) : 0.0;
    case 15:
        // Field 15 has two meanings: the length of a distance joint, or the first side of a
        // pulley, whose second side is field 16. Only the distance joint's length can be written.
        if (t == PHY_JOINT_DISTANCE)
            return PhyJoint_GetLength(j);
        return t == PHY_JOINT_PULLEY ? PhyJoint_GetPulleyLengthA(j) : 0.0;
    case 16: return t == PHY_JOINT_PULLEY ? PhyJoint_GetPulleyLengthB(j) : 0.0;
    case 17: return t == PHY_JOINT_DISTANCE ? PhyJoint_GetDampingRatio(j) : 0.0;
    case 18: return t == PHY_JOINT_DISTANCE ? PhyJoint_GetFrequency(j) : 0.0;
    // Undoes the conversion made when the limit was set, so a limit written as 90 degrees reads
    // back as 90, apart from rounding.
    case 19: return t == PHY_JOINT_REVOLUTE ? PhyJoint_GetLowerLimit(j) * 180.0f / PHYSICS_PI : 0.0;
    case 20: return t == PHY_JOINT_REVOLUTE ? PhyJoint_GetUpperLimit(j) * 180.0f / PHYSICS_PI : 0.0;
    case 21: return t == PHY_JOINT_REVOLUTE ? (PhyJoint_IsLimitEnabled(j) ? 1.0 : 0.0) : 0.0;
    default: return 0.0;  // 10 and 14 read 0
    }
}
