// CFontTQ: glyphs, measuring and drawing one line of text.
#include <algorithm>
#include <cmath>

#include "core/Text/UTF8.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Font/Font.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

// Defined beside the FreeType code, so this file can release a face without including the FreeType
// headers.
void Font_FreeFace(FT_FaceRec_* face);

CFontTQ::CFontTQ()
{
    Clear();
}

CFontTQ::~CFontTQ()
{
    Clear();
    m_Cache.FreeCells();
}

void CFontTQ::FreeGlyphs()
{
    for (SFontGlyph* g : m_Glyphs)
        delete g;
    m_Glyphs.clear();
}

// Brings the font back to an empty state and releases what it owns. The loaders call it first, so
// one object can be loaded repeatedly, and they may rely on the defaults set here.
void CFontTQ::Clear()
{
    m_FaceName.clear();
    m_HasFaceName = false;
    m_FileBytes.clear();
    m_Cache.FreeCells();
    if (m_Cache.face)
        Font_FreeFace(m_Cache.face);
    m_Cache.face = nullptr;
    // A loaded TrueType font holds the same id in m_Cache.textureId and m_Texture. The cache's id
    // is freed here only if it differs; otherwise FreeTexture below frees it, so the texture is
    // released once.
    if (m_Cache.textureId >= 0 && m_Cache.textureId != m_Texture)
        Texture_Free(m_Cache.textureId);
    m_Cache.textureId = -1;
    FreeTexture();
    FreeGlyphs();
    // The page entry belongs to the game data, so the pointer is dropped without a delete.
    m_Entry = nullptr;
    m_Size = 12;
    m_Bold = m_Italic = false;
    m_CharSet = m_AntiAlias = 0;
    m_First = 32;
    m_Last = 128;
    m_XScale = m_YScale = 1;
    m_TexelOffset = 0.5f;
    m_Sprite = -1;
    m_LineHeight = 0;
    m_TextureWidth = m_TextureHeight = 0;
}

bool CFontTQ::LoadFromChunk(const SFontChunkRecord& r)
{
    Clear();
    m_Entry = r.entry;
    m_Size = r.size;
    m_Bold = r.bold;
    m_Italic = r.italic;
    // rangeWord packs three values. For example 0x03010020 gives first character 32, charset 1 and
    // antialias 3 - 1 = 2. A zero charset byte leaves the 0 from Clear.
    if ((r.rangeWord >> 16) & 0xFFu)
        m_CharSet = static_cast<int32_t>((r.rangeWord >> 16) & 0xFFu);
    // The top byte is stored one too high so that 0 can mean absent; without the test, an absent
    // value would become -1.
    if (r.rangeWord >> 24)
        m_AntiAlias = static_cast<int32_t>(r.rangeWord >> 24) - 1;
    m_First = static_cast<int32_t>(r.rangeWord & 0xFFFFu);
    m_Last = r.last;
    m_TextureWidth = r.entry ? r.entry->w : 0;
    m_TextureHeight = r.entry ? r.entry->h : 0;
    m_XScale = r.xScale;
    m_YScale = r.yScale;
    for (const SFontGlyph& g : r.glyphs)
    {
        m_Glyphs.push_back(new SFontGlyph(g));
        m_LineHeight = std::max<int32_t>(m_LineHeight, g.height);
    }
    // The reader gives them in ascending order; lookups halve the array.
    std::stable_sort(m_Glyphs.begin(), m_Glyphs.end(),
                     [](const SFontGlyph* a, const SFontGlyph* b) { return a->character < b->character; });
    // GetFontName tells a missing name from an empty one by m_HasFaceName: it returns null for the
    // first and an empty string for the second.
    if (r.displayName)
    {
        m_FaceName = r.displayName;
        m_HasFaceName = true;
    }
    return true;
}

