#include <gtest/gtest.h>

#include <vector>

#include "runtime/Object/IndexHash.h"

namespace
{
struct Record
{
    int tag;
};

using Hash = CIndexHash<Record>;

std::vector<int> Walk(const Hash& h)
{
    std::vector<int> tags;
    for (auto* n = h.First(); n; n = h.Next(n))
        tags.push_back(n->value->tag);
    return tags;
}
}  // namespace

// A fixed table keeps its buckets and walks small keys in key order.
TEST(IndexHash, FixedTableWalksSmallKeysInOrder)
{
    Hash h(512);
    std::vector<Record> records(600);
    for (int i = 0; i < 600; ++i)
    {
        records[static_cast<size_t>(i)].tag = i;
        h.Insert(i, &records[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(h.BucketCount(), 512);
    std::vector<int> walk = Walk(h);
    ASSERT_EQ(walk.size(), 600u);
    EXPECT_EQ(walk[0], 0);
    EXPECT_EQ(walk[1], 512) << "a bucket keeps its keys together";
    EXPECT_EQ(walk[2], 1);
}

// Ids that share their low bits (hostile room data) still spread over the
// growing table, which doubles past one record per bucket.
TEST(IndexHash, GrowingTableSpreadsIdsAndKeepsEveryRecord)
{
    Hash h(512, Hash::kGrowing);
    const int n = 5000;
    std::vector<Record> records(n);
    for (int i = 0; i < n; ++i)
    {
        records[static_cast<size_t>(i)].tag = i;
        h.Insert(100000 + i * 4096, &records[static_cast<size_t>(i)]);
    }
    EXPECT_GE(h.BucketCount(), n);
    // A chain ends at a node without a next one.
    int longest = 0, chain = 0;
    for (auto* node = h.First(); node; node = h.Next(node))
    {
        ++chain;
        if (!node->next)
        {
            longest = chain > longest ? chain : longest;
            chain = 0;
        }
    }
    EXPECT_LE(longest, 16);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(h.Find(100000 + i * 4096), &records[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(Walk(h).size(), static_cast<size_t>(n));
    EXPECT_EQ(h.Count(), n);
}

// A key stored twice (duplicate ids) is found in insertion order, removing a
// record by value takes exactly that one, and a chain's tail can be removed
// and appended to again.
TEST(IndexHash, DuplicateKeysAndTailRemoval)
{
    for (bool grows : {Hash::kFixed, Hash::kGrowing})
    {
        Hash h(4, grows);
        Record a{1}, b{2}, c{3};
        h.Insert(7, &a);
        h.Insert(7, &b);
        EXPECT_EQ(h.Find(7), &a);
        EXPECT_TRUE(h.DeleteValue(7, &b));
        EXPECT_FALSE(h.DeleteValue(7, &b));
        h.Insert(7, &c);  // appended after a: the tail moved back correctly
        EXPECT_EQ(Walk(h), (std::vector<int>{1, 3}));
        EXPECT_TRUE(h.Delete(7, Hash::kLeave));
        EXPECT_EQ(h.Find(7), &c);
        h.Clear(Hash::kLeave);
        EXPECT_EQ(h.Count(), 0);
        EXPECT_EQ(h.First(), nullptr);
        h.Insert(7, &a);
        EXPECT_EQ(h.Find(7), &a);
        h.Clear(Hash::kLeave);
    }
}
