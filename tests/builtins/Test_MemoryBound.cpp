// Sizes a script passes are checked against the one memory bound before
// anything is allocated: a huge request gets the built-in's own error and
// leaves memory as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Bound.h"
#include "platform/dialogs/Dialogs.h"

using namespace mathtest;

namespace
{
// Sizes go in both ways here: straight into Memory_RequestFits, and through built-ins called by
// name with CallArgs. Each refusal is judged by two readings, the text in LastError and the change
// in MemoryManager::BytesInUse around the call. The error is reset before each refused call, since
// the text outlives the call that set it. The fixture swaps in a scripted dialog responder for the
// length of a test and then puts the earlier one back.
class MemoryBound : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        m_Old = Dialog_SetResponder(&m_Responder);
    }
    void TearDown() override
    {
        // The tests delete their buffers but leave their grids, which go here.
        DS_DestroyAllTables();
        // m_Responder dies with the fixture, so the earlier responder has to be back first or the
        // installed pointer would dangle.
        Dialog_SetResponder(m_Old);
        GroupTest::TearDown();
    }
    CScriptedResponder m_Responder;
    IDialogResponder* m_Old = nullptr;
};

TEST(MemoryBoundHelper, CountsThatFitAndThatDoNot)
{
    EXPECT_TRUE(Memory_RequestFits(0, 16));
    EXPECT_TRUE(Memory_RequestFits(1024, 1024));
    // The bound is inclusive: exactly the limit fits and one more does not.
    EXPECT_TRUE(Memory_RequestFits(MEMORY_REQUEST_LIMIT, 1));
    EXPECT_FALSE(Memory_RequestFits(MEMORY_REQUEST_LIMIT + 1, 1));
    // The product is 1e10 as a double, a count that would have wrapped in 32 bits.
    EXPECT_FALSE(Memory_RequestFits(1e5 * 1e5, 16));
    EXPECT_FALSE(Memory_RequestFits(-1, 1));
    // Every ordered comparison with NaN is false, so a test written only as "larger than the
    // limit" would let it through.
    EXPECT_FALSE(Memory_RequestFits(0.0 / 0.0, 1));
    EXPECT_FALSE(Memory_RequestFits(1.0 / 0.0, 1));
}

TEST_F(MemoryBound, HugeSizesAreRefusedWithTheBuiltInsOwnError)
{
    const double grid = CallArgs("ds_grid_create", {4, 4}).real;
    const double buffer = CallArgs("buffer_create", {16, 1, 1}).real;
    ASSERT_GE(grid, 0);
    ASSERT_GE(buffer, 0);
    struct
    {
        const char* name;
        std::vector<Arg> args;
        const char* error;
        double result;  // NaN: not checked
    } cases[] = {
        {"ds_grid_create", {1e5, 1e5}, "ds_grid_create: grid too large", -1},
        {"ds_grid_create", {2147483647, 2}, "ds_grid_create: grid too large", -1},
        {"ds_grid_resize", {grid, 1e5, 1e5}, "ds_grid_resize: grid too large", 0.0 / 0.0},
        {"buffer_create", {1e12, 1, 1}, "buffer_create: Illegal size", -1},
        {"buffer_create", {MEMORY_REQUEST_LIMIT * 2, 1, 1}, "buffer_create: Illegal size", -1},
        {"buffer_resize", {buffer, 2147483647}, "buffer_resize: Illegal size", 0.0 / 0.0},
        {"surface_create", {1e5, 1e5}, "Invalid surface dimensions", -1},
        {"background_create_color", {1e5, 1e5, 0}, "background_create_color: image too large", -1},
        {"background_create_gradient", {1e5, 1e5, 0, 0, 0}, "background_create_gradient: image too large", -1},
    };
    for (auto& c : cases)
    {
        // Neighbouring rows expect the same text, so without the reset a row could pass on the
        // error of the row before.
        Code_Error_Reset();
        const int64_t before = MemoryManager::BytesInUse();
        Result r = CallArgs(c.name, c.args);
        EXPECT_NE(LastError().find(c.error), std::string::npos) << c.name << ": " << LastError();
        // NaN differs from itself, so this skips the two resize rows.
        if (c.result == c.result)
            EXPECT_EQ(r.real, c.result) << c.name;
        // Up to 1 MiB of growth is tolerated, far below what 1e5 x 1e5 = 1e10 cells would take.
        EXPECT_LT(MemoryManager::BytesInUse() - before, 1 << 20) << c.name;
    }
    EXPECT_EQ(CallArgs("ds_grid_width", {grid}).real, 4) << "a refused resize keeps the grid";
    // string_repeat refuses in its own way: the empty text.
    Code_Error_Reset();
    // Two characters repeated MEMORY_REQUEST_LIMIT / 2 times already make the whole limit, before
    // any terminator.
    EXPECT_EQ(CallArgs("string_repeat", {"ab", MEMORY_REQUEST_LIMIT / 2}).text, "");
    EXPECT_EQ(CallArgs("string_repeat", {"ab", 1e9}).text, "");
    EXPECT_EQ(LastError(), "");
    CallArgs("buffer_delete", {buffer});
}

