// Buffers and the outside world: files, Base64 texts, digests, and the
// handle table scripts know buffers by.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/Buffer/IBuffer.h"
#include "core/Checksum/Checksum.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/Base64.h"

// A handle is an index into items, and a null entry marks a free handle that Buffer_NewIndex may
// give out again.
TLayerState<SBufferTable> g_Buffers(EStateLayer::Core, "buffers");

void SBufferTable::Reset()
{
    for (int32_t i = 0; i < length; ++i)
    {
        IBuffer* buffer = items[i];
        // The slot is cleared before the delete, so a lookup made meanwhile finds no dying buffer.
        items[i] = nullptr;
        delete buffer;
    }
    // Leaves the table as if never used, so the next Buffer_NewIndex starts again at 32 slots.
    MEM_FREE(items);
    items = nullptr;
    length = 0;
}

namespace
{
// The byte ranges a digest covers: wrap buffers go round their end as often
// as the size asks, others are clipped.
template <class Feed>
void DigestRange(IBuffer* buffer, int offset, int size, Feed feed)
{
    int32_t total = buffer->m_Size;
    if (total <= 0)
        return;
    int64_t n = size < 0 ? total : size;
    int64_t off = offset;
    if (buffer->m_Kind == eBuffer_Wrap)
    {
        // The second modulo brings negative offsets into range: with 10 bytes, -3 becomes 7.
        off = ((off % total) + total) % total;
        while (n > 0)
        {
            // Each piece runs to the end of the block at most. With 10 bytes, offset 7 and size 15
            // the pieces are 3, 10 and 2 bytes long.
            int64_t piece = std::min<int64_t>(n, total - off);
            feed(buffer->m_pData + off, static_cast<size_t>(piece));
            n -= piece;
            off = 0;
        }
        return;
    }
    // An offset past the end falls on the last byte, so it still feeds one byte when size is not
    // zero.
    off = std::max<int64_t>(0, std::min<int64_t>(off, total - 1));
    n = std::min<int64_t>(n, total - off);
    if (n > 0)
        feed(buffer->m_pData + off, static_cast<size_t>(n));
}

void SetHex(SValue* out, const uint8_t* digest, size_t length)
{
    std::vector<char> text(length * 2 + 1);
    // Each snprintf writes two digits and a terminator that the next one overwrites; the extra
    // byte in text holds the last terminator.
    for (size_t i = 0; i < length; ++i)
        std::snprintf(&text[i * 2], 3, "%02x", digest[i]);
    SValue_SetString(out, text.data());
}
}  // namespace

