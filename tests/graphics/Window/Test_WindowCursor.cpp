// Cursor values pick the standard cursor shown; others are only remembered.
#include <gtest/gtest.h>

#include "graphics/Window/Window_Cursor.h"

namespace
{
TEST(WindowCursor, ValuesPickTheirStandardCursor)
{
    struct
    {
        int32_t value, slot;
    } cases[] = {
        {0, 0},   {-1, 1},  {-2, 0},   {-3, 2},   {-4, 3},   {-5, 1},   {-6, 4},   {-7, 5},   {-8, 6},
        {-9, 7},  {-10, 8}, {-11, 9},  {-12, 10}, {-13, 11}, {-14, 11}, {-15, 11}, {-16, 11}, {-17, 11},
        {-18, 11}, {-19, 12}, {-20, 13}, {-21, 10}, {-22, 14}, {-23, -1}, {1, -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(Window_CursorSlot(c.value), c.slot) << c.value;
}

TEST(WindowCursor, AnyValueIsRemembered)
{
    for (int32_t v : {-20, 7, -99, 0})
    {
        Window_SetCursor(v);  // no window: nothing is shown
        EXPECT_EQ(Window_GetCursor(), v);
    }
}
}  // namespace
