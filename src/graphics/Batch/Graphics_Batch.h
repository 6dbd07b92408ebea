// The vertex batcher and its pool of vertex buffers.
#pragma once
#include <cstdint>

#include "platform/gl/GfxDevice9.h"

struct STexture;

struct SVertexPC
{
    float x, y, z;
    uint32_t colour;
};

struct SVertexPCT
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

constexpr uint32_t FVF_PC = 0x42;
constexpr uint32_t FVF_PCT = 0x142;
constexpr uint32_t FVF_PNCT = 0x152;
constexpr int32_t CUSTOM_FORMAT_BIT = 0x1000000;

class CVertexBuffer
{
public:
    CVertexBuffer* prev = nullptr;
    CVertexBuffer* next = nullptr;
    uint32_t flags = 0;  // bit 0 locked, bit 1 dynamic, bit 2 locked this frame
    gfx9::IVertexBuffer* buffer = nullptr;
    int32_t layout = 0;
    int32_t stride = 0;
    int32_t first = 0;
    int32_t written = 0;
    int32_t capacity = 0;
    uint8_t* lockPointer = nullptr;
    uint64_t stamp = 0;

    bool Create(int32_t layout, int32_t capacity, uint32_t usageFlags);
    void Fill(const void* data, int32_t bytes);
    void Lock();
    void Unlock();
    void Release();
};

enum : uint32_t
{
    VB_LOCKED = 1u << 0,
    VB_DYNAMIC = 1u << 1,
    VB_LOCKED_THIS_FRAME = 1u << 2,
};

// Batches drawn since the debug overlay's frame began.
int32_t GR_Batch_Count();
void GR_Batch_CountDraw();
void GR_Batch_ResetCount();

void* GR_Batch_Alloc(int32_t kind, STexture* texture, int32_t layout, int32_t count);
void GR_Batch_ReturnVertices(int32_t count);
void GR_Batch_Flush();
void GR_VertexBuffer_EndFrame();
void GR_VertexBuffer_Submit(int32_t kind, int32_t count, int32_t layout, STexture* texture, CVertexBuffer* buffer);
int32_t GR_VertexStride(int32_t layout);
bool GR_VertexBuffer_CanSubmit();
CVertexBuffer* GR_VertexBuffer_Find(int32_t count, int32_t layout);
CVertexBuffer* GR_VertexBuffer_New(int32_t layout, int32_t count);
void GR_Batch_Draw(int32_t kind, int32_t count);

// Called when a texture record goes: an open batch drawing it becomes untextured.
void GR_Batch_ForgetTexture(STexture* texture);
// The open batch's state, for tests and the overlay.
int32_t GR_Batch_OpenKind();
STexture* GR_Batch_OpenTexture();
uint64_t GR_VertexBuffer_FrameCounter();
int32_t GR_VertexBuffer_PoolSize();
// Drops every pooled buffer (device release).
void GR_VertexBuffer_FreePool();
