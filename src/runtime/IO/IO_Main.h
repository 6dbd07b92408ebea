// Keyboard and mouse input: window messages write a pending copy, each step
// latches it into the live copy that events and built-ins read, or replays a
// recorded frame instead.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_MOUSE_DEVICES = 5;
constexpr int32_t IO_STRING_SLOTS = 1025;
constexpr size_t IO_FRAME_SIZE = 2939;

// Start-up and shutdown. The record/playback file is named before IO_Init;
// playback wins over recording.
void IO_SetInputFile(const char* name, bool record, bool playback);
void IO_Init();
// The input as at start-up (both copies, the mouse, the key map); a new run
// or test starts here.
void IO_Reset();
void IO_Shutdown();
void IO_Clear();
void IO_StartStep();
void IO_LatchInput();

// Window-message side: writes the pending copy only.
void IO_OnKeyDown(int32_t key, int32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t key, int32_t modifiers);
void IO_OnChar(uint32_t character);
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseMove(int32_t x, int32_t y);
bool IO_OnWheelUp();
bool IO_OnWheelDown();

struct SPlatformMessage;
// The main window's message procedure, installed by IO_Init.
void IO_WindowMessage(const SPlatformMessage& message);
void IO_InstallWindowHandler();
// Serves the window's pending messages through the handler; false once a
// quit was taken.
bool IO_ProcessMessages();
// Serves the dialogs' and the window's pending messages. A quit taken here
// clears the running flag and leaves later events queued; code running now
// ends at its next pump.
void IO_ServeMessages();
// A main window is open, so messages can arrive.
bool IO_HasWindow();

// Queries of the live state; out-of-range arguments answer 0.
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// The first key from `from` on that is down, pressed or released, or
// IO_KEY_COUNT when none is.
int32_t IO_NextKeyInUse(int32_t from);
void IO_ClearKey(int32_t key);
void IO_ClearKeys();
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t character);
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* utf8);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t device, int32_t button);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t device, int32_t button);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_WheelUpDevice(int32_t device);
bool IO_WheelDownDevice(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();
// The mouse in the window's client area, as the input keeps it.
int32_t IO_MouseWindowX();
int32_t IO_MouseWindowY();

// Device 0 conveniences the frame loop uses.
bool IO_ButtonDown(int32_t button);
bool IO_ButtonPressed(int32_t button);
bool IO_ButtonReleased(int32_t button);
bool IO_WheelUp();
bool IO_WheelDown();

// The live state as one input frame, and back.
void IO_WriteFrame(uint8_t frame[IO_FRAME_SIZE]);
void IO_ReadFrame(const uint8_t* frame, size_t size);

// The main window has the focus.
bool Window_IsActive();
