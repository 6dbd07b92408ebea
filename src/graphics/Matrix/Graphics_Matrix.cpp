/*
 * Builds 4x4 float matrices and hands them to the device as world, view and projection. They are
 * meant for row vectors, with the translation in elements 12 to 14, so in a product the left
 * matrix acts first. The projection setters derive a view from eye, target and up, and most also
 * set a projection with its fog range. The world transform is not kept here: it is read back from
 * the device, multiplied and set again. Only the transform stack, the 3D flag and the depth are
 * stored in this code.
 */
#include "graphics/Matrix/Graphics_Matrix.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Surface/Graphics_Surface.h"

namespace
{
constexpr double kDegToRad = 0.01745329238474369;  // pi/180 from single-precision pi
constexpr double kOrthoDegToRad = 3.1415927410125732 / 180.0;
constexpr int kStackSize = 51;

// The transform stack and the 3D mode a run set.
struct SMatrixState
{
    Matrix transformStack[kStackSize];
    // Index of the last pushed entry, -1 when empty, at most kStackSize - 1.
    int32_t transformTop = -1;
    bool d3dEnabled = false;
    float d3dDepth = 0.0f;
};
TLayerState<SMatrixState> g_Matrix(EStateLayer::Graphics, "transforms");

// Takes degrees. The radians are rounded to float before the double sine and cosine, so 90 degrees
// gives a cosine that is tiny but not exactly 0.
void AngleCS(float angle, float* c, float* s)
{
    float a = static_cast<float>(angle * kDegToRad);
    *c = static_cast<float>(std::cos(static_cast<double>(a)));
    *s = static_cast<float>(std::sin(static_cast<double>(a)));
}

// Writes from element 0 on, row by row, without a bounds check; pass exactly 16 values.
void Set(Matrix* out, std::initializer_list<float> values)
{
    int i = 0;
    for (float v : values)
        out->m[i++] = v;
}

Matrix World()
{
    Matrix w;
    GR_D3D_GetMatrix(MATRIX_WORLD, w.m);
    return w;
}

void SetWorld(const Matrix& m)
{
    GR_D3D_SetMatrix(MATRIX_WORLD, m.m);
}

// The new transform goes on the right and so acts after those already set. With a world that moves
// x by 10, adding a scale of 2 takes x = 1 to 11 and then to 22.
void AddWorld(const Matrix& m)
{
    Matrix w = World(), r;
    Matrix_Multiply(&r, &w, &m);
    SetWorld(r);
}

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    Matrix_Identity(&m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Matrix Scaling(float x, float y, float z)
{
    Matrix m;
    Matrix_Identity(&m);
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

// The angle is negated because Matrix_RotationAxis turns the opposite way to Matrix_RotationX, Y
// and Z; about (0, 0, 1) this gives the same matrix as Matrix_RotationZ.
Matrix Axis(float x, float y, float z, float angle)
{
    Matrix m;
    Vec3 axis{x, y, z};
    Matrix_RotationAxis(&m, &axis, -angle);
    return m;
}

template <void (*Build)(Matrix*, float)>
Matrix Rotation(float angle)
{
    Matrix m;
    Build(&m, angle);
    return m;
}

// The near and far planes double as the fog range, so each caller must pass the same planes it
// built the projection with.
void SetViewAndProjection(const Matrix& view, float zn, float zf, bool ortho, const Matrix& projection)
{
    GR_D3D_SetMatrix(MATRIX_VIEW, view.m);
    g_DeviceState.fogNear = zn;
    g_DeviceState.fogFar = zf;
    g_DeviceState.orthographic = ortho;
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection.m);
}
}  // namespace

// (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The vector must not be zero: 1/0 is infinite,
// and 0 times that is NaN.
void Vec3::Normalize()
{
    float len = std::sqrt(x * x + y * y + z * z);
    float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

void Vec3::Normalized(Vec3* out) const
{
    *out = *this;
    out->Normalize();
}

void Vec3_Set(float x, float y, float z, Vec3* out)
{
    out->x = x;
    out->y = y;
    out->z = z;
}

void Matrix_Identity(Matrix* out)
{
    Set(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// Sums into a local first, so out may be the same matrix as a or b.
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a->m[i * 4 + k] * b->m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    *out = r;
}

void Matrix_RotationX(Matrix* out, float angle)
{
    float c, s;
    AngleCS(angle, &c, &s);
    Set(out, {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
}

void Matrix_RotationY(Matrix* out, float angle)
{
    float c, s;
    AngleCS(angle, &c, &s);
    Set(out, {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1});
}

// For row vectors a positive angle turns x towards negative y: 90 degrees takes (1, 0, 0) to about
// (0, -1, 0).
void Matrix_RotationZ(Matrix* out, float angle)
{
    float c, s;
    AngleCS(angle, &c, &s);
    Set(out, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// Normalises the caller's axis in place, so the vector passed in changes; its length must not be
// zero.
void Matrix_RotationAxis(Matrix* out, Vec3* axis, float angle)
{
    axis->Normalize();
    float c, s;
    AngleCS(angle, &c, &s);
    float t = 1.0f - c;
    float x = axis->x, y = axis->y, z = axis->z;
    Set(out, {t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,  //
              t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,  //
              t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,  //
              0, 0, 0, 1});
}

// The columns are the camera's right, up and forward axes, and the last row moves the eye to the
// origin. Eye and target must differ and up must not be parallel to the view direction, or a zero
// vector gets normalised. The second cross product makes up square to the other two axes.
void Matrix_LookAtLH(Matrix* out, const Vec3* eye, const Vec3* target, const Vec3* up)
{
    Vec3 z{target->x - eye->x, target->y - eye->y, target->z - eye->z};
    z.Normalize();
    Vec3 u = *up;
    u.Normalize();
    Vec3 x{u.y * z.z - u.z * z.y, u.z * z.x - u.x * z.z, u.x * z.y - u.y * z.x};
    x.Normalize();
    Vec3 y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    y.Normalize();
    float dx = x.x * eye->x + x.y * eye->y + x.z * eye->z;
    float dy = y.x * eye->x + y.y * eye->y + y.z * eye->z;
    float dz = z.x * eye->x + z.y * eye->y + z.z * eye->z;
    Set(out, {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dx, -dy, -dz, 1});
}

// fov is the vertical angle in radians. Depth maps to 0 at zn and 1 at zf after the divide by z:
// with planes 1 and 3, z = 3 gives (3 * 1.5 - 1.5) / 3 = 1. The planes must differ.
void Matrix_PerspectiveFovLH(Matrix* out, float fov, float aspect, float zn, float zf)
{
    float ys = 1.0f / std::tan(fov / 2.0f);
    float xs = ys / aspect;
    Set(out, {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0});
}

// w and h are the size of the view at the near plane: x = w / 2 at z = zn gives zn, and dividing
// by z makes it 1.
void Matrix_PerspectiveLH(Matrix* out, float w, float h, float zn, float zf)
{
    Set(out, {2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0});
}

// Depth is linear here, (z - zn) / (zf - zn), and w stays 1, so distance does not change size.
void Matrix_OrthoLH(Matrix* out, float w, float h, float zn, float zf)
{
    Set(out, {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1});
}

bool D3D_GetEnabled()
{
    return g_Matrix.d3dEnabled;
}

bool D3D_SetEnabled(bool flag)
{
    if (flag == g_Matrix.d3dEnabled)
        return true;
    // Flushed before the switch, so that what is already batched is drawn under the old mode. An
    // unchanged flag returns above without this cost.
    GR_Batch_Flush();
    g_Matrix.d3dEnabled = flag;
    GR_D3D_SetPerspective(flag);
    GR_D3D_SetHidden(flag);
    return true;
}

void D3D_ClearDepth()
{
    Graphics::Clear(0, 1.0f, 0, 2 | 4);
}

// With 3D off a call stores 0 whatever it is given; with 3D on, 20000 becomes 16000.
// D3D_SetEnabled does not touch the stored depth.
void D3D_SetDepth(float depth)
{
    if (!g_Matrix.d3dEnabled)
        g_Matrix.d3dDepth = 0.0f;
    else
        g_Matrix.d3dDepth = depth > 16000.0f ? 16000.0f : depth < -16000.0f ? -16000.0f : depth;
}

float D3D_GetDepth()
{
    return g_Matrix.d3dDepth;
}

// Replaces only the view; the projection, fog range and sprite culling setting stay as they were.
void D3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz)
{
    Vec3 from{fx, fy, fz}, to{tx, ty, tz}, up{ux, uy, uz};
    Matrix view;
    Matrix_LookAtLH(&view, &from, &to, &up);
    GR_D3D_SetMatrix(MATRIX_VIEW, view.m);
}

void D3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz,
                          float angle, float aspect, float zn, float zf)
{
    Vec3 from{fx, fy, fz}, to{tx, ty, tz}, up{ux, uy, uz};
    Matrix view, proj;
    Matrix_LookAtLH(&view, &from, &to, &up);
    // The angle comes in degrees, while Matrix_PerspectiveFovLH wants radians.
    Matrix_PerspectiveFovLH(&proj, static_cast<float>(angle * kDegToRad), aspect, zn, zf);
    SetViewAndProjection(view, zn, zf, false, proj);
    Surface_SetSkipSpriteCulling(true);
}

// Looks straight at the centre of the region, and the angle tilts the up vector. The negative
// height makes y grow downwards: for 0, 0, 640, 480 at angle 0, the point (0, 0) lands at (-1, 1),
// the top left. From an eye at -16000, planes 1 and 32000 cover z from -15999 to 16000.
void D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    float cx = x + w / 2, cy = y + h / 2;
    float r = static_cast<float>(-angle * kOrthoDegToRad);
    Vec3 eye{cx, cy, -16000.0f}, target{cx, cy, 0.0f}, up{std::sin(r), std::cos(r), 0.0f};
    Matrix view, proj;
    Matrix_LookAtLH(&view, &eye, &target, &up);
    Matrix_OrthoLH(&proj, w, -h, 1.0f, 32000.0f);
    SetViewAndProjection(view, 1.0f, 32000.0f, true, proj);
    Surface_SetSkipSpriteCulling(false);
}

void D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    float cx = x + w / 2, cy = y + h / 2;
    float r = static_cast<float>(-angle * kDegToRad);
    Vec3 eye{cx, cy, -w}, target{cx, cy, 0.0f}, up{std::sin(r), std::cos(r), 0.0f};
    Matrix view, proj;
    Matrix_LookAtLH(&view, &eye, &target, &up);
    // The eye is w away from z = 0, and the near plane at 1 is 1 by h / w, so the view at z = 0 is
    // exactly w by h: for 640 x 480, 1 x 0.75 grows 640 times. w must not be 0.
    Matrix_PerspectiveLH(&proj, w / w, h / w, 1.0f, 32000.0f);
    SetViewAndProjection(view, 1.0f, 32000.0f, false, proj);
    Surface_SetSkipSpriteCulling(true);
}

void D3D_TransformSetIdentity()
{
    Matrix m;
    Matrix_Identity(&m);
    SetWorld(m);
}
// The Set functions discard the current world matrix; the Add functions below combine with it
// through AddWorld.
void D3D_TransformSetTranslation(float x, float y, float z) { SetWorld(Translation(x, y, z)); }
void D3D_TransformSetScaling(float x, float y, float z) { SetWorld(Scaling(x, y, z)); }
void D3D_TransformSetRotationX(float angle) { SetWorld(Rotation<Matrix_RotationX>(angle)); }
void D3D_TransformSetRotationY(float angle) { SetWorld(Rotation<Matrix_RotationY>(angle)); }
void D3D_TransformSetRotationZ(float angle) { SetWorld(Rotation<Matrix_RotationZ>(angle)); }
void D3D_TransformSetRotationAxis(float x, float y, float z, float angle) { SetWorld(Axis(x, y, z, angle)); }
void D3D_TransformAddTranslation(float x, float y, float z) { AddWorld(Translation(x, y, z)); }
void D3D_TransformAddScaling(float x, float y, float z) { AddWorld(Scaling(x, y, z)); }
void D3D_TransformAddRotationX(float angle) { AddWorld(Rotation<Matrix_RotationX>(angle)); }
void D3D_TransformAddRotationY(float angle) { AddWorld(Rotation<Matrix_RotationY>(angle)); }
void D3D_TransformAddRotationZ(float angle) { AddWorld(Rotation<Matrix_RotationZ>(angle)); }
void D3D_TransformAddRotationAxis(float x, float y, float z, float angle) { AddWorld(Axis(x, y, z, angle)); }

// Only resets the index; the world matrix stays, and later pushes overwrite the old entries.
void D3D_TransformStackClear()
{
    g_Matrix.transformTop = -1;
}

bool D3D_TransformStackEmpty()
{
    return g_Matrix.transformTop < 0;
}

// Saves a copy of the current world matrix and leaves that matrix in force. When all 51 places are
// taken it returns false and changes nothing.
bool D3D_TransformStackPush()
{
    if (g_Matrix.transformTop >= kStackSize - 1)
        return false;
    ++g_Matrix.transformTop;
    g_Matrix.transformStack[g_Matrix.transformTop] = World();
    return true;
}

// Restores the last saved matrix and removes it. On an empty stack the world matrix is left alone.
bool D3D_TransformStackPop()
{
    if (g_Matrix.transformTop < 0)
        return false;
    SetWorld(g_Matrix.transformStack[g_Matrix.transformTop]);
    --g_Matrix.transformTop;
    return true;
}

// Restores like a pop but keeps the entry, so the same matrix can be restored again.
bool D3D_TransformStackTop()
{
    if (g_Matrix.transformTop < 0)
        return false;
    SetWorld(g_Matrix.transformStack[g_Matrix.transformTop]);
    return true;
}

// Drops the last entry without touching the world matrix.
bool D3D_TransformStackDiscard()
{
    if (g_Matrix.transformTop < 0)
        return false;
    --g_Matrix.transformTop;
    return true;
}

void D3D_TransformVertex(float* x, float* y, float* z)
{
    Matrix w = World();
    const float* m = w.m;
    // Copied first, since all three results need the original values. There is no divide by w: a
    // world moved by (5, 0, 0) takes (1, 2, 3) to (6, 2, 3).
    double px = *x, py = *y, pz = *z;
    double rx = px * m[0] + py * m[4] + pz * m[8] + m[12];
    double ry = px * m[1] + py * m[5] + pz * m[9] + m[13];
    double rz = px * m[2] + py * m[6] + pz * m[10] + m[14];
    *x = static_cast<float>(rx);
    *y = static_cast<float>(ry);
    *z = static_cast<float>(rz);
}
