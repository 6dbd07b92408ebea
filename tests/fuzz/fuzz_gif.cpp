// The GIF decoder over arbitrary bytes: frames of any size and position,
// colour indices past the map, missing maps.
#include <cstddef>
#include <cstdint>

#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t w = 0, h = 0;
    uint8_t* px = GIF_Decode(data, size, &w, &h);
    if (px)
    {
        volatile uint8_t last = px[static_cast<size_t>(w) * h * 4 - 1];
        (void)last;
        MEM_FREE(px);
    }
    return 0;
}
