// Between the SDL window's pump and the input translation.
#pragma once

union SDL_Event;

void PlatformInput_Translate(const SDL_Event& event);
