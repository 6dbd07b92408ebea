// The standard buffer operations: typed writes and reads, seeking, peeks and
// pokes, resizing, copies and fills. Every offset and size is checked in
// 64 bits so nothing reads or writes outside the block.
#include "core/Buffer/IBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Memory/Memory_Bound.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"

namespace
{
// Stands for a null text inside a buffer: WriteString stores it and ReadString turns it back into
// null, so a real text with this exact content also reads back as null.
constexpr const char kNullText[] = "\x04";

// The bytes a value turns into for a type; false for type 7 and unknown codes.
bool ValueBytes(int type, const SValue* value, std::vector<uint8_t>* out)
{
    // A null value counts as 0 for the numeric types.
    double r = value ? SValue_AsReal(value) : 0.0;
    out->clear();
    auto put = [out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out->insert(out->end(), b, b + n);
    };
    switch (type)
    {
    case eBuffer_U8:
    case eBuffer_S8:
        // Keeps the low eight bits, so both signed and unsigned bytes wrap instead of clamping:
        // 300 is stored as 44 and -1 as 255.
        out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(Real_ToInt32(r))));
        return true;
    case eBuffer_U16:
    case eBuffer_S16:
    {
        uint16_t v = static_cast<uint16_t>(static_cast<uint32_t>(Real_ToInt32(r)));
        put(&v, 2);
        return true;
    }
    case eBuffer_U32:
    {
        // Uses its own conversion because the upper half of the unsigned range, from 2147483648
        // on, does not fit the signed one used by the other integer types.
        uint32_t v = Real_ToUInt32Wrap(r);
        put(&v, 4);
        return true;
    }
    case eBuffer_S32:
    {
        int32_t v = Real_ToInt32(r);
        put(&v, 4);
        return true;
    }
    case eBuffer_F32:
    {
        float v = static_cast<float>(r);
        put(&v, 4);
        return true;
    }
    case eBuffer_F64:
        put(&r, 8);
        return true;
    case eBuffer_Bool:
        out->push_back(r > 0.5 ? 1 : 0);
        return true;
    case eBuffer_String:
    {
        if (value && SValue_IsString(value))
        {
            const char* text = SValue_AsText(value);
            // The terminator is part of the stored bytes, which is what lets Read find the end of
            // the text.
            put(text, std::strlen(text) + 1);
        }
        else
        {
            SValue real = SValue_MakeReal(r);
            char* text = SValue_ToNewText(value ? value : &real);
            put(text, std::strlen(text) + 1);
            MEM_FREE(text);
        }
        return true;
    }
    default:
        return false;
    }
}

// The value of n bytes of a type (n = IBuffer_SizeOf(type), not a string).
void BytesValue(int type, const uint8_t* b, SValue* value)
{
    // Multi-byte values are copied into a variable of the right type, which avoids alignment and
    // aliasing trouble and uses the machine's own byte order, as ValueBytes does. Signed types
    // extend the sign, so the byte 255 reads as -1 for S8.
    double r = 0.0;
    switch (type)
    {
    case eBuffer_U8:
    case eBuffer_Bool: r = b[0]; break;
    case eBuffer_S8: r = static_cast<int8_t>(b[0]); break;
    case eBuffer_U16: { uint16_t v; std::memcpy(&v, b, 2); r = v; break; }
    case eBuffer_S16: { int16_t v; std::memcpy(&v, b, 2); r = v; break; }
    case eBuffer_U32: { uint32_t v; std::memcpy(&v, b, 4); r = v; break; }
    case eBuffer_S32: { int32_t v; std::memcpy(&v, b, 4); r = v; break; }
    case eBuffer_F32: { float v; std::memcpy(&v, b, 4); r = v; break; }
    case eBuffer_F64: std::memcpy(&r, b, 8); break;
    default: break;
    }
    SValue_SetReal(value, r);
}

// When hi is below lo the result is lo. The bounds must fit in 32 bits, since the result is
// narrowed.
int32_t Clamp(int64_t v, int64_t lo, int64_t hi)
{
    return static_cast<int32_t>(std::max(lo, std::min(v, hi)));
}

// C++ gives a remainder with the sign of a, so a negative one is moved up by m: -3 with m 10 gives
// 7. m must be above zero.
int32_t PositiveMod(int64_t a, int64_t m)
{
    int64_t r = a % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}
}  // namespace

