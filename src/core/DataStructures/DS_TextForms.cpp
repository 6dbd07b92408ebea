/*
 * Converts the containers to text and back. A binary Write puts a header, counts and value records
 * into a CStream and returns its bytes as hexadecimal, while the map builds its text directly,
 * sizing it in one pass and filling it in a second. Each Read takes the fields in the order its
 * Write stored them, so the two must change together. Reads decode into temporary storage first
 * and touch the container only once the whole text has been decoded. Nested arrays recurse through
 * one writer and one reader that share a depth limit.
 */
#include "core/DataStructures/DS_TextForms.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Common.h"
#include "core/Text/TextUtil.h"
#include "core/Memory/MemoryManager.h"
#include "core/Stream/CStream.h"

namespace
{
// The smallest value record: its kind word.
constexpr int64_t kMinValueRecord = 4;

// Widened to 64 bits before subtracting; a position beyond the size counts as 0 bytes left, so
// callers can compare without a negative case.
int64_t BytesLeft(const CStream* stream)
{
    int64_t left = static_cast<int64_t>(stream->GetSize()) - stream->GetPosition();
    return left > 0 ? left : 0;
}

// Recurses through arrays, with depth 0 for the outermost value. The cut uses the same limit at
// which ReadValue refuses an array, so nesting alone never makes a written record unreadable.
void WriteValue(CStream* stream, const SValue* v, int depth)
{
    // An array that holds itself, or nests deeper than a reader takes, is
    // cut there: the array that would be too deep is written as real 0.
    if (v->kind == VALUE_ARRAY && depth >= ARRAY_MAX_NESTING)
    {
        stream->WriteInt(VALUE_REAL);
        stream->WriteDouble(0.0);
        return;
    }
    stream->WriteInt(static_cast<int32_t>(v->kind));
    switch (v->kind)
    {
    case VALUE_REAL: stream->WriteDouble(v->real); break;
    case VALUE_STRING: stream->WriteString(v->str); break;
    case VALUE_ARRAY:
    {
        // An array is its row count, then for each row a length and that many value records. A
        // null block is written as 0 rows.
        const SArray* block = v->array;
        stream->WriteInt(block ? block->rowCount : 0);
        if (!block)
            break;
        for (int32_t r = 0; r < block->rowCount; ++r)
        {
            stream->WriteInt(block->rows[r].length);
            for (int32_t c = 0; c < block->rows[r].length; ++c)
                WriteValue(stream, &block->rows[r].values[c], depth + 1);
        }
        break;
    }
    default: break;  // a marked value: the kind word alone
    }
}

// v is set to real 0 before anything is read, so it can be released whatever the result. On false
// it may hold a partly built string or array, which the caller still has to free.
bool ReadValue(SValue* v, CStream* stream, int depth)
{
    *v = DS_ZeroValue();
    int32_t kind = stream->ReadInt();
    switch (kind)
    {
    case VALUE_REAL: v->real = stream->ReadDouble(); return true;
    case VALUE_STRING:
    {
        v->kind = VALUE_STRING;
        int32_t length = 0;
        if (!DS_ReadCount(stream, &length, 1))
            return false;
        // An empty string keeps a null str. Otherwise the extra byte is the terminator; it is not
        // stored here, so the text relies on MEM_ALLOC returning zeroed memory.
        if (length > 0)
        {
            v->str = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
            stream->ReadBytes(v->str, length);
        }
        return true;
    }
    case VALUE_ARRAY:
    {
        if (depth >= ARRAY_MAX_NESTING)
            return false;
        v->kind = VALUE_ARRAY;
        v->array = SArray_Create(v);
        int32_t rows = 0;
        // Even an empty row takes 4 bytes for its length, so this bounds the row allocation by the
        // bytes really present.
        if (!DS_ReadCount(stream, &rows, 4))
            return false;
        SArray* block = v->array;
        if (rows == 0)
            return true;
        block->rows = static_cast<SArrayRow*>(MEM_ALLOC(sizeof(SArrayRow) * static_cast<size_t>(rows)));
        for (int32_t r = 0; r < rows; ++r)
        {
            int32_t length = 0;
            if (!DS_ReadCount(stream, &length, kMinValueRecord))
                return false;
            SArrayRow& row = block->rows[r];
            // The count grows before the row is filled, as does row.length before each value, so a
            // failure midway leaves an array whose counts cover what was allocated and can be
            // released normally.
            block->rowCount = r + 1;
            if (length > 0)
                row.values = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * static_cast<size_t>(length)));
            for (int32_t c = 0; c < length; ++c)
            {
                row.length = c + 1;
                if (!ReadValue(&row.values[c], stream, depth + 1))
                    return false;
            }
        }
        return true;
    }
    default: return true;  // marks and unknown kinds come back as real 0
    }
}

