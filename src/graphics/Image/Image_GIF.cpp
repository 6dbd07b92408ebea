// GIF decoding through giflib from memory: the first image only.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Decode.h"

namespace
{
// The cursor giflib reads through. It borrows the caller's bytes, and pos never passes size, so
// size - pos cannot wrap.
struct SGIFRead
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Gives out what is left when less than count remains: with 10 bytes left and 16 asked for, it
// copies 10 and returns 10. giflib takes a short count as a read error, which ends the decode.
int GIF_ReadCallback(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<SGIFRead*>(gif->UserData);
    if (count <= 0)
        return 0;
    size_t n = std::min(static_cast<size_t>(count), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

// The first image's raster, read record by record so that its size is
// checked before anything is allocated for it.
struct SGIFImage
{
    GifImageDesc desc{};
    // Borrowed from the open GifFileType, so it is valid only until DGifCloseFile.
    const ColorMapObject* map = nullptr;
    // -1 means no transparent colour; raster indices are 0 to 255, so none can match it.
    int transparent = -1;
    // Freed by GIF_Decode, also when ReadFirstImage fails after allocating it.
    uint8_t* raster = nullptr;
};

bool ReadFirstImage(GifFileType* gif, SGIFImage* out)
{
    // A graphics control extension comes before the image it describes, so its index is held here
    // until the image descriptor arrives.
    int pendingTransparent = -1;
    GifRecordType type;
    do
    {
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK)
                return false;
            // ext[0] is the length of the sub-block. Bit 0 of the flags in ext[1] says whether the
            // index in ext[4] counts.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4)
                pendingTransparent = (ext[1] & 1) ? ext[4] : -1;
            // The remaining sub-blocks have to be consumed before the next record type can be
            // read; giflib sets ext to null after the last one.
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK)
                    return false;
        }
        else if (type == IMAGE_DESC_RECORD_TYPE)
        {
            if (DGifGetImageDesc(gif) != GIF_OK)
                return false;
            const GifImageDesc& d = gif->Image;
            if (d.Width <= 0 || d.Height <= 0 || d.Width > IMAGE_DECODE_MAX_EDGE || d.Height > IMAGE_DECODE_MAX_EDGE ||
                static_cast<int64_t>(d.Width) * d.Height > IMAGE_DECODE_MAX_PIXELS)
                return false;
            out->desc = d;
            out->map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            out->transparent = pendingTransparent;
            out->raster = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(d.Width) * d.Height));
            // Interlaced rows arrive in four passes. For a height of 10 they are 0 and 8, then 4,
            // then 2 and 6, then 1, 3, 5, 7 and 9, and each is written straight to its final
            // place.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            int passes = d.Interlace ? 4 : 1;
            for (int p = 0; p < passes; ++p)
                for (int y = d.Interlace ? kStart[p] : 0; y < d.Height; y += d.Interlace ? kStep[p] : 1)
                    if (DGifGetLine(gif, out->raster + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK)
                        return false;
            return true;
        }
    } while (type != TERMINATE_RECORD_TYPE);
    return false;
}
}  // namespace

// The output has the logical screen's size; the first image is placed at its
// own position, clipped to the screen, through its local colour map or else
// the global one. Pixels outside the image, and indices past the map, stay
// transparent black.
uint8_t* GIF_Decode(const void* data, size_t size, int32_t* width, int32_t* height)
{
    if (!data || size == 0)
        return nullptr;
    SGIFRead r{static_cast<const uint8_t*>(data), size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, GIF_ReadCallback, &error);
    if (!gif)
        return nullptr;
    uint8_t* block = nullptr;
    int32_t sw = gif->SWidth, sh = gif->SHeight;
    SGIFImage image;
    // The screen size is checked before the image is read, and the colour map last because
    // ReadFirstImage fills it in. If a test fails, width and height are left untouched.
    if (sw > 0 && sh > 0 && sw <= IMAGE_DECODE_MAX_EDGE && sh <= IMAGE_DECODE_MAX_EDGE &&
        static_cast<int64_t>(sw) * sh <= IMAGE_DECODE_MAX_PIXELS && ReadFirstImage(gif, &image) && image.map &&
        image.map->Colors)
    {
        const GifImageDesc& d = image.desc;
        const ColorMapObject* map = image.map;
        block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(sw) * sh * 4));
        auto* out = reinterpret_cast<uint32_t*>(block);
        for (int32_t y = 0; y < d.Height; ++y)
        {
            int64_t oy = static_cast<int64_t>(d.Top) + y;
            if (oy < 0 || oy >= sh)
                continue;
            for (int32_t x = 0; x < d.Width; ++x)
            {
                int64_t ox = static_cast<int64_t>(d.Left) + x;
                if (ox < 0 || ox >= sw)
                    continue;
                int index = image.raster[static_cast<size_t>(y) * d.Width + x];
                if (index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                uint32_t alpha = index == image.transparent ? 0u : 0xFF000000u;
                // Red 0x10, green 0x20, blue 0x30 gives 0xFF102030, which little-endian memory
                // holds as blue, green, red, alpha. A transparent pixel keeps its colour with
                // alpha 0.
                out[static_cast<size_t>(oy) * sw + static_cast<size_t>(ox)] =
                    alpha | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
            }
        }
        *width = sw;
        *height = sh;
    }
    if (image.raster)
        MEM_FREE(image.raster);
    // Closing releases the colour maps, so it has to come after the last use of image.map.
    DGifCloseFile(gif, &error);
    return block;
}
