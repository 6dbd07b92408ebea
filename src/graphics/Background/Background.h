// Backgrounds: the background table and CBackground, a single image drawn
// from a texture-page entry of the game data or from pixels of its own.
#pragma once
#include <cstddef>
#include <cstdint>

// Keeps background images in a table addressed by index and draws each one from one of two
// sources: a texture-page entry that belongs to the game data, or a bitmap and texture of its own.
// Background_Load fills the table from records, while the add, replace and download functions fill
// single slots through the load methods of CBackground. The drawing methods test the entry first
// and fall back to the background's own texture. A pointer from Background_Data stays valid only
// until that slot is deleted or the table is cleared, so longer-lived code should hold the index.
class CBitmap32;
class IBitmap;
struct STexturePageEntry;

// One BGND record as the game-data reader found it.
struct SBackgroundChunkRecord
{
    // May be null; Background_Load then stores an empty name.
    const char* name;
    bool transparent, smooth, preload;
    STexturePageEntry* entry;  // inside the container, or null
};

// Owns m_Bitmap and m_Texture but only borrows m_Entry. While m_Entry is set the drawing methods
// ignore m_Texture, so a method that gives the background its own pixels must leave m_Entry null.
class CBackground
{
public:
    CBackground() = default;
    ~CBackground();
    // Two objects holding the same m_Bitmap would both delete it, so copying goes through Assign.
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Keeps the pointer in record.entry, so the container holding that entry must outlive this
    // background or its next Reset.
    bool LoadFromChunk(const SBackgroundChunkRecord& record);
    void InitTexture();
    void FreeTexture();
    // The page entry when there is one, else null and the texture id in *id.
    STexturePageEntry* GetTexture(int32_t* id) const;
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool GetTransparent() const { return m_Transparent; }
    bool GetSmooth() const { return m_Smooth; }
    bool GetPreload() const { return m_Preload; }
    const CBitmap32* GetBitmap() const { return m_Bitmap; }

    void Assign(const CBackground* source);
    // Returns false and changes nothing when there is already a bitmap, when there is no entry, or
    // when the page cannot be read.
    bool CopyFromTexturePage();
    void CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
    void SetAlphaFromBackground(const CBackground* source);
    bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadPNG(const void* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadJPEG(const void* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadGIF(const void* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadFromPixels(const void* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                        bool preload, bool keepAlpha);

    // Drawing; angles in degrees, colours 0xBBGGRR, alpha 0..1.
    void Draw(float x, float y);
    void DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour, double alpha);
    void DrawStretched(float x, float y, float w, float h, uint32_t colour, double alpha);
    void DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys, uint32_t colour,
                  double alpha);
    void DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys, float angle,
                     uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha);
    void DrawTiled(float x, float y, float xs, float ys, bool htiled, bool vtiled, float vx, float vy, float vw,
                   float vh, uint32_t colour, double alpha);

private:
    void Reset();

    int32_t m_Width = 0, m_Height = 0;
    bool m_Transparent = false, m_Smooth = false, m_Preload = false;
    // -1 means no texture; 0 is a usable id, which is why FreeTexture tests for >= 0.
    int32_t m_Texture = -1;
    // Kept after the texture is made, so InitTexture can rebuild the texture at any time.
    CBitmap32* m_Bitmap = nullptr;
    // Never deleted here; after Assign two backgrounds can point at the same entry.
    STexturePageEntry* m_Entry = nullptr;
};

void Background_Free();
bool Background_Load(const SBackgroundChunkRecord* const* records, int32_t count);
void Background_DeleteAll();
void Background_InitTextures();
int32_t Background_Count();
bool Background_Exists(int32_t index);
const char* Background_Name(int32_t index);
int32_t Background_Find(const char* name);
CBackground* Background_Data(int32_t index);
int32_t Background_AddEmpty();
int32_t Background_Add(const char* path, bool transparent, bool smooth, bool preload);
// For a URL the result is false even though the download has started.
bool Background_Replace(int32_t index, const char* path, bool transparent, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* path, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* path, bool preload);
bool Background_Delete(int32_t index);
int32_t Background_Duplicate(int32_t index);
// The target may be a deleted slot inside the table, which is then filled again.
bool Background_Assign(int32_t target, int32_t source);
bool Background_LoadDownloaded(int32_t index, const char* url, const void* data, size_t size, bool transparent,
                               bool smooth, bool preload);
// Completion of a background download (event 60 with its map) and the
// release of its request record.
struct HTTP_REQ_CONTEXT;
int32_t Background_AsyncAddCallback(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad);
void Background_AsyncAddCleanup(HTTP_REQ_CONTEXT* request);
void Background_End();
bool Background_GetSize(int32_t index, int32_t* width, int32_t* height);

// Shutdown: every background freed.
void Background_FreeAll();
