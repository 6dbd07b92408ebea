/*
 * Holds the one main window and passes requests on to the platform layer and the device state.
 * Creation limits the size to the desktop, stores the caption, makes the window and then sets its
 * cursor. Position changes go to the platform at once, while size and full screen are only noted
 * in the device state, with a flag saying that settings changed. Position and size are read from
 * the platform on each call, so no copy here can go stale.
 */
#include "graphics/Window/Window_Main.h"

#include <cstdio>
#include <string>

#include "core/Console/Console.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Cursor.h"
#include "platform/sdl/SDLWindow.h"

namespace
{
// Not registered: the window comes and goes with Window_CreateMain and
// Window_DestroyMain, which set what a run starts from.
struct SMainWindow
{
    SPlatformWindow* window = nullptr;
    char creationError[512] = "";
    std::string caption;
    // Tells a caption that was never set from one set to "", which the string alone can't.
    bool hasCaption = false;
    uint32_t colour = 0xFF000000u;  // 0xBBGGRR under an opaque alpha byte
    bool visible = true;            // the mouse pass runs only while set
};
SMainWindow g_Window;
}  // namespace

bool Window_CreateMain(int32_t width, int32_t height, const char* caption, uint32_t headerFlags)
{
    // A second call succeeds without applying its size, caption or flags.
    if (g_Window.window)
        return true;
    SPlatformDisplayMode desktop;
    // If the desktop mode can't be read, or reports a zero size, the requested size stands. Each
    // side is cut by itself, so the aspect ratio may change: 3000x900 on a 1920x1080 desktop
    // becomes 1920x900.
    if (PlatformDisplay_Current(0, &desktop, nullptr, nullptr))
    {
        if (desktop.width > 0 && width > desktop.width)
            width = desktop.width;
        if (desktop.height > 0 && height > desktop.height)
            height = desktop.height;
    }
    // Comes before creation so that the caption is there even if that fails; the platform call
    // inside gets a null window at this point.
    Window_SetCaption(caption);
    SPlatformWindowStyle style;
    style.borderless = (headerFlags & WINDOW_FLAG_BORDERLESS) != 0;
    // Borderless wins when both flags are set.
    style.resizable = !style.borderless && (headerFlags & WINDOW_FLAG_RESIZABLE) != 0;
    DebugConsole->Output("AdjustWindowRectEx\n");
    DebugConsole->Output("RegisterClassEx\n");
    DebugConsole->Output("CreateWindowEx\n");
    const char* why = nullptr;
    g_Window.window = PlatformWindow_Create(width, height, g_Window.caption.c_str(), style, &why);
    if (!g_Window.window)
    {
        // Copied into a fixed buffer, cut at 511 characters, so the message can be read after this
        // call returns.
        std::snprintf(g_Window.creationError, sizeof g_Window.creationError, "%s",
                      why ? why : "Could not create the window");
        DebugConsole->Output("%s\n", g_Window.creationError);
        return false;
    }
    g_Window.creationError[0] = '\0';
    Window_SetCursor((headerFlags & WINDOW_FLAG_SHOW_CURSOR) ? 0 : -1);
    return true;
}

bool Window_GetVisible()
{
    return g_Window.visible;
}

const char* Window_GetCaption()
{
    return g_Window.hasCaption ? g_Window.caption.c_str() : nullptr;
}

void Window_SetCaption(const char* caption)
{
    g_Window.caption = caption ? caption : "";
    g_Window.hasCaption = true;
    PlatformWindow_SetCaption(g_Window.window, g_Window.caption.c_str());
}

SPlatformWindow* Window_GetPlatformWindow()
{
    return g_Window.window;
}

const char* Window_CreationError()
{
    return g_Window.creationError;
}

void Window_PostQuit()
{
    PlatformEvents_PostQuit();
}

bool Window_QuitPending()
{
    return PlatformEvents_QuitPending();
}

void Window_DestroyMain()
{
    PlatformWindow_Destroy(g_Window.window);
    // Null lets Window_CreateMain make a new window; caption and colour outlive the old one.
    g_Window.window = nullptr;
}

void Window_Shutdown() {}

void Window_SetFullscreen(bool fullscreen)
{
    g_DeviceState.fullscreen = fullscreen;
    g_DeviceState.settingsChanged = true;
}

bool Window_GetFullscreen()
{
    return g_DeviceState.fullscreen;
}

void Window_SetSize(int32_t width, int32_t height)
{
    // Stored even when the size is already right, so that it replaces an earlier request still
    // pending.
    g_DeviceState.pendingWindowWidth = width;
    g_DeviceState.pendingWindowHeight = height;
    if (width != Window_GetWidth() || height != Window_GetHeight())
    {
        g_DeviceState.settingsChanged = true;
        g_DeviceState.keepWindowPosition = true;
    }
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    // Window_SetSize sets this only when the size differs; here it holds in either case, as the
    // caller chose the position.
    g_DeviceState.keepWindowPosition = true;
}

void Window_SetPosition(int32_t x, int32_t y)
{
    PlatformWindow_SetOuterPosition(g_Window.window, x, y);
}

int32_t Window_GetX()
{
    int32_t x = 0, y = 0;
    PlatformWindow_GetOuterPosition(g_Window.window, &x, &y);
    return x;
}

int32_t Window_GetY()
{
    int32_t x = 0, y = 0;
    PlatformWindow_GetOuterPosition(g_Window.window, &x, &y);
    return y;
}

int32_t Window_GetWidth()
{
    int32_t w = 0, h = 0;
    PlatformWindow_GetClientSize(g_Window.window, &w, &h);
    return w;
}

int32_t Window_GetHeight()
{
    int32_t w = 0, h = 0;
    PlatformWindow_GetClientSize(g_Window.window, &w, &h);
    return h;
}

void Window_SetColour(uint32_t colour)
{
    // The top byte is replaced, not kept: 0x12345678 is stored as 0xFF345678 and read back as
    // 0x345678.
    g_Window.colour = (colour & 0xFFFFFFu) | 0xFF000000u;
}

uint32_t Window_GetColour()
{
    return g_Window.colour & 0xFFFFFFu;
}

void Window_MouseSet(int32_t x, int32_t y)
{
    if (!g_DeviceState.sharedData[1])
        return;
    // The global warp is only the fallback for when the window's own warp reports failure.
    if (!PlatformWindow_WarpMouse(g_Window.window, x, y))
        PlatformMouse_WarpGlobal(x + Window_GetX(), y + Window_GetY());
}
