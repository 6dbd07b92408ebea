// TBitmap, its BMP reader and the bitmap loader.
#include <algorithm>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Image/Image_Decode.h"

namespace
{
// Holds pixels in one memory-manager block: a 52-byte BMP-style header without the "BM" signature,
// then the rows. A TBitmap gets its block from Lock, which allocates it from the width, height and
// format set before, from LoadFromMemory, which converts a BMP file, from Attach, which takes over
// a ready block, or from Assign, which copies another bitmap's. Header numbers are read and
// written byte by byte, low byte first. BitmapLoader keeps one such block and hands out copies of
// it through Attach, so each bitmap frees its own.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Header of a block made in memory: 32-bit pixels starting at block + 52.
void WriteHeader(uint8_t* block, int32_t width, int32_t height, uint32_t blockSize)
{
    // The caller's block is allocated uncleared, so the fields not set below get their zeros here.
    std::memset(block, 0, BITMAP_HEADER_SIZE);
    // The size field counts the whole file, with the 2 signature bytes that the block leaves out.
    Put32(block + 0, blockSize + 2);
    Put32(block + 8, BITMAP_HEADER_SIZE);
    Put32(block + 12, 40);
    Put32(block + 16, static_cast<uint32_t>(width));
    Put32(block + 20, static_cast<uint32_t>(height));
    block[24] = 1;
    block[26] = 32;
}

// Bits a pixel takes in storage, so 15-bit pixels count as 16. LoadFromMemory compares this with
// the file's bit count to catch depths that TBitmap_FormatFromBitCount turned into the 32-bit
// default.
int32_t BitsOf(int32_t format)
{
    switch (format)
    {
        case BITMAP_FORMAT_1: return 1;
        case BITMAP_FORMAT_4: return 4;
        case BITMAP_FORMAT_8: return 8;
        case BITMAP_FORMAT_15:
        case BITMAP_FORMAT_16: return 16;
        case BITMAP_FORMAT_24: return 24;
        default: return 32;
    }
}
}  // namespace

int32_t TBitmap_FormatFromBitCount(int32_t bits)
{
    switch (bits)
    {
        case 1: return BITMAP_FORMAT_1;
        case 4: return BITMAP_FORMAT_4;
        case 8: return BITMAP_FORMAT_8;
        case 15: return BITMAP_FORMAT_15;
        case 16: return BITMAP_FORMAT_16;
        case 24: return BITMAP_FORMAT_24;
        default: return BITMAP_FORMAT_32;
    }
}

// Bytes from one row to the next in a block, without the padding to 4 bytes that a BMP file has: 5
// pixels of 24 bits take 15 bytes here and 16 in the file.
int32_t TBitmap_Stride(int32_t width, int32_t format)
{
    switch (format)
    {
        case BITMAP_FORMAT_1: return width / 8;
        case BITMAP_FORMAT_4: return width / 2;
        case BITMAP_FORMAT_8: return width;
        case BITMAP_FORMAT_15:
        case BITMAP_FORMAT_16: return 2 * width;
        case BITMAP_FORMAT_24: return 3 * width;
        default: return 4 * width;
    }
}

TBitmap* TBitmap_New()
{
    return new TBitmap();
}

void TBitmap_SetPixels32(TBitmap* b, const uint32_t* pixels, int32_t width, int32_t height)
{
    // Format and size go in before Lock, which works out the block from them. It allocates only
    // when b has no block yet, so a bitmap that already holds pixels needs a Clear first.
    b->SetFormat(BITMAP_FORMAT_32);
    b->SetWidth(width);
    b->SetHeight(height);
    int32_t stride = 0;
    uint8_t* base = b->Lock(0, nullptr, &stride);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(base + static_cast<size_t>(row) * stride, pixels + static_cast<size_t>(row) * width,
                    static_cast<size_t>(width) * 4);
    b->Unlock(base);
}

TBitmap* TBitmap_FromBlock(uint32_t* block, int32_t width, int32_t height)
{
    if (!block)
        return nullptr;
    TBitmap* b = TBitmap_New();
    // The pixels are copied, not adopted, because a TBitmap's block needs its header in front of
    // them.
    TBitmap_SetPixels32(b, block, width, height);
    MEM_FREE(block);
    return b;
}

TBitmap::~TBitmap()
{
    ++m_Changes;
    if (m_Block)
        MEM_FREE(m_Block);
}

void TBitmap::Recompute()
{
    m_Stride = TBitmap_Stride(m_Width, m_Format);
}

// Changes the numbers only: a block that exists is neither resized nor converted. The same holds
// for SetHeight and SetFormat, so set all three before the first Lock.
void TBitmap::SetWidth(int32_t width)
{
    m_Width = width;
    ++m_Changes;
    Recompute();
}

void TBitmap::SetHeight(int32_t height)
{
    m_Height = height;
    ++m_Changes;
    Recompute();
}

