// Keyboard, mouse, joystick and file-dialog built-ins of the "Interaction.."
// group over the input state of the running program. Keys a script presses
// go into this program's input only.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "builtins/Builtins.h"
#include "builtins/Function_Args.h"
#include "builtins/Function_InteractionBodies.h"
#include "core/File/LoadSave.h"
#include "core/Process/Process_Quit.h"
#include "core/State/State.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/sdl/SDLGamepad.h"
#include "runtime/IO/IO_Main.h"

namespace
{
// Answers script queries about keys, mouse buttons and joysticks, and runs the file dialogs. Key
// and button checks pass an IO query function into one shared helper, so down, pressed and
// released follow the same rules. Joystick calls take a fresh state from the platform layer each
// time and keep nothing between calls. Simulated key presses enter through the IO handlers, while
// the only state held here is the numlock flag. Calls that clear or wait first serve pending
// messages, so the order of those two steps matters.
constexpr int32_t VK_NUMLOCK = 144;

// The numlock state as this program has seen it toggled.
struct SInputGroupState
{
    // Starts off whatever the real keyboard shows; only F_KeyboardSetNumlock changes it in this
    // code.
    bool numLock = false;
};
TLayerState<SInputGroupState> g_Input(EStateLayer::Builtins, "input group");

// Key 0: no key is down; key 1: any key is down.
double KeyCheck(bool (*query)(int32_t), int32_t key)
{
    // Keys 0 and 1 are pseudo keys, so their own entries are never queried singly, only as part of
    // the scan.
    if (key == 0 || key == 1)
    {
        bool any = false;
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; ++k)
            any = query(k);
        // One comparison serves both pseudo keys: with a key held any is true, so key 1 gives 1
        // and key 0 gives 0; with none held the two answers swap.
        return (key == 1) == any ? 1 : 0;
    }
    // The range check keeps the index handed to the query inside 0 to IO_KEY_COUNT - 1.
    if (key < 0 || key >= IO_KEY_COUNT)
        return 0;
    return query(key) ? 1 : 0;
}

// Buttons 1..3 of device 0; 0 none of them, -1 any of them.
double ButtonCheck(bool (*query)(int32_t, int32_t), int32_t button)
{
    if (button >= 1 && button <= 3)
        return query(button, 0) ? 1 : 0;
    if (button == 0 || button == -1)
    {
        bool any = query(1, 0) || query(2, 0) || query(3, 0);
        // Same trick as in KeyCheck: with no button active any is false, so 0 yields 1 and -1
        // yields 0.
        return (button == -1) == any ? 1 : 0;
    }
    return 0;
}

// Joystick 2 is the second; any other id the first.
int32_t JoystickIndex(const SValue* args)
{
    return Arg_Round(args, 0) == 2 ? 1 : 0;
}

bool ReadJoystick(const SValue* args, SPlatformJoystickState* state)
{
    return PlatformJoystick_ReadState(JoystickIndex(args), state);
}

double AxisPosition(int32_t v)
{
    // Maps the raw axis around 32767: 0 gives -1, 32767 gives 0 and 65534 gives 1. The division is
    // done in single precision before widening.
    return static_cast<double>(static_cast<float>(v) / 32767.0f - 1.0f);
}

// The count must match exactly and every argument must be a string; otherwise no dialog is opened.
bool FileDialogArgs(const SValue* args, int32_t argc, int32_t count)
{
    if (argc != count)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!Arg_IsString(args, argc, i))
            return false;
    return true;
}

void FileDialog(SValue* result, const SValue* args, int32_t argc, int32_t count, bool save)
{
    // Set first, so wrong arguments and a cancelled dialog both leave an empty string.
    Result_String(result, "");
    if (FileDialogArgs(args, argc, count))
    {
        // Only the four-argument variants carry a folder and a title; the short ones pass empty
        // text for both.
        const char* folder = count == 4 ? Arg_Text(args, argc, 2) : "";
        const char* title = count == 4 ? Arg_Text(args, argc, 3) : "";
        std::string path;
        bool chosen = save ? Dialog_SaveFileName(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1), folder, title, path)
                           : Dialog_OpenFileName(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1), folder, title, path);
        if (chosen)
        {
            // The pick is registered with LoadSave by kind, open or save, before the script
            // receives the path.
            if (save)
                LoadSave_AddSaveDialogPick(path.c_str());
            else
                LoadSave_AddOpenDialogPick(path.c_str());
            Result_String(result, path.c_str());
        }
    }
    // Runs on every way out, even when no dialog was opened, so input from before the call is
    // dropped.
    IO_Clear();
}
}  // namespace

// ---- keyboard ----

