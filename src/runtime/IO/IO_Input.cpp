/*
 * Collects keyboard and mouse input between steps and presents it to the game as a state that
 * stays fixed during a step. The window-message handlers write only to the pending copy;
 * IO_StartStep clears last step's edges and latches pending into the live copy, which the queries
 * read. During playback IO_PlaybackFrame takes the place of the latch and the device polling. A
 * change that has to outlast the next latch must therefore be made in both copies.
 */
#include <cstring>
#include <initializer_list>

#include "core/Text/UTF8.h"
#include "graphics/Device/Graphics_Device.h"
#include "runtime/Gamepad/Gamepad_Main.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_State.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "platform/sdl/SDLInput.h"
#include "platform/sdl/SDLWindow.h"

TLayerState<SInputState> g_Input(EStateLayer::World, "input");

namespace
{
SInputCopy& Live()
{
    return g_Input.live;
}
SInputCopy& Pending()
{
    return g_Input.pending;
}

bool KeyInRange(int32_t key)
{
    return key >= 0 && key < IO_KEY_COUNT;
}
bool ButtonInRange(int32_t button, int32_t device)
{
    // Buttons are numbered from 1, so callers index the arrays with button - 1, which is valid
    // only after this test.
    return button >= 1 && button <= 3 && device >= 0 && device < IO_MOUSE_DEVICES;
}

// A mapped code above 255 makes the key ignored.
int32_t MapKey(int32_t key)
{
    if (!KeyInRange(key))
        return -1;
    int32_t mapped = g_Input.keyMap[key];
    return KeyInRange(mapped) ? mapped : -1;
}

// The typed string is emptied by its first slot and its count together; IO_OnChar appends at the
// count, so the two must agree.
void ClearKeyboard(SInputCopy& c)
{
    std::memset(c.keyDown, 0, sizeof c.keyDown);
    std::memset(c.keyPressed, 0, sizeof c.keyPressed);
    std::memset(c.keyReleased, 0, sizeof c.keyReleased);
    c.currentKey = 0;
    c.lastKey = 0;
    c.lastChar = 0;
    c.string[0] = 0;
    c.stringCount = 0;
}

// Resets buttons and wheel of device 0, the only one the messages feed. The pointer position is
// kept.
void ClearMouse0(SInputCopy& c)
{
    c.mouseButton[0] = 0;
    c.mouseLastButton[0] = 0;
    for (int b = 0; b < 3; ++b)
        c.buttonDown[0][b] = c.buttonPressed[0][b] = c.buttonReleased[0][b] = 0;
    c.wheelUp[0] = c.wheelDown[0] = 0;
}

int32_t StringLength(const uint16_t* s)
{
    int32_t n = 0;
    // Stops one slot short of the end, where the terminator belongs.
    while (n < IO_STRING_SLOTS - 1 && s[n])
        ++n;
    return n;
}
}  // namespace

void IO_SetInputFile(const char* name, bool record, bool playback)
{
    delete[] g_Input.fileName;
    g_Input.fileName = nullptr;
    if (name)
    {
        size_t n = std::strlen(name);
        // g_Input owns this copy, so the caller's text need not outlive the call; the next call
        // frees it.
        g_Input.fileName = new char[n + 1];
        std::memcpy(g_Input.fileName, name, n + 1);
    }
    g_Input.recordAsked = record;
    g_Input.playbackAsked = playback;
}

// Leaves the input file name and the record and playback requests alone, so a request made before
// IO_Init survives it.
void SInputState::ResetInput()
{
    live = SInputCopy{};
    pending = SInputCopy{};
    cursorX = cursorY = 0;
    firstStep = true;
    IO_ResetKeyMap();
}

void IO_Reset()
{
    g_Input.ResetInput();
}

void IO_Init()
{
    IO_Reset();
    IO_Clear();
    IO_ResetKeyMap();
    g_Input.firstStep = true;
    IO_OpenInputFile();
    IO_InitVirtualKeys();
    // Installed after the resets, so messages arrive in a state that is already set up.
    IO_InstallWindowHandler();
    // A new window comes up with the focus; focus messages keep this after.
    g_DeviceState.sharedData[1] = 1;
}

void IO_Shutdown()
{
    // Removed first, so no message reaches the handlers while the rest is taken down.
    PlatformEvents_SetHandler(nullptr);
    Gamepad_Shutdown();
    IO_CloseInputFile();
    IO_ResetVirtualKeys();
}

void IO_Clear()
{
    // With only the live copy cleared, the next latch would bring the held keys back from pending.
    ClearKeyboard(Live());
    ClearKeyboard(Pending());
    ClearMouse0(Live());
    ClearMouse0(Pending());
}

