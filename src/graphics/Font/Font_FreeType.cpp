// TrueType fonts through FreeType: the face, its glyph records and the glyph
// cache that renders glyphs into the cells of one texture on demand.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Font/Font.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// The library is opened once and kept for the process: not registered.
struct SFreeTypeState
{
    // Null until FT_Init_FreeType succeeds; LoadFreeType tests it before opening a face.
    FT_Library library = nullptr;
};
SFreeTypeState g_FreeType;

// ⌈v / 64⌉ of a 26.6 value, negative values rounded up as well.
int32_t Ceil64(FT_Pos v)
{
    // Adding 63 before the shift rounds up: 64 gives 1, 65 gives 2 and -65 gives -1.
    return static_cast<int32_t>((v + 63) >> 6);
}

STexture* CacheTexture(const CFontGlyphCache& cache)
{
    STextureInfo* info = Texture_Info(cache.textureId);
    return info ? info->texture : nullptr;
}

// Fills the part of the rectangle inside the texture with transparent white. Keeping the colour
// white means filtering at a glyph's edge changes only alpha. The pixels change in memory only;
// the caller uploads them.
void ClearRect(STexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!t || !t->pixels)
        return;
    int32_t tw = t->Width(), th = t->Height();
    for (int32_t j = std::max(y, 0); j < std::min(y + h, th); ++j)
        for (int32_t i = std::max(x, 0); i < std::min(x + w, tw); ++i)
            reinterpret_cast<uint32_t*>(t->pixels)[static_cast<size_t>(j) * tw + i] = 0x00FFFFFFu;
}
}  // namespace

// Can be called before every load: it returns at once when the library is open, and tries again
// after a failure.
void Font_InitFreeType()
{
    if (g_FreeType.library)
        return;
    FT_Error e = FT_Init_FreeType(&g_FreeType.library);
    if (e)
    {
        DebugConsole->Output("Error while initialising FreeType %d\n", e);
        g_FreeType.library = nullptr;
    }
}

void Font_FreeFace(FT_FaceRec_* face)
{
    if (face)
        FT_Done_Face(face);
}

// Takes over the face and creates the texture and its cells. An earlier texture id is overwritten
// here, so it must already have been released, as Clear does before a load.
void CFontGlyphCache::Init(int32_t width, int32_t height, FT_FaceRec_* f, int32_t asc)
{
    FreeCells();
    face = f;
    ascender = asc;
    textureWidth = width;
    textureHeight = height;
    textureId = Texture_Create(width, height, false);
    STexture* t = CacheTexture(*this);
    ClearRect(t, 0, 0, width, height);
    if (t)
        GR_Texture_UploadRect(t, 0, 0, width, height);
    cellWidth = Ceil64(f->size->metrics.max_advance);
    cellHeight = Ceil64(f->size->metrics.height);
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > width - 4 || cellHeight > height - 4)
        return;  // no cell fits: glyphs stay uncached and draw nothing
    // For a 512 by 512 texture and 20 by 24 cells, a row holds 508 / 22 = 23 cells and there are
    // 508 / 26 = 19 rows, so 437 cells. The gaps keep filtering from reaching a neighbouring
    // glyph.
    int32_t perRow = (width - 4) / (cellWidth + gapX), rows = (height - 4) / (cellHeight + gapY);
    cellCount = perRow * rows;
    int32_t x = 2, y = 2;
    for (int32_t i = 0; i < cellCount; ++i)
    {
        auto* c = new SGlyphCacheCell();
        c->x = x;
        c->y = y;
        if (tail)
        {
            tail->next = c;
            c->prev = tail;
        }
        else
            head = c;
        tail = c;
        x += cellWidth + gapX;
        if (x > width - cellWidth)
        {
            x = 2;
            y += cellHeight + gapY;
        }
    }
}

