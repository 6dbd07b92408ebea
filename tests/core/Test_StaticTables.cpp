#include <gtest/gtest.h>

#include <cstring>

#include "core/Console/Console.h"
#include "core/Static/StaticTables.h"

namespace
{
TEST(StaticTables, BuiltBeforeMainWithConsoles)
{
    EXPECT_TRUE(StaticTables_Built());
    int count = 0;
    const SStaticTableStep* steps = StaticTables_Steps(&count);
    ASSERT_EQ(count, 30);
    // The consoles come after the render-state cache and before the audio tables.
    EXPECT_STREQ(steps[6].name, "render-state cache");
    EXPECT_STREQ(steps[8].name, "output console");
    EXPECT_STREQ(steps[24].name, "random generator");
}

TEST(StaticTablesDeathTest, ReleaseSilencesTheConsoles)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StaticTables_Release();
            DebugConsole->Output("after teardown\n");  // must print nothing and not crash
            std::fprintf(stderr, "released\n");
            std::exit(StaticTables_Built() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "released");
}
}  // namespace
