#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "core/Text/UTF8.h"
#include "core/Text/UTF8_Index.h"
#include "core/Value/SValue.h"
#include "core/Value/TStringBuilder.h"

namespace
{
// A memory-manager copy of text, as script values hold theirs.
char* ManagedCopy(const std::string& text)
{
    auto* block = static_cast<char*>(MEM_ALLOC(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

std::string Repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// ASCII runs end at the terminator, at the first byte of 0x80 or above, or at
// the limit, whatever the text's place in its aligned blocks.
TEST(UTF8Walks, AsciiRunsEndWhereTheBytesSay)
{
    alignas(64) char area[512];
    for (unsigned char stopByte : {0x00, 0x80, 0xC3, 0xFF})
        for (size_t start = 0; start < 16; ++start)
            for (size_t stop = 0; stop < 200; ++stop)
            {
                std::memset(area, 'a', sizeof area);
                area[sizeof area - 1] = '\0';
                char* text = area + start;
                text[stop] = static_cast<char>(stopByte);
                for (size_t limit : {size_t{0}, size_t{1}, stop, stop + 1, size_t{7}, size_t{64}, size_t{130}, SIZE_MAX})
                {
                    size_t want = stop < limit ? stop : limit;
                    ASSERT_EQ(UTF8_AsciiRun(text, limit), want)
                        << "stop byte " << int(stopByte) << " at " << stop << ", start " << start << ", limit " << limit;
                }
            }
}

// A text whose terminator is the last byte before a page that cannot be read
// is walked to its end and no further.
TEST(UTF8Walks, ReadNoPageBeyondTheTextsEnd)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* area = static_cast<char*>(mapped);
    ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
    for (size_t length = 0; length <= 300; ++length)
        for (bool wide : {false, true})  // all ASCII, or a two-byte character first
        {
            char* text = area + page - length - 1;
            for (size_t i = 0; i < length; ++i)
                text[i] = static_cast<char>('a' + i % 26);
            text[length] = '\0';
            size_t ascii = length;
            int64_t chars = static_cast<int64_t>(length);
            if (wide && length >= 2)
            {
                text[0] = '\xC3';
                text[1] = '\xA9';
                ascii = 0;
                chars -= 1;
            }
            ASSERT_EQ(UTF8_AsciiRun(text, SIZE_MAX), ascii) << length;
            ASSERT_EQ(UTF8_Length(text), chars) << length;
            int64_t skipped = -1;
            ASSERT_EQ(UTF8_Skip(text, INT64_MAX, &skipped), text + length) << length;
            ASSERT_EQ(skipped, chars) << length;
            ASSERT_EQ(UTF8_IndexLength(text), chars) << length;
            ASSERT_EQ(UTF8_IndexSkip(text, chars + 5), text + length) << length;
        }
    munmap(mapped, 2 * page);
}

// The index answers as the plain walks do, whatever order the positions are
// asked in: up the text, down it, jumping, past its end.
TEST(UTF8Index, AnswersAsThePlainWalks)
{
    const std::vector<std::string> texts = {
        "short \xC3\xA9",
        Repeated("abcdefghij", 100),
        Repeated("a\xC3\xA9\xE2\x82\xAC", 200),  // one, two and three bytes a character
        Repeated("ab", 200) + "\xC3\xA9" + Repeated("cd", 200),
        Repeated("x", 300) + "\xE2\x82",  // a character cut short by the end
        Repeated("\x80\xBF", 150) + Repeated("y", 10),  // stray continuation bytes taken as leads
        Repeated("\xC3\xA9", 320),                        // a whole number of marks' steps
        Repeated("ab\xE2\x82\xAC", 90) + "\xC3",          // a two-byte character cut short
        Repeated("q", 270) + "\xE2\x82\xAC",               // ASCII up to the last character
    };
    for (const std::string& text : texts)
    {
        char* block = ManagedCopy(text);
        int64_t chars = UTF8_Length(block);
        std::vector<int64_t> asks;
        for (int64_t i = 0; i <= chars + 2; ++i)
            asks.push_back(i);
        for (int64_t i = chars + 2; i >= 0; i -= 3)
            asks.push_back(i);
        for (int64_t i = 0; i < 60; ++i)
            asks.push_back((i * 7919) % (chars + 3));
        for (int64_t count : asks)
        {
            int64_t want = -1, got = -1;
            const char* expected = UTF8_Skip(block, count, &want);
            ASSERT_EQ(UTF8_IndexSkip(block, count, &got), expected) << "character " << count << " of " << text;
            ASSERT_EQ(got, want) << count;
            ASSERT_EQ(UTF8_IndexLength(block), chars);
            ASSERT_EQ(UTF8_IndexBytes(block), text.size());
        }
        MEM_FREE(block);
    }
    EXPECT_EQ(UTF8_IndexLength(nullptr), 0);
    EXPECT_EQ(UTF8_IndexBytes(nullptr), 0u);
    EXPECT_EQ(UTF8_IndexSkip(nullptr, 0), nullptr);
}

// A text changed in place keeps its block: what was kept of it must not
// outlive the change. Each way a block is rewritten or given back is taken
// in turn, after the index has measured and walked the old text.
TEST(UTF8Index, ForgetsATextChangedInItsOwnBlock)
{
    const std::string longAscii = Repeated("0123456789", 60);
    const std::string longMixed = Repeated("\xC3\xA9", 400);
    struct SChange
    {
        const char* what;
        void (*change)(SValue* v);
        int64_t chars;  // after the change
    };
    static const std::string kReplacement = Repeated("\xE2\x82\xAC", 250);  // 750 bytes, 250 characters
    const SChange changes[] = {
        {"a copy of another text of the same size into the block",
         [](SValue* v) {
             SValue other = SValue_MakeString(kReplacement.c_str());
             SValue_Copy(v, &other);
             SValue_Free(&other);
         },
         250},
        {"a shorter text into the block",
         [](SValue* v) {
             SValue other = SValue_MakeString(Repeated("z", 300).c_str());
             SValue_Copy(v, &other);
             SValue_Free(&other);
         },
         300},
        {"a grow",
         [](SValue* v) {
             size_t n = std::strlen(v->str);
             v->str = static_cast<char*>(MEM_REALLOC(v->str, n + 2));
             v->str[n] = 'q';
             v->str[n + 1] = 0;
         },
         -1},
    };
    for (const SChange& c : changes)
        for (const std::string* start : {&longAscii, &longMixed})
        {
            SValue v = SValue_MakeString(start->c_str());
            const char* block = v.str;
            int64_t before = UTF8_Length(block);
            ASSERT_EQ(UTF8_IndexLength(block), before);
            UTF8_IndexSkip(block, before / 2);
            c.change(&v);
            int64_t after = c.chars >= 0 ? c.chars : before + 1;
            if (v.str == block)
            {
                EXPECT_EQ(UTF8_IndexLength(v.str), after) << c.what;
                EXPECT_EQ(UTF8_IndexBytes(v.str), std::strlen(v.str)) << c.what;
            }
            int64_t skipped = 0;
            EXPECT_EQ(UTF8_IndexSkip(v.str, after / 2, &skipped), UTF8_Skip(v.str, after / 2)) << c.what;
            EXPECT_EQ(skipped, after / 2) << c.what;
            SValue_Free(&v);
        }
}

// The text writers that keep spare room append into it in place.
TEST(UTF8Index, ForgetsATextAppendedToInItsSpareRoom)
{
    TStringBuilder builder{};
    builder.Append(Repeated("b", 301).c_str());
    ASSERT_GT(builder.capacity, 303);
    ASSERT_EQ(UTF8_IndexLength(builder.Text()), 301);
    builder.Append("\xC3\xA9" "c");
    EXPECT_EQ(UTF8_IndexLength(builder.Text()), 303);
    EXPECT_EQ(UTF8_IndexBytes(builder.Text()), 304u);
    builder.Free();

    int32_t capacity = 1024;
    auto* buffer = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    char* cursor = buffer;
    SValue_AppendText(&cursor, &buffer, &capacity, Repeated("t", 300).c_str());
    ASSERT_EQ(UTF8_IndexLength(buffer), 300);
    SValue_AppendText(&cursor, &buffer, &capacity, "uv");
    EXPECT_EQ(UTF8_IndexLength(buffer), 302);
    MEM_FREE(buffer);
}

TEST(MemoryWatch, EndsWhenTheBlockIsFreedGrownOrWrittenInPlace)
{
    struct SEnd
    {
        const char* what;
        void* (*end)(void* p);  // the block afterwards, null when given back
    };
    const SEnd ends[] = {
        {"free",
         [](void* p) -> void* {
             MEM_FREE(p);
             return nullptr;
         }},
        {"grow", [](void* p) { return MEM_REALLOC(p, 4096); }},
        {"grow to a smaller size", [](void* p) { return MEM_REALLOC(p, 16); }},
        {"room for writing",
         [](void* p) {
             MemoryManager::Room(p);
             return p;
         }},
    };
    for (const SEnd& e : ends)
    {
        void* p = MEM_ALLOC(MEMORY_WATCH_MIN_BYTES);
        uint64_t watch = Memory_Watch(p);
        ASSERT_NE(watch, 0u);
        EXPECT_TRUE(Memory_IsWatched(p, watch));
        EXPECT_EQ(MemoryManager::GetSize(p), MEMORY_WATCH_MIN_BYTES);  // reading the size ends nothing
        EXPECT_TRUE(Memory_IsWatched(p, watch));
        void* after = e.end(p);
        if (after == p)
            EXPECT_FALSE(Memory_IsWatched(p, watch)) << e.what;
        // A new watch of the same block is a new word: the ended one stays ended.
        if (after != nullptr)
        {
            uint64_t again = Memory_Watch(after);
            EXPECT_NE(again, watch) << e.what;
            EXPECT_FALSE(Memory_IsWatched(after, watch)) << e.what;
            MEM_FREE(after);
        }
    }
}

TEST(MemoryWatch, TakesOnlyLargeManagedBlocks)
{
    void* small = MEM_ALLOC(MEMORY_WATCH_MIN_BYTES - 1);
    EXPECT_EQ(Memory_Watch(small), 0u);
    MEM_FREE(small);
    void* runtime = std::malloc(4096);
    EXPECT_EQ(Memory_Watch(runtime), 0u);
    std::free(runtime);
    EXPECT_EQ(Memory_Watch(nullptr), 0u);
}

// Watches share slots: a block that lands in an occupied slot ends the
// watch there, which is then only asked for again.
TEST(MemoryWatch, ALaterWatchInTheSameSlotEndsTheEarlierOne)
{
    std::vector<void*> blocks;
    void* first = MEM_ALLOC(MEMORY_WATCH_MIN_BYTES);
    void* second = nullptr;
    while (second == nullptr)
    {
        void* p = MEM_ALLOC(MEMORY_WATCH_MIN_BYTES);
        if (Memory_WatchSlot(p) == Memory_WatchSlot(first))
            second = p;
        else
            blocks.push_back(p);
    }
    uint64_t watchFirst = Memory_Watch(first);
    uint64_t watchSecond = Memory_Watch(second);
    EXPECT_FALSE(Memory_IsWatched(first, watchFirst));
    EXPECT_TRUE(Memory_IsWatched(second, watchSecond));
    MEM_FREE(first);  // not watched now: ends nothing
    EXPECT_TRUE(Memory_IsWatched(second, watchSecond));
    MEM_FREE(second);
    for (void* p : blocks)
        MEM_FREE(p);
}

// A watched block given back by another thread is no longer watched here.
TEST(MemoryWatch, AFreeOnAnotherThreadEndsTheWatch)
{
    char* block = ManagedCopy(Repeated("w", 400));
    ASSERT_EQ(UTF8_IndexLength(block), 400);
    uint64_t watch = Memory_Watch(block);
    std::thread([block] { MEM_FREE(block); }).join();
    EXPECT_FALSE(Memory_IsWatched(block, watch));
}
}  // namespace
