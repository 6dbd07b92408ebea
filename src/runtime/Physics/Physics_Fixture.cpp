// Fixture definitions: the templates scripts and objects build before a
// fixture is bound to an instance's body.
#include <cstdio>
#include <unordered_map>

#include "core/Error/Code_Error.h"
#include "core/State/State.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"
#include "runtime/Physics/Physics_State.h"

namespace
{
// Made on first use; a new run starts with none.
struct SFixtureState
{
    SPhysicsFixtureTable* table = nullptr;
    void Reset() { Physics_FixtureTable_Release(); }
};
TLayerState<SFixtureState> g_Fixtures(EStateLayer::World, "physics fixtures");

SPhysicsFixtureTable& Table()
{
    if (g_Fixtures.table == nullptr)
        g_Fixtures.table = new SPhysicsFixtureTable();
    return *g_Fixtures.table;
}
}  // namespace

// Deletes the definitions along with the table. The next call to Table makes a fresh one whose ids
// start from 1 again, so an id kept across a release may name a different fixture.
void Physics_FixtureTable_Release()
{
    if (g_Fixtures.table == nullptr)
        return;
    for (auto& [id, fixture] : g_Fixtures.table->items)
        delete fixture;
    delete g_Fixtures.table;
    g_Fixtures.table = nullptr;
}

CPhysicsFixture::CPhysicsFixture(int32_t fixtureId) : id(fixtureId) {}

// Each shape setter starts from a blank PhyShape, so nothing of an earlier shape survives. With
// polygonPoints false, AddPoint refuses points and BuildPolygon leaves the shape as it is.
void CPhysicsFixture::SetCircleShape(float radius)
{
    def.shape = PhyShape{};
    def.shape.kind = PHY_SHAPE_CIRCLE;
    def.shape.radius = radius;
    polygonPoints = false;
    pointCount = 0;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    def.shape = PhyShape{};
    def.shape.kind = PHY_SHAPE_POLYGON;
    def.shape.box = true;
    def.shape.halfWidth = halfWidth;
    def.shape.halfHeight = halfHeight;
    polygonPoints = false;
    pointCount = 0;
}

// Only opens the point list. The points collect in this object and reach def.shape when
// BuildPolygon runs.
void CPhysicsFixture::SetPolygonShape()
{
    def.shape = PhyShape{};
    def.shape.kind = PHY_SHAPE_POLYGON;
    polygonPoints = true;
    pointCount = 0;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    def.shape = PhyShape{};
    def.shape.kind = PHY_SHAPE_POLYGON;
    // An edge is a polygon of two points, complete at once, so BuildPolygon has nothing to copy.
    def.shape.count = 2;
    def.shape.points[0] = PhyVec{x1, y1};
    def.shape.points[1] = PhyVec{x2, y2};
    polygonPoints = false;
    pointCount = 2;
    points[0] = def.shape.points[0];
    points[1] = def.shape.points[1];
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (!polygonPoints || pointCount >= 8)
        return false;
    // Stored before the check because CheckConvex reads the array. Every leading part of a convex
    // outline is convex too, so testing after each point does not reject a good one.
    points[pointCount++] = PhyVec{x, y};
    return CheckConvex();
}

bool CPhysicsFixture::CheckConvex()
{
    if (pointCount <= 2)
        return true;
    for (int32_t i = 0; i < pointCount; ++i)
    {
        const PhyVec& a = points[i];
        const PhyVec& b = points[(i + 1) % pointCount];
        for (int32_t j = 0; j < pointCount; ++j)
        {
            if (j == i || j == (i + 1) % pointCount)
                continue;
            const PhyVec& p = points[j];
            // Positive when p lies on the inner side of the edge from a to b. For a = (0,0), b =
            // (1,0), p = (1,1) it is 1; listing the corners the other way round makes it negative.
            // A point in line with the edge gives 0 and fails as well.
            float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
            if (!(cross > 0.0f))
            {
                char text[128];
                std::snprintf(text, sizeof text,
                              "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                Code_Error_ShowRuntime(text, false);
                return false;
            }
        }
    }
    return true;
}

// Copies the collected points into the shape just before binding. Three or more make a polygon,
// two make an edge, and fewer raise an error. The instance serves only to name the object in that
// message.
bool CPhysicsFixture::BuildPolygon(CInstance* instance)
{
    if (!polygonPoints)
        return true;
    if (pointCount > 2)
    {
        def.shape.count = pointCount;
        for (int32_t i = 0; i < pointCount; ++i)
            def.shape.points[i] = points[i];
        return true;
    }
    if (pointCount == 2)
    {
        def.shape.count = 2;
        def.shape.points[0] = points[0];
        def.shape.points[1] = points[1];
        return true;
    }
    char text[320];
    std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s",
                  instance ? Object_Name(instance->object_index) : "<undefined>");
    Code_Error_ShowRuntime(text, true);
    return false;
}

// The table owns the definition; callers hold a plain pointer that lasts until
// PhysicsFixture_Delete or a table release.
CPhysicsFixture* PhysicsFixture_Create()
{
    SPhysicsFixtureTable& t = Table();
    CPhysicsFixture* f = new CPhysicsFixture(t.nextId++);
    t.items[f->id] = f;
    return f;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    SPhysicsFixtureTable& t = Table();
    auto it = t.items.find(id);
    return it == t.items.end() ? nullptr : it->second;
}

bool PhysicsFixture_Delete(int32_t id)
{
    SPhysicsFixtureTable& t = Table();
    auto it = t.items.find(id);
    if (it == t.items.end())
        return false;
    delete it->second;
    t.items.erase(it);
    return true;
}
