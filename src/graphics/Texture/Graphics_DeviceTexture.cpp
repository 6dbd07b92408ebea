// Device texture records, uploads, binding and the render-target stack.
#include "graphics/Texture/Graphics_DeviceTexture.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "graphics/Device/Graphics_Device.h"
#include "platform/gl/GLDxt.h"

using namespace gfx9;

// Keeps texture records that pair a device texture with an optional copy of its pixels in memory,
// and saves and restores the device's render targets. Images are decoded to 32-bit or 16-bit
// pixels, or kept as DXT blocks, then written to a device texture whose pool decides how later
// uploads reach it. Records link themselves into the list held here, which also holds the last
// bound texture and the listener. The listener is called before drawn content is read, copied or
// retargeted, so queued drawing lands first. Drawing into a target marks it dirty, and binding it
// as a texture later resolves its surface into that texture.
SDeviceTextures g_DeviceTextures;

namespace
{
struct SRenderTargetLevel
{
    // Null where the slot lies beyond the device's slot count or could not be read; a null entry
    // has no reference to release.
    ISurface* targets[4];
    ISurface* depth;
};
// The targets a run pushed; each level holds the device's references.
struct SRenderTargetStack
{
    // Levels below count are in use; a pop clears its level's pointers as it releases them.
    SRenderTargetLevel levels[RENDER_TARGET_STACK_SIZE] = {};
    int32_t count = 0;
    void Reset();
};
TLayerState<SRenderTargetStack> g_RenderTargets(EStateLayer::Graphics, "render-target stack");

// Does nothing until a listener is installed. Callers run their cheap argument checks first where
// they can, so a refused call does not usually force queued drawing out.
void BeforeDeviceAccess()
{
    if (g_DeviceTextures.listener)
        g_DeviceTextures.listener->beforeDeviceAccess();
}

// Packs the three sizes, each stored minus one so that 8192 fits in 13 bits. Out-of-range values
// are clamped first, so 0 levels is stored as 1. For example, 256 x 128 with 0 levels gives 255 |
// (127 << 13) = 0xFE0FF, and Width() and Height() add the one back.
uint32_t SizeWord(int32_t width, int32_t height, int32_t levels)
{
    uint32_t w = static_cast<uint32_t>(std::clamp(width, 1, 8192) - 1);
    uint32_t h = static_cast<uint32_t>(std::clamp(height, 1, 8192) - 1);
    uint32_t l = static_cast<uint32_t>(std::clamp(levels, 1, 64) - 1);
    return (w & 0x1FFFu) | ((h & 0x1FFFu) << 13) | ((l & 0x3Fu) << 26);
}

// Builds the value byte by byte, lowest first, so p needs no alignment and the host's byte order
// does not matter: 7C 00 00 00 reads as 124.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The managed flag later decides whether an upload locks the texture directly or goes through a
// system-memory copy. Any other pool sets neither flag.
void SetPoolFlags(STexture* t, uint32_t pool)
{
    if (pool == POOL_DEFAULT)
        t->flags |= TEXFLAG_DEFAULT_POOL;
    else if (pool == POOL_MANAGED)
        t->flags |= TEXFLAG_MANAGED_POOL;
}

// Decodes a PNG into 0xAARRGGBB words (bytes B, G, R, A), rows top-down.
uint32_t* DecodePNG(const void* data, size_t size, int32_t* width, int32_t* height)
{
    // libpng's simplified API needs a zeroed structure with its version set before the first call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return nullptr;
    // The format has to be chosen before PNG_IMAGE_SIZE, which works out the byte count from it,
    // and before the pixels are read.
    image.format = PNG_FORMAT_BGRA;
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192)
    {
        png_image_free(&image);
        return nullptr;
    }
    size_t bytes = PNG_IMAGE_SIZE(image);
    // The block need not be cleared because a successful read fills it all. The caller owns it and
    // must give it back with MEM_FREE.
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(bytes));
    // A row stride of 0 means tightly packed rows, which is what the row arithmetic in
    // GR_Texture_LoadImage relies on.
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr))
    {
        png_image_free(&image);
        MEM_FREE(pixels);
        return nullptr;
    }
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    return pixels;
}
bool IsBlockKind(int32_t kind)
{
    return kind >= TEXKIND_DXT1 && kind <= TEXKIND_DXT5;
}

// A DDS file of DXT1 to DXT5 blocks or of plain 32-bit pixels: level 0 only.
struct SDDSImage
{
    int32_t width = 0, height = 0;
    int32_t kind = 0;               // 1..5 blocks, 6 pixels
    const uint8_t* data = nullptr;  // level 0
    size_t bytes = 0;
};

