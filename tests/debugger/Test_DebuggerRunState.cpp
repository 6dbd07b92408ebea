// A new run starts from the debugger a fresh program has: the server and the
// socket the last run left open are closed, the pause and the bind address
// start over (the pause is the run state's).
#include <gtest/gtest.h>

#include "core/State/State.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "net/Networking/Networking_Manager.h"

namespace
{
TEST(DebuggerRunState, ResetClosesWhatTheRunLeftOpen)
{
    Network_Init();
    Debug_StartServerOn(0);
    ASSERT_TRUE(Debug_ServerExists());
    const int32_t udpSlot = g_Debug.udpSlot;
    ASSERT_TRUE(Network_ValidSlot(udpSlot));
    g_Debug.bindAddress[0] = 10;

    State_ResetLayer(EStateLayer::Debugger);

    EXPECT_FALSE(Debug_ServerExists());
    EXPECT_FALSE(Network_ValidSlot(udpSlot));
    EXPECT_EQ(g_Debug.udpSlot, -1);
    EXPECT_EQ(g_Debug.bindAddress[0], 127);
}
}  // namespace
