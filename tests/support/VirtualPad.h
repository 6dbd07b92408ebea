// A virtual SDL joystick a test attaches: Release, or the end of its scope,
// shuts the engine's pads down and gives the device and SDL's joystick
// subsystem back, however far the test got.
#pragma once
#include <SDL2/SDL.h>

#include "runtime/Gamepad/Gamepad_Main.h"

struct SVirtualPad
{
    int device = -1;
    SDL_Joystick* stick = nullptr;
    bool started = false;  // the subsystem was started for it

    SVirtualPad() = default;
    SVirtualPad(const SVirtualPad&) = delete;
    SVirtualPad& operator=(const SVirtualPad&) = delete;
    ~SVirtualPad() { Release(); }

    // SDL's joystick and game controller subsystem; false, SDL saying why,
    // when it does not start.
    bool Start()
    {
        started = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
        return started;
    }
    void Release()
    {
        if (!started)
            return;
        Gamepad_Shutdown();
        if (stick)
            SDL_JoystickClose(stick);
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        stick = nullptr;
        device = -1;
        started = false;
    }
};
