// Debug drawing of the world and of one body, through the 2D primitives.
#include <cmath>

#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "runtime/Physics/Physics.h"

namespace
{
// The library's colour as 0xBBGGRR: each channel x 256, truncated, 8 bits.
uint32_t ToColour(PhyColour c)
{
    // A channel value of 0.5 becomes 128, so mid grey comes out as 0x808080.
    auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 256.0f)) & 0xFFu; };
    return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16);
}

// Receives the shapes the library wants drawn, in its own units, and hands them to the 2D
// primitives through X. Each callback sets its colour first, so none depends on what an earlier
// one left behind.
class CPhysicsDebugRender : public IPhyDraw
{
public:
    explicit CPhysicsDebugRender(float scale) : m_Scale(scale) {}

    void DrawPolygon(const PhyVec* v, int32_t n, PhyColour colour) override
    {
        GR_SetColour(ToColour(colour));
        for (int32_t i = 0; i < n; ++i)
        {
            const PhyVec& a = v[i];
            // The modulo closes the outline: with n = 4, i = 3 joins corner 3 back to corner 0.
            const PhyVec& b = v[(i + 1) % n];
            GR_Draw_Line(X(a.x), X(a.y), X(b.x), X(b.y));
        }
    }
    void DrawSolidPolygon(const PhyVec* v, int32_t n, PhyColour colour) override
    {
        GR_SetColour(ToColour(colour));
        if (n < 3)
            return;
        // Fans out from corner 0, which fills the outline correctly only when it is convex. Four
        // corners give the triangles 0-1-2 and 0-2-3.
        for (int32_t i = 1; i + 1 < n; ++i)
            GR_Draw_Triangle(X(v[0].x), X(v[0].y), X(v[i].x), X(v[i].y), X(v[i + 1].x), X(v[i + 1].y), false);
    }
    void DrawCircle(PhyVec c, float r, PhyColour colour) override
    {
        GR_SetColour(ToColour(colour));
        GR_Draw_Ellipse(X(c.x - r), X(c.y - r), X(c.x + r), X(c.y + r), true);
    }
    // The axis argument is left unnamed and unused, so a filled circle shows no rotation.
    void DrawSolidCircle(PhyVec c, float r, PhyVec, PhyColour colour) override
    {
        GR_SetColour(ToColour(colour));
        GR_Draw_Ellipse(X(c.x - r), X(c.y - r), X(c.x + r), X(c.y + r), false);
    }
    void DrawSegment(PhyVec p1, PhyVec p2, PhyColour colour) override
    {
        GR_SetColour(ToColour(colour));
        GR_Draw_Line(X(p1.x), X(p1.y), X(p2.x), X(p2.y));
    }
    void DrawTransform(PhyVec p, PhyVec xAxis, PhyVec yAxis) override
    {
        const float length = 0.4f;
        // In ToColour's layout 255 fills the red byte, for the x axis, and 16711680 (0xFF0000) the
        // blue one, for the y axis.
        GR_SetColour(255u);
        GR_Draw_Line(X(p.x), X(p.y), X(p.x + length * xAxis.x), X(p.y + length * xAxis.y));
        GR_SetColour(16711680u);
        GR_Draw_Line(X(p.x), X(p.y), X(p.x + length * yAxis.x), X(p.y + length * yAxis.y));
    }
    void DrawPoint(PhyVec p, float, PhyColour colour) override
    {
        GR_SetColour(ToColour(colour));
        GR_Draw_Point(X(p.x), X(p.y));
    }

private:
    // Converts library units to room units, so 3.2 at a scale of 0.1 is drawn at 32. The scale
    // must not be zero.
    float X(float metres) const { return metres / m_Scale; }
    float m_Scale;
};
}  // namespace

void CPhysicsWorld::DrawDebug(int32_t flags)
{
    // The renderer lives on the stack and is valid for this one call only.
    CPhysicsDebugRender render(m_Scale);
    PhyWorld_DebugDraw(m_pWorld, &render, static_cast<uint32_t>(flags));
}

void CPhysicsObject::DrawDebug(float factor)
{
    // Both helpers use m_pBody without a test of their own, so this check has to come first.
    if (m_pBody == nullptr)
        return;
    DrawFixtures(factor);
    DrawJoints(factor);
}

void CPhysicsObject::DrawFixtures(float f)
{
    PhyVec p = PhyBody_GetPosition(m_pBody);
    float angle = PhyBody_GetAngle(m_pBody);
    for (PhyFixture* fixture = PhyBody_FirstFixture(m_pBody); fixture; fixture = PhyFixture_Next(fixture))
    {
        PhyShapeInfo s = PhyFixture_GetShape(fixture);
        if (s.kind == PHY_SHAPE_CIRCLE)
        {
            // The circle is centred on the body's position, so the body's angle plays no part.
            GR_Draw_Ellipse((p.x - s.radius) * f, (p.y - s.radius) * f, (p.x + s.radius) * f, (p.y + s.radius) * f,
                            true);
            continue;
        }
        PhyVec w[8];
        for (int32_t i = 0; i < s.count; ++i)
        {
            // Corners are stored relative to the body: turn them first, then move them. The other
            // order would swing the body's position round the origin too.
            CPhysicsWorld::RotatePoint(angle, s.points[i], &w[i]);
            w[i].x += p.x;
            w[i].y += p.y;
        }
        for (int32_t i = 0; i < s.count; ++i)
        {
            const PhyVec& a = w[i];
            // A two-point shape passes through here as well and draws its one line twice, once
            // each way.
            const PhyVec& b = w[(i + 1) % s.count];
            GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
        }
    }
}

void CPhysicsObject::DrawJoints(float f)
{
    PhyJoint* joints[64];
    int32_t n = PhyBody_Joints(m_pBody, joints, 64);
    PhyVec p = PhyBody_GetPosition(m_pBody);
    // The second test keeps the loop inside the array should the count exceed 64.
    for (int32_t i = 0; i < n && i < 64; ++i)
    {
        PhyJoint* j = joints[i];
        PhyVec a = PhyJoint_GetAnchorA(j);
        PhyVec b = PhyJoint_GetAnchorB(j);
        switch (PhyJoint_GetType(j))
        {
        case PHY_JOINT_REVOLUTE:
        {
            // The cross reaches 2 units each way after scaling, so its size does not change with
            // f.
            float x = a.x * f, y = a.y * f;
            GR_Draw_Line(x - 2.0f, y - 2.0f, x + 2.0f, y + 2.0f);
            GR_Draw_Line(x - 2.0f, y + 2.0f, x + 2.0f, y - 2.0f);
            break;
        }
        case PHY_JOINT_PRISMATIC: GR_Draw_Line(a.x * f, a.y * f, p.x * f, p.y * f); break;
        case PHY_JOINT_DISTANCE: GR_Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f); break;
        case PHY_JOINT_PULLEY:
        {
            PhyVec ga = PhyJoint_GetGroundAnchorA(j);
            PhyVec gb = PhyJoint_GetGroundAnchorB(j);
            bool isA = PhyJoint_GetBodyA(j) == m_pBody;
            // Picks this body's end of the pulley and the ground anchor belonging to it. The other
            // body's side is drawn when that body is drawn.
            PhyVec mine = isA ? a : b;
            PhyVec fixed = isA ? ga : gb;
            GR_Draw_Line(mine.x * f, mine.y * f, fixed.x * f, fixed.y * f);
            GR_Draw_Line(ga.x * f, ga.y * f, gb.x * f, gb.y * f);
            break;
        }
        default: break;
        }
    }
}
