#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "platform/dialogs/Dialogs.h"

using namespace mathtest;

namespace
{
class DsFunctions : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        m_Old = Dialog_SetResponder(&m_Responder);
        DS_DestroyAllTables();
        DS_SetPrecision(1e-08);
    }
    void TearDown() override
    {
        DS_DestroyAllTables();
        DS_SetPrecision(1e-08);
        Dialog_SetResponder(m_Old);
        GroupTest::TearDown();
    }
    double R(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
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
    EXPECT_EQ(R("ds_map_create", {}), 0);
    EXPECT_EQ(R("ds_list_create", {}), 1);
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
    EXPECT_EQ(R("ds_list_find_index", {l, 0.1 + 0.2}), 0);
    R("ds_set_precision", {0});
    EXPECT_EQ(R("ds_list_find_index", {l, 0.3}), -1);
}

TEST_F(DsFunctions, ListsSortRealsBeforeTexts)
{
    double l = R("ds_list_create", {});
    R("ds_list_add", {l, 3});
    R("ds_list_add", {l, "b"});
    R("ds_list_add", {l, 1});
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
    EXPECT_EQ(R("ds_list_find_value", {l, 3}), 0);
}

TEST_F(DsFunctions, MapsAddOnceAndReplaceOrAdd)
{
    double m = R("ds_map_create", {});
    EXPECT_EQ(R("ds_map_add", {m, "k", 1}), 1);
    EXPECT_EQ(R("ds_map_add", {m, "k", 2}), 0);
    EXPECT_EQ(R("ds_map_find_value", {m, "k"}), 1);
    EXPECT_EQ(R("ds_map_replace", {m, "k", 3}), 1);
    EXPECT_EQ(R("ds_map_replace", {m, "new", 4}), 0);
    EXPECT_EQ(R("ds_map_size", {m}), 2);
    EXPECT_EQ(R("ds_map_exists", {m, "new"}), 1);
    R("ds_map_delete", {m, "new"});
    EXPECT_EQ(R("ds_map_exists", {m, "new"}), 0);
    EXPECT_EQ(CallArgs("ds_map_find_first", {m}).text, "k");
    EXPECT_EQ(R("ds_map_find_next", {m, "k"}), 0);
    EXPECT_EQ(R("ds_map_find_next", {m, "absent"}), 0);
}

TEST_F(DsFunctions, NestedHandlesAreCheckedMarkedAndDestroyedWithTheirOwner)
{
    double outer = R("ds_map_create", {});
    double inner = R("ds_map_create", {});
    double list = R("ds_list_create", {});
    R("ds_list_destroy", {list});
    EXPECT_EQ(R("ds_map_add_list", {outer, "l", list}), 0);
    EXPECT_TRUE(Reported("Invalid list index for value"));
    EXPECT_EQ(R("ds_map_add_list", {outer, "l", "0"}), 0);
    EXPECT_TRUE(Reported("Invalid list index for value"));
    EXPECT_EQ(R("ds_map_exists", {outer, "l"}), 0);
    EXPECT_EQ(R("ds_map_add_map", {outer, "m", outer + 7}), 0);
    EXPECT_TRUE(Reported("Invalid map index for value"));

    EXPECT_EQ(R("ds_map_replace_map", {outer, "m", inner}), 0);
    Result v = CallArgs("ds_map_find_value", {outer, "m"});
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.real, inner);
    R("ds_map_destroy", {outer});
    EXPECT_EQ(R("ds_exists", {inner, 1}), 0);
}

TEST_F(DsFunctions, MarkingAListEntryKeepsItsValue)
{
    double l = R("ds_list_create", {});
    double inner = R("ds_list_create", {});
    R("ds_list_add", {l, inner});
    EXPECT_EQ(R("ds_list_mark_as_list", {l, 0}), inner);
    EXPECT_EQ(R("ds_list_mark_as_map", {l, 5}), 0);
    R("ds_list_clear", {l});
    EXPECT_EQ(R("ds_exists", {inner, 2}), 0);
}

TEST_F(DsFunctions, QueuesAndStacksKeepTheirOrder)
{
    double q = R("ds_queue_create", {});
    EXPECT_EQ(R("ds_queue_dequeue", {q}), 0);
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
        for (int i = 0; i < 16; ++i)
            R(g.add, {old, g.value, i});
        R(g.destroy, {old});
        double q = R("ds_queue_create", {});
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
    EXPECT_EQ(CallArgs("ds_priority_find_min", {p}).text, "low1");
    EXPECT_EQ(CallArgs("ds_priority_delete_max", {p}).text, "high");
    R("ds_priority_change_priority", {p, "low2", 0});
    EXPECT_EQ(R("ds_priority_find_priority", {p, "low2"}), 0);
    EXPECT_EQ(CallArgs("ds_priority_delete_min", {p}).text, "low2");
    EXPECT_EQ(R("ds_priority_size", {p}), 1);
}
}  // namespace
