// The PNG, JPEG, GIF and BMP readers on tiny images made here, good and bad.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Image/Image_Decode.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// What EncodePng needs for one small picture. The row length is not stored but worked out as
// rows.size() / height, so all rows must be equally long and the height not zero.
struct SPngSpec
{
    int width, height, colourType, depth;
    Bytes rows;             // packed rows as libpng takes them
    std::vector<png_color> palette;
    // One alpha per palette entry, counted from entry 0; entries past its end stay opaque.
    Bytes trns;
};

void PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    // The pointer is the Bytes object EncodePng registers with png_set_write_fn. libpng calls this
    // many times, so every piece is appended.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

Bytes EncodePng(const SPngSpec& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value. Both structures are then
    // destroyed and the empty result tells the caller that encoding failed.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trns.empty())
        png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
    // The palette and transparency must be set before this call, which writes them out ahead of
    // the image data.
    png_write_info(png, info);
    // Bytes, not pixels: a row of eight 1-bit pixels is one byte, while a single 16-bit RGB pixel
    // takes six.
    size_t rowBytes = s.rows.size() / static_cast<size_t>(s.height);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, const_cast<png_bytep>(s.rows.data() + rowBytes * static_cast<size_t>(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint32_t> DecodePng(const Bytes& data, int32_t* w, int32_t* h)
{
    uint8_t* p = PNG_Decode(data.data(), data.size(), w, h, false);
    std::vector<uint32_t> out;
    if (p)
    {
        // Sized only on success, because a failed decode sets both sizes to -1.
        out.resize(static_cast<size_t>(*w) * *h);
        std::memcpy(out.data(), p, out.size() * 4);
    }
    // Without this the decoder would go on returning the same cached image, and every later case
    // would be compared with the first.
    PNG_Free();
    return out;
}

TEST(PngDecode, EveryColourTypeComesOutAsFourBytesAPixel)
{
    // The packed cases read from the high bits down. 0xA0 is 10100000, so at 1 bit pixels 0 and 2
    // are white; 0x1B is 00 01 10 11, so at 2 bits the four pixels take palette entries 0 to 3.
    // Samples of 16 bits keep their high byte: 0x1234, 0x5678, 0x9ABC become 12, 56, 9A.
    struct
    {
        const char* what;
        SPngSpec spec;
        // A transparent palette entry keeps its colour and loses only its alpha, hence 0x00FF0000
        // and not 0 in the case with one trns byte.
        std::vector<uint32_t> expect;  // 0xAARRGGBB
    } cases[] = {
        {"rgba 8", {2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 128, 0, 0, 255, 255}, {}, {}}, {0x80FF0000u, 0xFF0000FFu}},
        {"rgb 8", {1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}}, {0xFF010203u}},
        {"grey 8", {1, 1, PNG_COLOR_TYPE_GRAY, 8, {77}, {}, {}}, {0xFF4D4D4Du}},
        {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20}, {}, {}}, {0x140A0A0Au}},
        {"grey 1 bit", {8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}, {}, {}},
         {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}},
        {"grey 4 bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, {0xF0}, {}, {}}, {0xFFFFFFFFu, 0xFF000000u}},
        {"rgb 16", {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {}}, {0xFF12569Au}},
        {"rgba 16", {1, 1, PNG_COLOR_TYPE_RGBA, 16, {0xFF, 0, 0, 0, 0, 0, 0x80, 0}, {}, {}}, {0x80FF0000u}},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 255, 0}}, {}},
         {0xFFFF0000u, 0xFF00FF00u}},
        {"palette trns", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 255, 0}}, {0}},
         {0x00FF0000u, 0xFF00FF00u}},
        {"palette 2 bit", {4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x1B}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}, {}},
         {0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u}},
    };
    for (const auto& c : cases)
    {
        Bytes png = EncodePng(c.spec);
        ASSERT_FALSE(png.empty()) << c.what;
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px = DecodePng(png, &w, &h);
        EXPECT_EQ(w, c.spec.width) << c.what;
        EXPECT_EQ(h, c.spec.height) << c.what;
        EXPECT_EQ(px, c.expect) << c.what;
    }
}

