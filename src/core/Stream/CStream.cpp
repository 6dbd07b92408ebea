/*
 * Keeps a run of bytes in memory with a position where reads and writes take place. The bytes are
 * either the stream's own block or a range inside another stream's block, which that stream must
 * then keep alive and in place. Writes pass through Reserve, which can enlarge an owned block,
 * while reads stop at the stream's size. Hex text, files and a seeded byte substitution work on
 * the same buffer.
 */
#include "core/Stream/CStream.h"

#include <algorithm>
#include <cstring>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"

namespace
{
// Streams address their bytes with 32-bit numbers.
constexpr int64_t kMaxStream = INT32_MAX;
}  // namespace

CStream::CStream(int32_t size)
{
    if (size > 0)
    {
        m_pBuffer = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size)));
        m_Size = size;
    }
}

CStream::~CStream()
{
    Release();
}

void CStream::Release()
{
    // A borrowed pointer may lie in the middle of the source's block, so it is dropped and not
    // freed.
    if (!m_Borrowed && m_pBuffer)
        MEM_FREE(m_pBuffer);
    m_pBuffer = nullptr;
    m_Size = 0;
    m_Borrowed = 0;
}

void CStream_Delete(CStream* stream)
{
    delete stream;
}

// The position is not clamped and may end up negative or past the end; reads and Reserve check for
// that. With 10 bytes, offset -4 from origin 2 gives 6.
int32_t CStream::Seek(int32_t offset, int16_t origin)
{
    switch (origin)
    {
    case 0: m_Position = offset; break;
    case 1: m_Position += offset; break;
    case 2: m_Position = m_Size + offset; break;
    default: break;
    }
    return static_cast<int32_t>(m_Position);
}

bool CStream::Reserve(int64_t needed)
{
    // Subtracting from the limit, instead of adding to the position, keeps a huge request from
    // overflowing.
    if (m_Position < 0 || needed > kMaxStream - m_Position)
        return false;
    if (m_Size - m_Position >= needed)
        return true;
    if (m_Borrowed)
        return false;  // the bytes belong to another stream
    // Doubling keeps repeated small writes from reallocating each time. With size 10 and position
    // 8, 5 more bytes give 20, while 50 more give 58.
    int64_t size = std::min(std::max(2 * m_Size, m_Position + needed), kMaxStream);
    auto* grown = static_cast<uint8_t*>(MEM_REALLOC(m_pBuffer, static_cast<size_t>(size)));
    if (!grown)
        return false;
    // The position may lie past the old end, so the zeroed tail makes the skipped bytes read as 0.
    std::memset(grown + m_Size, 0, static_cast<size_t>(size - m_Size));
    m_pBuffer = grown;
    m_Size = size;
    return true;
}

int64_t CStream::ReadBytes(void* destination, int64_t count)
{
    if (!destination || m_Position < 0)
        return 0;
    // A read near the end is cut short: 5 bytes asked at position 8 of 10 give 2. Past the end the
    // difference is negative and nothing is read.
    int64_t n = std::min(count, m_Size - m_Position);
    if (n <= 0)
        return 0;
    std::memcpy(destination, m_pBuffer + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int64_t CStream::WriteBytes(const void* data, int64_t count)
{
    // A write is all or nothing: when Reserve refuses, no byte is stored and the position stays.
    if (!data || count <= 0 || !Reserve(count))
        return 0;
    std::memmove(m_pBuffer + m_Position, data, static_cast<size_t>(count));
    m_Position += count;
    return count;
}

// A fixed-size value at the position; 0 (and the position at the end) when
// fewer bytes are left.
template <typename T>
T CStream::ReadScalar()
{
    T value{};
    // A position already outside the bytes stays where it is; only a value cut off by the end
    // moves it.
    if (m_Position < 0 || m_Position >= m_Size)
        return value;
    if (m_Size - m_Position < static_cast<int64_t>(sizeof(T)))
    {
        m_Position = m_Size;
        return value;
    }
    ReadBytes(&value, sizeof(T));
    return value;
}

int32_t CStream::ReadInt()
{
    return ReadScalar<int32_t>();
}

double CStream::ReadDouble()
{
    return ReadScalar<double>();
}

void CStream::ReadString(char** out)
{
    *out = nullptr;
    int32_t length = 0;
    // With fewer than 4 bytes left the length stays 0 and the position moves to the end, but is
    // never pulled back from beyond it.
    if (m_Position >= 0 && m_Size - m_Position >= 4)
        ReadBytes(&length, 4);
    else if (m_Position >= 0)
        m_Position = std::max(m_Position, m_Size);
    if (length <= 0)
        return;
    // Never more than the stream still holds, whatever the length says.
    int64_t take = std::min<int64_t>(length, std::max<int64_t>(m_Size - m_Position, 0));
    // The cleared extra byte ends the text. The block passes to the caller; an empty text leaves
    // null instead.
    auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(take) + 1));
    ReadBytes(text, take);
    *out = text;
}

void CStream::WriteInt(int32_t value)
{
    WriteBytes(&value, 4);
}

void CStream::WriteDouble(double value)
{
    WriteBytes(&value, 8);
}

void CStream::WriteString(const char* text)
{
    // The cap leaves room for the 4-byte length. The ending zero is not stored, so "abc" takes 7
    // bytes; null is written as length 0 alone.
    int32_t length = text ? static_cast<int32_t>(std::min<size_t>(std::strlen(text), kMaxStream - 4)) : 0;
    WriteInt(length);
    WriteBytes(text, length);
}

