// The room's physics world: creation, stepping, the contact stack and the
// collision events it feeds, collision categories and the overlap test.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Physics/Physics_State.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// The user pointer is the instance that AddFixtureToInstance stored in the body definition.
// Anything else stored there would break this cast.
CInstance* BodyInstance(PhyBody* body)
{
    return body ? static_cast<CInstance*>(PhyBody_GetUser(body)) : nullptr;
}
CInstance* FixtureInstance(const PhyFixture* fixture)
{
    return fixture ? BodyInstance(PhyFixture_GetBody(fixture)) : nullptr;
}
}  // namespace

// Drops only the record and its table entry; the library joint itself is left to the caller. A
// joint without a record is ignored.
void PhysicsJoint_Forget(PhyJoint* joint)
{
    if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint))
    {
        PhysicsJoint_Table().items.erase(record->id);
        PhyJoint_SetUser(joint, nullptr);
        delete record;
    }
}

// ---- the contact stack ----
int32_t* PhysicsContactStack::Slot(PhyFixture* a, PhyFixture* b)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    if (x > y)
        std::swap(x, y);
    // The mask works as a modulo only for a power of two, which Rehash receives from Push: 16,
    // then doubled each time.
    size_t mask = m_Table.size() - 1;
    size_t h = ((x * 0x9E3779B97F4A7C15ull) ^ (y * 0xC2B2AE3D27D4EB4Full)) >> 7;
    // Steps to the next cell on a clash, wrapping at the end. The loop has no other exit, so the
    // table must keep at least one empty cell; Push sees to that.
    for (size_t i = h & mask;; i = (i + 1) & mask)
    {
        int32_t index = m_Table[i];
        if (index == 0)
            return &m_Table[i];
        const SPhysicsContact& e = m_Entries[static_cast<size_t>(index - 1)];
        uintptr_t ea = reinterpret_cast<uintptr_t>(e.a), eb = reinterpret_cast<uintptr_t>(e.b);
        if (ea > eb)
            std::swap(ea, eb);
        if (ea == x && eb == y)
            return &m_Table[i];
    }
}

// Clears the table and files the live entries again, since a cell's place depends on the table
// size. Cell pointers obtained earlier are no longer valid.
void PhysicsContactStack::Rehash(size_t capacity)
{
    m_Table.assign(capacity, 0);
    for (int32_t i = 0; i < m_Count; ++i)
        *Slot(m_Entries[static_cast<size_t>(i)].a, m_Entries[static_cast<size_t>(i)].b) = i + 1;
}

void PhysicsContactStack::AddManifold(SPhysicsContact& entry, const PhyContact& contact)
{
    // A pair keeps at most eight manifolds. Further ones are dropped with a warning, and the
    // contact itself stays queued.
    if (entry.manifoldCount >= 8)
    {
        DebugConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    SPhysicsManifold& m = entry.manifolds[entry.manifoldCount++];
    m.pointCount = contact.pointCount;
    m.normal = contact.normal;
    m.points[0] = contact.points[0];
    m.points[1] = contact.points[1];
}

// Queues a contact for after the step. Repeated contacts of one pair gather in one entry, so the
// pair gets one round of collision events with all its manifolds.
void PhysicsContactStack::Push(const PhyContact& contact)
{
    // Grows once the table is half full: with 16 cells, the ninth push finds a count of 8 and
    // doubles to 32. This has to precede the Slot call, because growing would leave the slot
    // pointer dangling.
    if (m_Table.size() < 16 || static_cast<size_t>(m_Count) * 2 >= m_Table.size())
        Rehash(m_Table.size() < 16 ? 16 : m_Table.size() * 2);
    int32_t* slot = Slot(contact.a, contact.b);
    if (*slot != 0)
    {
        AddManifold(m_Entries[static_cast<size_t>(*slot - 1)], contact);
        return;
    }
    // Entry storage grows ten at a time and is not part of m_Table, so resizing it leaves slot
    // valid.
    if (m_Count >= m_Capacity)
        m_Capacity += 10;
    if (m_Entries.size() < static_cast<size_t>(m_Capacity))
        m_Entries.resize(static_cast<size_t>(m_Capacity));
    SPhysicsContact& e = m_Entries[static_cast<size_t>(m_Count)];
    // Entry storage is reused after pops and Clear, so an old manifold count could still be here.
    e.manifoldCount = 0;
    e.a = contact.a;
    e.b = contact.b;
    AddManifold(e, contact);
    *slot = ++m_Count;
}

// Hands out the newest entry first, as a copy, so the caller's data does not move if the stack's
// storage is later resized.
bool PhysicsContactStack::Pop(SPhysicsContact* out)
{
    if (m_Count <= 0)
        return false;
    *out = m_Entries[static_cast<size_t>(--m_Count)];
    if (m_Count == 0)
        Clear();
    return true;
}

// Only the count and the table are reset; the entries keep their memory for the next step.
void PhysicsContactStack::Clear()
{
    m_Count = 0;
    std::fill(m_Table.begin(), m_Table.end(), 0);
}

// ---- creation ----
CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed) : m_UpdateSpeed(updateSpeed), m_Scale(scale)
{
    InitListenerAndCategories(PhyVec{0.0f, 10.0f});
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld* other)
    : m_UpdateSpeed(other->m_UpdateSpeed), m_Iterations(other->m_Iterations), m_Scale(other->m_Scale)
{
    InitListenerAndCategories(PhyWorld_GetGravity(other->m_pWorld));
}

