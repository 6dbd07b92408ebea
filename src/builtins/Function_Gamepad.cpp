// The "Gamepad.." group: pads polled once a step, read and tuned by scripts.
#include "builtins/Function_Frame.h"
#include "core/Error/Code_Error.h"
#include "runtime/Gamepad/Gamepad_Main.h"

namespace
{
// Gate at the top of the bodies that take arguments. More arguments than wanted also pass; too few
// show the error and give false, on which the caller returns before it reads args. With argc 1 and
// wanted 2 nothing past args[0] is touched.
bool EnoughArgs(int32_t argc, int32_t wanted)
{
    if (argc >= wanted)
        return true;
    Code_Error_Show("Wrong number of arguments to function or script.", false);
    return false;
}

// The pad of a rounded device number; null out of range.
CGamepad* Pad(const SValue* args)
{
    // Reads argument 0 at once, so callers run EnoughArgs first and test the pointer they get
    // back.
    return Gamepad_Get(Arg_Round(args, 0));
}

// The reads that need pad support say once when there is none.
CGamepad* CheckedPad(const SValue* args)
{
    // The check only adds the warning. Control goes on to Pad either way, so whether the caller
    // gets null still depends on the device number alone.
    if (!Gamepad_IsSupported())
        Gamepad_WarnIfUnsupported();
    return Pad(args);
}

// A threshold or dead zone (setting) of the pad in argument 0, read as the
// result.
void GetSetting(SValue* result, int32_t argc, const SValue* args, float CGamepad::*setting)
{
    if (!EnoughArgs(argc, 1))
        return;
    // The member pointer picks the field, so one body serves both the threshold and the dead zone.
    // With no pad, result is left as it came in.
    if (CGamepad* pad = Pad(args))
        Result_Real(result, pad->*setting);
}

// Sets it from argument 1, kept as the pad keeps it: a 32-bit float in
// 0..1; outside that the error is shown and it stays.
void SetSetting(int32_t argc, const SValue* args, float CGamepad::*setting, const char* error)
{
    if (!EnoughArgs(argc, 2))
        return;
    // The pad is looked up before the value is tested, so a device number out of range returns
    // silently, even when the value is bad too.
    CGamepad* pad = Pad(args);
    if (!pad)
        return;
    // The range test works on the narrowed float, not on the script's number: 1.00000001 becomes
    // 1.0f and is accepted, while 1.5 shows the error. A NaN fails both comparisons and so takes
    // the error branch as well.
    const float value = Arg_Float(args, 1);
    if (value >= 0.0f && value <= 1.0f)
        pad->*setting = value;
    else
        Code_Error_Show(error, false);
}
}  // namespace

static void F_GamepadIsSupported(FUNCTION_ARGS)
{
    Result_Real(result, Gamepad_IsSupported() ? 1 : 0);
}

static void F_GamepadGetDeviceCount(FUNCTION_ARGS)
{
    Result_Real(result, Gamepad_Count());
}

static void F_GamepadIsConnected(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 1))
        return;
    if (CGamepad* pad = Pad(args))
        Result_Real(result, pad->Connected() ? 1 : 0);
}

static void F_GamepadGetDescription(FUNCTION_ARGS)
{
    // Set before the argument check, so that result is a string on every path, also with too few
    // arguments or no pad.
    SValue_SetString(result, "");
    if (!EnoughArgs(argc, 1))
        return;
    if (CGamepad* pad = Pad(args))
        SValue_SetString(result, pad->Description());
}

static void F_GamepadGetButtonThreshold(FUNCTION_ARGS)
{
    GetSetting(result, argc, args, &CGamepad::m_Threshold);
}

static void F_GamepadSetButtonThreshold(FUNCTION_ARGS)
{
    // SetSetting is not handed result, so a setter leaves it untouched whether or not the value
    // was taken.
    SetSetting(argc, args, &CGamepad::m_Threshold, "Button threshold is outside the accepted range");
}

static void F_GamepadGetAxisDeadzone(FUNCTION_ARGS)
{
    GetSetting(result, argc, args, &CGamepad::m_DeadZone);
}

static void F_GamepadSetAxisDeadzone(FUNCTION_ARGS)
{
    SetSetting(argc, args, &CGamepad::m_DeadZone, "Axis dead zone is outside the accepted range");
}

static void F_GamepadButtonCount(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 1))
        return;
    // Uses Pad rather than CheckedPad, so asking for the count does not raise the missing support
    // warning; the button and axis reads do.
    if (CGamepad* pad = Pad(args))
        Result_Real(result, pad->ButtonCount());
}

static void F_GamepadButtonCheck(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 2))
        return;
    // The script's button number is rounded, then mapped, and only the mapped number reaches the
    // pad. This happens after the null test, so argument 1 is not read when there is no pad.
    if (CGamepad* pad = CheckedPad(args))
        Result_Real(result, pad->ButtonCheck(Gamepad_MapButton(Arg_Round(args, 1))) ? 1 : 0);
}

static void F_GamepadButtonCheckPressed(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 2))
        return;
    if (CGamepad* pad = CheckedPad(args))
        Result_Real(result, pad->ButtonPressed(Gamepad_MapButton(Arg_Round(args, 1))) ? 1 : 0);
}

static void F_GamepadButtonCheckReleased(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 2))
        return;
    if (CGamepad* pad = CheckedPad(args))
        Result_Real(result, pad->ButtonReleased(Gamepad_MapButton(Arg_Round(args, 1))) ? 1 : 0);
}

static void F_GamepadButtonValue(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 2))
        return;
    // Passes on the number the pad gives, where the three checks above reduce theirs to 1 or 0.
    if (CGamepad* pad = CheckedPad(args))
        Result_Real(result, pad->ButtonValue(Gamepad_MapButton(Arg_Round(args, 1))));
}

static void F_GamepadAxisCount(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 1))
        return;
    if (CGamepad* pad = Pad(args))
        Result_Real(result, pad->AxisCount());
}

static void F_GamepadAxisValue(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 2))
        return;
    // Axis numbers have their own mapping; Gamepad_MapButton must not be used here.
    if (CGamepad* pad = CheckedPad(args))
        Result_Real(result, pad->AxisValue(Gamepad_MapAxis(Arg_Round(args, 1))));
}

static void F_GamepadSetVibration(FUNCTION_ARGS)
{
    if (!EnoughArgs(argc, 3))
        return;
    if (CGamepad* pad = CheckedPad(args))
        pad->SetVibration(Arg_Float(args, 1), Arg_Float(args, 2));
}

void InitGamepadFunctions()
{
    // The third field is the same count that the body gives to EnoughArgs, so change both
    // together.
    static const SFunctionEntry table[] = {
        {"gamepad_is_supported", F_GamepadIsSupported, 0},
        {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
        {"gamepad_is_connected", F_GamepadIsConnected, 1},
        {"gamepad_get_description", F_GamepadGetDescription, 1},
        {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
        {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
        {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
        {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
        {"gamepad_button_count", F_GamepadButtonCount, 1},
        {"gamepad_button_check", F_GamepadButtonCheck, 2},
        {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
        {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
        {"gamepad_button_value", F_GamepadButtonValue, 2},
        {"gamepad_axis_count", F_GamepadAxisCount, 1},
        {"gamepad_axis_value", F_GamepadAxisValue, 2},
        {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    };
    Function_AddTable(table);
}