// Checks the header and works out how many bytes level 0 takes, without copying: out->data points
// into the file, so the file must outlive it. On failure out is left untouched.
bool ReadDDS(const uint8_t* file, size_t size, SDDSImage* out)
{
    constexpr size_t kHeader = 128;
    // The size test comes first, so the fixed offsets read below all lie inside the file and size
    // - kHeader cannot wrap.
    if (!file || size < kHeader || std::memcmp(file, "DDS ", 4) != 0 || ReadU32(file + 4) != 124 ||
        ReadU32(file + 76) != 32)
        return false;
    uint32_t h = ReadU32(file + 12), w = ReadU32(file + 16);
    if (w < 1 || h < 1 || w > 4096 || h > 4096)
        return false;
    uint32_t pfFlags = ReadU32(file + 80);
    size_t bytes = 0;
    int32_t kind = 0;
    if (pfFlags & 0x4)  // a four-character code
    {
        const uint8_t* code = file + 84;
        if (code[0] != 'D' || code[1] != 'X' || code[2] != 'T' || code[3] < '1' || code[3] > '5')
            return false;
        kind = code[3] - '0';
        // Blocks cover 4 x 4 pixels and partial ones count whole. A 10 x 6 DXT1 picture has 3 x 2
        // blocks of 8 bytes, 48 in all; the other kinds take 16 bytes a block, so 96.
        bytes = ((w + 3) / 4) * static_cast<size_t>((h + 3) / 4) * (kind == 1 ? 8 : 16);
    }
    else if ((pfFlags & 0x40) && ReadU32(file + 88) == 32 && ReadU32(file + 92) == 0xFF0000u &&
             ReadU32(file + 96) == 0xFF00u && ReadU32(file + 100) == 0xFFu)
    {
        // The mask tests above admit only pixels stored as B, G, R, A bytes, the layout of the
        // device format, so these rows can be copied without swapping channels.
        kind = TEXKIND_A8R8G8B8;
        bytes = static_cast<size_t>(w) * h * 4;
    }
    else
        return false;
    if (bytes > size - kHeader)
        return false;
    *out = SDDSImage{static_cast<int32_t>(w), static_cast<int32_t>(h), kind, file + kHeader, bytes};
    return true;
}
}  // namespace

STexture::STexture(int32_t width, int32_t height, int32_t levels) : size(SizeWord(width, height, levels))
{
    next = g_DeviceTextures.list;
    g_DeviceTextures.list = this;
}

// Takes over the caller's reference to wrap, which GR_Texture_Free releases later. A null wrap is
// allowed and gives a record with no device texture.
STexture::STexture(ITexture* wrap, int32_t width, int32_t height, int32_t levels, int32_t kindIn)
    : kind(kindIn), size(SizeWord(width, height, levels)), texture(wrap)
{
    next = g_DeviceTextures.list;
    g_DeviceTextures.list = this;
}

STexture::~STexture()
{
    // Walks the links themselves rather than the records, so removing the first record needs no
    // special case.
    for (STexture** p = &g_DeviceTextures.list; *p; p = &(*p)->next)
        if (*p == this)
        {
            *p = next;
            break;
        }
}

uint32_t GR_Texture_Format(int32_t kind)
{
    switch (kind)
    {
    case 0: return FMT_A8R8G8B8;
    case 1: return FMT_DXT1;
    case 2: return FMT_DXT2;
    case 3: return FMT_DXT3;
    case 4: return FMT_DXT4;
    case 5: return FMT_DXT5;
    case 6: return FMT_A8R8G8B8;
    case 7: return FMT_D32;
    case 8: return FMT_D24S8;
    case 9: return FMT_R16F;
    case 10: return FMT_R32F;
    case 11: return FMT_A4R4G4B4;
    // A value outside the table is taken to be a device format already and passes through
    // unchanged.
    default: return static_cast<uint32_t>(kind);
    }
}

// Smallest power of two that is not below size, stopping at 4096: 100 gives 128, 0 gives 1 and
// 5000 gives 4096.
int32_t GR_Texture_RoundSize(int32_t size)
{
    int32_t s = 1;
    while (s < size && s < 4096)
        s *= 2;
    return s;
}

int32_t GR_Texture_BytesPerPixel(int32_t kind)
{
    return kind == TEXKIND_A4R4G4B4 ? 2 : 4;
}

int32_t GR_Texture_GetMaxSize()
{
    return 4096;
}