// count value records into a new slot array (null for none); false, with
// nothing left allocated, when one is broken.
bool ReadValues(CStream* stream, int32_t count, SValue** out)
{
    *out = nullptr;
    if (count <= 0)
        return true;
    SValue* values = DS_GrowSlots(nullptr, 0, count);
    // On failure slot i may be partly built, so i + 1 slots are released, not i.
    for (int32_t i = 0; i < count; ++i)
        if (!DS_ReadValue(&values[i], stream))
        {
            DS_FreeSlots(values, i + 1);
            return false;
        }
    *out = values;
    return true;
}

// A broken digit reads as 0.
int HexValue(char c)
{
    return std::max(Text_HexDigit(c), 0);
}

bool IsStop(char c)
{
    return c == 0 || c == ':' || c == ',';
}

// A map key or value: a text (kind word exactly 1) as its bytes, anything
// else as its real.
size_t FieldLength(const SValue* v)
{
    // Room needed in digits. 16 is the most a real can take, 8 bytes at two digits each;
    // DS_HexFromDouble often writes fewer.
    return v->kind == VALUE_STRING ? 2 * std::strlen(SValue_AsText(v)) : 16;
}

char* WriteField(char* out, const SValue* v)
{
    if (v->kind != VALUE_STRING)
        return DS_HexFromDouble(out, v->real);
    static const char kDigits[] = "0123456789ABCDEF";
    // Read as unsigned so that bytes from 0x80 up still give table indexes 0 to 15. "A" (0x41)
    // becomes "41".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(SValue_AsText(v)); *p; ++p)
    {
        *out++ = kDigits[*p >> 4];
        *out++ = kDigits[*p & 15];
    }
    return out;
}

// Digits do not show their kind, so text comes from the element's flag. The new text is handed
// over to v and not freed here.
void ReadField(SValue* v, const char** cursor, bool text)
{
    if (text)
        SValue_SetStringOwned(v, DS_HexToString(cursor));
    else
        SValue_SetReal(v, DS_HexToDouble(cursor));
}
}  // namespace

void DS_WriteValue(CStream* stream, const SValue* value)
{
    WriteValue(stream, value, 0);
}

bool DS_ReadValue(SValue* v, CStream* stream)
{
    return ReadValue(v, stream, 0);
}

// Gives a memory-manager text even when ToHex leaves none, so callers can free every result the
// same way.
char* DS_StreamText(const CStream* stream)
{
    char* text = nullptr;
    stream->ToHex(&text);
    return text ? text : MEM_STRDUP("");
}

// Leaves the stream just after the header, ready for the first count. The size check comes first
// so that a short text fails before ReadInt.
bool DS_OpenRecord(CStream* stream, const char* text, int32_t header)
{
    stream->FromHex(text);
    return BytesLeft(stream) >= 4 && stream->ReadInt() == header;
}

// The product is 64-bit, so a huge count cannot wrap around and pass. With 12 bytes left after the
// count, 3 items of 4 bytes pass and 4 items fail.
bool DS_ReadCount(CStream* stream, int32_t* count, int64_t bytesEach)
{
    *count = 0;
    if (BytesLeft(stream) < 4)
        return false;
    *count = stream->ReadInt();
    return *count >= 0 && *count * bytesEach <= BytesLeft(stream);
}

// 1.0 has the bits 3FF0000000000000: the loop writes 3F and F0, then finds only zero bits left and
// stops, giving "3FF0". No terminator is written; the caller continues at the returned end.
char* DS_HexFromDouble(char* out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 56; shift >= 0 && bits << (56 - shift) != 0; shift -= 8)
    {
        uint8_t b = static_cast<uint8_t>(bits >> shift);
        *out++ = kDigits[b >> 4];
        *out++ = kDigits[b & 15];
    }
    return out;
}

// "486" has three digits, so n is 1 and the result is "H", while the cursor still moves past all
// three. As in ReadValue, the terminator comes from zeroed memory.
char* DS_HexToString(const char** cursor)
{
    const char* p = *cursor;
    size_t digits = 0;
    while (!IsStop(p[digits]))
        ++digits;
    size_t n = digits / 2;  // an odd last digit is dropped
    auto* text = static_cast<char*>(MEM_ALLOC(n + 1));
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(16 * HexValue(p[2 * i]) + HexValue(p[2 * i + 1]));
    *cursor = p + digits;
    return text;
}

