// Plain pixel containers: TBitmap (a BMP-style header and rows), the loader
// that hands decoded images out as TBitmaps, and CBitmap32, the working
// 32-bit image of sprites and backgrounds.
#pragma once
#include <cstddef>
#include <cstdint>

// The largest texture edge; larger images are refused or clamped.
constexpr int32_t IMAGE_MAX_EDGE = 4096;

enum
{
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,  // bytes blue, green, red
    BITMAP_FORMAT_32 = 7,  // bytes blue, green, red, alpha
};
constexpr uint32_t BITMAP_HEADER_SIZE = 52;

class IBitmap
{
public:
    virtual ~IBitmap() = default;
    virtual bool LoadFromMemory(const uint8_t* data, size_t size) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Unlock(uint8_t* pointer) = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void Clear() = 0;
    virtual void* GetReserved() const = 0;
    virtual void Attach(uint8_t* block, uint32_t blockSize) = 0;
};

class TBitmap final : public IBitmap
{
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Reads a BMP file held in memory; anything else leaves the bitmap empty.
    bool LoadFromMemory(const uint8_t* data, size_t size) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_Width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_Height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_Format; }
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) override;
    void Unlock(uint8_t*) override {}
    void Assign(const IBitmap* other) override;
    void Clear() override;
    void* GetReserved() const override { return nullptr; }
    // Takes a memory-manager block with the 52-byte header (32-bit pixels).
    void Attach(uint8_t* block, uint32_t blockSize) override;

    bool HasPixels() const { return m_Block != nullptr; }
    int32_t GetStride() const { return m_Stride; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetChangeCount() const { return m_Changes; }

private:
    void Recompute();
    bool ParseHeader();

    uint8_t* m_Block = nullptr;
    uint8_t* m_Pixels = nullptr;
    uint32_t m_BlockSize = 0;
    int32_t m_Format = BITMAP_FORMAT_32;
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_Stride = 0;
    int32_t m_Changes = -1;
};

TBitmap* TBitmap_New();
// Makes b a 32-bit bitmap of width x height holding rows of packed pixels.
void TBitmap_SetPixels32(TBitmap* b, const uint32_t* pixels, int32_t width, int32_t height);
// A new 32-bit bitmap of a block of width x height pixels read back through
// the memory manager, which it frees; null for no block.
TBitmap* TBitmap_FromBlock(uint32_t* block, int32_t width, int32_t height);
int32_t TBitmap_FormatFromBitCount(int32_t bits);
int32_t TBitmap_Stride(int32_t width, int32_t format);

class BitmapLoader
{
public:
    ~BitmapLoader();
    bool HasFrames() const { return false; }
    int32_t GetCount() const { return m_Count; }
    TBitmap* Create(int32_t index) const;  // a new bitmap the caller owns, null past the count

private:
    friend BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);
    uint8_t* m_Block = nullptr;
    uint32_t m_BlockSize = 0;
    int32_t m_Count = 1;
};
// Null when the size is not positive or too large.
BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);

struct SBitmapRect
{
    int32_t left, top, right, bottom;
};

uint32_t Bitmap32_MergeColour(uint32_t a, uint32_t b, double t);

class CBitmap32
{
public:
    CBitmap32() = default;
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    static CBitmap32* CBitmap32_Filled(int32_t w, int32_t h, uint32_t colour);
    static CBitmap32* CBitmap32_Copy(const CBitmap32* other);
    static CBitmap32* CBitmap32_Part(const CBitmap32* other, int32_t x, int32_t y, int32_t w, int32_t h);
    static CBitmap32* CBitmap32_FromTBitmapOpaque(IBitmap* bitmap, bool transparent, bool smooth);
    static CBitmap32* CBitmap32_FromTBitmapAlpha(IBitmap* bitmap, bool transparent, bool smooth);
    static CBitmap32* CBitmap32_FromTBitmap(IBitmap* bitmap, bool transparent, bool smooth);
    static CBitmap32* CBitmap32_FromTBitmapChoice(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    static CBitmap32* CBitmap32_Gradient(int32_t w, int32_t h, uint32_t a, uint32_t b, int32_t kind);

    void Assign(const CBitmap32* other);
    bool IsValid() const { return m_Valid; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t* GetBuffer(int32_t* byteSize) const;
    uint32_t* Pixels() const { return m_Pixels; }

    void RemoveBackground();
    void SmoothEdges();
    void BleedEdgeColours();
    void SetAlphaFrom(const CBitmap32* other);
    void Resize(int32_t w, int32_t h);
    SBitmapRect GetOpaqueBBox() const;
    TBitmap* ToTBitmap() const;

private:
    void Allocate(int32_t w, int32_t h);
    void ApplyKey(bool transparent, bool smooth);

    bool m_Valid = false;
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_ByteSize = 0;
    uint32_t* m_Pixels = nullptr;
};
