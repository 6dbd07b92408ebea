// libFuzzer entry for in-memory sound images: the check that stands before
// freealut, and freealut itself over every image the check lets through
// (its memory reader trusts the sizes an image states, so an image that
// passes must never make it read outside the bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzAudio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzAudio_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // An exact copy, so a read one byte past the image is outside the block.
    std::vector<uint8_t> image(data, data + size);
    bool fits = OpenAL_SoundImageFits(image.data(), static_cast<int64_t>(image.size()));
    uint32_t buffer = OpenAL().CreateBufferFromFileImage(image.data(), static_cast<int32_t>(image.size()));
    // A refused image never reaches the library.
    if (!fits && buffer != 0)
        std::abort();
    FuzzAudio_Drop(buffer);
    return 0;
}
