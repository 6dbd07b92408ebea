// A new run starts from the network layer a fresh program has: the debugger
// server and the sockets the last run left open are closed, the frame timing
// and the limits start over.
#include <gtest/gtest.h>

#include "core/State/State.h"
#include "net/Debug/Debug_NetworkInterface.h"
#include "net/Networking/Networking_Manager.h"
#include "net/Timing/Timing_Main.h"

namespace
{
TEST(NetRunState, ResetClosesWhatTheRunLeftOpen)
{
    Network_Init();
    Debug_StartServerOn(0);
    ASSERT_TRUE(Debug_ServerExists());
    const int32_t udpSlot = g_Debug.udpSlot;
    ASSERT_TRUE(Network_ValidSlot(udpSlot));
    g_Debug.paused = true;
    g_Debug.bindAddress[0] = 10;
    g_Network.connectLimitMs = 1;
    Timing_BeginFrame();
    Timing_Push("draw", 0xFF00FF00u);
    ASSERT_GT(g_Timing.used, 0);

    State_ResetLayer(EStateLayer::Net);

    EXPECT_FALSE(Debug_ServerExists());
    EXPECT_FALSE(Network_ValidSlot(udpSlot));
    EXPECT_EQ(g_Debug.udpSlot, -1);
    EXPECT_FALSE(g_Debug.paused);
    EXPECT_EQ(g_Debug.bindAddress[0], 127);
    EXPECT_EQ(g_Network.connectLimitMs, 5000);
    EXPECT_EQ(g_Timing.used, 0);
    EXPECT_FALSE(g_Timing.inFrame);
    EXPECT_EQ(g_Timing.depth, 0);
}
}  // namespace
