// The texture table, texture pages of the game data and textured quads.
#include "graphics/Texture/Graphics_Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

// Keeps textures under integer ids, loads the game data's pages into that same table, and turns
// draw calls into coloured, textured vertices in the graphics batch. A page entry reaches its
// texture in two steps: loading fills pageIds, then remapping replaces the entry's page index with
// a texture id, so entries must be remapped after loading and before drawing. Draws look up the
// record, work out corners and texture coordinates, then write vertices at the current depth. The
// table, the corner id switch and the script handle list are shared state that outlives a single
// call.
STextureTable g_TextureTable;

namespace
{
// How textured quads are drawn, as a run set it.
struct STextureDrawState
{
    bool cornerIds = false;
};
TLayerState<STextureDrawState> g_TextureDraw(EStateLayer::Graphics, "texture drawing");

// The page entries handed to scripts, in the order of their handles.
// Entries of the game data live as long as the run.
struct SEntryHandles
{
    // Pointers are borrowed, not owned. A handle is the position here plus a fixed base, so
    // erasing or reordering elements would make handles already given out point at other entries.
    std::vector<const STexturePageEntry*> entries;
};
TLayerState<SEntryHandles> g_EntryHandles(EStateLayer::Graphics, "texture entry handles");

// Assembles the value byte by byte, least significant first, so it works at unaligned offsets and
// on hosts of either byte order.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The image size comes from the caller but the texel size from the device texture, which may be
// larger. A 100 pixel image in a 128 pixel texture gets a texel width of 1/128, so its right edge
// lies at 0.78125 rather than 1.
void SetFromRecord(STextureInfo* info, STexture* t, int32_t width, int32_t height)
{
    info->texture = t;
    info->imageWidth = static_cast<int16_t>(width);
    info->imageHeight = static_cast<int16_t>(height);
    info->texelWidth = t ? 1.0f / static_cast<float>(t->Width()) : 0.0f;
    info->texelHeight = t ? 1.0f / static_cast<float>(t->Height()) : 0.0f;
}

// Rounds down, so 0.5 gives 127.5 and then 127. AlphaByteRound gives 128 for the same alpha; the
// draws differ in which one they use, so swapping them changes pixels.
uint32_t AlphaByteTrunc(double alpha)
{
    double a = alpha * 255.0;
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 0
    // instead of reaching the integer cast.
    if (!(a > 0.0))
        return 0;
    if (a > 255.0)
        return 255;
    return static_cast<uint32_t>(a);
}

// Rounds to the nearest byte, with ties going to the even value in the default rounding mode, so
// 0.5 gives 128.
uint32_t AlphaByteRound(double alpha)
{
    double a = std::clamp(alpha * 255.0, 0.0, 255.0);
    // std::clamp passes NaN through, so it has to be caught before the cast.
    if (std::isnan(a))
        a = 0.0;
    return static_cast<uint32_t>(std::nearbyint(a));
}

// Swaps red and blue while adding alpha: 0x0000FF with alpha byte 255 becomes 0xFFFF0000. The old
// top byte of the colour is dropped.
uint32_t WithAlphaByte(uint32_t colour, uint32_t alphaByte)
{
    return (alphaByte << 24) | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// White leaves the texture's own colours unchanged, so the plain draws are affected by the global
// alpha alone.
uint32_t DrawAlphaColour()
{
    return Colour_ToARGB(0xFFFFFF, GR_GetAlpha());
}

}  // namespace

// Ids are written into vertex colours as quads are emitted, so a change affects later quads and
// not vertices already in the batch.
void GR_SetCornerIds(bool enabled)
{
    g_TextureDraw.cornerIds = enabled;
}

bool GR_CornerIds()
{
    return g_TextureDraw.cornerIds;
}

namespace
{
// Marks corner n (0..3) in the lowest bits of red (high bit) and blue (low bit).
uint32_t CornerId(uint32_t argb, int n)
{
    if (!g_TextureDraw.cornerIds)
        return argb;
    // Clears bit 16 and bit 0 first, so the id doesn't mix with the colour's own low bits. Corner
    // 2 then sets the red bit, corner 1 the blue bit, corner 3 both and corner 0 neither; red and
    // blue shift by at most one step.
    argb &= ~0x00010001u;
    return argb | (static_cast<uint32_t>((n >> 1) & 1) << 16) | static_cast<uint32_t>(n & 1);
}

// The common gate for ids coming from outside: negative, past the end, missing and freed ids all
// give null. A used record can still hold a null texture, because a page that failed to decode
// keeps its slot.
STextureInfo* Valid(int32_t id)
{
    if (id < 0 || id >= g_TextureTable.count || !g_TextureTable.textures[id] || !g_TextureTable.textures[id]->used)
        return nullptr;
    return g_TextureTable.textures[id];
}

// Reads tp as a texture id, which holds only after Texture_RemapEntryPage. Before that it is a
// page index and could match an unrelated texture.
STextureInfo* PageOf(const STexturePageEntry* e)
{
    return e ? Valid(static_cast<int32_t>(e->tp)) : nullptr;
}

struct SCorners
{
    float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
};

// Local corners from an anchor, rotated when the angle passes the threshold.
SCorners Place(float x, float y, float l, float t, float r, float b, float angle, float threshold)
{
    const float dx[4] = {l, r, r, l}, dy[4] = {t, t, b, b};
    SCorners c;
    // Below the threshold the turn is skipped and the corners stay exactly axis aligned. Callers
    // that don't rotate pass angle 0 with threshold 1 to take this path.
    if (std::fabs(angle) < threshold)
    {
        for (int i = 0; i < 4; ++i)
        {
            c.x[i] = x + dx[i];
            c.y[i] = y + dy[i];
        }
        return c;
    }
    // The angle is in radians and turns counter-clockwise on a screen whose y grows downwards: at
    // a quarter turn the offset (1, 0) becomes (0, -1), which is up. The anchor (x, y) stays
    // fixed.
    float s = std::sin(angle), co = std::cos(angle);
    for (int i = 0; i < 4; ++i)
    {
        c.x[i] = x + co * dx[i] + s * dy[i];
        c.y[i] = y - s * dx[i] + co * dy[i];
    }
    return c;
}

// Writes four vertices in corner order and lets the fan share them, where EmitList writes six.
// Both read the current depth once, so a quad lies at a single depth.
void EmitFan(STexture* texture, const SCorners& c, float u0, float v0, float u1, float v1, const uint32_t* colours)
{
    auto* v = static_cast<SVertexPCT*>(GR_Batch_Alloc(6, texture, 24, 4));
    const float u[4] = {u0, u1, u1, u0}, w[4] = {v0, v0, v1, v1};
    float z = D3D_GetDepth();
    for (int i = 0; i < 4; ++i)
        v[i] = SVertexPCT{c.x[i], c.y[i], z, colours[i], u[i], w[i]};
}

void EmitList(STexture* texture, const SCorners& c, float u0, float v0, float u1, float v1, const uint32_t* colours)
{
    const float u[4] = {u0, u1, u1, u0}, w[4] = {v0, v0, v1, v1};
    TPE_EmitQuad(texture, c.x, c.y, u, w, colours);
}

void Fill4(uint32_t* out, uint32_t colour)
{
    out[0] = out[1] = out[2] = out[3] = colour;
}

// The cropping steps shared by the part and general draws of page entries.
struct SPart
{
    // The width and height are unscaled, while x and y are already in target coordinates. ul and
    // vl say how far into the drawn region the part starts, before conversion to stored pixels.
    float x, y, width, height, ul, vl;
};

// An entry may hold a trimmed region of its full image, and the requested part is given in full
// image coordinates. Where the part starts before the region, the empty margin is cut off and the
// position moved by as much; otherwise the start inside the region goes into ul or vl.
SPart CropPart(const STexturePageEntry* e, float left, float top, float width, float height, float x, float y,
               float xs, float ys, float angle)
{
    float s = std::sin(angle), c = std::cos(angle);
    SPart p{x, y, width, height, 0.0f, 0.0f};
    if (e->xo > left)
    {
        // With xo 4, left 0, width 20 and no rotation, d is 4: the width drops to 16 and x moves
        // right by 4 times xs. The move follows the rotated x axis, so a turned part keeps its
        // place.
        float d = e->xo - left;
        p.width -= d;
        p.x += std::trunc(d * c * xs);
        p.y -= std::trunc(d * s * ys);
    }
    else
        p.ul = left - e->xo;
    if (e->yo > top)
    {
        // The same for the top margin, moving along the rotated y axis, which is why sine feeds x
        // and cosine feeds y here.
        float d = e->yo - top;
        p.height -= d;
        p.x += std::trunc(d * s * xs);
        p.y += std::trunc(d * c * ys);
    }
    else
        p.vl = top - e->yo;
    // The part can't be larger than the region's drawn size; a part reaching past it shrinks
    // instead of showing neighbouring images on the page.
    p.width = std::min(p.width, static_cast<float>(e->cw));
    p.height = std::min(p.height, static_cast<float>(e->ch));
    return p;
}

void PartUV(const STexturePageEntry* e, const STextureInfo* page, const SPart& p, float* u0, float* v0, float* u1,
            float* v1)
{
    // The stored size can differ from the drawn size, so lengths are converted before they become
    // texture coordinates. With w 32 and cw 64 the ratio is 0.5, and 10 drawn pixels cover 5
    // stored ones. A zero drawn size gives ratio 0 instead of a division by zero.
    float rx = e->cw ? static_cast<float>(e->w) / e->cw : 0.0f;
    float ry = e->ch ? static_cast<float>(e->h) / e->ch : 0.0f;
    *u0 = (e->x + rx * p.ul) * page->texelWidth;
    *v0 = (e->y + ry * p.vl) * page->texelHeight;
    *u1 = (e->x + rx * p.ul + rx * p.width) * page->texelWidth;
    *v1 = (e->y + ry * p.vl + ry * p.height) * page->texelHeight;
}

// The part of a page entry cropped to what it holds, placed at (x, y) scaled
// and turned (threshold as Place takes it), drawn with the corner colours.
void DrawCroppedPart(const STexturePageEntry* e, const STextureInfo* page, float left, float top, float width,
                     float height, float x, float y, float xs, float ys, float angle, const uint32_t* colours,
                     float threshold)
{
    // Cropping comes first because it changes both the size and the anchor that Place works from.
    // The anchor is the part's top-left corner, so the quad turns around that point.
    SPart p = CropPart(e, left, top, width, height, x, y, xs, ys, angle);
    SCorners c = Place(p.x, p.y, 0, 0, p.width * xs, p.height * ys, angle, threshold);
    float u0, v0, u1, v1;
    PartUV(e, page, p, &u0, &v0, &u1, &v1);
    EmitList(page->texture, c, u0, v0, u1, v1, colours);
}

// Covers the whole stored region. It uses w and h, not cw and ch, so a region stored smaller than
// it is drawn gets stretched to fit.
void EntryUV(const STexturePageEntry* e, const STextureInfo* page, float* u0, float* v0, float* u1, float* v1)
{
    *u0 = e->x * page->texelWidth;
    *v0 = e->y * page->texelHeight;
    *u1 = (e->x + e->w) * page->texelWidth;
    *v1 = (e->y + e->h) * page->texelHeight;
}

// while (target > p + step) p += step, without stepping through a huge gap.
void StepUpTo(double& p, double step, double target)
{
    if (target > p + step)
    {
        p += std::floor((target - p - step) / step) * step;
        // The jump is computed with rounding, so this loop settles the last step or so exactly.
        while (target > p + step)
            p += step;
    }
}

// while (p >= limit) p -= step, likewise.
void StepDownBelow(double& p, double step, double limit)
{
    if (p >= limit)
    {
        p -= std::floor((p - limit) / step) * step;
        while (p >= limit)
            p -= step;
    }
}

// A field of tiles is bounded, so a huge view or a tiny tile can't stall a frame.
constexpr int64_t kMaxTiles = 1 << 20;

// With an infinite view edge the tiling loops would stop only at the tile limit, and NaN would
// break their comparisons, so callers draw nothing for such views.
bool FiniteView(float vx, float vy, float vw, float vh)
{
    return std::isfinite(vx) && std::isfinite(vy) && std::isfinite(vw) && std::isfinite(vh);
}

// Changes the entry itself, so the minimum size of 1 stays for later draws as well. This is why
// the draws take a non-const entry.
void FixTargetSize(STexturePageEntry* e)
{
    if (e->cw == 0)
        e->cw = 1;
    if (e->ch == 0)
        e->ch = 1;
}
}  // namespace

uint32_t Colour_ToARGB(uint32_t colour, double alpha)
{
    return WithAlphaByte(colour, AlphaByteTrunc(alpha));
}

// Looks for the same pointer, not equal contents, and adds it on the first request. The first
// entry gets 16385 and the next 16386, and asking again returns the same number. The search is
// linear in the number of entries handed out.
int64_t Texture_EntryHandle(const STexturePageEntry* entry)
{
    std::vector<const STexturePageEntry*>& list = g_EntryHandles.entries;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == entry)
            return TEXTURE_FIRST_ENTRY_HANDLE + static_cast<int64_t>(i);
    list.push_back(entry);
    return TEXTURE_FIRST_ENTRY_HANDLE + static_cast<int64_t>(list.size() - 1);
}

