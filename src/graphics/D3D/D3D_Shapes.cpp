// Block, cylinder, cone, ellipsoid, wall and floor, built from the immediate
// 3D primitives with texture repeat on.
#include <algorithm>
#include <cmath>

#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/D3D/D3D_Primitive.h"
#include "graphics/Device/Graphics_Device.h"

namespace
{
constexpr double kPi = 3.1415927410125732;  // single-precision pi
// Also sizes the ring arrays. The longest strip is 2 * 129 = 258 vertices, well under the batch
// limit, so no shape here wraps.
constexpr int32_t kMaxSteps = 128;

enum
{
    KIND_TRIANGLELIST = 4,
    KIND_TRIANGLESTRIP = 5,
    KIND_TRIANGLEFAN = 6,
};

// Draws what is open, keeps the repeat setting and turns repeat on for the
// shape's life.
class CShapeScope
{
public:
    CShapeScope() : m_Repeat(GR_GetRepeat())
    {
        // Vertices batched earlier must be drawn with the old repeat setting, so they go out
        // before it changes.
        GR_Batch_Flush();
        GR_SetRepeat(true);
    }
    ~CShapeScope()
    {
        // The shape's own vertices may still be waiting and need repeat on, so the flush comes
        // before the restore.
        GR_Batch_Flush();
        GR_SetRepeat(m_Repeat);
    }
    // A copy would flush and restore a second time.
    CShapeScope(const CShapeScope&) = delete;
    CShapeScope& operator=(const CShapeScope&) = delete;

private:
    bool m_Repeat;
};

// The ring of a round shape: steps + 1 points, the last repeating the first.
struct SRing
{
    int32_t steps;
    float cosines[kMaxSteps + 1], sines[kMaxSteps + 1], u[kMaxSteps + 1];
    float cx, cy, rx, ry;

