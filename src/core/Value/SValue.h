// The script value: a real, a text or an array. Every holder (variable list,
// instance field, argument slot, container, buffer scratch) owns its value:
// copies of a text hold one memory-manager block together (Memory_Share.h),
// arrays are shared blocks with a reference count and one owning value that
// may write in place (copy-on-write for everybody else).
#pragma once
#include <cstddef>
#include <cstdint>

struct SArray;
struct tagIConsole;

// Low 24 bits of the kind word.
constexpr uint32_t VALUE_REAL = 0;
constexpr uint32_t VALUE_STRING = 1;
constexpr uint32_t VALUE_ARRAY = 2;
constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFFu;
// Top-byte marks, only on values stored in lists and maps: the real is the
// handle of a nested list / map owned by the container.
constexpr uint32_t VALUE_FLAG_LIST = 0x40000000u;
constexpr uint32_t VALUE_FLAG_MAP = 0x80000000u;
constexpr uint32_t VALUE_FLAG_MASK = 0xFF000000u;

// Two-index accesses arrive as row * 32000 + column.
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
// Arrays nested deeper than this are not written out (text forms, dumps,
// saves) and not read back from saves. An array that holds itself nests
// without end; the writers stop at the repeat instead.
constexpr int32_t ARRAY_MAX_NESTING = 1000;

struct SValue
{
    uint32_t kind;  // see VALUE_* above
    union
    {
        void* pointer;
        char* str;      // VALUE_STRING: held NUL-terminated UTF-8 block, null = ""
        SArray* array;  // VALUE_ARRAY: shared block, may be null (empty array)
    };
    double real;  // VALUE_REAL: the number; 0 for texts
};
static_assert(sizeof(SValue) == 8 + 2 * sizeof(void*), "kind word, pointer, real");

struct SArrayRow
{
    int32_t length;
    SValue* values;  // length values, null when length is 0
};

struct SArray
{
    int32_t refCount;
    SArrayRow* rows;      // rowCount rows, or null
    const SValue* owner;  // only compared, never read through
    int32_t rowCount;
};

// The last failed element access; read by the VM to word its range error,
// cleared by every variable get and set.
struct SArrayIndexError
{
    uint8_t failed;
    int32_t row;
    int32_t column;
    int32_t rowCount;   // 0 when there is no block
    int32_t rowLength;  // -1 when the row does not exist
};
extern SArrayIndexError g_ArrayIndexError;
void SArrayIndexError_Clear();

// ---- construction and reading (no release of what the value held before) ----
inline SValue SValue_MakeReal(double r)
{
    SValue v;
    v.kind = VALUE_REAL;
    v.pointer = nullptr;
    v.real = r;
    return v;
}
// A text value owning a copy of s (null gives the null text).
SValue SValue_MakeString(const char* s);
// A text value taking ownership of a memory-manager block (may be null).
SValue SValue_MakeStringOwned(char* block);

inline uint32_t SValue_Kind(const SValue* v) { return v->kind & VALUE_KIND_MASK; }
inline bool SValue_IsReal(const SValue* v) { return SValue_Kind(v) == VALUE_REAL; }
inline bool SValue_IsString(const SValue* v) { return SValue_Kind(v) == VALUE_STRING; }
inline bool SValue_IsArray(const SValue* v) { return SValue_Kind(v) == VALUE_ARRAY; }
// The real of a real value, 0 for anything else.
inline double SValue_AsReal(const SValue* v) { return SValue_Kind(v) == VALUE_REAL ? v->real : 0.0; }
// The text of a text value ("" for the null text and for other kinds).
inline const char* SValue_AsText(const SValue* v)
{
    return (SValue_Kind(v) == VALUE_STRING && v->str) ? v->str : "";
}

// ---- life cycle ----
// Releases what the value holds: texts are freed (kind stays text, pointer
// null); arrays drop a reference and become real 0 with a null pointer.
void SValue_Free(SValue* v);
// dest must not hold an array (release it first). Texts are duplicated,
// arrays shared.
void SValue_Copy(SValue* dest, const SValue* src);
// Like SValue_Copy, but an array gets its own clone owned by dest.
void SValue_DeepCopy(SValue* dest, const SValue* src);
// Release, then become the real r / a copy of the text s / a copy of src.
void SValue_SetReal(SValue* v, double r);
void SValue_SetString(SValue* v, const char* s);
void SValue_SetStringOwned(SValue* v, char* block);
void SValue_Assign(SValue* dest, const SValue* src);

SArray* SArray_Create(const SValue* owner);
// Clones a block for newOwner and gives up one share of the old block.
SArray* SArray_Clone(SArray* block, const SValue* newOwner);

// ---- elements (index -1 is the whole value) ----
bool SValue_GetArrayElement(SValue* dest, SValue* src, int32_t index);
// A new last element of a row, real 0, its room grown as filling needs.
SValue* SArray_AppendSlot(SArrayRow* row);
// Where a number stored at (row, column) of a block goes in place: an
// element holding no text and no array, or a new last element of an
// existing row; null for anything else (a text or array there, a new row,
// a gap), which SValue_SetArrayElement handles.
inline SValue* SArray_NumberSlot(SArray* block, int32_t row, int32_t column)
{
    if (row >= block->rowCount)
        return nullptr;
    SArrayRow& r = block->rows[row];
    if (column == r.length)
        return SArray_AppendSlot(&r);
    if (column > r.length)
        return nullptr;
    SValue* element = &r.values[column];
    return SValue_IsString(element) || SValue_IsArray(element) ? nullptr : element;
}
void SValue_SetArrayElement(SValue* target, SValue* src, int32_t index);

// ---- text forms ----
// Written instead of an array that holds itself or nests too deeply.
constexpr const char* ARRAY_NESTED_MARK = "{ ... }";
// Appends to a growable memory-manager text; cursor points at its NUL.
void SValue_AppendText(char** cursor, char** buffer, int32_t* capacity, const char* text);
// Appends the form string() shows.
void SValue_ToText(char** cursor, char** buffer, int32_t* capacity, const SValue* v);
// string() of a value as a new memory-manager block (never null).
char* SValue_ToNewText(const SValue* v);
// The form of error reports and variable dumps.
void SValue_Dump(tagIConsole* console, const SValue* v);

// ---- value operations of the compiled game code (fresh result each) ----
// SValue_MulInt, which can fail, is in script/Compiled/Compiled.h.
void SValue_SubFromReal(SValue* result, double x, const SValue* v);
void SValue_AddInt(SValue* result, const SValue* v, int32_t n);
void SValue_AddToReal(SValue* result, double x, const SValue* v);