// Zero means no fixed size, which covers strings and unknown types; the callers test for it. F16
// has a size although reading and writing values of that type is refused.
int IBuffer_SizeOf(int type)
{
    switch (type)
    {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_Bool: return 1;
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_F16: return 2;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32: return 4;
    case eBuffer_F64: return 8;
    default: return 0;
    }
}

IBuffer::IBuffer() : m_Scratch(SValue_MakeReal(0.0)) {}

IBuffer::~IBuffer()
{
    // The block is released through m_pRaw, not m_pData, which may point a few bytes further in
    // after alignment. A block that is not owned is left to its provider.
    SValue_Free(&m_Scratch);
    if (m_Owns && m_pRaw)
        MEM_FREE(m_pRaw);
    m_pRaw = nullptr;
}

Buffer_Standard::~Buffer_Standard() = default;

bool IBuffer::InitAlloc(int size, int kind, int alignment)
{
    // Keeps the low nine bits and rounds up to a power of two: 6 becomes 8, 300 becomes 512, and
    // 512 itself masks to 0 and ends as 1. The mask arithmetic below needs a power of two.
    int32_t want = alignment & 511;
    int32_t a = 1;
    while (a < want)
        a <<= 1;
    // Tested before the old block is freed, so a refused size leaves the buffer as it was.
    if (size < 0 || static_cast<int64_t>(size) + a > INT32_MAX)
        return false;
    if (m_Owns && m_pRaw)
        MEM_FREE(m_pRaw);
    // The a spare bytes leave room to move the start up to an aligned address, by a - 1 at most.
    m_AllocSize = size + a;
    m_pRaw = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(m_AllocSize)));
    uintptr_t base = reinterpret_cast<uintptr_t>(m_pRaw);
    // Distance to the next multiple of a. With a = 8, a base ending in 5 moves by 3, while an
    // aligned base gives 8 & 7 = 0 and stays put.
    m_pData = m_pRaw + ((a - (base & static_cast<uintptr_t>(a - 1))) & static_cast<uintptr_t>(a - 1));
    m_Size = size;
    m_Alignment = a;
    m_Kind = kind;
    m_Position = 0;
    m_WrapOffset = 0;
    m_Owns = 1;
    return true;
}

// Takes over an existing block without copying or shifting it. The alignment given here therefore
// steers positions only, not the address of the data.
void IBuffer::InitWrap(void* block, int size, int kind, int alignment, bool owns)
{
    if (m_Owns && m_pRaw)
        MEM_FREE(m_pRaw);
    int32_t a = static_cast<uint16_t>(alignment);
    // An alignment that is not a power of two falls back to 1, because Resize uses it as a mask.
    m_Alignment = (a > 0 && (a & (a - 1)) == 0) ? a : 1;
    m_pRaw = static_cast<uint8_t*>(block);
    m_pData = m_pRaw;
    // A null block counts as empty whatever size was passed, so the bounds tests elsewhere keep it
    // from being read.
    m_Size = block ? std::max(size, 0) : 0;
    m_AllocSize = m_Size + m_Alignment;
    m_Kind = kind;
    m_Position = 0;
    m_WrapOffset = 0;
    m_Owns = owns ? 1 : 0;
}

// Steps a position at or past the end back into the block, keeping the
// alignment grid of the bytes written before the wrap.
void IBuffer::WrapForward(int32_t* position)
{
    if (m_Size <= 0 || *position < m_Size)
        return;
    // With size 10 and alignment 4, position 10 becomes 0 and m_WrapOffset becomes 10 % 4 = 2.
    // AlignPosition then moves on to position 2, which is place 12 of the unbroken stream and a
    // multiple of 4.
    int64_t turns = *position / m_Size;
    *position = static_cast<int32_t>(*position - turns * m_Size);
    m_WrapOffset = PositiveMod(m_WrapOffset + turns * (m_Size % m_Alignment), m_Alignment);
}

