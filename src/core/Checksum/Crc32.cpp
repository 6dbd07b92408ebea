#include <zlib.h>
#include <cstring>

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

namespace
{
// Eight tables of the reflected CRC-32 polynomial, each a byte further on,
// so that eight bytes take eight look-ups and no loop.
struct SCrcTables
{
    uint32_t t[8][256];
};
constexpr SCrcTables MakeCrcTables()
{
    SCrcTables c{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        c.t[0][i] = r;
    }
    for (int n = 1; n < 8; ++n)
        for (uint32_t i = 0; i < 256; ++i)
            c.t[n][i] = (c.t[n - 1][i] >> 8) ^ c.t[0][c.t[n - 1][i] & 0xFF];
    return c;
}
constexpr SCrcTables kCrc = MakeCrcTables();
}  // namespace

uint32_t Crc32_Eight(const void* bytes)
{
    uint8_t b[8];
    std::memcpy(b, bytes, sizeof b);
    const uint32_t low = (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24) ^ 0xFFFFFFFFu;
    return kCrc.t[7][low & 0xFF] ^ kCrc.t[6][(low >> 8) & 0xFF] ^ kCrc.t[5][(low >> 16) & 0xFF] ^
           kCrc.t[4][low >> 24] ^ kCrc.t[3][b[4]] ^ kCrc.t[2][b[5]] ^ kCrc.t[1][b[6]] ^ kCrc.t[0][b[7]];
}
