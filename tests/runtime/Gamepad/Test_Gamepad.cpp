// Pad values from a platform reading, the gp_* code mapping, dead zone,
// threshold and axes read as buttons.
#include <gtest/gtest.h>

#include "platform/sdl/SDLGamepad.h"
#include "runtime/Gamepad/Gamepad_Main.h"

namespace
{
// Exercises a 16-button, 4-axis pad through single frames of input. ConnectedPad splits a platform
// reading into button and axis floats and feeds them as the pad's first frame, so a button held in
// the reading also counts as just pressed. The mapping test needs no pad, and the frame test feeds
// its own arrays, since a press or release shows only between two frames.
CGamepad ConnectedPad(const SPlatformPadState& s)
{
    CGamepad pad(16, 4);
    pad.SetConnected(true);
    float b[16], a[4];
    Gamepad_Values(s, b, a);
    pad.NewFrame(b, a);
    return pad;
}

TEST(Gamepad, CodesMapToButtonsAndAxes)
{
    // The 0x8000 bit on the vertical axes asks for the sign to be flipped. A code past the range,
    // 32789, falls back to 0, while a small number such as 7 passes through unchanged.
    struct
    {
        int32_t code, button, axis;
    } cases[] = {
        {32769, 12, 0}, {32770, 13, 0}, {32771, 14, 0}, {32772, 15, 0}, {32773, 8, 0},      {32774, 9, 0},
        {32775, 10, 0}, {32776, 11, 0}, {32777, 5, 0},  {32778, 4, 0},  {32779, 6, 0},      {32780, 7, 0},
        {32781, 0, 0},  {32782, 1, 0},  {32783, 2, 0},  {32784, 3, 0},  {32785, 0, 0},      {32786, 0, 0x8001},
        {32787, 0, 2},  {32788, 0, 0x8003}, {32789, 0, 0}, {7, 7, 7},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(Gamepad_MapButton(c.code), c.button) << c.code;
        EXPECT_EQ(Gamepad_MapAxis(c.code), c.axis) << c.code;
    }
}

TEST(Gamepad, TriggersAreButtonsTenAndElevenAndUpIsNegativeOnTheVerticalAxis)
{
    SPlatformPadState s;
    // A full trigger is divided by 256, so it reads 255/256 and never quite 1.
    s.leftTrigger = 255;
    s.thumbLY = 32767;  // pushed fully up
    s.buttons = 0x1001;  // face 1 and pad up
    CGamepad pad = ConnectedPad(s);
    EXPECT_FLOAT_EQ(pad.ButtonValue(10), 255.0f / 256.0f);
    EXPECT_TRUE(pad.ButtonCheck(10));
    EXPECT_FALSE(pad.ButtonCheck(11));
    EXPECT_TRUE(pad.ButtonCheck(Gamepad_MapButton(32769)));
    EXPECT_TRUE(pad.ButtonPressed(0));
    EXPECT_NEAR(pad.AxisValue(Gamepad_MapAxis(32786)), -32767.0f / 32768.0f, 1e-6);
    EXPECT_FALSE(pad.ButtonCheck(16));
    EXPECT_FALSE(pad.ButtonCheck(-1));
}

TEST(Gamepad, DeadZoneAndAxesReadAsButtons)
{
    SPlatformPadState s;
    s.thumbLX = static_cast<int16_t>(0.1f * 32768);
    s.thumbRX = static_cast<int16_t>(0.6f * 32768);
    s.thumbRY = static_cast<int16_t>(-0.5f * 32768);
    CGamepad pad = ConnectedPad(s);
    // The dead zone applies when a value is read, so setting it after the frame still counts. What
    // lies beyond it is stretched over the full range: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    pad.m_DeadZone = 0.2f;
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.0f);
    EXPECT_NEAR(pad.AxisValue(2), 0.5f, 1e-4);
    // Axis 0 read as a button stays 0 inside the dead zone; axis 3 pushed
    // down only shows on its negative side.
    EXPECT_FLOAT_EQ(pad.ButtonValue(GAMEPAD_FLAG_CROSS | 0), 0.0f);
    // Read as a button, the axis keeps its unstretched 0.6.
    EXPECT_NEAR(pad.ButtonValue(GAMEPAD_FLAG_CROSS | 2), 0.6f, 1e-4);
    EXPECT_FLOAT_EQ(pad.ButtonValue(GAMEPAD_FLAG_CROSS | 3), 0.0f);
    EXPECT_NEAR(pad.ButtonValue(GAMEPAD_FLAG_CROSS | GAMEPAD_FLAG_NEGATIVE | 3), 0.5f, 1e-4);
    EXPECT_TRUE(pad.ButtonCheck(GAMEPAD_FLAG_CROSS | GAMEPAD_FLAG_NEGATIVE | 3));
}

TEST(Gamepad, ADisconnectedPadReadsNothing)
{
    SPlatformPadState s;
    s.buttons = 0xFFFF;
    CGamepad pad = ConnectedPad(s);
    pad.SetDescription("pad");
    pad.SetConnected(false);
    EXPECT_EQ(pad.ButtonCount(), 0);
    EXPECT_FALSE(pad.ButtonCheck(0));
    // Reconnecting brings back the description but not the buttons held before.
    pad.SetConnected(true);
    EXPECT_FLOAT_EQ(pad.ButtonValue(0), 0.0f);
    EXPECT_STREQ(pad.Description(), "pad");
    // Vibration strengths are clamped to 0..1.
    pad.SetVibration(2.0f, -1.0f);
    EXPECT_FLOAT_EQ(pad.m_VibrationLeft, 1.0f);
    EXPECT_FLOAT_EQ(pad.m_VibrationRight, 0.0f);
}

TEST(Gamepad, ButtonsPressAndReleaseAcrossFrames)
{
    CGamepad pad(16, 4);
    pad.SetConnected(true);
    float up[16] = {}, down[16] = {}, axes[4] = {};
    down[4] = 1.0f;
    pad.NewFrame(down, axes);
    EXPECT_TRUE(pad.ButtonPressed(4));
    pad.NewFrame(down, axes);
    EXPECT_FALSE(pad.ButtonPressed(4));
    EXPECT_TRUE(pad.ButtonCheck(4));
    pad.NewFrame(up, axes);
    EXPECT_TRUE(pad.ButtonReleased(4));
    EXPECT_FALSE(pad.ButtonReleased(20));
}
}  // namespace