void IBuffer::AlignPosition()
{
    int64_t a = m_Alignment;
    // Rounds up on the grid shifted by m_WrapOffset: position 5 with alignment 4 and no offset
    // goes to 8. The sum is done in 64 bits so a position near the integer limit cannot overflow.
    int64_t p = ((static_cast<int64_t>(m_Position) + m_WrapOffset + a - 1) / a) * a - m_WrapOffset;
    m_Position = static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX));
    // For the other kinds the position may now lie at or beyond m_Size, so the callers must test
    // it after this call.
    if (m_Kind == eBuffer_Wrap)
        WrapForward(&m_Position);
}

int IBuffer::Write(int type, const SValue* value)
{
    // Alignment comes first, as the padding may use up the last room. The position stays moved
    // even if the write then fails.
    AlignPosition();
    if (m_Position >= m_Size && m_Kind != eBuffer_Grow)
        return BUFFER_NO_ROOM;
    if (type == eBuffer_U8 || type == eBuffer_S8)
    {
        // Only a growing buffer gets here with the position past the end. The size doubles until
        // the position fits inside: size 16 at position 16 becomes 32.
        if (m_Position >= m_Size)
        {
            int64_t grown = std::max<int64_t>(m_Size, 1);
            while (grown <= m_Position)
                grown *= 2;
            if (grown > INT32_MAX - 512 || Resize(static_cast<int32_t>(grown)) != 0)
                return BUFFER_NO_ROOM;
        }
        double r = value ? SValue_AsReal(value) : 0.0;
        m_pData[m_Position++] = static_cast<uint8_t>(static_cast<uint32_t>(Real_ToInt32(r)));
        // A growing buffer doubles as soon as its last byte is filled, so four single bytes in a
        // buffer of 4 leave it at 8. The longer types below grow only when they need the room. If
        // this early Resize fails, the next write tries again.
        if (m_Position >= m_Size)
        {
            if (m_Kind == eBuffer_Wrap)
                WrapForward(&m_Position);
            else if (m_Kind == eBuffer_Grow && static_cast<int64_t>(m_Size) * 2 <= INT32_MAX - 512)
                Resize(std::max(m_Size * 2, 1));
        }
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!ValueBytes(type, value, &bytes))
        return BUFFER_BAD_TYPE;
    int64_t length = static_cast<int64_t>(bytes.size());
    int64_t end = static_cast<int64_t>(m_Position) + length;
    // Room is found for the whole value before any byte is stored. Eight bytes at position 14 of a
    // growing buffer of 16 end at 22, so it doubles to 32; a fixed one refuses them and stays
    // unchanged.
    if (end > m_Size)
    {
        if (m_Kind == eBuffer_Grow)
        {
            int64_t grown = std::max<int64_t>(m_Size, 1);
            while (grown < end)
                grown *= 2;
            if (grown > INT32_MAX - 512 || Resize(static_cast<int32_t>(grown)) != 0)
                return BUFFER_NO_ROOM;
        }
        else if (m_Kind != eBuffer_Wrap || m_Size <= 0)
            return BUFFER_NO_ROOM;
    }
    if (m_Kind == eBuffer_Wrap)
    {
        // Byte by byte, since the value may straddle the end: four bytes at position 8 of 10 land
        // at 8, 9, 0 and 1.
        for (uint8_t b : bytes)
        {
            m_pData[m_Position++] = b;
            WrapForward(&m_Position);
        }
    }
    else
    {
        std::memcpy(m_pData + m_Position, bytes.data(), bytes.size());
        m_Position = static_cast<int32_t>(end);
    }
    return 0;
}

