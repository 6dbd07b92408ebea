// Values in game saves, written and read through a typed byte buffer.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class IBuffer;

namespace ValueSerial
{
constexpr int TYPE_S16 = 4;
constexpr int TYPE_U32 = 5;
constexpr int TYPE_S32 = 6;
constexpr int TYPE_F32 = 8;
constexpr int TYPE_F64 = 9;
constexpr int TYPE_STRING = 11;
// Stands for the null text, which a zero-terminated string cannot carry.
constexpr char kNullText[] = "\x04";
// Deeper nesting than this in a save is taken as a broken file.
constexpr int kMaxDepth = ARRAY_MAX_NESTING;

void WriteNumber(IBuffer* buffer, int type, double number);
// False when the buffer holds no whole value of the type at its position.
bool ReadNumber(IBuffer* buffer, int type, double* number);
// A 32-bit count; false when missing or negative.
bool ReadCount(IBuffer* buffer, int32_t* count);
void WriteText(IBuffer* buffer, const char* text);
// A new memory-manager text; false (out null) when the buffer ends before
// the text's zero byte.
bool ReadText(IBuffer* buffer, char** out);
int32_t GrowCapacity(int32_t capacity);
}  // namespace ValueSerial

// Writes one value. False, with the buffer holding part of it, when an array
// holds itself or nests deeper than ARRAY_MAX_NESTING: the save is then
// unusable and must be refused.
bool SValue_WriteToBuffer(const SValue* v, IBuffer* buffer);

// Reads one value into v (whose old contents are not released). False when
// the data ends early or is malformed; v then holds what was read so far and
// must be released by the caller as usual.
bool SValue_ReadFromBuffer(SValue* v, IBuffer* buffer);