// Shared by both constructors. The library world gets a pointer back to this object, so the object
// must not move while that world exists.
void CPhysicsWorld::InitListenerAndCategories(PhyVec gravity)
{
    m_pWorld = PhyWorld_Create(gravity, this);
    m_Paused = false;
    m_pCurrentContact = nullptr;
    for (SCollisionCategory& c : m_Categories)
        c = SCollisionCategory{};
}

CPhysicsWorld::~CPhysicsWorld()
{
    // Everything the world owns goes once: bodies with their instances'
    // physics objects, joints with their records, then the library world.
    DestroyInstanceBodies();
    DestroyAllJoints();
    PhyWorld_Destroy(m_pWorld);
    m_pWorld = nullptr;
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    if (!PhyWorld_SetGravity(m_pWorld, PhyVec{x, y}))
        return;
    // With a new pull, sleeping dynamic bodies must wake to start falling. Zero gravity gives them
    // nothing to react to, so they are left asleep.
    if (x == 0.0f && y == 0.0f)
        return;
    for (PhyBody* b = PhyWorld_FirstBody(m_pWorld); b; b = PhyBody_Next(b))
        if (PhyBody_GetType(b) == PHY_BODY_DYNAMIC)
            PhyBody_SetAwake(b, true);
}

// ---- the objects it owns ----
void CPhysicsWorld::Adopt(CPhysicsObject* object)
{
    object->m_pPrev = nullptr;
    object->m_pNext = m_pObjects;
    if (m_pObjects)
        m_pObjects->m_pPrev = object;
    m_pObjects = object;
}

// An object that is not in the list has null links and is not the head, so releasing it does
// nothing.
void CPhysicsWorld::Release(CPhysicsObject* object)
{
    if (object->m_pPrev)
        object->m_pPrev->m_pNext = object->m_pNext;
    else if (m_pObjects == object)
        m_pObjects = object->m_pNext;
    if (object->m_pNext)
        object->m_pNext->m_pPrev = object->m_pPrev;
    object->m_pNext = object->m_pPrev = nullptr;
}

void CPhysicsWorld::DestroyInstanceBodies()
{
    // Always takes the head, because the destructor unlinks it through Release. Saving a next
    // pointer would be risky if a destructor removed other objects.
    while (m_pObjects != nullptr)
    {
        CPhysicsObject* o = m_pObjects;
        if (o->m_pInstance && o->m_pInstance->physics_object == o)
            o->m_pInstance->physics_object = nullptr;
        delete o;  // leaves the list
    }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (object == nullptr || object->m_pBody == nullptr)
        return;
    // Waiting contacts must lose their pointers to these fixtures before the body and its fixtures
    // are destroyed.
    for (PhyFixture* f = PhyBody_FirstFixture(object->m_pBody); f; f = PhyFixture_Next(f))
        ForgetBody(f);
    PhyBody_Destroy(m_pWorld, object->m_pBody);
    // A null body is the sign other methods test for, and it makes a second call harmless.
    object->m_pBody = nullptr;
}

