// The standard mouse cursors over the game window.
#pragma once
#include <cstdint>

// Slots: 0 arrow, 1 none, 2 cross, 3 I-beam, 4 size NE-SW, 5 size N-S,
// 6 size NW-SE, 7 size W-E, 8 up arrow, 9 wait, 10 hand, 11 no,
// 12 app-starting, 13 help, 14 size all.
constexpr int32_t PLATFORM_CURSOR_SLOTS = 15;

// Shows the slot's cursor (slot 1 hides it); does nothing without video.
void PlatformCursor_Set(int32_t slot);
