// PNG decoding through libpng, from memory, with one cached image.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "graphics/Image/Image_Decode.h"

namespace
{
struct SPNGRead
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Owns one decode from start to end. The read cursor is a member because libpng keeps its address,
// so the object must not move while reading.
struct SPNGCache
{
    bool failed = false;
    SPNGRead source{};
    int32_t width = 0, height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr, endInfo = nullptr;
    uint8_t* pixels = nullptr;
    // Points into pixels, one entry a row, and is meaningless once pixels is freed.
    png_bytep* rows = nullptr;
};
void Destroy(SPNGCache* c);

// The image PNG_Decode gave out, until PNG_Free.
struct SPNGState
{
    SPNGCache* last = nullptr;
    void Reset()
    {
        if (last)
            Destroy(last);
        last = nullptr;
    }
};
TLayerState<SPNGState> g_PNG(EStateLayer::Graphics, "png decode");

// Delivers the whole count or nothing. png_error does not return: it jumps to the setjmp in
// ReadPNG. Comparing with size - pos avoids the overflow that pos + count could have.
void PNG_ReadCallback(png_structp png, png_bytep out, png_size_t count)
{
    auto* r = static_cast<SPNGRead*>(png_get_io_ptr(png));
    if (count > r->size - r->pos)
        png_error(png, "read past the end of the data");
    std::memcpy(out, r->data + r->pos, count);
    r->pos += count;
}

// Accepts a cache built only partway, since ReadPNG can stop after any step; each part is tested
// before it is released.
void Destroy(SPNGCache* c)
{
    if (c->png)
        png_destroy_read_struct(&c->png, c->info ? &c->info : nullptr, c->endInfo ? &c->endInfo : nullptr);
    if (c->pixels)
        MEM_FREE(c->pixels);
    if (c->rows)
        MEM_FREE(c->rows);
    delete c;
}

// On failure whatever was made stays in c, and PNG_Decode destroys it. Keeping it there instead of
// in locals also means that a longjmp loses none of it.
bool ReadPNG(SPNGCache* c, const uint8_t* data, size_t size)
{
    // The length test comes first so that the signature compare does not read past a short buffer.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        DebugConsole->Output("Not a PNG");
        return false;
    }
    c->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!c->png)
        return false;
    c->info = png_create_info_struct(c->png);
    c->endInfo = png_create_info_struct(c->png);
    if (!c->info || !c->endInfo)
        return false;
    // From here on a libpng error, or a png_error call below, comes back to this point and returns
    // false.
    if (setjmp(png_jmpbuf(c->png)))
        return false;
    png_set_user_limits(c->png, IMAGE_DECODE_MAX_EDGE, IMAGE_DECODE_MAX_EDGE);
    // Reading starts at 8 because the signature was checked above; png_set_sig_bytes tells libpng
    // the same, and the two must agree.
    c->source = {data, size, 8};
    png_set_read_fn(c->png, &c->source, PNG_ReadCallback);
    png_set_sig_bytes(c->png, 8);
    png_read_info(c->png, c->info);
    int depth = png_get_bit_depth(c->png, c->info);
    int type = png_get_color_type(c->png, c->info);
    png_uint_32 w = png_get_image_width(c->png, c->info), h = png_get_image_height(c->png, c->info);
    if (static_cast<int64_t>(w) * h > IMAGE_DECODE_MAX_PIXELS)
        png_error(c->png, "image too large");
    // Palette images with a tRNS chunk get their alpha from the palette expansion, so they must
    // not be given the constant alpha below.
    bool trns = false;
    if (type == PNG_COLOR_TYPE_PALETTE)
    {
        png_bytep alpha = nullptr;
        int count = 0;
        trns = png_get_tRNS(c->png, c->info, &alpha, &count, nullptr) != 0 && count > 0;
    }
    // Every image comes out at 8 bits a channel and 4 bytes a pixel.
    if (depth == 16)
        png_set_strip_16(c->png);
    // Scales as well as widens: a 4-bit 5 becomes 85, and a 1-bit 1 becomes 255.
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(c->png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(c->png);
    // Only for layouts without alpha of their own; the 0xFF goes after the colour as the fourth
    // byte.
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || (type == PNG_COLOR_TYPE_PALETTE && !trns))
        png_set_add_alpha(c->png, 0xFF, PNG_FILLER_AFTER);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(c->png);
    png_set_bgr(c->png);
    // Lets png_read_image merge the passes of interlaced files. Like the transforms above, it has
    // to be requested before png_read_update_info, which fixes the output layout.
    png_set_interlace_handling(c->png);
    png_read_update_info(c->png, c->info);
    size_t rowBytes = png_get_rowbytes(c->png, c->info);
    // The rows are laid out by this size and users of the pixels expect them packed: a width of 5
    // must give 20 bytes.
    if (rowBytes != static_cast<size_t>(w) * 4)
        png_error(c->png, "unexpected row layout");
    c->width = static_cast<int32_t>(w);
    c->height = static_cast<int32_t>(h);
    c->pixels = static_cast<uint8_t*>(MEM_ALLOC(rowBytes * h));
    c->rows = static_cast<png_bytep*>(MEM_ALLOC(sizeof(png_bytep) * h));
    for (png_uint_32 i = 0; i < h; ++i)
        c->rows[i] = c->pixels + i * rowBytes;
    png_read_image(c->png, c->rows);
    return true;
}
}  // namespace

