// Blocks several holders keep together (a text that copies of a value
// share). The header's spare word counts the holders beyond the first: a
// free gives up one hold and only the last frees the block; growing a held
// block, or asking for Room to write into it, gives the caller a block of
// its own instead. Nobody writes into a block others hold.
#pragma once

namespace MemoryManager
{
// One more holder of the block. False, with nothing changed, for a null
// or unmanaged block (the caller copies it instead).
bool Share(const void* p);
// Whether others hold the block too.
bool IsShared(const void* p);
}  // namespace MemoryManager

// A text for one more holder: the same block held once more, or a copy of
// a text that cannot be held (null stays null). MEM_FREE gives it up.
char* Memory_HoldText(char* text);

// The text of one ASCII character c (1 to 127), held once more: one block
// for each that lives as long as the process and is never written (its
// holders write into blocks of their own), so a character taken out of a
// text or made from a code needs no allocation.
char* Memory_HoldCharText(unsigned char c);