int IBuffer::Read(int type, SValue* value)
{
    SValue_SetReal(value, 0.0);
    AlignPosition();
    // Running out of data is not an error code here: the call returns 0 and the value itself holds
    // BUFFER_PAST_END.
    if (m_Position >= m_Size)
    {
        SValue_SetReal(value, BUFFER_PAST_END);
        return 0;
    }
    if (type == eBuffer_String)
    {
        // Without a terminator the text is the rest of the block. The search does not go round the
        // end, even in a wrap buffer.
        const uint8_t* start = m_pData + m_Position;
        const void* zero = std::memchr(start, 0, static_cast<size_t>(m_Size - m_Position));
        size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start)
                             : static_cast<size_t>(m_Size - m_Position);
        char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
        std::memcpy(text, start, length);
        text[length] = 0;
        SValue_SetStringOwned(value, text);
        // Steps over the terminator too, but stops at m_Size when there was none.
        m_Position = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_Position) + length + 1, m_Size));
        return 0;
    }
    int32_t n = IBuffer_SizeOf(type);
    // A value that would cross the end leaves the position where it is, except in a wrap buffer,
    // which continues at its start.
    if (static_cast<int64_t>(m_Position) + n > m_Size && m_Kind != eBuffer_Wrap)
    {
        SValue_SetReal(value, BUFFER_PAST_END);
        return 0;
    }
    uint8_t bytes[8] = {};
    if (m_Kind == eBuffer_Wrap)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            bytes[i] = m_pData[m_Position++];
            WrapForward(&m_Position);
        }
    }
    else
    {
        std::memcpy(bytes, m_pData + m_Position, static_cast<size_t>(n));
        m_Position += n;
    }
    // Tested after the bytes were taken, so for F16 the position has already moved on by two while
    // the value stays 0.
    if (type == eBuffer_F16 || n == 0)
        return BUFFER_BAD_TYPE;
    BytesValue(type, bytes, value);
    return 0;
}

bool IBuffer::CanRead(int type)
{
    // Mirrors Buffer_Fast::Read, which knows U8 only and does not align.
    if (m_Kind == eBuffer_Fast)
        return type == eBuffer_U8 && m_Position >= 0 && m_Position < m_Size;
    // This moves the position onto the grid, so asking is not free of side effects, though a Read
    // that follows would make the same move.
    AlignPosition();
    if (m_Position < 0 || m_Position >= m_Size)
        return false;
    // Stricter than Read: a terminator must lie ahead, while Read would also accept a text that
    // runs to the end.
    if (type == eBuffer_String)
        return std::memchr(m_pData + m_Position, 0, static_cast<size_t>(m_Size - m_Position)) != nullptr;
    int32_t n = IBuffer_SizeOf(type);
    if (n == 0 || type == eBuffer_F16)
        return false;
    return m_Kind == eBuffer_Wrap || static_cast<int64_t>(m_Position) + n <= m_Size;
}

int IBuffer::Seek(int origin, int offset)
{
    // No position is valid in an empty block, so the known origins reset it, and the clamps below
    // can count on m_Size - 1 being at least 0.
    if (m_Size <= 0)
    {
        if (origin >= 0 && origin <= 2)
        {
            m_Position = 0;
            m_WrapOffset = 0;
        }
        return m_Position;
    }
    switch (origin)
    {
    case 0:
        // The furthest place is the last byte, not one past it. An absolute position starts a new
        // alignment grid, so the wrap offset is dropped.
        m_Position = Clamp(offset, 0, m_Size - 1);
        m_WrapOffset = 0;
        break;
    case 1:
        if (m_Kind == eBuffer_Wrap)
        {
            int64_t p = static_cast<int64_t>(m_Position) + offset;
            if (p < 0)
            {
                // Adds enough whole turns to get back to zero or above: -3 with size 10 takes one
                // turn and gives 7. The wrap offset goes back by the same turns, undoing what
                // WrapForward adds on the way forward.
                int64_t turns = (-p + m_Size - 1) / m_Size;
                p += turns * m_Size;
                m_WrapOffset = PositiveMod(m_WrapOffset - turns * (m_Size % m_Alignment), m_Alignment);
            }
            if (p >= m_Size)
            {
                int64_t turns = p / m_Size;
                p -= turns * m_Size;
                m_WrapOffset = PositiveMod(m_WrapOffset + turns * (m_Size % m_Alignment), m_Alignment);
            }
            m_Position = static_cast<int32_t>(p);
        }
        else
            m_Position = Clamp(static_cast<int64_t>(m_Position) + offset, 0, m_Size - 1);
        break;
    case 2:
    {
        // Counts back from the last byte: with size 10, offset 0 gives position 9 and offset 3
        // gives 6. The offset is held to m_Size - 2, so 8 or more gives position 1.
        int32_t k = Clamp(offset, 0, std::max(m_Size - 2, 0));
        m_Position = m_Size - 1 - k;
        m_WrapOffset = 0;
        break;
    }
    default: break;
    }
    return m_Position;
}