void F_KeyboardCheck(FUNCTION_ARGS)
{
    Result_Real(result, KeyCheck(IO_KeyDown, Arg_Round(args, 0)));
}
void F_KeyboardCheckPressed(FUNCTION_ARGS)
{
    Result_Real(result, KeyCheck(IO_KeyPressed, Arg_Round(args, 0)));
}
void F_KeyboardCheckReleased(FUNCTION_ARGS)
{
    Result_Real(result, KeyCheck(IO_KeyReleased, Arg_Round(args, 0)));
}
// The program sees no keys but its own window's.
void F_KeyboardCheckDirect(FUNCTION_ARGS)
{
    int32_t key = Arg_Round(args, 0);
    // Unlike KeyCheck, 0 and 1 have no special meaning here and are looked up like other keys.
    Result_Real(result, (key >= 0 && key < IO_KEY_COUNT && IO_KeyDown(key)) ? 1 : 0);
}
void F_KeyboardGetNumlock(FUNCTION_ARGS)
{
    Result_Real(result, g_Input.numLock ? 1 : 0);
}
void F_KeyboardSetNumlock(FUNCTION_ARGS)
{
    bool on = Arg_Bool(args, 0);
    // The key acts as a toggle, so a press is sent only when the state really changes; asking
    // twice for the same state sends one.
    if (on == g_Input.numLock)
        return;
    g_Input.numLock = on;
    IO_OnKeyDown(VK_NUMLOCK, 0, false);
    IO_OnKeyUp(VK_NUMLOCK, 0);
}
void F_KeyboardKeyPress(FUNCTION_ARGS)
{
    int32_t key = Arg_Round(args, 0);
    // Codes outside the key range are ignored without an error.
    if (key >= 0 && key < IO_KEY_COUNT)
        IO_OnKeyDown(key, 0, false);
}
void F_KeyboardKeyRelease(FUNCTION_ARGS)
{
    int32_t key = Arg_Round(args, 0);
    if (key >= 0 && key < IO_KEY_COUNT)
        IO_OnKeyUp(key, 0);
}
void F_KeyboardSetMap(FUNCTION_ARGS)
{
    IO_SetKeyMap(Arg_Round(args, 0), Arg_Round(args, 1));
}
void F_KeyboardGetMap(FUNCTION_ARGS)
{
    Result_Real(result, IO_GetKeyMap(Arg_Round(args, 0)));
}
void F_KeyboardUnsetMap(FUNCTION_ARGS)
{
    IO_ResetKeyMap();
}
void F_KeyboardClear(FUNCTION_ARGS)
{
    // Messages are served first so that events already waiting are taken in before the key is
    // cleared, not after it.
    IO_ServeMessages();
    IO_ClearKey(Arg_Round(args, 0));
}
void F_KeyboardWait(FUNCTION_ARGS)
{
    // Zero marks that no key has arrived yet; the loop below ends as soon as the last key differs
    // from it.
    IO_SetLastKey(0);
    IO_ServeMessages();
    // Without a window nothing could ever arrive.
    if (!IO_HasWindow())
        return;
    // A quit asked ends the wait: nobody is going to press anything.
    while (IO_GetLastKey() == 0 && !Process_QuitRequested())
    {
        // Polls about twenty times a second: the pause keeps the wait from using a full core, and
        // serving messages is what lets a new key show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        IO_ServeMessages();
    }
}
void F_IoClear(FUNCTION_ARGS)
{
    IO_ServeMessages();
    IO_Clear();
}
void F_IoHandle(FUNCTION_ARGS)
{
    IO_ServeMessages();
}

// ---- mouse ----

void F_MouseCheckButton(FUNCTION_ARGS)
{
    Result_Real(result, ButtonCheck(IO_MouseButtonDown, Arg_Round(args, 0)));
}
void F_MouseCheckButtonPressed(FUNCTION_ARGS)
{
    Result_Real(result, ButtonCheck(IO_MouseButtonPressed, Arg_Round(args, 0)));
}
void F_MouseCheckButtonReleased(FUNCTION_ARGS)
{
    Result_Real(result, ButtonCheck(IO_MouseButtonReleased, Arg_Round(args, 0)));
}
void F_MouseWheelUp(FUNCTION_ARGS)
{
    Result_Real(result, IO_WheelUpDevice(0) ? 1 : 0);
}
void F_MouseWheelDown(FUNCTION_ARGS)
{
    Result_Real(result, IO_WheelDownDevice(0) ? 1 : 0);
}
void F_MouseClear(FUNCTION_ARGS)
{
    IO_ServeMessages();
    int32_t button = Arg_Round(args, 0);
    // -1 clears buttons 1 to 3 of device 0; any other number is passed on as it is.
    if (button == -1)
        for (int32_t b = 1; b <= 3; ++b)
            IO_ClearMouseButton(b, 0);
    else
        IO_ClearMouseButton(button, 0);
}
void F_MouseWait(FUNCTION_ARGS)
{
    // Forgets the last button so that an earlier click cannot end the wait at once.
    IO_SetMouseLastButton(0, 0);
    IO_ServeMessages();
    if (!IO_HasWindow())
        return;
    // A quit asked ends the wait: nobody is going to press anything.
    while (IO_GetMouseLastButton(0) == 0 && !Process_QuitRequested())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        IO_ServeMessages();
    }
}
void F_DeviceMouseDbclickEnable(FUNCTION_ARGS) {}

