// Helpers of the resource built-in tests: PNG files read back as pixels.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "graphics/Image/Image_Decode.h"

namespace resourcetest
{
// The PNG at path as 0xAARRGGBB words, rows top-down; empty when there is none.
inline std::vector<uint32_t> ReadPNG(const std::string& path, int32_t* w, int32_t* h)
{
    std::vector<uint32_t> out;
    if (!std::filesystem::exists(path))
        return out;
    std::string bytes = testsupport::ReadFile(path);
    uint8_t* px = PNG_Decode(bytes.data(), bytes.size(), w, h, false);
    if (px)
        out.assign(reinterpret_cast<uint32_t*>(px), reinterpret_cast<uint32_t*>(px) + static_cast<size_t>(*w) * *h);
    PNG_Free();
    return out;
}
}  // namespace resourcetest
