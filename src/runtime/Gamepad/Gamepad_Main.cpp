/*
 * Turns platform pad readings into per-step button and axis values and answers queries on them.
 * Gamepad_Init creates the pad objects, and Gamepad_Poll then reads the platform, converts each
 * reading with Gamepad_Values and passes it to CGamepad::NewFrame, which keeps the frame before
 * it. Pressed and released are found by comparing those two frames against a threshold. The pads
 * and the support flag live in one world-layer state, which Gamepad_Shutdown must release before
 * it is reset.
 */
#include "runtime/Gamepad/Gamepad_Main.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/State/State.h"
#include "platform/sdl/SDLGamepad.h"
#include "runtime/GameData/GameData.h"

namespace
{
// Strips the flag bits from a code: 0x3001 leaves index 1.
constexpr int32_t kIndexMask = 0x0FFF;
// Games that do not ask for pads in their header are never polled.
constexpr uint64_t GAMEPAD_FEATURE_BIT = 4;

struct SGamepads
{
    bool supported = false;
    bool warned = false;  // the missing-support report, once a run
    std::vector<std::unique_ptr<CGamepad>> pads;
    // Index of the one disconnected pad that the current poll may try.
    int32_t probe = 0;
    // Lets go of the pads a run left open, and of the platform's pad support.
    void Reset()
    {
        // Must come before the assignment: it reads the supported flag to decide whether the
        // platform side has to be quit.
        Gamepad_Shutdown();
        *this = SGamepads();
    }
};
TLayerState<SGamepads> g_Gamepads(EStateLayer::World, "gamepads");
}  // namespace

CGamepad::CGamepad(int32_t buttons, int32_t axes)
    : m_ButtonCount(buttons), m_AxisCount(axes), m_PrevButtons(static_cast<size_t>(buttons)),
      m_Buttons(static_cast<size_t>(buttons)), m_Axes(static_cast<size_t>(axes)), m_PrevAxes(static_cast<size_t>(axes))
{
    DebugConsole->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axes,
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_PrevAxes.data())));
}

void CGamepad::ClearValues()
{
    for (auto* v : {&m_PrevButtons, &m_Buttons, &m_Axes, &m_PrevAxes})
        std::fill(v->begin(), v->end(), 0.0f);
}

// Zeroing both frames on disconnect means a lost pad gives no release, and a button already held
// on reconnect counts as pressed in the first frame.
void CGamepad::SetConnected(bool connected)
{
    m_Connected = connected;
    if (!connected)
        ClearValues();
}

void CGamepad::SetDescription(const char* text)
{
    // Null keeps the present text. A text longer than the buffer is cut, with its terminator kept.
    if (!text || std::strcmp(text, m_Description) == 0)
        return;
    std::snprintf(m_Description, sizeof m_Description, "%s", text);
}

void CGamepad::NewFrame(const float* buttons, const float* axes)
{
    // The old values have to be saved before the new ones overwrite them.
    m_PrevButtons = m_Buttons;
    m_PrevAxes = m_Axes;
    m_Buttons.assign(buttons, buttons + m_ButtonCount);
    m_Axes.assign(axes, axes + m_AxisCount);
}

// Gives the strength of one side of an axis, never negative. With a dead zone of 0.2 and axis 1 at
// -0.7, code 0x3001 gives 0.7 and code 0x1001 gives 0. A disconnected pad has an axis count of 0,
// so it reads 0 here.
float CGamepad::AxisAsButton(int32_t code, const std::vector<float>& axes) const
{
    const int32_t index = code & kIndexMask;
    if (index < 0 || index >= AxisCount())
        return 0.0f;
    const float v = axes[static_cast<size_t>(index)];
    if (code & GAMEPAD_FLAG_NEGATIVE)
        return v < -m_DeadZone ? std::fabs(v) : 0.0f;
    return v > m_DeadZone ? v : 0.0f;
}

// The caller chooses the frame by passing either the current or the previous vectors, so one
// lookup serves both sides of an edge test.
float CGamepad::ButtonOf(int32_t code, const std::vector<float>& buttons, const std::vector<float>& axes) const
{
    if (code < 0)
        return 0.0f;
    if (code & GAMEPAD_FLAG_CROSS)
        return AxisAsButton(code, axes);
    if (code >= ButtonCount())
        return 0.0f;
    return buttons[static_cast<size_t>(code)];
}

