// What the game built-ins need of modules that are not built yet: game
// saves. Each pending body answers as little as its caller needs.
#pragma once
#include <cstdint>

bool GameSave_ToFile(const char* fileName);
bool GameSave_ToBuffer(int32_t buffer);
bool GameLoad_QueueFile(const char* fileName);
bool GameLoad_QueueBuffer(int32_t buffer);

