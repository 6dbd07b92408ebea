// CSprite: frames, textures, page entries and drawing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
constexpr float kPi = 3.1415927f;

// Sprite angles arrive in degrees and the texture drawing calls are given radians: 90 becomes
// about 1.5708.
float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Culling applies only to the screen outside 3D and surface drawing.
bool CullingOn()
{
    return !Surface_SkipsSpriteCulling() && !D3D_GetEnabled() && GR_RenderTarget_Depth() == 0;
}
}  // namespace

namespace
{
struct SViewRectState
{
    // While false, GR_ViewRect falls back to the device's view.
    bool stored = false;
    SCullRect rect{0, 0, 0, 0};
};
TLayerState<SViewRectState> g_ViewRect(EStateLayer::Graphics, "sprite view rectangle");
}  // namespace

void GR_SetViewRect(const SCullRect& rect)
{
    g_ViewRect.stored = true;
    g_ViewRect.rect = rect;
}

// The rectangle sprites are culled against: the stored one if GR_SetViewRect has run, else the
// device's view turned from position and size into edges. A view at x 100 and 640 wide gives left
// 100, right 740.
SCullRect GR_ViewRect()
{
    if (g_ViewRect.stored)
        return g_ViewRect.rect;
    int32_t l = static_cast<int32_t>(g_DeviceState.viewX), t = static_cast<int32_t>(g_DeviceState.viewY);
    return {l, t, l + static_cast<int32_t>(g_DeviceState.viewW), t + static_cast<int32_t>(g_DeviceState.viewH)};
}

CSprite::CSprite()
{
    Clear();
}

CSprite::~CSprite()
{
    Clear();
}

// The list itself is always this sprite's to delete, but the entries only when InitLocalTPE made
// them; those from LoadFromChunk belong to the game data.
void CSprite::FreeEntries()
{
    if (m_OwnsEntries && m_Entries)
    {
        for (int32_t i = 0; i < m_EntryCount; ++i)
            delete m_Entries[i];
    }
    delete[] m_Entries;
    m_Entries = nullptr;
    m_EntryCount = 0;
    m_OwnsEntries = false;
}

// Frees everything and restores the defaults; used by the constructor, the destructor and
// LoadFromChunk. Members are released before their lists are emptied, as the texture ids would
// otherwise be lost.
void CSprite::Clear()
{
    FreeEntries();
    for (CBitmap32* b : m_Bitmaps)
        delete b;
    m_Bitmaps.clear();
    FreeTextures();
    m_Textures.clear();
    FreeMasks();
    m_FrameCount = 0;
    m_BBoxLeft = m_BBoxTop = m_BBoxRight = m_BBoxBottom = 0;
    m_Width = m_Height = 1;
    m_Transparent = true;
    m_Smooth = false;
    m_Preload = true;
    m_BBoxMode = 0;
    m_Precise = true;
    m_XOrigin = m_YOrigin = 0;
    // LoadFromChunk clears the sprite and does not set name or index itself, so they have to be
    // assigned after loading.
    m_Name = nullptr;
    m_Index = 0;
}

