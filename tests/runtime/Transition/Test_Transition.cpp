// The transition bookkeeping: kinds outside the range store nothing, the
// table grows in steps of 1000, and the step count never drops below 1.
#include <gtest/gtest.h>

#include "runtime/Transition/Transition.h"

namespace
{
// Sets transitions and step counts through the global functions and reads them back, with
// Transition_Free after each test because the table is shared by the whole process.
class TransitionTest : public ::testing::Test
{
protected:
    void TearDown() override { Transition_Free(); }
};

TEST_F(TransitionTest, TheTableGrowsToTheKindPlusAThousand)
{
    // Both kinds are refused, so not even the table is allocated.
    Transition_Set(0, "scr", 100000);
    Transition_Set(1000000, "scr", 100000);
    EXPECT_EQ(Transition_TableSize(), 0);
    Transition_Set(5, "scr_wipe", 100003);
    EXPECT_EQ(Transition_TableSize(), 1005);
    Transition_Set(7, nullptr, 100004);
    // Kind 5 made the table 5 + 1000 entries long; kind 7 already fits, so the size stays.
    EXPECT_EQ(Transition_TableSize(), 1005);
    EXPECT_EQ(Transition_FunctionOf(5), 100003);
    EXPECT_STREQ(Transition_NameOf(5), "scr_wipe");
    EXPECT_EQ(Transition_NameOf(7), nullptr);
    // A slot inside the table that was never set reads as -1.
    EXPECT_EQ(Transition_FunctionOf(6), -1);
}

TEST_F(TransitionTest, AnUnknownScriptDefinesNothing)
{
    EXPECT_FALSE(Transition_Define(5, "no_such_script_here"));
    EXPECT_FALSE(Transition_Define(5, nullptr));
    EXPECT_EQ(Transition_TableSize(), 0);
}

TEST_F(TransitionTest, OnlyTheBuiltInKindsExist)
{
    struct
    {
        int32_t kind;
        bool exists;
    } cases[] = {{0, false}, {1, true}, {21, true}, {22, false}, {-1, false}};
    // The built-in kinds run from 1 to 21, and the cases probe both sides of each end.
    for (auto& c : cases)
        EXPECT_EQ(TransFunctionExists(c.kind), c.exists) << c.kind;
}

TEST_F(TransitionTest, StepsNeverDropBelowOne)
{
    EXPECT_EQ(Transition_GetSteps(), 80);
    struct
    {
        int32_t set, read;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {40, 40}};
    // Zero and negative counts are raised to 1; others are kept.
    for (auto& c : cases)
    {
        Transition_SetSteps(c.set);
        EXPECT_EQ(Transition_GetSteps(), c.read) << c.set;
    }
}
}  // namespace
