// JPEG decoding through libjpeg from memory. Library errors return to the
// decoder (never end the process) and give null.
#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Decode.h"

namespace
{
// manager must stay the first member: libjpeg only knows info->err, and JPEG_ErrorExit casts that
// pointer back to the whole struct to find the jump buffer.
struct SJPEGError
{
    jpeg_error_mgr manager;
    jmp_buf back;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// libjpeg requires that error_exit does not return. The jump lands at the setjmp in Decode, whose
// frame is still live during each library call that can fail there.
void JPEG_ErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<SJPEGError*>(info->err)->back, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void JPEG_OutputMessage(j_common_ptr) {}

// Must not rewind: libjpeg calls it at each new header, and the header loop in Decode relies on
// the position carrying on.
void JPEG_InitSource(j_decompress_ptr) {}
void JPEG_TermSource(j_decompress_ptr) {}

// Only called once the data is used up: an end-of-image marker, as
// libjpeg's own sources give.
boolean JPEG_FillInputBuffer(j_decompress_ptr info)
{
    // Data that is cut short therefore ends like a finished stream. TRUE tells libjpeg that bytes
    // are available, so it does not suspend.
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

// Stops at the end of the data: asked to skip 100 with 40 left, it moves 40, and the next read
// goes to JPEG_FillInputBuffer.
void JPEG_SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = info->src;
    if (static_cast<size_t>(count) > src->bytes_in_buffer)
        count = static_cast<long>(src->bytes_in_buffer);
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Lives on the heap so that what Decode had allocated before a longjmp is still known to
// JPEG_Decode, which does the cleaning up.
struct SJPEGState
{
    jpeg_decompress_struct info;
    SJPEGError error;
    uint8_t* row = nullptr;
    uint8_t* block = nullptr;
    bool created = false;
};

bool Decode(SJPEGState* s, const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    jpeg_decompress_struct& info = s->info;
    info.err = jpeg_std_error(&s->error.manager);
    s->error.manager.error_exit = JPEG_ErrorExit;
    s->error.manager.output_message = JPEG_OutputMessage;
    // Set before jpeg_create_decompress, since that call can already raise an error.
    if (setjmp(s->error.back))
        return false;
    jpeg_create_decompress(&info);
    s->created = true;
    // The permanent pool belongs to the decompressor, so jpeg_destroy_decompress releases the
    // source manager too.
    auto* src = static_cast<jpeg_source_mgr*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    src->init_source = JPEG_InitSource;
    src->fill_input_buffer = JPEG_FillInputBuffer;
    src->skip_input_data = JPEG_SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = JPEG_TermSource;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
    info.src = src;
    int r;
    // A stream holding only tables is no image; its tables are kept and the next header is read
    // from where it ended.
    while ((r = jpeg_read_header(&info, FALSE)) == JPEG_HEADER_TABLES_ONLY)
    {
    }
    if (r == JPEG_SUSPENDED)
        return false;
    if (info.image_width > static_cast<JDIMENSION>(IMAGE_DECODE_MAX_EDGE) ||
        info.image_height > static_cast<JDIMENSION>(IMAGE_DECODE_MAX_EDGE) ||
        static_cast<int64_t>(info.image_width) * info.image_height > IMAGE_DECODE_MAX_PIXELS)
        return false;
    jpeg_start_decompress(&info);
    int32_t w = static_cast<int32_t>(info.output_width), h = static_cast<int32_t>(info.output_height);
    int components = info.output_components;
    if (w <= 0 || h <= 0)
        return false;
    // Both blocks go into the state at once, so an error in a later row cannot leak them.
    s->row = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(w) * components));
    s->block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(w) * h * 4));
    auto* out = reinterpret_cast<uint32_t*>(s->block);
    while (info.output_scanline < info.output_height)
    {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        size_t y = info.output_scanline;
        JSAMPROW rows[1] = {s->row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        uint32_t* line = out + y * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x)
        {
            const uint8_t* p = s->row + static_cast<size_t>(x) * components;
            if (components == 3)
                line[x] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
            else if (components == 4)
                line[x] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                          static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    // After an early break libjpeg raises an error here for the missing rows, so a partial image
    // is not returned. The sizes are stored only once this has passed.
    jpeg_finish_decompress(&info);
    *width = w;
    *height = h;
    return true;
}
}  // namespace

uint8_t* JPEG_Decode(const void* data, size_t size, int32_t* width, int32_t* height)
{
    if (!data || size == 0)
        return nullptr;
    auto* s = new SJPEGState();
    std::memset(&s->info, 0, sizeof s->info);
    bool ok = Decode(s, static_cast<const uint8_t*>(data), size, width, height);
    // created stays false if jpeg_create_decompress itself failed, and then there is nothing to
    // destroy.
    if (s->created)
        jpeg_destroy_decompress(&s->info);
    if (s->row)
        MEM_FREE(s->row);
    uint8_t* block = s->block;
    delete s;
    if (!ok && block)
    {
        MEM_FREE(block);
        block = nullptr;
    }
    return ok ? block : nullptr;
}