int32_t CStream::ToHex(char** out) const
{
    *out = nullptr;
    // Only the bytes before the position are converted, and the result counts bytes, not digits.
    // The limit on n keeps 2 * n + 1 within 32 bits.
    int64_t n = std::min(m_Position, m_Size);
    if (n <= 0 || n > (kMaxStream - 1) / 2)
        return 0;
    static const char kDigits[] = "0123456789ABCDEF";
    auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(2 * n + 1)));
    for (int64_t i = 0; i < n; ++i)
    {
        text[2 * i] = kDigits[m_pBuffer[i] >> 4];
        text[2 * i + 1] = kDigits[m_pBuffer[i] & 15];
    }
    text[2 * n] = 0;
    *out = text;
    return static_cast<int32_t>(n);
}

void CStream::FromHex(const char* text)
{
    if (!text || !*text)
        return;
    int64_t pairs = 0;
    for (const char* c = text; c[0] && c[1]; c += 2)
        if (Text_HexDigit(c[0]) >= 0 && Text_HexDigit(c[1]) >= 0)
            ++pairs;
    pairs = std::min(pairs, kMaxStream);
    if (m_Borrowed)
    {
        // A borrowed buffer is never written; the stream takes one of its own.
        m_pBuffer = nullptr;
        m_Size = 0;
        m_Borrowed = 0;
    }
    if (pairs > m_Size || !m_pBuffer)
    {
        // At least one byte is asked for, so a stream without a buffer gets one even when the text
        // holds no pair.
        auto* grown = static_cast<uint8_t*>(MEM_REALLOC(m_pBuffer, static_cast<size_t>(std::max<int64_t>(pairs, 1))));
        if (!grown)
            return;
        m_pBuffer = grown;
    }
    m_Size = pairs;
    m_Position = 0;
    // Each character gives its low four bits, plus 9 for letters.
    auto nibble = [](char c) { return (c & 0x40) ? (c & 15) + 9 : (c & 15); };
    // "4F" gives 16 * 4 + 15 = 79: 'F' is 0x46, so 6 + 9, and 'f' (0x66) gives the same.
    for (int64_t i = 0; i < pairs; ++i)
        m_pBuffer[i] = static_cast<uint8_t>(16 * nibble(text[2 * i]) + nibble(text[2 * i + 1]));
}

int64_t CStream::CopyFrom(CStream* source, int64_t count, uint8_t borrow)
{
    if (!source || source == this)
        return 0;
    // A count of 0 means the whole source from its start, wherever its position was.
    if (count == 0)
    {
        source->m_Position = 0;
        int64_t written = WriteBytes(source->m_pBuffer, source->m_Size);
        source->m_Position = source->m_Size;
        return written;
    }
    int64_t available = std::max<int64_t>(0, source->m_Size - std::max<int64_t>(source->m_Position, 0));
    int64_t result;
    if (borrow)
    {
        // Only what the source holds is lent, however large the count.
        int64_t lent = std::min(std::max<int64_t>(count, 0), available);
        Release();
        m_pBuffer = lent > 0 ? source->m_pBuffer + source->m_Position : nullptr;
        m_Size = lent;
        m_Position = lent;
        m_Borrowed = 1;
        // The borrower reports the full count even when less was lent: 100 asked of a source of 10
        // at position 4 lends 6 and returns 100.
        result = count;
    }
    else
    {
        int64_t n = std::min(count, available);
        result = n > 0 ? WriteBytes(source->m_pBuffer + source->m_Position, n) : 0;
    }
    // The source moves by the count asked, not the bytes taken, so in that example it ends at 104.
    source->m_Position += count;
    return result;
}

void CStream::LoadFile(const char* path, int32_t skip)
{
    Release();
    if (!path)
        return;
    int32_t length = 0;
    void* block = LoadSave_ReadGameFile(path, &length);
    if (!block)
        return;
    // A negative skip counts as 0; one at or past the file's end leaves the stream empty.
    int64_t from = std::max(skip, 0);
    if (from < length)
    {
        m_Size = length - from;
        m_pBuffer = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(m_Size)));
        std::memcpy(m_pBuffer, static_cast<uint8_t*>(block) + from, static_cast<size_t>(m_Size));
    }
    MEM_FREE(block);
}

void CStream_InitSubstitution(int32_t seed, uint8_t forward[256], uint8_t inverse[256])
{
    for (int i = 0; i < 256; ++i)
        forward[i] = static_cast<uint8_t>(i);
    uint32_t state = static_cast<uint32_t>(seed);
    for (int i = 0; i < 1024; ++i)
    {
        state = state * 1103515245u + 12345u;
        int j = static_cast<int>((state >> 16) & 0xFF);
        // Swapping neighbours only reorders the table, so each byte value stays in it exactly once
        // and the inverse below fills every slot. Index 255 swaps with 0.
        std::swap(forward[j], forward[(j + 1) & 0xFF]);
    }
    for (int i = 0; i < 256; ++i)
        inverse[forward[i]] = static_cast<uint8_t>(i);
}

void CStream::Substitute(int32_t seed, int32_t start, int32_t count)
{
    uint8_t forward[256], inverse[256];
    CStream_InitSubstitution(seed, forward, inverse);
    if (start < 0 || start >= m_Size || !m_pBuffer)
        return;
    // A count of 0 or less runs to the end. Widening start first keeps the sum from overflowing;
    // start 4 with count 3 covers bytes 4 to 6.
    int64_t end = count <= 0 ? m_Size : std::min<int64_t>(m_Size, static_cast<int64_t>(start) + count);
    for (int64_t i = start; i < end; ++i)
        m_pBuffer[i] = inverse[m_pBuffer[i]];
}

int32_t FposToInt(const fpos_t& position)
{
    // __pos is glibc's offset field; the narrowing is exact up to 2147483647.
    return static_cast<int32_t>(position.__pos);
}