// Blanks one fixture, not a whole body, in every queued contact and in the contact now being
// delivered. DispatchCollisions skips contacts with a blank side.
void CPhysicsWorld::ForgetBody(const PhyFixture* fixture)
{
    SPhysicsContact* e = m_Contacts.Entries();
    for (int32_t i = 0; i < m_Contacts.Count(); ++i)
    {
        if (e[i].a == fixture)
            e[i].a = nullptr;
        if (e[i].b == fixture)
            e[i].b = nullptr;
    }
    if (m_pCurrentContact == &m_Popped)
    {
        if (m_Popped.a == fixture)
            m_Popped.a = nullptr;
        if (m_Popped.b == fixture)
            m_Popped.b = nullptr;
    }
}

// ---- stepping ----
void CPhysicsWorld::Step(int32_t roomSpeed, bool stepPaths)
{
    if (roomSpeed <= 0)
        return;
    if (stepPaths)
        StepPaths();
    if (m_Paused)
        return;
    StorePreviousPositions();
    int32_t u = m_UpdateSpeed;
    if (u > 0)
    {
        // Splits the room step into pieces of at most 1/u seconds that add up to 1/roomSpeed. With
        // u = 60 and a room speed of 40, c starts at 1.5 and gives steps of 1/60 and 0.5/60,
        // together 1/40.
        for (float c = static_cast<float>(u) / static_cast<float>(roomSpeed); c > 0.0f; c -= 1.0f)
        {
            float seconds = c > 1.0f ? 1.0f / static_cast<float>(u) : c / static_cast<float>(u);
            PhyWorld_Step(m_pWorld, seconds, m_Iterations, m_Iterations);
        }
    }
    // Cleared once after all the pieces, so a force applied by a script acts over the whole room
    // step and not just its first part.
    PhyWorld_ClearForces(m_pWorld);
    SyncInstancesFromBodies();
    // Events run only after the library has finished stepping, so they may destroy bodies and
    // fixtures without disturbing the solver.
    DispatchCollisions();
}

void CPhysicsWorld::StepPaths()
{
    CRoom* room = g_RunState.currentRoom;
    if (room == nullptr)
        return;
    // Instances whose creation stamp is above this value are passed over until a later pass.
    uint64_t pass = Run_TakePassValue();
    for (CInstance* inst = room->m_Active.first; inst != nullptr;)
    {
        CInstance* next = inst->m_pNext;
        if (inst->path_index >= 0 && !inst->marked && !inst->deactivated &&
            static_cast<uint64_t>(inst->creation_stamp) <= pass)
        {
            if (inst->FollowPath())
                PerformEvent(inst, inst, inst->object_index, ev_other, ev_other_end_of_path);
            // Read after the path event, which may have replaced or removed the body.
            CPhysicsObject* o = inst->physics_object;
            if (o != nullptr && o->m_pWorld == this && o->m_pBody != nullptr &&
                PhyBody_GetType(o->m_pBody) != PHY_BODY_DYNAMIC)
            {
                // The path moved the instance, so the body is placed to match; otherwise
                // SyncInstancesFromBodies would pull the instance back. Dynamic bodies are left to
                // the simulation.
                PhyBody_SetTransform(o->m_pBody, PhyVec{inst->x * m_Scale, inst->y * m_Scale},
                                     PhyBody_GetAngle(o->m_pBody));
                PhyBody_SetAwake(o->m_pBody, true);
            }
        }
        inst = next;
    }
}

// Runs before the step, so m_PrevX and m_PrevY hold where each body stood at its start, in the
// body's units.
void CPhysicsWorld::StorePreviousPositions()
{
    for (CPhysicsObject* o = m_pObjects; o; o = o->m_pNext)
        if (o->m_pBody)
        {
            PhyVec p = PhyBody_GetPosition(o->m_pBody);
            o->m_PrevX = p.x;
            o->m_PrevY = p.y;
        }
}

// Rotates about the origin: a quarter turn of pi/2 takes (1, 0) to (0, 1). The point is passed by
// value, so out may refer to the caller's same variable, as it does in SyncInstancesFromBodies.
void CPhysicsWorld::RotatePoint(float angle, PhyVec point, PhyVec* out)
{
    if (point.x == 0.0f && point.y == 0.0f)
    {
        *out = point;
        return;
    }
    float c = std::cos(angle), s = std::sin(angle);
    out->x = point.x * c - point.y * s;
    out->y = point.y * c + point.x * s;
}