// ---- joysticks ----

void F_JoystickExists(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    Result_Real(result, ReadJoystick(args, &j) ? 1 : 0);
}
void F_JoystickName(FUNCTION_ARGS)
{
    SPlatformPadState state;
    SPlatformJoystickState j;
    const char* name = nullptr;
    // The joystick must be readable before its name is asked for, and a failure of either call
    // discards the name.
    if (!ReadJoystick(args, &j) || !PlatformGamepad_Read(JoystickIndex(args), &state, &name))
        name = nullptr;
    // Cut to at most 32 bytes; a missing name becomes an empty string.
    Result_String(result, name ? std::string(name).substr(0, 32).c_str() : "");
}
void F_JoystickAxes(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    Result_Real(result, ReadJoystick(args, &j) ? j.axisCount : 0);
}
void F_JoystickButtons(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    Result_Real(result, ReadJoystick(args, &j) ? j.buttonCount : 0);
}
void F_JoystickHasPov(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    Result_Real(result, ReadJoystick(args, &j) && j.hasPov ? 1 : 0);
}
void F_JoystickCheckButton(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    int32_t n = Arg_Round(args, 1);
    // Buttons count from 1 and map to bits 0 to 31, so button 3 tests bit 2. Outside 1 to 32, or
    // when the read fails, result is left as it was on entry.
    if (n < 1 || n > 32 || !ReadJoystick(args, &j))
        return;
    Result_Real(result, ((j.buttons >> (n - 1)) & 1) ? 1 : 0);
}
// X, Y, Z, R, U and V; 0 when the query fails.
template <int32_t Axis>
void F_JoystickPos(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    // On failure result is not written, so it keeps the value it had on entry.
    if (ReadJoystick(args, &j))
        Result_Real(result, AxisPosition(j.axes[Axis]));
}
void F_JoystickXpos(FUNCTION_ARGS)
{
    F_JoystickPos<0>(result, self, other, argc, args);
}
void F_JoystickYpos(FUNCTION_ARGS)
{
    F_JoystickPos<1>(result, self, other, argc, args);
}
void F_JoystickZpos(FUNCTION_ARGS)
{
    F_JoystickPos<2>(result, self, other, argc, args);
}
void F_JoystickRpos(FUNCTION_ARGS)
{
    F_JoystickPos<3>(result, self, other, argc, args);
}
void F_JoystickUpos(FUNCTION_ARGS)
{
    F_JoystickPos<4>(result, self, other, argc, args);
}
void F_JoystickVpos(FUNCTION_ARGS)
{
    F_JoystickPos<5>(result, self, other, argc, args);
}
// Degrees; -1 when centred or when the query fails.
void F_JoystickPov(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    if (!ReadJoystick(args, &j) || j.pov > 36000)
    {
        Result_Real(result, -1);
        return;
    }
    // The angle comes in hundredths of a degree: 9000 becomes 90.
    Result_Real(result, j.pov / 100.0);
}
void F_JoystickDirection(FUNCTION_ARGS)
{
    SPlatformJoystickState j;
    if (!ReadJoystick(args, &j))
    {
        // The same value a centred stick gives: column 1 and row 1 make 97 + 1 + 3.
        Result_Real(result, 101);
        return;
    }
    int32_t x = j.axes[0], y = j.axes[1];
    // Both axes are cut into three bands, up to 19999, up to 44000 and above. Small y gives the
    // highest row, so x 32767 with y 0 is column 1, row 2 and returns 104, while x 0 with y 65535
    // returns 97.
    int32_t row = y <= 19999 ? 2 : (y <= 44000 ? 1 : 0);
    int32_t column = x <= 19999 ? 0 : (x <= 44000 ? 1 : 2);
    Result_Real(result, 97 + column + 3 * row);
}

// ---- file dialogs ----

void F_GetOpenFilename(FUNCTION_ARGS)
{
    // The count of 2 or 4 given here both validates argc and decides whether folder and title are
    // read.
    FileDialog(result, args, argc, 2, false);
}
void F_GetSaveFilename(FUNCTION_ARGS)
{
    FileDialog(result, args, argc, 2, true);
}
void F_GetOpenFilenameExt(FUNCTION_ARGS)
{
    FileDialog(result, args, argc, 4, false);
}
void F_GetSaveFilenameExt(FUNCTION_ARGS)
{
    FileDialog(result, args, argc, 4, true);
}
