// The gamepad built-ins over a virtual SDL game controller: dead zone,
// vertical negation, range errors and vibration as the pad's rumble sees it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "MathTestSupport.h"
#include "VirtualPad.h"
#include "runtime/Gamepad/Gamepad_Main.h"

namespace
{
using mathtest::CallArgs;
using mathtest::LastError;

constexpr int gp_face1 = 32769, gp_axislh = 32785, gp_axislv = 32786;

// The fields start at 1 rather than 0, so a later reading of 0 proves that the callback stored it
// and not that nothing happened.
struct SRumble
{
    int calls = 0;
    Uint16 low = 1, high = 1;
};
SRumble g_Rumble;

// SDL calls this when the virtual pad is told to rumble. The user data pointer is ignored and the
// strengths go into the global record, where a test reads them after a poll. Returning 0 tells SDL
// that the rumble worked.
int SDLCALL OnRumble(void*, Uint16 low, Uint16 high)
{
    ++g_Rumble.calls;
    g_Rumble.low = low;
    g_Rumble.high = high;
    return 0;
}

class GamepadFunctions : public mathtest::GroupTest
{
protected:
    void SetUp() override
    {
        mathtest::GroupTest::SetUp();
        ASSERT_TRUE(pad.Start()) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        // Zeroing leaves the callbacks not set below null. The version must then be filled in,
        // because SDL checks it before it accepts the description.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // The pad gets as many axes and buttons as SDL's controller enums have, so the tests can
        // pass an SDL_CONTROLLER_* value directly as the joystick's axis or button index.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual pad";
        desc.Rumble = OnRumble;
        pad.device = SDL_JoystickAttachVirtualEx(&desc);
        // An SDL without virtual joysticks skips the test instead of failing it. TearDown still
        // runs after a skip, so pad.Release is then called with no stick opened.
        if (pad.device < 0)
            GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
        pad.stick = SDL_JoystickOpen(pad.device);
        ASSERT_NE(pad.stick, nullptr) << SDL_GetError();
        // The record is global and outlives each fixture, so counts and strengths from an earlier
        // test are dropped here.
        g_Rumble = SRumble{};
        Gamepad_Init();
    }
    void TearDown() override
    {
        pad.Release();
        mathtest::GroupTest::TearDown();
    }
    // A step's poll after the virtual pad's inputs changed.
    void Poll()
    {
        // Up to four polls give slot 0 time to connect, then one more reads the inputs. Once the
        // pad is connected the loop does nothing, so Poll is exactly one step; the pressed and
        // released checks depend on that.
        for (int i = 0; i < 4 && !Gamepad_Get(0)->Connected(); ++i)
            Gamepad_Poll();
        Gamepad_Poll();
    }
    SVirtualPad pad;
};

TEST_F(GamepadFunctions, ThePadIsFoundAndDescribed)
{
    Poll();
    EXPECT_EQ(CallArgs("gamepad_is_supported", {}).real, 1);
    EXPECT_EQ(CallArgs("gamepad_get_device_count", {}).real, 4);
    EXPECT_EQ(CallArgs("gamepad_is_connected", {0}).real, 1);
    EXPECT_EQ(CallArgs("gamepad_is_connected", {1}).real, 0);
    EXPECT_EQ(CallArgs("gamepad_get_description", {0}).text, "Virtual pad");
    // Slot 9 lies past the four reported devices. The result must still be a string, without an
    // error being raised, which the last check of this test confirms.
    const auto outside = CallArgs("gamepad_get_description", {9});
    EXPECT_EQ(outside.kind, VALUE_STRING);
    EXPECT_EQ(outside.text, "");
    // These are not the counts the pad was attached with. It has six SDL axes, but the triggers
    // are read as buttons (see button 10 in ButtonsAndTriggers), which leaves the four stick axes.
    EXPECT_EQ(CallArgs("gamepad_button_count", {0}).real, 16);
    EXPECT_EQ(CallArgs("gamepad_axis_count", {0}).real, 4);
    EXPECT_EQ(CallArgs("gamepad_axis_count", {1}).real, 0) << "disconnected";
    EXPECT_EQ(LastError(), "");
}

TEST_F(GamepadFunctions, DeadZoneAndTheVerticalAxis)
{
    CallArgs("gamepad_set_axis_deadzone", {0, 0.25});
    EXPECT_FLOAT_EQ(static_cast<float>(CallArgs("gamepad_get_axis_deadzone", {0}).real), 0.25f);
    struct
    {
        Sint16 leftX, leftY;
        // lh and lv are the values after the dead zone, rescaled so that the rest of the range
        // still reaches 1: 20480 / 32768 = 0.625, and (0.625 - 0.25) / (1 - 0.25) = 0.5. The sign
        // is kept. The tolerance of 1e-4 absorbs 32767 / 32768 = 0.99997.
        double lh, lv, rawY;
    } cases[] = {
        {6554, 0, 0.0, 0.0, 0.0},         // 0.2 is inside the dead zone
        {20480, 20480, 0.5, 0.5, -0.625},  // 0.625 past it: half way; down is positive
        {-20480, -20480, -0.5, -0.5, 0.625},
        {32767, -32768, 1.0, -1.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.leftX << "," << c.leftY);
        SDL_JoystickSetVirtualAxis(pad.stick, SDL_CONTROLLER_AXIS_LEFTX, c.leftX);
        SDL_JoystickSetVirtualAxis(pad.stick, SDL_CONTROLLER_AXIS_LEFTY, c.leftY);
        Poll();
        EXPECT_NEAR(CallArgs("gamepad_axis_value", {0, gp_axislh}).real, c.lh, 1e-4);
        EXPECT_NEAR(CallArgs("gamepad_axis_value", {0, gp_axislv}).real, c.lv, 1e-4);
        // The raw index reads the pad's own sign: up is positive.
        CallArgs("gamepad_set_axis_deadzone", {0, 0});
        // No poll lies between the new dead zone and this read, so a changed dead zone must take
        // effect at once. It is put back to 0.25 afterwards because the next case relies on it.
        EXPECT_NEAR(CallArgs("gamepad_axis_value", {0, 1}).real, c.rawY, 1e-4);
        CallArgs("gamepad_set_axis_deadzone", {0, 0.25});
    }
}

TEST_F(GamepadFunctions, ButtonsAndTriggers)
{
    // The pad has to be connected before the button goes down, so that the press falls between two
    // polls and counts as a new one.
    Poll();
    SDL_JoystickSetVirtualButton(pad.stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pad.stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    Poll();
    EXPECT_EQ(CallArgs("gamepad_button_check", {0, gp_face1}).real, 1);
    EXPECT_EQ(CallArgs("gamepad_button_check_pressed", {0, gp_face1}).real, 1);
    // A fully pulled trigger reads 255 / 256, about 0.996, and not a full 1.
    EXPECT_NEAR(CallArgs("gamepad_button_value", {0, 10}).real, 255.0 / 256.0, 1e-6);
    // Button A is still held, but the press is one step old, so it no longer counts as just
    // pressed.
    Poll();
    EXPECT_EQ(CallArgs("gamepad_button_check_pressed", {0, gp_face1}).real, 0);
    SDL_JoystickSetVirtualButton(pad.stick, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_EQ(CallArgs("gamepad_button_check_released", {0, gp_face1}).real, 1);
    EXPECT_EQ(CallArgs("gamepad_button_check", {5, gp_face1}).real, 0) << "no such device";
    EXPECT_EQ(LastError(), "");
}

// A window that exists without the keyboard focus (a hidden one, or the
// game behind another program) must not freeze the pads: the game polls them.
TEST_F(GamepadFunctions, PadsAreReadWhileNoWindowHasTheFocus)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // This is the condition under test: by default SDL drops joystick input while the program has
    // a window and none has the keyboard focus.
    ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);
    Poll();
    SDL_JoystickSetVirtualButton(pad.stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pad.stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Poll();
    EXPECT_EQ(CallArgs("gamepad_button_check", {0, gp_face1}).real, 1);
    EXPECT_NEAR(CallArgs("gamepad_axis_value", {0, gp_axislh}).real, 1.0, 1e-4);
    // The same device read as the first joystick.
    EXPECT_EQ(CallArgs("joystick_check_button", {1, 1}).real, 1);
    // The joystick built-ins count devices from 1, the gamepad ones from 0. Full right comes out
    // just above 1, at 65535 / 32767 - 1 = 1.00003. The expected value is worked out in float as
    // well, since a double result would fail this close comparison.
    EXPECT_DOUBLE_EQ(CallArgs("joystick_xpos", {1}).real, 65535.0f / 32767.0f - 1.0f);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(GamepadFunctions, ValuesOutsideTheirRangeAreRefusedOrClamped)
{
    Poll();
    // The rows run in order on one pad. Each refused value comes before the accepted one for the
    // same setting, so "after" shows the untouched default: 0 for the dead zone, 0.5 for the
    // threshold. The limits themselves, 1.0 and 0.0, are accepted.
    struct
    {
        const char* set;
        const char* get;
        double value;
        const char* error;
        double after;
    } cases[] = {
        {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", 1.5, "Axis dead zone is outside the accepted range",
         0.0},
        {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", 1.0, "", 1.0},
        {"gamepad_set_button_threshold", "gamepad_get_button_threshold", -0.01,
         "Button threshold is outside the accepted range", 0.5},
        {"gamepad_set_button_threshold", "gamepad_get_button_threshold", 0.0, "", 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.set << " " << c.value);
        Code_Error_Reset();
        EXPECT_EQ(CallArgs(c.set, {0, c.value}).real, 0);
        EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
        // An empty search text is found in every string, so the check above proves nothing for an
        // accepted row; this one does.
        if (!*c.error)
        {
            EXPECT_EQ(LastError(), "");
        }
        EXPECT_EQ(CallArgs(c.get, {0}).real, c.after);
    }

    // Vibration is clamped, then sent at the next poll.
    Code_Error_Reset();
    // 2 is cut to 1 and sent as 65535, and -1 is raised to 0.
    CallArgs("gamepad_set_vibration", {0, 2, -1});
    Poll();
    ASSERT_GT(g_Rumble.calls, 0);
    EXPECT_EQ(g_Rumble.low, 65535);
    EXPECT_EQ(g_Rumble.high, 0);
    // Strengths are scaled by 65535 and the fraction is dropped: 32767.5 becomes 32767 and
    // 16383.75 becomes 16383.
    CallArgs("gamepad_set_vibration", {0, 0.5, 0.25});
    Poll();
    EXPECT_EQ(g_Rumble.low, 32767);
    EXPECT_EQ(g_Rumble.high, 16383);

    CallArgs("gamepad_is_connected", {});
    EXPECT_NE(LastError().find("Wrong number of arguments to function or script."), std::string::npos);
}
}  // namespace
