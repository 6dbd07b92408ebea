#include "core/Text/UTF8_Index.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Text/UTF8.h"

namespace
{
// Texts shorter than this are walked at every call: such a walk costs less
// than keeping its measures. Their blocks are never watched either.
constexpr size_t kIndexedBytes = MEMORY_WATCH_MIN_BYTES;

struct STextMeasure
{
    const char* text = nullptr;
    uint64_t watch = 0;  // the block's watch when the entry was made
    int64_t bytes = -1;  // -1 until the whole text was measured
    int64_t chars = -1;
    // The last position found: character atChar starts at byte atByte.
    int64_t atChar = 0;
    size_t atByte = 0;
};
// Per thread, one entry per watch slot: a block always lands in the same
// entry.
thread_local STextMeasure t_Measures[MEMORY_WATCH_SLOTS];

// The kept measures of text, or null when none are kept.
inline STextMeasure* Kept(const char* text)
{
    STextMeasure& m = t_Measures[Memory_WatchSlot(text)];
    return m.text == text && Memory_IsWatched(text, m.watch) ? &m : nullptr;
}

// A new entry for a text found long, or null when it is not a watchable
// memory-manager block.
STextMeasure* Keep(const char* text)
{
    uint64_t watch = Memory_Watch(text);
    if (watch == 0)
        return nullptr;
    STextMeasure& m = t_Measures[Memory_WatchSlot(text)];
    m = STextMeasure{};
    m.text = text;
    m.watch = watch;
    return &m;
}

// The whole text's measures, taken once per entry.
void MeasureAll(STextMeasure* m)
{
    if (m->bytes >= 0)
        return;
    size_t bytes = std::strlen(m->text);
    m->bytes = static_cast<int64_t>(bytes);
    m->chars = UTF8_CountChars(m->text, bytes);
}
}  // namespace

int32_t UTF8_IndexLength(const char* text)
{
    if (text == nullptr)
        return 0;
    STextMeasure* m = Kept(text);
    int64_t chars;
    if (m != nullptr)
    {
        MeasureAll(m);
        chars = m->chars;
    }
    else
    {
        size_t bytes = std::strlen(text);
        chars = UTF8_CountChars(text, bytes);
        if (bytes >= kIndexedBytes && (m = Keep(text)) != nullptr)
        {
            m->bytes = static_cast<int64_t>(bytes);
            m->chars = chars;
        }
    }
    return chars > INT32_MAX ? INT32_MAX : static_cast<int32_t>(chars);
}

size_t UTF8_IndexBytes(const char* text)
{
    if (text == nullptr)
        return 0;
    if (STextMeasure* m = Kept(text))
    {
        MeasureAll(m);
        return static_cast<size_t>(m->bytes);
    }
    return std::strlen(text);
}

const char* UTF8_IndexSkip(const char* text, int64_t count, int64_t* skipped)
{
    STextMeasure* m = count > 0 && text != nullptr ? Kept(text) : nullptr;
    if (m == nullptr)
    {
        // Walked as before; a walk that went far keeps where it ended, for
        // the next call to go on from.
        int64_t done = 0;
        const char* p = UTF8_Skip(text, count, &done);
        if (skipped)
            *skipped = done;
        if (static_cast<size_t>(p - text) >= kIndexedBytes && (m = Keep(text)) != nullptr)
        {
            m->atChar = done;
            m->atByte = static_cast<size_t>(p - text);
        }
        return p;
    }
    int64_t done;
    size_t at;
    if (m->bytes >= 0 && count >= m->chars)
    {
        done = m->chars;
        at = static_cast<size_t>(m->bytes);
    }
    else if (m->bytes >= 0 && m->chars == m->bytes)
    {
        // One byte a character: character i starts at byte i.
        done = count;
        at = static_cast<size_t>(count);
    }
    else
    {
        // Forward from the last position when it lies before the one asked
        // for (a walk up the text), else from the start.
        int64_t from = m->atChar <= count ? m->atChar : 0;
        size_t fromByte = m->atChar <= count ? m->atByte : 0;
        int64_t more = 0;
        const char* p = UTF8_Skip(text + fromByte, count - from, &more);
        done = from + more;
        at = static_cast<size_t>(p - text);
        m->atChar = done;
        m->atByte = at;
    }
    if (skipped)
        *skipped = done;
    return text + at;
}