void IO_ClearKeys()
{
    ClearKeyboard(Live());
    ClearKeyboard(Pending());
}

void IO_StartStep()
{
    SInputCopy& live = Live();
    // Pressed, released and wheel flags last one step, so they are cleared before new ones are
    // brought in; the down flags stay.
    std::memset(live.keyPressed, 0, sizeof live.keyPressed);
    std::memset(live.keyReleased, 0, sizeof live.keyReleased);
    std::memset(live.buttonPressed, 0, sizeof live.buttonPressed);
    std::memset(live.buttonReleased, 0, sizeof live.buttonReleased);
    std::memset(live.wheelUp, 0, sizeof live.wheelUp);
    std::memset(live.wheelDown, 0, sizeof live.wheelDown);
    if (g_Input.playing)
        IO_PlaybackFrame();
    else
    {
        IO_LatchInput();
        Gamepad_Poll();
        IO_UpdateVirtualKeys();
    }
    // Runs last, when the live state of this step is complete, whether it was played back or
    // latched.
    if (g_Input.recording)
        IO_RecordFrame();
}

void IO_LatchInput()
{
    SInputCopy& live = Live();
    SInputCopy& pend = Pending();
    // On the first step pending is replaced by live, which drops messages that came in before it.
    // The count is measured from the text because IO_SetKeyboardString updates only the pending
    // count.
    if (g_Input.firstStep)
    {
        pend = live;
        pend.stringCount = StringLength(live.string);
        g_Input.firstStep = false;
    }
    PlatformMouse_GetGlobal(&g_Input.cursorX, &g_Input.cursorY);
    live.lastChar = pend.lastChar;
    std::memcpy(live.string, pend.string, sizeof live.string);
    // A press is taken where it was made: a press, move and release between
    // two steps acts on the spot pressed, as a touch or a swipe means it.
    live.mouseX = pend.pressHeld ? pend.pressX : pend.mouseX;
    live.mouseY = pend.pressHeld ? pend.pressY : pend.mouseY;
    // Holds for one latch: pressed at 10,20 and moved to 50,60, the mouse reads 10,20 in this step
    // and 50,60 in the next.
    pend.pressHeld = false;
    std::memcpy(live.keyDown, pend.keyDown, sizeof live.keyDown);
    live.currentKey = pend.currentKey;
    live.lastKey = pend.lastKey;
    for (int k = 0; k < IO_KEY_COUNT; ++k)
    {
        // Merged, not assigned, so a second latch within a step keeps the edges already reported.
        live.keyPressed[k] |= pend.keyPressed[k];
        live.keyReleased[k] |= pend.keyReleased[k];
    }
    live.mouseButton[0] = pend.mouseButton[0];
    live.mouseLastButton[0] = pend.mouseLastButton[0];
    for (int b = 0; b < 3; ++b)
    {
        live.buttonDown[0][b] = pend.buttonDown[0][b];
        live.buttonPressed[0][b] |= pend.buttonPressed[0][b];
        live.buttonReleased[0][b] |= pend.buttonReleased[0][b];
    }
    live.wheelUp[0] = pend.wheelUp[0];
    live.wheelDown[0] = pend.wheelDown[0];

    // Handed over, so cleared here; otherwise one press would be reported again in each following
    // step. The down flags stay until a release message.
    std::memset(pend.keyPressed, 0, sizeof pend.keyPressed);
    std::memset(pend.keyReleased, 0, sizeof pend.keyReleased);
    for (int b = 0; b < 3; ++b)
        pend.buttonPressed[0][b] = pend.buttonReleased[0][b] = 0;
    pend.wheelUp[0] = pend.wheelDown[0] = 0;
}

// ---- window-message side ----

void IO_OnKeyDown(int32_t key, int32_t, bool repeat)
{
    // The key map is applied here, on arrival, so the stored flags and the queries use mapped
    // codes.
    int32_t k = MapKey(key);
    if (k < 0)
        return;
    SInputCopy& p = Pending();
    p.lastKey = k;
    p.currentKey = k;
    // Auto-repeat still updates the last and current key but makes no new press, and neither does
    // a second down message without a release.
    if (!p.keyDown[k] && !repeat)
        p.keyPressed[k] = 1;
    p.keyDown[k] = 1;
}

void IO_OnKeyUp(int32_t key, int32_t)
{
    int32_t k = MapKey(key);
    if (k < 0)
        return;
    SInputCopy& p = Pending();
    // Releasing an older key leaves a newer one current: with A held and then B pressed, letting
    // go of A keeps B.
    if (p.currentKey == k)
        p.currentKey = 0;
    // A pressed flag still pending stays: a tap shorter than a step is
    // pressed and released in the same step, never lost.
    p.keyDown[k] = 0;
    p.keyReleased[k] = 1;
}

