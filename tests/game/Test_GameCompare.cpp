// The game's compiled comparisons use the engine's epsilon, the one that
// math_set_epsilon sets for the VM and the tree interpreter too.
#include <gtest/gtest.h>

#include "core/Operator/MathEpsilon.h"
#include "game/Code/Game_Code.h"

namespace
{
using namespace ohmling;

class GameCompare : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = Math_Epsilon; }
    void TearDown() override { Math_Epsilon = m_Saved; }
    double m_Saved = 0;
};

TEST_F(GameCompare, RealsCompareWithinTheEngineEpsilon)
{
    struct
    {
        double epsilon, a, b;
        bool eq, lt, gt;
    } cases[] = {
        {0.00001, 1, 1.000001, true, false, false},
        {0.5, 1, 1.3, true, false, false},
        {0.5, 1, 1.6, false, true, false},
        {0.5, 1.6, 1, false, false, true},
        {0, 0.1 + 0.2, 0.3, false, false, true},
        {0, 1, 1, false, false, false},  // nothing lies strictly within 0 of a difference
    };
    for (const auto& c : cases)
    {
        Math_Epsilon = c.epsilon;
        EXPECT_EQ(Eq(c.a, c.b), c.eq) << c.epsilon << ": " << c.a << " " << c.b;
        EXPECT_EQ(Lt(c.a, c.b), c.lt) << c.epsilon << ": " << c.a << " " << c.b;
        EXPECT_EQ(Gt(c.a, c.b), c.gt) << c.epsilon << ": " << c.a << " " << c.b;
    }
}
}  // namespace
