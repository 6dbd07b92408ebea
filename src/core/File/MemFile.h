// A whole file held in memory, read by the file built-ins, the hash
// built-ins and game loads.
#pragma once
#include <cstddef>
#include <cstdint>

struct SMemFile
{
    uint8_t* data;  // memory-manager block with the whole file
    int32_t size;
    int32_t position;  // may pass the size
};

// The name is already mapped (save area first); a mode holding "t" skips a
// UTF-8 byte-order mark. Null when the file cannot be read.
SMemFile* MemFile_Open(const char* path, const char* mode);
void MemFile_Close(SMemFile* file);
int32_t MemFile_Tell(const SMemFile* file);
// Origin 0 from the start, 1 from the position, 2 back from the end. Gives
// the position before the seek.
int32_t MemFile_Seek(SMemFile* file, int32_t offset, int32_t origin);
bool MemFile_Eof(const SMemFile* file);
bool MemFile_Eoln(const SMemFile* file);
// The byte at the position (0xFF past the end); always advances by one.
int32_t MemFile_GetChar(SMemFile* file);
// Skips white space and reads a decimal number; gives the characters used.
int32_t MemFile_ReadReal(SMemFile* file, double* out);
size_t MemFile_Read(void* dest, size_t itemSize, size_t itemCount, SMemFile* file);
