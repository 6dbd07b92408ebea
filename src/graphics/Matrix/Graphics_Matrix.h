// Matrix arithmetic (row vectors, left-handed) and the 3D drawing state.
#pragma once
#include <cstdint>

// Declares float vector and matrix types, free functions that hand their result back through an
// out pointer, and the D3D_ calls for projection, transform and depth. Those D3D_ calls take no
// state object, so all their callers work on one shared state and a change by one shows up in the
// others. The shape code reads the depth from here while it builds each vertex.
struct Vec3
{
    float x, y, z;
    void Normalize();
    // Being const, this leaves the vector as it is and writes to out, where Normalize works in
    // place.
    void Normalized(Vec3* out) const;
};
void Vec3_Set(float x, float y, float z, Vec3* out);

struct Matrix
{
    float m[16];
};

void Matrix_Identity(Matrix* out);
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b);
void Matrix_RotationX(Matrix* out, float angle);
void Matrix_RotationY(Matrix* out, float angle);
void Matrix_RotationZ(Matrix* out, float angle);
// The axis is not const, unlike the vectors of Matrix_LookAtLH, so a const Vec3 cannot be passed.
void Matrix_RotationAxis(Matrix* out, Vec3* axis, float angle);
void Matrix_LookAtLH(Matrix* out, const Vec3* eye, const Vec3* target, const Vec3* up);
void Matrix_PerspectiveFovLH(Matrix* out, float fov, float aspect, float zn, float zf);
void Matrix_PerspectiveLH(Matrix* out, float w, float h, float zn, float zf);
void Matrix_OrthoLH(Matrix* out, float w, float h, float zn, float zf);

// 3D state.
bool D3D_GetEnabled();
bool D3D_SetEnabled(bool flag);
void D3D_ClearDepth();
void D3D_SetDepth(float depth);
float D3D_GetDepth();
// Three triples in the order f, t, u. All are plain floats, so the compiler will not notice
// swapped triples.
void D3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz);
void D3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz,
                          float angle, float aspect, float zn, float zf);
void D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);
void D3D_TransformSetIdentity();
void D3D_TransformSetTranslation(float x, float y, float z);
void D3D_TransformSetScaling(float x, float y, float z);
void D3D_TransformSetRotationX(float angle);
void D3D_TransformSetRotationY(float angle);
void D3D_TransformSetRotationZ(float angle);
void D3D_TransformSetRotationAxis(float x, float y, float z, float angle);
void D3D_TransformAddTranslation(float x, float y, float z);
void D3D_TransformAddScaling(float x, float y, float z);
void D3D_TransformAddRotationX(float angle);
void D3D_TransformAddRotationY(float angle);
void D3D_TransformAddRotationZ(float angle);
void D3D_TransformAddRotationAxis(float x, float y, float z, float angle);
void D3D_TransformStackClear();
bool D3D_TransformStackEmpty();
bool D3D_TransformStackPush();
bool D3D_TransformStackPop();
bool D3D_TransformStackTop();
bool D3D_TransformStackDiscard();
void D3D_TransformVertex(float* x, float* y, float* z);
