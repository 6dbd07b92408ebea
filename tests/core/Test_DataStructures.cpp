#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Checksum/Checksum.h"
#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Memory/MemoryManager.h"
#include "core/Random/Random.h"

namespace
{
// A value that frees itself.
struct Val
{
    SValue v;
    explicit Val(double r) : v(SValue_MakeReal(r)) {}
    explicit Val(const char* s) : v(SValue_MakeString(s)) {}
    ~Val() { SValue_Free(&v); }
    Val(const Val&) = delete;
    const SValue* operator&() const { return &v; }
    SValue* Ptr() { return &v; }
};

SValue Marked(uint32_t flag, double handle)
{
    SValue v = SValue_MakeReal(handle);
    v.kind = flag;
    return v;
}

std::string Show(const SValue* v)
{
    if (v == nullptr)
        return "none";
    if (v->kind == VALUE_STRING)
        return std::string("'") + SValue_AsText(v) + "'";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v->real);
    return text;
}

class DataStructures : public ::testing::Test
{
protected:
    void SetUp() override { DS_SetPrecision(1e-08); }
    void TearDown() override
    {
        DS_DestroyAllTables();
        DS_SetPrecision(1e-08);
    }
};

TEST_F(DataStructures, CompareValues)
{
    struct Case
    {
        const char* label;
        SValue a;
        SValue b;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"0.1+0.2 = 0.3", SValue_MakeReal(0.1 + 0.2), SValue_MakeReal(0.3), 0},
        {"100000 = 100000.001", SValue_MakeReal(100000), SValue_MakeReal(100000.001), 0},
        {"1 < 1.0000001", SValue_MakeReal(1), SValue_MakeReal(1.0000001), -1},
        {"1.0000001 > 1", SValue_MakeReal(1.0000001), SValue_MakeReal(1), 1},
        {"1e-9 = 0", SValue_MakeReal(1e-9), SValue_MakeReal(0), 0},
        {"2e-8 > 0", SValue_MakeReal(2e-8), SValue_MakeReal(0), 1},
        {"1 = 1.00000001", SValue_MakeReal(1), SValue_MakeReal(1.00000001), 0},
        {"NaN gives 1", SValue_MakeReal(NAN), SValue_MakeReal(0), 1},
        {"huge reals overflow to inf", SValue_MakeReal(1e300), SValue_MakeReal(1e300), 1},
        {"-huge < huge", SValue_MakeReal(-1e300), SValue_MakeReal(1e300), -1},
        {"real before text", SValue_MakeReal(5), SValue_MakeString("a"), -1},
        {"text after real", SValue_MakeString("a"), SValue_MakeReal(5), 1},
        {"texts equal", SValue_MakeString("abc"), SValue_MakeString("abc"), 0},
        {"texts by bytes", SValue_MakeString("abc"), SValue_MakeString("abd"), -1},
        {"high bytes unsigned", SValue_MakeString("\xC3\xA9"), SValue_MakeString("z"), 1},
        {"missing text", SValue_MakeString(nullptr), SValue_MakeString(nullptr), 1},
        {"marked values never equal", Marked(VALUE_FLAG_LIST, 1), Marked(VALUE_FLAG_LIST, 1), 1},
        {"plain real before mark", SValue_MakeReal(1), Marked(VALUE_FLAG_MAP, 1), -1},
    };
    for (Case c : cases)
    {
        EXPECT_EQ(DS_CompareValues(&c.a, &c.b), c.expected) << c.label;
        SValue_Free(&c.a);
        SValue_Free(&c.b);
    }
}

TEST_F(DataStructures, PrecisionIsAbsolute)
{
    DS_SetPrecision(-0.5);
    EXPECT_EQ(DS_GetPrecision(), 0.5);
    Val a(1.0), b(1.4);
    EXPECT_EQ(DS_CompareValues(&a, &b), 0);
    DS_SetPrecision(0);
    Val c(1.0), d(1.0);
    EXPECT_EQ(DS_CompareValues(&c, &d), 1);  // nothing is closer than 0
}