void IBuffer::Peek(int offset, int type, SValue* value)
{
    SValue_SetReal(value, 0.0);
    int32_t n = IBuffer_SizeOf(type);
    // Strings have no fixed size and so answer 0 here. Neither the position nor the alignment
    // plays a part in a peek.
    if (offset < 0 || m_Size <= 0 || type == eBuffer_F16 || n == 0)
        return;
    uint8_t bytes[8] = {};
    if (m_Kind == eBuffer_Wrap)
    {
        int32_t p = offset % m_Size;
        for (int32_t i = 0; i < n; ++i)
        {
            bytes[i] = m_pData[p];
            p = (p + 1) % m_Size;
        }
    }
    else
    {
        // A value that would cross the end is not read in part; the answer stays 0.
        if (static_cast<int64_t>(offset) + n > m_Size)
            return;
        std::memcpy(bytes, m_pData + offset, static_cast<size_t>(n));
    }
    BytesValue(type, bytes, value);
}

void IBuffer::Poke(int offset, int type, const SValue* value)
{
    std::vector<uint8_t> bytes;
    if (offset < 0 || m_Size <= 0 || !ValueBytes(type, value, &bytes))
        return;
    if (m_Kind == eBuffer_Wrap)
    {
        int32_t p = offset % m_Size;
        for (uint8_t b : bytes)
        {
            m_pData[p] = b;
            p = (p + 1) % m_Size;
        }
    }
    else if (static_cast<int64_t>(offset) + static_cast<int64_t>(bytes.size()) <= m_Size)
        std::memcpy(m_pData + offset, bytes.data(), bytes.size());
}

int IBuffer::Resize(int newSize)
{
    // Both refusals come before anything is changed, so on -1 the old block, size and position
    // still hold.
    if (newSize < 0 || static_cast<int64_t>(newSize) + m_Alignment > INT32_MAX)
        return -1;
    // A growing buffer stays within the engine's total like a new one.
    if (newSize > m_Size && !Memory_TotalFits(static_cast<double>(newSize) + m_Alignment))
        return -1;
    int32_t allocSize = newSize + m_Alignment;
    auto* raw = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(allocSize)));
    uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    uintptr_t mask = static_cast<uintptr_t>(m_Alignment - 1);
    // Realigns for the new address, as InitAlloc does; the shift may differ from the old one, so
    // m_pData has to be set anew.
    uint8_t* data = raw + ((m_Alignment - (base & mask)) & mask);
    if (m_pData && m_Size > 0)
        std::memcpy(data, m_pData, static_cast<size_t>(std::min(m_Size, newSize)));
    // Only after the copy, as the old bytes come from this block. A borrowed block is left alone,
    // and from here on the buffer owns its own copy.
    if (m_Owns && m_pRaw)
        MEM_FREE(m_pRaw);
    m_pRaw = raw;
    m_pData = data;
    m_AllocSize = allocSize;
    m_Size = newSize;
    m_Owns = 1;
    // A position that no longer lies inside starts over at 0, and the grid shift with it.
    if (m_Position >= newSize)
    {
        m_Position = 0;
        m_WrapOffset = 0;
    }
    return 0;
}