const STexturePageEntry* Texture_EntryFromHandle(int64_t handle)
{
    // A plain texture id lies below the base and gives a negative index, which is how callers can
    // tell the two kinds of value apart.
    int64_t i = handle - TEXTURE_FIRST_ENTRY_HANDLE;
    if (i < 0 || i >= static_cast<int64_t>(g_EntryHandles.entries.size()))
        return nullptr;
    return g_EntryHandles.entries[static_cast<size_t>(i)];
}

// Returns a slot without claiming it. The caller must set used before the next call, or that call
// would return the same slot.
int32_t Texture_FindFreeSlot()
{
    for (int32_t i = 0; i < g_TextureTable.count; ++i)
        if (!g_TextureTable.textures[i]->used)
            return i;
    // Growing may move the pointer array, but the records are allocated one by one and stay put,
    // so a STextureInfo pointer survives growth while a saved pointer to the array may not.
    g_TextureTable.textures = static_cast<STextureInfo**>(
        MemoryManager::ReAlloc(g_TextureTable.textures, sizeof(STextureInfo*) * (g_TextureTable.count + 1), __FILE__, 64));
    g_TextureTable.textures[g_TextureTable.count] = static_cast<STextureInfo*>(MemoryManager::Alloc(sizeof(STextureInfo), __FILE__, 69, true));
    return g_TextureTable.count++;
}