void IO_OnChar(uint32_t character)
{
    SInputCopy& p = Pending();
    // Keeps the low byte only, while the string below stores 16 bits: 0x20AC gives 0xAC here.
    p.lastChar = static_cast<uint16_t>(character & 0xFF);
    // When the buffer is nearly full, the text starts again from its last character, which leaves
    // room for the new one and its terminator.
    if (p.stringCount >= IO_STRING_SLOTS - 2)
    {
        p.string[0] = p.string[p.stringCount - 1];
        p.string[1] = 0;
        p.stringCount = 1;
    }
    if (character == 8)
    {
        if (p.stringCount > 0)
            p.string[--p.stringCount] = 0;
        return;
    }
    // Control characters count as the last character but do not enter the string.
    if (character < 32)
        return;
    p.string[p.stringCount++] = static_cast<uint16_t>(character);
    p.string[p.stringCount] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (button < 1 || button > 3)
        return;
    SInputCopy& p = Pending();
    p.mouseX = static_cast<uint16_t>(x);
    p.mouseY = static_cast<uint16_t>(y);
    // The first press since the last latch fixes the spot; later presses in the same interval do
    // not move it.
    if (!p.pressHeld)
    {
        p.pressHeld = true;
        p.pressX = p.mouseX;
        p.pressY = p.mouseY;
    }
    p.mouseButton[0] = button;
    p.mouseLastButton[0] = button;
    // Only a change from up to down is a press; a repeated down message adds none.
    if (!p.buttonDown[0][button - 1])
        p.buttonPressed[0][button - 1] = 1;
    p.buttonDown[0][button - 1] = 1;
}

void IO_OnMouseUp(int32_t button, int32_t, int32_t)
{
    if (button < 1 || button > 3)
        return;
    SInputCopy& p = Pending();
    p.mouseButton[0] = 0;
    // As with keys: a click between two steps is still pressed in the next.
    p.buttonDown[0][button - 1] = 0;
    p.buttonReleased[0][button - 1] = 1;
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    Pending().mouseX = static_cast<uint16_t>(x);
    Pending().mouseY = static_cast<uint16_t>(y);
}

bool IO_OnWheelUp()
{
    // A flag, not a count: several notches between two steps read as one.
    Pending().wheelUp[0] = 1;
    return true;
}

bool IO_OnWheelDown()
{
    Pending().wheelDown[0] = 1;
    return true;
}

// ---- queries ----

bool IO_KeyDown(int32_t key)
{
    return KeyInRange(key) && Live().keyDown[key];
}
bool IO_KeyPressed(int32_t key)
{
    return KeyInRange(key) && Live().keyPressed[key];
}
bool IO_KeyReleased(int32_t key)
{
    return KeyInRange(key) && Live().keyReleased[key];
}

int32_t IO_NextKeyInUse(int32_t from)
{
    const SInputCopy& live = Live();
    auto used = [&](int32_t k) { return (live.keyDown[k] | live.keyPressed[k] | live.keyReleased[k]) != 0; };
    int32_t k = from < 0 ? 0 : from;
    // Goes key by key up to a multiple of 8, where the word scan can start: from 13 it tests 13,
    // 14 and 15, then reads words from 16.
    for (; k < IO_KEY_COUNT && (k & 7) != 0; ++k)
        if (used(k))
            return k;
    // Eight keys a look: a step with no key held reads 96 words.
    for (; k < IO_KEY_COUNT; k += 8)
    {
        uint64_t down, pressed, released;
        std::memcpy(&down, live.keyDown + k, 8);
        std::memcpy(&pressed, live.keyPressed + k, 8);
        std::memcpy(&released, live.keyReleased + k, 8);
        if ((down | pressed | released) != 0)
            for (int32_t j = k;; ++j)
                if (used(j))
                    return j;
    }
    // One past the last key means none was found.
    return IO_KEY_COUNT;
}

void IO_ClearKey(int32_t key)
{
    if (!KeyInRange(key))
        return;
    for (SInputCopy* c : {&Live(), &Pending()})
        c->keyDown[key] = c->keyPressed[key] = c->keyReleased[key] = 0;
}

int32_t IO_GetCurrentKey()
{
    return Live().currentKey;
}
void IO_SetCurrentKey(int32_t key)
{
    if (KeyInRange(key))
        Live().currentKey = key;
}
int32_t IO_GetLastKey()
{
    return Live().lastKey;
}
void IO_SetLastKey(int32_t key)
{
    if (!KeyInRange(key))
        return;
    Live().lastKey = key;
    Pending().lastKey = key;
    // The next latch then reports no current key until another key goes down.
    Pending().currentKey = 0;
}
int32_t IO_GetLastChar()
{
    return Live().lastChar;
}
void IO_SetLastChar(int32_t character)
{
    Live().lastChar = Pending().lastChar = static_cast<uint16_t>(character & 0xFF);
}