    // Takes the bounding box corners in either order; swapped ones give a negative radius and
    // mirror the ring. The step count is clamped, so 2 becomes 3 and 500 becomes 128, which keeps
    // every index inside the arrays.
    SRing(float x1, float y1, float x2, float y2, float hrepeat, int32_t requested)
        : steps(std::clamp(requested, 3, kMaxSteps)), cx((x1 + x2) / 2), cy((y1 + y2) / 2), rx((x2 - x1) / 2),
          ry((y2 - y1) / 2)
    {
        // The extra last point lies where the first does but has u = hrepeat instead of 0, so the
        // texture runs on to the seam. With 4 steps and hrepeat 2, u is 0, 0.5, 1, 1.5, 2.
        for (int32_t i = 0; i <= steps; ++i)
        {
            float a = static_cast<float>(i * 2 * kPi / steps);
            cosines[i] = static_cast<float>(std::cos(static_cast<double>(a)));
            sines[i] = static_cast<float>(std::sin(static_cast<double>(a)));
            u[i] = static_cast<float>(i) * hrepeat / static_cast<float>(steps);
        }
    }
    float X(int32_t i) const { return cosines[i] * rx + cx; }
    float Y(int32_t i) const { return sines[i] * ry + cy; }
};

// A fan closing the ring at z1, seen from below.
void BottomCap(const SRing& ring, float z1, int64_t texture)
{
    D3D_PrimitiveBegin(KIND_TRIANGLEFAN, texture);
    D3D_VertexNormalTexture(ring.cx, ring.cy, z1, 0, 0, -1, 0, 0);
    // Runs backwards, against the cylinder's top cap, so the face winds towards the other side.
    for (int32_t i = ring.steps; i >= 0; --i)
        D3D_VertexNormalTexture(ring.X(i), ring.Y(i), z1, 0, 0, -1, 0, 0);
    D3D_PrimitiveEnd();
}

// One side of the block; its corners go round the edge in order, so 0 1 2 and 2 3 0 split it into
// two triangles.
struct SFace
{
    float normal[3];
    int corners[4][3];  // 0 picks the first coordinate of an axis, 1 the second
};

// The order matters: D3D_DrawBlock treats index 1, the face with normal +z, differently when it
// assigns texture coordinates.
const SFace kBlockFaces[6] = {
    {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {{1, 0, 0}, {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}}},
    {{0, -1, 0}, {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
    {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
};
}  // namespace

// Sends 6 faces of 6 vertices, 36 in all, as one list. That fits a single batch, as
// D3D_AddVertexNormalTexture requires.
void D3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                   float vrepeat)
{
    CShapeScope scope;
    const float xs[2] = {x1, x2}, ys[2] = {y1, y2}, zs[2] = {z1, z2};
    D3D_PrimitiveBegin(KIND_TRIANGLELIST, texture);
    for (int f = 0; f < 6; ++f)
    {
        const SFace& face = kBlockFaces[f];
        // The top face's uvs follow its own corner order.
        const float us[4] = {0, f == 1 ? hrepeat : 0, hrepeat, f == 1 ? 0 : hrepeat};
        // Corners 0 to 3 get (0, 0), (0, vrepeat), (hrepeat, vrepeat), (hrepeat, 0) on most faces.
        // The top gets the second and fourth swapped.
        const float vs[4] = {0, f == 1 ? 0 : vrepeat, vrepeat, f == 1 ? vrepeat : 0};
        for (int k : {0, 1, 2, 2, 3, 0})
        {
            const int* c = face.corners[k];
            D3D_AddVertexNormalTexture(xs[c[0]], ys[c[1]], zs[c[2]], face.normal[0], face.normal[1],
                                       face.normal[2], us[k], vs[k]);
        }
    }
    D3D_PrimitiveEnd();
}

// Draws the cap at z2, the side, then the cap at z1. Only closed == 1 adds the caps; any other
// value leaves an open tube.
void D3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                      float vrepeat, int32_t closed, int32_t steps)
{
    CShapeScope scope;
    SRing ring(x1, y1, x2, y2, hrepeat, steps);
    if (closed == 1)
    {
        D3D_PrimitiveBegin(KIND_TRIANGLEFAN, texture);
        // Every cap vertex has the same texture coordinates, so the cap shows a single spot of the
        // texture.
        D3D_VertexNormalTexture(ring.cx, ring.cy, z2, 0, 0, 1, 0, vrepeat);
        for (int32_t i = 0; i <= ring.steps; ++i)
            D3D_VertexNormalTexture(ring.X(i), ring.Y(i), z2, 0, 0, 1, 0, vrepeat);
        D3D_PrimitiveEnd();
    }
    D3D_PrimitiveBegin(KIND_TRIANGLESTRIP, texture);
    // Each ring point gives a vertex at z2 and one at z1, so 3 steps make 8 vertices and 6
    // triangles. The cosine and sine serve as the outward normal, already of unit length.
    for (int32_t i = 0; i <= ring.steps; ++i)
    {
        D3D_VertexNormalTexture(ring.X(i), ring.Y(i), z2, ring.cosines[i], ring.sines[i], 0, ring.u[i], vrepeat);
        D3D_VertexNormalTexture(ring.X(i), ring.Y(i), z1, ring.cosines[i], ring.sines[i], 0, ring.u[i], 0);
    }
    D3D_PrimitiveEnd();
    if (closed == 1)
        BottomCap(ring, z1, texture);
}

// The side narrows from the ring at z1 to a point at z2, so closed == 1 adds only the bottom cap.
void D3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat, int32_t closed, int32_t steps)
{
    CShapeScope scope;
    SRing ring(x1, y1, x2, y2, hrepeat, steps);
    D3D_PrimitiveBegin(KIND_TRIANGLESTRIP, texture);
    for (int32_t i = 0; i <= ring.steps; ++i)
    {
        // The tip is repeated for each ring point so that every copy can have its own u. Half of
        // the strip's triangles have two corners at the tip and cover no area.
        D3D_VertexNormalTexture(ring.cx, ring.cy, z2, 0, 0, 1, ring.u[i], vrepeat);
        D3D_VertexNormalTexture(ring.X(i), ring.Y(i), z1, ring.cosines[i], ring.sines[i], 0, ring.u[i], 0);
    }
    D3D_PrimitiveEnd();
    if (closed == 1)
        BottomCap(ring, z1, texture);
}

