#include "platform/sdl/SDLWindow.h"

#include "platform/sdl/SDLInput_Internal.h"
#include "platform/sdl/SDLWindow_Internal.h"

#include "core/Process/Process_Quit.h"
#include "core/State/State.h"

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct SPlatformWindow
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool shown = false;
    int swapInterval = -2;  // last interval given to SDL; -2 none yet
    // A display mode of its own is in force while the window is full-screen;
    // leaving full screen gives the desktop its mode back.
    bool modeChanged = false;
    bool wasFullscreen = false;  // before the mode changed
};

namespace
{
// The video subsystem lives as long as the process.
struct SVideoProcess
{
    bool up = false;
    // The window whose full screen holds a mode of its own, for the way out:
    // the X server keeps a mode after the program that set it is gone.
    SPlatformWindow* modeWindow = nullptr;
    bool restoreAtExit = false;  // the exit handler is installed
    char initReason[512] = {};
    char createReason[512] = {};
    uint64_t lastAsked = 0;  // the millisecond of the last pump that asked the system for events
};
constinit SVideoProcess g_Video;
// A quit asked of the window or by a signal; a new run starts without it.
struct SQuitFlags
{
    bool taken = false;
    volatile std::sig_atomic_t signal = 0;     // left for the pump to take
    volatile std::sig_atomic_t signalled = 0;  // kept for the run: dialogs stay shut

    void Reset()
    {
        taken = false;
        signal = 0;
        signalled = 0;
    }
};
TLayerState<SQuitFlags> g_Quit(EStateLayer::Platform, "quit");

// Ctrl+C, a TERM from the session or a HUP from a closed terminal ends the
// game like closing its window, also while code runs or a dialog waits.
void OnQuitSignal(int)
{
    g_Quit.signal = 1;
    g_Quit.signalled = 1;
    Process_QuitSignalled();
}
}  // namespace

void PlatformSignals_InstallQuit()
{
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A file grown past the size limit fails its write, which is told,
    // instead of ending the program.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool PlatformEvents_QuitPending()
{
    return g_Quit.signal != 0 || g_Quit.taken;
}

bool PlatformSignals_QuitAsked()
{
    return g_Quit.signalled != 0;
}

namespace
{
bool DriverIsHeadless(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL falls back to its offscreen driver when no display answers; a game
// window nobody can see is no window, unless the caller asked for it.
bool HeadlessByChoice(const char* driver)
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && driver && std::strstr(asked, driver) != nullptr;
}
}  // namespace

bool PlatformVideo_Init(const char** why)
{
    char (&reason)[512] = g_Video.initReason;
    if (g_Video.up)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        std::snprintf(reason, sizeof reason, "No display available: %s", SDL_GetError());
        if (why)
            *why = reason;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (DriverIsHeadless(driver) && !HeadlessByChoice(driver))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::snprintf(reason, sizeof reason,
                      "No display available: set DISPLAY or WAYLAND_DISPLAY (or SDL_VIDEODRIVER=offscreen "
                      "to draw without one)");
        if (why)
            *why = reason;
        return false;
    }
    g_Video.up = true;
    PlatformSignals_InstallQuit();
    return true;
}

void PlatformVideo_Quit()
{
    if (g_Video.up)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_Video.up = false;
}

int32_t PlatformDisplay_Count()
{
    if (!PlatformVideo_Init(nullptr))
        return 0;
    int n = SDL_GetNumVideoDisplays();
    return n < 0 ? 0 : n;
}

const char* PlatformDisplay_Name(int32_t index)
{
    if (!PlatformVideo_Init(nullptr))
        return "";
    const char* name = SDL_GetDisplayName(index);
    return name ? name : "";
}

bool PlatformDisplay_Current(int32_t index, SPlatformDisplayMode* mode, int32_t* x, int32_t* y)
{
    if (!PlatformVideo_Init(nullptr))
        return false;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(index, &m) != 0)
        return false;
    SDL_Rect bounds{0, 0, m.w, m.h};
    SDL_GetDisplayBounds(index, &bounds);
    if (mode)
    {
        mode->width = m.w;
        mode->height = m.h;
        mode->bitsPerPixel = SDL_BITSPERPIXEL(m.format) == 24 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
        mode->refresh = m.refresh_rate > 0 ? m.refresh_rate : 60;
    }
    if (x)
        *x = bounds.x;
    if (y)
        *y = bounds.y;
    return true;
}

int32_t PlatformDisplay_ModeCount(int32_t index)
{
    if (!PlatformVideo_Init(nullptr))
        return 0;
    int n = SDL_GetNumDisplayModes(index);
    return n < 0 ? 0 : n;
}

bool PlatformDisplay_Mode(int32_t index, int32_t mode, SPlatformDisplayMode* out)
{
    if (!PlatformVideo_Init(nullptr))
        return false;
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(index, mode, &m) != 0)
        return false;
    out->width = m.w;
    out->height = m.h;
    out->bitsPerPixel = SDL_BITSPERPIXEL(m.format) == 24 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
    out->refresh = m.refresh_rate > 0 ? m.refresh_rate : 60;
    return true;
}

