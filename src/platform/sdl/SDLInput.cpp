/*
 * Turns SDL events into the engine's own messages and passes them synchronously to one installed
 * handler. PlatformInput_Translate takes one event at a time, fills a message and calls Deliver;
 * an event may give no message, one, or several, as with Alt+Enter, Backspace and text input. Key
 * codes go through PlatformKey_ToVirtual, which the lookup by name shares, so a key named in text
 * and the same key pressed give equal codes. The handler pointer is the only state that changes
 * here.
 */
#include "platform/sdl/SDLInput.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "core/Text/UTF8.h"
#include "platform/sdl/SDLInput_Internal.h"

namespace
{
// Null until PlatformEvents_SetHandler runs; messages delivered before that are dropped, not
// queued.
PlatformMessageHandler g_Handler = nullptr;

// Several SDL codes may share one vk (both Shift keys give 16), so the table can't be read
// backwards to a single key.
struct SKeyEntry
{
    SDL_Keycode sdl;
    int32_t vk;
};

// Keys whose SDL code is not simply a letter, digit or function key.
constexpr SKeyEntry kKeys[] = {
    {SDLK_BACKSPACE, 8},     {SDLK_TAB, 9},          {SDLK_CLEAR, 12},        {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},     {SDLK_LSHIFT, 16},      {SDLK_RSHIFT, 16},       {SDLK_LCTRL, 17},
    {SDLK_RCTRL, 17},        {SDLK_LALT, 18},        {SDLK_RALT, 18},         {SDLK_PAUSE, 19},
    {SDLK_CAPSLOCK, 20},     {SDLK_ESCAPE, 27},      {SDLK_SPACE, 32},        {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},     {SDLK_END, 35},         {SDLK_HOME, 36},         {SDLK_LEFT, 37},
    {SDLK_UP, 38},           {SDLK_RIGHT, 39},       {SDLK_DOWN, 40},         {SDLK_PRINTSCREEN, 44},
    {SDLK_INSERT, 45},       {SDLK_DELETE, 46},      {SDLK_LGUI, 91},         {SDLK_RGUI, 92},
    {SDLK_APPLICATION, 93},  {SDLK_KP_0, 96},        {SDLK_KP_1, 97},         {SDLK_KP_2, 98},
    {SDLK_KP_3, 99},         {SDLK_KP_4, 100},       {SDLK_KP_5, 101},        {SDLK_KP_6, 102},
    {SDLK_KP_7, 103},        {SDLK_KP_8, 104},       {SDLK_KP_9, 105},        {SDLK_KP_MULTIPLY, 106},
    {SDLK_KP_PLUS, 107},     {SDLK_KP_MINUS, 109},   {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},
    {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145}, {SDLK_SEMICOLON, 186},  {SDLK_EQUALS, 187},
    {SDLK_COMMA, 188},       {SDLK_MINUS, 189},      {SDLK_PERIOD, 190},      {SDLK_SLASH, 191},
    {SDLK_BACKQUOTE, 192},   {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},  {SDLK_RIGHTBRACKET, 221},
    {SDLK_QUOTE, 222},
};

void Deliver(const SPlatformMessage& m)
{
    if (g_Handler)
        g_Handler(m);
}

// SDL numbers the middle button 2 and the right one 3; here they are swapped. Extra buttons give
// 0, which the caller drops.
int32_t MouseButton(uint8_t sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    default:
        return 0;
    }
}

// Decodes UTF-8 text input into one character message per code point.
void DeliverText(const char* text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s)
    {
        // The call moves s past the bytes it read, which is what ends the loop. The two bytes C3
        // A9 become one message with character 233.
        uint32_t c = UTF8_DecodeLoose(&s);
        SPlatformMessage m;
        m.kind = EPlatformMessage::Char;
        m.character = c;
        Deliver(m);
    }
}
}  // namespace

void PlatformEvents_SetHandler(PlatformMessageHandler handler)
{
    g_Handler = handler;
}