TEST_F(DataStructures, Stack)
{
    CDS_Stack s;
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    for (int i = 0; i < 20; ++i)
    {
        Val v(static_cast<double>(i));
        s.Push(&v);
    }
    Val text("top");
    s.Push(&text);
    EXPECT_EQ(s.Size(), 21);
    EXPECT_EQ(s.Capacity(), 36);
    EXPECT_EQ(Show(s.Top()), "'top'");
    SValue* popped = s.Pop();
    EXPECT_EQ(Show(popped), "'top'");  // still readable after the pop
    EXPECT_EQ(Show(s.Pop()), "19");

    CDS_Stack copy;
    copy.Assign(&s);
    EXPECT_EQ(copy.Size(), 19);
    EXPECT_EQ(Show(copy.Top()), "18");
    s.Clear();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(Show(copy.Pop()), "18");
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST_F(DataStructures, StackPushOfItsOwnTop)
{
    CDS_Stack s;
    for (int i = 0; i < 16; ++i)
    {
        Val v("long enough text to be a real allocation");
        s.Push(&v);
    }
    s.Push(s.Top());  // grows the slots while the value lives in them
    EXPECT_EQ(Show(s.Top()), "'long enough text to be a real allocation'");
}

TEST_F(DataStructures, QueueCompaction)
{
    struct Case
    {
        int dequeues;
        int32_t head;
        int32_t tail;
    };
    // 40 values in: the 21st dequeue compacts (21 > 16 and 21 > 20); 17 does not.
    const std::vector<Case> cases = {{17, 17, 40}, {20, 20, 40}, {21, 0, 19}};
    for (const Case& c : cases)
    {
        CDS_Queue q;
        for (int i = 0; i < 40; ++i)
        {
            Val v(std::to_string(i).c_str());
            q.Enqueue(&v);
        }
        SValue* last = nullptr;
        for (int i = 0; i < c.dequeues; ++i)
            last = q.Dequeue();
        EXPECT_EQ(Show(last), "'" + std::to_string(c.dequeues - 1) + "'") << c.dequeues;
        EXPECT_EQ(q.HeadIndex(), c.head) << c.dequeues;
        EXPECT_EQ(q.TailIndex(), c.tail) << c.dequeues;
        EXPECT_EQ(q.Size(), 40 - c.dequeues);
        EXPECT_EQ(Show(q.Head()), "'" + std::to_string(c.dequeues) + "'");
        EXPECT_EQ(Show(q.Tail()), "'39'");
    }
}

TEST_F(DataStructures, QueueBasicsAndCopy)
{
    CDS_Queue q;
    EXPECT_EQ(q.Dequeue(), nullptr);
    EXPECT_EQ(q.Head(), nullptr);
    EXPECT_EQ(q.Tail(), nullptr);
    for (int i = 1; i <= 16; ++i)
    {
        Val v(static_cast<double>(i));
        q.Enqueue(&v);
    }
    EXPECT_EQ(q.Capacity(), 16);
    CDS_Queue copy;
    copy.Assign(&q);
    EXPECT_EQ(copy.Size(), 16);
    EXPECT_EQ(Show(copy.Tail()), "16");
    EXPECT_EQ(Show(copy.Head()), "1");
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(Show(copy.Dequeue()), "1");
}

TEST_F(DataStructures, ListGrowth)
{
    // A list whose slots are all full (as a record read leaves it) grows by
    // an eighth from 128 slots on, else by 16 (an empty one by 4).
    struct Case
    {
        int32_t full;
        int32_t capacity;
    };
    const std::vector<Case> cases = {{0, 4}, {4, 20}, {16, 32}, {100, 116}, {127, 143}, {128, 144}, {256, 288}};
    for (const Case& c : cases)
    {
        std::vector<SValue> values(static_cast<size_t>(c.full), SValue_MakeReal(1));
        CDS_List l;
        l.TakeValues(values.data(), c.full);
        EXPECT_EQ(l.Capacity(), c.full);
        Val v(2.0);
        l.Add(&v);
        EXPECT_EQ(l.Capacity(), c.capacity) << c.full;
        EXPECT_EQ(l.Size(), c.full + 1);
    }
    // Adding one by one: 4 first, 16 at a time up to 128, then an eighth each time.
    CDS_List l;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 300; ++i)
    {
        Val v(static_cast<double>(i));
        l.Add(&v);
        if (capacities.empty() || capacities.back() != l.Capacity())
            capacities.push_back(l.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 20, 36, 52, 68, 84, 100, 116, 132, 148, 166, 186, 209, 235, 264, 297, 334}));
}