int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget)
{
    STexture* t = GR_Texture_Create(width, height, 1, renderTarget ? 1 : 0, TEXKIND_A8R8G8B8);
    if (!t)
        return -1;
    // The slot is taken after the device texture exists, so a failed creation leaves the table
    // unchanged.
    int32_t id = Texture_FindFreeSlot();
    SetFromRecord(g_TextureTable.textures[id], t, width, height);
    g_TextureTable.textures[id]->used = 1;
    return id;
}

// Gives an existing device texture an id. Texture_Free releases it like the others, so ownership
// passes to the table. The texel size comes from the given size, which should therefore be the
// texture's real size.
int32_t Texture_Wrap(STexture* texture, int32_t width, int32_t height)
{
    int32_t id = Texture_FindFreeSlot();
    STextureInfo* info = g_TextureTable.textures[id];
    info->texture = texture;
    info->imageWidth = static_cast<int16_t>(width);
    info->imageHeight = static_cast<int16_t>(height);
    info->texelWidth = width ? 1.0f / static_cast<float>(width) : 0.0f;
    info->texelHeight = height ? 1.0f / static_cast<float>(height) : 0.0f;
    info->used = 1;
    return id;
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t bytes)
{
    SImageInfo info;
    // The byte count decides the format: exactly four bytes per pixel means raw pixels, anything
    // else goes to the image decoder. For 16 by 16 the raw count is 1024. Widening before the
    // multiplication keeps large sizes from overflowing 32 bits.
    STexture* t = bytes == static_cast<size_t>(width) * height * 4
                      ? GR_Texture_CreateFromPixels(data, width, height, &info)
                      : GR_Texture_LoadImage(data, bytes, &info, TEXKIND_A8R8G8B8);
    if (!t)
        return -1;
    int32_t id = Texture_FindFreeSlot();
    SetFromRecord(g_TextureTable.textures[id], t, width, height);
    g_TextureTable.textures[id]->used = 1;
    return id;
}

