// The texture table (texture ids), texture pages and textured quads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct STexture;
class CBitmap32;

struct STextureInfo
{
    STexture* texture;
    int16_t imageWidth, imageHeight;
    float texelWidth, texelHeight;
    uint8_t used;
};

// A region of a texture page (22 bytes in the game data).
#pragma pack(push, 1)
struct STexturePageEntry
{
    int16_t x, y;            // stored region on the page
    int16_t w, h;
    int16_t xo, yo;          // offset of the region inside the full image
    int16_t cw, ch;          // size the region covers when drawn
    int16_t ow, oh;          // full image size
    uint16_t tp;             // page index, then the page's texture id
};
#pragma pack(pop)
static_assert(sizeof(STexturePageEntry) == 22, "the game data's record size");

// The texture records and the game data's pages: device textures, so the
// table lives as long as they do (Texture_FreeAll).
struct STextureTable
{
    STextureInfo** textures = nullptr;
    int32_t count = 0;
    int32_t* pageIds = nullptr;
    int32_t pageCount = 0;
};
extern STextureTable g_TextureTable;

int32_t Texture_FindFreeSlot();
int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget);
int32_t Texture_Wrap(STexture* texture, int32_t width, int32_t height);
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t bytes);
// A texture of the bitmap's pixels; -1 for none.
int32_t Texture_CreateFromBitmap(CBitmap32* bitmap);
int32_t Texture_CreateAlpha(int32_t width, int32_t height, const uint8_t* alpha);
int32_t Texture_LoadPage(const void* data, size_t size, uint32_t flags);
void Texture_Free(int32_t id);
void Texture_FreeTable();
void Texture_FreeAll();
void Texture_Shutdown();

STexture* Texture_Get(int32_t id);
STextureInfo* Texture_Info(int32_t id);
bool Texture_Exists(int32_t id);
double Texture_GetWidth(int32_t id);
double Texture_GetHeight(int32_t id);
void Texture_Preload(int32_t id);
void Texture_SetPriority(int32_t id, int32_t priority);
void Texture_Flush();
// 0xBBGGRR and alpha 0..1 to 0xAARRGGBB.
uint32_t Colour_ToARGB(uint32_t colour, double alpha);

// TXTR: the chunk body at [offset, offset + size) of the container. Offsets
// inside are checked against the container, and the images' pixels (each
// image counted once, pages that share one get one texture) against the
// budget; false with the reason (console and `error`) when they don't fit.
constexpr uint64_t TEXTURE_PAGE_PIXEL_BUDGET = 128ull * 1024 * 1024;
bool Texture_LoadTXTR(const uint8_t* container, size_t length, size_t offset, size_t size,
                      std::string* error = nullptr);
int32_t Texture_PageCount();
int32_t Texture_PageId(int32_t page);  // -1 outside the pages
// Replaces an entry's page index by that page's texture id.
void Texture_RemapEntryPage(STexturePageEntry* entry);
void Texture_FreePages();

// Textured quads; false when the id, entry or page is not valid.
bool Texture_Draw(int32_t id, float x, float y);
bool TPE_Draw(STexturePageEntry* entry, float x, float y);
bool TPE_DrawPos(STexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                 float y4, uint32_t colour, double alpha);
bool Texture_DrawExt(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, double alpha);
bool TPE_DrawExt(STexturePageEntry* entry, float xo, float yo, float x, float y, float xs, float ys, float angle,
                 uint32_t colour, double alpha);
bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                      float ys, float angle, uint32_t colour, double alpha);
bool TPE_DrawPart(STexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                  float xs, float ys, float angle, uint32_t colour, double alpha);
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha);
bool TPE_DrawGeneral(STexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     double alpha);
bool Texture_DrawTiled(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool htiled,
                       bool vtiled, float vx, float vy, float vw, float vh, uint32_t colour, double alpha);
bool TPE_DrawTiled(STexturePageEntry* entry, float xo, float yo, float x, float y, float xs, float ys, bool htiled,
                   bool vtiled, float vx, float vy, float vw, float vh, uint32_t colour, double alpha);
// Six-vertex list over four free corners (top-left, top-right, bottom-right,
// bottom-left) with their texture coordinates and colours.
void TPE_EmitQuad(STexture* texture, const float* x, const float* y, const float* u, const float* v,
                  const uint32_t* colours);

// Page entries handed to scripts as texture values: a handle is the
// entry's place in a table of the run, above every texture id.
constexpr int64_t TEXTURE_FIRST_ENTRY_HANDLE = 16385;
int64_t Texture_EntryHandle(const STexturePageEntry* entry);
// Null when the value is not a handle that was handed out.
const STexturePageEntry* Texture_EntryFromHandle(int64_t handle);

// Corner ids for shaders (shader_enable_corner_id).
void GR_SetCornerIds(bool enabled);
bool GR_CornerIds();
