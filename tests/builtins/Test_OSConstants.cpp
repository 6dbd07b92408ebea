// The platform and service constants appended after the engine's own.
#include <gtest/gtest.h>

#include <string>

#include "builtins/Builtins.h"
#include "core/Value/SValue.h"
#include "script/Constant/Code_Constant.h"

// Appends the platform and service constants to the table and checks how many arrive, the first
// and last names, and that a sample of names resolves to the right numbers.
TEST(OSConstants, AppendedInOrderWithTheirValues)
{
    // The table may already hold entries, so positions are counted from here: 73 new constants sit
    // at before to before + 72.
    const int32_t before = Code_Constant_Count();
    Code_Constant_AddOS();
    ASSERT_EQ(Code_Constant_Count() - before, 73);
    EXPECT_STREQ(Code_Constant_Name(before), "os_unknown");
    EXPECT_STREQ(Code_Constant_Name(before + 72), "ds_type_queue");

    struct Case
    {
        const char* name;
        double value;
    };
    const Case cases[] = {
        {"os_unknown", -1},           {"os_win32", 0},          {"os_win8native", 9},
        {"os_llvm_win32", 65536},     {"os_llvm_winphone", 65543}, {"device_ios_iphone5", 4},
        {"device_emulator", 256},     {"device_tablet", 2},     {"browser_ie_mobile", 10},
        {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002},
        {"achievement_challenge_launched", 1011}, {"achievement_type_achievement_score", 1},
        {"asset_timeline", 8},        {"asset_room", 3},        {"ds_type_map", 1},
    };
    for (const Case& c : cases)
    {
        SValue v;
        // Stops at a name that does not resolve, since v would then hold nothing to compare.
        ASSERT_TRUE(Code_Constant_Resolve(c.name, &v)) << c.name;
        EXPECT_EQ(v.real, c.value) << c.name;
        SValue_Free(&v);
    }
}
