// The typed fields of a game save: s32, u32, f32, f64 and texts written
// through a byte buffer, and a reader that refuses to read past the bytes
// a save has, so a cut save fails instead of reading filler.
#pragma once
#include <cstdint>

#include "core/Buffer/IBuffer.h"

// Reads over another buffer's bytes from its position to its end, with its
// alignment; every read past the end fails (BUFFER_PAST_END). The bytes
// stay the other buffer's; a wrapping buffer is read up to its end only.
class CGameSaveReader : public IBuffer
{
public:
    explicit CGameSaveReader(const IBuffer* source);
    ~CGameSaveReader() override;
    int Read(int type, SValue* value) override;
    int Write(int, const SValue*) override { return BUFFER_NO_ROOM; }
    void ReservedA(int, int, int) override {}
    void ReservedB(int, int, int) override {}
    // Bytes from the (aligned) position to the end.
    int64_t BytesLeft() const;

};

namespace SaveField
{
// Where the buffer's next typed field goes: its position aligned.
int64_t AlignedPosition(const IBuffer* b);
// A count of records of at least `recordBytes` each that fit in what is left.
bool CountFits(const IBuffer* b, int32_t count, int32_t recordBytes);
void PutS32(IBuffer* b, int32_t v);
void PutU32(IBuffer* b, uint32_t v);
void PutF32(IBuffer* b, float v);
void PutF64(IBuffer* b, double v);
void PutBool(IBuffer* b, bool v);
void PutText(IBuffer* b, const char* text);  // null travels as 0x04
// False when the buffer ran out; integers are truncated toward zero.
bool GetS32(IBuffer* b, int32_t* v);
bool GetU32(IBuffer* b, uint32_t* v);
bool GetF32(IBuffer* b, float* v);
bool GetF64(IBuffer* b, double* v);
bool GetBool(IBuffer* b, bool* v);
// A new memory-manager text, or null for the null text.
bool GetText(IBuffer* b, char** text);
}  // namespace SaveField
