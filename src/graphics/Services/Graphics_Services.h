// Graphics services the frame loop calls: the window's visibility, a flag
// the main window keeps (Window_Main.cpp).
#pragma once
#include <cstdint>

bool Window_GetVisible();  // window_get_visible
