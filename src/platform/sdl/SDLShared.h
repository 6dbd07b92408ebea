// The 8-byte block every running copy of the program sees: byte 0 is 1 while
// the game is full screen, byte 1 while its window has the focus.
#pragma once
#include <cstdint>

constexpr int32_t PLATFORM_SHARED_SIZE = 8;

// The block, mapped on first use. When it can't be shared the process gets
// a private block, so callers never see null.
uint8_t* PlatformShared_Block();
// True when the block is shared with other copies.
bool PlatformShared_IsShared();