// Stacks, queues' blocks and inserts into lists grow as a list's adds do: filled
// one value at a time they move their block a number of times that grows
// with the log of their size, not with the size (each move touches every
// slot, which made filling 300,000 values take seconds).
TEST_F(DataStructures, ContainersFilledOneByOneGrowByAnEighthPast128)
{
    const std::vector<int32_t> expected{4, 20, 36, 52, 68, 84, 100, 116, 132, 148, 166, 186, 209, 235, 264, 297, 334};
    // A queue's block is never smaller than its capacity, which starts at 16.
    const std::vector<int32_t> queueExpected{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204, 229, 257, 289, 325};
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_List list;
    struct Case
    {
        const char* name;
        std::function<void(const SValue*)> add;
        std::function<int32_t()> capacity;
        const std::vector<int32_t>& expected;
    };
    const Case cases[] = {
        {"stack", [&](const SValue* v) { stack.Push(v); }, [&] { return stack.Capacity(); }, expected},
        {"queue block", [&](const SValue* v) { queue.Enqueue(v); }, [&] { return queue.Allocated(); }, queueExpected},
        {"list insert", [&](const SValue* v) { list.Insert(0, v); }, [&] { return list.Capacity(); }, expected},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> capacities;
        for (int i = 0; i < 300; ++i)
        {
            Val v(static_cast<double>(i));
            c.add(&v);
            if (capacities.empty() || capacities.back() != c.capacity())
                capacities.push_back(c.capacity());
        }
        EXPECT_EQ(capacities, c.expected) << c.name;
    }
    // A queue's capacity, which its record holds, still grows by 16.
    EXPECT_EQ(queue.Capacity(), 304);
    EXPECT_EQ(Show(stack.Top()), "299");
    EXPECT_EQ(Show(queue.Head()), "0");
    EXPECT_EQ(Show(list.GetItem(0)), "299");
}

std::string Contents(CDS_List& l)
{
    std::string out;
    for (int32_t i = 0; i < l.Size(); ++i)
        out += (i ? "," : "") + Show(l.GetItem(i));
    return out;
}

TEST_F(DataStructures, ListPositions)
{
    struct Case
    {
        const char* op;
        int32_t position;
        const char* expected;
    };
    // On the list 1,2,3.
    const std::vector<Case> cases = {
        {"insert", 0, "9,1,2,3"},  {"insert", 3, "1,2,3,9"}, {"insert", 4, "1,2,3"},   {"insert", -1, "1,2,3"},
        {"replace", 2, "1,2,9"},   {"replace", 3, "1,2,3"},  {"replace", -1, "1,2,3"}, {"delete", 0, "2,3"},
        {"delete", 2, "1,2"},      {"delete", 3, "1,2,3"},   {"delete", -1, "1,2,3"},
    };
    for (const Case& c : cases)
    {
        CDS_List l;
        for (int i = 1; i <= 3; ++i)
        {
            Val v(static_cast<double>(i));
            l.Add(&v);
        }
        Val nine(9.0);
        if (std::strcmp(c.op, "insert") == 0)
            l.Insert(c.position, &nine);
        else if (std::strcmp(c.op, "replace") == 0)
            l.Replace(c.position, &nine);
        else
            l.Delete(c.position);
        EXPECT_EQ(Contents(l), c.expected) << c.op << " " << c.position;
    }
}

TEST_F(DataStructures, ListTextsSurviveMovesAndDeletes)
{
    CDS_List l;
    for (const char* s : {"a", "b", "c"})
    {
        Val v(s);
        l.Add(&v);
    }
    Val x("x");
    for (int i = 0; i < 20; ++i)
        l.Insert(1, &x);
    for (int i = 0; i < 20; ++i)
        l.Delete(1);
    EXPECT_EQ(Contents(l), "'a','b','c'");
    EXPECT_EQ(l.GetItem(3), nullptr);
    EXPECT_EQ(l.GetItem(-1), nullptr);
}