void CPhysicsWorld::SyncInstancesFromBodies()
{
    for (PhyBody* b = PhyWorld_FirstBody(m_pWorld); b; b = PhyBody_Next(b))
    {
        CInstance* inst = BodyInstance(b);
        if (inst == nullptr)
            continue;
        CPhysicsObject* o = inst->physics_object;
        PhyVec p = PhyBody_GetPosition(b);
        float a = PhyBody_GetAngle(b);
        PhyVec offset{0.0f, 0.0f};
        if (o != nullptr)
            offset = PhyVec{o->m_OffsetX, o->m_OffsetY};
        if (a != 0.0f)
            RotatePoint(a, offset, &offset);
        // Reverses the placement in AddFixtureToInstance: divide by the scale, then add the turned
        // offset. A body at 3.2 with a scale of 0.1 and no offset puts the instance at 32.
        inst->x = p.x / m_Scale + offset.x;
        inst->y = p.y / m_Scale + offset.y;
        // Image angles run opposite to body angles, so a body at -pi/2 shows as 90 degrees.
        inst->SetImageAngle(-a * 180.0f / PHYSICS_PI);
        inst->bbox_dirty = true;
    }
}

void CPhysicsWorld::DispatchCollisions()
{
    while (m_Contacts.Pop(&m_Popped))
    {
        // A fixture removed since the contact was queued has been blanked by ForgetBody.
        if (m_Popped.a == nullptr || m_Popped.b == nullptr)
            continue;
        CInstance* a = FixtureInstance(m_Popped.a);
        CInstance* b = FixtureInstance(m_Popped.b);
        if (a == nullptr || b == nullptr)
            continue;
        // The collision queries read this pointer, so they give results only while these two
        // events run.
        m_pCurrentContact = &m_Popped;
        // Each instance gets the event once, with the other instance as its partner.
        PerformInstanceEvent(a, b, ev_collision, b->object_index);
        // The first event may have removed a fixture of the pair.
        if (m_Popped.a != nullptr && m_Popped.b != nullptr)
            PerformInstanceEvent(b, a, ev_collision, a->object_index);
        m_pCurrentContact = nullptr;
    }
}

// ---- collision data during an event ----
namespace
{
bool InContact(const SPhysicsContact* c, const CInstance* instance)
{
    if (c == nullptr || instance == nullptr)
        return false;
    return (c->a && FixtureInstance(c->a) == instance) || (c->b && FixtureInstance(c->b) == instance);
}

// The manifold holding point n of the contact, index the point's place in
// it; null when the instance is not in the contact or there is no point n.
const SPhysicsManifold* ManifoldFor(const SPhysicsContact* c, const CInstance* instance, int32_t n, int32_t* index)
{
    if (n < 0 || !InContact(c, instance))
        return nullptr;
    int32_t running = 0;
    for (int32_t i = 0; i < c->manifoldCount; ++i)
    {
        const SPhysicsManifold& m = c->manifolds[i];
        // Points are numbered across all manifolds in order. With manifolds of 2 and 1 points, n =
        // 2 passes the first and becomes index 0 of the second.
        if (running + m.pointCount > n)
        {
            *index = n - running;
            return &m;
        }
        running += m.pointCount;
    }
    return nullptr;
}
}  // namespace

// Gives 0 outside a collision event, or when the instance is not part of the current contact.
// Valid point numbers run from 0 to one less than this count.
int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const
{
    if (!InContact(m_pCurrentContact, instance))
        return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < m_pCurrentContact->manifoldCount; ++i)
        n += m_pCurrentContact->manifolds[i].pointCount;
    return n;
}

// Converts the point to room units. On false, x and y are left untouched, so the caller must test
// the result.
bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const
{
    int32_t k = 0;
    const SPhysicsManifold* m = ManifoldFor(m_pCurrentContact, instance, n, &k);
    if (m == nullptr)
        return false;
    *x = m->points[k].x / m_Scale;
    *y = m->points[k].y / m_Scale;
    return true;
}