void GR_Texture_Flush(STexture*) {}

// Makes a record with a zeroed pixel copy and its device objects. Bit 0 of flags asks for a render
// target, which keeps its exact size; other textures are rounded to powers of two, so callers must
// read the real size from the record. The device texture gets a single level, and the levels
// argument is only recorded. Returns null on failure.
STexture* GR_Texture_Create(int32_t width, int32_t height, int32_t levels, uint32_t flags, int32_t kind)
{
    bool target = (flags & 1) != 0;
    if (width < 1 || height < 1 || (target && (width > 8192 || height > 8192)))
    {
        DebugConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(ERR_INVALIDCALL));
        return nullptr;
    }
    if (!target)
    {
        width = GR_Texture_RoundSize(width);
        height = GR_Texture_RoundSize(height);
    }
    uint32_t pool = target ? POOL_DEFAULT : g_DeviceState.resourcePool;
    if (!g_DeviceState.device)
    {
        DebugConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(ERR_INVALIDCALL));
        return nullptr;
    }
    auto* t = new STexture(width, height, levels);
    t->kind = kind;
    size_t bytes = static_cast<size_t>(width) * height * 4 + 16;
    t->pixelBlock = MEM_ALLOC(bytes);
    // Rounds the address up to a multiple of 16, for example 0x1009 to 0x1010. That moves it by at
    // most 15 bytes, which the 16 extra bytes in the block cover. The original address stays in
    // pixelBlock because that is the one to free.
    t->pixels = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(t->pixelBlock) + 15) & ~uintptr_t{15});
    uint32_t format = GR_Texture_Format(kind);
    int32_t hr;
    if (target)
    {
        g_DeviceState.device->CreateTexture(width, height, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, &t->texture);
        // Drawing goes to this separate surface, which may be multisampled; the texture receives
        // the picture when GR_Texture_Resolve copies it over.
        g_DeviceState.device->CreateRenderTarget(width, height, format, g_DeviceState.multisampleType, &t->surface);
        hr = g_DeviceState.device->CreateDepthStencilSurface(width, height, g_DeviceState.depthFormat,
                                                             g_DeviceState.multisampleType, &t->depth);
        // Only the depth call's result is kept in hr, so failure of the other two is detected by
        // their pointers still being null.
        if (hr == OK && (!t->texture || !t->surface))
            hr = ERR_OUTOFVIDEOMEMORY;
    }
    else
        hr = g_DeviceState.device->CreateTexture(width, height, 1, 0, format, pool, &t->texture);
    if (hr != OK)
    {
        DebugConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(hr));
        // Releases whichever objects were made before the failure, and unlinks the record from the
        // list.
        GR_Texture_Free(t);
        return nullptr;
    }
    // A plain texture uses its own level 0 as its surface, so reading and copying work the same
    // for both sorts. The reference belongs to the record.
    if (!t->surface)
        t->surface = t->texture->GetSurfaceLevel(0);
    SetPoolFlags(t, pool);
    return t;
}

