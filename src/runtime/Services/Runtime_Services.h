// Runtime-world services that are not built yet, which start-up, the frame
// loop and shutdown call: timelines and game loads. Stubbed in
// Runtime_Pending.cpp.
#pragma once
#include <cstdint>

// Number of moments of a timeline, -1 when there is no timeline at the index.
int32_t TimeLine_MomentCount(int32_t index);
int32_t TimeLine_MomentTime(int32_t index, int32_t moment);

// Applies a queued game_load; true when one was applied.
bool GameLoad_Perform();
