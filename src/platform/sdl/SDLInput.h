// Window messages in the engine's own shape. The pump hands each SDL event
// that matters to the handler the runtime installs; keys arrive as the
// engine's virtual-key codes.
#pragma once
#include <cstdint>

enum class EPlatformMessage : int32_t
{
    KeyDown,
    KeyUp,
    Char,
    MouseMove,
    ButtonDown,
    ButtonUp,
    Wheel,
    FocusGained,
    FocusLost,
    FullscreenToggle,  // Alt+Enter
};

struct SPlatformMessage
{
    EPlatformMessage kind = EPlatformMessage::KeyDown;
    int32_t key = 0;      // virtual-key code (generic 16/17/18 for Shift/Ctrl/Alt)
    int32_t sideKey = 0;  // left/right code of a modifier (160..165), 0 otherwise
    bool repeat = false;  // auto-repeat key-down
    uint32_t character = 0;
    int32_t x = 0, y = 0;  // client-area position
    int32_t button = 0;    // 1 left, 2 right, 3 middle
    int32_t wheel = 0;     // above 0 up, below 0 down
    // FocusLost: no window of this program has the keyboard now (another
    // program was activated, not one of our own windows or dialogs).
    bool toOtherProgram = false;
};

using PlatformMessageHandler = void (*)(const SPlatformMessage& message);

// Installs the receiver of window messages; null drops them.
void PlatformEvents_SetHandler(PlatformMessageHandler handler);

// The virtual-key code of an SDL keycode (0 when the key has none), and of an
// SDL key name such as "Left Shift" (0 when unknown).
int32_t PlatformKey_ToVirtual(int32_t sdlKeycode);
int32_t PlatformKey_VirtualFromName(const char* sdlKeyName);
// The left/right code of a modifier keycode, 0 for other keys.
int32_t PlatformKey_SideCode(int32_t sdlKeycode);
int32_t PlatformKey_SideFromName(const char* sdlKeyName);
