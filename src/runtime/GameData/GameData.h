// Finding, reading and preparing the game-data container.
#pragma once
#include <cstddef>
#include <cstdint>

void RunnerLoadGame();                                    // container, options.ini, debug file
void LoadGameHeader(const uint8_t* container, size_t length);  // the header pass
bool LoadGameData();                                      // the main pass over the kept container
bool PrepareGame();

// The kept container (null before RunnerLoadGame read one).
const uint8_t* GameData_Container(size_t* length);

// Header values the start-up needs.
bool GameHeader_Loaded();
const char* GameHeader_GameName();     // folder name of the save area
const char* GameHeader_DisplayName();  // the window caption
uint32_t GameHeader_Flags();
int32_t GameHeader_Width();
int32_t GameHeader_Height();
uint8_t GameHeader_DebuggerDisabledByte();