bool CGamepad::ButtonCheck(int32_t code) const
{
    // The range test matters when the threshold is 0 or less: a missing button reads 0 and would
    // otherwise count as held.
    return code >= 0 && ((code & GAMEPAD_FLAG_CROSS) != 0 || code < ButtonCount()) &&
           ButtonOf(code, m_Buttons, m_Axes) >= m_Threshold;
}

bool CGamepad::ButtonPressed(int32_t code) const
{
    // Needs no range test: a code out of range reads 0 in both frames, which can never be an edge.
    return ButtonOf(code, m_Buttons, m_Axes) >= m_Threshold && ButtonOf(code, m_PrevButtons, m_PrevAxes) < m_Threshold;
}

bool CGamepad::ButtonReleased(int32_t code) const
{
    if (code < 0 || (!(code & GAMEPAD_FLAG_CROSS) && code >= ButtonCount()))
        return false;
    return ButtonOf(code, m_Buttons, m_Axes) < m_Threshold && ButtonOf(code, m_PrevButtons, m_PrevAxes) >= m_Threshold;
}

float CGamepad::ButtonValue(int32_t code) const
{
    return ButtonOf(code, m_Buttons, m_Axes);
}

float CGamepad::AxisValue(int32_t code) const
{
    if (code < 0)
        return 0.0f;
    // With the cross flag the code names a button: 0x1003 returns the value of button 3, with no
    // dead zone applied.
    if (code & GAMEPAD_FLAG_CROSS)
    {
        const int32_t b = code & kIndexMask;
        return b < ButtonCount() ? m_Buttons[static_cast<size_t>(b)] : 0.0f;
    }
    const int32_t index = code & ~GAMEPAD_AXIS_FLAG_NEGATE;
    if (index >= AxisCount())
        return 0.0f;
    float v = m_Axes[static_cast<size_t>(index)];
    if (m_DeadZone > 0.0f)
    {
        const float a = std::fabs(v);
        // Rescales what lies beyond the dead zone so the value starts from 0 at its edge instead
        // of jumping. With a dead zone of 0.2, -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5.
        v = a < m_DeadZone ? 0.0f : std::copysign((a - m_DeadZone) / (1.0f - m_DeadZone), v);
    }
    return (code & GAMEPAD_AXIS_FLAG_NEGATE) ? -v : v;
}

// Only stores the strengths; Gamepad_Poll sends them after its next successful read of this pad.
void CGamepad::SetVibration(float left, float right)
{
    m_VibrationLeft = !(left > 0) ? 0 : left > 1 ? 1 : left;  // NaN too gives 0
    m_VibrationRight = !(right > 0) ? 0 : right > 1 ? 1 : right;
}

// Looks at the low 16 bits only. 0x1000 gives 12; an empty mask gives 0, the same as bit 0.
int32_t Gamepad_LowestBit(uint32_t mask)
{
    for (int32_t i = 0; i < 16; ++i)
        if (mask & (1u << i))
            return i;
    return 0;
}

int32_t Gamepad_MapButton(int32_t code)
{
    if (code < 0x8000)
        return code;
    // gp_face1 .. gp_padr, as bits of the classic pad button word.
    static const uint32_t kMasks[] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0400, 0x0800,
                                      0x0020, 0x0010, 0x0040, 0x0080, 0x0001, 0x0002, 0x0004, 0x0008};
    // 32769 is entry 0, mask 0x1000, so button 12, which matches the bit order Gamepad_Values
    // fills. Constants outside the table map to button 0.
    const int32_t i = code - 32769;
    return i >= 0 && i < 16 ? Gamepad_LowestBit(kMasks[i]) : 0;
}

int32_t Gamepad_MapAxis(int32_t code)
{
    if (code < 0x8000)
        return code;
    switch (code)
    {
    case 32785:
        return 0;
    case 32786:
        // Axis 1 with the negate flag, so AxisValue flips the sign; 0x8003 does the same for axis
        // 3.
        return 0x8001;
    case 32787:
        return 2;
    case 32788:
        return 0x8003;
    default:
        return 0;
    }
}

