/*
 * Polls game controllers and plain joysticks through SDL. PlatformGamepad_Init must succeed first;
 * until then reads return false and vibration does nothing. A read opens its device on first use,
 * keeps the handle in the shared g_Pads, and replaces it after a disconnect; PlatformGamepad_Quit
 * closes whatever is open. Controllers are reported in a fixed button layout, while joysticks give
 * their axes, buttons and first hat in the device's own order.
 */
#include "platform/sdl/SDLGamepad.h"

#include <SDL2/SDL.h>

#include "core/State/State.h"

namespace
{
constexpr int kPads = 4;
// Owns the open SDL handles; a null entry is a slot not opened yet or lost. The up flag records
// that the SDL subsystems were started here and have to be stopped again.
struct SPadSlots
{
    bool up = false;
    SDL_GameController* pads[kPads] = {};
    SDL_Joystick* sticks[2] = {};
    // Closes what a run left open.
    void Reset() { PlatformGamepad_Quit(); }
};
TLayerState<SPadSlots> g_Pads(EStateLayer::Platform, "gamepads");

// Opens the n-th game controller among the joysticks, if any.
SDL_GameController* OpenController(int32_t pad)
{
    // Counts controllers alone, skipping other joysticks. With a plain stick at index 0 and
    // controllers at 1 and 2, pad 1 opens index 2.
    int seen = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i) && seen++ == pad)
            return SDL_GameControllerOpen(i);
    return nullptr;
}

// SDL's stick Y grows downwards, and callers get it growing upwards. Negating -32768 gives 32768,
// which does not fit in 16 bits, so it becomes 32767.
int16_t FlipY(int16_t v)
{
    return static_cast<int16_t>(v == -32768 ? 32767 : -v);
}
}  // namespace

bool PlatformGamepad_Init()
{
    // SDL counts subsystem starts, so a repeated call must not add one that PlatformGamepad_Quit
    // would not undo.
    if (g_Pads.up)
        return true;
    // Pads are polled for their state whatever window has the focus, as the
    // game reads them; SDL would otherwise drop every press and stick move
    // while a window exists and none of ours has the keyboard focus (a hidden
    // window, a dialog, another program in front).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0)
        return false;
    g_Pads.up = true;
    return true;
}

// Handles are closed before the subsystems that back them stop. A second call does nothing.
void PlatformGamepad_Quit()
{
    if (!g_Pads.up)
        return;
    for (SDL_GameController*& p : g_Pads.pads)
        if (p)
        {
            SDL_GameControllerClose(p);
            p = nullptr;
        }
    for (SDL_Joystick*& j : g_Pads.sticks)
        if (j)
        {
            SDL_JoystickClose(j);
            j = nullptr;
        }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    g_Pads.up = false;
}

// Returns false, with state and name untouched, if the pad number is out of range or no controller
// can be opened for it. The name pointer may be null.
bool PlatformGamepad_Read(int32_t pad, SPlatformPadState* state, const char** name)
{
    if (!g_Pads.up || pad < 0 || pad >= kPads)
        return false;
    // Refreshes SDL's view of the devices, so the reads below do not depend on an event loop
    // having run.
    SDL_GameControllerUpdate();
    SDL_GameController*& c = g_Pads.pads[pad];
    // An unplugged controller is dropped first, so the same call can already pick up another.
    if (c && !SDL_GameControllerGetAttached(c))
    {
        SDL_GameControllerClose(c);
        c = nullptr;
    }
    if (!c)
        c = OpenController(pad);
    if (!c)
        return false;
    // The position in this table is the bit number in the result: A at index 12 sets 0x1000. Bits
    // 10 and 11 have no button and stay clear.
    static const SDL_GameControllerButton kOrder[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,       SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,    SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,     SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID,       SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A,             SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y};
    SPlatformPadState s;
    for (int i = 0; i < 16; ++i)
        if (kOrder[i] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kOrder[i]))
            s.buttons = static_cast<uint16_t>(s.buttons | (1u << i));
    // Scales SDL's 0 to 32767 down to 0 to 255, rounding down: 16384 gives 127 and 32767 gives
    // 255.
    auto trigger = [&](SDL_GameControllerAxis a) {
        int v = SDL_GameControllerGetAxis(c, a);
        return static_cast<uint8_t>(v <= 0 ? 0 : v * 255 / 32767);
    };
    s.leftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.rightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    s.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.thumbLY = FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.thumbRY = FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    *state = s;
    if (name)
    {
        const char* n = SDL_GameControllerName(c);
        *name = n ? n : "";
    }
    return true;
}

