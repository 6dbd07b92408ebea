/*
 * Puts the fields of a save into a byte buffer and gets them back. Numbers and flags pass through
 * Put and Get as a real, while texts use WriteString and a string Read. When the buffer is a
 * CGameSaveReader, its Read first checks that the whole field lies before the end, so the
 * SaveField getters return false at the place where a save was cut.
 */
#include "runtime/Save/GameSave_Fields.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"

CGameSaveReader::CGameSaveReader(const IBuffer* source)
{
    // The reader works on the source's own bytes, so the source must outlive it. Position is a
    // separate copy: reading here does not move the source.
    InitWrap(source->m_pData, source->m_Size, eBuffer_Fixed, source->m_Alignment, false);
    m_WrapOffset = source->m_WrapOffset;
    m_Position = source->m_Position;
}

CGameSaveReader::~CGameSaveReader() = default;

int64_t CGameSaveReader::BytesLeft() const
{
    int64_t left = static_cast<int64_t>(m_Size) - SaveField::AlignedPosition(this);
    return left > 0 ? left : 0;
}

int CGameSaveReader::Read(int type, SValue* value)
{
    // The check starts where the field will really lie. With size 10, alignment 4, wrap offset 0
    // and position 5, an s32 would start at 8 and end at 12, so it is refused. A string needs its
    // closing zero byte before the end.
    const int64_t at = SaveField::AlignedPosition(this);
    bool fits;
    if (type == eBuffer_String)
        fits = at >= 0 && at < m_Size &&
               std::memchr(m_pData + at, 0, static_cast<size_t>(m_Size - at)) != nullptr;
    else
        fits = IBuffer_SizeOf(type) > 0 && at >= 0 && at + IBuffer_SizeOf(type) <= m_Size;
    if (!fits)
    {
        SValue_SetReal(value, BUFFER_PAST_END);
        return BUFFER_PAST_END;
    }
    return IBuffer::Read(type, value);
}

namespace SaveField
{
namespace
{
void Put(IBuffer* b, int type, double v)
{
    SValue s = SValue_MakeReal(v);
    b->Write(type, &s);
}

// Writes *v even when the read fails, so GetF64 can change its target on failure. The other number
// getters leave theirs alone.
bool Get(IBuffer* b, int type, double* v)
{
    SValue s = SValue_MakeReal(0.0);
    int rc = b->Read(type, &s);
    *v = SValue_AsReal(&s);
    SValue_Free(&s);
    return rc == 0;
}
}  // namespace

int64_t AlignedPosition(const IBuffer* b)
{
    int64_t a = b->m_Alignment > 0 ? b->m_Alignment : 1;
    // Rounds up counting from the wrap offset. Position 5 with alignment 4 gives 8; with wrap
    // offset 2 it gives 6, because 6 + 2 is a multiple of 4.
    return ((static_cast<int64_t>(b->m_Position) + b->m_WrapOffset + a - 1) / a) * a - b->m_WrapOffset;
}

bool CountFits(const IBuffer* b, int32_t count, int32_t recordBytes)
{
    if (count < 0)
        return false;
    // The 64-bit product cannot overflow for a huge count. Alignment padding is not counted, so
    // the reads that follow still need their own checks.
    int64_t left = static_cast<int64_t>(b->m_Size) - b->m_Position;
    return static_cast<int64_t>(count) * recordBytes <= (left > 0 ? left : 0);
}

void PutS32(IBuffer* b, int32_t v) { Put(b, eBuffer_S32, v); }
void PutU32(IBuffer* b, uint32_t v) { Put(b, eBuffer_U32, v); }
void PutF32(IBuffer* b, float v) { Put(b, eBuffer_F32, v); }
void PutF64(IBuffer* b, double v) { Put(b, eBuffer_F64, v); }
void PutBool(IBuffer* b, bool v) { Put(b, eBuffer_S32, v ? 1 : 0); }
void PutText(IBuffer* b, const char* text) { b->WriteString(text); }

bool GetS32(IBuffer* b, int32_t* v)
{
    double d = 0.0;
    if (!Get(b, eBuffer_S32, &d))
        return false;
    *v = Real_ToInt32(d);
    return true;
}

bool GetU32(IBuffer* b, uint32_t* v)
{
    double d = 0.0;
    if (!Get(b, eBuffer_U32, &d))
        return false;
    *v = Real_ToUInt32Wrap(d);
    return true;
}

bool GetF32(IBuffer* b, float* v)
{
    double d = 0.0;
    if (!Get(b, eBuffer_F32, &d))
        return false;
    *v = static_cast<float>(d);
    return true;
}

bool GetF64(IBuffer* b, double* v)
{
    return Get(b, eBuffer_F64, v);
}

bool GetBool(IBuffer* b, bool* v)
{
    double d = 0.0;
    if (!Get(b, eBuffer_S32, &d))
        return false;
    *v = d != 0.0;
    return true;
}

bool GetText(IBuffer* b, char** text)
{
    SValue s = SValue_MakeReal(0.0);
    int rc = b->Read(eBuffer_String, &s);
    *text = nullptr;
    // The copy is made before SValue_Free lets go of the value, and it belongs to the caller. An
    // empty text comes back as an empty copy, not as null.
    if (rc == 0 && SValue_IsString(&s) && std::strcmp(SValue_AsText(&s), "\x04") != 0)
        *text = MEM_STRDUP(SValue_AsText(&s));
    SValue_Free(&s);
    return rc == 0;
}
}  // namespace SaveField
