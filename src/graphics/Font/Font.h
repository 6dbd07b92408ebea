// Fonts: the font table, CFontTQ with its glyphs (a page entry of the game
// data, the frames of a sprite, or a TrueType face rendered into a glyph
// cache on demand), and single-line text measuring and drawing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct STexturePageEntry;
struct FT_FaceRec_;

struct SFontKerning
{
    uint16_t other;
    int16_t amount;
};

struct SFontGlyph
{
    uint16_t character = 0;
    int16_t x = 0, y = 0;           // TrueType: the cache cell, -1 while not cached
    int16_t width = 0, height = 0;  // sprite fonts: width holds the frame index
    int16_t shift = 0, offset = 0;
    std::vector<SFontKerning> kerning;
};

// One FONT record as the game-data reader found it.
struct SFontChunkRecord
{
    const char* name;
    const char* displayName;
    int32_t size;
    bool bold, italic;
    uint32_t rangeWord;  // first | charset << 16 | (antialias + 1) << 24
    int32_t last;
    STexturePageEntry* entry;
    float xScale, yScale;
    std::vector<SFontGlyph> glyphs;  // ascending characters
};

struct SGlyphCacheCell
{
    SGlyphCacheCell* next = nullptr;  // toward the tail (older)
    SGlyphCacheCell* prev = nullptr;  // toward the head (newer)
    SFontGlyph* glyph = nullptr;
    int32_t x = 0, y = 0;
};

class CFontGlyphCache
{
public:
    ~CFontGlyphCache() { FreeCells(); }
    void Init(int32_t width, int32_t height, FT_FaceRec_* face, int32_t ascender);
    SGlyphCacheCell* RenderGlyph(SFontGlyph* glyph);
    void FreeCells();

    SGlyphCacheCell* head = nullptr;
    SGlyphCacheCell* tail = nullptr;
    int32_t textureId = -1;
    int32_t cellCount = 0;
    FT_FaceRec_* face = nullptr;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t textureWidth = 512, textureHeight = 512;
    int32_t gapX = 2, gapY = 2;
    int32_t ascender = 0;  // 26.6
};

class CFontTQ
{
public:
    CFontTQ();
    virtual ~CFontTQ();
    CFontTQ(const CFontTQ&) = delete;
    CFontTQ& operator=(const CFontTQ&) = delete;

    void Clear();
    bool LoadFromChunk(const SFontChunkRecord& record);
    void CFontTQ_Sprite(int32_t sprite, const char* utf8, bool proportional, int32_t separation);
    // Glyphs of characters first .. first + count - 1 from records of four
    // bytes each (x, y, width, height on the texture); the font takes the
    // texture id.
    void CFontTQ_Builtin(const uint8_t* records, int32_t first, int32_t count, int32_t texture);
    void CFontTQ_TTF(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    bool LoadFreeType();
    void InitTexture();
    void FreeTexture();
    STexturePageEntry* GetTexture(int32_t* id) const;

    const char* GetFontName() const { return m_FaceName.empty() && !m_HasFaceName ? nullptr : m_FaceName.c_str(); }
    int32_t GetSize() const { return m_Size; }
    bool GetBold() const { return m_Bold; }
    bool GetItalic() const { return m_Italic; }
    int32_t GetFirst() const { return m_First; }
    int32_t GetLast() const { return m_Last; }

    SFontGlyph* FindGlyph(uint16_t character);
    int32_t CharShift(uint16_t character);
    int32_t TextWidth(const char16_t* text);
    int32_t TextHeight(const char16_t*) const { return m_LineHeight; }

    // One line of text from its top-left; colours 0xBBGGRR, alpha 0..1.
    void DrawText(float x, float y, const char16_t* text, uint32_t colour, double alpha);
    void DrawTextTransformed(float x, float y, const char16_t* text, float xs, float ys, float angle, uint32_t colour,
                             double alpha);
    void DrawTextColour(float x, float y, const char16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        double alpha);
    void DrawTextTransformedColour(float x, float y, const char16_t* text, float xs, float ys, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha);

    // Fields.
    std::string_view FaceName() const { return m_FaceName; }
    int32_t m_Size = 12;
    bool m_Bold = false, m_Italic = false;
    int32_t m_CharSet = 0, m_AntiAlias = 0;
    int32_t m_First = 32, m_Last = 128;
    int32_t m_Sprite = -1;
    int32_t m_TextureWidth = 0, m_TextureHeight = 0;
    int32_t m_LineHeight = 0;
    int32_t m_Texture = -1;
    STexturePageEntry* m_Entry = nullptr;
    std::vector<SFontGlyph*> m_Glyphs;  // sorted by character, owned
    float m_XScale = 1, m_YScale = 1;
    float m_TexelOffset = 0.5f;
    std::vector<uint8_t> m_FileBytes;
    CFontGlyphCache m_Cache;

private:
    friend class CFontGlyphCache;
    void FreeGlyphs();
    void DrawLine(float x, float y, const char16_t* text, float xs, float ys, float angle, const uint32_t* corners,
                  double alpha, bool blended);

    std::string m_FaceName;
    bool m_HasFaceName = false;
};

void Font_Init();
bool Font_Load(const SFontChunkRecord* const* records, int32_t count, const uint16_t* codePoints);
int32_t Font_Count();
bool Font_Exists(int32_t index);
const char* Font_Name(int32_t index);
int32_t Font_Find(const char* name);
CFontTQ* Font_Data(int32_t index);
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* utf8, bool proportional, int32_t separation);
bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* utf8, bool proportional, int32_t separation);
bool Font_Delete(int32_t index);
void Font_InitTextures();
void Font_FreeTextures();
void Font_End();

// Shutdown: every font freed.
void Font_FreeAll();
