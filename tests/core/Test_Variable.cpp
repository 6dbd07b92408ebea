/*
 * Tests how game variables are stored, read, written, dumped and saved, from one CVariableList up
 * to accesses that name their instance by a target number. The list tests check walk order, node
 * places, hints and array ownership directly, since copies, dumps and saves depend on them. The
 * VariableWorld tests build a small room with marked, deactivated and half-changed instances, then
 * send reads and writes through the target functions; the VariableRealInstances tests do the same
 * with instances they make themselves. Much of the state is shared by the whole process: the name
 * and built-in tables, globals, objects, running lists, GameOptions and g_ArrayIndexError. Tests
 * that depend on it therefore set it up first, and the option is put back after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/CVariableList_Serialise.h"
#include "SaveBufferSupport.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Instance/Instance_Variables.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Options/Options.h"

namespace
{
double Real(const SValue& v)
{
    return SValue_AsReal(&v);
}

// Collects console output in a string, so that a dump can be compared as one text.
class TextConsole : public tagIConsole
{
public:
    void OutputV(const char* format, va_list args) override
    {
        // One call's output is cut at 1023 characters plus the terminator. Calls are appended to
        // each other, so a line printed in several pieces still comes out joined.
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
    }
    std::string text;
};

// ---------------------------------------------------------------------------
// CVariableList on its own.

TEST(CVariableList, UnsetReadIsZeroOrTheMarkerWithTheOption)
{
    CVariableList list;
    // The result starts as text so that the test shows the read replacing the type as well as the
    // value.
    SValue out = SValue_MakeString("old");
    EXPECT_TRUE(list.GetVar(100001, -1, &out));
    EXPECT_TRUE(SValue_IsReal(&out));
    EXPECT_EQ(0.0, Real(out));

    // With the option on, the same read reports failure and gives the marker instead of 0. The
    // option is global, so it must be switched off again before later tests read unset variables.
    GameOptions.uninitialisedVariables = true;
    EXPECT_FALSE(list.GetVar(100001, -1, &out));
    EXPECT_EQ(VARIABLE_UNSET_MARKER, Real(out));
    GameOptions.uninitialisedVariables = false;
    EXPECT_EQ(0, list.Count()) << "a read never creates the variable";
}

TEST(CVariableList, ElementWriteOnEmptyListMakesArray)
{
    CVariableList list;
    SValue seven = SValue_MakeReal(7);
    // Writing index 3 to a variable that does not exist makes one row just long enough to hold it:
    // length 4, with elements 0 to 2 filled with 0 and element 3 set to 7.
    list.SetVar(100005, 3, &seven);
    SVariableNode* n = list.Find(100005);
    ASSERT_NE(nullptr, n);
    ASSERT_TRUE(SValue_IsArray(&n->value));
    ASSERT_EQ(1, n->value.array->rowCount);
    ASSERT_EQ(4, n->value.array->rows[0].length);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.0, Real(n->value.array->rows[0].values[i]));
    EXPECT_EQ(7.0, Real(n->value.array->rows[0].values[3]));
}

TEST(CVariableList, ReadAndWriteClearTheIndexErrorFirst)
{
    CVariableList list;
    SValue v = SValue_MakeReal(1);
    list.SetVar(100000, 0, &v);
    SValue out = SValue_MakeReal(0);
    // The array has only element 0, so index 5 fails and raises the flag. The flag tells about the
    // latest access only: the good read after it has to bring it back to 0.
    EXPECT_FALSE(list.GetVar(100000, 5, &out));
    EXPECT_EQ(1, g_ArrayIndexError.failed);
    EXPECT_TRUE(list.GetVar(100000, 0, &out));
    EXPECT_EQ(0, g_ArrayIndexError.failed);
    // Raised once more, so that the write below has something to clear. That write goes to a
    // different variable and without an index, which shows that clearing does not depend on
    // touching the array that failed.
    EXPECT_FALSE(list.GetVar(100000, 5, &out));
    list.SetVar(100001, -1, &v);
    EXPECT_EQ(0, g_ArrayIndexError.failed);
}

TEST(CVariableList, CopyIsDeepAndReversesEachChain)
{
    CVariableList a;
    SValue text = SValue_MakeString("hello");
    SValue one = SValue_MakeReal(1);
    // 100000 & 63 and 100064 & 63 are both 32, while 100001 falls in bucket 33. The source thus
    // has one chain of two variables and one of a single variable, holding a text and two kinds of
    // number storage.
    a.SetVar(100000, -1, &text);
    a.SetVar(100064, 0, &one);  // same bucket as 100000
    a.SetVar(100001, -1, &one);
    SValue_Free(&text);

    CVariableList b;
    SValue junk = SValue_MakeReal(9);
    // The target holds a variable of its own beforehand. It must be gone afterwards, because Copy
    // replaces the contents and does not merge them.
    b.SetVar(100002, -1, &junk);
    b.Copy(&a);
    EXPECT_EQ(3, b.Count());
    EXPECT_EQ(nullptr, b.Find(100002));

    // Arrays are cloned: a write through the copy leaves the source alone.
    SValue five = SValue_MakeReal(5);
    b.SetVar(100064, 0, &five);
    SValue out = SValue_MakeReal(0);
    a.GetVar(100064, 0, &out);
    EXPECT_EQ(1.0, Real(out));
    EXPECT_NE(a.Find(100064)->value.array, b.Find(100064)->value.array);
    // Texts are held together until one side writes its own.
    EXPECT_EQ(a.Find(100000)->value.str, b.Find(100000)->value.str);
    SValue bye = SValue_MakeString("bye");
    b.SetVar(100000, -1, &bye);
    SValue_Free(&bye);
    EXPECT_STREQ(a.Find(100000)->value.str, "hello");
    EXPECT_STREQ(b.Find(100000)->value.str, "bye");

    // Each variable is added at the head of its chain as the source is
    // walked, so within a bucket the copy runs the other way.
    for (int bucket = 0; bucket < CVariableList::BUCKET_COUNT; ++bucket)
    {
        // Both chains are walked through FirstIn and NextIn, and the copy's is compared with the
        // source's read backwards. Empty buckets compare equal as empty vectors.
        std::vector<int32_t> source, copy;
        for (SVariableNode* x = a.FirstIn(bucket); x; x = a.NextIn(x))
            source.push_back(x->id);
        for (SVariableNode* y = b.FirstIn(bucket); y; y = b.NextIn(y))
            copy.push_back(y->id);
        EXPECT_EQ(copy, std::vector<int32_t>(source.rbegin(), source.rend())) << bucket;
    }
    // Worked through for bucket 32: the source was given 100000 and then 100064, so 100064 heads
    // its chain. Copy meets 100064 first and 100000 second, and the later one ends up at the head
    // of the copy.
    const int shared = 100000 & (CVariableList::BUCKET_COUNT - 1);
    ASSERT_NE(a.FirstIn(shared), nullptr);
    EXPECT_EQ(a.FirstIn(shared)->id, 100064);
    EXPECT_EQ(b.FirstIn(shared)->id, 100000);
}

// The order of 64 buckets, each newest first, for the ids in the order made.
std::vector<int32_t> BucketOrder(const std::vector<int32_t>& made)
{
    // Works out the expected order without using the list. For ids made as 100000, 100064, 100001
    // it gives 100064, 100000, 100001: bucket 32 newest first, then bucket 33.
    std::vector<int32_t> order;
    for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if ((*it & (CVariableList::BUCKET_COUNT - 1)) == b)
                order.push_back(*it);
    return order;
}
// Reads the order a list really has, for comparison with BucketOrder. The two must agree whichever
// way the list stores its nodes.
std::vector<int32_t> WalkOrder(const CVariableList& list)
{
    std::vector<int32_t> order;
    for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
        for (SVariableNode* n = list.FirstIn(b); n; n = list.NextIn(n))
            order.push_back(n->id);
    return order;
}
// Ids 8 apart and crowding 3 of every 8, so that many share one of the 64
// buckets and many share an entry of the index.
std::vector<int32_t> MixedIds(int32_t count)
{
    // The low three bits are k % 3 and the next three come from k % 8, so the buckets repeat after
    // 24 values of k. With 300 ids, 24 buckets are used and hold 12 or 13 ids each.
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < count; ++k)
        ids.push_back(100000 + 8 * k + k % 3);
    return ids;
}

// Few variables lie inside the list, more in blocks found through an index
// that grows: the order of the walk, and so of saves, copies and dumps, is
// the same.
TEST(CVariableList, BucketOrderWithFewAndManyVariables)
{
    // INLINE_NODES and one more lie on either side of the step from storage inside the list to
    // blocks. The larger counts make the list and its index grow further.
    for (int32_t count : {1, CVariableList::INLINE_NODES, CVariableList::INLINE_NODES + 1, 16, 17, 40, 300})
    {
        CVariableList list;
        std::vector<int32_t> made = MixedIds(count);
        for (int32_t id : made)
        {
            SValue v = SValue_MakeReal(id);
            list.SetVar(id, -1, &v);
        }
        EXPECT_EQ(WalkOrder(list), BucketOrder(made)) << count;
        for (int32_t id : made)
            ASSERT_NE(list.Find(id), nullptr) << count << " " << id;
        // This id has the form MixedIds gives for k = 999, past the largest count tried, so the
        // lookup has to miss even in a crowded index.
        EXPECT_EQ(list.Find(100000 + 8 * 999), nullptr);
        // a copy takes them in the walk's order, so it grows as it goes
        CVariableList copy;
        copy.Copy(&list);
        // The copy is made from the walk of the source, not from the order in which the ids were
        // first set. Its expected order is therefore BucketOrder applied to that walk, which turns
        // each chain round.
        EXPECT_EQ(WalkOrder(copy), BucketOrder(WalkOrder(list))) << count;
        // cleared and made again, in the other order
        list.Clear();
        // Refilling in reverse shows that no links from before the Clear remain: the order must
        // follow the new insertions alone.
        std::vector<int32_t> again(made.rbegin(), made.rend());
        for (int32_t id : again)
        {
            SValue v = SValue_MakeReal(1);
            list.SetVar(id, -1, &v);
        }
        EXPECT_EQ(WalkOrder(list), BucketOrder(again)) << count;
    }
}

// A list with its variables inside trades them with one that has blocks and
// an index: each keeps finding what it took, in its order, and takes more.
TEST(CVariableList, SwapOfFewAndManyVariables)
{
    CVariableList few, many;
    // 3 ids stay within the small form and 30 go beyond it, so the swap has to exchange two
    // different kinds of storage.
    std::vector<int32_t> a = MixedIds(3), b = MixedIds(30);
    for (int32_t id : a)
    {
        SValue v = SValue_MakeReal(1);
        few.SetVar(id, -1, &v);
    }
    for (int32_t id : b)
    {
        SValue v = SValue_MakeReal(2);
        // Adding 1 moves the low three bits from 0..2 to 1..3. At each k the two lists then
        // differ, so no id is in both and a variable found in the wrong list would show up.
        many.SetVar(id + 1, -1, &v);
    }
    // The expected ids are shifted in the same way as those written above, so that b describes
    // what the larger list holds.
    for (int32_t& id : b)
        id += 1;
    few.Swap(&many);
    EXPECT_EQ(WalkOrder(few), BucketOrder(b));
    EXPECT_EQ(WalkOrder(many), BucketOrder(a));
    for (int32_t id : b)
        EXPECT_EQ(few.Find(id)->value.real, 2);
    for (int32_t id : a)
        EXPECT_EQ(many.Find(id)->value.real, 1);
    SValue v = SValue_MakeReal(3);
    // 100005 has 5 in its low three bits and is therefore new to both lists. Adding it after the
    // swap checks that each list can still grow with the storage it received, and that the new
    // node heads its chain.
    few.SetVar(100005, -1, &v);
    many.SetVar(100005, -1, &v);
    b.push_back(100005);
    a.push_back(100005);
    EXPECT_EQ(WalkOrder(few), BucketOrder(b));
    EXPECT_EQ(WalkOrder(many), BucketOrder(a));
    // and back
    few.Swap(&many);
    // The second swap runs with the roles reversed, and the variables added in between must travel
    // along with the others.
    EXPECT_EQ(WalkOrder(few), BucketOrder(a));
    EXPECT_EQ(WalkOrder(many), BucketOrder(b));
}

TEST(CVariableList, ClearedNodesAreReused)
{
    // Taken before the list exists. The inner scope ends the list's life before the final
    // comparison, so that its own blocks are counted as returned too.
    int64_t blocksBefore = MemoryManager::BlocksInUse();
    {
        CVariableList list;
        SValue v = SValue_MakeReal(1);
        SValue text = SValue_MakeString("held");
        // i % 7 is 0 for 0, 7, 14, 21, 28 and 35, so six of the forty variables hold a text and
        // the rest a real. Clear then has both kinds to release.
        for (int i = 0; i < 40; ++i)
            list.SetVar(100000 + i, -1, i % 7 ? &v : &text);
        list.Clear();
        EXPECT_EQ(0, list.Count());
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(nullptr, list.Find(100000 + i)) << i;
        // Counted after Clear, when the texts are already released. The refill uses reals only, so
        // a rise in the count could come only from storage for nodes or the index.
        int64_t blocks = MemoryManager::BlocksInUse();
        for (int i = 0; i < 40; ++i)
            list.SetVar(200000 + i, -1, &v);
        EXPECT_EQ(blocks, MemoryManager::BlocksInUse()) << "new variables take the places the cleared ones left";
        for (int i = 0; i < 40; ++i)
            ASSERT_NE(nullptr, list.Find(200000 + i)) << i;
        SValue_Free(&text);
    }
    // The list, its blocks and the texts it held are all given back.
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocksBefore);
}

// A node stays where it is while more variables are made (blocks never
// move), so a node found before keeps its value and an array its owner.
TEST(CVariableList, NodesStayPutAsTheListGrows)
{
    CVariableList list;
    SValue one = SValue_MakeReal(1);
    std::vector<SVariableNode*> nodes;
    for (int i = 0; i < 200; ++i)
    {
        // An indexed write makes each value an array, and an array records the address of the
        // value that owns it. If a node moved while the list grew, that address would point at its
        // old place.
        list.SetVar(100000 + 3 * i, 0, &one);  // an array each
        nodes.push_back(list.Find(100000 + 3 * i));
    }
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(nodes[i], list.Find(100000 + 3 * i)) << i;
        // At(i) counts in the order of creation, whatever bucket the variable is in. The variable
        // made as number i is expected at the same address that Find gave for it at the time.
        EXPECT_EQ(nodes[i], list.At(i)) << i;
        EXPECT_EQ(nodes[i]->value.array->owner, &nodes[i]->value) << i;
    }
}

// A hint is where the variable stood last: a right one finds it at once,
// any other number still finds the variable and is set right.
TEST(CVariableList, FindWithAHint)
{
    // The counts lie on both sides of INLINE_NODES and of twice that number, where the way a
    // variable is stored or found may change.
    for (int32_t count : {1, 3, CVariableList::INLINE_NODES, CVariableList::INLINE_NODES + 1,
                          2 * CVariableList::INLINE_NODES, 2 * CVariableList::INLINE_NODES + 1, 50})
    {
        CVariableList list;
        for (int32_t i = 0; i < count; ++i)
        {
            SValue v = SValue_MakeReal(i);
            // Steps of 64 leave the low six bits alone, so all ids share one chain and a lookup
            // without a usable hint has the most to tell apart. The value is the place i, which
            // lets the checks compare it with the hint.
            list.SetVar(100000 + 64 * i, -1, &v);  // every one in bucket 0
        }
        const int32_t last = 100000 + 64 * (count - 1);
        // Besides the right place, count - 1, the hints include a place belonging to another
        // variable, places just past the end, a huge one and negative ones. None may lead outside
        // the list. The last is the smallest int32_t, written as a subtraction because 2147483648
        // does not fit an int.
        for (int32_t hint : {-1, 0, count - 1, count, count + 7, 1 << 30, -2147483647 - 1})
        {
            int32_t h = hint;
            SVariableNode* n = list.Find(last, &h);
            ASSERT_NE(nullptr, n) << count << " " << hint;
            EXPECT_EQ(count - 1, n->value.real) << count << " " << hint;
            // On success the hint is rewritten to the place found, so the next lookup with it can
            // go straight there.
            EXPECT_EQ(count - 1, h) << count << " " << hint;
            h = hint;
            // 100001 is in a different bucket from the ids above and was not set. A miss has no
            // place to report, so the caller's hint must come back as it went in.
            EXPECT_EQ(nullptr, list.Find(100001, &h)) << count << " " << hint;
            EXPECT_EQ(hint, h) << "a miss leaves the hint";
        }
    }
}

// A hint at a place the list once used finds nothing there once the list
// holds fewer variables (cleared, swapped or copied from a shorter one), and
// still finds a variable that moved.
TEST(CVariableList, HintsFindNoVariableTheListNoLongerHolds)
{
    // An id outside the range 100000 + i used below, so it is not mistaken for one of the
    // variables that went.
    constexpr int32_t kMoved = 100900;
    // One way of making a list shorter. The lambdas capture nothing, so they convert to plain
    // function pointers.
    struct Case
    {
        const char* name;
        void (*shrink)(CVariableList* list);
    };
    static const Case kCases[] = {
        {"cleared", [](CVariableList* list) { list->Clear(); }},
        {"swapped", [](CVariableList* list) {
             // After the swap the local list holds the old variables and takes them with it when
             // it goes out of scope. The tested list keeps only kMoved, at place 0.
             CVariableList shorter;
             SValue v = SValue_MakeReal(0);
             shorter.SetVar(kMoved, -1, &v);
             list->Swap(&shorter);
         }},
        {"copied", [](CVariableList* list) {
             CVariableList shorter;
             list->Copy(&shorter);
         }},
    };
    for (const Case& c : kCases)
        for (int32_t count : {2, CVariableList::INLINE_NODES, CVariableList::INLINE_NODES + 3})
        {
            CVariableList list;
            for (int32_t i = 0; i < count; ++i)
            {
                SValue v = SValue_MakeReal(i);
                list.SetVar(100000 + i, -1, &v);
            }
            c.shrink(&list);
            SValue v = SValue_MakeReal(7);
            // The swapped list has kMoved already, while the cleared and copied ones are empty and
            // get it here. In all three cases it is then the only variable, at place 0.
            if (list.Find(kMoved) == nullptr)
                list.SetVar(kMoved, -1, &v);
            // Each place used before is tried as a hint. For an old id it must not bring back a
            // leftover node, and for kMoved it must be corrected to 0, for example from 4 when
            // five variables were held.
            for (int32_t i = 0; i < count; ++i)
            {
                int32_t h = i;
                EXPECT_EQ(nullptr, list.Find(100000 + i, &h)) << c.name << " " << count << " " << i;
                h = i;
                SVariableNode* moved = list.Find(kMoved, &h);
                ASSERT_NE(nullptr, moved) << c.name << " " << count << " " << i;
                EXPECT_EQ(kMoved, moved->id);
                EXPECT_EQ(0, h) << c.name;
            }
        }
}

// Swapping moves the variables kept inside the lists; an array one of them
// holds keeps naming its holder, so writes through it stay in place and a
// second holder of the array sees them.
TEST(CVariableList, SwapKeepsArrayOwners)
{
    for (int32_t count : {1, CVariableList::INLINE_NODES, 9})
    {
        CVariableList a, b;
        SValue one = SValue_MakeReal(1), nine = SValue_MakeReal(9);
        for (int32_t i = 0; i < count; ++i)
            a.SetVar(100000 + i, 0, &one);
        b.SetVar(100500, 0, &one);
        SValue sharedA = SValue_MakeReal(0), sharedB = SValue_MakeReal(0);
        // These extra holders watch the arrays from outside the lists, so they show whether a
        // later write went into the shared array or into a new one.
        SValue_Copy(&sharedA, &a.Find(100000)->value);  // shares the array, not its holder
        SValue_Copy(&sharedB, &b.Find(100500)->value);
        a.Swap(&b);
        // After the swap b holds 100000 and a holds 100500. Each write must find its value still
        // named as the array's owner at the new address. If it made a separate array, the watcher
        // would go on reading 1 and not 9.
        b.SetVar(100000, 0, &nine);
        a.SetVar(100500, 0, &nine);
        EXPECT_EQ(9.0, sharedA.array->rows[0].values[0].real) << count;
        EXPECT_EQ(9.0, sharedB.array->rows[0].values[0].real) << count;
        SValue_Free(&sharedA);
        SValue_Free(&sharedB);
    }
}

// ---------------------------------------------------------------------------
// Tables, globals, targets: a small world of fake instance lists.

bool GetX(CInstance* self, int32_t, SValue* v)
{
    // Without an instance the getter gives -1, a value no instance in this world has as its x.
    SValue_SetReal(v, self ? self->x : -1.0);
    return true;
}
// Converts through SValue_AsReal and refuses a null instance, so that a failed write can be told
// from a successful one.
bool SetX(CInstance* self, int32_t, SValue* v)
{
    if (!self)
        return false;
    self->x = static_cast<float>(SValue_AsReal(v));
    return true;
}
bool GetId(CInstance* self, int32_t, SValue* v)
{
    SValue_SetReal(v, self ? self->id : 0);
    return true;
}

// A running room of real instances; object 0's depth puts its instances
// ahead of the others in the active list:
//   object 0: A, B (marked), C (deactivated); object 1: D;
//   E changes to object 2 during this pass (it was made as object 4);
//   F waits on the activation list as object 3 (out of every object list).
class VariableWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names and built-ins from earlier tests are dropped first, so that the ids looked up
        // below belong to this test's tables.
        Variable_Free();
        Variable_InitGlobals();
        Variable_BuiltIn_Add("x", GetX, SetX);
        Variable_BuiltIn_Add("id", GetId, nullptr);
        xId = Variable_BuiltIn_Find("x");
        idId = Variable_BuiltIn_Find("id");
        hp = Code_Variable_Add("hp");

        Instance_SetRunningLists(nullptr, nullptr);
        Object_Init();
        for (int i = 0; i < 5; ++i)
            Object_Get(Object_Add())->m_Depth = i == 0 ? 10 : 0;
        // Ids are given out counting up from here: A is 100001, B 100002, C 100003, D 100004, E
        // 100005 and F 100006. The tests write these numbers out, so the order of the Make calls
        // matters.
        Run_SetLastInstanceId(100000);
        A = Make(0, 10);
        B = Make(0, 20);
        C = Make(0, 30);
        D = Make(1, 40);
        E = Make(4, 50);
        F = Make(3, 60);
        // F has to be settled as deactivated before it is activated again below; only then does it
        // wait on the activation list. Whatever follows Instance_ProcessDeferred is left pending
        // on purpose, since another run of it would complete E's change and F's return.
        Instance_SetDeactivated(F, true);
        Instance_ProcessDeferred();
        B->marked = true;
        Instance_SetDeactivated(C, true);
        E->ChangeObject(2);
        Instance_SetDeactivated(F, false);
    }
    void TearDown() override
    {
        // Both lists are deleted while the objects still exist. The pending object changes and
        // activations are then dropped, since they refer to instances of this world and would
        // otherwise reach the next test.
        Instance_DeleteList(Instance_ActiveList());
        Instance_DeleteList(Instance_DeactivatedList());
        Run_ClearDeferredChanges();
        Instance_Activations()->count = 0;
        Object_Free();
        Variable_Free();
    }
    CInstance* Make(int32_t object, double hpValue)
    {
        // x is 1 for A, 2 for B, ...
        CInstance* inst = Instance_Create(static_cast<float>(all.size() + 1), 0, object);
        // hp is written straight into the instance's own list, so the starting values do not
        // depend on the target lookups under test.
        SValue v = SValue_MakeReal(hpValue);
        inst->GetVariables()->SetVar(hp, -1, &v);
        all.push_back(inst);
        return inst;
    }
    // Reads from the instance itself and not through a target, so marked and deactivated instances
    // can be checked as well.
    double HpOf(CInstance* i)
    {
        SValue out = SValue_MakeReal(0);
        Variable_GetValue(i, hp, -1, &out);
        return Real(out);
    }

    // Holds the instances in creation order, and its size gives the next one its x. The running
    // lists own them; this vector only refers to them.
    std::vector<CInstance*> all;
    int32_t xId = -1, idId = -1, hp = -1;
    CInstance *A, *B, *C, *D, *E, *F;
};

// A read takes the first usable match and stops. Object 0 gives 10 from A, object 2 gives 50 from
// E whose change is still pending, and object 3 gives 60 from F, which is only on the activation
// list.
TEST_F(VariableWorld, GetOnTarget)
{
    struct Case
    {
        const char* what;
        int32_t target;
        bool ok;
        double hpValue;
    };
    // Self, other, global and local fail here because this function is handed no instance or scope
    // to read them from. In the failing rows the number is not compared.
    const Case cases[] = {
        {"all: first unmarked active instance", TARGET_ALL, true, 10},
        {"instance id", 100001, true, 10},
        {"marked instance id", 100002, false, 0},
        {"deactivated instance id is still read", 100003, true, 30},
        {"missing instance id", 100099, false, 0},
        {"object: first usable of its list", 0, true, 10},
        {"other object", 1, true, 40},
        {"object reached by a change this pass", 2, true, 50},
        {"object reached through the activation list", 3, true, 60},
        {"object without instances", 7, false, 0},
        {"self", TARGET_SELF, false, 0},
        {"other", TARGET_OTHER, false, 0},
        {"noone", TARGET_NOONE, false, 0},
        {"global", TARGET_GLOBAL, false, 0},
        {"local", TARGET_LOCAL, false, 0},
    };
    for (const Case& c : cases)
    {
        SValue out = SValue_MakeReal(-1);
        EXPECT_EQ(c.ok, Variable_GetOnTarget(c.target, hp, -1, &out)) << c.what;
        if (c.ok)
        {
            EXPECT_EQ(c.hpValue, Real(out)) << c.what;
        }
    }
}

TEST_F(VariableWorld, AllInRoomWithoutActiveInstancesGivesFalse)
{
    // The list is local and the running lists point to it, so the default must be put back before
    // the test returns and TearDown uses the lists.
    InstanceList empty;
    Instance_SetRunningLists(&empty, Instance_DeactivatedList());
    SValue out = SValue_MakeReal(0);
    EXPECT_FALSE(Variable_GetOnTarget(TARGET_ALL, hp, -1, &out));
    SValue v = SValue_MakeReal(1);
    // With no instance to act on, a read fails because it has no value to give, but a write counts
    // as done.
    EXPECT_TRUE(Variable_SetOnTarget(TARGET_ALL, hp, -1, &v)) << "nothing matched";
    Instance_SetRunningLists(nullptr, nullptr);
}

// A write goes to each usable match where a read stops at the first. An id or object that matches
// nothing usable still returns true, whereas the keyword targets that cannot be resolved here
// return false.
TEST_F(VariableWorld, SetOnTarget)
{
    struct Case
    {
        const char* what;
        int32_t target;
        bool result;
        std::vector<CInstance*> written;
    };
    std::vector<Case> cases = {
        {"all: every unmarked active instance", TARGET_ALL, true, {A, D, E}},
        {"instance id", 100004, true, {D}},
        {"deactivated instance id", 100003, true, {C}},
        {"marked instance id", 100002, true, {}},
        {"object 0", 0, true, {A}},
        {"object reached by a change this pass", 2, true, {E}},
        {"activation list is not searched for writes", 3, true, {}},
        {"noone", TARGET_NOONE, false, {}},
        {"self", TARGET_SELF, false, {}},
        {"global", TARGET_GLOBAL, false, {}},
    };
    for (const Case& c : cases)
    {
        for (CInstance* i : all)
        {
            SValue zero = SValue_MakeReal(0);
            // Reset through the instance's own list, so that marked and deactivated instances
            // start from 0 too and a stray write to one of them is seen.
            i->GetVariables()->SetVar(hp, -1, &zero);
        }
        SValue v = SValue_MakeReal(99);
        EXPECT_EQ(c.result, Variable_SetOnTarget(c.target, hp, -1, &v)) << c.what;
        for (CInstance* i : all)
        {
            // All six instances are compared, not just those expected to change. For object 0 only
            // A may hold 99, since B is marked and C is deactivated.
            bool expected = std::find(c.written.begin(), c.written.end(), i) != c.written.end();
            EXPECT_EQ(expected ? 99.0 : 0.0, HpOf(i)) << c.what << ", instance " << i->id;
        }
    }
}

TEST_F(VariableWorld, ArrayIndexFormsThroughTargets)
{
    SValue seven = SValue_MakeReal(7);
    SValue eight = SValue_MakeReal(8);
    int32_t arr = Code_Variable_Add("arr");
    EXPECT_TRUE(Variable_SetOnTarget(100001, arr, 3, &seven));
    // Row and column are packed into one index as row * ARRAY_ROW_STRIDE + column. This write
    // gives the array rows 0 to 2: row 0 has length 4, row 1 is empty and row 2 has length 2.
    EXPECT_TRUE(Variable_SetOnTarget(100001, arr, 2 * ARRAY_ROW_STRIDE + 1, &eight));  // arr[2, 1]

    struct Case
    {
        int32_t index;
        bool ok;
        double value;
    };
    // The failing rows cover three ways to miss: index 4 is past the end of row 0,
    // ARRAY_ROW_STRIDE is element 0 of the empty row 1, and 3 * ARRAY_ROW_STRIDE is in a row that
    // does not exist.
    const Case cases[] = {{3, true, 7}, {0, true, 0}, {2 * ARRAY_ROW_STRIDE + 1, true, 8},
                          {4, false, 0}, {ARRAY_ROW_STRIDE, false, 0}, {3 * ARRAY_ROW_STRIDE, false, 0}};
    for (const Case& c : cases)
    {
        SValue out = SValue_MakeReal(-1);
        EXPECT_EQ(c.ok, Variable_GetOnTarget(100001, arr, c.index, &out)) << c.index;
        // The result starts at -1, so a 0 after a failed read shows that the read still wrote its
        // result.
        EXPECT_EQ(c.value, Real(out)) << c.index;
        EXPECT_EQ(c.ok ? 0 : 1, g_ArrayIndexError.failed) << c.index;
    }
    // The whole array read by index -1 is one array value.
    SValue whole = SValue_MakeReal(0);
    EXPECT_TRUE(Variable_GetOnTarget(0, arr, -1, &whole));
    EXPECT_TRUE(SValue_IsArray(&whole));
    SValue_Free(&whole);
}

TEST_F(VariableWorld, BuiltInsThroughInstanceAndTarget)
{
    SValue out = SValue_MakeReal(0);
    EXPECT_TRUE(Variable_GetValue(A, xId, -1, &out));
    EXPECT_EQ(1.0, Real(out));
    // Object 1 has the single instance D, so the built-in getter is reached with D and gives
    // 100004.
    EXPECT_TRUE(Variable_GetOnTarget(1, idId, -1, &out));
    EXPECT_EQ(100004.0, Real(out));

    SValue v = SValue_MakeReal(123);
    EXPECT_TRUE(Variable_SetValue(A, xId, -1, &v));
    EXPECT_EQ(123.0f, A->x);
    // id was added with a null setter, which makes the write fail and leaves the instance as it
    // was.
    EXPECT_FALSE(Variable_SetValue(A, idId, -1, &v)) << "read-only built-in";
    EXPECT_EQ(100001, A->id);
    EXPECT_TRUE(Variable_SetOnTarget(TARGET_ALL, xId, -1, &v));
    EXPECT_EQ(123.0f, D->x);
    EXPECT_FALSE(Variable_SetOnTarget(TARGET_ALL, idId, -1, &v)) << "the last write failed";
    // An id below the limit that no entry has is a failed read, not a crash.
    EXPECT_FALSE(Variable_GetValue(A, 9999, -1, &out));
    EXPECT_FALSE(Variable_SetValue(A, 9999, -1, &v));
}

TEST_F(VariableWorld, SelfOtherAndGlobal)
{
    // Self and other are instances the caller holds: read through them.
    EXPECT_EQ(10.0, HpOf(A));
    EXPECT_EQ(40.0, HpOf(D));

    SValue v = SValue_MakeString("g");
    // The global gets the same variable id as the instances' hp. Reading A's 10 afterwards shows
    // that an id alone does not name a value: the list it is looked up in matters too.
    Variable_SetGlobal(hp, -1, &v);
    SValue_Free(&v);
    SValue out = SValue_MakeReal(0);
    EXPECT_TRUE(Variable_GetGlobal(hp, -1, &out));
    EXPECT_STREQ("g", SValue_AsText(&out));
    SValue_Free(&out);
    EXPECT_EQ(10.0, HpOf(A)) << "globals and instance variables are apart";
}

TEST_F(VariableWorld, SlotsOnTargets)
{
    for (CInstance* i : all)
    {
        i->slots = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * 2));
        // Slot 0 holds the instance's own id, so the value read tells which instance the target
        // led to.
        i->slots[0] = SValue_MakeReal(i->id);
        i->slots[1] = SValue_MakeReal(0);
        i->slot_count = 2;
    }
    SValue out = SValue_MakeReal(0);
    EXPECT_TRUE(Variable_GetSlotOnTarget(TARGET_ALL, 0, -1, &out));
    EXPECT_EQ(100001.0, Real(out));
    EXPECT_TRUE(Variable_GetSlotOnTarget(100001, 0, 5, &out)) << "a real reads whole at any index";
    EXPECT_EQ(100001.0, Real(out));
    EXPECT_FALSE(Variable_GetSlotOnTarget(100002, 0, -1, &out));
    EXPECT_FALSE(Variable_GetSlotOnTarget(TARGET_OTHER, 0, -1, &out));
    EXPECT_TRUE(Variable_GetSlotOnTarget(100001, 99, -1, &out)) << "a slot the instance lacks reads 0";

    SValue v = SValue_MakeReal(5);
    // Slot 1 of A was a real. Writing at index 2 turns it into an array, and C keeps its real
    // because a write by object passes over deactivated instances.
    EXPECT_TRUE(Variable_SetSlotOnTarget(0, 1, 2, &v));
    EXPECT_TRUE(SValue_IsArray(&A->slots[1]));
    EXPECT_TRUE(SValue_IsReal(&C->slots[1])) << "deactivated instances of the object are skipped";
    EXPECT_TRUE(Variable_GetSlotOnTarget(0, 1, 2, &out));
    EXPECT_EQ(5.0, Real(out));
    // The result tells only whether an instance was found, so reading past the array's end gives
    // true, 0 and a raised flag. Variable_GetOnTarget differs: it returns false for a bad index.
    EXPECT_TRUE(Variable_GetSlotOnTarget(0, 1, 7, &out)) << "found, whatever the element read gave";
    EXPECT_EQ(0.0, Real(out));
    EXPECT_EQ(1, g_ArrayIndexError.failed);
    EXPECT_FALSE(Variable_SetSlotOnTarget(TARGET_NOONE, 1, -1, &v));
    // Writing to a slot the instance lacks also returns true, as the instance itself was found.
    EXPECT_TRUE(Variable_SetSlotOnTarget(100001, 99, -1, &v));
}

// ---------------------------------------------------------------------------
// Names, built-in table, declared globals.

TEST_F(VariableWorld, NamesAndUnknownTexts)
{
    // Named ids run from VARIABLE_NAMED_BASE without gaps, so base + count is both the first
    // unknown id and the one the next new name will get.
    int32_t count = Code_Variable_Count();
    struct Case
    {
        int32_t id;
        const char* name;
    };
    // Ids below the named range get the built-in text, including -1 and the first id past the
    // built-in table. Ids beyond the last name get the other one, so a lookup of any of these
    // numbers still gives printable text.
    const Case cases[] = {
        {xId, "x"},
        {idId, "id"},
        {hp, "hp"},
        {50000, "<unknown built-in variable>"},
        {Variable_BuiltIn_Count(), "<unknown built-in variable>"},
        {-1, "<unknown built-in variable>"},
        {VARIABLE_NAMED_BASE + count, "<unknown variable>"},
        {VARIABLE_NAMED_BASE + count + 500, "<unknown variable>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, Code_Variable_GetName(c.id)) << c.id;

    EXPECT_EQ(hp, Code_Variable_Find("hp"));
    EXPECT_EQ(-1, Code_Variable_Find("HP")) << "names are case-sensitive";
    EXPECT_EQ(-1, Code_Variable_Find("never_seen_name"));
    EXPECT_EQ(hp, Code_Variable_Add("hp"));
    EXPECT_EQ(xId, Code_Variable_GetId("x"));
    // Code_Variable_GetId adds a name it does not know, while Code_Variable_Find only looks. The
    // new id is still base + count, which shows that the failed searches above added nothing.
    int32_t fresh = Code_Variable_GetId("fresh_name_q");
    EXPECT_EQ(VARIABLE_NAMED_BASE + count, fresh);
    EXPECT_EQ(fresh, Code_Variable_Find("fresh_name_q"));
}

TEST(VariableTable, TheFiveHundredFirstBuiltInIsRefused)
{
    Variable_Free();
    std::vector<std::string> names;
    // Fills the table to its last place. The null setter also lets the canSet check below see a
    // read-only entry.
    for (int i = 0; i < VARIABLE_BUILTIN_MAX; ++i)
        Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetX, nullptr);
    EXPECT_EQ(VARIABLE_BUILTIN_MAX, Variable_BuiltIn_Count());
    testing::internal::CaptureStdout();
    // A full table refuses the entry with a message and stays as it is: the count does not rise
    // and the name cannot be found afterwards.
    Variable_BuiltIn_Add("one_too_many", GetX, SetX);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("INTERNAL ERROR: Adding too many variables"));
    EXPECT_EQ(VARIABLE_BUILTIN_MAX, Variable_BuiltIn_Count());
    EXPECT_EQ(-1, Variable_BuiltIn_Find("one_too_many"));
    EXPECT_FALSE(Variable_BuiltIn_Get(0)->canSet);
    Variable_Free();
    EXPECT_EQ(0, Variable_BuiltIn_Count());
}

TEST(VariableGlobals, DeclaredFlagsGrowInStepsOfAThousand)
{
    Variable_InitGlobals();
    EXPECT_EQ(10000, Variable_DeclaredFlagCount());
    // 99999 lies just below the first id that can be declared, so there is no node to return.
    EXPECT_EQ(nullptr, Variable_DeclareGlobal(99999));
    EXPECT_FALSE(Variable_GlobalIsDefined(125000));

    // 125000 is flag number 25000 counted from 100000, so 25001 flags are needed and the table
    // grows to the next whole thousand, 26000.
    SVariableNode* n = Variable_DeclareGlobal(125000);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(26000, Variable_DeclaredFlagCount());
    EXPECT_TRUE(Variable_GlobalIsDefined(125000));
    // Growing must leave the new flags unset apart from the one declared. Ids far beyond the table
    // or below its start simply read as not declared.
    EXPECT_FALSE(Variable_GlobalIsDefined(124999));
    EXPECT_FALSE(Variable_GlobalIsDefined(200000000));
    EXPECT_FALSE(Variable_GlobalIsDefined(5));
    EXPECT_TRUE(SValue_IsReal(&n->value));
    EXPECT_EQ(n, Variable_DeclareGlobal(125000)) << "the same node again";
    EXPECT_EQ(1, Variable_GlobalList()->Count());

    // Starting again empties the global list and brings the flag table back to its first size, so
    // n must not be used after this.
    Variable_InitGlobals();
    EXPECT_EQ(10000, Variable_DeclaredFlagCount());
    EXPECT_FALSE(Variable_GlobalIsDefined(125000));
    EXPECT_EQ(0, Variable_GlobalList()->Count());
    Variable_Free();
}

TEST(VariableDump, NameIdAndValuePerLineInBucketOrder)
{
    Variable_Free();
    int32_t a = Code_Variable_Add("dump_a");
    int32_t b = Code_Variable_Add("dump_b");
    CVariableList list;
    SValue text = SValue_MakeString("hi");
    SValue one = SValue_MakeReal(1.5);
    // Set in the opposite order to the ids, so a dump that followed insertion would give the lines
    // the wrong way round.
    list.SetVar(b, -1, &text);
    list.SetVar(a, -1, &one);
    SValue_Free(&text);
    TextConsole console;
    list.Dump(&console);
    // Bucket order: the lower id & 63 first.
    std::string lineA = "dump_a(" + std::to_string(a) + ") = 1.500000\n";
    std::string lineB = "dump_b(" + std::to_string(b) + ") = \"hi\"\n";
    // Which line comes first depends on the low six bits of the ids and not on which id is
    // smaller: ids ending in 63 and 0 would swap places.
    std::string expected = (a & 63) < (b & 63) ? lineA + lineB : lineB + lineA;
    EXPECT_EQ(expected, console.text);
}
}  // namespace

// The default lookups walk the running game's own lists.
namespace
{
TEST(VariableRealInstances, ObjectChangeDuringThePassIsFoundAndWritten)
{
    // Has to run before the target lookups below, which need access to the running instances.
    Instance_InstallVariableAccess();
    Variable_Free();
    Object_Init();
    int32_t bulb = Object_Add();
    int32_t lamp = Object_Add();
    int32_t wire = Object_Add();
    // lamp has no instance of its own at first, so reading through it can only succeed by way of
    // its child wire.
    Object_SetParent(wire, lamp);
    int32_t hp = Code_Variable_Add("real_hp");
    Run_SetLastInstanceId(100000);
    CInstance* a = Instance_Create(0, 0, bulb);
    CInstance* w = Instance_Create(0, 0, wire);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, w);
    SValue v = SValue_MakeReal(3);
    ASSERT_TRUE(Variable_SetValue(a, hp, -1, &v));
    SValue nine = SValue_MakeReal(9);
    ASSERT_TRUE(Variable_SetValue(w, hp, -1, &nine));

    SValue out = SValue_MakeReal(0);
    EXPECT_TRUE(Variable_GetOnTarget(a->id, hp, -1, &out));
    EXPECT_EQ(3.0, Real(out));
    EXPECT_TRUE(Variable_GetOnTarget(bulb, hp, -1, &out));
    EXPECT_EQ(3.0, Real(out));
    EXPECT_TRUE(Variable_GetOnTarget(lamp, hp, -1, &out)) << "a parent stands for its children";
    EXPECT_EQ(9.0, Real(out));

    // The change is pending, yet a write through lamp must reach a as well as wire's instance, so
    // both read 7 below.
    a->ChangeObject(lamp);  // applied after the pass
    SValue seven = SValue_MakeReal(7);
    EXPECT_TRUE(Variable_SetOnTarget(lamp, hp, -1, &seven));
    // The comma operator runs the read to its end before Real(out) is taken, which makes the order
    // certain within one expression.
    EXPECT_EQ(7.0, (Variable_GetValue(a, hp, -1, &out), Real(out)));
    EXPECT_EQ(7.0, (Variable_GetValue(w, hp, -1, &out), Real(out)));

    a->marked = true;
    w->marked = true;
    EXPECT_FALSE(Variable_GetOnTarget(TARGET_ALL, hp, -1, &out));
    // There is no fixture here, so the instances are deleted by hand, and before the objects they
    // belong to.
    Instance_Delete(a);
    Instance_Delete(w);
    Object_Free();
}

// Built-ins whose getter and setter are a field's plain access, as the
// instance built-ins declare them, and one whose setter does more.
bool GetFieldX(CInstance* self, int32_t, SValue* out)
{
    *out = SValue_MakeReal(self->x);
    return true;
}
bool SetFieldX(CInstance* self, int32_t, SValue* v)
{
    // Goes through SetPosition and not a bare assignment, so it is more than a store into x. The
    // field description given for x names bbox_dirty for the same reason.
    self->SetPosition(static_cast<float>(v->real), self->y);
    return true;
}
bool GetFriction(CInstance* self, int32_t, SValue* out)
{
    *out = SValue_MakeReal(self->friction);
    return true;
}
bool SetFriction(CInstance* self, int32_t, SValue* v)
{
    self->friction = static_cast<float>(v->real);
    return true;
}
bool GetHSpeed(CInstance* self, int32_t, SValue* out)
{
    *out = SValue_MakeReal(self->hspeed);
    return true;
}
bool SetHSpeed(CInstance* self, int32_t, SValue* v)
{
    // Changes a second field besides its own. A shortcut that only stored hspeed would leave
    // friction at 0, and the twins would differ.
    self->hspeed = static_cast<float>(v->real);
    self->friction = 1;  // stands for the speed and direction it recomputes
    return true;
}
bool GetObjectIndex(CInstance* self, int32_t, SValue* out)
{
    *out = SValue_MakeReal(self->object_index);
    return true;
}

// Puts the type in front of the value, so that a real and a text which look alike do not compare
// equal. An array gives only its type.
std::string Describe(const SValue& v)
{
    if (SValue_IsString(&v))
        return std::string("text ") + SValue_AsText(&v);
    if (SValue_IsArray(&v))
        return "array";
    return "real " + std::to_string(v.real);
}

// A read or write through an instance id takes shortcuts for numbers; each
// case runs through the id on one instance and through the instance's own
// getters and setters on its twin, and both must end the same.
TEST(VariableRealInstances, ThroughAnIdAsThroughTheInstance)
{
    // The shortcuts belong to the way through an instance id, so each case is played twice from
    // the same start: way 0 by id on a, way 1 directly on b. Only the two records are compared; no
    // expected values are written down.
    Instance_InstallVariableAccess();
    Variable_Free();
    Object_Init();
    Variable_BuiltIn_Add("x", GetFieldX, SetFieldX);
    Variable_BuiltIn_Add("friction", GetFriction, SetFriction);
    Variable_BuiltIn_Add("hspeed", GetHSpeed, SetHSpeed);
    Variable_BuiltIn_Add("object_index", GetObjectIndex, nullptr);
    const int32_t x = Variable_BuiltIn_Find("x"), friction = Variable_BuiltIn_Find("friction");
    const int32_t hspeed = Variable_BuiltIn_Find("hspeed"), objectIndex = Variable_BuiltIn_Find("object_index");
    // Offsets are stored as int16_t, so a field described this way must lie within the first 32767
    // bytes of CInstance.
    auto at = [](size_t offset) { return static_cast<int16_t>(offset); };
    // A description gives the kind of number, whether a write may store straight into the field,
    // the field's offset, and the offset of a flag to set, or -1 for none. hspeed is marked false
    // because its setter does more, and object_index because it has no setter.
    Variable_BuiltIn_SetField(x, {BUILTIN_FIELD_FLOAT, true, at(offsetof(CInstance, x)), at(offsetof(CInstance, bbox_dirty))});
    Variable_BuiltIn_SetField(friction, {BUILTIN_FIELD_FLOAT, true, at(offsetof(CInstance, friction)), -1});
    Variable_BuiltIn_SetField(hspeed, {BUILTIN_FIELD_FLOAT, false, at(offsetof(CInstance, hspeed)), -1});
    Variable_BuiltIn_SetField(objectIndex, {BUILTIN_FIELD_INT32, false, at(offsetof(CInstance, object_index)), -1});
    const int32_t hp = Code_Variable_Add("twin_hp"), never = Code_Variable_Add("twin_never_set");
    int32_t obj = Object_Add();
    Run_SetLastInstanceId(100000);
    CInstance* a = Instance_Create(0, 0, obj);
    CInstance* b = Instance_Create(0, 0, obj);
    ASSERT_TRUE(a && b);

    struct Case
    {
        const char* what;
        int32_t var;
        const char* before;  // null: a real 1 at beforeIndex; else that text
        int32_t beforeIndex;
        const char* text;    // null: the real written
        double real;
        // -2 skips the write and reads at -1, which is how the unset variable cases avoid creating
        // the variable first.
        int32_t index;       // of the write and of the read
        const char* readInto;  // null: the read's result holds a real
        // Turns on the option that makes reading an unset variable fail, for this case only.
        bool unsetFails = false;
    };
    const Case cases[] = {
        {"real over real", hp, nullptr, -1, nullptr, 5, -1, nullptr},
        {"real read into a result holding text", hp, nullptr, -1, nullptr, 5, -1, "old"},
        {"real over text", hp, "t", -1, nullptr, 5, -1, nullptr},
        {"text over real", hp, nullptr, -1, "w", 0, -1, "old"},
        {"element into a real", hp, nullptr, -1, nullptr, 7, 3, nullptr},
        {"real over an array", hp, nullptr, 2, nullptr, 6, -1, nullptr},
        {"element of an array, read past its end", hp, nullptr, 2, nullptr, 6, 1, nullptr},
        {"a real read at an index", hp, nullptr, -1, nullptr, 4, 5, nullptr},
        {"unset variable", never, nullptr, -1, nullptr, 0, -2, nullptr},
        {"unset variable that fails", never, nullptr, -1, nullptr, 0, -2, nullptr, true},
        {"field that marks a flag, changed", x, nullptr, -1, nullptr, 2.5, -1, nullptr},
        {"field that marks a flag, unchanged", x, nullptr, -1, nullptr, 1, -1, nullptr},
        {"field that marks a flag, given an index", x, nullptr, -1, nullptr, 3, 4, nullptr},
        {"field given text", x, nullptr, -1, "no", 0, -1, nullptr},
        // A built-in's getter writes a fresh result: it is handed none holding text.
        {"plain field", friction, nullptr, -1, nullptr, 0.1, -1, nullptr},
        {"field whose setter does more", hspeed, nullptr, -1, nullptr, 3, -1, nullptr},
        {"read-only whole-number field", objectIndex, nullptr, -1, nullptr, 9, -1, nullptr},
        {"id no built-in has", 9999, nullptr, -1, nullptr, 1, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> seen[2];
        for (int way = 0; way < 2; ++way)
        {
            CInstance* inst = way == 0 ? a : b;
            // Both instances are brought to the same state before each case, so nothing is carried
            // over from the one before. x starts at 1, which is why writing 1 is the unchanged
            // case.
            inst->GetVariables()->Clear();
            SValue one = SValue_MakeReal(1);
            inst->x = 1;
            inst->friction = 0;
            inst->hspeed = 0;
            // Only named variables get a starting value here. Built-ins start from the fields set
            // above, and the unset variable must stay out of the list.
            if (c.var >= VARIABLE_NAMED_BASE && c.var != never)
            {
                SValue before = c.before ? SValue_MakeString(c.before) : one;
                inst->GetVariables()->SetVar(c.var, c.beforeIndex, &before);
                SValue_Free(&before);
            }
            // Cleared after the preparation, so that a true value later can only come from the
            // access under test.
            inst->bbox_dirty = false;
            GameOptions.uninitialisedVariables = c.unsetFails;

            SValue v = c.text ? SValue_MakeString(c.text) : SValue_MakeReal(c.real);
            // 7 is neither the 0 of a cleared flag nor the 1 of a raised one, so the record also
            // shows an access that leaves the flag alone.
            g_ArrayIndexError.failed = 7;
            bool wrote = c.index == -2 ? true
                         : way == 0    ? Variable_SetOnTarget(inst->id, c.var, c.index, &v)
                                       : Variable_SetValue(inst, c.var, c.index, &v);
            SValue_Free(&v);
            // Kept now because the flag is set to 7 again for the read, which is judged
            // separately.
            const int failedAfterWrite = g_ArrayIndexError.failed;
            g_ArrayIndexError.failed = 7;
            // Counted before the result is made and compared after it is freed. A read that
            // dropped the old text without releasing it would show up as blocks kept.
            const int64_t blocks = MemoryManager::BlocksInUse();
            SValue out = c.readInto ? SValue_MakeString(c.readInto) : SValue_MakeReal(-1);
            int32_t readIndex = c.index == -2 ? -1 : c.index;
            bool read = way == 0 ? Variable_GetOnTarget(inst->id, c.var, readIndex, &out)
                                 : Variable_GetValue(inst, c.var, readIndex, &out);
            // Everything is turned into text so that a failure prints both records side by side.
            // The variable count is included because a read must not add a variable, nor one way
            // add more than the other.
            seen[way] = {std::to_string(wrote), std::to_string(failedAfterWrite), std::to_string(read), Describe(out),
                         std::to_string(g_ArrayIndexError.failed), std::to_string(inst->x),
                         std::to_string(inst->bbox_dirty), std::to_string(inst->friction),
                         std::to_string(inst->hspeed), std::to_string(inst->GetVariables()->Count())};
            SValue_Free(&out);
            seen[way].push_back("blocks kept " + std::to_string(MemoryManager::BlocksInUse() - blocks));
        }
        EXPECT_EQ(seen[0], seen[1]) << c.what;
    }
    // The last case leaves the option off already; this keeps later tests independent of which
    // case comes last.
    GameOptions.uninitialisedVariables = false;
    Instance_Delete(a);
    Instance_Delete(b);
    Object_Free();
    Variable_Free();
}

// An id whose instance went, and the id given again to a new one, finds the
// new one's variables; a marked instance is neither read nor written.
TEST(VariableRealInstances, AnIdReadAfterItsInstanceWentAndCameAgain)
{
    Instance_InstallVariableAccess();
    Variable_Free();
    Object_Init();
    const int32_t hp = Code_Variable_Add("again_hp");
    int32_t obj = Object_Add();
    Run_SetLastInstanceId(100000);
    CInstance* first = Instance_Create(0, 0, obj);
    ASSERT_NE(nullptr, first);
    const int32_t id = first->id;
    SValue three = SValue_MakeReal(3), four = SValue_MakeReal(4);
    EXPECT_TRUE(Variable_SetOnTarget(id, hp, -1, &three));
    SValue out = SValue_MakeReal(0);
    EXPECT_TRUE(Variable_GetOnTarget(id, hp, -1, &out));
    EXPECT_EQ(3.0, Real(out));

    // A marked instance still exists and holds its value, but its id no longer leads to it.
    // Reading fails, and the write returns true without storing 4.
    first->marked = true;
    EXPECT_FALSE(Variable_GetOnTarget(id, hp, -1, &out));
    EXPECT_TRUE(Variable_SetOnTarget(id, hp, -1, &four)) << "a write to an instance that is going is no failure";
    EXPECT_EQ(3.0, (Variable_GetValue(first, hp, -1, &out), Real(out))) << "and it writes nothing";
    Instance_Delete(first);
    EXPECT_FALSE(Variable_GetOnTarget(id, hp, -1, &out));
    EXPECT_TRUE(Variable_SetOnTarget(id, hp, -1, &four));

    // Setting the counter back by one makes the next instance receive the same id, as the check on
    // second->id confirms.
    Run_SetLastInstanceId(id - 1);
    CInstance* second = Instance_Create(0, 0, obj);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(id, second->id);
    out = SValue_MakeReal(-1);
    EXPECT_TRUE(Variable_GetOnTarget(id, hp, -1, &out)) << "an unset variable of the new instance";
    // A lookup that still remembered the first instance would give its 3. The new instance has no
    // such variable, so the read succeeds with 0.
    EXPECT_EQ(0.0, Real(out));
    EXPECT_TRUE(Variable_SetOnTarget(id, hp, -1, &four));
    EXPECT_EQ(4.0, (Variable_GetValue(second, hp, -1, &out), Real(out)));
    Instance_Delete(second);
    Object_Free();
}
}  // namespace

// ---------------------------------------------------------------------------
// Game saves.

namespace
{
TEST(VariableSave, RoundTripAndAnUnknownNameIsSkipped)
{
    int32_t a = Code_Variable_Add("save_a");
    int32_t b = Code_Variable_Add("save_b");
    CVariableList list;
    // Text outside ASCII shows that the bytes come back unchanged.
    SValue text = SValue_MakeString("zażółć");
    SValue two = SValue_MakeReal(2);
    list.SetVar(a, -1, &text);
    // Writing index 1 makes an array, so the save has to carry a nested value as well as a plain
    // text.
    list.SetVar(b, 1, &two);
    SValue_Free(&text);

    SaveTape tape;
    CVariableList_Save(&list, &tape.buffer);

    CVariableList back;
    ASSERT_TRUE(CVariableList_Load(&back, tape.Written().get()));
    EXPECT_EQ(2, back.Count());
    SValue out = SValue_MakeReal(0);
    back.GetVar(a, -1, &out);
    EXPECT_STREQ("zażółć", SValue_AsText(&out));
    back.GetVar(b, 1, &out);
    EXPECT_EQ(2.0, Real(out));
    SValue_Free(&out);

    // The same save read by a game whose name table lacks save_b.
    std::vector<uint8_t> bytes = tape.Bytes();
    // The lengths 7 and 21 take in the terminating zero, so the whole stored name is matched and
    // replaced. The data grows by 14 bytes and nothing else in it is adjusted.
    const std::string from("save_b", 7), to("name_this_game_lacks", 21);
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    // erase makes older iterators unusable and returns the position after the removed bytes, which
    // is where the new name has to go in.
    at = bytes.erase(at, at + static_cast<long>(from.size()));
    bytes.insert(at, to.begin(), to.end());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CVariableList_Load(&back, SaveBuffer_FromBytes(bytes).get()));
    std::string log = testing::internal::GetCapturedStdout();
    // The list still held both variables from the first load. A count of 1 shows that loading
    // replaces the contents, and that an unknown name costs only its own variable and not the
    // whole load.
    EXPECT_EQ(1, back.Count());
    EXPECT_NE(nullptr, back.Find(a));
    EXPECT_EQ("WARNING: Load game failed to find variable \"name_this_game_lacks\"\n", log);
}

// An array read back from a save belongs to its variable, so the sharing
// rules hold after a load: after a[0] = 5 and b = a, a write through a is
// seen through b.
TEST(VariableSave, ArraysReadBackAreOwnedByTheirVariable)
{
    int32_t a = Code_Variable_Add("save_owned_a");
    int32_t b = Code_Variable_Add("save_owned_b");
    CVariableList list;
    SValue one = SValue_MakeReal(1);
    list.SetVar(a, 1, &one);
    SaveTape tape;
    ASSERT_TRUE(CVariableList_Save(&list, &tape.buffer));
    CVariableList back;
    ASSERT_TRUE(CVariableList_Load(&back, tape.Written().get()));
    EXPECT_EQ(back.Find(a)->value.array->owner, &back.Find(a)->value);

    SValue five = SValue_MakeReal(5), seven = SValue_MakeReal(7), whole = SValue_MakeReal(0);
    // From here on: a[0] becomes 5, whole takes hold of a's array, and b receives it. Freeing
    // whole leaves a and b as the two holders, so the next write through a is made to a shared
    // array.
    back.SetVar(a, 0, &five);
    back.GetVar(a, -1, &whole);
    back.SetVar(b, -1, &whole);
    SValue_Free(&whole);
    back.SetVar(a, 0, &seven);
    SValue out = SValue_MakeReal(0);
    back.GetVar(b, 0, &out);
    // 7 shows that the write went into the array both hold. Had it gone into a separate one, b
    // would still read 5.
    EXPECT_EQ(7.0, Real(out));
}

TEST(VariableSave, AnArrayHoldingItselfIsRefusedWithAMessage)
{
    int32_t loop = Code_Variable_Add("save_loop");
    CVariableList list;
    SValue one = SValue_MakeReal(1);
    list.SetVar(loop, 0, &one);
    // Points into the list's node, which stays valid because no variable is added or removed
    // afterwards.
    SValue* value = &list.Find(loop)->value;
    SValue_SetArrayElement(value, value, 1);  // save_loop[1] = save_loop

    SaveTape tape;
    testing::internal::CaptureStdout();
    // Following such an array would have no end, so saving stops at a depth limit, names the
    // variable and returns false.
    EXPECT_FALSE(CVariableList_Save(&list, &tape.buffer));
    EXPECT_EQ("ERROR: game_save refused: variable \"save_loop\" holds an array that contains itself or nests deeper "
              "than 1000\n",
              testing::internal::GetCapturedStdout());

    SValue zero = SValue_MakeReal(0);
    SValue_SetArrayElement(value, &zero, 1);  // the cycle would never be freed
}

TEST(VariableSave, GlobalsWithTheirDeclaredFlags)
{
    Variable_InitGlobals();
    int32_t g = Code_Variable_Add("save_global");
    // Declaring this id first makes the flag table grow to 26000, so the save has to carry a table
    // larger than the starting size.
    Variable_DeclareGlobal(125000);
    Variable_DeclareGlobal(g);
    SValue v = SValue_MakeReal(42);
    Variable_SetGlobal(g, -1, &v);

    SaveTape tape;
    Variable_SaveGlobals(&tape.buffer);
    // Wipes the globals, so that what is found after the load can only have come from the save.
    Variable_InitGlobals();
    EXPECT_FALSE(Variable_GlobalIsDefined(g));
    ASSERT_TRUE(Variable_LoadGlobals(tape.Written().get()));
    // The size of the flag table comes back along with the flags, and an id that was not declared
    // stays undeclared.
    EXPECT_EQ(26000, Variable_DeclaredFlagCount());
    EXPECT_TRUE(Variable_GlobalIsDefined(125000));
    EXPECT_TRUE(Variable_GlobalIsDefined(g));
    EXPECT_FALSE(Variable_GlobalIsDefined(124999));
    SValue out = SValue_MakeReal(0);
    Variable_GetGlobal(g, -1, &out);
    EXPECT_EQ(42.0, Real(out));

    // Every cut of the data fails cleanly.
    const int64_t length = static_cast<int64_t>(tape.Bytes().size());
    // Tries prefixes of 0, 997, 1994 and so on bytes, stopping short of the full length. Each is
    // incomplete, so each load must return false.
    for (int64_t keep = 0; keep < length; keep += 997)
        EXPECT_FALSE(Variable_LoadGlobals(tape.Written(keep).get())) << keep;
    Variable_Free();
}
}  // namespace
