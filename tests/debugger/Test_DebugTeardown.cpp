// The debugger's state at process exit: whatever order the globals go in,
// the array table and a client still attached end cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DebugTestSupport.h"
#include "core/Value/SValue.h"
#include "debugger/Debug/Debug_NetworkInterface.h"

using namespace nettest;

namespace
{
void HoldAnArray()
{
    SValue array = SValue_MakeReal(0);
    SValue element = SValue_MakeReal(3);
    SValue_SetArrayElement(&array, &element, 2);
    g_Debug.arrays.Add(array.array);
    SValue_Free(&array);
}

[[noreturn]] void ExitAttached(bool stop)
{
    debugtest::CDebugClient client;
    client.Start();
    Peer peer;
    if (!client.Attach(peer))
        std::_Exit(3);
    HoldAnArray();
    if (stop)
        client.Stop();
    std::exit(0);
}

TEST(DebugTeardown, ExitWithAClientAndArraysHeld)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitAttached(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitAttached(true), ::testing::ExitedWithCode(0), "");
}
}  // namespace