// Shared by Copy and InsertBlock. It returns 0 if the arguments, an empty target or a failed
// Resize stop it, and 1 otherwise, also when the clipped range holds no bytes.
int IBuffer_CopyInto(IBuffer* dest, const uint8_t* bytes, int length, int srcOffset, int size, int destOffset,
                     bool grow, bool destWraps, bool srcWraps)
{
    if (!dest || !bytes || length < 1)
        return 0;
    int64_t count = size < 0 ? length : size;
    int64_t so = srcOffset;
    bool wraps = false;
    if (srcWraps)
    {
        // With srcWraps the count is not clipped, so it may exceed length and repeat the source.
        so = PositiveMod(so, length);
        wraps = so + count > length;
    }
    else
    {
        so = Clamp(so, 0, length - 1);
        count = std::min<int64_t>(count, length - so);
    }
    int64_t to = destOffset;
    if (grow)
    {
        if (to < 0)
            to = 0;
        if (to + count > dest->m_Size)
        {
            if (to + count > INT32_MAX - 512)
                return 0;
            // The bytes may live in the block about to be replaced.
            std::vector<uint8_t> keep(bytes, bytes + length);
            if (dest->Resize(static_cast<int32_t>(to + count)) != 0)
                return 0;
            // Runs the copy again from the saved bytes with grow off, since the target now has
            // exactly the room needed. The offsets passed on are already normalised.
            return IBuffer_CopyInto(dest, keep.data(), length, static_cast<int32_t>(so), static_cast<int32_t>(count),
                                    static_cast<int32_t>(to), false, false, srcWraps);
        }
    }
    else
    {
        if (dest->m_Size <= 0)
            return 0;
        if (destWraps)
        {
            to = PositiveMod(to, dest->m_Size);
            wraps = wraps || to + count > dest->m_Size;
        }
        else
        {
            to = Clamp(to, 0, dest->m_Size - 1);
            count = std::min<int64_t>(count, dest->m_Size - to);
        }
    }
    if (count <= 0)
        return 1;
    if (!wraps)
    {
        // One move is enough when neither side goes round. It must be memmove, since source and
        // target can be overlapping parts of the same buffer.
        std::memmove(dest->m_pData + to, bytes + so, static_cast<size_t>(count));
        return 1;
    }
    while (count > 0)
    {
        // Each piece ends where the source, the target or the count ends first. With 10 bytes on
        // both sides, source offset 8, target offset 7 and count 5, the pieces are 2, 1 and 2
        // bytes.
        int64_t piece = std::min({count, static_cast<int64_t>(length) - so, static_cast<int64_t>(dest->m_Size) - to});
        std::memmove(dest->m_pData + to, bytes + so, static_cast<size_t>(piece));
        so += piece;
        if (so >= length)
            so = 0;
        to += piece;
        if (to >= dest->m_Size)
            to = 0;
        count -= piece;
    }
    return 1;
}

void IBuffer::Copy(int srcOffset, int size, IBuffer* dest, int destOffset)
{
    if (!dest)
        return;
    // An empty target is allowed to grow whatever its kind, as there is nothing to clip against.
    bool grow = dest->m_Kind == eBuffer_Grow || dest->m_Size == 0;
    IBuffer_CopyInto(dest, m_pData, m_Size, srcOffset, size, destOffset, grow, dest->m_Kind == eBuffer_Wrap,
                     m_Kind == eBuffer_Wrap);
}

void IBuffer::ExtractBlock(uint8_t** outBlock, int* outSize, int offset, int size)
{
    int32_t off = m_Size > 0 ? Clamp(offset, 0, m_Size - 1) : 0;
    int64_t n = size < 0 ? m_Size : size;
    n = std::max<int64_t>(0, std::min<int64_t>(n, m_Size - off));
    // The caller must free this block with MEM_FREE. At least one byte is allocated, so an empty
    // range also gives a block to free.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(std::max<int64_t>(n, 1))));
    if (n > 0)
        std::memcpy(block, m_pData + off, static_cast<size_t>(n));
    *outBlock = block;
    *outSize = static_cast<int32_t>(n);
}

void IBuffer::InsertBlock(const void* block, int length, int srcOffset, int size, int destOffset)
{
    // The same growth rule as in Copy, but the incoming block itself is not treated as circular.
    bool grow = m_Kind == eBuffer_Grow || m_Size == 0;
    IBuffer_CopyInto(this, static_cast<const uint8_t*>(block), length, srcOffset, size, destOffset, grow,
                     m_Kind == eBuffer_Wrap, false);
}

