/*
 * Script built-ins for the game window, the display and the mouse position in each. Bodies convert
 * their arguments, call the Window_ or Display_ layer and write an answer to result where there is
 * one. Window setters test argc first and ignore a call that is too short, while the display
 * setters read their arguments directly. Changes to the display mode, antialiasing or vsync also
 * raise g_DeviceState.settingsChanged instead of resetting the device inside the call.
 */
#include "builtins/Function_Window.h"

#include "graphics/Device/Graphics_Device.h"
#include "graphics/Window/Window_Cursor.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/IO/IO_Mouse.h"
#include "runtime/Options/Options.h"

namespace
{
// Integer arguments pass through single precision, then round half to even.
int32_t IntArg(const SValue* args, int32_t i)
{
    // A float holds every whole number only up to 16777216, so 16777217 arrives as 16777216.
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return Real_RoundToInt32(static_cast<double>(Arg_Float(args, i)));
}

bool FlagArg(const SValue* args, int32_t i)
{
    // 0.5 counts as true, while 0.4 and every negative number count as false.
    return Arg_Float(args, i) >= 0.5f;
}
}  // namespace

void F_WindowSetFullscreen(FUNCTION_ARGS)
{
    if (argc >= 1)
        Window_SetFullscreen(FlagArg(args, 0));
}

void F_WindowGetFullscreen(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetFullscreen() ? 1 : 0);
}

void F_WindowSetCaption(FUNCTION_ARGS)
{
    // A number clears the caption here, whereas F_SetApplicationTitle ignores it.
    if (argc >= 1)
        Window_SetCaption(SValue_IsString(&args[0]) ? SValue_AsText(&args[0]) : "");
}

void F_WindowGetCaption(FUNCTION_ARGS)
{
    const char* caption = Window_GetCaption();
    // A null caption becomes empty text, so the script gets a string either way.
    SValue_SetString(result, caption ? caption : "");
}

void F_WindowSetCursor(FUNCTION_ARGS)
{
    if (argc < 1)
        return;
    const int32_t value = IntArg(args, 0);
    Window_SetCursor(value);
    // -1 switches the cursor off and any other value, 0 included, switches it back on, so the
    // option follows the last call.
    GameOptions.showCursor = value != -1;
}

void F_WindowGetCursor(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetCursor());
}

void F_WindowSetColour(FUNCTION_ARGS)
{
    // Rounded straight from the argument, without the single-precision step of IntArg. The cast
    // wraps negatives, so -1 becomes 0xFFFFFFFF.
    if (argc >= 1)
        Window_SetColour(static_cast<uint32_t>(Arg_Round(args, 0)));
}

void F_WindowGetColour(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetColour());
}

void F_WindowSetPosition(FUNCTION_ARGS)
{
    if (argc >= 2)
        Window_SetPosition(IntArg(args, 0), IntArg(args, 1));
}

void F_WindowSetSize(FUNCTION_ARGS)
{
    if (argc >= 2)
        Window_SetSize(IntArg(args, 0), IntArg(args, 1));
}

void F_WindowSetRectangle(FUNCTION_ARGS)
{
    if (argc >= 4)
        Window_SetRectangle(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2), IntArg(args, 3));
}

void F_WindowCenter(FUNCTION_ARGS)
{
    // Half the spare room goes on each side: a 640 by 480 window on a 1920 by 1080 display lands
    // at 640, 300.
    Window_SetPosition((Display_GetWidth() - Window_GetWidth()) / 2, (Display_GetHeight() - Window_GetHeight()) / 2);
}

void F_WindowGetX(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetX());
}

void F_WindowGetY(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetY());
}

void F_WindowGetWidth(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetWidth());
}

void F_WindowGetHeight(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetHeight());
}

void F_WindowMouseGetX(FUNCTION_ARGS)
{
    Result_Real(result, Window_MouseGetX());
}

void F_WindowMouseGetY(FUNCTION_ARGS)
{
    Result_Real(result, Window_MouseGetY());
}

void F_WindowMouseSet(FUNCTION_ARGS)
{
    if (argc >= 2)
        Window_MouseSet(IntArg(args, 0), IntArg(args, 1));
}