// Inserts and deletes move the values behind them: an array block owned by
// a slot stays owned by the slot its value moved to, and a copy sharing the
// block keeps it without taking it over.
TEST_F(DataStructures, ListMovesKeepArrayOwnersWithTheirValues)
{
    struct Case
    {
        const char* ops;  // i<position> inserts real 9, d<position> deletes
    };
    const std::vector<Case> cases = {
        {"i0"}, {"i2"}, {"i3"}, {"i5"}, {"d0"}, {"d1"}, {"d2"}, {"d3"}, {"d4"},
        {"i0 i0 d1 i4 d2"}, {"d2 i2 d3 d0 i1"}, {"d0 d0 d0 d0 d0"},
    };
    for (const Case& c : cases)
    {
        // Items 0..4: 0 owns an array (element 100), 2 owns one (102), 3
        // shares item 2's block; ids below 0 are inserted reals.
        SValue values[5] = {SValue_MakeReal(0), SValue_MakeReal(1), SValue_MakeReal(0), SValue_MakeReal(0),
                            SValue_MakeReal(4)};
        SValue e100 = SValue_MakeReal(100), e102 = SValue_MakeReal(102);
        SValue_SetArrayElement(&values[0], &e100, 0);
        SValue_SetArrayElement(&values[2], &e102, 0);
        SValue_Copy(&values[3], &values[2]);
        CDS_List l;
        l.TakeValues(values, 5);
        std::vector<int> ids = {0, 1, 2, 3, 4};
        Val nine(9.0);
        for (const char* op = c.ops; *op != 0; op += (op[2] == ' ' ? 3 : 2))
        {
            int32_t at = op[1] - '0';
            if (op[0] == 'i')
            {
                l.Insert(at, &nine);
                ids.insert(ids.begin() + at, -1);
            }
            else
            {
                l.Delete(at);
                ids.erase(ids.begin() + at);
            }
        }
        ASSERT_EQ(l.Size(), static_cast<int32_t>(ids.size())) << c.ops;
        const SValue* owner2 = nullptr;
        for (size_t p = 0; p < ids.size(); ++p)
            if (ids[p] == 2)
                owner2 = l.GetItem(static_cast<int32_t>(p));
        for (size_t p = 0; p < ids.size(); ++p)
        {
            const SValue* v = l.GetItem(static_cast<int32_t>(p));
            SCOPED_TRACE(std::string(c.ops) + " at " + std::to_string(p));
            if (ids[p] == 0 || ids[p] == 2 || ids[p] == 3)
            {
                ASSERT_TRUE(SValue_IsArray(v));
                SValue element = SValue_MakeReal(0);
                ASSERT_TRUE(SValue_GetArrayElement(&element, const_cast<SValue*>(v), 0));
                EXPECT_EQ(element.real, ids[p] == 0 ? 100 : 102);
                SValue_Free(&element);
            }
            if (ids[p] == 0 || ids[p] == 2)
                EXPECT_EQ(v->array->owner, v);
            else if (ids[p] == 3)
                EXPECT_EQ(v->array->owner, owner2 != nullptr ? owner2 : v->array->owner);
            else
                EXPECT_EQ(Show(v), ids[p] < 0 ? "9" : std::to_string(ids[p]));
        }
    }
}

TEST_F(DataStructures, ListFindIndex)
{
    CDS_List l;
    Val one(1.0), text("1"), two(2.0);
    l.Add(&text);
    l.Add(&one);
    l.Add(&two);
    l.Add(&one);
    Val probe(1.00000001);
    EXPECT_EQ(l.FindIndex(&probe), 1);
    EXPECT_EQ(l.FindIndex(&text), 0);
    Val absent(3.0);
    EXPECT_EQ(l.FindIndex(&absent), -1);
}

TEST_F(DataStructures, ListSort)
{
    // Reals first, then texts; equal reals told apart by their exact bits.
    const double firstOne = 1.0;
    const double secondOne = 1.000000001;  // equal to 1 within the tolerance
    struct Case
    {
        bool ascending;
        std::vector<std::string> expected;
    };
    auto make = [&](CDS_List& l) {
        Val b("b"), a("a"), two(2.0), x(firstOne), y(secondOne), minus(-3.0);
        for (const SValue* v : {&b, &x, &two, &a, &y, &minus})
            l.Add(v);
    };
    {
        CDS_List l;
        make(l);
        l.Sort(1);
        EXPECT_EQ(Contents(l), "-3,1,1.0000000010000001,2,'a','b'");
    }
    {
        CDS_List l;
        make(l);
        l.Sort(0);
        // Equal values come out in reverse order of entry.
        EXPECT_EQ(Contents(l), "'b','a',2,1.0000000010000001,1,-3");
    }
    {
        CDS_List empty;
        empty.Sort(1);
        EXPECT_TRUE(empty.Empty());
    }
}