// Writes a tightly packed picture into the top-left corner of the texture, cutting off what does
// not fit. The pixel copy is updated first, so it holds the new picture even when false is
// returned because the device part failed.
bool GR_Texture_Upload(STexture* t, int32_t level, int32_t width, int32_t height, const void* pixels)
{
    // 32-bit pixels can't be written into blocks.
    if (!t || !pixels || width < 1 || height < 1 || IsBlockKind(t->kind))
        return false;
    int32_t bpp = GR_Texture_BytesPerPixel(t->kind);
    int32_t tw = t->Width(), th = t->Height();
    // Rows beyond the texture would run past its pixel copy.
    int32_t cw = std::min(width, tw), ch = std::min(height, th);
    if (t->pixels)
        for (int32_t row = 0; row < ch; ++row)
            std::memcpy(t->pixels + static_cast<size_t>(row) * tw * bpp,
                        static_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * width * bpp,
                        static_cast<size_t>(cw) * bpp);
    if (!t->texture)
        return false;
    const uint8_t* source = t->pixels;
    std::vector<uint8_t> packed;
    if (!source)
    {
        // Without a pixel copy a full-size picture is built here. Texels outside the given picture
        // become 0, whereas with a pixel copy they keep their earlier contents.
        packed.assign(static_cast<size_t>(tw) * th * bpp, 0);
        for (int32_t row = 0; row < ch; ++row)
            std::memcpy(packed.data() + static_cast<size_t>(row) * tw * bpp,
                        static_cast<const uint8_t*>(pixels) + static_cast<size_t>(row) * width * bpp,
                        static_cast<size_t>(cw) * bpp);
        source = packed.data();
    }
    int32_t lw = std::max(tw >> level, 1), lh = std::max(th >> level, 1);
    size_t rowBytes = static_cast<size_t>(lw) * bpp;
    // Copies row by row because the device's pitch may be larger than the bytes in a row.
    auto copyRows = [&](const SLockedRect& lr) {
        for (int32_t row = 0; row < lh; ++row)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(row) * lr.Pitch,
                        source + static_cast<size_t>(row) * rowBytes, rowBytes);
    };
    SLockedRect lr;
    if (t->flags & TEXFLAG_MANAGED_POOL)
    {
        if (t->texture->LockRect(level, &lr, nullptr, 0) != OK)
            return false;
        copyRows(lr);
        t->texture->UnlockRect(level);
        return true;
    }
    if (!g_DeviceState.device)
        return false;
    ITexture* staging = nullptr;
    // A texture outside the managed pool is not locked directly: the pixels go into a temporary
    // system-memory texture, and the device copies that across.
    if (g_DeviceState.device->CreateTexture(tw, th, 1, 0, t->texture->Format(), POOL_SYSTEMMEM, &staging) != OK)
    {
        DebugConsole->Output("Failed CreateTexture on SystemMem");
        return false;
    }
    bool ok = staging->LockRect(level, &lr, nullptr, 0) == OK;
    if (ok)
    {
        copyRows(lr);
        ok = staging->UnlockRect(level) == OK;
    }
    if (ok)
    {
        t->texture->AddDirtyRect(nullptr);
        g_DeviceState.device->UpdateTexture(staging, t->texture);
    }
    // Reached whether or not the lock worked, so the temporary texture does not leak.
    staging->Release();
    return ok;
}

// Sends a changed part of the record's pixel copy to the device; the caller edits t->pixels first.
// Records without a pixel copy, such as those made from PNG or DDS files, are refused.
bool GR_Texture_UploadRect(STexture* t, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!t || !t->pixels || IsBlockKind(t->kind))
        return false;
    // With no device texture there is nothing to send, and the pixel copy already holds the
    // change, so this counts as success.
    if (!t->texture)
        return true;
    int32_t tw = t->Width(), th = t->Height();
    // The far edges are computed before x and y are raised to 0, so the part outside is dropped
    // instead of shifted: x = -5 with width 10 covers columns 0 to 4.
    int32_t right = std::min(x + width, tw), bottom = std::min(y + height, th);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= tw || y >= th || right < 0 || bottom < 0 || right - x <= 0 || bottom - y <= 0)
        return true;
    SLockedRect lr;
    if (t->flags & TEXFLAG_MANAGED_POOL)
    {
        // Locking just this rectangle makes pBits point at its corner, hence row - y on the
        // destination side and the full row on the source side.
        SRect r{x, y, right, bottom};
        if (t->texture->LockRect(0, &lr, &r, 0) != OK)
            return false;
        for (int32_t row = y; row < bottom; ++row)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(row - y) * lr.Pitch,
                        t->pixels + (static_cast<size_t>(row) * tw + x) * 4, static_cast<size_t>(right - x) * 4);
        return t->texture->UnlockRect(0) == OK;
    }
    if (!g_DeviceState.device)
        return false;
    ITexture* staging = nullptr;
    if (g_DeviceState.device->CreateTexture(tw, th, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &staging) != OK)
    {
        DebugConsole->Output("Failed CreateTexture on SystemMem");
        return false;
    }
    bool ok = staging->LockRect(0, &lr, nullptr, LOCK_NO_DIRTY_UPDATE) == OK;
    if (ok)
    {
        // This route sends the whole picture, not just the rectangle.
        for (int32_t row = 0; row < th; ++row)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(row) * lr.Pitch,
                        t->pixels + static_cast<size_t>(row) * tw * 4, static_cast<size_t>(tw) * 4);
        ok = staging->UnlockRect(0) == OK;
    }
    if (ok)
    {
        t->texture->AddDirtyRect(nullptr);
        g_DeviceState.device->UpdateTexture(staging, t->texture);
    }
    staging->Release();
    return ok;
}

