// CBackground: loading, making and drawing one background.
#include <algorithm>
#include <cstring>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Background/Background.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// The drawing calls below take radians, while the public methods take degrees: 90 becomes about
// 1.5708.
float Radians(float degrees)
{
    return degrees * 3.1415927f / 180.0f;
}
}  // namespace

CBackground::~CBackground()
{
    Reset();
}

// Returns the object to its freshly built state. The load and create methods start from here, so
// no entry, bitmap or flag of the previous image survives. The entry is only forgotten, because
// the game data owns it.
void CBackground::Reset()
{
    FreeTexture();
    delete m_Bitmap;
    m_Bitmap = nullptr;
    m_Entry = nullptr;
    m_Width = m_Height = 0;
    m_Transparent = m_Smooth = m_Preload = false;
}

// Takes its size from ow and oh of the entry, or 0 by 0 without one. No bitmap is set, so
// InitTexture makes no texture for such a background and drawing goes through the entry.
bool CBackground::LoadFromChunk(const SBackgroundChunkRecord& r)
{
    Reset();
    m_Entry = r.entry;
    m_Width = r.entry ? r.entry->ow : 0;
    m_Height = r.entry ? r.entry->oh : 0;
    m_Transparent = r.transparent;
    m_Smooth = r.smooth;
    m_Preload = r.preload;
    return true;
}

void CBackground::FreeTexture()
{
    if (m_Texture >= 0)
        Texture_Free(m_Texture);
    // Setting -1 makes repeated calls harmless.
    m_Texture = -1;
}

// Rebuilds the texture from m_Bitmap and must be called after each change to the pixels. The old
// texture goes first, so a background without a valid bitmap ends with id -1.
void CBackground::InitTexture()
{
    FreeTexture();
    if (!m_Bitmap || !m_Bitmap->IsValid())
        return;
    m_Texture = Texture_CreateFromBitmap(m_Bitmap);
    if (m_Preload)
        Texture_Preload(m_Texture);
}

// Callers look at the returned entry first. With an entry, *id is -1; without one, the result is
// null and *id holds the texture id, which is itself -1 when no texture exists. A null id is
// accepted.
STexturePageEntry* CBackground::GetTexture(int32_t* id) const
{
    if (id)
        *id = m_Entry ? -1 : m_Texture;
    return m_Entry;
}

void CBackground::Assign(const CBackground* s)
{
    // Without the test for this, Reset would wipe the source before it was copied.
    if (!s || s == this)
        return;
    Reset();
    m_Width = s->m_Width;
    m_Height = s->m_Height;
    m_Transparent = s->m_Transparent;
    m_Smooth = s->m_Smooth;
    m_Preload = s->m_Preload;
    // The entry is shared, but the bitmap is copied and a separate texture made, because each
    // background frees its own.
    m_Entry = s->m_Entry;
    if (s->m_Bitmap)
        m_Bitmap = CBitmap32::CBitmap32_Copy(s->m_Bitmap);
    InitTexture();
}

// Turns a background that draws from a texture page into one with pixels of its own, by reading
// the entry's rectangle (x, y, w, h) back from the page texture.
bool CBackground::CopyFromTexturePage()
{
    if (m_Bitmap || !m_Entry)
        return false;
    const STexturePageEntry* e = m_Entry;
    STextureInfo* page = Texture_Info(static_cast<int32_t>(e->tp));
    uint32_t* px = page && page->texture ? GR_Texture_ReadPixels(page->texture, e->x, e->y, e->w, e->h) : nullptr;
    if (!px)
        return false;
    TBitmap image;
    TBitmap_SetPixels32(&image, px, e->w, e->h);
    MEM_FREE(px);
    m_Bitmap = CBitmap32::CBitmap32_FromTBitmapAlpha(&image, false, false);
    // From here on the drawing methods use m_Texture, so InitTexture has to follow.
    m_Entry = nullptr;
    InitTexture();
    return true;
}

// The common end of the decoding loaders. The flags are stored even when image is null; the
// background is then empty but still carries them. The image stays with the caller.
void CBackground::CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    Reset();
    m_Transparent = transparent;
    m_Smooth = smooth;
    m_Preload = preload;
    if (!image)
        return;
    m_Width = image->GetWidth();
    m_Height = image->GetHeight();
    // An image with an edge above the limit is replaced by a plain blue one, cut to the limit, so
    // the background still exists and can be drawn.
    if (m_Width > IMAGE_MAX_EDGE || m_Height > IMAGE_MAX_EDGE)
    {
        DebugConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                             IMAGE_MAX_EDGE);
        m_Width = std::min(m_Width, IMAGE_MAX_EDGE);
        m_Height = std::min(m_Height, IMAGE_MAX_EDGE);
        CBitmap32* blue = CBitmap32::CBitmap32_Filled(m_Width, m_Height, 0xFF0000);  // 0xBBGGRR
        m_Bitmap = blue;
        InitTexture();
        return;
    }
    // keepAlpha wins over the two other choices: the conversion then gets false for both, although
    // m_Transparent and m_Smooth keep what was asked for. With keepAlpha false, transparent and
    // smooth are passed on as given.
    m_Bitmap = CBitmap32::CBitmap32_FromTBitmapChoice(image, keepAlpha ? false : transparent,
                                                      keepAlpha ? false : smooth, keepAlpha);
    InitTexture();
}