// Replaces the sprite with the record's properties, page entries and collision masks. No bitmaps
// or textures are made here.
bool CSprite::LoadFromChunk(const SSpriteChunkRecord& r)
{
    Clear();
    m_Width = r.width;
    m_Height = r.height;
    m_BBoxLeft = r.left;
    m_BBoxRight = r.right;
    m_BBoxBottom = r.bottom;
    m_BBoxTop = r.top;
    m_Transparent = r.transparent;
    m_Smooth = r.smooth;
    m_Preload = r.preload;
    m_BBoxMode = r.bboxMode;
    m_Precise = r.precise;
    m_XOrigin = r.xOrigin;
    m_YOrigin = r.yOrigin;
    // A negative count becomes 0, which the drawing methods treat as nothing to draw.
    m_FrameCount = std::max(r.frameCount, 0);
    // The entries stay in the game data; the sprite keeps its own list of them.
    m_Entries = new STexturePageEntry*[static_cast<size_t>(m_FrameCount) + 1]();
    m_EntryCount = m_FrameCount;
    // A record without entries leaves a null for each frame.
    for (int32_t i = 0; i < m_FrameCount; ++i)
        m_Entries[i] = r.entries ? r.entries[i] : nullptr;
    if (r.maskCount > 0 && r.masks && m_Width > 0 && m_Height > 0)
    {
        // Mask rows are packed 8 pixels to a byte and padded to whole bytes: a width of 10 takes
        // (10 + 7) / 8 = 2 bytes.
        size_t rowBytes = (static_cast<size_t>(m_Width) + 7) / 8;
        size_t pixels = static_cast<size_t>(m_Width) * m_Height;
        const uint8_t* src = r.masks;
        m_Masks.resize(static_cast<size_t>(r.maskCount));
        for (SSpriteMask& m : m_Masks)
        {
            m.size = static_cast<int32_t>(pixels);
            // Unpacked to one byte a pixel, 0 or 1, with no padding between rows.
            m.bytes = static_cast<uint8_t*>(MEM_ALLOC(pixels));
            for (int32_t y = 0; y < m_Height; ++y)
            {
                const uint8_t* row = src + rowBytes * y;
                // The highest bit is the leftmost pixel. In a row 10 wide, x 0 to 7 read bits 128
                // down to 1 of byte 0; the shift then leaves 0, so x 8 moves on to bit 128 of byte
                // 1.
                uint32_t bit = 128;
                size_t byte = 0;
                for (int32_t x = 0; x < m_Width; ++x)
                {
                    if (bit == 0)
                    {
                        ++byte;
                        bit = 128;
                    }
                    m.bytes[static_cast<size_t>(y) * m_Width + x] = (row[byte] & bit) ? 1 : 0;
                    bit >>= 1;
                }
            }
            // Masks follow each other directly, each m_Height padded rows long.
            src += rowBytes * m_Height;
        }
        m_MasksBuilt = true;
    }
    // The culling in the drawing methods reads the radius, so it is refreshed once the new
    // properties are in place.
    ComputeBoundingRadius();
    return true;
}

// Frees the textures but keeps the list's length, with -1 in each slot, so a second call frees
// nothing twice.
void CSprite::FreeTextures()
{
    for (int32_t& id : m_Textures)
    {
        if (id >= 0)
            Texture_Free(id);
        id = -1;
    }
}

// Makes one texture a frame from the bitmaps. Sprites drawn from texture pages need none and leave
// early.
void CSprite::InitTexture()
{
    FreeTextures();
    if (DrawsFromPages())
        return;
    // One slot for each frame, so the drawing methods can index with a wrapped frame number.
    // Frames with a missing or invalid bitmap keep -1.
    m_Textures.assign(static_cast<size_t>(m_FrameCount), -1);
    for (int32_t i = 0; i < m_FrameCount && i < static_cast<int32_t>(m_Bitmaps.size()); ++i)
    {
        CBitmap32* b = m_Bitmaps[static_cast<size_t>(i)];
        if (!b || !b->IsValid())
            continue;
        m_Textures[static_cast<size_t>(i)] = Texture_CreateFromBitmap(b);
        if (m_Preload)
            Texture_Preload(m_Textures[static_cast<size_t>(i)]);
    }
}

// Wraps each bitmap's own texture in a page entry covering the whole image, so these sprites draw
// through the TPE_ calls too. It copies the ids out of m_Textures, so InitTexture must run first;
// otherwise the entries get -1 as their page.
void CSprite::InitLocalTPE()
{
    if (DrawsFromPages())
        return;
    FreeEntries();
    int32_t n = static_cast<int32_t>(m_Bitmaps.size());
    m_Entries = new STexturePageEntry*[static_cast<size_t>(n) + 1]();
    for (int32_t i = 0; i < n; ++i)
    {
        const CBitmap32* b = m_Bitmaps[static_cast<size_t>(i)];
        auto* e = new STexturePageEntry();
        auto w = static_cast<int16_t>(b ? b->GetWidth() : 0), h = static_cast<int16_t>(b ? b->GetHeight() : 0);
        // Nothing is trimmed or offset: the position is 0 and all three sizes equal the bitmap's.
        // A missing bitmap gives an entry of size 0.
        e->x = e->y = e->xo = e->yo = 0;
        e->w = e->cw = e->ow = w;
        e->h = e->ch = e->oh = h;
        int32_t id = i < static_cast<int32_t>(m_Textures.size()) ? m_Textures[static_cast<size_t>(i)] : -1;
        e->tp = static_cast<uint16_t>(id);
        m_Entries[i] = e;
    }
    // These entries were allocated here, so FreeEntries must delete them with the list.
    m_OwnsEntries = true;
    m_EntryCount = n;
}

