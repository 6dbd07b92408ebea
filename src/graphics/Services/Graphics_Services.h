// Graphics services that are not built yet, which the frame loop calls: the
// window's visibility. Stubbed in Graphics_Pending.cpp.
#pragma once
#include <cstdint>

bool Window_GetVisible();  // window_get_visible