// Glyphs that were cached keep their x and y; only the cells are deleted.
void CFontGlyphCache::FreeCells()
{
    for (SGlyphCacheCell* c = head; c;)
    {
        SGlyphCacheCell* n = c->next;
        delete c;
        c = n;
    }
    head = tail = nullptr;
    cellCount = 0;
}

// Reuses the tail cell and moves it to the head. The list is ordered by when glyphs were rendered,
// not by when they were last drawn, because a hit in FindGlyph does not move a cell.
SGlyphCacheCell* CFontGlyphCache::RenderGlyph(SFontGlyph* glyph)
{
    SGlyphCacheCell* c = tail;
    STexture* t = CacheTexture(*this);
    if (!c || !t)
        return nullptr;
    // Quads already in the open batch may still read the cell being reused.
    if (GR_Batch_OpenTexture() == t)
        GR_Batch_Flush();
    // A sole cell is both head and tail and has no prev to become the new tail, so it stays in
    // place.
    if (c != head)
    {
        tail = c->prev;
        tail->next = nullptr;
        c->prev = nullptr;
        c->next = head;
        head->prev = c;
        head = c;
    }
    // The glyph losing its cell is marked uncached, so FindGlyph renders it again when next needed
    // instead of showing the new glyph's pixels.
    if (c->glyph)
        c->glyph->x = c->glyph->y = -1;
    c->glyph = glyph;
    glyph->x = static_cast<int16_t>(c->x);
    glyph->y = static_cast<int16_t>(c->y);
    ClearRect(t, c->x, c->y, cellWidth, cellHeight);
    FT_UInt index = FT_Get_Char_Index(face, glyph->character);
    // If loading or rendering fails, the cell stays transparent but the glyph counts as cached, so
    // the attempt is not repeated at each lookup.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
    {
        const FT_Bitmap& b = face->glyph->bitmap;
        // Places the bitmap below the line's top: an ascender of 1280 (20 pixels) and a bearing of
        // 896 (14 pixels) put it 6 rows down in the cell.
        int32_t top = c->y + Ceil64(ascender - face->glyph->metrics.horiBearingY);
        int32_t tw = t->Width();
        for (int32_t row = 0; row < static_cast<int32_t>(b.rows); ++row)
        {
            int32_t py = top + row;
            // Rows outside the cell are skipped, and columns are cut at cellWidth below, so an
            // oversized glyph cannot overwrite its neighbours.
            if (py < c->y || py >= c->y + cellHeight)
                continue;
            const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
            // Coverage becomes alpha over white, so 128 is stored as 0x80FFFFFF and the text
            // colour comes from the quad's vertices.
            for (int32_t col = 0; col < static_cast<int32_t>(b.width) && col < cellWidth; ++col)
                reinterpret_cast<uint32_t*>(t->pixels)[static_cast<size_t>(py) * tw + c->x + col] =
                    static_cast<uint32_t>(src[col]) << 24 | 0x00FFFFFFu;
        }
    }
    GR_Texture_UploadRect(t, c->x, c->y, cellWidth, cellHeight);
    return c;
}

void CFontTQ::CFontTQ_TTF(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last)
{
    Clear();
    m_FaceName = fileName ? fileName : "";
    m_HasFaceName = true;
    m_Size = size;
    m_Bold = bold;
    m_Italic = italic;
    // The limits are only recorded; LoadFreeType takes characters from the face's own map without
    // consulting them.
    m_First = std::max(first, 0);
    m_Last = std::min(last, 255);
    m_CharSet = 0;
    m_AntiAlias = 3;
    LoadFreeType();
    // LoadFreeType sets m_Texture only near its end, so a negative id shows that it stopped early.
    if (m_Texture < 0)
    {
        // A font that could not load draws nothing; it still has a texture.
        m_TextureWidth = m_TextureHeight = 1;
        InitTexture();
    }
}

