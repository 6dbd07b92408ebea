// Software decoding of DXT1 to DXT5 blocks.
#include "platform/gl/GLDxt.h"

#include "platform/gl/GfxDevice9.h"

namespace gfx9
{
namespace
{
struct SRGB
{
    uint8_t r, g, b;
};

// Widens by repeating a channel's top bits in the low ones, so 0 stays 0 and full scale reaches
// 255. Five bits of 16 give 128 | 4 = 132; six bits of 32 give 128 | 2 = 130.
SRGB Expand565(uint16_t c)
{
    uint8_t r = static_cast<uint8_t>((c >> 11) & 31), g = static_cast<uint8_t>((c >> 5) & 63),
            b = static_cast<uint8_t>(c & 31);
    return {static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
            static_cast<uint8_t>((b << 3) | (b >> 2))};
}

// Weighted mean, rounded down. The products are taken as int, so two bytes can't overflow: 255 and
// 0 at weights 2 and 1 give 170.
uint8_t Mix(uint8_t a, uint8_t b, int wa, int wb)
{
    return static_cast<uint8_t>((a * wa + b * wb) / (wa + wb));
}

// The colour half of a block: 16 pixels of B, G, R, A. Only DXT1 has the
// three-colour form with a transparent fourth entry.
void DecodeColours(const uint8_t* block, bool allowPunchThrough, uint8_t out[16][4])
{
    uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    SRGB p[4];
    uint8_t alpha[4] = {255, 255, 255, 255};
    p[0] = Expand565(c0);
    p[1] = Expand565(c1);
    // The order of the raw 16-bit endpoints picks the palette, and equal ones take the second
    // branch. With c0 = 0xF800 and c1 = 0x001F the blends are (170, 0, 85) and (85, 0, 170);
    // swapped in a DXT1 block, entry 2 is (127, 0, 127) and entry 3 is transparent.
    if (c0 > c1 || !allowPunchThrough)
    {
        p[2] = {Mix(p[0].r, p[1].r, 2, 1), Mix(p[0].g, p[1].g, 2, 1), Mix(p[0].b, p[1].b, 2, 1)};
        p[3] = {Mix(p[0].r, p[1].r, 1, 2), Mix(p[0].g, p[1].g, 1, 2), Mix(p[0].b, p[1].b, 1, 2)};
    }
    else
    {
        p[2] = {Mix(p[0].r, p[1].r, 1, 1), Mix(p[0].g, p[1].g, 1, 1), Mix(p[0].b, p[1].b, 1, 1)};
        p[3] = {0, 0, 0};
        alpha[3] = 0;
    }
    // Two bits a pixel, pixel 0 in the lowest, rows left to right from the top.
    uint32_t bits = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                    (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
    {
        int k = (bits >> (2 * i)) & 3;
        out[i][0] = p[k].b;
        out[i][1] = p[k].g;
        out[i][2] = p[k].r;
        out[i][3] = alpha[k];
    }
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16][4])
{
    for (int i = 0; i < 16; ++i)
    {
        // An even pixel takes the low half of its byte, an odd one the high half: pixel 5 is the
        // top four bits of byte 2. Times 17 spreads 0..15 over 0..255, so 8 becomes 136.
        int nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i][3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t out[16][4])
{
    uint8_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    // Here too the order of the ends picks the table. 255 and 0 give six steps between them, 218
    // down to 36; 0 and 255 give four, 51 up to 204, followed by fixed 0 and 255.
    if (a[0] > a[1])
    {
        for (int i = 1; i <= 6; ++i) a[i + 1] = static_cast<uint8_t>(((7 - i) * a[0] + i * a[1]) / 7);
    }
    else
    {
        for (int i = 1; i <= 4; ++i) a[i + 1] = static_cast<uint8_t>(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // The 3-bit indices cross byte borders (pixel 2 uses bits 6 to 8), so the six bytes are joined
    // into one number first.
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i][3] = a[(bits >> (3 * i)) & 7];
}
}  // namespace

uint32_t DxtBlockBytes(uint32_t format)
{
    switch (format)
    {
        case FMT_DXT1:
            return 8;
        case FMT_DXT2:
        case FMT_DXT3:
        case FMT_DXT4:
        case FMT_DXT5:
            return 16;
        default:
            return 0;
    }
}

size_t DxtImageBytes(uint32_t format, uint32_t width, uint32_t height)
{
    // Widened before the addition, so a huge width can't wrap. A 5 x 5 DXT1 image is 2 x 2 blocks,
    // 32 bytes.
    size_t across = (static_cast<size_t>(width) + 3) / 4, down = (static_cast<size_t>(height) + 3) / 4;
    return across * down * DxtBlockBytes(format);
}

bool DxtDecode(uint32_t format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height, uint8_t* bgra)
{
    uint32_t blockBytes = DxtBlockBytes(format);
    if (blockBytes == 0 || !blocks || !bgra || size < DxtImageBytes(format, width, height))
        return false;
    uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    for (uint32_t by = 0; by < down; ++by)
        for (uint32_t bx = 0; bx < across; ++bx)
        {
            const uint8_t* block = blocks + (static_cast<size_t>(by) * across + bx) * blockBytes;
            uint8_t px[16][4];
            if (format == FMT_DXT1)
                DecodeColours(block, true, px);
            else
            {
                // The colour half comes second in a 16-byte block. It must be decoded first: it
                // sets alpha to 255, which the alpha decoder then replaces.
                DecodeColours(block + 8, false, px);
                if (format == FMT_DXT2 || format == FMT_DXT3)
                    DecodeExplicitAlpha(block, px);
                else
                    DecodeInterpolatedAlpha(block, px);
            }
            // Blocks are decoded whole but copied only where they lie inside the image, since bgra
            // has no room for the rest. In an image 5 wide, the second block of a row gives one
            // column.
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                {
                    uint8_t* d = bgra + ((static_cast<size_t>(by) * 4 + y) * width + bx * 4 + x) * 4;
                    const uint8_t* s = px[y * 4 + x];
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    d[3] = s[3];
                }
        }
    return true;
}
}  // namespace gfx9
