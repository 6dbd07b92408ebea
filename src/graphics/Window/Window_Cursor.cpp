#include "graphics/Window/Window_Cursor.h"

#include "platform/sdl/SDLCursor.h"

namespace
{
// Set when the window is made (Window_CreateMain), so it is not registered.
struct SWindowCursor
{
    int32_t value = 0;
};
SWindowCursor g_Cursor;

// Cursor values 0 and -1 to -22 by slot.
constexpr int8_t kSlots[23] = {0, 1, 0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};
}  // namespace

int32_t Window_CursorSlot(int32_t value)
{
    return value <= 0 && value >= -22 ? kSlots[-value] : -1;
}

void Window_SetCursor(int32_t value)
{
    g_Cursor.value = value;
    const int32_t slot = Window_CursorSlot(value);
    if (slot >= 0)
        PlatformCursor_Set(slot);
}

int32_t Window_GetCursor()
{
    return g_Cursor.value;
}
