// Up to four pads read once per step into button and axis values, current and
// previous, for the gamepad built-ins: held, pressed and released buttons,
// analogue values with a dead zone, vibration.
#pragma once
#include <cstdint>
#include <vector>

struct SPlatformPadState;

class CGamepad
{
public:
    CGamepad(int32_t buttons, int32_t axes);

    void ClearValues();
    void SetConnected(bool connected);
    bool Connected() const { return m_Connected; }
    void SetDescription(const char* text);
    const char* Description() const { return m_Description; }
    void NewFrame(const float* buttons, const float* axes);
    int32_t ButtonCount() const { return m_Connected ? m_ButtonCount : 0; }
    int32_t AxisCount() const { return m_Connected ? m_AxisCount : 0; }
    float AxisAsButton(int32_t code, const std::vector<float>& axes) const;
    bool ButtonCheck(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    float AxisValue(int32_t code) const;
    void SetVibration(float left, float right);

    float m_Threshold = 0.5f;
    float m_DeadZone = 0.0f;
    float m_VibrationLeft = 0.0f, m_VibrationRight = 0.0f;

private:
    float ButtonOf(int32_t code, const std::vector<float>& buttons, const std::vector<float>& axes) const;

    bool m_Connected = false;
    int32_t m_ButtonCount, m_AxisCount;
    std::vector<float> m_PrevButtons, m_Buttons, m_Axes, m_PrevAxes;
    char m_Description[512] = {};
};

constexpr int32_t GAMEPAD_AXIS_FLAG_NEGATE = 0x8000;
constexpr int32_t GAMEPAD_FLAG_CROSS = 0x1000;     // axis read as button, or button as axis
constexpr int32_t GAMEPAD_FLAG_NEGATIVE = 0x2000;  // the negative side of an axis read as a button

int32_t Gamepad_LowestBit(uint32_t mask);
int32_t Gamepad_MapButton(int32_t code);
int32_t Gamepad_MapAxis(int32_t code);

// The pad values of one platform reading: 16 buttons (triggers at 10 and 11)
// and 4 axes.
void Gamepad_Values(const SPlatformPadState& state, float buttons[16], float axes[4]);

void Gamepad_Init();      // four pads of 16 buttons and 4 axes, polled once
bool Gamepad_IsSupported();
// Reports missing pad support through the error dialog, once a run.
void Gamepad_WarnIfUnsupported();
void Gamepad_Poll();      // every step
void Gamepad_Shutdown();
int32_t Gamepad_Count();
CGamepad* Gamepad_Get(int32_t pad);  // null out of range
// Joystick 0 or 1: axes 0..65535 and a button mask; false when it cannot be read.
bool IO_ReadJoystick(int32_t id, int32_t* x, int32_t* y, uint32_t* buttons);