SPlatformWindow* PlatformWindow_Create(int32_t width, int32_t height, const char* caption,
                                       const SPlatformWindowStyle& style, const char** why)
{
    char (&reason)[512] = g_Video.createReason;
    if (!PlatformVideo_Init(why))
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Everything is drawn into framebuffer objects; the window only receives
    // the finished frame, so it needs neither depth nor multisampling.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (style.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                   (style.borderless ? SDL_WINDOW_BORDERLESS : 0);
    SDL_Window* w = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width > 0 ? width : 640, height > 0 ? height : 480, flags);
    if (!w)
    {
        std::snprintf(reason, sizeof reason, "Could not create the window: %s", SDL_GetError());
        if (why)
            *why = reason;
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx)
    {
        std::snprintf(reason, sizeof reason, "Could not create an OpenGL 3.3 core context: %s", SDL_GetError());
        if (why)
            *why = reason;
        SDL_DestroyWindow(w);
        return nullptr;
    }
    auto* pw = new SPlatformWindow;
    pw->window = w;
    pw->context = ctx;
    return pw;
}

SDL_Window* PlatformWindow_SDL(SPlatformWindow* window)
{
    return window ? window->window : nullptr;
}

void PlatformWindow_Destroy(SPlatformWindow* window)
{
    if (!window)
        return;
    if (window->modeChanged)
        PlatformWindow_RestoreDisplayMode(window);
    if (window->context)
        SDL_GL_DeleteContext(window->context);
    if (window->window)
        SDL_DestroyWindow(window->window);
    delete window;
}

void PlatformWindow_Show(SPlatformWindow* window)
{
    if (!window)
        return;
    SDL_ShowWindow(window->window);
    window->shown = true;
}

bool PlatformWindow_IsShown(SPlatformWindow* window)
{
    return window && window->shown;
}

void PlatformWindow_SetCaption(SPlatformWindow* window, const char* caption)
{
    if (window)
        SDL_SetWindowTitle(window->window, caption ? caption : "");
}

void PlatformWindow_GetClientSize(SPlatformWindow* window, int32_t* w, int32_t* h)
{
    int cw = 0, ch = 0;
    if (window)
        SDL_GetWindowSize(window->window, &cw, &ch);
    *w = cw;
    *h = ch;
}

void PlatformWindow_GetDrawableSize(SPlatformWindow* window, int32_t* w, int32_t* h)
{
    int cw = 0, ch = 0;
    if (window)
        SDL_GL_GetDrawableSize(window->window, &cw, &ch);
    *w = cw;
    *h = ch;
}

void PlatformWindow_GetPosition(SPlatformWindow* window, int32_t* x, int32_t* y)
{
    int px = 0, py = 0;
    if (window)
        SDL_GetWindowPosition(window->window, &px, &py);
    *x = px;
    *y = py;
}

namespace
{
void FrameBorders(SPlatformWindow* window, int* left, int* top)
{
    int bottom = 0, right = 0;
    *left = *top = 0;
    if (SDL_GetWindowBordersSize(window->window, top, left, &bottom, &right) != 0)
        *left = *top = 0;
}
}  // namespace

void PlatformWindow_GetOuterPosition(SPlatformWindow* window, int32_t* x, int32_t* y)
{
    int px = 0, py = 0;
    if (window)
    {
        int left, top;
        SDL_GetWindowPosition(window->window, &px, &py);
        FrameBorders(window, &left, &top);
        px -= left;
        py -= top;
    }
    *x = px;
    *y = py;
}

void PlatformWindow_SetOuterPosition(SPlatformWindow* window, int32_t x, int32_t y)
{
    if (!window)
        return;
    int left, top;
    FrameBorders(window, &left, &top);
    SDL_SetWindowPosition(window->window, x + left, y + top);
}

bool PlatformWindow_WarpMouse(SPlatformWindow* window, int32_t x, int32_t y)
{
    if (!window)
        return false;
    SDL_WarpMouseInWindow(window->window, x, y);
    return true;
}

void PlatformWindow_SetClientRect(SPlatformWindow* window, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!window)
        return;
    SDL_SetWindowSize(window->window, w, h);
    SDL_SetWindowPosition(window->window, x, y);
}

void PlatformWindow_SetResizable(SPlatformWindow* window, bool resizable)
{
    if (window)
        SDL_SetWindowResizable(window->window, resizable ? SDL_TRUE : SDL_FALSE);
}

bool PlatformWindow_SetFullscreen(SPlatformWindow* window, bool fullscreen)
{
    if (!window)
        return false;
    if (!fullscreen)
    {
        window->modeChanged = false;
        g_Video.modeWindow = nullptr;
    }
    Uint32 flags = !fullscreen ? 0 : window->modeChanged ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    return SDL_SetWindowFullscreen(window->window, flags) == 0;
}

