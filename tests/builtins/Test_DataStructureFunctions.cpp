/*
 * Checks the ds_* built-ins by calling them by name and looking at the answers, the reported
 * errors and the containers left behind. The tables and the search precision are global, so the
 * fixture resets both around each test, and handles then count from 0. The earlier tests pin down
 * handles, order, searches and nested ownership. The last two compare two routes to the same
 * built-in: the body, reached through CallArgs, and the number form, which takes bare doubles and
 * may decline. MakeWorld and WorldText serve the first of these, giving a known start and a text
 * to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "core/Console/Console.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "platform/dialogs/Dialogs.h"

using namespace mathtest;

namespace
{
class DsFunctions : public GroupTest
{
protected:
    // The base fixture comes up first and goes down last, so its state is there while the tables
    // are cleared. Clearing them here too means that containers left by other tests cannot shift
    // the handles.
    void SetUp() override
    {
        GroupTest::SetUp();
        // The previous responder is kept and put back in TearDown, because m_Responder dies with
        // the fixture.
        m_Old = Dialog_SetResponder(&m_Responder);
        DS_DestroyAllTables();
        DS_SetPrecision(1e-08);
    }
    void TearDown() override
    {
        DS_DestroyAllTables();
        // ListSearchesFollowThePrecision sets the precision to 0, which would make later searches
        // fail if it stayed.
        DS_SetPrecision(1e-08);
        Dialog_SetResponder(m_Old);
        GroupTest::TearDown();
    }
    // Drops the kind of the result. Where a text and a real 0 must be told apart, the tests use
    // CallArgs and look at kind or text.
    double R(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    // Looks for a part of the message and then clears the error, found or not. Asking twice about
    // the same error therefore gives false the second time, and the next check starts without an
    // old message.
    bool Reported(const char* text)
    {
        bool found = LastError().find(text) != std::string::npos;
        Code_Error_Reset();
        return found;
    }
    CScriptedResponder m_Responder;
    IDialogResponder* m_Old = nullptr;
};

TEST_F(DsFunctions, HandlesTakeTheLowestFreeSlotOfTheirOwnKind)
{
    EXPECT_EQ(R("ds_list_create", {}), 0);
    EXPECT_EQ(R("ds_list_create", {}), 1);
    EXPECT_EQ(R("ds_list_create", {}), 2);
    R("ds_list_destroy", {1});
    // Each kind has its own table, so the first map gets 0 although lists are in use. The next
    // list takes slot 1, which was just freed, and not 3.
    EXPECT_EQ(R("ds_map_create", {}), 0);
    EXPECT_EQ(R("ds_list_create", {}), 1);
    // The second argument is the kind: 1 for maps and 2 for lists, as in the table of WorldText.
    // List 1 exists, map 1 does not, and a kind that names nothing reads 0.
    EXPECT_EQ(R("ds_exists", {1, 2}), 1);
    EXPECT_EQ(R("ds_exists", {1, 1}), 0);
    EXPECT_EQ(R("ds_exists", {0, 1}), 1);
    EXPECT_EQ(R("ds_exists", {0, 9}), 0);
}

// Every kind reports a handle that names nothing and keeps real 0.
TEST_F(DsFunctions, InvalidHandlesAreReported)
{
    const char* calls[] = {"ds_stack_size", "ds_queue_size", "ds_list_size", "ds_map_size", "ds_priority_size",
                           "ds_stack_pop",  "ds_queue_head", "ds_list_find_value", "ds_map_find_first",
                           "ds_priority_find_min"};
    for (const char* name : calls)
    {
        Code_Error_Reset();
        // The second argument is the position that ds_list_find_value needs. The other calls get
        // it as well, and the missing handle must still be what is reported.
        Result r = CallArgs(name, {7, 0});
        EXPECT_TRUE(Reported("Data structure with index does not exist.")) << name;
        EXPECT_EQ(r.kind, VALUE_REAL) << name;
        EXPECT_EQ(r.real, 0) << name;
    }
}

TEST_F(DsFunctions, DestroyingTwiceIsSilentOnlyForListsAndMaps)
{
    double l = R("ds_list_create", {});
    double m = R("ds_map_create", {});
    double s = R("ds_stack_create", {});
    R("ds_list_destroy", {l});
    R("ds_list_destroy", {l});
    R("ds_map_destroy", {m});
    R("ds_map_destroy", {m});
    EXPECT_EQ(LastError(), "");
    // The silence covers only a slot that once held a list. Handle 0 was made and destroyed, but 5
    // was never given out, so it is reported even for lists.
    R("ds_list_destroy", {l + 5});
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
    R("ds_stack_destroy", {s});
    EXPECT_EQ(LastError(), "");
    R("ds_stack_destroy", {s});
    EXPECT_TRUE(Reported("Data structure with index does not exist."));
}

TEST_F(DsFunctions, ListSearchesFollowThePrecision)
{
    double l = R("ds_list_create", {});
    R("ds_list_add", {l, 0.3});
    // In doubles 0.1 + 0.2 differs from 0.3 by about 5.6e-17, far less than the precision of
    // 1e-08, so the entry is found at position 0.
    EXPECT_EQ(R("ds_list_find_index", {l, 0.1 + 0.2}), 0);
    // A match needs a difference smaller than the precision. At 0 even the identical number fails,
    // since a difference of 0 is not below 0, and the search gives -1.
    R("ds_set_precision", {0});
    EXPECT_EQ(R("ds_list_find_index", {l, 0.3}), -1);
}

TEST_F(DsFunctions, ListsSortRealsBeforeTexts)
{
    double l = R("ds_list_create", {});
    R("ds_list_add", {l, 3});
    R("ds_list_add", {l, "b"});
    R("ds_list_add", {l, 1});
    // A direction of 1 sorts upwards and gives 1, 3, "b". The later 0.4 counts as no and sorts
    // downwards, giving "b", 3, 1, so texts rank above reals both ways.
    R("ds_list_sort", {l, 1});
    EXPECT_EQ(R("ds_list_find_value", {l, 0}), 1);
    EXPECT_EQ(R("ds_list_find_value", {l, 1}), 3);
    EXPECT_EQ(CallArgs("ds_list_find_value", {l, 2}).text, "b");
    R("ds_list_sort", {l, 0.4});
    EXPECT_EQ(CallArgs("ds_list_find_value", {l, 0}).text, "b");
    EXPECT_EQ(R("ds_list_find_value", {l, 2}), 1);
    // Positions outside the list change nothing and read 0.
    R("ds_list_insert", {l, 9, 5});
    R("ds_list_delete", {l, -1});
    EXPECT_EQ(R("ds_list_size", {l}), 3);
    // With three entries the last position is 2, so 3 is the first one outside.
    EXPECT_EQ(R("ds_list_find_value", {l, 3}), 0);
}

TEST_F(DsFunctions, MapsAddOnceAndReplaceOrAdd)
{
    double m = R("ds_map_create", {});
    EXPECT_EQ(R("ds_map_add", {m, "k", 1}), 1);
    // Adding never overwrites: the second add answers 0 and the value stays 1. Replacing always
    // stores, and its answer tells which case it was: 1 for a key that was there, 0 for one it had
    // to add.
    EXPECT_EQ(R("ds_map_add", {m, "k", 2}), 0);
    EXPECT_EQ(R("ds_map_find_value", {m, "k"}), 1);
    EXPECT_EQ(R("ds_map_replace", {m, "k", 3}), 1);
    EXPECT_EQ(R("ds_map_replace", {m, "new", 4}), 0);
    EXPECT_EQ(R("ds_map_size", {m}), 2);
    EXPECT_EQ(R("ds_map_exists", {m, "new"}), 1);
    R("ds_map_delete", {m, "new"});
    EXPECT_EQ(R("ds_map_exists", {m, "new"}), 0);
    EXPECT_EQ(CallArgs("ds_map_find_first", {m}).text, "k");
    // "k" is the only key left, so nothing follows it. A key that is not in the map gives the same
    // 0, and the answer alone does not tell the two cases apart.
    EXPECT_EQ(R("ds_map_find_next", {m, "k"}), 0);
    EXPECT_EQ(R("ds_map_find_next", {m, "absent"}), 0);
}

TEST_F(DsFunctions, NestedHandlesAreCheckedMarkedAndDestroyedWithTheirOwner)
{
    double outer = R("ds_map_create", {});
    double inner = R("ds_map_create", {});
    double list = R("ds_list_create", {});
    // Destroyed on purpose, so that its handle has the form of a valid one but names nothing when
    // it is offered to the map.
    R("ds_list_destroy", {list});
    EXPECT_EQ(R("ds_map_add_list", {outer, "l", list}), 0);
    EXPECT_TRUE(Reported("Invalid list index for value"));
    EXPECT_EQ(R("ds_map_add_list", {outer, "l", "0"}), 0);
    EXPECT_TRUE(Reported("Invalid list index for value"));
    // A refused handle leaves no entry behind, so the key is still free after both attempts.
    EXPECT_EQ(R("ds_map_exists", {outer, "l"}), 0);
    EXPECT_EQ(R("ds_map_add_map", {outer, "m", outer + 7}), 0);
    EXPECT_TRUE(Reported("Invalid map index for value"));

    // The answer 0 means that the key was new, as with ds_map_replace, and no failure. The entry
    // is stored, which the following lookup shows.
    EXPECT_EQ(R("ds_map_replace_map", {outer, "m", inner}), 0);
    // The mark is not visible to a reader: the entry comes back as a plain real holding the
    // handle.
    Result v = CallArgs("ds_map_find_value", {outer, "m"});
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.real, inner);
    // Destroying the owner destroys the marked map too, so a script must not go on using the inner
    // handle or destroy it itself.
    R("ds_map_destroy", {outer});
    EXPECT_EQ(R("ds_exists", {inner, 1}), 0);
}

TEST_F(DsFunctions, MarkingAListEntryKeepsItsValue)
{
    double l = R("ds_list_create", {});
    double inner = R("ds_list_create", {});
    // Stored this way the handle is just a number, and the list does not own the inner one until
    // the entry is marked.
    R("ds_list_add", {l, inner});
    // Marking answers the value of the entry, here the inner handle 1. A position outside the list
    // marks nothing and answers 0.
    EXPECT_EQ(R("ds_list_mark_as_list", {l, 0}), inner);
    EXPECT_EQ(R("ds_list_mark_as_map", {l, 5}), 0);
    // Clearing is enough to destroy what marked entries name; the outer list itself goes on
    // existing.
    R("ds_list_clear", {l});
    EXPECT_EQ(R("ds_exists", {inner, 2}), 0);
}

TEST_F(DsFunctions, QueuesAndStacksKeepTheirOrder)
{
    double q = R("ds_queue_create", {});
    EXPECT_EQ(R("ds_queue_dequeue", {q}), 0);
    // Far more items go in than stay. After 18 of the 20 are taken out, 18 is at the head and 19
    // at the tail, and reading either end removes nothing.
    for (int i = 0; i < 20; ++i)
        R("ds_queue_enqueue", {q, i});
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(R("ds_queue_dequeue", {q}), i);
    EXPECT_EQ(R("ds_queue_head", {q}), 18);
    EXPECT_EQ(R("ds_queue_tail", {q}), 19);
    EXPECT_EQ(R("ds_queue_dequeue", {q}), 18);
    EXPECT_EQ(R("ds_queue_dequeue", {q}), 19);
    EXPECT_EQ(R("ds_queue_empty", {q}), 1);

    double s = R("ds_stack_create", {});
    R("ds_stack_push", {s, "a"});
    R("ds_stack_push", {s, 2});
    double copy = R("ds_stack_create", {});
    // The copy is made before the pop, so it must keep both items while the source goes down to
    // one.
    R("ds_stack_copy", {copy, s});
    EXPECT_EQ(R("ds_stack_pop", {s}), 2);
    EXPECT_EQ(CallArgs("ds_stack_top", {s}).text, "a");
    EXPECT_EQ(R("ds_stack_size", {copy}), 2);
}

// A slot array given up by one container and taken by the next starts as
// real 0 in every slot, whatever the last owner left in it: a queue's
// record, which holds all its slots, reads as that of a queue made on a
// fresh array.
TEST_F(DsFunctions, ArraysTakenAgainStartEmpty)
{
    // With no spare arrays left, the first queue is built on a new one. Its record is what every
    // later queue is measured against, so this has to come first.
    DS_FreeSpareSlots();
    double fresh = R("ds_queue_create", {});
    R("ds_queue_enqueue", {fresh, 5});
    std::string record = CallArgs("ds_queue_write", {fresh}).text;
    R("ds_queue_destroy", {fresh});
    struct Giver
    {
        const char* create;
        const char* add;
        const char* destroy;
        Arg value;
    };
    const Giver givers[] = {
        {"ds_queue_create", "ds_queue_enqueue", "ds_queue_destroy", Arg(7)},
        {"ds_stack_create", "ds_stack_push", "ds_stack_destroy", Arg("stale")},
        {"ds_list_create", "ds_list_add", "ds_list_destroy", Arg(9)},
        {"ds_priority_create", "ds_priority_add", "ds_priority_destroy", Arg(3)},
    };
    for (const Giver& g : givers)
    {
        double old = R(g.create, {});
        // Puts the value into many slots, so that leftovers would show. The loop counter is there
        // as the priority that ds_priority_add takes; the other built-ins get it as an extra
        // argument.
        for (int i = 0; i < 16; ++i)
            R(g.add, {old, g.value, i});
        // The destroy gives the slot array up, so it has to come before the new queue is created.
        R(g.destroy, {old});
        double q = R("ds_queue_create", {});
        // Holds the same single 5 as the reference queue. Any difference between the two records
        // then comes from the slots around it.
        R("ds_queue_enqueue", {q, 5});
        EXPECT_EQ(CallArgs("ds_queue_write", {q}).text, record) << g.create;
        R("ds_queue_destroy", {q});
    }
}

TEST_F(DsFunctions, PriorityQueuesFindTheFirstOfEqualPriorities)
{
    double p = R("ds_priority_create", {});
    R("ds_priority_add", {p, "low1", 1});
    R("ds_priority_add", {p, "high", 9});
    R("ds_priority_add", {p, "low2", 1});
    // "low1" and "low2" both have priority 1, and the one added first wins.
    EXPECT_EQ(CallArgs("ds_priority_find_min", {p}).text, "low1");
    EXPECT_EQ(CallArgs("ds_priority_delete_max", {p}).text, "high");
    // At priority 0 "low2" now lies below "low1", so it is deleted first although it was added
    // later. Of the three entries only "low1" stays.
    R("ds_priority_change_priority", {p, "low2", 0});
    EXPECT_EQ(R("ds_priority_find_priority", {p, "low2"}), 0);
    EXPECT_EQ(CallArgs("ds_priority_delete_min", {p}).text, "low2");
    EXPECT_EQ(R("ds_priority_size", {p}), 1);
}

// ---- number forms: what the VM calls when every argument is a real ----

// One container of each kind at handle 0 and 1, holding reals and texts
// where the kind can: a text on top of stack 1, at the head of queue 1, in
// list 0 and map 0 and in a grid cell.
void MakeWorld()
{
    // The handles below are written as plain 0 and 1, which is right only when every table is
    // empty at the start.
    DS_DestroyAllTables();
    auto call = [](const char* name, std::vector<Arg> args) { CallArgs(name, std::move(args)); };
    for (int k = 0; k < 2; ++k)
    {
        call("ds_stack_create", {});
        call("ds_queue_create", {});
        call("ds_list_create", {});
        call("ds_map_create", {});
        call("ds_priority_create", {});
    }
    // Stack 0 holds only a real, while stack 1 has "t" above its 7. The same call on handle 0 or 1
    // thus gives a real or a text. List 1, map 1 and priority queue 1 stay empty.
    call("ds_stack_push", {0, 7});
    call("ds_stack_push", {1, 7});
    call("ds_stack_push", {1, "t"});
    call("ds_queue_enqueue", {0, 5});
    call("ds_queue_enqueue", {0, 6});
    call("ds_queue_enqueue", {1, "t"});
    call("ds_queue_enqueue", {1, 5});
    call("ds_list_add", {0, 1});
    call("ds_list_add", {0, 2.5});
    call("ds_list_add", {0, "t"});
    call("ds_map_add", {0, 1, 10});
    call("ds_map_add", {0, 2, "x"});
    call("ds_map_add", {0, "k", 3});
    call("ds_priority_add", {0, 3, 1});
    call("ds_priority_add", {0, 4, 2});
    // The only grid, 3 wide and 2 high. Cell (0, 0) is set to a real and cell (1, 1) to a text, so
    // cases can aim at either, or past the edges.
    call("ds_grid_create", {3, 2});
    call("ds_grid_set", {0, 0, 0, 4});
    call("ds_grid_set", {0, 1, 1, "t"});
}

// Every container's text form, and which handles are in use.
std::string WorldText()
{
    std::string text;
    const char* kinds[][2] = {{"ds_map_write", "1"},   {"ds_list_write", "2"}, {"ds_stack_write", "3"},
                              {"ds_queue_write", "4"}, {"ds_grid_write", "5"}, {"ds_priority_write", "6"}};
    // Four handles of each kind are enough: the world has at most 0 and 1, and a single create
    // adds one more, at 2, or at 1 for grids.
    for (const auto& kind : kinds)
        for (int h = 0; h < 4; ++h)
            if (CallArgs("ds_exists", {h, std::atoi(kind[1])}).real != 0)
                text += std::string(kind[0]) + " " + std::to_string(h) + ": " + CallArgs(kind[0], {h}).text + "\n";
    return text;
}

// The arguments are doubles only, because that is all a number form can receive. There must be as
// many as the built-in is registered with.
struct SNumberCase
{
    const char* name;
    std::vector<double> args;
};

// Each case runs in a fresh world twice: through the body, and through the
// number form. Where the form answers, it gives the body's real with the
// same world after and nothing reported or printed by the body; where it
// declines, the world is as it was before.
TEST_F(DsFunctions, NumberFormsGiveWhatTheBodiesGiveOrLeaveTheCallToThem)
{
    // Handles that no table index can match: one is beyond the range of a 32-bit integer, the
    // other is not a number.
    const double big = 1e10, nan = std::nan("");
    // The rows mix calls that a form can answer with ones it must decline. Popping stack 1 gives
    // "t", which does not fit in a double, and the size of stack 9 reports an error, so both have
    // to go to the body. Fractions such as 0.4 and 1.7 check that both routes pick the same
    // container.
    const SNumberCase cases[] = {
        {"ds_stack_create", {}},
        {"ds_stack_destroy", {0}},
        {"ds_stack_destroy", {9}},
        {"ds_stack_destroy", {-1}},
        {"ds_stack_size", {1}},
        {"ds_stack_size", {9}},
        {"ds_stack_empty", {0}},
        {"ds_stack_empty", {big}},
        {"ds_stack_push", {0, 3}},
        {"ds_stack_push", {9, 3}},
        {"ds_stack_pop", {0}},
        {"ds_stack_pop", {1}},
        {"ds_stack_pop", {9}},
        {"ds_stack_top", {0}},
        {"ds_stack_top", {1}},
        {"ds_stack_top", {nan}},
        {"ds_queue_create", {}},
        {"ds_queue_destroy", {1}},
        {"ds_queue_destroy", {9}},
        {"ds_queue_size", {0}},
        {"ds_queue_size", {9}},
        {"ds_queue_empty", {1}},
        {"ds_queue_enqueue", {0, 1}},
        {"ds_queue_enqueue", {9, 1}},
        {"ds_queue_dequeue", {0}},
        {"ds_queue_dequeue", {1}},
        {"ds_queue_dequeue", {9}},
        {"ds_queue_head", {0}},
        {"ds_queue_head", {1}},
        {"ds_queue_tail", {1}},
        {"ds_queue_tail", {9}},
        {"ds_list_create", {}},
        {"ds_list_destroy", {0}},
        {"ds_list_destroy", {9}},
        {"ds_list_destroy", {-1}},
        {"ds_list_size", {0.4}},
        {"ds_list_size", {9}},
        {"ds_list_empty", {1}},
        {"ds_list_add", {0, 4}},
        {"ds_list_add", {9, 4}},
        {"ds_list_insert", {0, 1, 9}},
        {"ds_list_insert", {0, 9, 9}},
        {"ds_list_insert", {9, 0, 0}},
        {"ds_list_replace", {0, 2, 1}},
        {"ds_list_replace", {0, 7, 1}},
        {"ds_list_delete", {0, 0}},
        {"ds_list_delete", {0, 9}},
        {"ds_list_find_index", {0, 2.5}},
        {"ds_list_find_index", {0, 3}},
        {"ds_list_find_index", {0.7, 1}},
        {"ds_list_find_index", {1.7, 1}},
        {"ds_list_find_value", {0, 1}},
        {"ds_list_find_value", {0, 2}},
        {"ds_list_find_value", {0, 9}},
        {"ds_list_find_value", {0, 1.5}},
        {"ds_list_find_value", {9, 0}},
        {"ds_map_create", {}},
        {"ds_map_destroy", {0}},
        {"ds_map_destroy", {9}},
        {"ds_map_size", {0}},
        {"ds_map_empty", {1}},
        {"ds_map_empty", {9}},
        {"ds_map_add", {0, 1, 5}},
        {"ds_map_add", {0, 3, 5}},
        {"ds_map_add", {9, 3, 5}},
        {"ds_map_replace", {0, 2, 6}},
        {"ds_map_replace", {0, 4, 6}},
        {"ds_map_delete", {0, 1}},
        {"ds_map_delete", {9, 1}},
        {"ds_map_exists", {0, 1}},
        {"ds_map_exists", {0, 3}},
        {"ds_map_exists", {9, 1}},
        {"ds_map_find_value", {0, 1}},
        {"ds_map_find_value", {0, 2}},
        {"ds_map_find_value", {0, 3}},
        {"ds_map_find_value", {9, 1}},
        {"ds_priority_create", {}},
        {"ds_priority_destroy", {0}},
        {"ds_priority_destroy", {9}},
        {"ds_priority_size", {0}},
        {"ds_priority_empty", {1}},
        {"ds_priority_empty", {9}},
        {"ds_priority_add", {1, 8, 0}},
        {"ds_priority_add", {9, 8, 0}},
        {"ds_grid_create", {2, 2}},
        {"ds_grid_create", {0, 5}},
        {"ds_grid_create", {-1, 2}},
        {"ds_grid_create", {1e9, 1e9}},
        {"ds_grid_destroy", {0}},
        {"ds_grid_destroy", {9}},
        {"ds_grid_width", {0}},
        {"ds_grid_width", {9}},
        {"ds_grid_height", {0}},
        {"ds_grid_set", {0, 1, 0, 5}},
        {"ds_grid_set", {0, 3, 0, 5}},
        {"ds_grid_set", {0, 1, 1, 5}},
        {"ds_grid_set", {0, 0, -1, 5}},
        {"ds_grid_set", {9, 0, 0, 1}},
        {"ds_grid_add", {0, 0, 0, 2}},
        {"ds_grid_add", {0, 1, 1, 2}},
        {"ds_grid_add", {0, 2, 2, 2}},
        {"ds_grid_multiply", {0, 0, 0, 3}},
        {"ds_grid_multiply", {0, 1, 1, 3}},
        {"ds_grid_multiply", {9, 0, 0, 3}},
        {"ds_grid_get", {0, 0, 0}},
        {"ds_grid_get", {0, 1, 1}},
        {"ds_grid_get", {0, 5, 5}},
        {"ds_grid_get", {0, -1, 0}},
        {"ds_grid_get", {0, 0.5, 0}},
        {"ds_grid_get", {0, 2.5, 1}},
        {"ds_grid_get", {9, 0, 0}},
    };
    std::set<std::string> covered;
    for (const SNumberCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SBuiltinFunction* entry = Code_Function_Entry(builtinstest::IdOf(c.name));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->number, nullptr);
        // The form gets a bare pointer without a count. A row with too few numbers would let it
        // read past the end, so the test stops here instead.
        ASSERT_EQ(entry->argCount, static_cast<int32_t>(c.args.size()));
        covered.insert(c.name);
        tagIConsole* saved = OutputConsole;

        MakeWorld();
        // Done after the world is built and before the console is swapped, so that only what the
        // call itself says is compared.
        Code_Error_Reset();
        TErrStreamConsole bodyConsole;
        OutputConsole = &bodyConsole;
        std::vector<Arg> args(c.args.begin(), c.args.end());
        Result body = CallArgs(c.name, args);
        OutputConsole = saved;
        // Taken before WorldText runs, since that makes many calls of its own.
        std::string bodyError = TakeErrorMessage();
        std::string bodyWorld = WorldText();

        // Built again because the body may have changed the first world. Both routes have to start
        // from the same one.
        MakeWorld();
        std::string before = WorldText();
        TErrStreamConsole numberConsole;
        OutputConsole = &numberConsole;
        // A marker value: a form that says it answered without writing a result fails the
        // comparison with the body.
        double out = -12345;
        bool answered = entry->number(&out, c.args.data());
        OutputConsole = saved;
        // Holds for a declined call as well. The body runs after a decline and reports for itself,
        // so anything the form said would come out twice.
        EXPECT_EQ(TakeErrorMessage(), "");
        EXPECT_STREQ(numberConsole.Text(), "");
        if (answered)
        {
            // A form may answer only where the body was silent and gave a real. An answer in any
            // other case would lose the message or the text.
            EXPECT_EQ(bodyError, "");
            EXPECT_STREQ(bodyConsole.Text(), "");
            EXPECT_EQ(body.kind, VALUE_REAL);
            EXPECT_EQ(out, body.real);
            EXPECT_EQ(WorldText(), bodyWorld);
        }
        else
            EXPECT_EQ(WorldText(), before);
    }
    // A built-in given a number form later gets cases here too.
    for (int32_t id = 0; id < Code_Function_Count(); ++id)
    {
        const SBuiltinFunction* entry = Code_Function_Entry(id);
        // Matches names that begin with "ds_": rfind with position 0 looks only at the start of
        // the name.
        if (entry->number != nullptr && std::string(entry->name).rfind("ds_", 0) == 0)
            EXPECT_TRUE(covered.count(entry->name)) << entry->name << " has a number form and no case";
    }
}

// A map of many whole-number keys finds them by their value in a dense
// array, which the number forms read without a value made for the key:
// after every kind of change, the forms still give what the bodies give
// for each key, present, absent, outside the array or not whole.
TEST_F(DsFunctions, NumberFormsOfADenseMapFollowEveryChange)
{
    const double nan = std::nan("");
    const double m = R("ds_map_create", {});
    const double list = R("ds_list_create", {});
    // Keys 0 to 63 get one and a half times their number, so key 3 holds 4.5 and a value taken
    // from a neighbouring slot shows.
    for (int k = 0; k < 64; ++k)
        R("ds_map_add", {m, k, k * 1.5});
    struct SStep
    {
        const char* name;
        std::vector<Arg> args;
    };
    // The steps build on each other, so their order matters. Key 3 turns into a text and back into
    // a real; key 5 is deleted, returns as a text, is deleted again and returns through replace.
    // Keys 1000 and 2.5 are added beside the dense ones. After the clear a single add follows, so
    // anything left from before would show at the other keys.
    const SStep steps[] = {
        {"ds_map_add", {m, 64, 2}},
        {"ds_map_replace", {m, 3, "text"}},
        {"ds_map_replace", {m, 3, 7}},
        {"ds_map_replace", {m, 4, nan}},
        {"ds_map_replace", {m, 4, -0.0}},
        {"ds_map_delete", {m, 5}},
        {"ds_map_add", {m, 5, "back"}},
        {"ds_map_delete", {m, 5}},
        {"ds_map_replace", {m, 5, 8}},
        {"ds_map_add_list", {m, 6, list}},
        {"ds_map_replace_list", {m, 7, list}},
        {"ds_map_replace", {m, 7, 1}},
        {"ds_map_add", {m, 1000, 3}},
        {"ds_map_add", {m, 2.5, 4}},
        {"ds_map_copy", {m, m}},
        {"ds_map_clear", {m}},
        {"ds_map_add", {m, 2, 9}},
    };
    // Every key is tried after each step, not just the one that changed, so a step that disturbs
    // another entry is noticed.
    const double keys[] = {-1, 0, 1, 2, 2.5, 3, 4, 5, 6, 7, 8, 63, 64, 65, 127, 128, 1000, 1e12, -0.0, nan};
    const SBuiltinFunction* find = Code_Function_Entry(builtinstest::IdOf("ds_map_find_value"));
    const SBuiltinFunction* exists = Code_Function_Entry(builtinstest::IdOf("ds_map_exists"));
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        CallArgs(step.name, step.args);
        for (double key : keys)
        {
            SCOPED_TRACE(key);
            const double a[] = {m, key};
            const Result value = CallArgs("ds_map_find_value", {m, key});
            double out = -12345;
            // Stricter than the test before: the form may decline only when the body's value is
            // not a real. For a real, including the one read for an absent key, it has to answer.
            if (find->number(&out, a))
            {
                ASSERT_EQ(value.kind, VALUE_REAL);
                // NaN is not equal to itself, so two NaNs are accepted as a match. Key 4 holds one
                // after its first replace.
                EXPECT_TRUE(out == value.real || (std::isnan(out) && std::isnan(value.real)));
                // -0.0 equals 0 in a comparison, so the sign is compared on its own. Without this,
                // a form that lost the sign stored at key 4 would pass.
                EXPECT_EQ(std::signbit(out), std::signbit(value.real));
            }
            else
                EXPECT_NE(value.kind, VALUE_REAL);
            out = -12345;
            // Whether a key exists is always a real 0 or 1, so this form has no reason to decline,
            // even where the value is a text.
            ASSERT_TRUE(exists->number(&out, a));
            EXPECT_EQ(out, R("ds_map_exists", {m, key}));
        }
    }
}
}  // namespace
