/*
 * Checks how bounds-checked reads and writes on a byte buffer report failure: a failed read gives
 * zero or null, and the first error text stays until it is cleared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/GameData/GameData_View.h"

namespace
{
TEST(GameDataView, ReadsAreCheckedAndTheFirstErrorStays)
{
    std::vector<uint8_t> b = {1, 2, 3, 4, 'h', 'i', 0, 9, 0xFF, 0xFF};
    CGameDataView v(b.data(), b.size());
    EXPECT_EQ(v.U32(0), 0x04030201u);
    EXPECT_EQ(v.I16(8), -1);
    EXPECT_STREQ(v.Text(4), "hi");
    EXPECT_EQ(v.Text(0), nullptr);
    EXPECT_FALSE(v.Failed());
    {
        CGameDataContext c(v, "sprite 3");
        EXPECT_EQ(v.U32(7, "width"), 0u);
    }
    EXPECT_TRUE(v.Failed());
    EXPECT_EQ(v.Error(), "sprite 3: width at offset 7 (4 bytes) lies outside the data (10 bytes)");
    v.U64(1u << 31);
    EXPECT_EQ(v.Error().rfind("sprite 3: width", 0), 0u) << "the first error stays";
    v.ClearError();
    EXPECT_EQ(v.Text(7), nullptr);
    EXPECT_NE(v.Error().find("no terminating zero"), std::string::npos);
    v.ClearError();
    // The largest 64-bit offset plus 2 wraps round to 1, so a check that merely added the two
    // would accept this range.
    EXPECT_EQ(v.Bytes(~0ull, 2), nullptr);
    EXPECT_TRUE(v.Failed());
    EXPECT_FALSE(v.SetU32(8, 1));
    EXPECT_EQ(b[8], 0xFF) << "a failed write changes nothing";
}
}  // namespace
