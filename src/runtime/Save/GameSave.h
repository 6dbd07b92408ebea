// Game saves: the whole running game written into a typed byte buffer (run
// state, globals, every running room with its instances, virtual keys).
// Loads are queued and applied first in the next step, so a load never
// lands in the middle of an event pass.
#pragma once
#include <cstdint>

class IBuffer;

constexpr int32_t GAME_SAVE_MARK = 851;

// game_save_buffer: the layout at the buffer's position. False when no
// buffer has the index or a value could not be saved.
bool GameSave_ToBuffer(int32_t buffer);
// game_save: the layout into a file of the save area, replacing an older
// one only once the new one is completely written. False (logged) on failure.
bool GameSave_ToFile(const char* fileName);
// game_load_buffer and game_load: queue the save for the next step.
bool GameLoad_QueueBuffer(int32_t buffer);
bool GameLoad_QueueFile(const char* fileName);
// Applies a queued load: the save is read completely and checked first, so
// a broken or cut one changes nothing. True when one was applied. No Room
// Start, Create or window resize runs.
bool GameLoad_Perform();
// Drops a queued load (and the buffer the queue owns): game end, tests.
void GameLoad_ClearQueue();

// The parts of the layout.
bool GameSave_Write(IBuffer* b);
void GameSave_WriteRunState(IBuffer* b);
bool GameSave_WriteRooms(IBuffer* b);