// The texture may be larger than the picture, which then sits in its top-left corner: 100 x 60
// pixels go into 128 x 64. info reports the rounded size, and is filled in even when creation
// fails.
STexture* GR_Texture_CreateFromPixels(const void* pixels, int32_t width, int32_t height, SImageInfo* info)
{
    int32_t w = GR_Texture_RoundSize(width), h = GR_Texture_RoundSize(height);
    if (info)
        *info = SImageInfo{w, h, 32, 0, 6, -1, 6};
    STexture* t = GR_Texture_Create(w, h, 0, 0, TEXKIND_A8R8G8B8);
    if (t)
        GR_Texture_Upload(t, 0, width, height, pixels);
    return t;
}

namespace
{
// Blocks go to the texture as they are; kind 0 keeps the file's own format,
// any other kind gets the pixels decoded into 32 bits.
STexture* LoadDDS(const SDDSImage& dds, SImageInfo* info, int32_t kind)
{
    int32_t fileKind = dds.kind;
    // Blocks are never converted to another block kind: a DXT1 file asked for as DXT5 ends up as
    // 32-bit pixels.
    int32_t useKind = (kind == 0 || kind == fileKind) ? fileKind : TEXKIND_A8R8G8B8;
    std::vector<uint8_t> decoded;
    const uint8_t* source = dds.data;
    if (IsBlockKind(fileKind) && useKind == TEXKIND_A8R8G8B8)
    {
        decoded.assign(static_cast<size_t>(dds.width) * dds.height * 4, 0);
        if (!DxtDecode(GR_Texture_Format(fileKind), dds.data, dds.bytes, static_cast<uint32_t>(dds.width),
                       static_cast<uint32_t>(dds.height), decoded.data()))
            return nullptr;
        // Points into decoded, which therefore has to live until the rows have been copied.
        source = decoded.data();
    }
    if (!g_DeviceState.device)
        return nullptr;
    ITexture* texture = nullptr;
    uint32_t pool = g_DeviceState.resourcePool;
    if (g_DeviceState.device->CreateTexture(dds.width, dds.height, 1, 0, GR_Texture_Format(useKind), pool, &texture) !=
        OK)
    {
        DebugConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(ERR_INVALIDCALL));
        return nullptr;
    }
    bool blocks = IsBlockKind(useKind);
    // A locked block texture is addressed by rows of blocks, so a height of 10 means 3 rows to
    // copy, each with the bytes of one row of blocks.
    int32_t rows = blocks ? (dds.height + 3) / 4 : dds.height;
    size_t rowBytes = blocks ? static_cast<size_t>((dds.width + 3) / 4) * (useKind == TEXKIND_DXT1 ? 8 : 16)
                             : static_cast<size_t>(dds.width) * 4;
    SLockedRect lr;
    if (texture->LockRect(0, &lr, nullptr, 0) == OK)
    {
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(row) * lr.Pitch,
                        source + static_cast<size_t>(row) * rowBytes, rowBytes);
        texture->UnlockRect(0);
    }
    if (info)
        *info = SImageInfo{dds.width, dds.height, blocks ? (useKind == TEXKIND_DXT1 ? 4 : 8) : 32, 1, useKind, 3,
                           useKind};
    auto* t = new STexture(texture, dds.width, dds.height, 1, useKind);
    t->surface = texture->GetSurfaceLevel(0);
    SetPoolFlags(t, pool);
    return t;
}
}  // namespace

