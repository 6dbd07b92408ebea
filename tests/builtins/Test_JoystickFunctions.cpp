// The joystick built-ins over a virtual SDL joystick with six axes, a hat
// and ten buttons.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "MathTestSupport.h"
#include "VirtualPad.h"
#include "runtime/Gamepad/Gamepad_Main.h"

namespace
{
using mathtest::CallArgs;

// Each test gets its own virtual pad. gtest runs TearDown even after a skip or a fatal failure in
// SetUp, so Release can meet a pad with no device or no open stick.
class JoystickFunctions : public mathtest::GroupTest
{
protected:
    void SetUp() override
    {
        mathtest::GroupTest::SetUp();
        ASSERT_TRUE(pad.Start()) << SDL_GetError();
        // The counts are axes, buttons, hats, in that order. A negative index means the device
        // could not be attached, and the test is then skipped, not failed.
        pad.device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 10, 1);
        if (pad.device < 0)
            GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
        pad.stick = SDL_JoystickOpen(pad.device);
        ASSERT_NE(pad.stick, nullptr) << SDL_GetError();
        // Runs last, once the device is attached and open.
        Gamepad_Init();
    }
    void TearDown() override
    {
        pad.Release();
        mathtest::GroupTest::TearDown();
    }
    SVirtualPad pad;
};

TEST_F(JoystickFunctions, CountsAndEveryAxis)
{
    EXPECT_EQ(CallArgs("joystick_exists", {1}).real, 1);
    EXPECT_EQ(CallArgs("joystick_exists", {2}).real, 0);
    EXPECT_EQ(CallArgs("joystick_axes", {1}).real, 6);
    EXPECT_EQ(CallArgs("joystick_buttons", {1}).real, 10);
    EXPECT_EQ(CallArgs("joystick_has_pov", {1}).real, 1);
    EXPECT_EQ(CallArgs("joystick_axes", {2}).real, 0);
    EXPECT_EQ(CallArgs("joystick_has_pov", {2}).real, 0);

    // SDL's -32768..32767 is the interface's 0..65535.
    const struct
    {
        const char* name;
        int axis;
        Sint16 value;
        // Computed as (value + 32768) / 32767 - 1 in float: 16383 becomes 49151, then about
        // 0.50001. Double arithmetic here would miss by more than EXPECT_DOUBLE_EQ tolerates.
        double expected;
    } axes[] = {
        {"joystick_xpos", 0, -32768, -1.0},
        {"joystick_ypos", 1, 32767, 65535.0f / 32767.0f - 1.0f},
        {"joystick_zpos", 2, -1, 0.0},  // 32767
        {"joystick_rpos", 3, 0, 32768.0f / 32767.0f - 1.0f},
        {"joystick_upos", 4, -32768, -1.0},
        {"joystick_vpos", 5, 16383, 49151.0f / 32767.0f - 1.0f},
    };
    // All axes are set before the first read, so a function that reads its neighbour's axis gets a
    // different number.
    for (const auto& a : axes)
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad.stick, a.axis, a.value), 0);
    for (const auto& a : axes)
    {
        SCOPED_TRACE(a.name);
        EXPECT_DOUBLE_EQ(CallArgs(a.name, {1}).real, a.expected);
        EXPECT_EQ(CallArgs(a.name, {2}).real, 0) << "no second joystick";
    }
}

TEST_F(JoystickFunctions, PovAndButtons)
{
    const struct
    {
        Uint8 hat;
        double degrees;
    } hats[] = {
        {SDL_HAT_CENTERED, -1}, {SDL_HAT_UP, 0},     {SDL_HAT_RIGHT, 90},     {SDL_HAT_RIGHTDOWN, 135},
        {SDL_HAT_DOWN, 180},    {SDL_HAT_LEFT, 270}, {SDL_HAT_LEFTUP, 315},
    };
    for (const auto& h : hats)
    {
        ASSERT_EQ(SDL_JoystickSetVirtualHat(pad.stick, 0, h.hat), 0);
        EXPECT_EQ(CallArgs("joystick_pov", {1}).real, h.degrees) << int(h.hat);
    }
    // A missing joystick reads like a centred hat, -1, where the axis functions give 0.
    EXPECT_EQ(CallArgs("joystick_pov", {2}).real, -1);

    // SDL counts buttons from 0 and the built-in from 1, so SDL's 9 is button 10 here. Number 33
    // lies past the ten buttons and reads 0.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad.stick, 9, 1), 0);
    EXPECT_EQ(CallArgs("joystick_check_button", {1, 10}).real, 1);
    EXPECT_EQ(CallArgs("joystick_check_button", {1, 9}).real, 0);
    EXPECT_EQ(CallArgs("joystick_check_button", {1, 33}).real, 0);
}
}  // namespace
