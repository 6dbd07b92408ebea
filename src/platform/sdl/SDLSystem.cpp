#include "platform/sdl/SDLSystem.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <sys/resource.h>

#include "platform/sdl/SDLWindow.h"
#include "platform/sdl/SDLWindow_Internal.h"

namespace
{
// SDL takes an empty text as no text; the game's own empty text stays text
// until another one replaces it.
struct SClipboard
{
    bool ownEmpty = false;
};
SClipboard g_Clipboard;

bool VideoUp()
{
    return PlatformVideo_Init(nullptr);
}
}  // namespace

bool PlatformClipboard_HasText()
{
    if (!VideoUp())
        return false;
    if (SDL_HasClipboardText())
    {
        g_Clipboard.ownEmpty = false;
        return true;
    }
    return g_Clipboard.ownEmpty;
}

std::string PlatformClipboard_GetText()
{
    if (!VideoUp() || !SDL_HasClipboardText())
        return std::string();
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void PlatformClipboard_SetText(const char* text)
{
    if (!VideoUp())
        return;
    text = text ? text : "";
    SDL_SetClipboardText(text);
    g_Clipboard.ownEmpty = text[0] == '\0';
}

uint64_t PlatformWindow_NativeId(SPlatformWindow* window)
{
    SDL_Window* w = PlatformWindow_SDL(window);
    if (!w)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<uint64_t>(info.info.x11.window);
}

bool PlatformThread_SetNice(int32_t nice)
{
    // On Linux PRIO_PROCESS with 0 names the calling thread alone.
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
}
