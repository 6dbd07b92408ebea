// Sprites made and changed at run time: from files, decoded images, other
// sprites and texture pages.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

// Gives a sprite frames of its own and derives everything else from them. The decoders all end in
// LoadFromPixels, which has LoadStrip cut the picture into m_Bitmaps, sets the remaining fields
// and calls Rebuild for textures, page entries, box and masks. AddFrameFromBitmap and Merge append
// to m_Bitmaps and finish with the same Rebuild. Assign copies another sprite but shares page
// entries that belong to the game data, and CopyFromTexturePages turns such frames into bitmaps.
// The fields have to be set before Rebuild, because box and masks are computed from them.
std::string Sprite_LookUpFile(const char* path)
{
    if (!path || !*path)
        return {};
    if (LoadSave_SaveFileExists(path))
        return LoadSave_MapWritePath(path);
    if (LoadSave_BundleFileExists(path))
        return LoadSave_MapReadPath(path);
    return {};
}

namespace
{
// Tries the two places in the same order as Sprite_LookUpFile, so the file that was found is also
// the file that is read. The caller releases the buffer with MEM_FREE.
void* ReadScriptFile(const char* path, int32_t* size)
{
    if (LoadSave_SaveFileExists(path))
        return LoadSave_ReadSaveFile(path, size);
    return LoadSave_ReadBundleFile(path, size);
}

CBitmap32* Convert(IBitmap* image, bool transparent, bool smooth, bool keepAlpha)
{
    // keepAlpha wins over the other two flags: with it set, transparent and smooth are passed as
    // false whatever the caller asked for. The caller owns the returned bitmap.
    return CBitmap32::CBitmap32_FromTBitmapChoice(image, keepAlpha ? false : transparent,
                                                  keepAlpha ? false : smooth, keepAlpha);
}
}  // namespace