TEST(PngDecode, BadDataFailsWithSizesMinusOne)
{
    // 4 x 4 pixels of 4 bytes make the 64 bytes given.
    Bytes good = EncodePng({4, 4, PNG_COLOR_TYPE_RGBA, 8, Bytes(64, 200), {}, {}});
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes notPng = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    Bytes huge = good;  // the IHDR width set to 100000
    // The width sits after the 8-byte signature and the chunk's 4-byte length and 4-byte type,
    // high byte first: 0x000186A0 is 100000. The chunk's checksum is left as it was, so it no
    // longer matches either.
    huge[16] = 0, huge[17] = 1, huge[18] = 0x86, huge[19] = 0xA0;
    for (const Bytes* b : {&truncated, &notPng, &huge})
    {
        // Starting from 0 shows that the -1 below was written by the decoder.
        int32_t w = 0, h = 0;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(PNG_Decode(b->data(), b->size(), &w, &h, false), nullptr);
        std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_NE(log.find("ReadPNG :: a PNG error occured"), std::string::npos);
        if (b == &notPng)
            EXPECT_NE(log.find("Not a PNG"), std::string::npos);
    }
}

TEST(PngDecode, TheCachedImageIsReturnedUntilFreed)
{
    Bytes a = EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}});
    Bytes b = EncodePng({2, 1, PNG_COLOR_TYPE_RGB, 8, {4, 5, 6, 7, 8, 9}, {}, {}});
    int32_t w = 0, h = 0;
    PNG_Decode(a.data(), a.size(), &w, &h, false);
    // This call is given an image 2 pixels wide but still reports 1: the cache does not look at
    // the data passed in. Code that decodes several images has to call PNG_Free between them.
    PNG_Decode(b.data(), b.size(), &w, &h, false);
    EXPECT_EQ(w, 1);
    PNG_Free();
    PNG_Decode(b.data(), b.size(), &w, &h, false);
    EXPECT_EQ(w, 2);
    PNG_Free();
}

Bytes EncodeJpeg(int w, int h, int components, const Bytes& pixels)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard handler ends the process on an error, so this encoder has no failure result for
    // its callers to check.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory itself and fills in both
    // variables when compression finishes.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Needs the input colour space set above, and it resets the quality, so the quality call must
    // come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines moves next_scanline on, which is what ends the loop. Row 2 of a 64-wide
    // RGB picture starts at byte 2 * 64 * 3 = 384.
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(c.next_scanline) * w * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied out first, since the library's buffer came from malloc and is freed on
    // the next line.
    Bytes out(mem, mem + size);
    free(mem);
    return out;
}

TEST(JpegDecode, ColourGreyTruncatedAndBrokenData)
{
    Bytes pattern(64 * 64 * 3);
    // Varied values from 0 to 250 compress badly, so a cut at three quarters of the file falls in
    // the pixel data and not in the headers.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>((i * 37) % 251);
    Bytes colour = EncodeJpeg(64, 64, 3, pattern);
    Bytes grey = EncodeJpeg(8, 8, 1, Bytes(64, 255));
    Bytes truncated(colour.begin(), colour.begin() + static_cast<long>(colour.size() * 3 / 4));
    // Starts with the JPEG start marker, but no valid segment follows it.
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02, 0x03};
    struct
    {
        const char* what;
        const Bytes* data;
        bool decodes;
        int32_t size;
        // The alpha expected in the first pixel. Colour images come out opaque; the one-component
        // image decodes with the right size but leaves its pixels at zero.
        uint32_t alphaOfFirst;
    } cases[] = {{"colour", &colour, true, 64, 0xFFu},
                 {"grey stays transparent black", &grey, true, 8, 0u},
                 {"truncated ends at the supplied end marker", &truncated, true, 64, 0xFFu},
                 {"garbage", &garbage, false, 0, 0}};
    for (const auto& c : cases)
    {
        int32_t w = 0, h = 0;
        uint8_t* p = JPEG_Decode(c.data->data(), c.data->size(), &w, &h);
        EXPECT_EQ(p != nullptr, c.decodes) << c.what;
        if (!p)
            continue;
        EXPECT_EQ(w, c.size) << c.what;
        EXPECT_EQ(h, c.size) << c.what;
        uint32_t first;
        std::memcpy(&first, p, 4);
        EXPECT_EQ(first >> 24, c.alphaOfFirst) << c.what;
        // The source was white, so this also shows that no grey value reaches the output.
        if (c.alphaOfFirst == 0)
            EXPECT_EQ(first, 0u) << c.what;
        // Each JPEG result belongs to the caller, unlike a PNG image, which the decoder keeps
        // until PNG_Free.
        MEM_FREE(p);
    }
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    // giflib takes any other count than the one it passed as a failed write.
    return n;
}