int32_t PlatformKey_ToVirtual(int32_t sdlKeycode)
{
    // SDL letter keycodes are lower-case characters, virtual keys upper-case: SDLK_c gives 65 + 2
    // = 67.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return 'A' + (sdlKeycode - SDLK_a);
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return '0' + (sdlKeycode - SDLK_0);
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return 112 + (sdlKeycode - SDLK_F1);
    // F13 to F24 need their own range because SDL's codes don't run on from F12; the results do,
    // from 123 to 124.
    if (sdlKeycode >= SDLK_F13 && sdlKeycode <= SDLK_F24)
        return 124 + (sdlKeycode - SDLK_F13);
    for (const SKeyEntry& e : kKeys)
        if (e.sdl == sdlKeycode)
            return e.vk;
    return 0;
}

int32_t PlatformKey_VirtualFromName(const char* sdlKeyName)
{
    if (!sdlKeyName)
        return 0;
    SDL_Keycode k = SDL_GetKeyFromName(sdlKeyName);
    return k == SDLK_UNKNOWN ? 0 : PlatformKey_ToVirtual(k);
}

int32_t PlatformKey_SideCode(int32_t sdlKeycode)
{
    switch (sdlKeycode)
    {
    case SDLK_LSHIFT:
        return 160;
    case SDLK_RSHIFT:
        return 161;
    case SDLK_LCTRL:
        return 162;
    case SDLK_RCTRL:
        return 163;
    case SDLK_LALT:
        return 164;
    case SDLK_RALT:
        return 165;
    default:
        return 0;
    }
}

int32_t PlatformKey_SideFromName(const char* sdlKeyName)
{
    // An unknown name becomes SDLK_UNKNOWN, which falls to the default case and also gives 0.
    return sdlKeyName ? PlatformKey_SideCode(SDL_GetKeyFromName(sdlKeyName)) : 0;
}

void PlatformInput_Translate(const SDL_Event& e)
{
    SPlatformMessage m;
    switch (e.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const SDL_Keycode sym = e.key.keysym.sym;
        m.kind = e.type == SDL_KEYDOWN ? EPlatformMessage::KeyDown : EPlatformMessage::KeyUp;
        m.key = PlatformKey_ToVirtual(sym);
        m.sideKey = PlatformKey_SideCode(sym);
        m.repeat = e.key.repeat != 0;
        // A key without a virtual code sends neither down nor up; text it types still arrives as
        // SDL_TEXTINPUT.
        if (m.key == 0)
            return;
        // Code 13 covers the keypad's Enter too. Repeats are excluded so that holding the keys
        // toggles once; the ordinary KeyDown still follows the toggle.
        if (e.type == SDL_KEYDOWN && m.key == 13 && (e.key.keysym.mod & KMOD_ALT) && !m.repeat)
        {
            SPlatformMessage toggle;
            toggle.kind = EPlatformMessage::FullscreenToggle;
            Deliver(toggle);
        }
        Deliver(m);
        // Text input carries no backspace; the game expects it as a character.
        if (e.type == SDL_KEYDOWN && m.key == 8)
        {
            // Sent after the KeyDown, and for repeats too, so a held Backspace gives a character
            // each time.
            SPlatformMessage c;
            c.kind = EPlatformMessage::Char;
            c.character = 8;
            Deliver(c);
        }
        return;
    }
    case SDL_TEXTINPUT:
        DeliverText(e.text.text);
        return;
    case SDL_MOUSEMOTION:
        m.kind = EPlatformMessage::MouseMove;
        m.x = e.motion.x;
        m.y = e.motion.y;
        Deliver(m);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        m.kind = e.type == SDL_MOUSEBUTTONDOWN ? EPlatformMessage::ButtonDown : EPlatformMessage::ButtonUp;
        m.button = MouseButton(e.button.button);
        m.x = e.button.x;
        m.y = e.button.y;
        if (m.button)
            Deliver(m);
        return;
    case SDL_MOUSEWHEEL:
        m.kind = EPlatformMessage::Wheel;
        // A flipped wheel reports its sign reversed; negating it keeps above 0 as up.
        m.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        Deliver(m);
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            m.kind = EPlatformMessage::FocusGained;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            m.kind = EPlatformMessage::FocusLost;
            // Events are taken after they were pumped: a focus that came
            // back meanwhile (a dialog of ours closed) shows here.
            m.toOtherProgram = SDL_GetKeyboardFocus() == nullptr;
        }
        else
            return;
        Deliver(m);
        return;
    default:
        return;
    }
}
