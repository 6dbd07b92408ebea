// The mouse cursor over the game window: the last value set and the
// standard cursor it shows.
#pragma once
#include <cstdint>

void Window_SetCursor(int32_t value);
int32_t Window_GetCursor();
// The standard cursor slot a cursor value shows, -1 for values that only
// change what Window_GetCursor answers.
int32_t Window_CursorSlot(int32_t value);