// Tries the raw form, then DDS, then PNG. Raw and DDS data that cannot be used return null, but
// the PNG route hands back a record even when decoding or creation fails, so callers must check
// its texture pointer.
STexture* GR_Texture_LoadImage(const void* data, size_t size, SImageInfo* info, int32_t kind)
{
    // Set before any check, so a failed load leaves zero sizes rather than stale values.
    if (info)
        *info = SImageInfo{0, 0, 0, 0, kind, -1, 0};
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes && size >= 4 && std::memcmp(bytes, "RAW ", 4) == 0)
    {
        // The raw header is four 32-bit words: the tag, width, height and format. Pixels start at
        // byte 16.
        if (size < 16)
            return nullptr;
        uint32_t w = ReadU32(bytes + 4), h = ReadU32(bytes + 8), format = ReadU32(bytes + 12);
        if (format > 1)
            return nullptr;
        int32_t bpp = format == 0 ? 4 : 2;
        // The block must hold its pixels, and a plain texture is at most 4096.
        if (w < 1 || h < 1 || w > 4096 || h > 4096 || static_cast<uint64_t>(w) * h * bpp > size - 16)
            return nullptr;
        size_t count = static_cast<size_t>(w) * h;
        // Works on its own copy, since the channels are reordered in place and the caller's data
        // must stay as it is.
        std::vector<uint8_t> pixels(bytes + 16, bytes + 16 + count * bpp);
        if (format == 0)
        {
            for (size_t i = 0; i < count; ++i)
                std::swap(pixels[i * 4], pixels[i * 4 + 2]);
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
            {
                uint16_t v = static_cast<uint16_t>(pixels[i * 2] | (pixels[i * 2 + 1] << 8));
                // Reverses the order of the four 4-bit channels, so 0x1234 becomes 0x4321.
                uint16_t r = static_cast<uint16_t>(((v & 0xF) << 12) | ((v & 0xF0) << 4) | ((v >> 4) & 0xF0) |
                                                   (v >> 12));
                pixels[i * 2] = static_cast<uint8_t>(r & 0xFF);
                pixels[i * 2 + 1] = static_cast<uint8_t>(r >> 8);
            }
        }
        int32_t k = format == 0 ? TEXKIND_A8R8G8B8 : TEXKIND_A4R4G4B4;
        if (info)
            *info = SImageInfo{static_cast<int32_t>(w), static_cast<int32_t>(h), format == 0 ? 32 : 16, 0, k, -1, k};
        STexture* t = GR_Texture_Create(static_cast<int32_t>(w), static_cast<int32_t>(h), 0, 0, k);
        if (t)
            GR_Texture_Upload(t, 0, static_cast<int32_t>(w), static_cast<int32_t>(h), pixels.data());
        return t;
    }
    SDDSImage dds;
    if (ReadDDS(bytes, size, &dds))
        return LoadDDS(dds, info, kind);
    // An image file: decoded at its own size (no resampling), one level.
    int32_t w = 0, h = 0;
    uint32_t* pixels = bytes ? DecodePNG(bytes, size, &w, &h) : nullptr;
    ITexture* texture = nullptr;
    uint32_t pool = g_DeviceState.resourcePool;
    // Decoded pixels have no block encoder behind them: they stay 32-bit.
    if (IsBlockKind(kind))
        kind = TEXKIND_A8R8G8B8;
    if (pixels && g_DeviceState.device &&
        g_DeviceState.device->CreateTexture(w, h, 1, 0, GR_Texture_Format(kind), pool, &texture) == OK)
    {
        SLockedRect lr;
        if (texture->LockRect(0, &lr, nullptr, 0) == OK)
        {
            for (int32_t row = 0; row < h; ++row)
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(row) * lr.Pitch,
                            pixels + static_cast<size_t>(row) * w, static_cast<size_t>(w) * 4);
            texture->UnlockRect(0);
        }
    }
    if (info && pixels)
        *info = SImageInfo{w, h, 32, 1, kind, 3, 3};
    if (pixels)
        MEM_FREE(pixels);
    // With no decoded picture w and h are 0, which the record stores as 1 x 1. This record has no
    // pixel copy, so a later GR_Texture_Upload builds a temporary one.
    auto* t = new STexture(texture, w, h, 1, kind);
    if (texture)
    {
        t->surface = texture->GetSurfaceLevel(0);
        SetPoolFlags(t, pool);
    }
    return t;
}

// Clears the pointers after releasing, so a second call does nothing. t must not be null.
void GR_Texture_ReleaseDeviceObjects(STexture* t)
{
    if (t->surface)
        t->surface->Release();
    if (t->depth)
        t->depth->Release();
    if (t->texture)
        t->texture->Release();
    t->surface = t->depth = nullptr;
    t->texture = nullptr;
}

void GR_Texture_Free(STexture* t)
{
    if (!t)
        return;
    // The listener hears first, while the record and its device objects are still whole.
    if (g_DeviceTextures.listener)
        g_DeviceTextures.listener->released(t);
    // A later texture could be given the same address; forgetting the old one ensures that its
    // first bind still counts as a swap.
    if (t->texture == g_DeviceTextures.lastBound)
        g_DeviceTextures.lastBound = nullptr;
    GR_Texture_ReleaseDeviceObjects(t);
    if (t->pixelBlock)
        MEM_FREE(t->pixelBlock);
    t->pixelBlock = nullptr;
    t->pixels = nullptr;
    delete t;
}

// Copies the drawing surface into the texture's level 0 so that shaders and stages can sample it.
// The dirty flag is cleared even when there is nothing to copy.
void GR_Texture_Resolve(STexture* t)
{
    if (!t)
        return;
    t->flags &= ~TEXFLAG_DIRTY_TARGET;
    if (!g_DeviceState.device || !t->texture || !t->surface)
        return;
    ISurface* level0 = t->texture->GetSurfaceLevel(0);
    // For a plain texture the surface is level 0 itself, and there is nothing to copy.
    if (level0 && level0 != t->surface)
        g_DeviceState.device->StretchRect(t->surface, nullptr, level0, nullptr, TEXF_LINEAR);
    if (level0)
        level0->Release();
}