// Builds a font in which the n-th character of utf8 is drawn with frame n of the sprite. If the
// sprite does not exist, the font stays empty, as Clear left it.
void CFontTQ::CFontTQ_Sprite(int32_t sprite, const char* utf8, bool proportional, int32_t separation)
{
    Clear();
    CSprite* s = Sprite_Data(sprite);
    if (!s)
        return;
    m_Sprite = sprite;
    std::vector<uint16_t> chars;
    bool space = false;
    const char* cursor = utf8 ? utf8 : "";
    while (*cursor)
    {
        uint16_t c = UTF8_DecodeChar(&cursor);
        space = space || c == ' ';
        chars.push_back(c);
    }
    // Characters without a frame of their own are dropped: five characters on a three-frame sprite
    // keep the first three. A negative frame count is taken as 0.
    if (chars.size() > static_cast<size_t>(std::max(s->m_FrameCount, 0)))
        chars.resize(static_cast<size_t>(std::max(s->m_FrameCount, 0)));
    // Counted before a space is appended, so that j < frames later tells characters with a frame
    // from the added space.
    size_t frames = chars.size();
    if (!space)
        chars.push_back(' ');
    m_LineHeight = s->m_Height;
    int16_t widest = 0;
    for (size_t j = 0; j < chars.size(); ++j)
    {
        auto* g = new SFontGlyph();
        g->character = chars[j];
        // The frame index must be stored in the glyph, because the sort below breaks the link
        // between array position and frame.
        g->width = static_cast<int16_t>(j);
        g->height = static_cast<int16_t>(s->m_Height);
        int32_t left = 0, right = s->m_Width;
        // A proportional font measures the visible columns, from the page entry's crop if there is
        // one, otherwise from the bitmap's opaque box. If neither exists, the full sprite width
        // stands.
        if (proportional && j < frames)
        {
            int32_t id = -1;
            const STexturePageEntry* e = s->GetTexture(static_cast<int32_t>(j), &id);
            if (e)
            {
                left = e->xo;
                right = e->xo + e->cw;
            }
            else if (j < s->m_Bitmaps.size() && s->m_Bitmaps[j])
            {
                SBitmapRect r = s->m_Bitmaps[j]->GetOpaqueBBox();
                left = r.left;
                right = r.right;
            }
        }
        // With separation 2 and visible columns 3 to 11, shift is 2 + 11 - 3 = 10 and offset is
        // -3, which pulls the frame left so that its visible part starts at the pen.
        g->shift = static_cast<int16_t>(separation + right - left);
        g->offset = static_cast<int16_t>(-left);
        if (j < frames && chars[j] != ' ')
            widest = std::max(widest, g->shift);
        m_Glyphs.push_back(g);
    }
    // The added space gets the widest shift of the other characters. This must come before the
    // sort, while the space is still the last glyph.
    if (!space)
        m_Glyphs.back()->shift = widest;
    std::stable_sort(m_Glyphs.begin(), m_Glyphs.end(),
                     [](const SFontGlyph* a, const SFontGlyph* b) { return a->character < b->character; });
    // The list can be empty: a string holding a space, on a sprite with no frames, keeps no
    // characters and gets no space added.
    m_First = m_Glyphs.empty() ? 0 : m_Glyphs.front()->character;
    m_Last = m_First + static_cast<int32_t>(m_Glyphs.size());
}

void CFontTQ::CFontTQ_Builtin(const uint8_t* records, int32_t first, int32_t count, int32_t texture)
{
    Clear();
    // Must follow Clear, which frees the texture held before. From here the font owns this id and
    // FreeTexture releases it.
    m_Texture = texture;
    m_First = first;
    m_Last = first + count - 1;
    // Glyph quads cover exactly their cells of the picture.
    m_TexelOffset = 0.0f;
    // Characters are created in ascending order, so the array already suits the binary search in
    // FindGlyph. The shift is the cell width, with no extra spacing.
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* r = records + 4 * i;
        auto* g = new SFontGlyph();
        g->character = static_cast<uint16_t>(first + i);
        g->x = r[0];
        g->y = r[1];
        g->width = r[2];
        g->height = r[3];
        g->shift = r[2];
        m_Glyphs.push_back(g);
        m_LineHeight = std::max<int32_t>(m_LineHeight, r[3]);
    }
}

void CFontTQ::FreeTexture()
{
    if (m_Texture >= 0)
        Texture_Free(m_Texture);
    m_Texture = -1;
}