// The transparent and smooth flags stay false from Reset; only preload can be chosen.
void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload)
{
    Reset();
    m_Width = width;
    m_Height = height;
    m_Preload = preload;
    m_Bitmap = CBitmap32::CBitmap32_Filled(std::min(width, IMAGE_MAX_EDGE), std::min(height, IMAGE_MAX_EDGE), colour);
    InitTexture();
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t c1, uint32_t c2, int32_t kind, bool preload)
{
    Reset();
    m_Width = width;
    m_Height = height;
    m_Preload = preload;
    m_Bitmap = CBitmap32::CBitmap32_Gradient(std::min(width, IMAGE_MAX_EDGE), std::min(height, IMAGE_MAX_EDGE), c1, c2,
                                             kind);
    InitTexture();
}

void CBackground::SetAlphaFromBackground(const CBackground* source)
{
    // Both sides need pixels in memory. A background that still draws from a texture page has none
    // until Background_Duplicate or CopyFromTexturePage has given it a bitmap.
    if (!m_Bitmap || !source || !source->m_Bitmap)
    {
        DebugConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_Bitmap->SetAlphaFrom(source->m_Bitmap);
    // The change was made in the bitmap only, so the texture has to be made again.
    InitTexture();
}

// Returns false only when no loader could be made. An oversized image still gives true, because
// CreateFromBitmap puts the blue one in its place. The pixels stay with the caller, who frees them
// afterwards.
bool CBackground::LoadFromPixels(const void* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                                 bool preload, bool keepAlpha)
{
    BitmapLoader* loader = BitmapLoader_Create(pixels, width, height);
    if (!loader)
        return false;
    TBitmap* image = loader->Create(0);
    CreateFromBitmap(image, transparent, smooth, preload, keepAlpha);
    delete image;
    delete loader;
    return true;
}

bool CBackground::LoadPNG(const void* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    int32_t w = 0, h = 0;
    uint8_t* px = PNG_Decode(data, size, &w, &h, false);
    bool ok = px && LoadFromPixels(px, w, h, transparent, smooth, preload, keepAlpha);
    // Called on success and failure alike, and only after the pixels have been used. Here px is
    // released through PNG_Free, not through MEM_FREE as in the two loaders below.
    PNG_Free();
    return ok;
}

bool CBackground::LoadJPEG(const void* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    int32_t w = 0, h = 0;
    uint8_t* px = JPEG_Decode(data, size, &w, &h);
    bool ok = px && LoadFromPixels(px, w, h, transparent, smooth, preload, keepAlpha);
    // The decoded pixels belong to this method, so they are freed whether or not LoadFromPixels
    // succeeded.
    if (px)
        MEM_FREE(px);
    return ok;
}

bool CBackground::LoadGIF(const void* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    int32_t w = 0, h = 0;
    uint8_t* px = GIF_Decode(data, size, &w, &h);
    bool ok = px && LoadFromPixels(px, w, h, transparent, smooth, preload, keepAlpha);
    if (px)
        MEM_FREE(px);
    return ok;
}

// Decodes PNG data only; the choice between formats exists just for downloads, in
// Background_LoadDownloaded.
bool CBackground::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    FreeTexture();
    int32_t size = 0;
    // A file in the save area hides one of the same name in the bundle.
    void* data = LoadSave_SaveFileExists(path) ? LoadSave_ReadSaveFile(path, &size) : LoadSave_ReadBundleFile(path, &size);
    if (!data)
        return false;
    bool ok = LoadPNG(data, static_cast<size_t>(size), transparent, smooth, preload, keepAlpha);
    MEM_FREE(data);
    return ok;
}

// ---- drawing (failures are silent) ----

void CBackground::Draw(float x, float y)
{
    if (m_Entry)
        TPE_Draw(m_Entry, x, y);
    else
        Texture_Draw(m_Texture, x, y);
}

// Position, scale, colour and alpha go on unchanged; only the angle is converted. The two zeros
// put the origin at the image's top left corner.
void CBackground::DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour, double alpha)
{
    float a = Radians(angle);
    if (m_Entry)
        TPE_DrawExt(m_Entry, 0, 0, x, y, xs, ys, a, colour, alpha);
    else
        Texture_DrawExt(m_Texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, double alpha)
{
    // Guards the divisions below against a size of 0, as in an empty background. Zero or negative
    // target sizes draw nothing, so this method cannot mirror an image.
    if (w <= 0 || h <= 0 || m_Width <= 0 || m_Height <= 0)
        return;
    // Turns the wanted size into a scale: a background 64 wide drawn at w = 160 gets an x scale of
    // 2.5.
    DrawExt(x, y, w / static_cast<float>(m_Width), h / static_cast<float>(m_Height), 0, colour, alpha);
}

// Draws the w by h rectangle at (left, top) of the image, always unrotated; DrawGeneral is the
// variant that takes an angle and four colours.
void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, double alpha)
{
    if (m_Entry)
        TPE_DrawPart(m_Entry, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
    else
        Texture_DrawPart(m_Texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
{
    float a = Radians(angle);
    if (m_Entry)
        TPE_DrawGeneral(m_Entry, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
    else
        Texture_DrawGeneral(m_Texture, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

// htiled and vtiled switch the repeat for each axis separately, and vx, vy, vw and vh hand on the
// view to be covered.
void CBackground::DrawTiled(float x, float y, float xs, float ys, bool htiled, bool vtiled, float vx, float vy,
                            float vw, float vh, uint32_t colour, double alpha)
{
    if (m_Entry)
        TPE_DrawTiled(m_Entry, 0, 0, x, y, xs, ys, htiled, vtiled, vx, vy, vw, vh, colour, alpha);
    else
        Texture_DrawTiled(m_Texture, 0, 0, x, y, xs, ys, htiled, vtiled, vx, vy, vw, vh, colour, alpha);
}
