// The BMP reader over arbitrary bytes, then every row read back and the
// image turned into a 32-bit bitmap when its format allows.
#include <cstddef>
#include <cstdint>

#include "graphics/Image/Image_Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBitmap b;
    if (!b.LoadFromMemory(data, size))
        return 0;
    uint32_t sum = 0;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
    {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        b.Lock(y, &row, &stride);
        for (int32_t i = 0; i < stride; ++i)
            sum += row[i];
    }
    volatile uint32_t keep = sum;
    (void)keep;
    CBitmap32* c = CBitmap32::CBitmap32_FromTBitmap(&b, true, false);
    delete c;
    return 0;
}
