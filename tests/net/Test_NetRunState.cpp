// A new run starts from the network layer a fresh program has: the limits
// start over.
#include <gtest/gtest.h>

#include "core/State/State.h"
#include "net/Networking/Networking_Manager.h"

namespace
{
TEST(NetRunState, ResetGivesBackANewRunsLimits)
{
    Network_Init();
    g_Network.connectLimitMs = 1;

    State_ResetLayer(EStateLayer::Net);

    EXPECT_EQ(g_Network.connectLimitMs, 5000);
}
}  // namespace