// A direction needs no scaling. The normal is returned as the library gave it, so both instances
// of the pair read the same one.
bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const
{
    int32_t k = 0;
    const SPhysicsManifold* m = ManifoldFor(m_pCurrentContact, instance, n, &k);
    if (m == nullptr)
        return false;
    *x = m->normal.x;
    *y = m->normal.y;
    return true;
}

// ---- collision categories ----
bool CPhysicsWorld::Partners(int32_t objectIndex, std::vector<int32_t>* out) const
{
    int32_t count = 0;
    const SCollisionPair* pairs = ObjectLists_CollisionPairs(&count);
    out->clear();
    for (int32_t i = 0; pairs && i < count; ++i)
    {
        const SCollisionPair& p = pairs[i];
        if (p.lower == -1 || p.higher == -1)
            continue;
        if (p.lower == objectIndex)
            out->push_back(p.higher);
        else if (p.higher == objectIndex)
            out->push_back(p.lower);
    }
    return !out->empty();
}

// Climbs to the highest ancestor reached while each parent has the same number of partners, and
// stops at the first that differs. Objects of one family can then share a category, which matters
// because there are only 32.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t objectIndex, int32_t partnerCount) const
{
    int32_t owner = objectIndex;
    std::vector<int32_t> partners;
    CObject* obj = Object_Get(objectIndex);
    // Guard against a parent loop in broken game data.
    for (int32_t depth = 0; obj != nullptr && depth < 1000; ++depth)
    {
        CObject* parent = obj->m_ParentIndex >= 0 ? Object_Get(obj->m_ParentIndex) : nullptr;
        if (parent == nullptr)
            break;
        Partners(obj->m_ParentIndex, &partners);
        if (static_cast<int32_t>(partners.size()) != partnerCount)
            break;
        owner = obj->m_ParentIndex;
        obj = parent;
    }
    return owner;
}

// Returns a slot index, not the bit itself. An object keeps the slot it already has; otherwise it
// takes the first free one, whose category is one bit: slot 5 gets 32. When all are taken, an
// error is shown and -1 returned.
int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex)
{
    for (int32_t i = 0; i < 32; ++i)
        if (m_Categories[i].object == objectIndex)
            return i;
    for (int32_t i = 0; i < 32; ++i)
        if (m_Categories[i].object == -1)
        {
            m_Categories[i].object = objectIndex;
            m_Categories[i].category = 1u << i;
            m_Categories[i].mask = 0;
            return i;
        }
    char text[512];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                  "overheads where possible.",
                  Object_Name(objectIndex));
    Code_Error_ShowRuntime(text, false);
    return -1;
}

// Returns a category slot, with the mask stored in that slot, or -1 when the object has no
// partners or no slot is free.
int32_t CPhysicsWorld::GetCollisionMask(int32_t objectIndex)
{
    std::vector<int32_t> partners;
    if (!Partners(objectIndex, &partners))
        return -1;
    int32_t owner = FindCategoryOwner(objectIndex, static_cast<int32_t>(partners.size()));
    int32_t slot = GetCollisionCategory(owner);
    if (slot < 0)
        return -1;
    for (int32_t partner : partners)
        for (int32_t i = 0; i < 32; ++i)
            if (m_Categories[i].object == partner)
            {
                // Both sides are updated together, because the partner's slot may have been filled
                // before this one existed.
                m_Categories[slot].mask |= m_Categories[i].category;
                m_Categories[i].mask |= m_Categories[slot].category;
            }
    return slot;
}

// Masks grow as new objects claim categories, so fixtures made earlier can hold outdated ones.
// This brings them up to date and leaves unchanged filters alone; the filter's group is kept.
void CPhysicsWorld::UpdateCollisionFilters()
{
    for (CPhysicsObject* o = m_pObjects; o; o = o->m_pNext)
    {
        if (o->m_pBody == nullptr || o->m_CategorySlot < 0 || o->m_CategorySlot >= 32)
            continue;
        const SCollisionCategory& c = m_Categories[o->m_CategorySlot];
        for (PhyFixture* f = PhyBody_FirstFixture(o->m_pBody); f; f = PhyFixture_Next(f))
        {
            PhyFilter filter = PhyFixture_GetFilter(f);
            if (filter.category == c.category && filter.mask == c.mask)
                continue;
            filter.category = c.category;
            filter.mask = c.mask;
            PhyFixture_SetFilter(f, filter);
        }
    }
}