// Reaches only a pad that PlatformGamepad_Read has opened. Strengths must lie within 0 to 1, as
// they are not clamped; 0.5 becomes 32767. The effect stops after 1000 ms unless it is set again.
void PlatformGamepad_SetVibration(int32_t pad, float left, float right)
{
    if (!g_Pads.up || pad < 0 || pad >= kPads || !g_Pads.pads[pad])
        return;
    SDL_GameControllerRumble(g_Pads.pads[pad], static_cast<Uint16>(left * 65535.0f),
                             static_cast<Uint16>(right * 65535.0f), 1000);
}

namespace
{
// The first hat as the multimedia interface reports it.
int32_t PovOfHat(uint8_t hat)
{
    // Hundredths of a degree, clockwise from up. Anything but the eight directions counts as
    // centred.
    switch (hat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOYSTICK_POV_CENTRED;
    }
}
}  // namespace

// Returns false and leaves the state alone if there is no such device. The id is SDL's joystick
// index, so recognised game controllers count here too.
bool PlatformJoystick_ReadState(int32_t id, SPlatformJoystickState* state)
{
    if (!g_Pads.up || id < 0 || id > 1)
        return false;
    SDL_JoystickUpdate();
    SDL_Joystick*& j = g_Pads.sticks[id];
    if (j && !SDL_JoystickGetAttached(j))
    {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j && id < SDL_NumJoysticks())
        j = SDL_JoystickOpen(id);
    if (!j)
        return false;
    int32_t axes = SDL_JoystickNumAxes(j);
    // Clamped to the size of the axes array.
    state->axisCount = axes < 0 ? 0 : (axes > JOYSTICK_AXES ? JOYSTICK_AXES : axes);
    // Shifts SDL's -32768 to 32767 up to 0 to 65535. Axes the device lacks read 32768, the middle,
    // so they look at rest.
    for (int32_t a = 0; a < JOYSTICK_AXES; ++a)
        state->axes[a] = a < state->axisCount ? SDL_JoystickGetAxis(j, a) + 32768 : 32768;
    int32_t buttons = SDL_JoystickNumButtons(j);
    // The button mask has 32 bits, so further buttons are left out.
    state->buttonCount = buttons < 0 ? 0 : (buttons > 32 ? 32 : buttons);
    state->buttons = 0;
    for (int32_t b = 0; b < state->buttonCount; ++b)
        if (SDL_JoystickGetButton(j, b))
            state->buttons |= 1u << b;
    state->hasPov = SDL_JoystickNumHats(j) > 0;
    state->pov = state->hasPov ? PovOfHat(SDL_JoystickGetHat(j, 0)) : JOYSTICK_POV_CENTRED;
    return true;
}

// A short form of PlatformJoystick_ReadState for the first two axes and the buttons. The outputs
// stay unwritten on failure, and none of them may be null.
bool PlatformJoystick_Read(int32_t id, int32_t* x, int32_t* y, uint32_t* buttons)
{
    SPlatformJoystickState state;
    if (!PlatformJoystick_ReadState(id, &state))
        return false;
    *x = state.axes[0];
    *y = state.axes[1];
    *buttons = state.buttons;
    return true;
}
