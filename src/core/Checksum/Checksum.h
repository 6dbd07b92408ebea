// CRC-32 (without the final inversion), MD5 and SHA-1.
#pragma once
#include <cstddef>
#include <cstdint>

// Makes the CRC table ready; called once at start-up.
void Crc32_Init();
void CRC32_InitTable();  // the same, as start-up calls it
// The CRC-32 register after the bytes, from 0xFFFFFFFF, not inverted at the
// end: the complement of the usual CRC-32. Maps hash their keys with it.
uint32_t Crc32_String(const char* text);
uint32_t Crc32_Buffer(const void* bytes, size_t length);
// Crc32_Buffer of eight bytes (a real's), by table look-ups instead of a call
// into the byte-wise loop.
uint32_t Crc32_Eight(const void* bytes);

struct MD5Context
{
    uint32_t count[2];  // bits, low word first
    uint32_t state[4];
    uint8_t buffer[64];
    uint8_t digest[16];  // left here by MD5_Final
};
void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, size_t length);
void MD5_Final(MD5Context* context);

struct SHA1Context
{
    uint32_t intermediateHash[5];  // the digest once the result is computed
    uint32_t lengthLow;            // message length in bits
    uint32_t lengthHigh;
    int16_t messageBlockIndex;
    uint8_t messageBlock[64];
    int computed;
    int corrupted;
};
void SHA1_Reset(SHA1Context* context);
// Input after the result, or beyond 2^64 - 1 bits, corrupts the context.
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
// Pads once; false for a corrupted context.
bool SHA1_Result(SHA1Context* context);