void GR_Texture_Set(int32_t stage, STexture* t)
{
    if (stage < 0 || stage > 8 || !g_DeviceState.device)
        return;
    if (!t)
    {
        g_DeviceState.device->SetTexture(static_cast<uint32_t>(stage), nullptr);
        return;
    }
    // Has to happen before the bind, or the stage would sample the picture from before the latest
    // drawing.
    if (t->flags & TEXFLAG_DIRTY_TARGET)
        GR_Texture_Resolve(t);
    g_DeviceState.device->SetTexture(static_cast<uint32_t>(stage), t->texture);
    // The last texture is remembered across all stages together, and unbinding does not reset it:
    // binding A, null, then A again counts one swap.
    if (t->texture && t->texture != g_DeviceTextures.lastBound)
    {
        ++g_DeviceTextures.swapCount;
        g_DeviceTextures.lastBound = t->texture;
    }
}

void GR_Texture_SetBlending(bool modulate)
{
    if (!g_DeviceState.device)
        return;
    // Modulate multiplies the texture by the vertex colour and alpha. Otherwise the first
    // argument, the texture, is taken alone and the second is ignored.
    uint32_t op = modulate ? TOP_MODULATE : TOP_SELECTARG1;
    g_DeviceState.device->SetTextureStageState(0, TSS_COLOROP, op);
    g_DeviceState.device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    g_DeviceState.device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    g_DeviceState.device->SetTextureStageState(0, TSS_ALPHAOP, op);
    g_DeviceState.device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    g_DeviceState.device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
}

uint32_t* GR_Texture_ReadPixels(STexture* t, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!t || width <= 0 || height <= 0 || !g_DeviceState.device || !t->surface)
        return nullptr;
    x = std::max(x, 0);
    y = std::max(y, 0);
    int32_t sw = static_cast<int32_t>(t->surface->Width()), sh = static_cast<int32_t>(t->surface->Height());
    int32_t right = std::min(x + width, sw), bottom = std::min(y + height, sh);
    if (x >= sw || y >= sh || right <= x || bottom <= y)
        return nullptr;
    // Queued drawing must reach the surface before it is read back.
    BeforeDeviceAccess();
    // Sized for the full request even when the rectangle is cut at the edge, so the caller can
    // index rows by its own width; the uncovered part stays 0. The caller frees it with MEM_FREE.
    auto* block = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(width) * height * 4));
    SRect r{x, y, right, bottom};
    if (g_DeviceState.device->ReadSurface(t->surface, r, block, width * 4) != OK)
    {
        MEM_FREE(block);
        return nullptr;
    }
    return block;
}