void TBitmap::SetFormat(int32_t format)
{
    m_Format = format;
    ++m_Changes;
    Recompute();
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* stride)
{
    if (!m_Block)
    {
        // A negative stride or height counts as 0, which leaves a block of just the header.
        size_t bytes = static_cast<size_t>(std::max(m_Stride, 0)) * static_cast<size_t>(std::max(m_Height, 0));
        m_BlockSize = static_cast<uint32_t>(bytes + BITMAP_HEADER_SIZE);
        m_Block = static_cast<uint8_t*>(MEM_ALLOC(m_BlockSize));
        // Only the pixel offset is written to the header; width, height and format stay in the
        // members.
        Put32(m_Block + 8, BITMAP_HEADER_SIZE);
        m_Pixels = m_Block + BITMAP_HEADER_SIZE;
    }
    if (stride)
        *stride = m_Stride;
    // The row is not checked against the height. At 10 pixels of 32 bits the stride is 40, so row
    // 3 starts 120 bytes into the pixels. The return value is the first row, whichever row was
    // asked for.
    if (rowPointer)
        *rowPointer = m_Pixels + static_cast<ptrdiff_t>(row) * m_Stride;
    return m_Pixels;
}

// Drops the pixels but keeps width, height and format, so a later Lock allocates a block of the
// same size again.
void TBitmap::Clear()
{
    if (m_Block)
        MEM_FREE(m_Block);
    m_Block = m_Pixels = nullptr;
    m_BlockSize = 0;
    ++m_Changes;
}

void TBitmap::Attach(uint8_t* block, uint32_t blockSize)
{
    // An earlier block is not freed here, so call this on a bitmap without one. From now on the
    // destructor or Clear frees the block, which therefore has to come from the memory manager.
    m_Block = block;
    m_BlockSize = blockSize;
    m_Pixels = block + Get32(block + 8);
    m_Width = static_cast<int32_t>(Get32(block + 16));
    m_Height = static_cast<int32_t>(Get32(block + 20));
    m_Format = BITMAP_FORMAT_32;
    m_Stride = 4 * m_Width;
}

// A block made in memory keeps its pixels at +52; one read from a file at
// (offset - 2), the signature being left out.
bool TBitmap::ParseHeader()
{
    uint32_t offset = Get32(m_Block + 8);
    // An offset of 54, usual in files with a 40-byte info header, gives 52 as well.
    m_Pixels = m_Block + (offset == BITMAP_HEADER_SIZE ? BITMAP_HEADER_SIZE : offset - 2);
    m_Width = static_cast<int32_t>(Get32(m_Block + 16));
    m_Height = static_cast<int32_t>(Get32(m_Block + 20));
    m_Format = TBitmap_FormatFromBitCount(m_Block[26] | m_Block[27] << 8);
    Recompute();
    return true;
}

void TBitmap::Assign(const IBitmap* other)
{
    // The old pixels go before other is looked at, so a null or a different kind of IBitmap leaves
    // this one without pixels. other must not be this bitmap.
    Clear();
    const auto* o = dynamic_cast<const TBitmap*>(other);
    if (!o)
        return;
    m_Width = o->m_Width;
    m_Height = o->m_Height;
    m_Format = o->m_Format;
    Recompute();
    if (o->m_Block)
    {
        m_Block = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(o->m_BlockSize));
        std::memcpy(m_Block, o->m_Block, o->m_BlockSize);
        m_BlockSize = o->m_BlockSize;
        // The pointer is carried over as a distance from the block's start, since o's own pointer
        // leads into o's block.
        m_Pixels = m_Block + (o->m_Pixels - o->m_Block);
    }
    ++m_Changes;
}

