/*
 * Pins the generator to fixed outputs for seed 0 and checks the bounds of its integer and real
 * draws, reseeding wherever a known start matters.
 */
#include <gtest/gtest.h>

#include "core/Random/Random.h"

TEST(Random, SeedFillsTheStateAndTheSequenceIsWell512a)
{
    EXPECT_EQ(Random_Seed(0), 0u);
    EXPECT_EQ(Random_GetSeed(), 0u);
    const uint32_t expected[] = {0x27c5f82d, 0x15b1730f, 0xb48c6b74, 0x6de81c14,
                                 0xa6e448cd, 0x23381ba2, 0xfd25a10e, 0x6938bb3d};
    for (uint32_t e : expected)
        EXPECT_EQ(Random_Next(), e);

    // Reseeding starts the same sequence again.
    Random_Seed(0);
    EXPECT_EQ(Random_Next(), expected[0]);
}

TEST(Random, IntAndRealRanges)
{
    Random_Seed(12345);
    EXPECT_EQ(Random_Int(0), 0);
    for (int i = 0; i < 1000; ++i)
    {
        // The sign of the argument is dropped: -7 gives 0 to 6, as the two checks below require.
        int32_t n = Random_Int(-7);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 7);
        double r = Random_Real(1.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
    int32_t big = Random_Int(INT32_MIN);  // |n| = 2^31 as an unsigned number
    EXPECT_GE(big, 0);

    // Random_Real(1) is exactly the output over 2^32.
    Random_Seed(0);
    // The numerator is the first output listed for seed 0 above, so a real draw uses up one
    // output.
    EXPECT_EQ(Random_Real(1.0), 0x27c5f82d / 4294967296.0);
}
