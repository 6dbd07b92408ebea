/*
 * Checks CDS_Map against known answers and plain models, together with the handle tables that own
 * nested containers and the Hash template. Keys are spread over a power-of-two number of buckets
 * by CRC-32, and a walk goes bucket by bucket, in insertion order within each. Lookups by key,
 * lookups by number and steps from one key to the next must all agree with that order, also when
 * keys collide or are held twice. Values and whole walks are turned into text, so one comparison
 * covers many elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Checksum/Checksum.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/DataStructures/Hash.h"
#include "core/Memory/MemoryManager.h"

namespace
{
// Owns one value and releases it at the end of the scope. Copying is forbidden because two copies
// would release the same text.
struct Val
{
    SValue v;
    explicit Val(double r) : v(SValue_MakeReal(r)) {}
    explicit Val(const char* s) : v(SValue_MakeString(s)) {}
    ~Val() { SValue_Free(&v); }
    Val(const Val&) = delete;
    // Lets &k be passed wherever a const SValue* is wanted. For a Val held by pointer the same is
    // written &*p, since p alone is the address of the wrapper.
    const SValue* operator&() const { return &v; }
};

// Texts are quoted so that the key "1" and the key 1 differ in a walk. Numbers show six
// significant digits, so reals that differ further down look the same.
std::string Show(const SValue* v)
{
    if (v == nullptr)
        return "none";
    if (v->kind == VALUE_STRING)
        return std::string("'") + SValue_AsText(v) + "'";
    char text[64];
    std::snprintf(text, sizeof text, "%g", v->real);
    return text;
}

// Formats an expected number exactly as a stored one is formatted, so the two can be compared as
// text.
std::string Real(double r)
{
    Val v(r);
    return Show(&v);
}

// A missing key gives a bare none, which a stored text cannot imitate because texts are shown in
// quotes.
std::string ValueOf(const CDS_Map& m, const SValue* key)
{
    CDS_MapElement* e = m.FindElement(key);
    return e != nullptr ? Show(&e->value) : "none";
}

// WalkNext steps from an element, while FindNext has to look its key up first. That makes this the
// reference order for the tests that step by key.
std::string Walk(const CDS_Map& m)
{
    std::string out;
    for (const CDS_MapElement* e = m.FindFirst(); e != nullptr; e = m.WalkNext(e))
        out += (out.empty() ? "" : ",") + Show(&e->key);
    return out;
}

class DSMap : public ::testing::Test
{
protected:
    // The tables are global, so containers a test registers would otherwise still be there for the
    // next one.
    void TearDown() override { DS_DestroyAllTables(); }
};

// "plumless" and "buckeroo" share one CRC-32.
TEST_F(DSMap, CollidingKeysStayTwoKeys)
{
    // The rest of the test means nothing unless the two texts really share a hash, so that is
    // settled first.
    ASSERT_EQ(Crc32_String("plumless"), Crc32_String("buckeroo"));
    CDS_Map m;
    Val k1("plumless"), k2("buckeroo"), v1(1.0), v2(2.0);
    EXPECT_TRUE(m.Add(&k1, &v1));
    EXPECT_TRUE(m.Add(&k2, &v2));
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(ValueOf(m, &k1), "1");
    EXPECT_EQ(ValueOf(m, &k2), "2");
    Val v3(3.0);
    // A lookup that compared hashes alone would stop at plumless and change the wrong value.
    EXPECT_TRUE(m.Replace(&k2, &v3));
    EXPECT_EQ(ValueOf(m, &k1), "1");
    EXPECT_TRUE(m.Delete(&k1));
    EXPECT_FALSE(m.Exists(&k1));
    EXPECT_EQ(ValueOf(m, &k2), "3");
    EXPECT_FALSE(m.Delete(&k1));
}

TEST_F(DSMap, KeyKinds)
{
    struct Case
    {
        const char* label;
        SValue a;
        SValue b;
        bool sameKey;
    };
    // The second Add tells whether the two keys are one: it returns false and leaves the value at
    // 1 if they are, and stores 2 beside it if not. Reals are told apart by their bits and not by
    // ==, so 0 and -0 are two keys and NaN is found again.
    const std::vector<Case> cases = {
        {"text 1 and real 1", SValue_MakeString("1"), SValue_MakeReal(1), false},
        {"0 and -0", SValue_MakeReal(0.0), SValue_MakeReal(-0.0), false},
        {"equal reals", SValue_MakeReal(0.25), SValue_MakeReal(0.25), true},
        {"equal texts", SValue_MakeString("ab"), SValue_MakeString("ab"), true},
        {"null text and empty text", SValue_MakeString(nullptr), SValue_MakeString(""), true},
        {"case differs", SValue_MakeString("A"), SValue_MakeString("a"), false},
        {"NaN finds itself", SValue_MakeReal(NAN), SValue_MakeReal(NAN), true},
    };
    for (Case c : cases)
    {
        CDS_Map m;
        Val one(1.0), two(2.0);
        EXPECT_TRUE(m.Add(&c.a, &one)) << c.label;
        EXPECT_EQ(m.Add(&c.b, &two), !c.sameKey) << c.label;
        EXPECT_EQ(m.Size(), c.sameKey ? 1 : 2) << c.label;
        EXPECT_EQ(ValueOf(m, &c.b), c.sameKey ? "1" : "2") << c.label;
        SValue_Free(&c.a);
        SValue_Free(&c.b);
    }
}

// A real key's bucket hash is the CRC-32 of its eight bytes, whatever the
// number: signs, zeros, fractions, the edges of the range, NaN, and a spread
// of bit patterns that sets every byte to many values.
TEST_F(DSMap, RealKeysHashAsTheCrcOfTheirBytes)
{
    std::vector<double> reals = {0.0,     -0.0,      1.0,       -1.0,     0.5,      2.0,     3.0,          255.0,
                                 256.0,   65536.0,   1e300,     -1e300,   1e-310,   INFINITY, -INFINITY, NAN,
                                 -NAN,    4503599627370496.0,   9007199254740993.0, 2147483647.0, -2147483648.0};
    // An xorshift sequence from a fixed start gives the same patterns on each run. The start must
    // not be 0, because the sequence would then stay at 0.
    uint64_t state = 88172645463325252ull;
    for (int k = 0; k < 4000; ++k)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double r;
        std::memcpy(&r, &state, sizeof r);
        // Each pattern goes in twice: once as the raw bits of a double, which may be NaN or
        // subnormal, and once reduced to a whole number below a million.
        reals.push_back(r);
        reals.push_back(static_cast<double>(state % 1000000));
    }
    for (double r : reals)
    {
        Val key(r);
        uint64_t bits;
        // The bits are taken for the failure message, since NaNs with different bits would print
        // alike as numbers.
        std::memcpy(&bits, &r, sizeof bits);
        ASSERT_EQ(DS_MapKeyHash(&key), Crc32_Buffer(&r, sizeof r)) << std::hex << bits;
    }
}

// A real looked up as a number finds the element FindElement finds: whole
// numbers inside and past the dense range, fractions, both zeros, NaN, the
// edges of 32 bits, texts that read as the number, deleted keys, and a map
// holding one key twice (no dense range then).
TEST_F(DSMap, RealLookupsFindWhatFindElementFinds)
{
    const std::vector<double> probes = {0.0,  -0.0,   1.0,          5.0,          63.0,       64.0,     99.0,
                                        100.0, 0.5,   -3.0,         1e6,          1e300,      NAN,      INFINITY,
                                        -INFINITY, 4294967295.0, 4294967296.0, 8589934592.0, 1e-320,  2.25};
    for (bool twice : {false, true})
    {
        CDS_Map m;
        // Keys 1 to 99 go in as an unbroken row. 0 is left out on purpose: -0 is added below, and
        // looking up 0 must not find it.
        for (int k = 1; k < 100; ++k)
        {
            Val key(static_cast<double>(k)), v(k * 10.0);
            m.Add(&key, &v);
        }
        for (double r : {0.5, -3.0, 1e6, 1e300, static_cast<double>(NAN), 8589934592.0, 4294967295.0, -0.0})
        {
            Val key(r), v(r * 2);
            m.Add(&key, &v);
        }
        Val one("1"), half("0.5"), text("t");
        m.Add(&one, &text);
        m.Add(&half, &text);
        // One key is deleted from within the row and one from outside it. Both are among the
        // probes and must now be missing.
        for (double r : {5.0, 1e6})
        {
            Val key(r);
            m.Delete(&key);
        }
        if (twice)
        {
            Val key(3.0), v(-1.0);
            // Skips the check for an existing key, so 3 is now held twice, first with 30 and then
            // with -1. Lookups must go on finding the 30.
            m.InsertUnchecked(&key, &v);
        }
        for (double r : probes)
        {
            Val key(r);
            // Compares the elements' addresses, so it also catches a hit on the wrong copy of a
            // key, and two misses count as agreement.
            EXPECT_EQ(m.FindReal(r), m.FindElement(&key)) << r << (twice ? " twice" : "");
        }
        Val three(3.0);
        EXPECT_EQ(ValueOf(m, &three), "30");
    }
}

TEST_F(DSMap, AddReplaceDelete)
{
    CDS_Map m;
    Val a("a"), b("b"), one(1.0), two(2.0), text("x");
    EXPECT_TRUE(m.Empty());
    EXPECT_TRUE(m.Add(&a, &one));
    EXPECT_FALSE(m.Add(&a, &two));  // present: nothing stored
    EXPECT_EQ(ValueOf(m, &a), "1");
    EXPECT_FALSE(m.Replace(&b, &two));  // absent: added
    EXPECT_EQ(ValueOf(m, &b), "2");
    std::string before = Walk(m);
    EXPECT_TRUE(m.Replace(&a, &text));
    EXPECT_EQ(ValueOf(m, &a), "'x'");
    EXPECT_EQ(Walk(m), before);  // a keeps its place
    EXPECT_TRUE(m.Delete(&a));
    EXPECT_FALSE(m.Delete(&a));
    EXPECT_EQ(m.Size(), 1);
    EXPECT_EQ(m.FindElement(&a), nullptr);
}

// Far more keys than buckets: lookups go through the index, which must
// agree with the buckets through adds, deletes, re-adds, colliding CRCs and
// keys read twice (the first read is the one found), for any bucket count.
TEST_F(DSMap, ManyKeysPerBucketFindWhatTheBucketsHold)
{
    // From everything in a single chain to about five keys per bucket: the answers must not depend
    // on the bucket count.
    for (int32_t buckets : {1, 8, 4096})
    {
        CDS_Map m;
        m.InitSized(buckets);
        std::vector<std::string> keys;
        for (int32_t i = 0; i < 20000; ++i)
            keys.push_back("k" + std::to_string(i));
        keys.push_back("plumless");
        keys.push_back("buckeroo");
        for (size_t i = 0; i < keys.size(); ++i)
        {
            Val k(keys[i].c_str()), v(static_cast<double>(i));
            ASSERT_TRUE(m.Add(&k, &v));
        }
        Val real(2.5), realValue(-1.0);
        ASSERT_TRUE(m.Add(&real, &realValue));
        // Every third key goes, then every sixth comes back with a new value.
        for (size_t i = 0; i < keys.size(); i += 3)
        {
            Val k(keys[i].c_str());
            ASSERT_TRUE(m.Delete(&k)) << keys[i];
        }
        for (size_t i = 0; i < keys.size(); i += 6)
        {
            Val k(keys[i].c_str()), v(static_cast<double>(i) + 0.5);
            // Replace returns false because the key is absent: multiples of 6 are multiples of 3
            // and were deleted just before. So this adds a new element and does not change an old
            // one.
            ASSERT_FALSE(m.Replace(&k, &v));
        }
        for (size_t i = 0; i < keys.size(); ++i)
        {
            Val k(keys[i].c_str());
            // The test for 6 must come first, since such keys also divide by 3. Key 6 is expected
            // at 6.5, key 3 is gone and key 4 still holds 4.
            std::string want = i % 6 == 0 ? Real(i + 0.5) : i % 3 == 0 ? "none" : Real(i);
            ASSERT_EQ(ValueOf(m, &k), want) << buckets << " " << keys[i];
        }
        EXPECT_EQ(ValueOf(m, &real), "-1");
        Val absent("k20000");
        EXPECT_FALSE(m.Exists(&absent));

        // The same keys read twice: lookups find the first, and after it
        // is deleted the second.
        CDS_Map first, second;
        for (int32_t i = 0; i < 3000; ++i)
        {
            Val k(keys[i].c_str()), v1(static_cast<double>(i)), v2(static_cast<double>(-i));
            first.Add(&k, &v1);
            second.Add(&k, &v2);
        }
        char* a = first.Write();
        char* b = second.Write();
        // Joining two written maps with a comma makes one input in which each key occurs twice,
        // with i in the first half and -i in the second.
        std::string both = std::string(a) + "," + b;
        MEM_FREE(a);
        MEM_FREE(b);
        ASSERT_TRUE(m.Read(both.c_str()));
        // 2 * 3000 elements: reading keeps both copies of a key and drops what the map held
        // before.
        EXPECT_EQ(m.Size(), 6000);
        for (int32_t i = 0; i < 3000; i += 7)
        {
            Val k(keys[i].c_str());
            ASSERT_EQ(ValueOf(m, &k), Real(i)) << buckets << " " << keys[i];
            ASSERT_TRUE(m.Delete(&k));
            ASSERT_EQ(ValueOf(m, &k), Real(-i)) << buckets << " " << keys[i];
        }
        // Clearing has to empty the lookup index along with the buckets. A stale entry would still
        // find "k1" or refuse to add it again.
        m.Clear();
        Val k0("k1");
        EXPECT_FALSE(m.Exists(&k0));
        Val v0(7.0);
        EXPECT_TRUE(m.Add(&k0, &v0));
        EXPECT_EQ(ValueOf(m, &k0), "7");
    }
}

TEST_F(DSMap, WalkFollowsBucketsNotInsertion)
{
    CDS_Map m;
    m.InitSized(16);
    EXPECT_EQ(m.BucketCount(), 16);
    std::vector<std::string> keys = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    for (const std::string& k : keys)
    {
        Val key(k.c_str()), v(1.0);
        m.Add(&key, &v);
    }
    // Expected order: by bucket (hash & 15), then insertion order within one.
    std::vector<std::pair<uint32_t, size_t>> order;
    for (size_t i = 0; i < keys.size(); ++i)
        order.push_back({Crc32_String(keys[i].c_str()) & 15u, i});
    // The sort has to be stable, because keys of the same bucket must stay in insertion order.
    std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::string expected;
    for (auto& o : order)
        expected += (expected.empty() ? "'" : ",'") + keys[o.second] + "'";
    EXPECT_EQ(Walk(m), expected);

    std::string first = "'" + keys[order.front().second] + "'";
    std::string last = "'" + keys[order.back().second] + "'";
    EXPECT_EQ(Show(&m.FindFirst()->key), first);
    EXPECT_EQ(Show(&m.FindLast()->key), last);
    Val firstKey(keys[order.front().second].c_str());
    Val secondKey(keys[order[1].second].c_str());
    Val lastKey(keys[order.back().second].c_str());
    // Steps one key forwards and one back at the start of the walk. Going past either end, or
    // starting from a key that is absent, gives null.
    EXPECT_EQ(Show(&m.FindNext(&firstKey)->key), "'" + keys[order[1].second] + "'");
    EXPECT_EQ(Show(&m.FindPrevious(&secondKey)->key), first);
    EXPECT_EQ(m.FindNext(&lastKey), nullptr);
    EXPECT_EQ(m.FindPrevious(&firstKey), nullptr);
    Val absent("absent");
    EXPECT_EQ(m.FindNext(&absent), nullptr);
    EXPECT_EQ(m.FindPrevious(&absent), nullptr);

    CDS_Map empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindLast(), nullptr);
}

// ds_map_find_next and ds_map_find_previous, key by key from either end,
// give the walk's order in full, through buckets holding many keys, empty
// buckets, keys sharing a CRC, zeros and reals; an absent key gives none.
TEST_F(DSMap, StepByStepWalksMatchTheWalkBothWays)
{
    for (int32_t buckets : {1, 16, 4096})
    {
        CDS_Map m;
        m.InitSized(buckets);
        std::vector<Val*> keys;
        // Val cannot be copied, so the keys are held by pointer and deleted at the end of each
        // round. Every third is a real, from 0 in steps of 4.5.
        for (int32_t i = 0; i < 3000; ++i)
            keys.push_back(i % 3 == 0 ? new Val(i * 1.5) : new Val(("k" + std::to_string(i)).c_str()));
        for (const char* k : {"plumless", "buckeroo"})
            keys.push_back(new Val(k));
        keys.push_back(new Val(-7.25));
        for (Val* k : keys)
        {
            Val v(1.0);
            ASSERT_TRUE(m.Add(&*k, &v));
        }
        std::string forward, backward;
        // The step is given the key inside the element itself, as a program walking the map would
        // do.
        for (CDS_MapElement* e = m.FindFirst(); e != nullptr; e = m.FindNext(&e->key))
            forward += (forward.empty() ? "" : ",") + Show(&e->key);
        std::vector<std::string> back;
        for (CDS_MapElement* e = m.FindLast(); e != nullptr; e = m.FindPrevious(&e->key))
            back.insert(back.begin(), Show(&e->key));
        for (const std::string& k : back)
            backward += (backward.empty() ? "" : ",") + k;
        EXPECT_EQ(forward, Walk(m)) << buckets;
        EXPECT_EQ(backward, Walk(m)) << buckets;
        Val negativeZero(-0.0), absent("absent");
        // The map holds 0 but not -0, and a step from -0 still goes on as from 0. This differs
        // from Add, which takes the two as separate keys.
        EXPECT_EQ(Show(&m.FindNext(&negativeZero)->key), Show(&m.FindNext(&*keys[0])->key)) << buckets;  // 0
        EXPECT_EQ(m.FindNext(&absent), nullptr);
        EXPECT_EQ(m.FindPrevious(&absent), nullptr);
        for (Val* k : keys)
            delete k;
    }
}

// A walk's key asked for again with the text it was handed (the element's
// own block) finds that element while it lives, and nothing once it is
// deleted or the map cleared; with a key held twice the first of the key is
// found, as by its text.
TEST_F(DSMap, KeysHandedByTheWalkFindTheirElementWhileItLives)
{
    CDS_Map m;
    for (const char* k : {"a", "b", "c"})
    {
        // The value is the character code of the key, so the right value can be worked out
        // whichever key the walk gives first.
        Val key(k), v(k[0] * 1.0);
        ASSERT_TRUE(m.Add(&key, &v));
    }
    SValue held = SValue_MakeReal(0);
    SValue_Copy(&held, &m.FindFirst()->key);
    // Show puts a quote in front, so first[1] is the key's one character.
    const std::string first = Show(&held);
    EXPECT_EQ(ValueOf(m, &held), Real(first[1] * 1.0));
    EXPECT_EQ(m.FindNext(&held), m.WalkNext(m.FindElement(&held)));
    ASSERT_TRUE(m.Delete(&held));
    // The held text outlives its element, so a lookup through it must notice that the element is
    // gone.
    EXPECT_EQ(m.FindElement(&held), nullptr);
    EXPECT_EQ(m.FindNext(&held), nullptr);
    // The same text is added again as a new element. The held key finds it by its content,
    // although the element it was taken from no longer exists.
    Val again(first.substr(1, 1).c_str()), v(9.0);
    ASSERT_TRUE(m.Add(&again, &v));
    EXPECT_EQ(ValueOf(m, &held), "9");
    SValue_Copy(&held, &m.FindFirst()->key);
    m.Clear();
    EXPECT_EQ(m.FindElement(&held), nullptr);

    for (double value : {1.0, 2.0})
    {
        Val key("k"), v(value);
        m.InsertUnchecked(&key, &v);
    }
    CDS_MapElement* second = m.WalkNext(m.FindFirst());
    ASSERT_NE(second, nullptr);
    // Stepping hands out the second element, so its key has been given to the caller before it is
    // looked up below.
    m.FindNext(&m.FindFirst()->key);  // hands the second out
    EXPECT_EQ(Show(&m.FindElement(&second->key)->value), "1");
    // The second element's key leads to the first element, whose successor is the second again.
    // Walking by key over a key held twice therefore does not get past it.
    EXPECT_EQ(m.FindNext(&second->key), second);
    SValue_Free(&held);
}

// A map against a plain model through many keys of every kind: integral
// reals in a row and scattered, fractions, negatives, both zeros, texts
// (two of them sharing a CRC), deletes, re-adds, replaces. The walk is by
// bucket (CRC & mask), then insertion order; a written map reads back the
// same, walk and values.
TEST_F(DSMap, MatchesAModelThroughAddsDeletesAndAReadBack)
{
    // One key of the model. The order number grows with each insertion, so a key that is deleted
    // and added again gets a later place, while a replaced one keeps its number.
    struct Entry
    {
        std::string shown;
        Val* key;
        double value;
        uint64_t order;
    };
    struct Case
    {
        const char* label;
        int32_t buckets;
        int32_t keys;
        bool whole;  // nearly all keys whole numbers from 0 in a row
    };
    const std::vector<Case> cases = {
        {"one bucket", 1, 3000, false},
        {"few buckets", 16, 20000, false},
        {"default buckets", 4096, 60000, false},
        {"whole numbers, one bucket", 1, 3000, true},
        {"whole numbers", 4096, 60000, true},
    };
    for (const Case& c : cases)
    {
        CDS_Map m;
        m.InitSized(c.buckets);
        std::vector<Entry> model;
        uint64_t order = 0;
        // Makes a different key for each i, which the adds below depend on. In the mixed cases 8
        // gives the text t8, 9 gives 2.25, 10 gives -10, 11 gives a number above 1e9 and 12 gives
        // plain 12.
        auto key = [&c](int32_t i) -> Val* {
            if (c.whole)
                return i % 8 == 0 ? new Val(("t" + std::to_string(i)).c_str()) : new Val(static_cast<double>(i));
            switch (i % 8)
            {
            case 0: return new Val(("t" + std::to_string(i)).c_str());
            case 1: return new Val(i * 0.25);
            case 2: return new Val(-static_cast<double>(i));
            case 3: return new Val(1e9 + static_cast<double>(i) * 7919.0);
            default: return new Val(static_cast<double>(i));
            }
        };
        auto add = [&](Val* k, double v) {
            Val value(v);
            // A failed assertion in here leaves the lambda and not the test, so the loops that
            // call it would carry on.
            ASSERT_TRUE(m.Add(&*k, &value)) << c.label << " " << Show(&*k);
            model.push_back({Show(&*k), k, v, order++});
        };
        for (int32_t i = 0; i < c.keys; ++i)
            add(key(i), i);
        // 0 is still free at this point because the key made for i = 0 is the text t0.
        add(new Val(0.0), -1);
        add(new Val(-0.0), -2);
        add(new Val("plumless"), -3);
        add(new Val("buckeroo"), -4);
        add(new Val(""), -5);
        // Every third goes; every sixth comes back last with a new value;
        // every fifth of the rest is replaced in place.
        std::vector<Entry> kept;
        for (size_t i = 0; i < model.size(); ++i)
        {
            if (i % 3 != 0)
            {
                kept.push_back(model[i]);
                continue;
            }
            ASSERT_TRUE(m.Delete(&*model[i].key)) << c.label << " " << model[i].shown;
            // Deleting again must report false, which shows that the first call left no second
            // trace of the key.
            ASSERT_FALSE(m.Delete(&*model[i].key)) << c.label << " " << model[i].shown;
        }
        for (size_t i = 0; i < model.size(); i += 6)
        {
            Val value(i + 0.5);
            ASSERT_FALSE(m.Replace(&*model[i].key, &value)) << c.label;
            // The entry reuses the old key object but takes a new order number, so the model
            // expects it at the end of its bucket.
            kept.push_back({model[i].shown, model[i].key, i + 0.5, order++});
        }
        // Keys 3, 9, 15 and so on are gone for good and are released here, while the multiples of
        // 6 live on in kept. This must happen before model is overwritten, as the pointers would
        // be lost with it.
        for (size_t i = 3; i < model.size(); i += 3)
            if (i % 6 != 0)
                delete model[i].key;
        model = kept;
        // From here on i is a position among the remaining entries and no longer the number a key
        // was made from.
        for (size_t i = 0; i < model.size(); i += 5)
        {
            Val value(-0.5);
            ASSERT_TRUE(m.Replace(&*model[i].key, &value)) << c.label;
            model[i].value = -0.5;
        }
        ASSERT_EQ(m.Size(), static_cast<int32_t>(model.size())) << c.label;

        std::vector<const Entry*> walk;
        for (const Entry& e : model)
            walk.push_back(&e);
        // Bucket counts are powers of two, so the count minus one selects a bucket: 16 buckets
        // give the mask 15.
        const uint32_t mask = static_cast<uint32_t>(m.BucketCount() - 1);
        // Sorts pointers, which leaves model itself in its own order for the loops that follow.
        std::stable_sort(walk.begin(), walk.end(), [&](const Entry* a, const Entry* b) {
            uint32_t ba = DS_MapKeyHash(&*a->key) & mask, bb = DS_MapKeyHash(&*b->key) & mask;
            return ba != bb ? ba < bb : a->order < b->order;
        });
        std::string want;
        for (const Entry* e : walk)
            want += (want.empty() ? "" : ",") + e->shown;
        EXPECT_EQ(Walk(m), want) << c.label;
        for (const Entry& e : model)
            ASSERT_EQ(ValueOf(m, &*e.key), Real(e.value)) << c.label << " " << e.shown;
        // The last number falls past the plain whole keys: with 60000 keys it is 540000000, still
        // below the scattered ones that start above 1e9.
        for (double absent : {-0.25, 1e15, 0.125, static_cast<double>(c.keys) * 9000.0})
        {
            Val k(absent);
            EXPECT_FALSE(m.Exists(&k)) << c.label << " " << absent;
        }
        // Text keys were made for multiples of 8, so t1 was not among them, although the number 1
        // may be.
        Val absentText("t1");
        EXPECT_FALSE(m.Exists(&absentText)) << c.label;

        char* text = m.Write();
        CDS_Map loaded;
        // The order of a walk depends on the bucket count, so the map read back needs the same
        // count to give the same walk.
        loaded.InitSized(c.buckets);
        ASSERT_TRUE(loaded.Read(text));
        MEM_FREE(text);
        EXPECT_EQ(Walk(loaded), want) << c.label;
        for (const Entry& e : model)
            ASSERT_EQ(ValueOf(loaded, &*e.key), Real(e.value)) << c.label << " " << e.shown;

        // Keys read twice: the first is found, and once it goes the second.
        CDS_Map again;
        // Every fourth key goes into a second map with the value -9, which marks the later copy
        // once both are read together.
        for (size_t i = 0; i < model.size(); i += 4)
        {
            Val value(-9.0);
            again.Add(&*model[i].key, &value);
        }
        char* first = loaded.Write();
        char* second = again.Write();
        std::string both = std::string(first) + "," + second;
        MEM_FREE(first);
        MEM_FREE(second);
        ASSERT_TRUE(loaded.Read(both.c_str()));
        // Counts the two written maps alone, so what loaded held before the read must be gone.
        EXPECT_EQ(loaded.Size(), m.Size() + again.Size()) << c.label;
        for (size_t i = 0; i < model.size(); ++i)
        {
            const Entry& e = model[i];
            ASSERT_EQ(ValueOf(loaded, &*e.key), Real(e.value)) << c.label << " " << e.shown;
            if (i % 4 != 0)
                continue;
            // Deleting takes the first copy away, and the later one with -9 must then be found. An
            // index that dropped the key completely would lose it.
            ASSERT_TRUE(loaded.Delete(&*e.key)) << c.label << " " << e.shown;
            ASSERT_EQ(ValueOf(loaded, &*e.key), "-9") << c.label << " " << e.shown;
        }
        for (Entry& e : model)
            delete e.key;
    }
}

TEST_F(DSMap, InitSizedRoundsUp)
{
    struct Case
    {
        int32_t asked;
        int32_t buckets;
    };
    // Sizes are rounded up to a power of two, at least 1 and at most DS_MAP_MAX_BUCKETS: 3 becomes
    // 4 and 5000 becomes 8192. INT32_MAX needs the upper limit because the next power of two,
    // 2147483648, does not fit an int32_t.
    for (Case c : std::vector<Case>{{1, 1}, {0, 1}, {-5, 1}, {3, 4}, {4096, 4096}, {5000, 8192}, {INT32_MAX, DS_MAP_MAX_BUCKETS}})
    {
        CDS_Map m;
        m.InitSized(c.asked);
        EXPECT_EQ(m.BucketCount(), c.buckets) << c.asked;
        // Adding and finding a key shows that each of these sizes gives a working map, down to a
        // single bucket.
        Val k("k"), v(1.0);
        EXPECT_TRUE(m.Add(&k, &v));
        EXPECT_TRUE(m.Exists(&k));
    }
    CDS_Map defaults;
    EXPECT_EQ(defaults.BucketCount(), 4096);
}

TEST_F(DSMap, MarkedValuesAndAssign)
{
    int32_t list = DS_ListTable.Add(new CDS_List());
    int32_t inner = DS_MapTable.Add(new CDS_Map());
    int32_t source = DS_MapTable.Add(new CDS_Map());
    // A nested container is stored as its handle in a real, and the kind marks it as a list or map
    // that belongs to this one.
    SValue listMark = SValue_MakeReal(list);
    listMark.kind = VALUE_FLAG_LIST;
    SValue mapMark = SValue_MakeReal(inner);
    mapMark.kind = VALUE_FLAG_MAP;
    Val k1("list"), k2("map");
    DS_MapTable.Get(source)->Add(&k1, &listMark);
    DS_MapTable.Get(source)->Add(&k2, &mapMark);

    // The copy holds plain values: destroying it leaves the nested ones alive.
    auto* copy = new CDS_Map();
    copy->Assign(DS_MapTable.Get(source));
    EXPECT_EQ(copy->Size(), 2);
    EXPECT_EQ(copy->FindElement(&k1)->value.kind, VALUE_REAL);
    EXPECT_EQ(copy->FindElement(&k1)->value.real, list);
    delete copy;
    EXPECT_NE(DS_ListTable.Get(list), nullptr);
    EXPECT_NE(DS_MapTable.Get(inner), nullptr);

    // The source still carries the marks, so destroying it takes the nested list and map along.
    EXPECT_TRUE(DS_MapTable.Destroy(source));
    EXPECT_EQ(DS_ListTable.Get(list), nullptr);
    EXPECT_EQ(DS_MapTable.Get(inner), nullptr);
}

TEST_F(DSMap, ClearDestroysNestedAndKeepsTheMap)
{
    int32_t list = DS_ListTable.Add(new CDS_List());
    CDS_Map m;
    SValue mark = SValue_MakeReal(list);
    mark.kind = VALUE_FLAG_LIST;
    Val k("l");
    m.Add(&k, &mark);
    // Clearing follows the same marks as destroying, but the map itself stays usable, as the Add
    // at the end shows.
    m.Clear();
    EXPECT_TRUE(m.Empty());
    EXPECT_EQ(DS_ListTable.Get(list), nullptr);
    Val v(1.0);
    EXPECT_TRUE(m.Add(&k, &v));
}

TEST_F(DSMap, CreateFromPairs)
{
    // The text is used if there is one, and the number otherwise. So "status" with a null text is
    // stored as the number 0.
    const SDSMapPair pairs[] = {
        {"id", 3, nullptr}, {"url", 0, "http://127.0.0.1/x"}, {"result", 0, "body"},
        {"http_status", 200, nullptr}, {"status", 0, nullptr},
    };
    int32_t handle = DS_CreateMapFromPairs(5, pairs);
    CDS_Map* m = DS_MapTable.Get(handle);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Size(), 5);
    Val id("id"), url("url"), status("http_status");
    EXPECT_EQ(ValueOf(*m, &id), "3");
    EXPECT_EQ(ValueOf(*m, &url), "'http://127.0.0.1/x'");
    EXPECT_EQ(ValueOf(*m, &status), "200");
    // No pairs and a null array are accepted, and the call still makes a map with a handle of its
    // own.
    EXPECT_NE(DS_CreateMapFromPairs(0, nullptr), handle);
}

TEST(HashTemplate, FirstNodeOfAHashAndTailInsertion)
{
    struct Item
    {
        int n;
    };
    Hash<Item> h(5);  // rounds up to 8 buckets
    EXPECT_EQ(h.Mask(), 7);
    h.Insert(3, new Item{1});
    // 11 & 7 is 3, so both land in bucket 3 although their hashes differ. Find therefore has to
    // compare the full hash.
    h.Insert(11, new Item{2});  // same bucket as 3
    h.Insert(3, new Item{3});   // same hash: found after the first
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.Find(3)->n, 1);
    EXPECT_EQ(h.Find(11)->n, 2);
    EXPECT_EQ(h.Find(4), nullptr);
    // Takes away just the first node with this hash. The second one, added later, is found from
    // then on.
    EXPECT_TRUE(h.Delete(3));
    EXPECT_EQ(h.Find(3)->n, 3);
    HashIterator<Item> it(&h);
    std::vector<int> seen;
    for (Item* i = it.First(); i != nullptr; i = it.Next())
        seen.push_back(i->n);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    // The iterator shows that it has run out by setting its bucket to -1.
    EXPECT_EQ(it.bucket, -1);
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Find(11), nullptr);
}
}  // namespace
