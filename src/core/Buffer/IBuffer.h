// Typed byte buffers: a block of bytes with a read/write position, an
// alignment and a kind that decides what happens at the end. Values go in
// and out by type code, little-endian. Scripts reach them through a handle
// table; saves, value records and network packets use them directly.
#pragma once
#include <cstdint>

#include "core/State/State.h"
#include "core/Value/SValue.h"

enum eBufferKind : int32_t
{
    eBuffer_Fixed = 0,
    eBuffer_Grow = 1,
    eBuffer_Wrap = 2,
    eBuffer_Fast = 3,
};

enum eBufferType : int32_t
{
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,  // size only: never written or read
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
};

// Result codes of Write and Read.
constexpr int BUFFER_BAD_TYPE = -1;
constexpr int BUFFER_NO_ROOM = -2;    // fixed buffer full, fast buffer at its end
constexpr int BUFFER_PAST_END = -3;   // the value a standard read gives past the end
constexpr int BUFFER_FAST_TYPE = -4;  // fast buffers take unsigned bytes only

// Bytes of a type; 0 for strings (variable) and unknown codes.
int IBuffer_SizeOf(int type);

class IBuffer
{
public:
    IBuffer();  // empty grow buffer owning nothing yet
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    virtual int Write(int type, const SValue* value);
    virtual int Read(int type, SValue* value);
    virtual int Seek(int origin, int offset);
    virtual void Peek(int offset, int type, SValue* value);
    virtual void Poke(int offset, int type, const SValue* value);
    virtual bool Save(const char* path, int offset, int size);
    virtual bool Load(const char* path, int srcOffset, int size, int destOffset);
    virtual void Base64Encode(SValue* out, int offset, int size);
    virtual bool Base64Decode(const char* text, int destOffset, int size);
    virtual void MD5(SValue* out, int offset, int size);
    virtual void SHA1(SValue* out, int offset, int size);
    // 0, or -1 for a negative size or one the block cannot reach.
    virtual int Resize(int newSize);
    virtual void Copy(int srcOffset, int size, IBuffer* dest, int destOffset);
    virtual void Fill(int offset, int size, int type, const SValue* value, int stride, bool zeroGaps);
    virtual void ReservedA(int, int, int) = 0;
    virtual void ReservedB(int, int, int) = 0;

    // Own zeroed block; false when the size is negative or too large.
    bool InitAlloc(int size, int kind, int alignment);
    // Over a given block, neither realigned nor copied.
    void InitWrap(void* block, int size, int kind, int alignment, bool owns);

    // A new memory-manager block holding the range (at least 1 byte allocated).
    void ExtractBlock(uint8_t** outBlock, int* outSize, int offset, int size);
    void InsertBlock(const void* block, int length, int srcOffset, int size, int destOffset);

    // True when Read would take a whole value of the type from inside the
    // buffer (a string with its zero byte); aligns the position as Read does.
    // Records read from files use it to tell data from a short file.
    bool CanRead(int type);

    // A null text travels as the one-character text 0x04.
    void WriteString(const char* text);
    char* ReadString();  // new memory-manager text, or null

    uint8_t* m_pRaw = nullptr;
    int32_t m_AllocSize = 0;
    uint8_t* m_pData = nullptr;
    int32_t m_Size = 0;
    int32_t m_Alignment = 1;
    int32_t m_Kind = eBuffer_Grow;
    int32_t m_Position = 0;
    int32_t m_WrapOffset = 0;
    SValue m_Scratch;
    uint8_t m_Owns = 1;

protected:
    void AlignPosition();
    void WrapForward(int32_t* position);
};

class Buffer_Standard : public IBuffer
{
public:
    ~Buffer_Standard() override;
    void ReservedA(int, int, int) override {}
    void ReservedB(int, int, int) override {}
};

// Fixed size, unsigned bytes only, no alignment.
class Buffer_Fast : public IBuffer
{
public:
    ~Buffer_Fast() override;
    int Write(int type, const SValue* value) override;
    int Read(int type, SValue* value) override;
    void Peek(int offset, int type, SValue* value) override;
    void Poke(int offset, int type, const SValue* value) override;
    void ReservedA(int, int, int) override {}
    void ReservedB(int, int, int) override {}
};

// The core of Copy, InsertBlock, Load and Base64Decode. 1 when something could be copied.
int IBuffer_CopyInto(IBuffer* dest, const uint8_t* bytes, int length, int srcOffset, int size, int destOffset,
                     bool grow, bool destWraps, bool srcWraps);

// Stops at '=', any character outside the alphabet or the end; writes at most
// capacity - 1 bytes, then a zero when asked and room is left. The byte count.
int Base64_Decode(const char* text, int capacity, uint8_t* out, bool terminator);

// The handle table of script buffers; a new run starts with none.
struct SBufferTable
{
    IBuffer** items = nullptr;
    int32_t length = 0;
    void Reset();
};
extern TLayerState<SBufferTable> g_Buffers;

int Buffer_Create(int size, int kind, int alignment);  // -1 when the block cannot be made
int Buffer_CreateFromData(void* block, int size, bool owns);
IBuffer* Buffer_Get(int handle);
void Buffer_Delete(int handle);
int Buffer_NewIndex();
