#include <zlib.h>

#include "core/Checksum/Checksum.h"

// zlib's CRC-32 starts from and ends with an inversion; the engine's register
// skips the final one, so its value is the complement of zlib's.

void Crc32_Init()
{
    get_crc_table();  // builds zlib's table where it is not compiled in
}

void CRC32_InitTable()
{
    Crc32_Init();
}

uint32_t Crc32_Buffer(const void* bytes, size_t length)
{
    if (bytes == nullptr)
        length = 0;
    return ~static_cast<uint32_t>(crc32_z(0L, static_cast<const Bytef*>(bytes), length));
}

uint32_t Crc32_String(const char* text)
{
    if (text == nullptr)
        return 0xFFFFFFFFu;
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return Crc32_Buffer(text, n);
}