const char* IO_GetKeyboardString()
{
    // The text is built in one shared buffer, so the result holds only until the next call.
    char* utf8 = g_Input.keyboardUtf8;
    size_t o = 0;
    for (int32_t i = 0; i < IO_STRING_SLOTS - 1 && Live().string[i]; ++i)
    {
        uint32_t c = Live().string[i];
        if (c < 0x80)
            utf8[o++] = static_cast<char>(c);
        else if (c < 0x800)
        {
            // Two bytes for codes below 0x800: 0xE9 becomes 0xC3 0xA9. Larger ones take three:
            // 0x20AC becomes 0xE2 0x82 0xAC.
            utf8[o++] = static_cast<char>(0xC0 | (c >> 6));
            utf8[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            utf8[o++] = static_cast<char>(0xE0 | (c >> 12));
            utf8[o++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    utf8[o] = '\0';
    return utf8;
}

void IO_SetKeyboardString(const char* utf8)
{
    SInputCopy& live = Live();
    int32_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*s && n < IO_STRING_SLOTS - 1)
    {
        live.string[n++] = static_cast<uint16_t>(UTF8_DecodeLoose(&s));
    }
    live.string[n] = 0;
    // Pending gets the text and its count too, so the next latch keeps it and typing goes on
    // behind it. Null acts as an empty text.
    std::memcpy(Pending().string, live.string, sizeof live.string);
    Pending().stringCount = n;
}

int32_t IO_GetMouseButton(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES ? Live().mouseButton[device] : 0;
}
void IO_SetMouseButton(int32_t device, int32_t button)
{
    // Button 0 is refused, so this cannot reset the value to none. For device 0 the setting lasts
    // until the next latch.
    if (ButtonInRange(button, device))
        Live().mouseButton[device] = button;
}
int32_t IO_GetMouseLastButton(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES ? Live().mouseLastButton[device] : 0;
}
void IO_SetMouseLastButton(int32_t device, int32_t button)
{
    if (ButtonInRange(button, device))
        Live().mouseLastButton[device] = button;
}
bool IO_MouseButtonDown(int32_t button, int32_t device)
{
    return ButtonInRange(button, device) && Live().buttonDown[device][button - 1];
}
bool IO_MouseButtonPressed(int32_t button, int32_t device)
{
    return ButtonInRange(button, device) && Live().buttonPressed[device][button - 1];
}
bool IO_MouseButtonReleased(int32_t button, int32_t device)
{
    return ButtonInRange(button, device) && Live().buttonReleased[device][button - 1];
}
bool IO_WheelUpDevice(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES && Live().wheelUp[device];
}
bool IO_WheelDownDevice(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES && Live().wheelDown[device];
}
void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!ButtonInRange(button, device))
        return;
    SInputCopy& live = Live();
    live.buttonDown[device][button - 1] = live.buttonPressed[device][button - 1] =
        live.buttonReleased[device][button - 1] = 0;
    // Only device 0 is latched from pending; without this a press still waiting there would show
    // up in the next step.
    if (device == 0)
    {
        SInputCopy& p = Pending();
        p.buttonDown[0][button - 1] = p.buttonPressed[0][button - 1] = p.buttonReleased[0][button - 1] = 0;
    }
}

int32_t IO_GetKeyMap(int32_t key)
{
    return KeyInRange(key) ? g_Input.keyMap[key] : key;
}
void IO_SetKeyMap(int32_t key, int32_t value)
{
    if (KeyInRange(key))
        g_Input.keyMap[key] = value;
}
void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k)
        g_Input.keyMap[k] = k;
}

int32_t IO_MouseWindowX()
{
    // May be the spot of a press rather than the newest position, as chosen by IO_LatchInput.
    return Live().mouseX;
}
int32_t IO_MouseWindowY()
{
    return Live().mouseY;
}

// This and the short forms below ask device 0, the one fed by the window messages.
bool IO_ButtonDown(int32_t button)
{
    return IO_MouseButtonDown(button, 0);
}
bool IO_ButtonPressed(int32_t button)
{
    return IO_MouseButtonPressed(button, 0);
}
bool IO_ButtonReleased(int32_t button)
{
    return IO_MouseButtonReleased(button, 0);
}
bool IO_WheelUp()
{
    return IO_WheelUpDevice(0);
}
bool IO_WheelDown()
{
    return IO_WheelDownDevice(0);
}
