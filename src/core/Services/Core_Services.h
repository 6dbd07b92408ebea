// Core services that start-up and shutdown call.
#pragma once
#include <cstdint>

void CRC32_InitTable();
bool File_CreateRunTempFolder();
void File_DeleteRunTempFolder();
void Function_FreeTable();
void Variable_FreeAll();
void Variable_CreateGlobalList();
// The asynchronous pass: collects finished HTTP workers, then completes every
// finished request on the main thread; fire runs the event of a subtype of 60
// or more while async_load holds the request's map.
void HTTP_ProcessCompleted(void (*fire)(int32_t subtype));
