// Sprites: the sprite table, CSprite with its frames (texture-page entries of
// the game data, or pixels and textures of its own), drawing, bounding box,
// bounding radius and collision masks, and sprites made at run time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Image/Image_Bitmap.h"

struct STexturePageEntry;
class BitmapLoader;

// One SPRT record as the game-data reader found it. The entries point into
// the container, which lives for the whole run; masks are packed (rows of
// (width + 7) / 8 bytes, most significant bit leftmost), maskCount of them.
struct SSpriteChunkRecord
{
    const char* name;
    int32_t width, height;
    int32_t left, right, bottom, top;
    bool transparent, smooth, preload;
    int32_t bboxMode;
    bool precise;
    int32_t xOrigin, yOrigin;
    int32_t frameCount;
    STexturePageEntry* const* entries;
    int32_t maskCount;
    const uint8_t* masks;
};

struct SSpriteLoadOptions
{
    int32_t frames = 1;
    bool precise = false, transparent = false, smooth = false, preload = true;
    int32_t xOrigin = 0, yOrigin = 0;
    bool keepAlpha = true;
};

// An instance's placement, as the precise tests take it.
struct SSpritePlacement
{
    int32_t frame;
    SBitmapRect box;  // the instance's bounding box in the room
    int32_t x, y;     // position rounded to the nearest integer
    float xScale, yScale, angle;
};

struct SSpriteMask
{
    int32_t size = 0;
    uint8_t* bytes = nullptr;  // one byte per pixel, 1 = solid
};

class CSprite
{
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    void Clear();
    bool LoadFromChunk(const SSpriteChunkRecord& record);
    void InitTexture();
    void FreeTextures();
    void InitLocalTPE();
    // The frame's page entry (game data), else null and its texture id in *id.
    STexturePageEntry* GetTexture(int32_t frame, int32_t* id) const;
    TBitmap* GetFrameBitmap(int32_t frame) const;  // a copy the caller owns
    SBitmapRect GetFrameRect(int32_t frame) const;
    bool DrawsFromPages() const { return m_Entries != nullptr && !m_OwnsEntries; }

    // Drawing; angles in degrees, colours 0xBBGGRR, alpha 0..1.
    void Draw(int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour, double alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, double alpha);
    void DrawSimple(int32_t frame, float x, float y);
    void DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, double alpha);
    void DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xs, float ys,
                  uint32_t colour, double alpha);
    void DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xs, float ys,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha);
    void DrawTiled(int32_t frame, float x, float y, float xs, float ys, bool htiled, bool vtiled, float vx, float vy,
                   float vw, float vh, uint32_t colour, double alpha);

    // Bounding box, radius and masks.
    void ComputeBoundingRadius();
    void ComputeBoundingBox();
    void SetBBoxMode(int32_t mode);
    void SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPrecise(bool precise);
    void CreateMask();
    void SetCollisionMask(bool separate, int32_t boxMode, SBitmapRect box, int32_t kind, int32_t tolerance);
    void BuildMask(const SSpriteMask* orMask, SSpriteMask* target, const CBitmap32* frame, int32_t kind,
                   int32_t tolerance) const;
    void FreeMasks();
    const SSpriteMask* MaskFor(int32_t frame) const;

    bool CollidePoint(const SSpritePlacement& p, int32_t px, int32_t py) const;
    bool CollideRectangle(const SSpritePlacement& p, SBitmapRect r) const;
    bool CollideEllipse(const SSpritePlacement& p, SBitmapRect r) const;
    bool CollideLine(const SSpritePlacement& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollideSprite(const SSpritePlacement& a, const CSprite* other, const SSpritePlacement& b) const;

    // Made at run time.
    bool LoadFromFile(const char* path, const SSpriteLoadOptions& options);
    bool LoadPNG(const void* data, size_t size, const SSpriteLoadOptions& options);
    bool LoadJPEG(const void* data, size_t size, const SSpriteLoadOptions& options);
    bool LoadGIF(const void* data, size_t size, const SSpriteLoadOptions& options);
    bool LoadFromPixels(const void* pixels, int32_t width, int32_t height, const SSpriteLoadOptions& options);
    bool LoadStrip(BitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    void CreateFromBitmap(IBitmap* image, bool precise, bool transparent, bool smooth, bool preload, int32_t xOrigin,
                          int32_t yOrigin, bool keepAlpha);
    void AddFrameFromBitmap(IBitmap* image, bool transparent, bool smooth, bool keepAlpha);
    bool Merge(const CSprite* source);
    void SetAlphaFromSprite(const CSprite* source);
    void Assign(const CSprite* source);
    bool CopyFromTexturePages();

    // Fields.
    int32_t m_BBoxMode = 0;
    int32_t m_BBoxLeft = 0, m_BBoxTop = 0, m_BBoxRight = 0, m_BBoxBottom = 0;
    int32_t m_FrameCount = 0;
    int32_t m_Width = 1, m_Height = 1;
    int32_t m_XOrigin = 0, m_YOrigin = 0;
    int32_t m_BoundingRadius = 0;
    bool m_Precise = true, m_MasksBuilt = false, m_Transparent = true, m_Smooth = false, m_Preload = true;
    bool m_OwnsEntries = false;
    std::vector<SSpriteMask> m_Masks;
    std::vector<CBitmap32*> m_Bitmaps;
    std::vector<int32_t> m_Textures;
    STexturePageEntry** m_Entries = nullptr;  // one per frame, or null
    int32_t m_EntryCount = 0;
    const char* m_Name = nullptr;
    int32_t m_Index = 0;

    // Frees the page-entry list (and the entries when the sprite made them).
    void FreeEntries();

private:
    int32_t Frame(int32_t frame) const;
    void Rebuild();
};

// The table.
void Sprite_Free();
bool Sprite_Load(const SSpriteChunkRecord* const* records, int32_t count);  // null records leave a slot empty
int32_t Sprite_Count();
bool Sprite_Exists(int32_t index);
const char* Sprite_Name(int32_t index);
int32_t Sprite_Find(const char* name);
CSprite* Sprite_Data(int32_t index);
void Sprite_InitTextures();
void Sprite_End();
void Sprite_DeleteAll();
void Sprite_ClassShutdown();

int32_t Sprite_Add(const char* path, const SSpriteLoadOptions& options);
bool Sprite_Replace(int32_t index, const char* path, const SSpriteLoadOptions& options);
int32_t Sprite_AddAlpha(const char* path, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* path, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t target, int32_t source);
int32_t Sprite_AddEmpty();
// Decodes downloaded bytes into the sprite at index by their signature
// (JPEG, GIF, PNG); false with a console line when none decodes them.
bool Sprite_LoadDownloaded(int32_t index, const char* url, const void* data, size_t size,
                           const SSpriteLoadOptions& options);
// Completion of a sprite download on the main thread (event 60 with its map)
// and the release of its request record.
struct HTTP_REQ_CONTEXT;
int32_t Sprite_AsyncAddCallback(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad);
void Sprite_AsyncAddCleanup(HTTP_REQ_CONTEXT* request);

// The view rectangle that drawing culls against (set by the room drawing).
struct SCullRect
{
    int32_t left, top, right, bottom;
};
SCullRect GR_ViewRect();
// Room drawing stores the rectangle of the view it draws; until it first
// does, the rectangle is that of the device's current view.
void GR_SetViewRect(const SCullRect& rect);

// Shutdown: every sprite freed.
void Sprite_FreeAll();
