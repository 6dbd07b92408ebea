// The main window's message handling: window messages become pending input,
// focus changes the shared window-active byte (and losing it to another
// program tells the OS-pause listener), Alt+Enter flips fullscreen.
#include "core/Process/Process_Quit.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Main.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/sdl/SDLInput.h"
#include "platform/sdl/SDLWindow.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Window.h"
#include "runtime/Options/Options.h"
#include "runtime/Run/Run_State.h"

namespace
{
constinit SIOWindowHooks g_WindowHooks;  // installed at start-up
}  // namespace

SIOWindowHooks& IO_WindowHooks()
{
    return g_WindowHooks;
}

void IO_WindowMessage(const SPlatformMessage& m)
{
    switch (m.kind)
    {
    case EPlatformMessage::KeyDown:
        IO_OnKeyDown(m.key, 0, m.repeat);
        // A message may carry a second key code, with 0 for none. It is fed in as a key of its
        // own, so both codes go down here and come up together below.
        if (m.sideKey)
            IO_OnKeyDown(m.sideKey, 0, m.repeat);
        break;
    case EPlatformMessage::KeyUp:
        IO_OnKeyUp(m.key, 0);
        if (m.sideKey)
            IO_OnKeyUp(m.sideKey, 0);
        break;
    case EPlatformMessage::Char:
        IO_OnChar(m.character);
        break;
    case EPlatformMessage::MouseMove:
        IO_OnMouseMove(m.x, m.y);
        break;
    case EPlatformMessage::ButtonDown:
        IO_OnMouseDown(m.button, m.x, m.y);
        break;
    case EPlatformMessage::ButtonUp:
        IO_OnMouseUp(m.button, m.x, m.y);
        break;
    case EPlatformMessage::Wheel:
        // Only the sign counts: a value of 3 is one wheel-up, and 0 is neither.
        if (m.wheel > 0)
            IO_OnWheelUp();
        else if (m.wheel < 0)
            IO_OnWheelDown();
        break;
    case EPlatformMessage::FocusGained:
        g_DeviceState.sharedData[1] = 1;
        break;
    case EPlatformMessage::FocusLost:
        g_DeviceState.sharedData[1] = 0;
        // The active byte is cleared first, so a listener that asks Window_IsActive already gets
        // false. The hook is null until one is installed.
        if (m.toOtherProgram && g_WindowHooks.lostFocusToOtherProgram)
            g_WindowHooks.lostFocusToOtherProgram();
        break;
    case EPlatformMessage::FullscreenToggle:
        if (GameOptions.altEnterSwitches)
            Window_SetFullscreen(!Window_GetFullscreen());
        break;
    }
}

void IO_InstallWindowHandler()
{
    PlatformEvents_SetHandler(IO_WindowMessage);
}

bool IO_ProcessMessages()
{
    // Only reports a quit. A caller that uses this instead of IO_ServeMessages has to act on false
    // itself.
    return PlatformEvents_Pump();
}

void IO_ServeMessages()
{
    // Lets other programs take what the error dialog put on the clipboard.
    Dialog_PumpEvents();
    if (!IO_ProcessMessages())
    {
        // The quit is noted twice: the run state's flag and the process-wide mark.
        g_RunState.running = 0;
        Process_SetQuitTaken();
    }
}

bool IO_HasWindow()
{
    return Window_GetPlatformWindow() != nullptr;
}

bool Window_IsActive()
{
    // Reads the byte that the focus messages above write; it has no other source in the message
    // handler.
    return g_DeviceState.sharedData[1] != 0;
}
