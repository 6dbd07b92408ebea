// What other parts of the engine use of the data-structure built-ins.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

// String-keyed entries of a map the caller has just made (no handle check).
void DS_MapAddReal(int32_t map, const char* key, double value);
void DS_MapAddString(int32_t map, const char* key, const char* value);
// Queue access by handle; a negative handle does nothing (size 0).
void DS_QueueDequeue(int32_t queue, SValue* out);
int32_t DS_QueueSize(int32_t queue);
void DS_QueueClear(int32_t queue);