// The sort gives what sorting by adjacent swaps gives (equal values kept in
// order ascending, reversed descending), checked against such a sort on
// lists of reals, equal reals, texts and empty texts in random orders, and
// of values that do not order totally (near-equal chains, NaN, texts
// without a block); an array the list owns is owned by the slot it lands in.
TEST_F(DataStructures, ListSortMatchesSortingByAdjacentSwaps)
{
    Random_Seed(7);
    const char* texts[] = {"", "a", "b", "ab"};
    for (int round = 0; round < 200; ++round)
    {
        int32_t n = Random_Int(40);
        std::vector<SValue> source;
        for (int32_t i = 0; i < n; ++i)
        {
            // Mostly values that order totally (the merge sort); some rounds
            // add what does not: a near-equal chain, NaN, infinity, a text
            // without a block (sorted by swaps).
            int32_t pick = Random_Int(round % 3 == 0 ? 9 : 6);
            if (pick < 2)
                source.push_back(SValue_MakeString(texts[Random_Int(4)]));
            else if (pick < 6)
                source.push_back(SValue_MakeReal(Random_Int(6) + (Random_Int(4) == 0 ? 1e-9 : 0.0)));
            else if (pick == 6)
                source.push_back(SValue_MakeReal(Random_Int(3) * 0.6e-8));
            else if (pick == 7)
                source.push_back(SValue_MakeReal(Random_Int(2) ? NAN : INFINITY));
            else
                source.push_back(SValue_MakeString(nullptr));
        }
        for (uint8_t ascending : {uint8_t{0}, uint8_t{1}})
        {
            std::vector<const SValue*> expected;
            for (const SValue& v : source)
                expected.push_back(&v);
            for (size_t i = 1; i < expected.size(); ++i)
                for (size_t j = i; j > 0; --j)
                {
                    int32_t c = DS_CompareValues(expected[j - 1], expected[j]);
                    if (ascending ? c <= 0 : c > 0)
                        break;
                    std::swap(expected[j - 1], expected[j]);
                }
            CDS_List l;
            for (const SValue& v : source)
                l.Add(&v);
            l.Sort(ascending);
            std::string want, got;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                want += (i ? "," : "") + Show(expected[i]);
                got += (i ? "," : "") + Show(l.GetItem(static_cast<int32_t>(i)));
            }
            EXPECT_EQ(got, want) << "round " << round << (ascending ? " ascending" : " descending");
        }
        for (SValue& v : source)
            SValue_Free(&v);
    }

    // Sorting moves an owned array's owner with the value that owns it, not
    // with a copy sharing the block, wherever the copy lands.
    {
        CDS_Grid g(2, 4);
        const double keys[] = {1, 2, 3, 0};
        for (int32_t y = 0; y < 4; ++y)
            SValue_SetReal(g.Get(0, 0, y), keys[y]);
        SValue one = SValue_MakeReal(1);
        SValue_SetArrayElement(g.Get(0, 1, 3), &one, 0);  // row 3 owns the block
        SValue_Copy(g.Get(0, 1, 0), g.Get(0, 1, 3));       // row 0 shares it
        ASSERT_EQ(g.Get(0, 1, 3)->array->owner, g.Get(0, 1, 3));
        // Rows 3, 0, 1, 2: the owner's value lands in row 0, the copy in row 1.
        g.Sort(0, 1);
        EXPECT_EQ(g.Get(0, 1, 0)->array->owner, g.Get(0, 1, 0));
    }

    SValue values[3] = {SValue_MakeReal(5), SValue_MakeReal(0), SValue_MakeReal(1)};
    SValue one = SValue_MakeReal(1);
    SValue_SetArrayElement(&values[1], &one, 0);  // values[1] owns an array
    ASSERT_TRUE(SValue_IsArray(&values[1]));
    CDS_List l;
    l.TakeValues(values, 3);
    l.Sort(1);  // the array sorts after the reals
    const SValue* last = l.GetItem(2);
    ASSERT_TRUE(SValue_IsArray(last));
    EXPECT_EQ(last->array->owner, last);
}

