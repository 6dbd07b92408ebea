// The PNG decoder over arbitrary bytes; a decoded image is turned into a
// 32-bit bitmap as the sprite loader does.
#include <cstddef>
#include <cstdint>

#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Image/Image_Decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t w = 0, h = 0;
    uint8_t* px = PNG_Decode(data, size, &w, &h, false);
    if (px)
    {
        BitmapLoader* loader = BitmapLoader_Create(px, w, h);
        if (loader)
        {
            TBitmap* image = loader->Create(0);
            CBitmap32* b = CBitmap32::CBitmap32_FromTBitmapChoice(image, true, true, false);
            delete b;
            delete image;
            delete loader;
        }
    }
    PNG_Free();
    return 0;
}