// Undoes DS_HexFromDouble: "3FF0" puts 3F at bit 56 and F0 at bit 48, and the missing low bytes
// stay 0, giving 1.0. No digits give 0.
double DS_HexToDouble(const char** cursor)
{
    const char* p = *cursor;
    uint64_t bits = 0;
    int bytes = 0;
    while (!IsStop(p[0]))
    {
        // Checked before stepping by two, so the cursor cannot jump over the terminator.
        if (IsStop(p[1]))
        {
            ++p;  // an odd last digit
            break;
        }
        // Pairs after the eighth are skipped but still consumed, so the cursor reaches the stop.
        if (bytes < 8)
            bits |= static_cast<uint64_t>(16 * HexValue(p[0]) + HexValue(p[1])) << (56 - 8 * bytes++);
        p += 2;
    }
    *cursor = p;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// ---- records ----

char* CDS_Stack::Write() const
{
    CStream stream;
    stream.WriteInt(DS_RECORD_STACK);
    stream.WriteInt(m_Count);
    for (int32_t i = 0; i < m_Count; ++i)
        DS_WriteValue(&stream, &m_Values[i]);
    return DS_StreamText(&stream);
}

bool CDS_Stack::Read(const char* text)
{
    CStream stream;
    int32_t count = 0;
    SValue* values = nullptr;
    if (!DS_OpenRecord(&stream, text, DS_RECORD_STACK) || !DS_ReadCount(&stream, &count, kMinValueRecord) ||
        !ReadValues(&stream, count, &values))
        return false;
    // The values now belong to the stack, so only the bare array is freed; DS_FreeSlots here would
    // release contents the stack still uses.
    TakeValues(values, count);
    MEM_FREE(values);
    return true;
}

// Stores every slot up to the capacity, not just those between head and tail, so the indexes stay
// valid when read back. Tail goes before head.
char* CDS_Queue::Write() const
{
    CStream stream;
    stream.WriteInt(DS_RECORD_QUEUE);
    stream.WriteInt(m_Tail);
    stream.WriteInt(m_Head);
    stream.WriteInt(m_Capacity);
    for (int32_t i = 0; i < m_Capacity; ++i)
        DS_WriteValue(&stream, &m_Values[i]);
    return DS_StreamText(&stream);
}

bool CDS_Queue::Read(const char* text)
{
    CStream stream;
    if (!DS_OpenRecord(&stream, text, DS_RECORD_QUEUE) || BytesLeft(&stream) < 8)
        return false;
    int32_t tail = stream.ReadInt();
    int32_t head = stream.ReadInt();
    int32_t capacity = 0;
    SValue* values = nullptr;
    // Requires 0 <= head <= tail <= capacity, so both indexes fit the slots about to be read.
    // Equal head and tail are accepted.
    if (!DS_ReadCount(&stream, &capacity, kMinValueRecord) || head < 0 || head > tail || tail > capacity ||
        !ReadValues(&stream, capacity, &values))
        return false;
    // TakeSlots can refuse. The slots then still belong to this method and go with their contents;
    // otherwise only the array is freed.
    bool taken = TakeSlots(values, capacity, head, tail);
    if (!taken)
        DS_FreeSlots(values, capacity);
    else
        MEM_FREE(values);
    return taken;
}

char* CDS_List::Write() const
{
    CStream stream;
    stream.WriteInt(DS_RECORD_LIST);
    stream.WriteInt(m_Count);
    for (int32_t i = 0; i < m_Count; ++i)
        DS_WriteValue(&stream, &m_Values[i]);
    return DS_StreamText(&stream);
}

bool CDS_List::Read(const char* text)
{
    CStream stream;
    int32_t count = 0;
    SValue* values = nullptr;
    if (!DS_OpenRecord(&stream, text, DS_RECORD_LIST) || !DS_ReadCount(&stream, &count, kMinValueRecord) ||
        !ReadValues(&stream, count, &values))
        return false;
    TakeValues(values, count);
    MEM_FREE(values);
    return true;
}

// All priorities come first, then all values, both in slot order; entry i is the i-th record of
// each half.
char* CDS_Priority::Write() const
{
    CStream stream;
    stream.WriteInt(DS_RECORD_PRIORITY);
    stream.WriteInt(m_Count);
    for (int32_t i = 0; i < m_Count; ++i)
        DS_WriteValue(&stream, &m_Priorities[i]);
    for (int32_t i = 0; i < m_Count; ++i)
        DS_WriteValue(&stream, &m_Values[i]);
    return DS_StreamText(&stream);
}

bool CDS_Priority::Read(const char* text)
{
    CStream stream;
    int32_t count = 0;
    SValue* priorities = nullptr;
    SValue* values = nullptr;
    // Each entry needs two records, so a count of 3 needs at least 24 bytes.
    if (!DS_OpenRecord(&stream, text, DS_RECORD_PRIORITY) || !DS_ReadCount(&stream, &count, 2 * kMinValueRecord) ||
        !ReadValues(&stream, count, &priorities))
        return false;
    if (!ReadValues(&stream, count, &values))
    {
        DS_FreeSlots(priorities, count);
        return false;
    }
    TakeEntries(values, priorities, count);
    MEM_FREE(values);
    MEM_FREE(priorities);
    return true;
}

char* CDS_Grid::Write() const
{
    CStream stream;
    stream.WriteInt(DS_RECORD_GRID);
    stream.WriteInt(m_Width);
    stream.WriteInt(m_Height);
    // Column by column: a 2 by 3 grid writes (0,0), (0,1), (0,2), then (1,0). The reader passes
    // the cells on in this order.
    for (int32_t x = 0; x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y)
            DS_WriteValue(&stream, At(x, y));
    return DS_StreamText(&stream);
}

bool CDS_Grid::Read(const char* text)
{
    CStream stream;
    if (!DS_OpenRecord(&stream, text, DS_RECORD_GRID) || BytesLeft(&stream) < 8)
        return false;
    int32_t width = stream.ReadInt();
    int32_t height = stream.ReadInt();
    // Both dimensions are 0 or both positive, and every cell has its record.
    if (width < 0 || height < 0 || (width == 0) != (height == 0) ||
        static_cast<int64_t>(width) * height > BytesLeft(&stream) / kMinValueRecord ||
        static_cast<int64_t>(width) * height > INT32_MAX)
        return false;
    SValue* cells = nullptr;
    // The checks above keep the product within int32_t, so this multiplication cannot overflow.
    if (!ReadValues(&stream, width * height, &cells))
        return false;
    // Nothing after this point reports failure, so the old cells go only when the new ones are
    // complete. TakeCells gets the block itself, which is not freed here.
    Destroy();
    TakeCells(cells, width, height);
    return true;
}

char* CDS_Map::Write() const
{
    // Starts at 1 for the terminator; the 4 per element cover the flag, two colons and a comma.
    // Both passes must walk the same elements, or the buffer would not fit.
    size_t length = 1;
    for (const CDS_MapElement* e = FindFirst(); e; e = WalkNext(e))
        length += 4 + FieldLength(&e->key) + FieldLength(&e->value);
    auto* text = static_cast<char*>(MEM_ALLOC(length));
    char* out = text;
    // Text key "a" with real value 1 gives "1:61:3FF0": flag bit 1 marks a text key, bit 2 a text
    // value. An empty map gives "".
    for (const CDS_MapElement* e = FindFirst(); e; e = WalkNext(e))
    {
        if (out != text)
            *out++ = ',';
        *out++ = "0123"[(e->value.kind == VALUE_STRING ? 2 : 0) + (e->key.kind == VALUE_STRING ? 1 : 0)];
        *out++ = ':';
        out = WriteField(out, &e->key);
        *out++ = ':';
        out = WriteField(out, &e->value);
    }
    *out = 0;
    return text;
}

// Unlike the binary records this refuses nothing: broken digits read as 0 and missing fields as
// empty or 0, so "1:61" gives key "a" with value 0. Null or empty text empties the map.
bool CDS_Map::Read(const char* text)
{
    // The elements are read first, so the old ones go only once all is read.
    std::vector<std::pair<SValue, SValue>> read;
    const char* p = text ? text : "";
    while (*p)
    {
        // The low two bits of the characters '0' to '3' equal the digit, so the flag is tested
        // without converting it.
        int flag = *p++;
        if (*p)
            ++p;  // the ':' after the flag
        std::pair<SValue, SValue> element{DS_ZeroValue(), DS_ZeroValue()};
        ReadField(&element.first, &p, (flag & 1) != 0);
        if (*p)
            ++p;
        ReadField(&element.second, &p, (flag & 2) != 0);
        read.push_back(element);
        if (*p)
            ++p;  // the ','
    }
    // Nested structures stay alive.
    ReleaseElements(false);
    // Taken before the storage is freed, so the rebuilt map keeps its number of buckets.
    const uint32_t buckets = m_BucketMask + 1;
    FreeStorage();
    ResetStorage(buckets);
    for (auto& element : read)
        InsertMoved(&element.first, &element.second);
    return true;
}
