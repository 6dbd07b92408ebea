// Without a sound device the game runs on silent: the console says once
// that sound is off, and nothing more about sound while the game runs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProgram.h"
#include "TestSupport.h"

using namespace testsupport;

namespace
{
int CountLines(const std::string& text, const std::string& what)
{
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(what) != std::string::npos;
    return n;
}

TEST(NoSoundDevice, OhmlingSaysOnceThatSoundIsOffAndStaysQuiet)
{
    TempDir dir;
    // An OpenAL whose only driver does not exist opens no device.
    CChild child({BuiltProgram("ohmling")}, dir,
                 {"ALSOFT_DRIVERS=no-such-driver", "XDG_DATA_HOME=" + dir / "data",
                  "XDG_CONFIG_HOME=" + dir / "config", "HOME=" + dir.Path(), "DISPLAY=", "SDL_VIDEODRIVER=offscreen"});
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.WaitUntil([&] { return child.Output().find("Entering main loop.") != std::string::npos; }, 60))
        << child.Output();
    // About sixty frames of the editor.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(child.SignalAndWait(SIGTERM, 10)) << child.Output();
    EXPECT_EQ(child.ExitStatus(), 0) << child.Output();
    const std::string out = child.Output();
    EXPECT_EQ(CountLines(out, "Sound is off"), 1) << out;
    for (const char* noise : {"OpenAL error", "AL Error", "ALUT Error", "ALUT error", "AL error"})
        EXPECT_EQ(CountLines(out, noise), 0) << noise << "\n" << out;
}
}  // namespace