// Stacks strips from the pole at z2 down to the one at z1, each joining two rings of latitude.
void D3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                       float vrepeat, int32_t steps)
{
    CShapeScope scope;
    SRing ring(x1, y1, x2, y2, hrepeat, steps);
    float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    // Half the steps, rounded up: 5 steps give 3 bands, and the minimum of 3 steps gives 2.
    int32_t bands = (ring.steps + 1) / 2;
    for (int32_t k = 0; k < bands; ++k)
    {
        // Angles are measured from the z2 pole, 0 there and pi at z1. The lower angle of one band
        // is computed just as the upper angle of the next, so their edges meet exactly.
        float a0 = static_cast<float>(k * kPi / bands), a1 = static_cast<float>((k + 1) * kPi / bands);
        float s0 = static_cast<float>(std::sin(static_cast<double>(a0)));
        float c0 = static_cast<float>(std::cos(static_cast<double>(a0)));
        float s1 = static_cast<float>(std::sin(static_cast<double>(a1)));
        float c1 = static_cast<float>(std::cos(static_cast<double>(a1)));
        // v grows from 0 at z2 to vrepeat at z1, the reverse of the cylinder and cone.
        float v0 = static_cast<float>(k) * vrepeat / static_cast<float>(bands);
        float v1 = static_cast<float>(k + 1) * vrepeat / static_cast<float>(bands);
        D3D_PrimitiveBegin(KIND_TRIANGLESTRIP, texture);
        for (int32_t i = 0; i <= ring.steps; ++i)
        {
            float c = ring.cosines[i], s = ring.sines[i];
            // The sine shrinks the ring towards the poles and the cosine sets the height. In the
            // first band s0 is 0, so all upper vertices fall on the pole.
            D3D_VertexNormalTexture(c * s0 * ring.rx + ring.cx, s * s0 * ring.ry + ring.cy, c0 * rz + cz, c * s0,
                                    s * s0, c0, ring.u[i], v0);
            D3D_VertexNormalTexture(c * s1 * ring.rx + ring.cx, s * s1 * ring.ry + ring.cy, c1 * rz + cz, c * s1,
                                    s * s1, c1, ring.u[i], v1);
        }
        D3D_PrimitiveEnd();
    }
}

// An upright rectangle over the line from (x1, y1) to (x2, y2), between heights z1 and z2.
void D3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat)
{
    CShapeScope scope;
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // Without length there is no direction for a normal and the division below would be by zero.
    // The scope still restores the repeat setting on this return.
    if (len == 0)
        return;
    // The wall's direction turned a quarter: from (0, 0) to (4, 0) the normal is (0, -1). Swapping
    // the two ends flips it.
    float nx = dy / len, ny = -dx / len;
    D3D_PrimitiveBegin(KIND_TRIANGLEFAN, texture);
    D3D_VertexNormalTexture(x1, y1, z1, nx, ny, 0, 0, 0);
    D3D_VertexNormalTexture(x2, y2, z1, nx, ny, 0, hrepeat, 0);
    D3D_VertexNormalTexture(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
    D3D_VertexNormalTexture(x1, y1, z2, nx, ny, 0, 0, vrepeat);
    D3D_PrimitiveEnd();
}

// z1 belongs to the x1 edge and z2 to the x2 edge, so different heights give a slope along x. The
// normal stays straight up even then.
void D3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                   float vrepeat)
{
    CShapeScope scope;
    D3D_PrimitiveBegin(KIND_TRIANGLEFAN, texture);
    // Going round the corners in this order, u runs along x and v along y.
    D3D_VertexNormalTexture(x1, y1, z1, 0, 0, 1, 0, 0);
    D3D_VertexNormalTexture(x1, y2, z1, 0, 0, 1, 0, vrepeat);
    D3D_VertexNormalTexture(x2, y2, z2, 0, 0, 1, hrepeat, vrepeat);
    D3D_VertexNormalTexture(x2, y1, z2, 0, 0, 1, hrepeat, 0);
    D3D_PrimitiveEnd();
}
