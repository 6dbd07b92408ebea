// SDL keys become the engine's virtual-key codes; modifiers also carry the
// code of their side.
#include <gtest/gtest.h>

#include "platform/sdl/SDLInput.h"

namespace
{
// Both table tests walk the same rows, so a new key needs only one row here.
struct SKeyCase
{
    const char* sdlName;
    int32_t vk;
    // The code for the left or right key alone; 0 for keys without one. The two Shift keys share
    // vk 16 and differ only here, 160 and 161.
    int32_t side;
};

// Codes may repeat: Return and Keypad Enter both give 13. The digit row and the keypad stay apart,
// "0" giving 48 and "Keypad 0" 96.
const SKeyCase kCases[] = {
    {"A", 65, 0},           {"Z", 90, 0},           {"0", 48, 0},          {"9", 57, 0},
    {"F1", 112, 0},         {"F12", 123, 0},        {"F13", 124, 0},       {"Backspace", 8, 0},
    {"Tab", 9, 0},          {"Return", 13, 0},      {"Keypad Enter", 13, 0}, {"Escape", 27, 0},
    {"Space", 32, 0},       {"PageUp", 33, 0},      {"PageDown", 34, 0},   {"End", 35, 0},
    {"Home", 36, 0},        {"Left", 37, 0},        {"Up", 38, 0},         {"Right", 39, 0},
    {"Down", 40, 0},        {"Insert", 45, 0},      {"Delete", 46, 0},     {"Keypad 0", 96, 0},
    {"Keypad 9", 105, 0},   {"Keypad *", 106, 0},   {"Keypad +", 107, 0},  {"Keypad -", 109, 0},
    {"Keypad .", 110, 0},   {"Keypad /", 111, 0},   {"Pause", 19, 0},      {"CapsLock", 20, 0},
    {"Numlock", 144, 0},    {"ScrollLock", 145, 0}, {";", 186, 0},         {"=", 187, 0},
    {",", 188, 0},          {"-", 189, 0},          {".", 190, 0},         {"/", 191, 0},
    {"`", 192, 0},          {"[", 219, 0},          {"\\", 220, 0},        {"]", 221, 0},
    {"'", 222, 0},          {"Left Shift", 16, 160}, {"Right Shift", 16, 161}, {"Left Ctrl", 17, 162},
    {"Right Ctrl", 17, 163}, {"Left Alt", 18, 164}, {"Right Alt", 18, 165},
};

TEST(KeyTable, SdlKeysMapToVirtualKeyCodes)
{
    for (const SKeyCase& c : kCases)
        EXPECT_EQ(PlatformKey_VirtualFromName(c.sdlName), c.vk) << c.sdlName;
}

// The other rows count too: "A" must give side 0, so a lookup that fell back to the plain code,
// 65, would fail.
TEST(KeyTable, ModifiersCarryTheirSide)
{
    for (const SKeyCase& c : kCases)
    {
        // The side code is asked by keycode; find it through the name.
        EXPECT_EQ(PlatformKey_SideFromName(c.sdlName), c.side) << c.sdlName;
    }
}

TEST(KeyTable, KeysWithoutACodeGiveZero)
{
    // An unknown name, a null name and a key SDL knows but the table has no code for end alike in
    // 0, so callers can take 0 as "no key".
    EXPECT_EQ(PlatformKey_VirtualFromName("No Such Key"), 0);
    EXPECT_EQ(PlatformKey_VirtualFromName(nullptr), 0);
    EXPECT_EQ(PlatformKey_VirtualFromName("AudioMute"), 0);
}
}  // namespace