void CFontTQ::InitTexture()
{
    if (m_Cache.face)
        return;  // TrueType fonts draw from their glyph cache
    FreeTexture();
    if (m_Sprite >= 0 || m_FaceName.empty() || m_TextureWidth <= 0 || m_TextureHeight <= 0)
        return;
    std::vector<uint8_t> alpha(static_cast<size_t>(m_TextureWidth) * m_TextureHeight, 0);
    m_Texture = Texture_CreateAlpha(m_TextureWidth, m_TextureHeight, alpha.data());
}

// Gives either a page entry with id -1, or null with the font's own texture id, which is itself -1
// when there is none.
STexturePageEntry* CFontTQ::GetTexture(int32_t* id) const
{
    if (id)
        *id = m_Entry ? -1 : m_Texture;
    return m_Entry;
}

// Binary search over the half-open range low to high; it relies on m_Glyphs being sorted by
// character. For a TrueType font a lookup can also render the glyph, which may take the cell of
// another glyph and reset that one's x and y.
SFontGlyph* CFontTQ::FindGlyph(uint16_t character)
{
    size_t low = 0, high = m_Glyphs.size();
    while (low < high)
    {
        size_t mid = low + (high - low) / 2;
        SFontGlyph* g = m_Glyphs[mid];
        if (g->character == character)
        {
            // Both coordinates at -1 mean not cached. If rendering finds no cell, the glyph is
            // still returned, so its metrics remain usable for measuring.
            if (g->x == -1 && g->y == -1 && m_Cache.face)
                m_Cache.RenderGlyph(g);
            return g;
        }
        if (g->character < character)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

int32_t CFontTQ::CharShift(uint16_t character)
{
    SFontGlyph* g = FindGlyph(character);
    if (g)
        return g->shift;
    // A character the font lacks is measured with the shift of the first glyph, the one with the
    // lowest character.
    return m_Glyphs.empty() ? 0 : m_Glyphs.front()->shift;
}

int32_t CFontTQ::TextWidth(const char16_t* text)
{
    if (!text)
        return 0;
    int32_t w = 0;
    for (; *text; ++text)
        w += CharShift(static_cast<uint16_t>(*text));
    return w;
}

namespace
{
uint32_t ToARGB(uint32_t colour, double alpha)
{
    return Colour_ToARGB(colour, alpha);
}
}  // namespace

// The shared walk of the four draws: pen along the (rotated) baseline, one
// sprite frame or one textured quad per glyph. `corners` holds the four line
// colours (top-left, top-right, bottom-right, bottom-left); blended spreads
// them across the line by the shifts measured so far.
void CFontTQ::DrawLine(float x, float y, const char16_t* text, float xs, float ys, float angle,
                       const uint32_t* corners, double alpha, bool blended)
{
    if (!text || !*text)
        return;
    float a = angle * 0.017453292f;
    // An angle this close to zero uses exact factors 1 and 0, and the plain rectangle below
    // instead of the rotated corners.
    bool rotated = std::fabs(angle) >= 0.001f;
    float c = rotated ? std::cos(a) : 1.0f, s = rotated ? std::sin(a) : 0.0f;
    int32_t total = blended ? TextWidth(text) : 0;
    int32_t done = 0;
    CSprite* sprite = m_Sprite >= 0 ? Sprite_Data(m_Sprite) : nullptr;
    if (m_Sprite >= 0 && !sprite)
        return;  // the font's sprite was deleted
    STextureInfo* info = nullptr;
    if (!sprite)
    {
        // The pixels come from the entry's texture page, the font's own texture, or, when a face
        // is loaded, the glyph cache.
        int32_t id = m_Entry ? static_cast<int32_t>(m_Entry->tp) : m_Texture;
        if (m_Cache.face)
            id = m_Cache.textureId;
        info = Texture_Info(id);
        if (!info || !info->texture)
            return;
    }
    float t = m_TexelOffset;
    for (; *text; ++text)
    {
        SFontGlyph* g = FindGlyph(static_cast<uint16_t>(*text));
        if (!g)
            continue;
        uint32_t col[4];
        // A line whose shifts sum to zero takes the corner colours unchanged, which avoids a
        // division by zero.
        if (blended && total > 0)
        {
            // With shifts 10 and 30 the total is 40, so the second glyph spans 0.25 to 1. Its left
            // colours equal the first glyph's right colours, which keeps the gradient continuous.
            double u0 = static_cast<double>(done) / total, u1 = static_cast<double>(done + g->shift) / total;
            col[0] = Colour_Merge(corners[0], corners[1], u0);
            col[1] = Colour_Merge(corners[0], corners[1], u1);
            col[2] = Colour_Merge(corners[3], corners[2], u1);
            col[3] = Colour_Merge(corners[3], corners[2], u0);
        }
        else
            std::copy(corners, corners + 4, col);
        done += g->shift;
        // The offset is applied along the baseline. Screen y grows downward, so the sine part is
        // subtracted and a positive angle turns the text counterclockwise.
        float ox = x + g->offset * xs * c, oy = y - g->offset * xs * s;
        if (sprite)
        {
            if (g->character != ' ')
            {
                if (blended)
                    sprite->DrawGeneral(g->width, 0, 0, static_cast<float>(sprite->m_Width),
                                        static_cast<float>(sprite->m_Height), ox, oy, xs, ys, angle, col[0], col[1],
                                        col[2], col[3], alpha);
                else
                    sprite->Draw(g->width, ox, oy, xs, ys, angle, col[0], alpha);
            }
        }
        else
        {
            STexture* tex = info->texture;
            float W = static_cast<float>(tex->Width()), H = static_cast<float>(tex->Height());
            float gx = g->x, gy = g->y, gw = g->width, gh = g->height;
            float u0, v0, u1, v1;
            if (m_Entry && !m_Cache.face)
            {
                // Glyph positions are relative to the entry. The source grows by t on each side,
                // as the quad does below: entry x 100, glyph x 8, width 10 and t 0.5 read texels
                // 107.5 to 118.5.
                u0 = (m_Entry->x + gx - t) / W;
                v0 = (m_Entry->y + gy - t) / H;
                u1 = (m_Entry->x + gx + gw + t) / W;
                v1 = (m_Entry->y + gy + gh + t) / H;
            }
            else
            {
                u0 = gx / W;
                v0 = gy / H;
                u1 = (gx + gw) / W;
                v1 = (gy + gh) / H;
            }
            float w = gw * xs, h = gh * ys;
            float px[4], py[4];
            if (!rotated)
            {
                px[0] = px[3] = ox - t;
                px[1] = px[2] = ox + w + t;
                py[0] = py[1] = oy - t;
                py[2] = py[3] = oy + h + t;
            }
            else
            {
                // Corners run top-left, top-right, bottom-right, bottom-left, the order that u, v
                // and col share. At 90 degrees c is 0 and s is 1, so the top-right corner lies w
                // above the top-left.
                px[0] = ox - t, py[0] = oy - t;
                px[1] = ox + w * c - t, py[1] = oy - w * s - t;
                px[2] = ox + w * c + h * s + t, py[2] = oy - w * s + h * c + t;
                px[3] = ox + h * s + t, py[3] = oy + h * c + t;
            }
            const float u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
            uint32_t argb[4];
            for (int k = 0; k < 4; ++k)
                argb[k] = ToARGB(col[k], alpha);
            TPE_EmitQuad(tex, px, py, u, v, argb);
        }
        x += g->shift * xs * c;
        y -= g->shift * xs * s;
    }
}

void CFontTQ::DrawText(float x, float y, const char16_t* text, uint32_t colour, double alpha)
{
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawLine(x, y, text, m_XScale, m_YScale, 0, c, alpha, false);
}

// The caller's scales replace m_XScale and m_YScale here; they are not multiplied with them.
void CFontTQ::DrawTextTransformed(float x, float y, const char16_t* text, float xs, float ys, float angle,
                                  uint32_t colour, double alpha)
{
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawLine(x, y, text, xs, ys, angle, c, alpha, false);
}

void CFontTQ::DrawTextColour(float x, float y, const char16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, double alpha)
{
    const uint32_t c[4] = {c1, c2, c3, c4};
    DrawLine(x, y, text, m_XScale, m_YScale, 0, c, alpha, true);
}

void CFontTQ::DrawTextTransformedColour(float x, float y, const char16_t* text, float xs, float ys, float angle,
                                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
{
    const uint32_t c[4] = {c1, c2, c3, c4};
    DrawLine(x, y, text, xs, ys, angle, c, alpha, true);
}