TEST_F(DataStructures, ListShuffleKeepsTheValues)
{
    Random_Seed(1234);
    CDS_List l;
    for (int i = 0; i < 50; ++i)
    {
        Val v(std::to_string(i).c_str());
        l.Add(&v);
    }
    l.Shuffle();
    std::vector<std::string> seen;
    bool moved = false;
    for (int i = 0; i < 50; ++i)
    {
        seen.push_back(SValue_AsText(l.GetItem(i)));
        moved |= seen.back() != std::to_string(i);
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(moved);
    CDS_List empty;
    empty.Shuffle();
}

TEST_F(DataStructures, ListClearDestroysMarkedStructures)
{
    for (int i = 0; i < 6; ++i)
        DS_ListTable.Add(new CDS_List());
    int32_t map = DS_MapTable.Add(new CDS_Map());
    CDS_List* owner = DS_ListTable.Get(0);
    SValue marks[] = {Marked(VALUE_FLAG_LIST, 5), Marked(VALUE_FLAG_MAP, map), Marked(VALUE_FLAG_LIST, 99),
                      Marked(VALUE_FLAG_LIST, -1), Marked(VALUE_FLAG_LIST, NAN)};
    for (SValue& m : marks)
        owner->Add(&m);
    DS_ListTable.Destroy(3);
    SValue emptySlot = Marked(VALUE_FLAG_LIST, 3);
    owner->Add(&emptySlot);

    owner->Clear();
    EXPECT_EQ(DS_ListTable.Get(5), nullptr);
    EXPECT_EQ(DS_MapTable.Get(map), nullptr);
    EXPECT_NE(DS_ListTable.Get(0), nullptr);  // clearing keeps the list itself
    EXPECT_NE(DS_ListTable.Get(1), nullptr);
    EXPECT_TRUE(owner->Empty());

    // Destroying the list does the same.
    owner->Add(&marks[0]);
    SValue mark1 = Marked(VALUE_FLAG_LIST, 1);
    owner->Add(&mark1);
    DS_ListTable.Destroy(0);
    EXPECT_EQ(DS_ListTable.Get(1), nullptr);
    EXPECT_NE(DS_ListTable.Get(2), nullptr);
}

TEST_F(DataStructures, MarkCyclesDoNotDestroyTheListBeingCleared)
{
    int32_t a = DS_ListTable.Add(new CDS_List());
    int32_t b = DS_ListTable.Add(new CDS_List());
    SValue toB = Marked(VALUE_FLAG_LIST, b);
    SValue toA = Marked(VALUE_FLAG_LIST, a);
    DS_ListTable.Get(a)->Add(&toB);
    DS_ListTable.Get(a)->Add(&toA);  // itself
    DS_ListTable.Get(b)->Add(&toA);
    DS_ListTable.Get(a)->Clear();
    EXPECT_NE(DS_ListTable.Get(a), nullptr);
    EXPECT_EQ(DS_ListTable.Get(b), nullptr);
    EXPECT_TRUE(DS_ListTable.Get(a)->Empty());

    int32_t m = DS_MapTable.Add(new CDS_Map());
    Val key("self");
    SValue toM = Marked(VALUE_FLAG_MAP, m);
    DS_MapTable.Get(m)->Add(&key, &toM);
    EXPECT_TRUE(DS_MapTable.Destroy(m));
}

TEST_F(DataStructures, ListAssignCopiesMarks)
{
    CDS_List a;
    SValue mark = Marked(VALUE_FLAG_LIST, 7);
    Val text("t");
    a.Add(&mark);
    a.Add(&text);
    CDS_List b;
    b.Assign(&a);
    EXPECT_EQ(b.Size(), 2);
    EXPECT_EQ(b.GetItem(0)->kind, VALUE_FLAG_LIST);
    EXPECT_EQ(Show(b.GetItem(1)), "'t'");
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
}

TEST_F(DataStructures, Priority)
{
    CDS_Priority q;
    SValue out = SValue_MakeReal(-1);
    q.DeleteMin(&out);
    EXPECT_EQ(Show(&out), "0");
    EXPECT_EQ(q.FindMin(), nullptr);

    Val a("a"), b("b"), c("c"), p3(3.0), p1(1.0);
    q.Add(&a, &p3);
    q.Add(&b, &p1);
    q.Add(&c, &p1);
    EXPECT_EQ(Show(q.FindMin()), "'b'");  // the earliest of equal priorities
    EXPECT_EQ(Show(q.FindMax()), "'a'");
    q.DeleteMin(&out);
    EXPECT_EQ(Show(&out), "'b'");
    EXPECT_EQ(q.Size(), 2);
    EXPECT_EQ(Show(&q.Values()[1]), "'c'");  // the last entry moved into the hole
    EXPECT_EQ(Show(q.FindPriority(&c)), "1");
    EXPECT_EQ(q.FindPriority(&b), nullptr);

    Val p9(9.0);
    q.ChangePriority(&c, &p9);
    EXPECT_EQ(Show(q.FindMax()), "'c'");
    CDS_Priority copy;
    copy.Assign(&q);
    q.DeleteValue(&a);
    EXPECT_EQ(q.Size(), 1);
    EXPECT_EQ(Show(&q.Values()[0]), "'c'");
    q.DeleteMax(&out);
    EXPECT_EQ(Show(&out), "'c'");
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(copy.Size(), 2);
    copy.DeleteMax(&out);
    EXPECT_EQ(Show(&out), "'c'");
    SValue_Free(&out);
}

TEST_F(DataStructures, PriorityGrowsBothArraysTogether)
{
    CDS_Priority q;
    for (int i = 0; i < 40; ++i)
    {
        Val v(std::to_string(i).c_str());
        Val p(static_cast<double>(40 - i));
        q.Add(&v, &p);
    }
    EXPECT_EQ(Show(q.FindMin()), "'39'");
    EXPECT_EQ(Show(q.FindMax()), "'0'");
}

// The entry a scan from entry 0 keeps: what the queue's minimum and maximum are.
int32_t ScanExtreme(const CDS_Priority& q, bool highest)
{
    if (q.Size() == 0)
        return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < q.Size(); ++i)
    {
        int32_t c = DS_CompareValues(&q.Priorities()[i], &q.Priorities()[best]);
        if (highest ? c > 0 : c < 0)
            best = i;
    }
    return best;
}

