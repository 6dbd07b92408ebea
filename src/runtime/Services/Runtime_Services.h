// Runtime-world services that are not built yet, which start-up, the frame
// loop and shutdown call: game loads. Stubbed in Runtime_Pending.cpp.
#pragma once
#include <cstdint>

// Applies a queued game_load; true when one was applied.
bool GameLoad_Perform();