void IBuffer::Fill(int offset, int size, int type, const SValue* value, int stride, bool zeroGaps)
{
    std::vector<uint8_t> item;
    if (m_Size <= 0 || !ValueBytes(type, value, &item))
        return;
    int64_t sz = size < 0 ? m_Size : size;
    int64_t off = offset;
    if (m_Kind == eBuffer_Wrap)
        off = PositiveMod(off, m_Size);
    else
    {
        // An offset outside the block cancels the fill, unlike the copies, which clamp it.
        if (off < 0 || off >= m_Size)
            return;
        sz = std::min<int64_t>(sz, m_Size - off);
    }
    int64_t itemLength = static_cast<int64_t>(item.size());
    // An item longer than the stride is cut to it, so a U32 with stride 2 writes its first two
    // bytes each time.
    if (stride > 0)
        itemLength = std::min<int64_t>(itemLength, stride);
    auto put = [this](int64_t at, const uint8_t* bytes, int64_t n) {
        // The modulo takes a wrap buffer round its end. For the other kinds the range was clipped
        // above, so it changes nothing.
        for (int64_t i = 0; i < n; ++i)
            m_pData[(at + i) % m_Size] = bytes ? bytes[i] : 0;
    };
    auto gap = [&](int64_t from, int64_t to) {
        if (zeroGaps && to > from)
            put(from, nullptr, to - from);
    };
    int64_t end = off + sz;
    int64_t p = off;
    int64_t a = m_Alignment;
    // Without a stride the first item starts on the alignment grid; with one it starts exactly at
    // the offset.
    if (stride <= 0 && p % a != 0)
    {
        int64_t next = std::min(end, (p + a - 1) / a * a);
        gap(p, next);
        p = next;
    }
    while (p < end)
    {
        // An item is not written in part: the tail is zeroed if asked and the fill ends.
        if (p + itemLength > end)
        {
            gap(p, end);
            break;
        }
        put(p, item.data(), itemLength);
        // With alignment 4 and no stride, one-byte items go to 0, 4, 8 and the gap is three bytes.
        // With stride 3, two-byte items go to 0, 3, 6 and the gap is one byte.
        int64_t next = stride > 0 ? p + stride : (p + itemLength + a - 1) / a * a;
        gap(p + itemLength, std::min(next, end));
        p = next;
    }
}

void IBuffer::WriteString(const char* text)
{
    // m_Scratch carries the text into Write. Putting a real back afterwards keeps the buffer from
    // holding the text any longer.
    SValue_SetString(&m_Scratch, text ? text : kNullText);
    Write(eBuffer_String, &m_Scratch);
    SValue_SetReal(&m_Scratch, 0.0);
}

// The caller owns the returned copy. Null means either the marker was stored or nothing was left
// to read, in which case Read puts a number in m_Scratch.
char* IBuffer::ReadString()
{
    Read(eBuffer_String, &m_Scratch);
    char* text = nullptr;
    if (SValue_IsString(&m_Scratch) && std::strcmp(SValue_AsText(&m_Scratch), kNullText) != 0)
        text = MEM_STRDUP(SValue_AsText(&m_Scratch));
    SValue_SetReal(&m_Scratch, 0.0);
    return text;
}

Buffer_Fast::~Buffer_Fast() = default;

// Takes single bytes only, without alignment, wrapping or growth, so it returns BUFFER_NO_ROOM at
// the end of the block.
int Buffer_Fast::Write(int type, const SValue* value)
{
    if (type != eBuffer_U8)
        return BUFFER_FAST_TYPE;
    if (m_Position < 0 || m_Position >= m_Size)
        return BUFFER_NO_ROOM;
    double r = value ? SValue_AsReal(value) : 0.0;
    m_pData[m_Position++] = static_cast<uint8_t>(static_cast<uint32_t>(Real_ToInt32(r)));
    return 0;
}

int Buffer_Fast::Read(int type, SValue* value)
{
    SValue_SetReal(value, 0.0);
    if (type != eBuffer_U8)
        return BUFFER_FAST_TYPE;
    // Here the end is reported by the return code with the value left at 0, whereas IBuffer::Read
    // returns 0 and puts BUFFER_PAST_END in the value.
    if (m_Position < 0 || m_Position >= m_Size)
        return BUFFER_NO_ROOM;
    SValue_SetReal(value, m_pData[m_Position++]);
    return 0;
}

void Buffer_Fast::Peek(int offset, int type, SValue* value)
{
    SValue_SetReal(value, 0.0);
    // Another type or an offset outside the block answers 0, the same as a stored zero byte.
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size)
        SValue_SetReal(value, m_pData[offset]);
}

void Buffer_Fast::Poke(int offset, int type, const SValue* value)
{
    if (type != eBuffer_U8 || offset < 0 || offset >= m_Size)
        return;
    double r = value ? SValue_AsReal(value) : 0.0;
    // Converts as Write does, so 300 is stored as 44 here too, and the position is not moved.
    m_pData[offset] = static_cast<uint8_t>(static_cast<uint32_t>(Real_ToInt32(r)));
}