// Random work on queues whose priorities tie exactly, tie only within the
// tolerance, or hold zeros of both signs, infinities, NaN and texts, under
// tolerances from none to huge: every minimum and maximum found and removed
// is the scan's entry, and the entries stay in the same order.
TEST_F(DataStructures, PriorityExtremesAreTheScansWhateverThePriorities)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct SCase
    {
        const char* name;
        std::vector<double> priorities;  // drawn from; NaN stands for a text priority when texts is set
        std::vector<double> precisions;
        bool texts;
    };
    const SCase cases[] = {
        {"whole numbers", {0, 1, 2, 3, 4, 5, 6, 7}, {1e-08, 0.0}, false},
        {"within the tolerance", {1.0, 1.0 + 1e-9, 1.0000001, 1.5, 2.0, 2.0 + 3e-8}, {1e-08, 0.0, 1e-6, 0.6}, false},
        {"signed zeros and infinities", {0.0, -0.0, inf, -inf, 1e300, -1e300, 3.4e38, 3.5e38}, {1e-08, 0.0, 1e30}, false},
        {"NaN and texts", {1, 2, 3, nan}, {1e-08}, true},
        {"NaN", {1, 2, nan, -1}, {1e-08, 0.0}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t seed = 12345;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (double precision : c.precisions)
        {
            DS_SetPrecision(precision);
            CDS_Priority q;
            int names = 0;
            for (int step = 0; step < 2000; ++step)
            {
                SCOPED_TRACE(step);
                double pr = c.priorities[next(static_cast<uint32_t>(c.priorities.size()))];
                Val priority(pr);
                Val text("t");
                const SValue* p = (c.texts && std::isnan(pr)) ? &text : &priority;
                uint32_t op = next(10);
                if (op < 5 || q.Size() == 0)
                {
                    Val v(static_cast<double>(names++));
                    q.Add(&v, p);
                }
                else if (op < 7)
                {
                    const bool highest = op == 6;
                    int32_t want = ScanExtreme(q, highest);
                    std::string wantValue = Show(&q.Values()[want]);
                    EXPECT_EQ(Show(highest ? q.FindMax() : q.FindMin()), wantValue);
                    const int32_t last = q.Size() - 1;
                    const std::string lastEntry = Show(&q.Values()[last]) + "@" + Show(&q.Priorities()[last]);
                    SValue out = SValue_MakeReal(-1);
                    if (highest)
                        q.DeleteMax(&out);
                    else
                        q.DeleteMin(&out);
                    EXPECT_EQ(Show(&out), wantValue);
                    SValue_Free(&out);
                    // The last entry fills the hole, as it would after a scan.
                    ASSERT_EQ(q.Size(), last);
                    if (want != last)
                        ASSERT_EQ(Show(&q.Values()[want]) + "@" + Show(&q.Priorities()[want]), lastEntry);
                }
                else if (op == 7)
                {
                    Val v(static_cast<double>(next(static_cast<uint32_t>(names))));
                    q.ChangePriority(&v, p);
                }
                else if (op == 8)
                {
                    Val v(static_cast<double>(next(static_cast<uint32_t>(names))));
                    q.DeleteValue(&v);
                }
                else
                {
                    // A copy and a record read carry the order along.
                    CDS_Priority copy;
                    copy.Assign(&q);
                    char* record = copy.Write();
                    ASSERT_TRUE(q.Read(record));
                    MEM_FREE(record);
                    EXPECT_EQ(Show(q.FindMin()), Show(copy.FindMin()));
                }
            }
        }
    }
}