// Wraps any frame number into range: with 4 frames, 5 gives 1 and -1 gives 3, because % keeps the
// sign of the dividend. m_FrameCount must be above 0, or the division is by zero; callers test it
// first.
int32_t CSprite::Frame(int32_t frame) const
{
    int32_t f = frame % m_FrameCount;
    return f < 0 ? f + m_FrameCount : f;
}

// Answers in one of two ways: a sprite drawn from pages returns its entry and leaves id at -1;
// otherwise the result is null and id receives the frame's texture. Null with -1 means there is
// nothing to draw.
STexturePageEntry* CSprite::GetTexture(int32_t frame, int32_t* id) const
{
    if (id)
        *id = -1;
    if (m_FrameCount <= 0)
        return nullptr;
    int32_t f = Frame(frame);
    if (DrawsFromPages())
        return m_Entries[f];
    if (id && f < static_cast<int32_t>(m_Textures.size()))
        *id = m_Textures[static_cast<size_t>(f)];
    return nullptr;
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const
{
    // Unlike drawing, the frame number is not wrapped here: one out of range gives null.
    if (frame < 0 || frame >= static_cast<int32_t>(m_Bitmaps.size()) || !m_Bitmaps[static_cast<size_t>(frame)])
        return nullptr;
    return m_Bitmaps[static_cast<size_t>(frame)]->ToTBitmap();
}

SBitmapRect CSprite::GetFrameRect(int32_t frame) const
{
    if (frame < 0 || frame >= m_FrameCount)
        return {0, 0, 0, 0};
    // The bitmap's own opaque area comes first; only without a bitmap is the rectangle taken from
    // the page entry's offset and size.
    if (frame < static_cast<int32_t>(m_Bitmaps.size()) && m_Bitmaps[static_cast<size_t>(frame)])
        return m_Bitmaps[static_cast<size_t>(frame)]->GetOpaqueBBox();
    if (m_Entries && m_Entries[frame])
    {
        const STexturePageEntry* e = m_Entries[frame];
        return {e->xo, e->yo, e->xo + e->w, e->yo + e->h};
    }
    return {0, 0, 0, 0};
}

// ---- drawing ----

void CSprite::Draw(int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour, double alpha)
{
    if (m_FrameCount <= 0)
        return;
    int32_t f = Frame(frame);
    if (CullingOn())
    {
        // The larger scale sets the radius, so the circle covers the sprite at any angle, and fabs
        // allows for mirrored sprites. With radius 16 and scales 2 and -1, r is 32: at x -40 with
        // the view's left edge at 0, the distance 40 exceeds 32 and nothing is drawn.
        float r = std::max(std::fabs(m_BoundingRadius * xs), std::fabs(m_BoundingRadius * ys));
        SCullRect v = GR_ViewRect();
        if (v.top - y > r || y - v.bottom > r || v.left - x > r || x - v.right > r)
            return;
    }
    float a = Radians(angle);
    // Entries are used whenever the list exists; otherwise the frame's own texture is, with -1
    // when InitTexture has made none.
    bool ok = m_Entries ? TPE_DrawExt(m_Entries[f], static_cast<float>(m_XOrigin), static_cast<float>(m_YOrigin), x, y,
                                      xs, ys, a, colour, alpha)
                        : Texture_DrawExt(m_Textures.empty() ? -1 : m_Textures[static_cast<size_t>(f)],
                                          static_cast<float>(m_XOrigin), static_cast<float>(m_YOrigin), x, y, xs, ys,
                                          a, colour, alpha);
    if (!ok)
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, double alpha)
{
    // Corner drawing goes through page entries only, so a sprite without them is skipped silently.
    if (m_FrameCount <= 0 || !m_Entries)
        return;
    if (!TPE_DrawPos(m_Entries[Frame(frame)], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}

void CSprite::DrawSimple(int32_t frame, float x, float y)
{
    if (m_FrameCount <= 0)
        return;
    int32_t f = Frame(frame);
    if (CullingOn())
    {
        float r = static_cast<float>(m_BoundingRadius);
        SCullRect v = GR_ViewRect();
        if (v.top - y > r || y - v.bottom > r || v.left - x > r || x - v.right > r)
            return;
    }
    // No scale or rotation here, so the origin is simply subtracted: x 100 with origin 16 puts the
    // left edge at 84.
    float px = x - static_cast<float>(m_XOrigin), py = y - static_cast<float>(m_YOrigin);
    bool ok = m_Entries ? TPE_Draw(m_Entries[f], px, py)
                        : Texture_Draw(m_Textures.empty() ? -1 : m_Textures[static_cast<size_t>(f)], px, py);
    if (!ok)
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, double alpha)
{
    // Also keeps the divisions below from dividing by a zero sprite size.
    if (m_FrameCount <= 0 || w <= 0 || h <= 0 || m_Width <= 0 || m_Height <= 0)
        return;
    int32_t f = Frame(frame);
    // Turns the wanted size into scales: 128 wide from a 64 wide sprite is 2. The origin is passed
    // as 0, so x and y are the top left corner whatever the sprite's origin.
    float xs = w / static_cast<float>(m_Width), ys = h / static_cast<float>(m_Height);
    bool ok = m_Entries ? TPE_DrawExt(m_Entries[f], 0, 0, x, y, xs, ys, 0, colour, alpha)
                        : Texture_DrawExt(m_Textures.empty() ? -1 : m_Textures[static_cast<size_t>(f)], 0, 0, x, y, xs,
                                          ys, 0, colour, alpha);
    if (!ok)
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xs, float ys,
                       uint32_t colour, double alpha)
{
    if (m_FrameCount <= 0)
        return;
    int32_t f = Frame(frame);
    // The sprite's origin is not applied, and there is no culling.
    bool ok = m_Entries ? TPE_DrawPart(m_Entries[f], left, top, w, h, x, y, xs, ys, 0, colour, alpha)
                        : Texture_DrawPart(m_Textures.empty() ? -1 : m_Textures[static_cast<size_t>(f)], left, top, w,
                                           h, x, y, xs, ys, 0, colour, alpha);
    if (!ok)
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
{
    if (m_FrameCount <= 0)
        return;
    int32_t f = Frame(frame);
    if (!Surface_SkipsSpriteCulling() && GR_RenderTarget_Depth() == 0)
    {
        float r = static_cast<float>(m_BoundingRadius);
        SCullRect v = GR_ViewRect();
        float ry = std::fabs(r * ys), rx = std::fabs(r * xs);
        if (ry < v.top - y || ry < y - v.bottom || rx < v.left - x || rx < x - v.right)
            return;
    }
    float a = Radians(angle);
    // Like DrawPart, but with an angle, already in radians, and four colours in place of one.
    bool ok = m_Entries ? TPE_DrawGeneral(m_Entries[f], left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha)
                        : Texture_DrawGeneral(m_Textures.empty() ? -1 : m_Textures[static_cast<size_t>(f)], left, top,
                                              w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
    if (!ok)
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xs, float ys, bool htiled, bool vtiled, float vx,
                        float vy, float vw, float vh, uint32_t colour, double alpha)
{
    if (m_FrameCount <= 0)
        return;
    int32_t f = Frame(frame);
    float xo = static_cast<float>(m_XOrigin), yo = static_cast<float>(m_YOrigin);
    // The origin goes along unscaled, and the tiling flags and area are passed on as given. No
    // culling by x and y here, since tiles can cover the area from a position outside it.
    bool ok = m_Entries ? TPE_DrawTiled(m_Entries[f], xo, yo, x, y, xs, ys, htiled, vtiled, vx, vy, vw, vh, colour,
                                        alpha)
                        : Texture_DrawTiled(m_Textures.empty() ? -1 : m_Textures[static_cast<size_t>(f)], xo, yo, x, y,
                                            xs, ys, htiled, vtiled, vx, vy, vw, vh, colour, alpha);
    if (!ok)
        DebugConsole->Output("Error attempting to draw sprite %s\n", m_Name ? m_Name : "");
}
