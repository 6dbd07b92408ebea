// Matrix builders, the device matrix table and the 3D transform state.
#include <gtest/gtest.h>

#include "RecordingDevice.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"

using namespace gfxtest;

namespace
{
// Multiplies the row vector (x, y, z, 1) by the matrix, so the translation sits in m[12] to m[14].
// There is no division by out[3], which is enough for the rotations and the orthographic
// projection tested here.
void Apply(const Matrix& m, float x, float y, float z, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + m.m[12 + c];
}

class Transform : public ::testing::Test
{
protected:
    // The viewport size is fixed because the projection shift is computed from it. The stack and
    // the world transform are global and would otherwise carry over from an earlier test.
    void SetUp() override
    {
        g_DeviceState.viewportWidth = 640;
        g_DeviceState.viewportHeight = 480;
        D3D_TransformStackClear();
        D3D_TransformSetIdentity();
    }
    ScopedRecordingDevice dev;
};

// Angles are in degrees. For the input (1, 0, 0) the result is simply the first row of the matrix,
// here (0, -1, 0).
TEST(MatrixBuild, RotationZBy90MapsXOntoMinusY)
{
    Matrix m;
    Matrix_RotationZ(&m, 90.0f);
    float p[4];
    Apply(m, 1, 0, 0, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], -1.0f, 1e-6f);
}

// The two builders turn in opposite directions for the same sign of angle. The axis has length 2
// on purpose, to show that it need not be a unit vector and that the caller's copy is changed.
TEST(MatrixBuild, AxisRotationAboutXWithTheNegatedAngleEqualsRotationX)
{
    Matrix a, b;
    Vec3 axis{2, 0, 0};
    Matrix_RotationAxis(&a, &axis, -30.0f);
    Matrix_RotationX(&b, 30.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(axis.x, 1.0f) << "the axis is normalised in place";
}

// Room point (0, 0) lies at (-320, -240) from the eye. Scaled by 2/640 and 2/-480 it becomes (-1,
// 1): the negative height is what flips y. Depth is (16000 - 1) / 31999, about 0.5, well inside
// the clip range.
TEST(MatrixBuild, OrthoViewOfARoomMapsItsCornersToTheViewCorners)
{
    Matrix view, proj, vp;
    Vec3 eye{320, 240, -16000}, target{320, 240, 0}, up{0, 1, 0};
    Matrix_LookAtLH(&view, &eye, &target, &up);
    Matrix_OrthoLH(&proj, 640, -480, 1, 32000);
    // View comes first, because points are row vectors multiplied from the left.
    Matrix_Multiply(&vp, &view, &proj);
    float p[4];
    Apply(vp, 0, 0, 0, p);
    EXPECT_NEAR(p[0], -1.0f, 1e-5f);
    EXPECT_NEAR(p[1], 1.0f, 1e-5f) << "y grows downward: room top is clip top";
    Apply(vp, 640, 480, 0, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-5f);
    EXPECT_NEAR(p[1], -1.0f, 1e-5f);
    EXPECT_GT(p[2], 0.0f);
    EXPECT_LT(p[2], 1.0f);
}

// Clip space is 2 units wide, so one of 640 pixels is 2/640 and half of one is 1/640. Reading the
// matrix back gives the shifted one, not the one passed in.
TEST_F(Transform, AProjectionIsShiftedByHalfAPixelOfTheViewport)
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_PROJECTION, m);
    float got[16];
    GR_D3D_GetMatrix(MATRIX_PROJECTION, got);
    EXPECT_FLOAT_EQ(got[12], -1.0f / 640.0f);
    EXPECT_FLOAT_EQ(got[13], 1.0f / 480.0f);
    EXPECT_FLOAT_EQ(dev->transforms[1][12], -1.0f / 640.0f) << "the device gets the shifted matrix";
}

