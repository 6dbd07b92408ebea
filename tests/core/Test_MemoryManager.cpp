#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Share.h"

namespace
{
TEST(MemoryManager, SizeZeroAndNullAreNoOps)
{
    int64_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, true), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, HeaderCarriesSizeAndMarks)
{
    void* p = MemoryManager::Alloc(100, __FILE__, __LINE__, false);
    const auto* h = reinterpret_cast<const SMemoryHeader*>(static_cast<char*>(p) - sizeof(SMemoryHeader));
    EXPECT_EQ(h->size, 100u);
    EXPECT_EQ(h->mark1, 0xDEADC0DEu);
    EXPECT_EQ(h->mark2, 0xBAADB00Bu);
    EXPECT_EQ(h->reserved, 0u);
    EXPECT_TRUE(MemoryManager::IsManaged(p));
    MemoryManager::Free(p);
}

// A block held three times: each free but the last gives up a hold; every
// way of writing into it gives the writer a block of its own, the held one
// unchanged.
TEST(MemoryManager, HeldBlocksAreFreedByTheLastHolderAndNeverWrittenInPlace)
{
    int64_t blocks = MemoryManager::BlocksInUse();
    auto* p = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, false));
    std::memcpy(p, "held", 5);
    EXPECT_FALSE(MemoryManager::IsShared(p));
    ASSERT_TRUE(MemoryManager::Share(p));
    ASSERT_TRUE(MemoryManager::Share(p));
    EXPECT_TRUE(MemoryManager::IsShared(p));
    EXPECT_EQ(MemoryManager::Room(p), 0u);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);

    // Grown, or asked for the same size: a copy of its own, one hold less.
    auto* grown = static_cast<char*>(MemoryManager::ReAlloc(p, 16, __FILE__, __LINE__));
    ASSERT_NE(grown, p);
    EXPECT_STREQ(grown, "held");
    EXPECT_EQ(MemoryManager::GetSize(grown), 16u);
    auto* same = static_cast<char*>(MemoryManager::ReAlloc(p, 4, __FILE__, __LINE__));
    ASSERT_NE(same, p);
    EXPECT_EQ(std::memcmp(same, "held", 4), 0);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 3);
    grown[0] = 'H';
    same[0] = 'h';
    EXPECT_STREQ(p, "held");

    // The last hold is the block's own again: written in place, freed.
    EXPECT_FALSE(MemoryManager::IsShared(p));
    EXPECT_EQ(MemoryManager::Room(p), 8u);
    MemoryManager::Free(grown);
    MemoryManager::Free(same);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);

    // Freed one hold at a time.
    void* q = MemoryManager::Alloc(8, __FILE__, __LINE__, true);
    ASSERT_TRUE(MemoryManager::Share(q));
    MemoryManager::Free(q);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
    MemoryManager::Free(q);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);

    // Null and blocks of the C runtime are never held.
    EXPECT_FALSE(MemoryManager::Share(nullptr));
    void* plain = std::malloc(32);
    EXPECT_FALSE(MemoryManager::Share(plain));
    std::free(plain);
}

