#include "graphics/Window/Window_Main.h"

#include <cstdio>

#include "core/Console/Console.h"
#include "platform/sdl/SDLWindow.h"
#include "runtime/GameData/GameData.h"

namespace
{
SPlatformWindow* g_MainWindow = nullptr;
char g_CreationError[512] = "";
}  // namespace

bool Window_CreateMain(int32_t width, int32_t height)
{
    if (g_MainWindow)
        return true;
    const char* caption = GameHeader_Loaded() ? GameHeader_DisplayName() : "";
    bool resizable = GameHeader_Loaded() && (GameHeader_Flags() & 64) != 0;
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

void Window_DestroyMain()
{
    PlatformWindow_Destroy(g_MainWindow);
    g_MainWindow = nullptr;
}
