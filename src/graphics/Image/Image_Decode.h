// Image files held in memory to 32-bit pixels (bytes blue, green, red,
// alpha; rows top-down, packed), and PNG writing.
#pragma once
#include <cstddef>
#include <cstdint>

// Decoders refuse images with an edge above this or more pixels than
// IMAGE_DECODE_MAX_PIXELS, before allocating for them.
constexpr int32_t IMAGE_DECODE_MAX_EDGE = 16384;
constexpr int64_t IMAGE_DECODE_MAX_PIXELS = 64ll * 1024 * 1024;

// The decoded PNG stays cached until PNG_Free; a second call returns the
// cached image again. Null with both sizes -1 on failure.
uint8_t* PNG_Decode(const void* data, size_t size, int32_t* width, int32_t* height, bool reduce);
void PNG_Free();
void PNG_Downscale2x(int32_t* outWidth, int32_t* outHeight, uint8_t* destination, int32_t sourceWidth,
                     int32_t sourceHeight, const uint8_t* source);
// New memory-manager blocks of width x height pixels the caller frees, or null.
uint8_t* JPEG_Decode(const void* data, size_t size, int32_t* width, int32_t* height);
uint8_t* GIF_Decode(const void* data, size_t size, int32_t* width, int32_t* height);

// Pixels as rows of red, green, blue, alpha bytes; the name goes through the
// file sandbox for writing. False when nothing was written.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height);