// Returns the number of bytes written, at most capacity - 1. One byte is held back whether or not
// a terminator is asked for, and output beyond the limit is dropped.
int Base64_Decode(const char* text, int capacity, uint8_t* out, bool terminator)
{
    if (!text || !out || capacity < 1)
        return 0;
    int32_t written = 0;
    uint32_t group = 0;
    int digits = 0;
    auto emit = [&](uint8_t b) {
        if (written < capacity - 1)
            out[written++] = b;
    };
    for (const char* c = text; *c; ++c)
    {
        int d = Base64_Digit(*c);
        if (d < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(d);
        if (++digits == 4)
        {
            emit(static_cast<uint8_t>(group >> 16));
            emit(static_cast<uint8_t>(group >> 8));
            emit(static_cast<uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    // A short last group still carries whole bytes: two digits give one and three give two, so
    // "TWE" decodes to "Ma". A single leftover digit is ignored.
    if (digits >= 2)
    {
        group <<= 6 * (4 - digits);
        emit(static_cast<uint8_t>(group >> 16));
        if (digits == 3)
            emit(static_cast<uint8_t>(group >> 8));
    }
    if (terminator && written < capacity)
        out[written] = 0;
    return written;
}

bool IBuffer::Save(const char* path, int offset, int size)
{
    if (!path)
        return false;
    uint8_t* block = nullptr;
    int32_t length = 0;
    // The block is a fresh copy, even for an empty range, so it is freed here whether or not the
    // write succeeds.
    ExtractBlock(&block, &length, offset, size);
    bool ok = LoadSave_WriteSaveFile(path, block, static_cast<size_t>(length));
    MEM_FREE(block);
    return ok;
}

bool IBuffer::Load(const char* path, int srcOffset, int size, int destOffset)
{
    // Web addresses are refused by an exact lower-case prefix before any file is read.
    if (!path || std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0)
        return false;
    int32_t length = 0;
    void* block = LoadSave_ReadGameFile(path, &length);
    if (!block)
        return false;
    InsertBlock(block, length, srcOffset, size, destOffset);
    MEM_FREE(block);
    return true;
}

void IBuffer::Base64Encode(SValue* out, int offset, int size)
{
    if (!out)
        return;
    uint8_t* block = nullptr;
    int32_t length = 0;
    ExtractBlock(&block, &length, offset, size);
    std::string text = Base64_Encode(block, static_cast<size_t>(length));
    MEM_FREE(block);
    SValue_SetString(out, text.c_str());
}

bool IBuffer::Base64Decode(const char* text, int destOffset, int size)
{
    if (!text)
        return false;
    // Room for the decoded bytes, the terminator and rounding: 8 characters decode to at most 6
    // bytes and get 10.
    int64_t blockSize = static_cast<int64_t>(std::strlen(text)) * 3 / 4 + 4;
    if (blockSize > INT32_MAX - 512)
        return false;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(blockSize)));
    Base64_Decode(text, static_cast<int32_t>(blockSize), block, true);
    InsertBlock(block, static_cast<int32_t>(blockSize), 0, size, destOffset);
    MEM_FREE(block);
    return true;
}

void IBuffer::MD5(SValue* out, int offset, int size)
{
    // An empty buffer leaves out untouched, whereas SHA1 below writes the digest of no input.
    if (!out || m_Size <= 0)
        return;
    MD5Context context;
    MD5_Init(&context);
    DigestRange(this, offset, size, [&](const uint8_t* p, size_t n) { MD5_Update(&context, p, n); });
    MD5_Final(&context);
    SetHex(out, context.digest, 16);
}

void IBuffer::SHA1(SValue* out, int offset, int size)
{
    if (!out)
        return;
    SHA1Context context;
    SHA1_Reset(&context);
    DigestRange(this, offset, size, [&](const uint8_t* p, size_t n) { SHA1_Input(&context, p, n); });
    SHA1_Result(&context);
    uint8_t digest[20];
    // Unpacks each hash word with its highest byte first, so 0x67452301 becomes 67 45 23 01.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(context.intermediateHash[i] >> (24 - 8 * j));
    SetHex(out, digest, 20);
}

// Finds a slot but does not reserve it; the caller must store its buffer there before asking for
// another. A full table doubles, and its old length is the first new slot.
int Buffer_NewIndex()
{
    for (int32_t i = 0; i < g_Buffers.length; ++i)
        if (!g_Buffers.items[i])
            return i;
    int32_t old = g_Buffers.length;
    int32_t length = old == 0 ? 32 : old * 2;
    g_Buffers.items = static_cast<IBuffer**>(MEM_REALLOC(g_Buffers.items, sizeof(IBuffer*) * static_cast<size_t>(length)));
    for (int32_t i = old; i < length; ++i)
        g_Buffers.items[i] = nullptr;
    g_Buffers.length = length;
    return old;
}

int Buffer_Create(int size, int kind, int alignment)
{
    IBuffer* buffer = kind == eBuffer_Fast ? static_cast<IBuffer*>(new Buffer_Fast) : new Buffer_Standard;
    // The handle is taken only after the allocation succeeds, so a failure uses no slot.
    if (!buffer->InitAlloc(size, kind, alignment))
    {
        delete buffer;
        return -1;
    }
    int handle = Buffer_NewIndex();
    g_Buffers.items[handle] = buffer;
    return handle;
}

// With owns set, the buffer later releases block through MEM_FREE, so it must come from the same
// memory manager.
int Buffer_CreateFromData(void* block, int size, bool owns)
{
    auto* buffer = new Buffer_Standard;
    buffer->InitWrap(block, size, eBuffer_Fixed, 1, owns);
    int handle = Buffer_NewIndex();
    g_Buffers.items[handle] = buffer;
    return handle;
}

// Null covers both a handle out of range and a freed slot.
IBuffer* Buffer_Get(int handle)
{
    if (handle < 0 || handle >= g_Buffers.length)
        return nullptr;
    return g_Buffers.items[handle];
}

void Buffer_Delete(int handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return;
    g_Buffers.items[handle] = nullptr;
    delete buffer;
}
