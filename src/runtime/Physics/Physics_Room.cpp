// What rooms and instances ask of physics: the room's world, an instance's
// body made from its object's physics properties, and the library's
// assertion handler.
#include <cmath>
#include <cstdio>

#include "core/Error/Code_Error.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Services.h"

// The caller owns the result and gives it back through Room_DeletePhysicsWorld. The constructor's
// default gravity is replaced straight away.
CPhysicsWorld* Room_CreatePhysicsWorld(float pixelsToMetres, int32_t speed, int32_t gravityX, int32_t gravityY)
{
    CPhysicsWorld* world = new CPhysicsWorld(pixelsToMetres, speed);
    world->SetGravity(static_cast<float>(gravityX), static_cast<float>(gravityY));
    return world;
}

// Copies settings only: scale, update speed, iterations and gravity. Bodies and joints stay with
// the source, so instances need bodies of their own in the new world.
CPhysicsWorld* Room_CopyPhysicsWorld(const CPhysicsWorld* source)
{
    return source ? new CPhysicsWorld(source) : nullptr;
}

void Room_DeletePhysicsWorld(CPhysicsWorld* world)
{
    delete world;
}

void Room_CreatePhysicsBody(CRoom* room, CInstance* instance)
{
    // With no room the world is null, and the rebuild then removes the old body and creates none.
    Physics_RebuildInstanceBody(room ? room->m_pPhysicsWorld : nullptr, instance);
}

// False means only that there is no world. A paused world, or a room speed of 0, still returns
// true.
bool Room_StepPhysicsWorld(CPhysicsWorld* world, int32_t roomSpeed, bool anyPath)
{
    if (world == nullptr)
        return false;
    world->Step(roomSpeed, anyPath);
    return true;
}

void Physics_ReleaseInstance(CInstance* instance)
{
    if (instance == nullptr || instance->physics_object == nullptr)
        return;
    CPhysicsObject* o = instance->physics_object;
    // Cleared before the delete, so code reached from the destructor cannot find a half-destroyed
    // object through the instance.
    instance->physics_object = nullptr;
    delete o;
}

void Physics_RebuildInstanceBody(CPhysicsWorld* world, CInstance* instance)
{
    if (instance == nullptr)
        return;
    Physics_ReleaseInstance(instance);
    Physics_CreateInstanceBody(world, instance);
}

// Expects the instance to have no body yet, which Physics_RebuildInstanceBody ensures. Otherwise
// AddFixtureToInstance would add the new shape to the body already there.
void Physics_CreateInstanceBody(CPhysicsWorld* world, CInstance* instance)
{
    CObject* obj = instance ? instance->GetObject() : nullptr;
    if (obj == nullptr || !obj->m_UsesPhysics || !Sprite_Exists(instance->sprite_index) || world == nullptr)
        return;
    const char* name = Object_Name(instance->object_index);
    float s = world->m_Scale;
    float xs = instance->image_xscale, ys = instance->image_yscale;
    char text[320];
    // The circle's radius is read from the second point, so fewer than two points cannot describe
    // one.
    if (obj->m_Shape == 0 && obj->m_PointCount < 2)
    {
        // No radius can be read: the instance gets no body.
        std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", name);
        Code_Error_ShowRuntime(text, false);
        return;
    }
    CPhysicsFixture* def = PhysicsFixture_Create();
    if (obj->m_Shape == 0)
    {
        // The radius goes from pixels to world units: 16 at a scale of 0.1 gives 1.6, and an image
        // scale of 2 on both axes makes it 3.2. A mirrored image still needs a positive radius,
        // hence the fabs.
        float radius = obj->m_Points[1].x * s;
        if (std::fabs(ys - xs) < 0.0001f)
            radius *= std::fabs(xs);
        else
        {
            // A stretched circle would be an ellipse, which SetCircleShape cannot express. The
            // error is shown and the body is still made, with the radius unscaled.
            std::snprintf(text, sizeof text,
                          "Image scale for physics object using circle collision should not vary across axes: %s\n",
                          name);
            Code_Error_ShowRuntime(text, false);
        }
        def->SetCircleShape(radius);
    }
    else if (obj->m_Shape == 1 || obj->m_Shape == 2)
    {
        def->SetPolygonShape();
        // Mirroring on one axis reverses the winding, which CheckConvex would reject, so the
        // points are taken backwards: 3, 2, 1, 0 for four. Mirroring on both axes is a half turn
        // and keeps the order.
        bool reverse = xs * ys < 0.0f;
        for (int32_t k = 0; k < obj->m_PointCount; ++k)
        {
            const SObjectPoint& p = obj->m_Points[reverse ? obj->m_PointCount - 1 - k : k];
            def->AddPoint(p.x * s * xs, p.y * s * ys);
        }
    }
    def->angularDamping = obj->m_AngularDamping;
    def->linearDamping = obj->m_LinearDamping;
    def->def.sensor = obj->m_Sensor;
    def->def.filter.group = static_cast<int16_t>(obj->m_CollisionGroup);
    def->def.density = obj->m_Density;
    def->def.restitution = obj->m_Restitution;
    def->def.friction = obj->m_Friction;
    def->awake = obj->m_Awake;
    // Matters only when the density is not above 0, because AddFixtureToInstance makes any fixture
    // with density dynamic.
    if (obj->m_Kinematic)
        def->kinematic = true;
    world->AddFixtureToInstance(def, instance, 0.0f, 0.0f);
}

// ---- assertions ----
void Physics_DefaultAssertHandler(const wchar_t*, const char*) {}

// Turns a library assertion into a runtime error message. Null parts are replaced by empty text,
// and snprintf cuts the result to fit the buffer.
void Physics_AssertHandler(const wchar_t* condition, const char* message)
{
    char text[512];
    std::snprintf(text, sizeof text, "%ls %s", condition ? condition : L"", message ? message : "");
    Code_Error_ShowRuntime(text, false);
}

void Physics_InstallAssertHandler()
{
    Phy_SetAssertHandler(Physics_AssertHandler);
}

// Installs the handler with an empty body, so later assertions are reported to nobody.
void Physics_ResetAssertHandler()
{
    Phy_SetAssertHandler(Physics_DefaultAssertHandler);
}