int32_t Texture_CreateFromBitmap(CBitmap32* bitmap)
{
    if (!bitmap || !bitmap->IsValid())
        return -1;
    int32_t bytes = 0;
    uint32_t* px = bitmap->GetBuffer(&bytes);
    if (!px || bytes <= 0)
        return -1;
    return Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), px, static_cast<size_t>(bytes));
}

// Turns one alpha byte per pixel into white with that alpha, so the colour given at draw time sets
// the final tint.
int32_t Texture_CreateAlpha(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (width < 1 || height < 1 || !alpha)
        return -1;
    size_t count = static_cast<size_t>(width) * height;
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, 445, false));
    for (size_t i = 0; i < count; ++i)
        pixels[i] = (static_cast<uint32_t>(alpha[i]) << 24) | 0x00FFFFFFu;
    int32_t id = Texture_Create(width, height, false);
    if (id >= 0 && !GR_Texture_Upload(g_TextureTable.textures[id]->texture, 0, width, height, pixels))
    {
        // The id exists already when the upload fails, so it is released here and its slot becomes
        // free again. The temporary pixels are freed on both paths.
        Texture_Free(id);
        id = -1;
    }
    MEM_FREE(pixels);
    return id;
}

// Claims a slot even when decoding gives no texture, so a page still has a valid id and later
// pages keep their numbers. Zeroing info first leaves the size at 0 if the loader doesn't fill it
// in, and the texel size is then 0 too.
int32_t Texture_LoadPage(const void* data, size_t size, uint32_t)
{
    SImageInfo info{};
    STexture* t = GR_Texture_LoadImage(data, size, &info, TEXKIND_A8R8G8B8);
    int32_t id = Texture_FindFreeSlot();
    STextureInfo* e = g_TextureTable.textures[id];
    e->texture = t;
    e->imageWidth = static_cast<int16_t>(info.width);
    e->imageHeight = static_cast<int16_t>(info.height);
    e->texelWidth = info.width > 0 ? 1.0f / static_cast<float>(info.width) : 0.0f;
    e->texelHeight = info.height > 0 ? 1.0f / static_cast<float>(info.height) : 0.0f;
    e->used = 1;
    return id;
}

// Keeps the record for reuse, so an id held after this call may later name a different texture.
// Unknown or freed ids are ignored, which makes a second call harmless.
void Texture_Free(int32_t id)
{
    STextureInfo* info = Valid(id);
    if (!info)
        return;
    GR_Texture_Free(info->texture);
    info->texture = nullptr;
    info->used = 0;
}

// Frees the records and the array but not the device textures, whose pointers would be lost.
// Texture_FreeAll releases those first.
void Texture_FreeTable()
{
    for (int32_t i = 0; i < g_TextureTable.count; ++i)
        MEM_FREE(g_TextureTable.textures[i]);
    if (g_TextureTable.textures)
        MEM_FREE(g_TextureTable.textures);
    g_TextureTable.textures = nullptr;
    g_TextureTable.count = 0;
}

void Texture_FreeAll()
{
    for (int32_t i = 0; i < g_TextureTable.count; ++i)
        if (g_TextureTable.textures[i]->used)
            Texture_Free(i);
    Texture_FreeTable();
    Texture_FreePages();
}

void Texture_Shutdown()
{
    Texture_FreeAll();
}

STexture* Texture_Get(int32_t id)
{
    STextureInfo* info = Valid(id);
    return info ? info->texture : nullptr;
}

STextureInfo* Texture_Info(int32_t id)
{
    return Valid(id);
}