void Gamepad_Values(const SPlatformPadState& s, float buttons[16], float axes[4])
{
    for (int i = 0; i < 16; ++i)
        buttons[i] = (s.buttons >> i) & 1 ? 1.0f : 0.0f;
    // Overwrites what the loop put in slots 10 and 11, so it has to follow it. A trigger at 128
    // gives 0.5, exactly the default threshold.
    buttons[10] = static_cast<float>(s.leftTrigger) / 256.0f;
    buttons[11] = static_cast<float>(s.rightTrigger) / 256.0f;
    axes[0] = static_cast<float>(s.thumbLX) / 32768.0f;
    axes[1] = static_cast<float>(s.thumbLY) / 32768.0f;
    axes[2] = static_cast<float>(s.thumbRX) / 32768.0f;
    axes[3] = static_cast<float>(s.thumbRY) / 32768.0f;
}

void Gamepad_Init()
{
    g_Gamepads.supported = PlatformGamepad_Init();
    g_Gamepads.warned = false;
    g_Gamepads.pads.clear();
    // Created even without platform support, so Gamepad_Count and Gamepad_Get still work and the
    // pads read as disconnected.
    for (int i = 0; i < 4; ++i)
        g_Gamepads.pads.push_back(std::make_unique<CGamepad>(16, 4));
    g_Gamepads.probe = 0;
    Gamepad_Poll();
}

bool Gamepad_IsSupported()
{
    return g_Gamepads.supported;
}

void Gamepad_WarnIfUnsupported()
{
    if (g_Gamepads.supported || g_Gamepads.warned)
        return;
    g_Gamepads.warned = true;
    Code_Error_Show("xinput1_3.dll not found. Gamepad support disabled", false);
}

void Gamepad_Poll()
{
    if (!g_Gamepads.supported || (GameHeader_FeatureBits() & GAMEPAD_FEATURE_BIT) == 0)
        return;
    // Connected pads are read on every poll, but at most one absent pad is tried, in turn, so a
    // new pad is found within four polls. Starting from 0, the first poll tries pad 1.
    g_Gamepads.probe = (g_Gamepads.probe + 1) & 3;
    for (int32_t i = 0; i < static_cast<int32_t>(g_Gamepads.pads.size()); ++i)
    {
        CGamepad* pad = g_Gamepads.pads[static_cast<size_t>(i)].get();
        if (!pad || (!pad->Connected() && i != g_Gamepads.probe))
            continue;
        SPlatformPadState state;
        const char* name = nullptr;
        if (!PlatformGamepad_Read(i, &state, &name))
        {
            if (pad->Connected())
                pad->SetDescription("");
            pad->SetConnected(false);
            continue;
        }
        // Tested before SetConnected, while the flag still tells whether the pad is new.
        if (!pad->Connected())
            pad->SetDescription(name);
        pad->SetConnected(true);
        float buttons[16], axes[4];
        Gamepad_Values(state, buttons, axes);
        pad->NewFrame(buttons, axes);
        PlatformGamepad_SetVibration(i, pad->m_VibrationLeft, pad->m_VibrationRight);
    }
}

void Gamepad_Shutdown()
{
    g_Gamepads.pads.clear();
    if (g_Gamepads.supported)
        PlatformGamepad_Quit();
    // Makes a second call harmless: the platform is quit once for each successful Gamepad_Init.
    g_Gamepads.supported = false;
}

int32_t Gamepad_Count()
{
    return static_cast<int32_t>(g_Gamepads.pads.size());
}

CGamepad* Gamepad_Get(int32_t pad)
{
    // The table keeps ownership; the pointer dies with the next Gamepad_Init or Gamepad_Shutdown.
    return pad >= 0 && pad < Gamepad_Count() ? g_Gamepads.pads[static_cast<size_t>(pad)].get() : nullptr;
}

// Joysticks 0 and 1 for the frame loop's joystick events.
bool IO_ReadJoystick(int32_t id, int32_t* x, int32_t* y, uint32_t* buttons)
{
    return g_Gamepads.supported && PlatformJoystick_Read(id, x, y, buttons);
}
