// The built-in font's picture and glyph records, made in code.
#pragma once
#include <cstdint>
#include <vector>

constexpr int32_t BUILTIN_FONT_WIDTH = 256, BUILTIN_FONT_HEIGHT = 128;
constexpr int32_t BUILTIN_FONT_FIRST = 32, BUILTIN_FONT_COUNT = 105;  // characters 32 .. 136

// 0xAARRGGBB pixels, rows top-down: white glyphs on transparent.
std::vector<uint32_t> BuiltinFont_Pixels();
// Four bytes a character: x, y, width, height on the picture.
const uint8_t* BuiltinFont_Records();