bool Texture_Exists(int32_t id)
{
    return Valid(id) != nullptr;
}

// Gives the share of the device texture the image fills, not pixels: 100 pixels in a 128 pixel
// texture give 0.78125. Unknown ids give 1.
double Texture_GetWidth(int32_t id)
{
    STextureInfo* info = Valid(id);
    return info ? static_cast<double>(info->imageWidth * info->texelWidth) : 1.0;
}

double Texture_GetHeight(int32_t id)
{
    STextureInfo* info = Valid(id);
    return info ? static_cast<double>(info->imageHeight * info->texelHeight) : 1.0;
}

void Texture_Preload(int32_t id)
{
    STexture* t = Texture_Get(id);
    // The record may hold no texture, and the texture may have no device object at the moment;
    // both cases are skipped.
    if (t && t->texture)
        t->texture->PreLoad();
}

void Texture_SetPriority(int32_t id, int32_t priority)
{
    STexture* t = Texture_Get(id);
    if (t && t->texture)
        t->texture->SetPriority(static_cast<uint32_t>(priority));
}

void Texture_Flush()
{
    // Walks the list of device textures instead of the id table, so textures without an id are
    // flushed too.
    for (STexture* t = g_DeviceTextures.list; t; t = t->next)
        GR_Texture_Flush(t);
    Surface_MarkAllUnused();
}

// ---- Texture pages ----------------------------------------------------------
namespace
{
uint32_t ReadU32BigEndian(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The pixels a page's image says it has, read from its header without
// decoding: a "RAW " block or a PNG file; 0 for anything else.
uint64_t StatedPixels(const uint8_t* data, size_t size)
{
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr)
        return 0;
    // Width and height follow the tag as little-endian words, hence the 12 bytes needed. Widening
    // before multiplying keeps the product of two 32-bit sizes exact.
    if (size >= 12 && std::memcmp(data, "RAW ", 4) == 0)
        return static_cast<uint64_t>(ReadU32(data + 4)) * ReadU32(data + 8);
    // In a PNG the 8 byte signature is followed by the length and name of the first chunk, which
    // puts width at 16 and height at 20, both big-endian. At least 24 bytes are needed to read
    // them.
    if (size >= 24 && std::memcmp(data, kPngSignature, 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0)
        return static_cast<uint64_t>(ReadU32BigEndian(data + 16)) * ReadU32BigEndian(data + 20);
    return 0;
}

// Returns false so a check can report and leave in one statement. The error pointer may be null;
// the console gets the message either way.
bool RefusePages(std::string* error, const std::string& why)
{
    DebugConsole->Output("%s\n", why.c_str());
    if (error)
        *error = why;
    return false;
}
}  // namespace

bool Texture_LoadTXTR(const uint8_t* container, size_t length, size_t offset, size_t size, std::string* error)
{
    // The order matters: offset is compared first so that length - offset can't wrap around, and
    // the sizes are compared by subtraction because a sum could overflow.
    if (!container || offset > length || size > length - offset || size < 4)
        return RefusePages(error, "TXTR chunk lies outside the game data");
    uint32_t count = ReadU32(container + offset);
    // Dividing the room instead of multiplying the count avoids overflow. A chunk of 20 bytes has
    // room for (20 - 4) / 4 = 4 pages.
    if (count > (size - 4) / 4)
        return RefusePages(error, "TXTR chunk holds " + std::to_string(count) + " pages but has room for " +
                                      std::to_string((size - 4) / 4));
    // Every page is checked, and the pixels of its image counted once however
    // many pages share it, before anything is decoded.
    std::vector<uint32_t> flags(count), dataOffsets(count);
    std::unordered_map<uint32_t, int32_t> shared;  // data offset -> texture id
    uint64_t pixels = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        size_t record = ReadU32(container + offset + 4 + static_cast<size_t>(i) * 4);
        // The record's first two words are read below, so 8 bytes must remain after its start.
        if (record > length || length - record < 8)
            return RefusePages(error, "TXTR page " + std::to_string(i) + " lies outside the game data");
        flags[i] = ReadU32(container + record);
        dataOffsets[i] = ReadU32(container + record + 4);
        // Offset 0 means a page without an image. It is still given an id in the second pass.
        if (dataOffsets[i] == 0)
            continue;
        if (dataOffsets[i] >= length)
            return RefusePages(error, "TXTR page " + std::to_string(i) + " lies outside the game data");
        // emplace succeeds for the first page with a given offset, so offsets 100, 200, 100 add
        // two images. The id stays -1 until the second pass loads it.
        if (shared.emplace(dataOffsets[i], -1).second)
            pixels += StatedPixels(container + dataOffsets[i], length - dataOffsets[i]);
        // Testing after each page keeps the sum within the budget before the next addition, so
        // even the largest size a header can state can't wrap the 64-bit total.
        if (pixels > TEXTURE_PAGE_PIXEL_BUDGET)
            return RefusePages(error, "the texture pages hold more than " + std::to_string(TEXTURE_PAGE_PIXEL_BUDGET) +
                                          " pixels (page " + std::to_string(i) + " passes the limit)");
    }
    // Reached once the checks have passed, so a refused chunk leaves the earlier page list in
    // place. This drops the list alone; textures of earlier pages stay in the table.
    Texture_FreePages();
    // Room for at least one id, so a chunk with no pages doesn't ask for zero bytes.
    g_TextureTable.pageIds = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * (count ? count : 1)));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* data = nullptr;
        size_t dataSize = 0;
        if (dataOffsets[i] != 0)
        {
            // Pages that share one image share its texture.
            int32_t& id = shared[dataOffsets[i]];
            // The reference points into the map, so the id stored below is what a later page with
            // the same offset finds here. The keys all exist from the first pass, so nothing is
            // inserted meanwhile.
            if (id >= 0)
            {
                g_TextureTable.pageIds[i] = id;
                g_TextureTable.pageCount = static_cast<int32_t>(i) + 1;
                continue;
            }
            data = container + dataOffsets[i];
            // A page may run to the end of the game data but never past it.
            dataSize = length - dataOffsets[i];
            id = Texture_LoadPage(data, dataSize, flags[i] & 1);
            g_TextureTable.pageIds[i] = id;
        }
        else
        {
            g_TextureTable.pageIds[i] = Texture_LoadPage(nullptr, 0, flags[i] & 1);
        }
        // Raised page by page, so the count covers only ids already written.
        g_TextureTable.pageCount = static_cast<int32_t>(i) + 1;
    }
    g_TextureTable.pageCount = static_cast<int32_t>(count);
    return true;
}

