#include "graphics/Window/Window_Main.h"

#include <cstdio>
#include <string>

#include "core/Console/Console.h"
#include "platform/sdl/SDLWindow.h"

namespace
{
SPlatformWindow* g_MainWindow = nullptr;
char g_CreationError[512] = "";
std::string g_Caption;
bool g_HasCaption = false;
}  // namespace

bool Window_CreateMain(int32_t width, int32_t height, const char* caption, bool resizable)
{
    if (g_MainWindow)
        return true;
    g_Caption = caption ? caption : "";
    g_HasCaption = true;
    caption = g_Caption.c_str();
    const char* why = nullptr;
    g_MainWindow = PlatformWindow_Create(width, height, caption, resizable, &why);
    if (!g_MainWindow)
    {
        std::snprintf(g_CreationError, sizeof g_CreationError, "%s", why ? why : "Could not create the window");
        DebugConsole->Output("%s\n", g_CreationError);
        return false;
    }
    g_CreationError[0] = '\0';
    return true;
}

const char* Window_GetCaption()
{
    return g_HasCaption ? g_Caption.c_str() : nullptr;
}

SPlatformWindow* Window_GetPlatformWindow()
{
    return g_MainWindow;
}

const char* Window_CreationError()
{
    return g_CreationError;
}

bool Window_ProcessMessages()
{
    return PlatformEvents_Pump();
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
    PlatformWindow_Destroy(g_MainWindow);
    g_MainWindow = nullptr;
}
