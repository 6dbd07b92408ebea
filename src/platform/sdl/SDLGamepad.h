// Game controllers and joysticks through SDL, reported in the shape of the
// engine's pads: 16 buttons in the classic pad order, triggers as 0..255,
// sticks as signed 16-bit values with y growing upward.
#pragma once
#include <cstdint>

struct SPlatformPadState
{
    uint16_t buttons = 0;  // bit 0 up, 1 down, 2 left, 3 right, 4 start, 5 back, 6/7 sticks, 8/9 shoulders, 12..15 faces
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// Starts SDL's controller layer; false when it is not available.
bool PlatformGamepad_Init();
void PlatformGamepad_Quit();
// Reads pad 0..3; false when no controller is there. *name gets its name.
bool PlatformGamepad_Read(int32_t pad, SPlatformPadState* state, const char** name);
void PlatformGamepad_SetVibration(int32_t pad, float left, float right);
// Joystick 0 or 1: axes 0..65535 and a button mask; false when absent.
bool PlatformJoystick_Read(int32_t id, int32_t* x, int32_t* y, uint32_t* buttons);

// Everything a joystick reports, axes in the order X, Y, Z, R, U, V.
constexpr int32_t JOYSTICK_AXES = 6;
constexpr int32_t JOYSTICK_POV_CENTRED = 65535;
struct SPlatformJoystickState
{
    int32_t axes[JOYSTICK_AXES];  // 0..65535; 32768 for an axis the device lacks
    int32_t axisCount;
    uint32_t buttons;
    int32_t buttonCount;          // at most 32
    bool hasPov;
    int32_t pov;                  // hundredths of a degree clockwise from up, or centred
};
bool PlatformJoystick_ReadState(int32_t id, SPlatformJoystickState* state);