int32_t Texture_PageCount()
{
    return g_TextureTable.pageCount;
}

int32_t Texture_PageId(int32_t page)
{
    return (page >= 0 && page < g_TextureTable.pageCount) ? g_TextureTable.pageIds[page] : -1;
}

// Run this once per entry: tp then holds a texture id, and a second run would look that id up as a
// page index.
void Texture_RemapEntryPage(STexturePageEntry* entry)
{
    if (!entry)
        return;
    // Read as signed, so 0xFFFF becomes -1 and is rejected. A rejected entry keeps its old value.
    int32_t page = static_cast<int16_t>(entry->tp);
    if (page < 0 || page >= g_TextureTable.pageCount)
    {
        DebugConsole->Output("what!!!!\n");
        return;
    }
    entry->tp = static_cast<uint16_t>(g_TextureTable.pageIds[page] & 0xFFFF);
}

// Forgets which page has which id. The textures themselves stay until Texture_Free or
// Texture_FreeAll.
void Texture_FreePages()
{
    if (g_TextureTable.pageIds)
        MEM_FREE(g_TextureTable.pageIds);
    g_TextureTable.pageIds = nullptr;
    g_TextureTable.pageCount = 0;
}

// ---- Textured quads ----------------------------------------------------------
void TPE_EmitQuad(STexture* texture, const float* x, const float* y, const float* u, const float* v,
                  const uint32_t* colours)
{
    // Two triangles that share the diagonal from corner 0 to corner 2. The order is indexed so
    // that a corner used twice gets the same corner id both times.
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    auto* out = static_cast<SVertexPCT*>(GR_Batch_Alloc(4, texture, 24, 6));
    float z = D3D_GetDepth();
    for (int i = 0; i < 6; ++i)
    {
        int k = order[i];
        out[i] = SVertexPCT{x[k], y[k], z, CornerId(colours[k], k), u[k], v[k]};
    }
}

bool Texture_Draw(int32_t id, float x, float y)
{
    STextureInfo* t = Valid(id);
    if (!t)
        return false;
    uint32_t colours[4];
    Fill4(colours, DrawAlphaColour());
    SCorners c = Place(x, y, 0, 0, t->imageWidth, t->imageHeight, 0, 1);
    // Stops at the image's edge within the texture, so padding in a larger texture isn't shown.
    EmitList(t->texture, c, 0, 0, t->imageWidth * t->texelWidth, t->imageHeight * t->texelHeight, colours);
    return true;
}

bool TPE_Draw(STexturePageEntry* e, float x, float y)
{
    STextureInfo* page = PageOf(e);
    if (!page)
        return false;
    FixTargetSize(e);
    uint32_t colours[4];
    Fill4(colours, DrawAlphaColour());
    // (x, y) is the origin of the full image, not of the stored region. With x 100, xo 4 and cw 10
    // the quad runs from 104 to 114.
    SCorners c = Place(x, y, e->xo, e->yo, e->xo + e->cw, e->yo + e->ch, 0, 1);
    float u0, v0, u1, v1;
    EntryUV(e, page, &u0, &v0, &u1, &v1);
    EmitList(page->texture, c, u0, v0, u1, v1, colours);
    return true;
}

