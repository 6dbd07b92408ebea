// The window-flags block is one block for every running copy of a program:
// a second copy of this test program sees what the first wrote, and writes
// what the first then reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "platform/sdl/SDLShared.h"

using namespace testsupport;

namespace
{
// Bytes 6 and 7 are unused by the engine, so concurrent tests keep theirs.
constexpr int kAsk = 6, kAnswer = 7;

TEST(SharedSection, SecondCopySide)
{
    const char* expect = std::getenv("TQ_SHARED_EXPECT");
    if (!expect)
        GTEST_SKIP() << "runs as the second copy of SharedSection.ACopyOfTheProgramSeesTheSameBlock";
    uint8_t* block = PlatformShared_Block();
    ASSERT_TRUE(PlatformShared_IsShared());
    EXPECT_EQ(block[kAsk], std::atoi(expect));
    block[kAnswer] = static_cast<uint8_t>(block[kAsk] + 1);
}

TEST(SharedSection, ACopyOfTheProgramSeesTheSameBlock)
{
    uint8_t* block = PlatformShared_Block();
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(PlatformShared_IsShared()) << "shared memory is not available here";
    EXPECT_EQ(PlatformShared_Block(), block) << "mapped once per process";
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    for (uint8_t value : {41, 200})
    {
        block[kAsk] = value;
        block[kAnswer] = 0;
        RunResult run = RunProgram({self, "--gtest_filter=SharedSection.SecondCopySide"}, "",
                                   {"TQ_SHARED_EXPECT=" + std::to_string(value)});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(block[kAnswer], static_cast<uint8_t>(value + 1)) << run.output;
    }
}
}  // namespace
