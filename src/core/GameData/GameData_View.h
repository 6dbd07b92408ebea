// A bounds-checked window on a loaded game-data container. Offsets are
// counted from the container's first byte; an offset of 0 means "absent".
// Nothing is turned into a pointer in place: every reader resolves offsets,
// texts and lists through the view, and every read checks that it fits.
//
// Reads that do not fit record the first error (with the reader's context
// and what was being read) and give 0, null or an empty list, so a reader
// can read a whole record and then test Failed() once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CGameDataView;

// A list as most chunks hold them: u32 count, then count u32 offsets of
// records (0 = empty slot). Checked when made: the words fit in their chunk
// and every non-zero offset lies inside the container.
struct SGameDataList
{
    const CGameDataView* view = nullptr;
    uint32_t offset = 0;  // of the count word
    uint32_t count = 0;

    uint32_t At(uint32_t index) const;  // the record offset, 0 for an empty slot or an index out of range
};

class CGameDataView
{
public:
    CGameDataView() = default;
    // The bytes stay owned by the caller. They are writable because loading
    // stores ids into the container (bytecode references, page indices).
    CGameDataView(uint8_t* data, size_t length);

    const uint8_t* Data() const { return m_Data; }
    size_t Length() const { return m_Length; }
    bool Empty() const { return m_Data == nullptr || m_Length == 0; }
    // True when [offset, offset + size) lies inside the container.
    bool Contains(uint64_t offset, uint64_t size) const;

    // Little-endian reads at a container offset.
    uint8_t U8(uint64_t offset, const char* what = "byte");
    uint16_t U16(uint64_t offset, const char* what = "16-bit word");
    int16_t I16(uint64_t offset, const char* what = "16-bit word");
    uint32_t U32(uint64_t offset, const char* what = "word");
    int32_t I32(uint64_t offset, const char* what = "word");
    uint64_t U64(uint64_t offset, const char* what = "64-bit word");
    float F32(uint64_t offset, const char* what = "real");

    // The zero-terminated text whose first byte is at the offset; null for
    // offset 0 (no text, not an error) and on error.
    const char* Text(uint64_t offset, const char* what = "text");
    // Size bytes at the offset, null on error (and for size 0 at offset 0).
    const uint8_t* Bytes(uint64_t offset, uint64_t size, const char* what = "data");
    // The list whose count word is at the offset; its words must end at or
    // before `limit` (the end of the chunk holding it; 0 = the container's end).
    SGameDataList List(uint64_t offset, uint64_t limit = 0, const char* what = "list");

    // Writes of ids into the container.
    bool SetU16(uint64_t offset, uint16_t value, const char* what = "16-bit word");
    bool SetU32(uint64_t offset, uint32_t value, const char* what = "word");

    // The first error, with context. Fail records a message of its own.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Failed() const { return m_Failed; }
    const std::string& Error() const { return m_Error; }
    void ClearError();

    // Prefixed to every error ("chunk SPRT", "sprite 3"); the caller keeps
    // the text alive while it is set.
    void SetContext(const char* context) { m_Context = context; }
    const char* Context() const { return m_Context; }

private:
    bool Check(uint64_t offset, uint64_t size, const char* what);

    uint8_t* m_Data = nullptr;
    size_t m_Length = 0;
    const char* m_Context = nullptr;
    bool m_Failed = false;
    std::string m_Error;
};

// Sets the view's context for a scope and puts the old one back after.
class CGameDataContext
{
public:
    CGameDataContext(CGameDataView& view, const char* context) : m_View(view), m_Old(view.Context())
    {
        view.SetContext(context);
    }
    ~CGameDataContext() { m_View.SetContext(m_Old); }
    CGameDataContext(const CGameDataContext&) = delete;
    CGameDataContext& operator=(const CGameDataContext&) = delete;

private:
    CGameDataView& m_View;
    const char* m_Old;
};
