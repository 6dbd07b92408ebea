// Program priority, window title and the text clipboard. The clipboard runs
// on an X display (Xvfb) against another client, xclip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MathTestSupport.h"
#include "TestSupport.h"
#include "platform/sdl/SDLWindow.h"

namespace
{
using mathtest::CallArgs;

class SystemFunctions : public mathtest::GroupTest
{
};

// Each level runs in a child, since a thread cannot take its priority back.
TEST_F(SystemFunctions, PriorityLevelsNeverRiseAboveNormal)
{
    errno = 0;
    const int start = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    struct
    {
        double level;
        int nice;
    } cases[] = {{-3, 19}, {-2, 10}, {-1, 5}, {0, 0}, {1, 0}, {2.5, 0}, {3, 0}, {7, 0}, {-3.5, 0}, {-2.5, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            CallArgs("set_program_priority", {c.level});
            errno = 0;
            int after = getpriority(PRIO_PROCESS, 0);
            _exit(errno ? 99 : after + 20);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const int after = WEXITSTATUS(status) - 20;
        // Without the right to lower its nice value the thread keeps the one it had.
        EXPECT_TRUE(after == c.nice || (c.nice < start && after == start)) << after;
    }
}

// Runs as the game side of ClipboardOnX inside xvfb-run.
TEST_F(SystemFunctions, ClipboardOnXGameSide)
{
    if (!std::getenv("TQ_CLIPBOARD_SIDE"))
        GTEST_SKIP() << "runs inside SystemFunctions.ClipboardTextPassesToAndFromAnotherClient";
    ASSERT_TRUE(PlatformVideo_Init(nullptr));
    EXPECT_EQ(CallArgs("clipboard_has_text", {}).real, 0);

    CallArgs("clipboard_set_text", {"zażółć"});
    EXPECT_EQ(CallArgs("clipboard_has_text", {}).real, 1);
    // The other client asks while this one answers from its event pump.
    FILE* xclip = popen("timeout 60 xclip -o -selection clipboard 2>&1", "r");
    ASSERT_NE(xclip, nullptr);
    const int fd = fileno(xclip);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Bounds only: each loop ends as soon as the text has passed.
    using Clock = std::chrono::steady_clock;
    std::string seen;
    for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;)
    {
        PlatformEvents_Pump();
        char buffer[256];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;  // xclip is done
        if (got > 0)
            seen.append(buffer, static_cast<size_t>(got));
        else
            usleep(2000);
    }
    pclose(xclip);
    EXPECT_EQ(seen, "zażółć");

    ASSERT_EQ(std::system("printf 'from xclip ąę' | xclip -i -selection clipboard"), 0);
    // xclip serves the text from a child of its own, which may take the
    // selection a moment after the command returns.
    std::string got;
    for (const auto end = Clock::now() + std::chrono::seconds(60); got != "from xclip ąę" && Clock::now() < end;)
    {
        PlatformEvents_Pump();
        got = CallArgs("clipboard_get_text", {}).text;
        if (got != "from xclip ąę")
            usleep(10000);
    }
    EXPECT_EQ(got, "from xclip ąę");

    CallArgs("clipboard_set_text", {""});
    EXPECT_EQ(CallArgs("clipboard_has_text", {}).real, 1) << "an empty text is still text";
    EXPECT_EQ(CallArgs("clipboard_get_text", {}).text, "");
    PlatformVideo_Quit();
}

TEST_F(SystemFunctions, ClipboardTextPassesToAndFromAnotherClient)
{
    if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/xclip", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run and xclip are needed (tools/install-deps installs them)";
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    testsupport::RunResult run = testsupport::RunProgram(
        {"/usr/bin/xvfb-run", "-a", self, "--gtest_filter=SystemFunctions.ClipboardOnXGameSide"}, "",
        {"TQ_CLIPBOARD_SIDE=1", "SDL_VIDEODRIVER=x11", "LSAN_OPTIONS=suppressions=" TQ_LSAN_SUPPRESSIONS}, 300);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}
}  // namespace
