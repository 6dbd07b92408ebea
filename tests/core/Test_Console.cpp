/*
 * Checks that the debug and output consoles append to log files chosen separately, and that an
 * in-memory console keeps all the text it is given. The first argument of Console_SetLogFile picks
 * the console: true for debug, false for output. The log tests write through the two global
 * console pointers and then read the files back from a temporary folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Console/Console.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace
{
class ConsoleLogFiles : public ::testing::Test
{
protected:
    // The log paths are global and would carry over into later tests. They are unset here while
    // dir still exists, because members are destroyed after TearDown.
    void TearDown() override
    {
        Console_SetLogFile(true, nullptr);
        Console_SetLogFile(false, nullptr);
    }
    TempDir dir;
};

TEST_F(ConsoleLogFiles, EachConsoleAppendsOnlyToItsOwnFile)
{
    std::string debugLog = dir / "d.log", outputLog = dir / "o.log";
    Console_SetLogFile(true, debugLog.c_str());
    Console_SetLogFile(false, outputLog.c_str());
    DebugConsole->Output("Create Window\n");
    OutputConsole->Output("ERROR in %s\n", "action");
    DebugConsole->Output("Init Graphics\n");
    EXPECT_EQ(ReadFile(debugLog), "Create Window\nInit Graphics\n");
    EXPECT_EQ(ReadFile(outputLog), "ERROR in action\n");
}

TEST_F(ConsoleLogFiles, LinesAccumulateAndPercentSignsSurvive)
{
    std::string log = dir / "d.log";
    testsupport::WriteFile(log, "earlier run\n");
    Console_SetLogFile(true, log.c_str());
    // The percent sign comes in as an argument, so "%d" must reach the file as it stands. The null
    // format after it must add nothing.
    DebugConsole->Output("%s\n", "100%d done");
    DebugConsole->Output(nullptr);
    EXPECT_EQ(ReadFile(log), "earlier run\n100%d done\n");
}

TEST_F(ConsoleLogFiles, LongLinesAreCutInTheFile)
{
    std::string log = dir / "d.log";
    Console_SetLogFile(true, log.c_str());
    std::string longText(5000, 'x');
    DebugConsole->Output("%s", longText.c_str());
    EXPECT_EQ(ReadFile(log).size(), 4095u);
}

TEST_F(ConsoleLogFiles, UnwritableFileLosesTheLineQuietly)
{
    Console_SetLogFile(true, (dir / "missing/sub/d.log").c_str());
    DebugConsole->Output("lost\n");
    SUCCEED();
}

TEST(ErrStreamConsole, GrowsAndKeepsEverything)
{
    TErrStreamConsole c;
    EXPECT_STREQ(c.Text(), "");
    std::string piece(1000, 'a');
    for (int i = 0; i < 200; ++i)
        c.Output("%s", piece.c_str());
    EXPECT_EQ(std::string(c.Text()).size(), 200000u);
    // The text takes 200 * 1000 = 200000 characters, and the terminator needs one more.
    EXPECT_GT(c.Capacity(), 200000);
    c.Output("%d%%", 5);
    EXPECT_EQ(std::string(c.Text()).substr(200000), "5%");
}
}  // namespace