bool CFontTQ::LoadFreeType()
{
    Font_InitFreeType();
    const char* name = m_FaceName.c_str();
    int32_t size = 0;
    // A file in the save area takes precedence over one of the same name in the bundle.
    void* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : LoadSave_ReadBundleFile(name, &size);
    if (!data)
    {
        DebugConsole->Output("FreeType :: unable to find font file %s\n", name);
        return false;
    }
    // FreeType reads from this memory for as long as the face is open and makes no copy, so
    // m_FileBytes must not change while the face is in use.
    m_FileBytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    MEM_FREE(data);
    if (!g_FreeType.library)
        return false;
    FT_Face face = nullptr;
    FT_Error e = FT_New_Memory_Face(g_FreeType.library, m_FileBytes.data(), static_cast<FT_Long>(m_FileBytes.size()),
                                    0, &face);
    if (e)
    {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name);
        return false;
    }
    // The size is in 26.6 points, so 12 becomes 768. A zero resolution means 72 dpi, where one
    // point is one pixel.
    e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(m_Size) * 64, 0, 0);
    if (e)
    {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        // Until m_Cache.Init takes the face, only this local holds it, so each failing exit must
        // release it.
        FT_Done_Face(face);
        return false;
    }
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (e)
    {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
        FT_Done_Face(face);
        return false;
    }
    FT_Pos ascender = face->size->metrics.ascender;
    std::vector<std::pair<FT_ULong, FT_UInt>> chars;
    FT_UInt index = 0;
    // Index 0 marks the end of the map. Characters above 0xFFFF are left out because SFontGlyph
    // keeps 16 bits.
    for (FT_ULong ch = FT_Get_First_Char(face, &index); index != 0; ch = FT_Get_Next_Char(face, ch, &index))
        if (ch <= 0xFFFF)
            chars.emplace_back(ch, index);
    // Record 0: an extra space that is never rendered.
    auto* space = new SFontGlyph();
    // Its x and y stay 0 rather than -1, so the uncached test in FindGlyph does not match it.
    space->character = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space->shift = static_cast<int16_t>(Ceil64(face->glyph->metrics.horiAdvance));
    m_Glyphs.push_back(space);
    bool kerning = FT_HAS_KERNING(face);
    for (size_t k = 0; k < chars.size(); ++k)
    {
        auto* g = new SFontGlyph();
        g->character = static_cast<uint16_t>(chars[k].first);
        g->x = g->y = -1;
        if (FT_Load_Glyph(face, chars[k].second, FT_LOAD_DEFAULT) == 0)
        {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g->width = static_cast<int16_t>(Ceil64(m.width));
            // Height runs from the line's top to the glyph's bottom, matching the placement in
            // RenderGlyph: ascender 20, bearing 14 and bitmap height 18 give 24.
            g->height = static_cast<int16_t>(Ceil64(ascender - m.horiBearingY + m.height));
            g->shift = static_cast<int16_t>(Ceil64(m.horiAdvance));
            g->offset = static_cast<int16_t>(Ceil64(m.horiBearingX));
        }
        // Pairs this glyph, as the right one, with each character before it in the map, as the
        // left one. At most 128 nonzero amounts are kept.
        for (size_t j = 0; kerning && j < k && g->kerning.size() < 128; ++j)
        {
            FT_Vector v;
            if (FT_Get_Kerning(face, chars[j].second, chars[k].second, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                g->kerning.push_back({static_cast<uint16_t>(chars[j].first), static_cast<int16_t>(Ceil64(v.x))});
        }
        m_Glyphs.push_back(g);
    }
    std::stable_sort(m_Glyphs.begin(), m_Glyphs.end(),
                     [](const SFontGlyph* a, const SFontGlyph* b) { return a->character < b->character; });
    // From here the cache holds the face, and Clear releases it from there.
    m_Cache.Init(512, 512, face, static_cast<int32_t>(ascender));
    m_Texture = m_Cache.textureId;
    m_LineHeight = Ceil64(face->size->metrics.height);
    m_TexelOffset = 0;
    return true;
}
