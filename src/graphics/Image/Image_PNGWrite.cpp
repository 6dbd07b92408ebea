// PNG writing through libpng, into the save area.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "graphics/Image/Image_Decode.h"

namespace
{
// Each stage has its own return point; a libpng error lands on the stage's.
bool Stage(png_structp png, const char* failure, void (*run)(png_structp, void*), void* arg)
{
    // The jump buffer is good only while this frame is live, so libpng calls that may fail run
    // inside run(). Each stage overwrites the buffer of the one before.
    if (setjmp(png_jmpbuf(png)))
    {
        DebugConsole->Output("%s", failure);
        return false;
    }
    run(png, arg);
    return true;
}

// Carries the arguments of the stages: a lambda converts to the plain function pointer Stage takes
// only if it captures nothing.
struct SWrite
{
    FILE* file;
    png_infop info;
    int32_t width, height;
    png_bytep* rows;
};
}  // namespace

// Once the replacement has begun, each return goes through LoadSave_FinishReplace, with false if a
// step failed. A new early return must do the same.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (!fileName || !pixels || width <= 0 || height <= 0)
        return false;
    char path[2048];
    if (!LoadSave_MapWritePath(path, sizeof path, fileName))
        return false;
    // Through the sandbox's safe open; the old file is replaced only by a
    // whole new one.
    SLoadSaveReplace replace;
    FILE* file = LoadSave_BeginReplace(path, "wb", &replace);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
    {
        DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        LoadSave_FinishReplace(file, &replace, false);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        LoadSave_FinishReplace(file, &replace, false);
        return false;
    }
    // The entries point into the caller's pixels, width * 4 bytes apart, so nothing is copied. The
    // const_cast is there for libpng's parameter type; writing leaves the rows unchanged.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i)
        rows[static_cast<size_t>(i)] = const_cast<png_bytep>(pixels) + static_cast<size_t>(i) * width * 4;
    SWrite w{file, info, width, height, rows.data()};
    // The && chain stops at the first stage that fails, while the cleanup below still runs. The
    // order is the one libpng needs: output, header, rows, end.
    bool ok = Stage(png, "[write_png_file] Error during init_io\n",
                    [](png_structp p, void* a) { png_init_io(p, static_cast<SWrite*>(a)->file); }, &w) &&
              Stage(png, "[write_png_file] Error during writing header\n",
                    [](png_structp p, void* a) {
                        auto* s = static_cast<SWrite*>(a);
                        // Eight-bit RGBA matches the 4-byte stride of rows. No transform is set,
                        // so the bytes reach the file in the order given, red first.
                        png_set_IHDR(p, s->info, static_cast<png_uint_32>(s->width), static_cast<png_uint_32>(s->height),
                                     8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                                     PNG_FILTER_TYPE_DEFAULT);
                        png_write_info(p, s->info);
                    },
                    &w) &&
              Stage(png, "[write_png_file] Error during writing bytes",
                    [](png_structp p, void* a) { png_write_image(p, static_cast<SWrite*>(a)->rows); }, &w) &&
              Stage(png, "[write_png_file] Error during end of write",
                    [](png_structp p, void*) { png_write_end(p, nullptr); }, &w);
    // libpng still refers to the file, so its structs go before the replacement is finished.
    png_destroy_write_struct(&png, &info);
    return LoadSave_FinishReplace(file, &replace, ok);
}
