// Core services that are not built yet.
#pragma once
#include <cstdint>

// The asynchronous pass: collects finished HTTP workers, then completes every
// finished request on the main thread; fire runs the event of a subtype of 60
// or more while async_load holds the request's map.
void HTTP_ProcessCompleted(void (*fire)(int32_t subtype));