bool TPE_DrawPos(STexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, double alpha)
{
    STextureInfo* page = PageOf(e);
    if (!page)
        return false;
    uint32_t colours[4];
    Fill4(colours, Colour_ToARGB(colour, alpha));
    // The corners run top-left, top-right, bottom-right, bottom-left, matching the texture
    // coordinates. The entry's offset and drawn size play no part here.
    SCorners c{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    float u0, v0, u1, v1;
    EntryUV(e, page, &u0, &v0, &u1, &v1);
    EmitList(page->texture, c, u0, v0, u1, v1, colours);
    return true;
}

bool Texture_DrawExt(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, double alpha)
{
    STextureInfo* t = Valid(id);
    if (!t)
        return false;
    // A page without a decoded size is drawn as 8 by 8. The texel size of 0.125 makes the
    // coordinates span 0 to 1, and the change stays in the record for later calls.
    if (t->imageWidth == 0 || t->imageHeight == 0)
    {
        t->imageWidth = t->imageHeight = 8;
        t->texelWidth = t->texelHeight = 0.125f;
    }
    uint32_t colours[4];
    Fill4(colours, Colour_ToARGB(colour, alpha));
    // The origin is scaled with the image and lands on (x, y), which is also the turning point.
    // With xo 16, xs 2 and a width of 32 the quad reaches from x - 32 to x + 32.
    float l = -xo * xs, tp = -yo * ys;
    SCorners c = Place(x, y, l, tp, l + t->imageWidth * xs, tp + t->imageHeight * ys, angle, 0.001f);
    EmitFan(t->texture, c, 0, 0, t->imageWidth * t->texelWidth, t->imageHeight * t->texelHeight, colours);
    return true;
}

bool TPE_DrawExt(STexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys, float angle,
                 uint32_t colour, double alpha)
{
    STextureInfo* page = PageOf(e);
    if (!page)
        return false;
    FixTargetSize(e);
    uint32_t colours[4];
    Fill4(colours, Colour_ToARGB(colour, alpha));
    // The region's offset counts towards the origin: with an entry offset of 4, an origin of 16
    // and xs 2 the left edge is at -24. Trimmed and untrimmed images thus turn around the same
    // point.
    float l = (e->xo - xo) * xs, tp = (e->yo - yo) * ys;
    SCorners c = Place(x, y, l, tp, l + e->cw * xs, tp + e->ch * ys, angle, 0.001f);
    float u0, v0, u1, v1;
    EntryUV(e, page, &u0, &v0, &u1, &v1);
    EmitList(page->texture, c, u0, v0, u1, v1, colours);
    return true;
}

bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                      float ys, float angle, uint32_t colour, double alpha)
{
    STextureInfo* t = Valid(id);
    if (!t)
        return false;
    uint32_t colours[4];
    Fill4(colours, Colour_ToARGB(colour, alpha));
    // The part's top-left corner is the anchor and turning point. The rectangle is used as given,
    // without clipping it to the image.
    SCorners c = Place(x, y, 0, 0, width * xs, height * ys, angle, 0.001f);
    EmitFan(t->texture, c, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
            (top + height) * t->texelHeight, colours);
    return true;
}