// The text of one character is one block for the process, held by each
// taker and freed by each without ever reaching the C runtime; a taker that
// writes gets a block of its own.
TEST(MemoryManager, CharacterTextsAreHeldNeverFreedNorWritten)
{
    int64_t blocks = MemoryManager::BlocksInUse();
    char* a = Memory_HoldCharText('a');
    char* again = Memory_HoldCharText('a');
    EXPECT_EQ(a, again);
    EXPECT_STREQ(a, "a");
    char* del = Memory_HoldCharText(127);
    EXPECT_STREQ(del, "\x7f");
    MemoryManager::Free(del);
    EXPECT_TRUE(MemoryManager::IsShared(a));
    EXPECT_EQ(MemoryManager::Room(a), 0u);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);

    auto* grown = static_cast<char*>(MemoryManager::ReAlloc(again, 8, __FILE__, __LINE__));
    ASSERT_NE(grown, a);
    std::strcat(grown, "b");
    EXPECT_STREQ(a, "a");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
    MemoryManager::Free(grown);
    MemoryManager::Free(a);
    // Given up by every holder: still the table's.
    EXPECT_FALSE(MemoryManager::IsShared(a));
    for (int k = 0; k < 3; ++k)
        MemoryManager::Free(Memory_HoldCharText('a'));
    EXPECT_STREQ(a, "a");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, TotalsReturnAfterFree)
{
    int64_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
    void* p = MemoryManager::Alloc(100, __FILE__, __LINE__, true);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 100);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, ReAllocNeverShrinksAndGrowsWithZeroes)
{
    auto* p = static_cast<unsigned char*>(MemoryManager::ReAlloc(nullptr, 8, __FILE__, __LINE__));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
    std::memset(p, 0xAB, 8);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 4, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::GetSize(p), 8u);
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 16, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(MemoryManager::GetSize(q), 16u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q[i], 0xAB);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(q[i], 0);
    MemoryManager::Free(q);
}

// Growing a block many times (as an array or a text does) keeps its bytes,
// zeroes what it gains and keeps the totals exact.
TEST(MemoryManager, RepeatedGrowthKeepsContentsAndTotals)
{
    int64_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
    unsigned char* p = nullptr;
    size_t size = 0;
    for (size_t next = 24; next <= 200000; next = next * 3 / 2)
    {
        p = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, next, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        for (size_t i = size; i < next; ++i)
            ASSERT_EQ(p[i], 0) << "byte " << i << " of " << next;
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << "byte " << i << " of " << next;
        for (size_t i = size; i < next; ++i)
            p[i] = static_cast<unsigned char>(i * 7);
        size = next;
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes + static_cast<int64_t>(size));
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
    }
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, FreeAcceptsRuntimeBlocks)
{
    void* p = std::malloc(32);
    std::memset(p, 0, 32);
    MemoryManager::Free(p);  // a C-runtime block goes back to the C runtime
}

TEST(MemoryManagerDeathTest, ReAllocOfUnmanagedBlockStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            alignas(16) static unsigned char raw[64] = {};
            MemoryManager::ReAlloc(raw + 16, 128, __FILE__, __LINE__);
        },
        "unmanaged");
}

// Each thread keeps its own counts: blocks made on one thread and freed on
// another, and threads that have ended, still add up to exact totals.
TEST(MemoryManager, TotalsAddUpAcrossThreads)
{
    int64_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
    std::vector<void*> made(4, nullptr);
    std::vector<std::thread> makers;
    for (size_t t = 0; t < made.size(); ++t)
        makers.emplace_back([&made, t] {
            for (int i = 0; i < 1000; ++i)
                MemoryManager::Free(MemoryManager::Alloc(10, __FILE__, __LINE__, false));
            made[t] = MemoryManager::Alloc(100 + t, __FILE__, __LINE__, false);
        });
    for (std::thread& t : makers)
        t.join();
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 4);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 406);
    // Freed here, and by a thread of its own that then ends.
    MemoryManager::Free(made[0]);
    std::thread([&made] {
        for (size_t t = 1; t < made.size(); ++t)
            MemoryManager::Free(made[t]);
    }).join();
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
}

TEST(MemoryManagerDeathTest, OutOfMemoryExitsWith255)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Memory_OutOfMemory(), ::testing::ExitedWithCode(255), "Out of Memory!");
}

TEST(MemoryManagerDeathTest, FailedObjectCreationEndsInTheSameHandler)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reports a failed operator new itself, before the handler runs";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            volatile size_t huge = static_cast<size_t>(1) << 62;
            char* p = new char[huge];
            std::printf("%p\n", static_cast<void*>(p));
        },
        ::testing::ExitedWithCode(255), "Out of Memory!");
}
}  // namespace