namespace
{
void RestoreModeAtExit()
{
    if (g_Video.modeWindow)
        PlatformWindow_RestoreDisplayMode(g_Video.modeWindow);
}

int32_t Bits(const SDL_DisplayMode& m)
{
    return SDL_BITSPERPIXEL(m.format) == 24 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
}
int32_t Refresh(const SDL_DisplayMode& m)
{
    return m.refresh_rate > 0 ? m.refresh_rate : 60;
}
}  // namespace

bool PlatformDisplay_Active(int32_t index, SPlatformDisplayMode* mode)
{
    if (!PlatformVideo_Init(nullptr))
        return false;
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(index, &m) != 0)
        return false;
    mode->width = m.w;
    mode->height = m.h;
    mode->bitsPerPixel = Bits(m);
    mode->refresh = Refresh(m);
    return true;
}

bool PlatformWindow_SetDisplayMode(SPlatformWindow* window, int32_t w, int32_t h, int32_t refresh, int32_t bits)
{
    if (!window || !window->window)
        return false;
    int display = SDL_GetWindowDisplayIndex(window->window);
    if (display < 0)
        display = 0;
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(display, &current) != 0)
        return false;
    // Fields not asked for stay as they are now.
    if (w <= 0)
        w = current.w;
    if (h <= 0)
        h = current.h;
    SDL_DisplayMode chosen{};
    bool found = false;
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !found; ++i)
    {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == w && m.h == h &&
            (refresh <= 0 || Refresh(m) == refresh) && (bits <= 0 || Bits(m) == bits))
        {
            chosen = m;
            found = true;
        }
    }
    if (!found)
        return false;
    if (!window->modeChanged)
        window->wasFullscreen = (SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowDisplayMode(window->window, &chosen) != 0)
        return false;
    window->modeChanged = true;
    if (!g_Video.restoreAtExit)
    {
        std::atexit(RestoreModeAtExit);
        g_Video.restoreAtExit = true;
    }
    g_Video.modeWindow = window;
    // Going from desktop full screen to a mode of its own needs a fresh start.
    if (SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowFullscreen(window->window, 0);
    if (SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN) != 0)
    {
        PlatformWindow_RestoreDisplayMode(window);
        return false;
    }
    // A window not shown yet takes the mode when it shows (the options'
    // mode at start).
    if (SDL_GetWindowFlags(window->window) & SDL_WINDOW_HIDDEN)
        return true;
    // The display server may keep its mode without saying so.
    SDL_DisplayMode now;
    if (SDL_GetCurrentDisplayMode(display, &now) != 0 || now.w != chosen.w || now.h != chosen.h)
    {
        PlatformWindow_RestoreDisplayMode(window);
        return false;
    }
    return true;
}

bool PlatformWindow_HasDisplayMode(SPlatformWindow* window)
{
    return window && window->modeChanged;
}

bool PlatformWindow_RestoreDisplayMode(SPlatformWindow* window)
{
    if (!window || !window->modeChanged)
        return window && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    window->modeChanged = false;
    g_Video.modeWindow = nullptr;
    SDL_SetWindowFullscreen(window->window, window->wasFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return window->wasFullscreen;
}

void PlatformWindow_SwapBuffers(SPlatformWindow* window, bool vsync)
{
    if (!window)
        return;
    int interval = vsync ? 1 : 0;
    if (interval != window->swapInterval)
    {
        SDL_GL_SetSwapInterval(interval);
        window->swapInterval = interval;
    }
    SDL_GL_SwapWindow(window->window);
}

bool PlatformWindow_MakeCurrent(SPlatformWindow* window)
{
    return window && SDL_GL_MakeCurrent(window->window, window->context) == 0;
}

bool PlatformEvents_Pump()
{
    if (g_Video.up)
    {
        // Asking the system for its events (the display connection, the
        // devices) is what a pump costs, and long running code pumps every
        // 4,096 branches, many times a millisecond: the system is asked at
        // most once a millisecond, SDL's own queue is emptied every time.
        const uint64_t now = SDL_GetTicks64();
        if (now != g_Video.lastAsked)
        {
            g_Video.lastAsked = now;
            SDL_PumpEvents();
        }
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        {
            if (e.type == SDL_QUIT)
                g_Quit.taken = true;
            else
                PlatformInput_Translate(e);
        }
    }
    if (g_Quit.signal)
    {
        g_Quit.signal = 0;
        g_Quit.taken = true;
    }
    bool quit = g_Quit.taken;
    g_Quit.taken = false;
    return !quit;
}

void PlatformEvents_PostQuit()
{
    g_Quit.taken = true;
}

void PlatformEvents_ForgetPostedQuit()
{
    g_Quit.Reset();
}

void Platform_ShowMessage(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    if (g_Video.up && !DriverIsHeadless(SDL_GetCurrentVideoDriver()))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "", text ? text : "", nullptr);
}

void PlatformMouse_GetGlobal(int32_t* x, int32_t* y)
{
    int mx = 0, my = 0;
    if (g_Video.up)
        SDL_GetGlobalMouseState(&mx, &my);
    *x = mx;
    *y = my;
}

void PlatformMouse_WarpGlobal(int32_t x, int32_t y)
{
    if (g_Video.up)
        SDL_WarpMouseGlobal(x, y);
}