TEST_F(DataStructures, HandleTableReusesTheLowestEmptySlot)
{
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(DS_StackTable.Add(new CDS_Stack()), i);
    EXPECT_EQ(DS_StackTable.Count(), 20);
    EXPECT_TRUE(DS_StackTable.Destroy(7));
    EXPECT_TRUE(DS_StackTable.Destroy(3));
    EXPECT_FALSE(DS_StackTable.Destroy(3));
    EXPECT_FALSE(DS_StackTable.IsValid(3));
    EXPECT_FALSE(DS_StackTable.IsValid(20));
    EXPECT_FALSE(DS_StackTable.IsValid(-1));
    EXPECT_EQ(DS_StackTable.Add(new CDS_Stack()), 3);
    EXPECT_EQ(DS_StackTable.Add(new CDS_Stack()), 7);
    EXPECT_EQ(DS_StackTable.Add(new CDS_Stack()), 20);
    EXPECT_EQ(DS_QueueTable.Add(new CDS_Queue()), 0);  // tables are independent
    // A reserved map slot stays empty until filled.
    int32_t reserved = DS_MapNewIndex();
    EXPECT_EQ(DS_MapNewIndex(), reserved);
    EXPECT_EQ(DS_MapTable.Get(reserved), nullptr);
}
// A large table emptied at slots on either side of 64 and 4096 (the
// bitmap's word and summary bounds) gives them back lowest first, then new
// slots past the count; a slot reserved and not filled is given again.
TEST_F(DataStructures, LargeTableGivesBackItsEmptySlotsLowestFirst)
{
    struct Case
    {
        int32_t live;
        std::vector<int32_t> emptied;
    };
    const Case cases[] = {
        {9000, {8999, 4096, 4095, 64, 63, 0}},
        {9000, {8191, 8192, 4097}},
        {4096, {4095}},
        {200, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.live);
        for (int32_t i = 0; i < c.live; ++i)
            ASSERT_EQ(DS_ListTable.Add(new CDS_List()), i);
        for (int32_t h : c.emptied)
            ASSERT_TRUE(DS_ListTable.Destroy(h));
        std::vector<int32_t> want = c.emptied;
        std::sort(want.begin(), want.end());
        for (int32_t h : want)
        {
            ASSERT_EQ(DS_ListNewIndex(), h);
            ASSERT_EQ(DS_ListTable.Add(new CDS_List()), h);
        }
        EXPECT_EQ(DS_ListNewIndex(), c.live);
        EXPECT_EQ(DS_ListNewIndex(), c.live);
        EXPECT_EQ(DS_ListTable.Add(new CDS_List()), c.live);
        EXPECT_EQ(DS_ListTable.Count(), c.live + 1);
        DS_ListTable.DestroyAll();
    }
}
// Handles a run of creates and destroys gets, nested lists destroyed with
// their owner included: always the lowest empty slot, else a new one.
TEST_F(DataStructures, HandlesAreTheLowestEmptySlotThroughAnyChurn)
{
    std::set<int32_t> live;
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto expected = [&] {
        int32_t h = 0;
        while (live.count(h))
            ++h;
        return h;
    };
    for (int round = 0; round < 2; ++round)
    {
        for (int step = 0; step < 4000; ++step)
        {
            SCOPED_TRACE(step);
            uint32_t op = next(8);
            if (op < 4 || live.empty())
            {
                int32_t want = expected();
                ASSERT_EQ(DS_ListNewIndex(), want);
                ASSERT_EQ(DS_ListTable.Add(new CDS_List()), want);
                live.insert(want);
            }
            else if (op < 6)
            {
                auto it = std::next(live.begin(), static_cast<long>(next(static_cast<uint32_t>(live.size()))));
                ASSERT_TRUE(DS_ListTable.Destroy(*it));
                live.erase(it);
            }
            else if (op == 6 && live.size() >= 2)
            {
                // One live list takes another as its own; destroying the owner
                // empties both slots.
                int32_t owner = *std::next(live.begin(), static_cast<long>(next(static_cast<uint32_t>(live.size()))));
                int32_t owned = *std::next(live.begin(), static_cast<long>(next(static_cast<uint32_t>(live.size()))));
                if (owner == owned)
                    continue;
                SValue mark = Marked(VALUE_FLAG_LIST, owned);
                DS_ListTable.Get(owner)->Add(&mark);
                ASSERT_TRUE(DS_ListTable.Destroy(owner));
                live.erase(owner);
                live.erase(owned);
            }
            else
            {
                ASSERT_FALSE(DS_ListTable.Destroy(expected()));
            }
        }
        DS_ListTable.DestroyAll();
        live.clear();
    }
}
}  // namespace