struct SGifSpec
{
    int screenW, screenH;
    int left, top, w, h;
    // Either may be empty, and the file then carries no such map. GifMakeMapObject takes only
    // sizes that are a power of two.
    std::vector<GifColorType> globalMap, localMap;
    int transparent;  // -1 none
    // One palette index per pixel, w * h in all, row after row.
    Bytes raster;
};

Bytes EncodeGif(const SGifSpec& s)
{
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    ColorMapObject* global =
        s.globalMap.empty() ? nullptr : GifMakeMapObject(static_cast<int>(s.globalMap.size()), s.globalMap.data());
    ColorMapObject* local =
        s.localMap.empty() ? nullptr : GifMakeMapObject(static_cast<int>(s.localMap.size()), s.localMap.data());
    // The graphics control extension below needs version 89a, and the version stamp comes ahead of
    // the screen descriptor, so this is set first.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, s.screenW, s.screenH, 8, 0, global);
    if (s.transparent >= 0)
    {
        // The 1 is the flag that a transparent index is given, the two zeros are the delay and the
        // last byte is the index itself. The block has to come before the image it applies to.
        GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(s.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, s.left, s.top, s.w, s.h, false, local);
    for (int y = 0; y < s.h; ++y)
        EGifPutLine(gif, const_cast<GifPixelType*>(s.raster.data() + static_cast<size_t>(y) * s.w), s.w);
    EGifCloseFile(gif, &err);
    // giflib made its own copies of the maps, so these are still the encoder's to free; null is
    // accepted.
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

TEST(GifDecode, ScreenSizedOutputWithTransparencyAndBadIndices)
{
    const std::vector<GifColorType> rg = {{255, 0, 0}, {0, 255, 0}};
    struct
    {
        const char* what;
        SGifSpec spec;
        // Always as large as the screen, not the frame. The 1 x 1 frame at 1, 1 of a 3 x 2 screen
        // lands at index 1 * 3 + 1 = 4, and the 2-wide frame at column 1 of a 2-wide screen keeps
        // only its first pixel.
        std::vector<uint32_t> expect;
    } cases[] = {
        {"plain", {2, 1, 0, 0, 2, 1, rg, {}, -1, {0, 1}}, {0xFFFF0000u, 0xFF00FF00u}},
        {"index 0 transparent", {2, 1, 0, 0, 2, 1, rg, {}, 0, {0, 1}}, {0x00FF0000u, 0xFF00FF00u}},
        {"index past the map stays empty", {2, 1, 0, 0, 2, 1, rg, {}, -1, {3, 1}}, {0u, 0xFF00FF00u}},
        {"frame smaller than the screen, placed at its position",
         {3, 2, 1, 1, 1, 1, rg, {}, -1, {1}},
         {0u, 0u, 0u, 0u, 0xFF00FF00u, 0u}},
        {"local map only", {1, 1, 0, 0, 1, 1, {}, {{1, 2, 3}, {4, 5, 6}}, -1, {1}}, {0xFF040506u}},
        {"frame reaching past the screen is clipped", {2, 1, 1, 0, 2, 1, rg, {}, -1, {1, 1}}, {0u, 0xFF00FF00u}},
    };
    for (const auto& c : cases)
    {
        Bytes gif = EncodeGif(c.spec);
        ASSERT_FALSE(gif.empty()) << c.what;
        int32_t w = 0, h = 0;
        uint8_t* p = GIF_Decode(gif.data(), gif.size(), &w, &h);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(w, c.spec.screenW) << c.what;
        EXPECT_EQ(h, c.spec.screenH) << c.what;
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        std::memcpy(px.data(), p, px.size() * 4);
        EXPECT_EQ(px, c.expect) << c.what;
        MEM_FREE(p);
    }
    // Neither a global nor a local map, so the indices have no colours to stand for.
    Bytes noMap = EncodeGif({1, 1, 0, 0, 1, 1, {}, {}, -1, {0}});
    Bytes good = EncodeGif({2, 1, 0, 0, 2, 1, rg, {}, -1, {0, 1}});
    // Header and screen descriptor take 13 bytes and the two-colour map 6, so 20 bytes end right
    // after the byte that announces the image.
    Bytes truncated(good.begin(), good.begin() + 20);
    for (const Bytes* b : {&noMap, &truncated})
    {
        int32_t w = 0, h = 0;
        EXPECT_EQ(GIF_Decode(b->data(), b->size(), &w, &h), nullptr);
    }
}

// BMP files: "BM", the rest of the 14-byte file header, a 40-byte info
// header, an optional palette, then rows bottom-up padded to 4 bytes.
Bytes MakeBmp(int32_t w, int32_t h, int bits, const Bytes& palette, const Bytes& rows, int32_t claimedHeight = 0)
{
    Bytes b = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        // Low byte first, as BMP stores its numbers: 1000 goes out as E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // 14 + 40 bytes of headers, then the palette: with 256 entries of 4 bytes the pixels start at
    // 1078.
    uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
    put32(offset + static_cast<uint32_t>(rows.size()));
    put32(0);
    put32(offset);
    put32(40);
    put32(static_cast<uint32_t>(w));
    // A claimed height other than 0 replaces the real one in the header only; the rows stay as
    // given, which is how a header is made to lie about its data.
    put32(static_cast<uint32_t>(claimedHeight ? claimedHeight : h));
    b.push_back(1), b.push_back(0);
    b.push_back(static_cast<uint8_t>(bits)), b.push_back(0);
    // These 24 bytes complete the 40-byte header. Zero means no compression, and for 8 bits a full
    // palette of 256 colours.
    for (int i = 0; i < 6; ++i)
        put32(0);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST(BmpRead, RowsPalettesAndLyingHeaders)
{
    // 2 x 2, 32 bits: the file's first row is the bottom one.
    Bytes rows32 = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255};
    TBitmap b32;
    // Both temporaries live until the call has returned, so the data pointer stays valid
    // throughout.
    ASSERT_TRUE(b32.LoadFromMemory(MakeBmp(2, 2, 32, {}, rows32).data(), MakeBmp(2, 2, 32, {}, rows32).size()));
    uint8_t* row = nullptr;
    b32.Lock(0, &row, nullptr);
    // Row 0 is the top of the picture, which the file stores second, so its first byte is 3.
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(b32.GetFormat(), BITMAP_FORMAT_32);

    // 8 bits: index 200 takes palette entry 200; rows of 3 bytes are padded to 4.
    Bytes palette(256 * 4, 0);
    // Palette entries are stored blue, green, red and a spare byte, so this one is the colour
    // 0x102030.
    palette[200 * 4] = 0x30, palette[200 * 4 + 1] = 0x20, palette[200 * 4 + 2] = 0x10;
    Bytes rows8 = {200, 0, 200, 0, 0, 200, 0, 0};
    Bytes bmp8 = MakeBmp(3, 2, 8, palette, rows8);
    TBitmap b8;
    ASSERT_TRUE(b8.LoadFromMemory(bmp8.data(), bmp8.size()));
    EXPECT_EQ(b8.GetFormat(), BITMAP_FORMAT_32);
    uint32_t px[3];
    b8.Lock(0, &row, nullptr);
    // Three pixels of 4 bytes each: the 8-bit indices have been expanded through the palette.
    std::memcpy(px, row, 12);
    EXPECT_EQ(px[0], 0xFF000000u);  // top row is the file's second: 0, 200, 0
    EXPECT_EQ(px[1], 0xFF102030u);
    b8.Lock(1, &row, nullptr);
    std::memcpy(px, row, 12);
    // Row 1 is the file's first, 200, 0, 200, so its outer pixels take the palette colour.
    EXPECT_EQ(px[0], 0xFF102030u);
    EXPECT_EQ(px[2], 0xFF102030u);

    // 15 bits: two bytes a pixel, the whole row read.
    TBitmap b15;
    Bytes bmp15 = MakeBmp(40, 1, 15, {}, Bytes(80, 0x22));
    ASSERT_TRUE(b15.LoadFromMemory(bmp15.data(), bmp15.size()));
    b15.Lock(0, &row, nullptr);
    // The last of 40 * 2 = 80 bytes, which a row length taken from 15 bits a pixel would not
    // reach.
    EXPECT_EQ(row[79], 0x22);

    struct
    {
        const char* what;
        Bytes data;
    } bad[] = {
        {"height larger than the data", MakeBmp(2, 2, 32, {}, rows32, 1000)},
        {"not BM", Bytes{'X', 'Y', 0, 0, 0, 0}},
        {"cut inside the header", Bytes{'B', 'M', 1, 2, 3}},
        {"negative width", MakeBmp(-2, 2, 32, {}, rows32)},
        // 40 pixels of 15 bits take 80 bytes a row, not the 76 that 15 bits a pixel would.
        {"15-bit rows shorter than their pixels", MakeBmp(40, 1, 15, {}, Bytes(76, 0x11))},
        {"pixel offset past the end", [&] {
             Bytes d = MakeBmp(2, 2, 32, {}, rows32);
             // Bytes 10 to 13 hold the offset of the pixels. This makes it 65535 in a file of only
             // 54 + 16 = 70 bytes.
             d[10] = 0xFF, d[11] = 0xFF;
             return d;
         }()},
    };
    for (const auto& c : bad)
    {
        TBitmap b;
        EXPECT_FALSE(b.LoadFromMemory(c.data.data(), c.data.size())) << c.what;
        // A refused file must leave the bitmap without pixels, not with part of a picture.
        EXPECT_FALSE(b.HasPixels()) << c.what;
    }
}

TEST(Bitmap, LockMakesAZeroedBlockWithoutRowPadding)
{
    TBitmap* b = TBitmap_New();
    b->SetFormat(BITMAP_FORMAT_24);
    b->SetWidth(3);
    b->SetHeight(2);
    int32_t stride = 0;
    b->Lock(0, nullptr, &stride);
    // 3 pixels of 3 bytes give 9; a BMP file would pad the same row to 12.
    EXPECT_EQ(stride, 9);
    // The block is 52 bytes larger than its 18 bytes of pixels, 70 in all.
    EXPECT_EQ(b->GetBlockSize(), 9u * 2 + 52);
    delete b;

    uint32_t pixels[2] = {0x11223344u, 0x55667788u};
    BitmapLoader* loader = BitmapLoader_Create(pixels, 2, 1);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetCount(), 1);
    // The loader holds one image, so index 0 is the only valid one and 1 gives null.
    EXPECT_EQ(loader->Create(1), nullptr);
    TBitmap* one = loader->Create(0);
    TBitmap* two = loader->Create(0);
    uint8_t* r1 = one->Lock(0, nullptr, nullptr);
    r1[0] = 0;
    // Writing through the first bitmap leaves the second unchanged, so each Create hands out
    // pixels of its own. 0x44 is the low byte of 0x11223344, which comes first in memory.
    EXPECT_EQ(two->Lock(0, nullptr, nullptr)[0], 0x44);
    EXPECT_EQ(one->GetWidth(), 2);
    // Both bitmaps and the loader belong to the caller, and each is deleted separately.
    delete one;
    delete two;
    delete loader;
}
}  // namespace