bool TPE_DrawPart(STexturePageEntry* e, float left, float top, float width, float height, float x, float y, float xs,
                  float ys, float angle, uint32_t colour, double alpha)
{
    STextureInfo* page = PageOf(e);
    if (!page)
        return false;
    uint32_t colours[4];
    Fill4(colours, Colour_ToARGB(colour, alpha));
    DrawCroppedPart(e, page, left, top, width, height, x, y, xs, ys, angle, colours, 0.001f);
    return true;
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
{
    STextureInfo* t = Valid(id);
    if (!t)
        return false;
    uint32_t a = AlphaByteTrunc(alpha);
    // One alpha serves the four colours, which run clockwise from the top-left corner.
    const uint32_t colours[4] = {WithAlphaByte(c1, a), WithAlphaByte(c2, a), WithAlphaByte(c3, a),
                                 WithAlphaByte(c4, a)};
    SCorners c = Place(x, y, 0, 0, width * xs, height * ys, angle, 0.01f);
    EmitFan(t->texture, c, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
            (top + height) * t->texelHeight, colours);
    return true;
}

bool TPE_DrawGeneral(STexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     double alpha)
{
    STextureInfo* page = PageOf(e);
    if (!page)
        return false;
    // Rounds the alpha where Texture_DrawGeneral truncates it, so alpha 0.5 gives 128 here and 127
    // there.
    uint32_t a = AlphaByteRound(alpha);
    const uint32_t colours[4] = {WithAlphaByte(c1, a), WithAlphaByte(c2, a), WithAlphaByte(c3, a),
                                 WithAlphaByte(c4, a)};
    DrawCroppedPart(e, page, left, top, width, height, x, y, xs, ys, angle, colours, 0.01f);
    return true;
}

bool Texture_DrawTiled(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool htiled,
                       bool vtiled, float vx, float vy, float vw, float vh, uint32_t colour, double alpha)
{
    STextureInfo* t = Valid(id);
    if (!t)
        return false;
    // Tiles advance by whole pixels, so a scaled width of 32.7 steps by 32 while the quad itself
    // keeps its full size.
    int32_t A = static_cast<int32_t>(std::trunc(t->imageWidth * xs));
    int32_t B = static_cast<int32_t>(std::trunc(t->imageHeight * ys));
    // A step of zero would never advance the loops. The result is still true because the id is
    // valid and there is simply nothing to draw.
    if (A <= 0 || B <= 0)
        return true;
    uint32_t colours[4];
    Fill4(colours, WithAlphaByte(colour, AlphaByteRound(alpha)));
    float left = -xo * xs, right = t->imageWidth * xs + left;
    float top = -yo * ys, bottom = t->imageHeight * ys + top;
    float u1 = t->imageWidth * t->texelWidth, v1 = t->imageHeight * t->texelHeight;
    if (!FiniteView(vx, vy, vw, vh) || !std::isfinite(x) || !std::isfinite(y))
        return true;
    // Finds the first tile on one axis. With position 70, step 32 and a view from 100, the
    // remainder 6 moves back to -26 and then steps up to 70, whose tile reaches 102 and so covers
    // the view's start. An axis without tiling keeps its rounded position.
    auto start = [](float pos, int32_t step, bool tiled, float viewStart) {
        double j = std::nearbyint(static_cast<double>(pos));
        if (!tiled)
            return j;
        j = std::fmod(j, static_cast<double>(step));
        if (j > 0)
            j -= step;
        StepUpTo(j, step, viewStart);
        return j;
    };
    double j0 = start(x, A, htiled, vx), k0 = start(y, B, vtiled, vy);
    int64_t tiles = 0;
    // The counter is shared by both loops, so the limit applies to the whole field. Positions are
    // doubles because large float positions would lose whole pixels when a step is added.
    for (double j = j0; tiles < kMaxTiles; j += A)
    {
        if (htiled && !(j < vx + vw))
            break;
        for (double k = k0; tiles < kMaxTiles; k += B)
        {
            if (vtiled && !(k < vy + vh))
                break;
            SCorners c = Place(static_cast<float>(j), static_cast<float>(k), left, top, right, bottom, 0, 1);
            EmitFan(t->texture, c, 0, 0, u1, v1, colours);
            ++tiles;
            // An axis without tiling draws one row or column, wherever the view is.
            if (!vtiled)
                break;
        }
        if (!htiled)
            break;
    }
    return true;
}

bool TPE_DrawTiled(STexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool htiled,
                   bool vtiled, float vx, float vy, float vw, float vh, uint32_t colour, double alpha)
{
    STextureInfo* page = PageOf(e);
    if (!page)
        return false;
    // Steps by the full image size while the quad below uses the region's drawn size, so trimmed
    // margins stay as gaps between tiles.
    float A = std::trunc(e->ow * xs), B = std::trunc(e->oh * ys);
    if (A <= 0 || B <= 0)
        return true;
    if (!FiniteView(vx, vy, vw, vh) || !std::isfinite(x) || !std::isfinite(y))
        return true;
    // Offset and position are truncated separately before adding, so their fractions can't add up
    // to an extra pixel: 0.6 and 0.6 give 0, not 1.
    double px = std::trunc((e->xo - xo) * xs) + std::trunc(x);
    if (htiled)
    {
        px = std::fmod(px, static_cast<double>(A));
        if (px > 0)
            px -= A;
        StepUpTo(px, A, vx);
        StepDownBelow(px, A, static_cast<double>(vx) + vw);
        px -= e->ow;
    }
    double py = std::trunc(y) + std::trunc((e->yo - yo) * ys);
    if (vtiled)
    {
        py = std::fmod(py, static_cast<double>(B));
        if (py > 0)
            py -= B;
        StepUpTo(py, B, vy);
        StepDownBelow(py, B, static_cast<double>(vy) + B);
        py -= B;
    }
    uint32_t c = Colour_ToARGB(colour, alpha);
    float u0, v0, u1, v1;
    EntryUV(e, page, &u0, &v0, &u1, &v1);
    float w = e->cw * xs, h = e->ch * ys;
    int64_t tiles = 0;
    for (double dx = px; tiles < kMaxTiles; dx += A)
    {
        if (htiled && !(dx < vx + vw))
            break;
        for (double dy = py; tiles < kMaxTiles; dy += B)
        {
            if (vtiled && !(dy < vy + vh))
                break;
            ++tiles;
            float cx = static_cast<float>(dx), cy = static_cast<float>(dy);
            // Tiles run bottom-left, top-left, top-right, top-right, bottom-right, bottom-left.
            const float tx[4] = {cx, cx, cx + w, cx + w}, ty[4] = {cy + h, cy, cy, cy + h};
            const float tu[4] = {u0, u0, u1, u1}, tv[4] = {v1, v0, v0, v1};
            static const int order[6] = {0, 1, 2, 2, 3, 0};
            auto* out = static_cast<SVertexPCT*>(GR_Batch_Alloc(4, page->texture, 24, 6));
            float z = D3D_GetDepth();
            for (int i = 0; i < 6; ++i)
            {
                // Corner ids follow this list's own order, so 0 marks the bottom-left corner here,
                // while in TPE_EmitQuad it marks the first corner passed in.
                int k = order[i];
                out[i] = SVertexPCT{tx[k], ty[k], z, CornerId(c, k), tu[k], tv[k]};
            }
            if (!vtiled)
                break;
        }
        if (!htiled)
            break;
    }
    return true;
}
