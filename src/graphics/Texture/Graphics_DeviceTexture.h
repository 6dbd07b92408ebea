// Device texture records, uploads, binding and the render-target stack.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gl/GfxDevice9.h"

// Engine format kinds.
enum
{
    TEXKIND_FILE = 0,
    TEXKIND_DXT1 = 1,
    TEXKIND_DXT5 = 5,
    TEXKIND_A8R8G8B8 = 6,
    TEXKIND_D32 = 7,
    TEXKIND_D24S8 = 8,
    TEXKIND_R16F = 9,
    TEXKIND_R32F = 10,
    TEXKIND_A4R4G4B4 = 11,
};

enum : uint32_t
{
    TEXFLAG_DIRTY_TARGET = 1u << 0,
    TEXFLAG_DEFAULT_POOL = 1u << 3,
    TEXFLAG_MANAGED_POOL = 1u << 4,
};

struct STexture
{
    int32_t kind = 0;
    uint32_t size = 0;  // bits 0-12 width-1, 13-25 height-1, 26-31 levels-1
    uint32_t flags = 0;
    gfx9::ITexture* texture = nullptr;
    gfx9::ISurface* surface = nullptr;
    gfx9::ISurface* depth = nullptr;
    void* pixelBlock = nullptr;  // memory-manager block
    uint8_t* pixels = nullptr;   // the block rounded up to 16 bytes
    STexture* next = nullptr;

    STexture(int32_t width, int32_t height, int32_t levels);
    STexture(gfx9::ITexture* wrap, int32_t width, int32_t height, int32_t levels, int32_t kind);
    ~STexture();
    STexture(const STexture&) = delete;
    STexture& operator=(const STexture&) = delete;

    int32_t Width() const { return static_cast<int32_t>(size & 0x1FFFu) + 1; }
    int32_t Height() const { return static_cast<int32_t>((size >> 13) & 0x1FFFu) + 1; }
    int32_t Levels() const { return static_cast<int32_t>((size >> 26) & 0x3Fu) + 1; }
};

struct SImageInfo
{
    int32_t width, height, depth, mipLevels, kind, resourceType, imageFormat;
};

struct STextureListener;

// Every texture record, the texture last bound and who hears of device
// access: they live as long as the device's textures do.
struct SDeviceTextures
{
    STexture* list = nullptr;
    int32_t swapCount = 0;  // binds that changed the texture, since the overlay's frame began
    gfx9::ITexture* lastBound = nullptr;
    const STextureListener* listener = nullptr;
    const uint8_t* builtInTable = nullptr;  // the program's images, set at start-up
};
extern SDeviceTextures g_DeviceTextures;
int32_t GR_Texture_SwapCount();
void GR_Texture_ResetSwapCount();

uint32_t GR_Texture_Format(int32_t kind);
int32_t GR_Texture_RoundSize(int32_t size);
int32_t GR_Texture_BytesPerPixel(int32_t kind);

STexture* GR_Texture_Create(int32_t width, int32_t height, int32_t levels, uint32_t flags, int32_t kind);
STexture* GR_Texture_CreateFromPixels(const void* pixels, int32_t width, int32_t height, SImageInfo* info);
// Raw "RAW " blocks or image files (PNG). The data is not changed.
STexture* GR_Texture_LoadImage(const void* data, size_t size, SImageInfo* info, int32_t kind);
bool GR_Texture_Upload(STexture* texture, int32_t level, int32_t width, int32_t height, const void* pixels);
bool GR_Texture_UploadRect(STexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
void GR_Texture_Free(STexture* texture);
// The record gives up its device objects (surface, depth and texture); it
// and its pixels stay.
void GR_Texture_ReleaseDeviceObjects(STexture* texture);
void GR_Texture_Set(int32_t stage, STexture* texture);
void GR_Texture_Resolve(STexture* texture);
void GR_Texture_SetBlending(bool modulate);
int32_t GR_Texture_GetMaxSize();
void GR_Texture_Flush(STexture* texture);
// A zeroed block (memory manager) of width x height 0xAARRGGBB pixels, rows
// top-down, holding the part of the rectangle inside the texture.
uint32_t* GR_Texture_ReadPixels(STexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies a rectangle of one render target into another at (x, y), cut to
// what fits both; negative source corners count as 0, and a destination
// starting left of or above the target copies nothing.
void GR_Texture_Copy(STexture* destination, int32_t x, int32_t y, STexture* source, int32_t sourceX, int32_t sourceY,
                     int32_t width, int32_t height);

// The program's built-in images: u32 count, then {u32 size, u32 offset}.
struct SBuiltInImage;
void Texture_SetBuiltInTable(const SBuiltInImage* table);
STexture* Texture_LoadBuiltIn(int32_t index);

// Told before the device reads or changes what has been drawn, and when a
// texture record goes; the batcher installs itself so that queued vertices
// reach the device first and never name a freed texture.
struct STextureListener
{
    void (*beforeDeviceAccess)();
    void (*released)(STexture* texture);
};
void GR_Texture_SetListener(const STextureListener* listener);

// Render-target stack.
constexpr int RENDER_TARGET_STACK_SIZE = 8;
bool GR_RenderTarget_Push();
bool GR_RenderTarget_Pop();
void GR_RenderTarget_PopAll();
bool GR_RenderTarget_Set(int32_t slot, STexture* texture);
int32_t GR_RenderTarget_Depth();
// Static construction step of the stack.