// The world matrix is set last and must still show up in the product. The 10 from the translation
// passes through the identity view, then the projection adds its half-pixel shift.
TEST_F(Transform, WorldViewProjectionFollowsEverySet)
{
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_VIEW, id);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, id);
    D3D_TransformSetTranslation(10, 0, 0);
    float wvp[16];
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    EXPECT_FLOAT_EQ(wvp[12], 10.0f - 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(wvp[13], 1.0f / 480.0f);
}

// For x = 1, translating first gives (1 + 10) * 2 = 22 and scaling first gives 1 * 2 + 10 = 12.
// The Set calls replace the transform, so the second case does not inherit the first.
TEST_F(Transform, AddAppliesAfterTheExistingTransform)
{
    struct
    {
        bool translateFirst;
        float x;
    } cases[] = {{true, 22.0f}, {false, 12.0f}};
    for (const auto& c : cases)
    {
        if (c.translateFirst)
        {
            D3D_TransformSetTranslation(10, 0, 0);
            D3D_TransformAddScaling(2, 2, 2);
        }
        else
        {
            D3D_TransformSetScaling(2, 2, 2);
            D3D_TransformAddTranslation(10, 0, 0);
        }
        float x = 1, y = 0, z = 0;
        D3D_TransformVertex(&x, &y, &z);
        EXPECT_FLOAT_EQ(x, c.x);
    }
}

// The 52nd push is refused with false, and so is a pop from the empty stack.
TEST_F(Transform, TheStackHoldsFiftyOneMatrices)
{
    for (int i = 0; i < 51; ++i)
        ASSERT_TRUE(D3D_TransformStackPush()) << i;
    EXPECT_FALSE(D3D_TransformStackPush());
    D3D_TransformStackClear();
    EXPECT_FALSE(D3D_TransformStackPop());
    EXPECT_TRUE(D3D_TransformStackEmpty());
}

// Pop copies the top matrix into the current transform and removes it. Top copies without
// removing, and Discard removes without touching the transform. The origin maps to (5, 6, 7) only
// if the translation came back, since scaling or identity would leave it at 0.
TEST_F(Transform, PushChangePopRestoresAndTopDiscardKeeps)
{
    D3D_TransformSetTranslation(5, 6, 7);
    ASSERT_TRUE(D3D_TransformStackPush());
    D3D_TransformSetScaling(3, 3, 3);
    ASSERT_TRUE(D3D_TransformStackPop());
    float x = 0, y = 0, z = 0;
    D3D_TransformVertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 5.0f);
    ASSERT_TRUE(D3D_TransformStackPush());
    D3D_TransformSetIdentity();
    ASSERT_TRUE(D3D_TransformStackTop());
    ASSERT_TRUE(D3D_TransformStackDiscard());
    EXPECT_TRUE(D3D_TransformStackEmpty());
    x = y = z = 0;
    D3D_TransformVertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(y, 6.0f);
}

// Outside 3D mode a requested 500 reads back as 0. In 3D mode the range is -16000 to 16000. The
// last two calls put the global mode and depth back for later tests.
TEST_F(Transform, DepthIsClampedIn3DModeAndZeroOutsideIt)
{
    D3D_SetDepth(500);
    EXPECT_EQ(D3D_GetDepth(), 0.0f);
    D3D_SetEnabled(true);
    D3D_SetDepth(20000);
    EXPECT_EQ(D3D_GetDepth(), 16000.0f);
    D3D_SetDepth(-20000);
    EXPECT_EQ(D3D_GetDepth(), -16000.0f);
    D3D_SetEnabled(false);
    D3D_SetDepth(0);
}

// 3D mode is already off, so the call succeeds without a single device call. Forget first drops
// what the set-up recorded.
TEST_F(Transform, EnablingTheSameModeTwiceDoesNotFlush)
{
    dev->Forget();
    EXPECT_TRUE(D3D_SetEnabled(false));
    EXPECT_TRUE(dev->calls.empty());
}
}  // namespace
