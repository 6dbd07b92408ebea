// The SDL window behind the engine's window, for the other SDL stand-ins.
#pragma once

struct SDL_Window;
struct SPlatformWindow;

SDL_Window* PlatformWindow_SDL(SPlatformWindow* window);  // null without one