// With the heap filled near the engine's total, each kind of request that
// would pass it is refused with its own error and allocates nothing; once
// the filler goes, the same requests are made.
TEST_F(MemoryBound, RequestsPastTheTotalAreRefusedUntilMemoryIsFreed)
{
    const double growing = CallArgs("buffer_create", {8 << 20, 1, 1}).real;  // buffer_grow
    const double grid = CallArgs("ds_grid_create", {4, 4}).real;
    ASSERT_GE(growing, 0);
    ASSERT_GE(grid, 0);
    // Two fillers, each within the per-request bound, leave 4 MB free.
    const double fill = MEMORY_TOTAL_LIMIT - static_cast<double>(MemoryManager::BytesInUse()) - 4.0 * 1024 * 1024;
    std::vector<double> fillers;
    for (double part : {fill / 2, fill / 2})
    {
        fillers.push_back(CallArgs("buffer_create", {part, 0, 1}).real);
        ASSERT_GE(fillers.back(), 0);
    }
    // Each row has to need more than the 4 MB left free: 16 << 20 is 16 MiB, and 2048 x 2048 is
    // 4,194,304 pixels, past it at more than one byte each.
    struct
    {
        const char* name;
        std::vector<Arg> args;
        const char* error;
    } cases[] = {
        {"ds_grid_create", {1000, 1000}, "ds_grid_create: grid too large"},
        {"ds_grid_resize", {grid, 1000, 1000}, "ds_grid_resize: grid too large"},
        {"buffer_create", {16 << 20, 0, 1}, "buffer_create: Illegal size"},
        {"buffer_resize", {growing, 16 << 20}, "buffer_resize: Illegal size"},
        {"background_create_color", {2048, 2048, 0}, "background_create_color: image too large"},
        {"surface_create", {2048, 2048}, "Invalid surface dimensions"},
    };
    for (auto& c : cases)
    {
        Code_Error_Reset();
        const int64_t before = MemoryManager::BytesInUse();
        CallArgs(c.name, c.args);
        EXPECT_NE(LastError().find(c.error), std::string::npos) << c.name << ": " << LastError();
        EXPECT_LT(MemoryManager::BytesInUse() - before, 1 << 20) << c.name;
    }
    // A growing buffer stops growing at the total: its last byte is
    // written, the write past it fails.
    CallArgs("buffer_seek", {growing, 0, 8 << 20});
    // A result of 0 means the value was written, so this line and the next mark both sides of the
    // edge.
    EXPECT_EQ(CallArgs("buffer_write", {growing, 1, 7}).real, 0);
    EXPECT_NE(CallArgs("buffer_write", {growing, 1, 7}).real, 0);
    EXPECT_EQ(CallArgs("buffer_get_size", {growing}).real, 8 << 20);

    // Only the fillers go; the growing buffer keeps its contents and position for the retry below.
    for (double f : fillers)
        CallArgs("buffer_delete", {f});
    Code_Error_Reset();
    EXPECT_GE(CallArgs("ds_grid_create", {1000, 1000}).real, 0);
    const double made = CallArgs("buffer_create", {16 << 20, 0, 1}).real;
    EXPECT_GE(made, 0);
    // With no seek in between, this is the write that failed above, tried again; it now succeeds
    // by enlarging the buffer.
    EXPECT_EQ(CallArgs("buffer_write", {growing, 1, 7}).real, 0);
    EXPECT_GT(CallArgs("buffer_get_size", {growing}).real, 8 << 20);
    EXPECT_EQ(LastError(), "");
    for (double b : {made, growing})
        CallArgs("buffer_delete", {b});
}
}  // namespace