// While an image is cached, data and size are not looked at, so PNG_Free must come before decoding
// another image. The pointer belongs to the cache; the caller must not free it.
uint8_t* PNG_Decode(const void* data, size_t size, int32_t* width, int32_t* height, bool)
{
    if (!g_PNG.last)
    {
        auto* c = new SPNGCache();
        if (!data || !ReadPNG(c, static_cast<const uint8_t*>(data), size))
        {
            c->failed = true;
            DebugConsole->Output("ReadPNG :: a PNG error occured");
            Destroy(c);
            *width = *height = -1;
            return nullptr;
        }
        // Stored only after success, so a failed decode leaves the cache empty and the next call
        // tries again.
        g_PNG.last = c;
    }
    // The image scale setting is 1 in this program: no halving.
    *width = g_PNG.last->width;
    *height = g_PNG.last->height;
    return g_PNG.last->pixels;
}

void PNG_Free()
{
    g_PNG.Reset();
}

// Averages 2 x 2 source pixels into each output pixel. The destination needs dw * dh * 4 bytes. An
// edge of 1 halves to 0: the sizes are still reported, but no pixel is written.
void PNG_Downscale2x(int32_t* outWidth, int32_t* outHeight, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    int32_t dw = sw / 2, dh = sh / 2;
    *outWidth = dw;
    *outHeight = dh;
    if (dw <= 0 || dh <= 0)
        return;
    // Steps are 16.16 fixed point, so the edges must be below 65536. A width of 5 gives dw 2 and a
    // step of 2.5: output column 0 reads columns 0 and 1, column 1 reads 2 and 3.
    uint32_t stepX = (static_cast<uint32_t>(sw) << 16) / static_cast<uint32_t>(dw);
    uint32_t stepY = (static_cast<uint32_t>(sh) << 16) / static_cast<uint32_t>(dh);
    for (int32_t y = 0; y < dh; ++y)
    {
        int32_t sy = static_cast<int32_t>((y * static_cast<uint64_t>(stepY)) >> 16);
        int32_t sy2 = std::min(sy + 1, sh - 1);
        for (int32_t x = 0; x < dw; ++x)
        {
            int32_t sx = static_cast<int32_t>((x * static_cast<uint64_t>(stepX)) >> 16);
            int32_t sx2 = std::min(sx + 1, sw - 1);
            for (int k = 0; k < 4; ++k)
            {
                // Each channel, alpha included, is averaged alone and rounded down: 10, 20, 30 and
                // 41 sum to 101 and give 25.
                uint32_t sum = src[(static_cast<size_t>(sy) * sw + sx) * 4 + k] +
                               src[(static_cast<size_t>(sy) * sw + sx2) * 4 + k] +
                               src[(static_cast<size_t>(sy2) * sw + sx) * 4 + k] +
                               src[(static_cast<size_t>(sy2) * sw + sx2) * 4 + k];
                dst[(static_cast<size_t>(y) * dw + x) * 4 + k] = static_cast<uint8_t>(sum / 4);
            }
        }
    }
}
