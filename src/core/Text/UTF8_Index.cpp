#include "core/Text/UTF8_Index.h"

#include <cstring>
#include <vector>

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
    bool marked = false;  // the slot's marks below are this text's
};
// Per thread, one entry per watch slot: a block always lands in the same
// entry.
thread_local STextMeasure t_Measures[MEMORY_WATCH_SLOTS];
// A text of characters of several bytes walked down or jumped about in gets
// the byte offset of every kMarkStep-th character (the first at 0), taken in
// one walk; a position is then found from the mark before it. Apart from the
// entries, which stay plain, as they are read at every call.
constexpr int64_t kMarkStep = 32;
thread_local std::vector<uint32_t> t_Marks[MEMORY_WATCH_SLOTS];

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

// Bytes and characters of a whole text; an ASCII text is measured in the one
// pass that finds its end.
void Measure(const char* text, int64_t* bytes, int64_t* chars)
{
    size_t run = UTF8_AsciiRun(text, SIZE_MAX);
    if (text[run] == '\0')
    {
        *bytes = *chars = static_cast<int64_t>(run);
        return;
    }
    size_t rest = std::strlen(text + run);
    *bytes = static_cast<int64_t>(run + rest);
    *chars = static_cast<int64_t>(run) + UTF8_CountChars(text + run, rest);
}

// The whole text's measures, taken once per entry.
void MeasureAll(STextMeasure* m)
{
    if (m->bytes < 0)
        Measure(m->text, &m->bytes, &m->chars);
}

// The entry's marks, made in one walk of the whole text the first time.
const std::vector<uint32_t>& Marks(STextMeasure* m)
{
    std::vector<uint32_t>& marks = t_Marks[m - t_Measures];
    if (m->marked)
        return marks;
    marks.clear();
    const char* p = m->text;
    int64_t chars = 0;
    for (;;)
    {
        // Blocks are below 2 GB: every offset fits.
        marks.push_back(static_cast<uint32_t>(p - m->text));
        int64_t step = 0;
        p = UTF8_Skip(p, kMarkStep, &step);
        chars += step;
        if (step < kMarkStep || *p == '\0')
            break;
    }
    if (m->bytes < 0)
    {
        m->bytes = static_cast<int64_t>(p - m->text);
        m->chars = chars;
    }
    m->marked = true;
    return marks;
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
        int64_t bytes;
        Measure(text, &bytes, &chars);
        if (static_cast<size_t>(bytes) >= kIndexedBytes && (m = Keep(text)) != nullptr)
        {
            m->bytes = bytes;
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
    // A jump back measures the text first: an ASCII one needs no marks.
    if (m->bytes < 0 && count < m->atChar)
        MeasureAll(m);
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
        // for (a walk up the text), else from the mark before it; from a
        // mark too when that is nearer.
        int64_t from = m->atChar;
        size_t fromByte = m->atByte;
        if (from > count || (m->marked && count - from >= kMarkStep))
        {
            const std::vector<uint32_t>& marks = Marks(m);
            size_t k = static_cast<size_t>(count / kMarkStep);
            if (k >= marks.size())
                k = marks.size() - 1;
            int64_t mark = static_cast<int64_t>(k) * kMarkStep;
            if (from > count || mark > from)
            {
                from = mark;
                fromByte = marks[k];
            }
        }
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