// Needs frame count, size, origin, box mode and the precise and transparent flags in place.
// CreateMask makes nothing while the sprite draws from game pages, so callers that add frames drop
// the old entries first.
void CSprite::Rebuild()
{
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

bool CSprite::LoadFromFile(const char* path, const SSpriteLoadOptions& options)
{
    int32_t size = 0;
    void* data = ReadScriptFile(path, &size);
    if (!data)
        return false;
    bool ok = LoadPNG(data, static_cast<size_t>(size), options);
    MEM_FREE(data);
    return ok;
}

bool CSprite::LoadPNG(const void* data, size_t size, const SSpriteLoadOptions& options)
{
    int32_t w = 0, h = 0;
    uint8_t* px = PNG_Decode(data, size, &w, &h, false);
    // The pixels have to be used up before PNG_Free, which runs on failure too. The JPEG and GIF
    // decoders instead hand over a buffer that is released with MEM_FREE.
    bool ok = px && LoadFromPixels(px, w, h, options);
    PNG_Free();
    return ok;
}

bool CSprite::LoadJPEG(const void* data, size_t size, const SSpriteLoadOptions& options)
{
    int32_t w = 0, h = 0;
    uint8_t* px = JPEG_Decode(data, size, &w, &h);
    bool ok = px && LoadFromPixels(px, w, h, options);
    if (px)
        MEM_FREE(px);
    return ok;
}

bool CSprite::LoadGIF(const void* data, size_t size, const SSpriteLoadOptions& options)
{
    int32_t w = 0, h = 0;
    uint8_t* px = GIF_Decode(data, size, &w, &h);
    bool ok = px && LoadFromPixels(px, w, h, options);
    if (px)
        MEM_FREE(px);
    return ok;
}

bool CSprite::LoadFromPixels(const void* pixels, int32_t width, int32_t height, const SSpriteLoadOptions& options)
{
    // Frames are textures of their own: an edge above the largest texture is refused.
    int32_t frames = std::max(options.frames, 1);
    // The width limit applies to one frame, not to the strip: 4096 pixels in 8 frames count as
    // 512. The test comes before LoadStrip, so a refused picture leaves the sprite as it was.
    if (width / frames > IMAGE_MAX_EDGE || height > IMAGE_MAX_EDGE)
    {
        DebugConsole->Output("Error creating sprite: frame width or height exceeds maximum texture size of %d\n",
                             IMAGE_MAX_EDGE);
        return false;
    }
    BitmapLoader* loader = BitmapLoader_Create(pixels, width, height);
    if (!loader)
        return false;
    bool ok = LoadStrip(loader, options.transparent, options.smooth, options.frames, options.keepAlpha);
    delete loader;
    if (!ok)
        return false;
    // These fields are set after LoadStrip because that calls Clear, and before Rebuild because
    // that reads them.
    m_XOrigin = options.xOrigin;
    m_YOrigin = options.yOrigin;
    m_BBoxMode = 0;
    m_Preload = true;
    m_Precise = options.precise;
    Rebuild();
    return true;
}

bool CSprite::LoadStrip(BitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha)
{
    DebugConsole->Output("calling pLoader->Create\n");
    TBitmap* image = loader->Create(0);
    DebugConsole->Output("calling Clear()\n");
    Clear();
    m_FrameCount = std::max(frames, 1);
    m_Transparent = transparent;
    m_Smooth = smooth;
    if (!image)
    {
        DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        m_FrameCount = 0;
        return false;
    }
    DebugConsole->Output("About to get widths and heights\n");
    // Integer division drops the columns left over: 100 pixels in 3 frames give frames of 33, and
    // the last column belongs to none.
    m_Width = image->GetWidth() / m_FrameCount;
    m_Height = image->GetHeight();
    DebugConsole->Output("TBitmap has w=%d, h=%d\n", image->GetWidth(), image->GetHeight());
    // More frames than pixel columns give width 0, for example 3 / 4. The sprite is left without
    // frames and with its default width of 1.
    if (m_Width <= 0)
    {
        delete image;
        m_FrameCount = 0;
        m_Width = 1;
        return false;
    }
    CBitmap32* whole = Convert(image, transparent, smooth, keepAlpha);
    delete image;
    // Frame i starts at i * m_Width, so with frames of 33 the third one begins at column 66. The
    // parts belong to m_Bitmaps, and the whole strip can go afterwards.
    for (int32_t i = 0; i < m_FrameCount; ++i)
        m_Bitmaps.push_back(CBitmap32::CBitmap32_Part(whole, i * m_Width, 0, m_Width, m_Height));
    delete whole;
    return true;
}

void CSprite::CreateFromBitmap(IBitmap* image, bool precise, bool transparent, bool smooth, bool preload,
                               int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    // Clearing comes before the image is checked, so a null or empty image leaves an empty sprite.
    // The steps at the end are those of Rebuild with console lines between them.
    Clear();
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    m_FrameCount = 1;
    m_Width = image->GetWidth();
    m_Height = image->GetHeight();
    m_Precise = precise;
    m_Transparent = transparent;
    m_Smooth = smooth;
    m_Preload = preload;
    m_XOrigin = xOrigin;
    m_YOrigin = yOrigin;
    m_BBoxMode = 0;
    m_Bitmaps.push_back(Convert(image, transparent, smooth, keepAlpha));
    DebugConsole->Output("Init Texture\n");
    InitTexture();
    DebugConsole->Output("Init local TPE\n");
    InitLocalTPE();
    DebugConsole->Output("Compute Bounding Box\n");
    ComputeBoundingBox();
    DebugConsole->Output("Create Mask\n");
    CreateMask();
}

void CSprite::AddFrameFromBitmap(IBitmap* image, bool transparent, bool smooth, bool keepAlpha)
{
    if (DrawsFromPages() || !image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    // The first frame decides the sprite's size; later ones are resized to it, since all frames
    // share one width and height.
    if (m_FrameCount == 0)
    {
        m_Width = image->GetWidth();
        m_Height = image->GetHeight();
    }
    CBitmap32* b = Convert(image, transparent, smooth, keepAlpha);
    b->Resize(m_Width, m_Height);
    m_Bitmaps.push_back(b);
    m_FrameCount = static_cast<int32_t>(m_Bitmaps.size());
    // The entry list holds one entry per frame and is too short once a frame is added, so it is
    // dropped before Rebuild makes it anew.
    FreeEntries();
    Rebuild();
}

bool CSprite::Merge(const CSprite* source)
{
    if (!source)
        return false;
    if (m_FrameCount == 0)
    {
        m_Width = source->m_Width;
        m_Height = source->m_Height;
    }
    // Merging works on bitmaps, which a sprite drawn from game pages lacks. Sprite_Duplicate
    // produces them through CopyFromTexturePages, hence the wording of both errors.
    if (m_Bitmaps.empty())
    {
        Code_Error_ShowRuntime("sprite_merge() requires the destination sprite to have been duplicated", false);
        return false;
    }
    if (source->m_Bitmaps.empty())
    {
        Code_Error_ShowRuntime("sprite_merge() requires the source sprite to have been duplicated", false);
        return false;
    }
    for (const CBitmap32* b : source->m_Bitmaps)
    {
        // Each frame is copied before it is resized, so the source keeps its own size and pixels.
        CBitmap32* copy = CBitmap32::CBitmap32_Copy(b);
        copy->Resize(m_Width, m_Height);
        m_Bitmaps.push_back(copy);
    }
    m_FrameCount += source->m_FrameCount;
    FreeEntries();
    Rebuild();
    return true;
}

void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    if (!source || source->m_FrameCount <= 0 || source->m_Bitmaps.empty() || DrawsFromPages() ||
        source->DrawsFromPages())
        return;
    int32_t n = static_cast<int32_t>(source->m_Bitmaps.size());
    // Source frames repeat when there are fewer of them: with 2 in the source and 5 here, the
    // frames take alpha from 0, 1, 0, 1, 0.
    for (size_t i = 0; i < m_Bitmaps.size(); ++i)
        m_Bitmaps[i]->SetAlphaFrom(source->m_Bitmaps[i % static_cast<size_t>(n)]);
    InitTexture();
    InitLocalTPE();
}

void CSprite::Assign(const CSprite* source)
{
    // Assigning a sprite to itself has to stop here, because Clear would wipe the source before it
    // is copied. Name and index are not copied; SetSlot supplies them.
    if (!source || source == this)
        return;
    Clear();
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_BBoxLeft = source->m_BBoxLeft;
    m_BBoxTop = source->m_BBoxTop;
    m_BBoxRight = source->m_BBoxRight;
    m_BBoxBottom = source->m_BBoxBottom;
    m_Transparent = source->m_Transparent;
    m_Smooth = source->m_Smooth;
    m_Preload = source->m_Preload;
    m_BBoxMode = source->m_BBoxMode;
    m_Precise = source->m_Precise;
    m_XOrigin = source->m_XOrigin;
    m_YOrigin = source->m_YOrigin;
    m_FrameCount = source->m_FrameCount;
    m_BoundingRadius = source->m_BoundingRadius;
    bool shared = source->DrawsFromPages();
    if (shared)
    {
        // The entries stay the game data's; this sprite keeps its own list.
        m_Entries = new STexturePageEntry*[static_cast<size_t>(source->m_EntryCount) + 1]();
        std::copy(source->m_Entries, source->m_Entries + source->m_EntryCount, m_Entries);
        m_EntryCount = source->m_EntryCount;
    }
    for (const CBitmap32* b : source->m_Bitmaps)
        m_Bitmaps.push_back(CBitmap32::CBitmap32_Copy(b));
    InitTexture();
    if (!shared)
        InitLocalTPE();
    // Masks are built again from the copied bitmaps rather than copied, while box and radius were
    // taken over as they stood.
    CreateMask();
}

// Appends to m_Bitmaps, so that list should be empty on entry, as Sprite_Duplicate checks. The
// entries stay in place; the caller frees them after success.
bool CSprite::CopyFromTexturePages()
{
    if (!m_Entries)
        return false;
    for (int32_t i = 0; i < m_FrameCount; ++i)
    {
        const STexturePageEntry* e = m_Entries[i];
        STextureInfo* page = e ? Texture_Info(static_cast<int32_t>(e->tp)) : nullptr;
        uint32_t* px = page && page->texture ? GR_Texture_ReadPixels(page->texture, e->x, e->y, e->w, e->h) : nullptr;
        if (!px)
            return false;
        CBitmap32* b = CBitmap32::CBitmap32_Filled(std::max<int32_t>(e->ow, 1), std::max<int32_t>(e->oh, 1), 0);
        uint32_t* dst = b->Pixels();
        std::fill(dst, dst + static_cast<size_t>(b->GetWidth()) * b->GetHeight(), 0u);
        for (int32_t y = 0; y < e->h; ++y)
            for (int32_t x = 0; x < e->w; ++x)
            {
                // An entry holds just a part of the frame, placed at (xo, yo) within ow by oh. A
                // 20 by 10 part at offset (6, 4) fills columns 6 to 25 and rows 4 to 13; the rest
                // stays zero, and pixels beyond the frame are dropped.
                int32_t tx = e->xo + x, ty = e->yo + y;
                if (tx >= 0 && ty >= 0 && tx < b->GetWidth() && ty < b->GetHeight())
                    dst[static_cast<size_t>(ty) * b->GetWidth() + tx] = px[static_cast<size_t>(y) * e->w + x];
            }
        MEM_FREE(px);
        m_Bitmaps.push_back(b);
    }
    return true;
}