// BMP: "BM", the file header's last 12 bytes and the info header. Rows are
// bottom-up and padded to 4 bytes in the file; here they are top-down and
// exactly stride bytes apart. 8-bit images become 32-bit through the palette.
bool TBitmap::LoadFromMemory(const uint8_t* data, size_t size)
{
    Clear();
    // With at least 54 bytes, the header reads below, the last of which ends at h + 48, stay
    // inside the data. The upper limit keeps the block size within 32 bits.
    if (!data || size < 2 + BITMAP_HEADER_SIZE || data[0] != 'B' || data[1] != 'M' || size > 0x7FFFFFFFu)
        return false;
    const uint8_t* h = data + 2;  // the block layout
    size_t blockSize = size - 2;
    uint32_t offset = Get32(h + 8), infoSize = Get32(h + 12);
    int32_t width = static_cast<int32_t>(Get32(h + 16)), height = static_cast<int32_t>(Get32(h + 20));
    int32_t bits = h[26] | h[27] << 8;
    int32_t format = TBitmap_FormatFromBitCount(bits);
    // An offset below 2 would wrap round in offset - 2, and one past the block would do so in the
    // row check below. The bit count has to match its format, so a depth such as 2, which maps to
    // the 32-bit default, is refused.
    if (width <= 0 || height <= 0 || width > IMAGE_DECODE_MAX_EDGE || height > IMAGE_DECODE_MAX_EDGE ||
        static_cast<int64_t>(width) * height > IMAGE_DECODE_MAX_PIXELS || offset < 2 ||
        offset - 2 > blockSize || (bits != BitsOf(format) && !(bits == 15 && format == BITMAP_FORMAT_15)))
        return false;
    size_t stride = static_cast<size_t>(TBitmap_Stride(width, format));
    // 15-bit pixels are stored in 16 bits, as the rows copied below are.
    size_t storedBits = bits == 15 ? 16 : static_cast<size_t>(bits);
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, 16 bytes.
    size_t fileRow = (static_cast<size_t>(width) * storedBits + 31) / 32 * 4;
    // Dividing avoids the overflow a product of row size and height could have. fileRow is at
    // least 4, as width is positive.
    if ((blockSize - (offset - 2)) / fileRow < static_cast<size_t>(height))
        return false;  // the header promises more rows than the file holds
    const uint8_t* rows = h + (offset - 2);
    size_t pixelBytes = stride * static_cast<size_t>(height);
    if (format == BITMAP_FORMAT_8)
    {
        // The info header starts at +12 of the block and the palette follows it, at +52 for the
        // usual 40 bytes.
        size_t palette = 12 + static_cast<size_t>(infoSize);
        uint32_t used = Get32(h + 44);
        size_t entries = used == 0 || used > 256 ? 256 : used;
        if (infoSize < 40 || palette > blockSize)
            return false;
        // Cut to the entries the file has room for. Pixels with a higher index come out opaque
        // black instead of reading past the data.
        entries = std::min(entries, (blockSize - palette) / 4);
        size_t out = static_cast<size_t>(width) * height * 4;
        m_BlockSize = static_cast<uint32_t>(out + BITMAP_HEADER_SIZE);
        m_Block = static_cast<uint8_t*>(MEM_ALLOC(m_BlockSize));
        std::memcpy(m_Block, h, BITMAP_HEADER_SIZE);
        m_Block[26] = 32;
        m_Block[27] = 0;
        Put32(m_Block + 8, BITMAP_HEADER_SIZE);
        auto* px = reinterpret_cast<uint32_t*>(m_Block + BITMAP_HEADER_SIZE);
        for (int32_t y = 0; y < height; ++y)
        {
            // The file's last row is the top one: with height 3, y = 0 reads row 2.
            const uint8_t* src = rows + fileRow * static_cast<size_t>(height - 1 - y);
            for (int32_t x = 0; x < width; ++x)
            {
                size_t index = src[x];
                uint32_t c = 0xFF000000u;
                if (index < entries)
                {
                    const uint8_t* e = h + palette + 4 * index;
                    // Palette entries are stored blue, green, red and an unused byte, which is
                    // replaced by full alpha.
                    c |= static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
                }
                px[static_cast<size_t>(y) * width + x] = c;
            }
        }
        m_Pixels = m_Block + BITMAP_HEADER_SIZE;
        m_Width = width;
        m_Height = height;
        m_Format = BITMAP_FORMAT_32;
        Recompute();
        ++m_Changes;
        return true;
    }
    m_BlockSize = static_cast<uint32_t>(pixelBytes + BITMAP_HEADER_SIZE);
    m_Block = static_cast<uint8_t*>(MEM_ALLOC(m_BlockSize));
    std::memcpy(m_Block, h, BITMAP_HEADER_SIZE);
    // Replaces the file's offset before ParseHeader reads it, as the rows now start right behind
    // the header.
    Put32(m_Block + 8, BITMAP_HEADER_SIZE);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(m_Block + BITMAP_HEADER_SIZE + stride * y, rows + fileRow * static_cast<size_t>(height - 1 - y),
                    stride);
    ParseHeader();
    ++m_Changes;
    return true;
}

BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height)
{
    // The pixel limit also bounds the byte count computed below.
    if (!pixels || width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > IMAGE_DECODE_MAX_PIXELS)
        return nullptr;
    auto* loader = new BitmapLoader();
    size_t bytes = static_cast<size_t>(width) * height * 4;
    loader->m_BlockSize = static_cast<uint32_t>(bytes + BITMAP_HEADER_SIZE);
    loader->m_Block = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(loader->m_BlockSize));
    WriteHeader(loader->m_Block, width, height, loader->m_BlockSize);
    std::memcpy(loader->m_Block + BITMAP_HEADER_SIZE, pixels, bytes);
    return loader;
}

BitmapLoader::~BitmapLoader()
{
    if (m_Block)
        MEM_FREE(m_Block);
}

TBitmap* BitmapLoader::Create(int32_t index) const
{
    if (index < 0 || index >= m_Count || !m_Block)
        return nullptr;
    // Each call copies the whole block, so the bitmap may be changed freely and may outlive the
    // loader.
    auto* copy = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(m_BlockSize));
    std::memcpy(copy, m_Block, m_BlockSize);
    TBitmap* b = TBitmap_New();
    b->Attach(copy, m_BlockSize);
    return b;
}
