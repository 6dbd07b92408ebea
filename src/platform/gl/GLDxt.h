// Block-compressed (DXT1 to DXT5) pixel data: sizes and a software decoder
// for contexts without S3TC and for reading such textures back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace gfx9
{
// 8 for DXT1, 16 for DXT2 to DXT5, 0 for every other format.
uint32_t DxtBlockBytes(uint32_t format);
// Bytes of a width x height image: whole 4 x 4 blocks, partial ones included.
size_t DxtImageBytes(uint32_t format, uint32_t width, uint32_t height);
// Decodes size bytes of blocks into width x height pixels of blue, green,
// red and alpha bytes, rows top-down. False, nothing written, when the
// format is not a DXT one or the blocks don't cover the image.
bool DxtDecode(uint32_t format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height, uint8_t* bgra);
}  // namespace gfx9
