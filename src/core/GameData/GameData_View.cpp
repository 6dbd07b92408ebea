/*
 * Reads and writes little-endian values in a caller-owned block of game data, checking each offset
 * against the length first. The sized reads and writes go through Check, which records a failure
 * through Fail and lets the caller return zero, null or false. Fail keeps only the first message,
 * so a reader can fetch many fields and test for failure once at the end. List checks the count
 * and the entries before handing out a list, which is why SGameDataList::At tests only the index.
 */
#include "core/GameData/GameData_View.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

uint32_t SGameDataList::At(uint32_t index) const
{
    if (view == nullptr || index >= count)
        return 0;
    // The first 4 bytes are the count: in a list at offset 100, entry 2 is read at 112.
    const uint8_t* p = view->Data() + offset + 4 + static_cast<size_t>(index) * 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Null data forces the length to 0, so every read of one byte or more fails its check and the null
// is never read through.
CGameDataView::CGameDataView(uint8_t* data, size_t length) : m_Data(data), m_Length(data ? length : 0) {}

bool CGameDataView::Contains(uint64_t offset, uint64_t size) const
{
    // Subtracting avoids a sum that could wrap. With 100 bytes, 4 at offset 96 fit (4 <= 4), but 4
    // at 97 do not (4 > 3).
    return offset <= m_Length && size <= m_Length - offset;
}

bool CGameDataView::Check(uint64_t offset, uint64_t size, const char* what)
{
    if (Contains(offset, size))
        return true;
    Fail("%s at offset %llu (%llu bytes) lies outside the data (%zu bytes)", what,
         static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size), m_Length);
    return false;
}

uint8_t CGameDataView::U8(uint64_t offset, const char* what)
{
    return Check(offset, 1, what) ? m_Data[offset] : 0;
}

uint16_t CGameDataView::U16(uint64_t offset, const char* what)
{
    if (!Check(offset, 2, what))
        return 0;
    const uint8_t* p = m_Data + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int16_t CGameDataView::I16(uint64_t offset, const char* what)
{
    return static_cast<int16_t>(U16(offset, what));
}

uint32_t CGameDataView::U32(uint64_t offset, const char* what)
{
    if (!Check(offset, 4, what))
        return 0;
    const uint8_t* p = m_Data + offset;
    // Each byte is widened to unsigned before the shift; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t CGameDataView::I32(uint64_t offset, const char* what)
{
    return static_cast<int32_t>(U32(offset, what));
}

uint64_t CGameDataView::U64(uint64_t offset, const char* what)
{
    // All 8 bytes are checked together, so neither half can fail below and an error carries the
    // caller's label.
    if (!Check(offset, 8, what))
        return 0;
    uint64_t lo = U32(offset), hi = U32(offset + 4);
    return lo | hi << 32;
}

float CGameDataView::F32(uint64_t offset, const char* what)
{
    uint32_t bits = U32(offset, what);
    float f;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const char* CGameDataView::Text(uint64_t offset, const char* what)
{
    if (offset == 0)
        return nullptr;
    if (!Check(offset, 1, what))
        return nullptr;
    // The search stops at the end of the data, so a text without its zero byte is reported, not
    // overrun.
    const void* end = std::memchr(m_Data + offset, 0, m_Length - offset);
    if (end == nullptr)
    {
        Fail("%s at offset %llu has no terminating zero byte before the end of the data", what,
             static_cast<unsigned long long>(offset));
        return nullptr;
    }
    return reinterpret_cast<const char*>(m_Data + offset);
}

const uint8_t* CGameDataView::Bytes(uint64_t offset, uint64_t size, const char* what)
{
    if (!Check(offset, size, what))
        return nullptr;
    return m_Data ? m_Data + offset : nullptr;
}

SGameDataList CGameDataView::List(uint64_t offset, uint64_t limit, const char* what)
{
    SGameDataList list;
    if (limit == 0 || limit > m_Length)
        limit = m_Length;
    // The first test must come first: with the offset past the limit, the subtraction would wrap
    // to a huge value.
    if (offset > limit || limit - offset < 4)
    {
        Fail("%s: count word at offset %llu lies outside its chunk (which ends at %llu)", what,
             static_cast<unsigned long long>(offset), static_cast<unsigned long long>(limit));
        return list;
    }
    uint32_t count = U32(offset, what);
    // Multiplied in 64 bits so a huge count cannot wrap. With limit 40 and offset 20, 16 bytes
    // remain after the count: 4 entries pass, 5 need 20 and fail.
    if (static_cast<uint64_t>(count) * 4 > limit - offset - 4)
    {
        Fail("%s at offset %llu: count %u is too large (room for %llu entries)", what,
             static_cast<unsigned long long>(offset), count,
             static_cast<unsigned long long>((limit - offset - 4) / 4));
        return list;
    }
    list.view = this;
    list.offset = static_cast<uint32_t>(offset);
    list.count = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = list.At(i);
        // Only the record's first byte is known to lie inside; reads of its fields are checked on
        // their own.
        if (entry != 0 && entry >= m_Length)
        {
            Fail("%s at offset %llu: entry %u points at offset %u, past the end of the data (%zu bytes)", what,
                 static_cast<unsigned long long>(offset), i, entry, m_Length);
            // One bad entry gives up the whole list, so a caller never walks part of it.
            return SGameDataList{};
        }
    }
    return list;
}

bool CGameDataView::SetU16(uint64_t offset, uint16_t value, const char* what)
{
    if (!Check(offset, 2, what))
        return false;
    m_Data[offset] = static_cast<uint8_t>(value);
    m_Data[offset + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool CGameDataView::SetU32(uint64_t offset, uint32_t value, const char* what)
{
    if (!Check(offset, 4, what))
        return false;
    // Low byte first on any host: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        m_Data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

bool CGameDataView::Fail(const char* format, ...)
{
    // Later errors often follow from the first, so they are dropped until ClearError.
    if (m_Failed)
        return false;
    m_Failed = true;
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Cuts a message at 511 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_Error = m_Context ? std::string(m_Context) + ": " + buffer : std::string(buffer);
    return false;
}

void CGameDataView::ClearError()
{
    m_Failed = false;
    m_Error.clear();
}