void F_WindowViewMouseGetX(FUNCTION_ARGS)
{
    // Without a view number result is left as it was.
    if (argc >= 1)
        Result_Real(result, Window_ViewMouseGetX(IntArg(args, 0)));
}

void F_WindowViewMouseGetY(FUNCTION_ARGS)
{
    if (argc >= 1)
        Result_Real(result, Window_ViewMouseGetY(IntArg(args, 0)));
}

void F_WindowViewsMouseGetX(FUNCTION_ARGS)
{
    // Always reads device 0 and takes no view number, unlike F_WindowViewMouseGetX.
    Result_Real(result, Window_DeviceMouseX(0));
}

void F_WindowViewsMouseGetY(FUNCTION_ARGS)
{
    Result_Real(result, Window_DeviceMouseY(0));
}

void F_WindowGetVisible(FUNCTION_ARGS)
{
    Result_Real(result, Window_GetVisible() ? 1 : 0);
}

void F_WindowNothing(FUNCTION_ARGS) {}

// ---- display ----
// The desktop mode never changes here, so a display_set_* never resets the
// device: a reset for nothing would lose every surface.
void F_DisplayGetWidth(FUNCTION_ARGS)
{
    Result_Real(result, Display_GetWidth());
}

void F_DisplayGetHeight(FUNCTION_ARGS)
{
    Result_Real(result, Display_GetHeight());
}

void F_DisplayGetColourDepth(FUNCTION_ARGS)
{
    Result_Real(result, Display_GetColourDepth());
}

void F_DisplayGetFrequency(FUNCTION_ARGS)
{
    Result_Real(result, Display_GetFrequency());
}

void F_DisplayGetOrientation(FUNCTION_ARGS)
{
    Result_Real(result, 0);
}

// The device takes the display mode and the window's full-screen state at
// the next frame's reset, not in the middle of the event drawing it.
namespace
{
void ResetForTheMode()
{
    // Only marks the change, so several display calls in one event leave a single pending flag.
    g_DeviceState.settingsChanged = true;
}
}  // namespace

void F_DisplaySetSize(FUNCTION_ARGS)
{
    Result_Real(result, Display_SetSize(IntArg(args, 0), IntArg(args, 1)) ? 1 : 0);
    // Raised whatever the answer was, so a refused size also marks the settings as changed.
    ResetForTheMode();
}

void F_DisplaySetColourDepth(FUNCTION_ARGS)
{
    Result_Real(result, Display_SetColourDepth(IntArg(args, 0)) ? 1 : 0);
    ResetForTheMode();
}

void F_DisplaySetFrequency(FUNCTION_ARGS)
{
    Result_Real(result, Display_SetFrequency(IntArg(args, 0)) ? 1 : 0);
    ResetForTheMode();
}

void F_DisplaySetAll(FUNCTION_ARGS)
{
    Result_Real(result, Display_SetAll(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2), IntArg(args, 3)) ? 1 : 0);
    ResetForTheMode();
}

void F_DisplayTestAll(FUNCTION_ARGS)
{
    // Takes the same four values as F_DisplaySetAll but leaves the settings flag alone.
    Result_Real(result, Display_TestAll(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2), IntArg(args, 3)) ? 1 : 0);
}

void F_DisplayReset(FUNCTION_ARGS)
{
    // Truncated, not rounded, and cut to the low eight bits: 4.9 gives 4 and 260 also gives 4.
    Display_SetAntialias(Arg_Trunc(args, 0) & 0xFF);
    // Truncation makes 0.9 count as off; the value must reach 1 to turn vsync on.
    Display_SetVSync(Arg_Trunc(args, 1) > 0);
    g_DeviceState.settingsChanged = true;
}

void F_DisplayMouseGetX(FUNCTION_ARGS)
{
    Result_Real(result, Display_MouseGetX());
}

void F_DisplayMouseGetY(FUNCTION_ARGS)
{
    Result_Real(result, Display_MouseGetY());
}

void F_DisplayMouseSet(FUNCTION_ARGS)
{
    Display_MouseSet(IntArg(args, 0), IntArg(args, 1));
}