// ---- binding fixtures ----
int32_t CPhysicsWorld::AddFixtureToInstance(CPhysicsFixture* definition, CInstance* instance, float offsetX,
                                            float offsetY)
{
    if (definition == nullptr || instance == nullptr)
        return -1;
    const char* name = Object_Name(instance->object_index);
    if (!definition->BuildPolygon(instance))
        return -1;
    if (!definition->HasShape())
    {
        char text[320];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", name);
        Code_Error_Show(text, true);
        return -1;
    }
    int32_t slot = GetCollisionMask(instance->object_index);
    // The filter is written to a copy, so the same definition can be bound to other instances with
    // other categories.
    PhyFixtureDef def = definition->def;
    def.filter.category = slot >= 0 ? m_Categories[slot].category : 0;
    def.filter.mask = slot >= 0 ? m_Categories[slot].mask : 0;

    CPhysicsObject* existing = instance->physics_object;
    if (existing != nullptr && existing->m_pWorld == this && existing->m_pBody != nullptr)
    {
        // The body keeps its type, damping and offset; from the definition only the fixture is
        // taken.
        PhyFixture* f = PhyFixture_Create(existing->m_pBody, def);
        if (f == nullptr)
            return -1;
        return existing->AddFixture(f);
    }
    if (existing != nullptr)
    {
        // A body in another world cannot take this world's fixtures.
        instance->physics_object = nullptr;
        delete existing;
    }

    PhyBodyDef bd;
    // Density above 0 wins over the kinematic flag; without density the flag chooses between
    // kinematic and static.
    bd.type = def.density > 0.0f        ? PHY_BODY_DYNAMIC
              : definition->kinematic ? PHY_BODY_KINEMATIC
                                      : PHY_BODY_STATIC;
    bd.angle = -instance->image_angle * PHYSICS_PI / 180.0f;
    PhyVec offset;
    RotatePoint(bd.angle, PhyVec{offsetX, offsetY}, &offset);
    // The offset is turned with the body before it is subtracted. For an instance at (100, 100)
    // with image angle 90 and offset (1, 0), the turned offset is (0, -1), so at a scale of 0.1
    // the body sits at (10, 10.1).
    bd.position = PhyVec{(instance->x - offset.x) * m_Scale, (instance->y - offset.y) * m_Scale};
    bd.linearDamping = definition->linearDamping;
    bd.angularDamping = definition->angularDamping;
    bd.awake = definition->awake;
    bd.user = instance;
    PhyBody* body = PhyBody_Create(m_pWorld, bd);
    if (body == nullptr)
        return -1;
    PhyFixture* f = PhyFixture_Create(body, def);
    if (f == nullptr)
    {
        // Without its fixture the body would stay in the world with no CPhysicsObject to own it.
        PhyBody_Destroy(m_pWorld, body);
        return -1;
    }
    CPhysicsObject* o = new CPhysicsObject(this, body, instance, slot, offsetX, offsetY);
    instance->physics_object = o;
    int32_t id = o->AddFixture(f);
    // GetCollisionMask may have widened the masks of partners whose fixtures already exist.
    UpdateCollisionFilters();
    return id;
}

// ---- the overlap test ----
bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle)
{
    if (instance == nullptr || other == nullptr)
        return false;
    CPhysicsObject* a = instance->physics_object;
    CPhysicsObject* b = other->physics_object;
    if (a == nullptr || b == nullptr || a->m_pBody == nullptr || b->m_pBody == nullptr)
        return false;
    PhyVec pb = PhyBody_GetPosition(b->m_pBody);
    float ab = PhyBody_GetAngle(b->m_pBody);
    // Tries each pair of fixtures and stops at the first overlap. Bodies without fixtures never
    // overlap.
    for (PhyFixture* fa = PhyBody_FirstFixture(a->m_pBody); fa; fa = PhyFixture_Next(fa))
        for (PhyFixture* fb = PhyBody_FirstFixture(b->m_pBody); fb; fb = PhyFixture_Next(fb))
            if (PhyFixture_TestOverlap(fa, PhyVec{x, y}, angle, fb, pb, ab))
                return true;
    return false;
}
