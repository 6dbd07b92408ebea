#include "platform/sdl/SDLCursor.h"

#include <SDL2/SDL.h>

namespace
{
// The cursor in use; SDL drops it, and ignores it after, when video stops.
struct SCursors
{
    SDL_Cursor* current = nullptr;
};
SCursors g_Cursors;

// SDL has no up arrow or help cursor; the arrow stands in for both.
constexpr SDL_SystemCursor kSystem[PLATFORM_CURSOR_SLOTS] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,   SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL,
};
}  // namespace

void PlatformCursor_Set(int32_t slot)
{
    if (slot < 0 || slot >= PLATFORM_CURSOR_SLOTS || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (slot == 1)
    {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* c = SDL_CreateSystemCursor(kSystem[slot]);
    if (c)
    {
        SDL_SetCursor(c);
        if (g_Cursors.current)
            SDL_FreeCursor(g_Cursors.current);
        g_Cursors.current = c;
    }
    SDL_ShowCursor(SDL_ENABLE);
}