void GR_Texture_Copy(STexture* destination, int32_t x, int32_t y, STexture* source, int32_t sourceX, int32_t sourceY,
                     int32_t width, int32_t height)
{
    if (!destination || !source || !destination->surface || !source->surface || !g_DeviceState.device)
        return;
    sourceX = std::max(sourceX, 0);
    sourceY = std::max(sourceY, 0);
    if (width <= 0 || height <= 0)
        return;
    int32_t dw = static_cast<int32_t>(destination->surface->Width()),
            dh = static_cast<int32_t>(destination->surface->Height());
    int32_t sw = static_cast<int32_t>(source->surface->Width()), sh = static_cast<int32_t>(source->surface->Height());
    // Takes the tightest limit: copying 100 columns to x = 200 on a surface 256 wide leaves 56,
    // fewer if the source ends sooner.
    width = std::min({width, dw - x, sw - sourceX});
    height = std::min({height, dh - y, sh - sourceY});
    // A destination left of or above the surface is refused, as the device refuses it.
    if (width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    BeforeDeviceAccess();
    SRect from{sourceX, sourceY, sourceX + width, sourceY + height};
    SRect to{x, y, x + width, y + height};
    if (g_DeviceState.device->StretchRect(source->surface, &from, destination->surface, &to, TEXF_LINEAR) == OK)
        destination->flags |= TEXFLAG_DIRTY_TARGET;
}

// Only the pointer is kept, so the table and the images behind it must stay in memory while they
// can be loaded.
void Texture_SetBuiltInTable(const SBuiltInImage* table)
{
    g_DeviceTextures.builtInTable = reinterpret_cast<const uint8_t*>(table);
}

STexture* Texture_LoadBuiltIn(int32_t index)
{
    if (!g_DeviceTextures.builtInTable || index < 0 || static_cast<uint32_t>(index) >= ReadU32(g_DeviceTextures.builtInTable))
        return nullptr;
    // Entries are 8 bytes each after the 4-byte count, so index 2 starts at byte 20, with its size
    // there and its offset at 24. Offsets count from the start of the table.
    const uint8_t* entry = g_DeviceTextures.builtInTable + 4 + static_cast<size_t>(index) * 8;
    SImageInfo info;
    return GR_Texture_LoadImage(g_DeviceTextures.builtInTable + ReadU32(entry + 4), ReadU32(entry), &info, 0);
}

// The device gets back the targets it had before the first push.
void SRenderTargetStack::Reset()
{
    GR_RenderTarget_PopAll();
    // Popping stops at once when there is no device, so the count is cleared here as well.
    count = 0;
}

int32_t GR_Texture_SwapCount()
{
    return g_DeviceTextures.swapCount;
}

void GR_Texture_ResetSwapCount()
{
    g_DeviceTextures.swapCount = 0;
}

// Keeps the pointer, so the listener must outlive its use; null turns the notices off. Both of its
// functions are called without a check and must be set.
void GR_Texture_SetListener(const STextureListener* listener)
{
    g_DeviceTextures.listener = listener;
}

int32_t GR_RenderTarget_Depth()
{
    return g_RenderTargets.count;
}

// Saves the current targets without changing them. With no device it returns true but saves
// nothing, so the matching pop returns false.
bool GR_RenderTarget_Push()
{
    if (!g_DeviceState.device)
        return true;
    // A ninth level has nowhere to go; it is refused rather than written past the stack.
    if (g_RenderTargets.count >= RENDER_TARGET_STACK_SIZE)
    {
        DebugConsole->Output("Render target stack is full\n");
        return false;
    }
    SRenderTargetLevel& level = g_RenderTargets.levels[g_RenderTargets.count];
    for (int32_t i = 0; i < 4; ++i)
    {
        level.targets[i] = nullptr;
        // The device hands out a reference with each target, and the level holds it until the pop.
        if (i < g_DeviceState.renderTargetSlots && g_DeviceState.device->GetRenderTarget(i, &level.targets[i]) != OK)
            level.targets[i] = nullptr;
    }
    if (g_DeviceState.device->GetDepthStencilSurface(&level.depth) != OK)
        level.depth = nullptr;
    ++g_RenderTargets.count;
    return true;
}

bool GR_RenderTarget_Pop()
{
    if (!g_DeviceState.device || g_RenderTargets.count <= 0)
        return false;
    // Queued drawing belongs to the targets still bound, so it must go out before they are
    // replaced.
    BeforeDeviceAccess();
    --g_RenderTargets.count;
    SRenderTargetLevel& level = g_RenderTargets.levels[g_RenderTargets.count];
    // Every saved reference is released even when a bind fails.
    bool ok = true;
    for (int32_t i = 0; i < 4; ++i)
    {
        // After the first failed bind the remaining slots are not bound, but the loop goes on to
        // release them.
        if (ok && i < g_DeviceState.renderTargetSlots &&
            g_DeviceState.device->SetRenderTarget(i, level.targets[i]) != OK)
            ok = false;
        if (level.targets[i])
            level.targets[i]->Release();
        level.targets[i] = nullptr;
    }
    if (ok && g_DeviceState.device->SetDepthStencilSurface(level.depth) != OK)
        ok = false;
    if (level.depth)
        level.depth->Release();
    level.depth = nullptr;
    return ok;
}

void GR_RenderTarget_PopAll()
{
    if (!g_DeviceState.device)
        return;
    // Each pop lowers the count even when a bind fails, so the loop ends.
    while (g_RenderTargets.count > 0)
        GR_RenderTarget_Pop();
}

bool GR_RenderTarget_Set(int32_t slot, STexture* t)
{
    if (!g_DeviceState.device)
        return false;
    BeforeDeviceAccess();
    if (slot < 0 || slot >= g_DeviceState.renderTargetSlots || !t)
        return false;
    int32_t hr = g_DeviceState.device->SetRenderTarget(slot, t->surface);
    // The depth surface follows slot 0 alone; setting another slot leaves it as it is.
    if (slot == 0)
        hr = g_DeviceState.device->SetDepthStencilSurface(t->depth);
    // Marked on binding rather than on drawing, so any later use as a texture resolves it first.
    t->flags |= TEXFLAG_DIRTY_TARGET;
    return hr == OK;
}
