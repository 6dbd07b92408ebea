/*
 * Checks how a command line is split into tokens, how its options set the runner's state, and how
 * an argument array is joined into one line. Results arrive in globals: a token call overwrites
 * g_CommandToken, and parsing writes g_Runner, g_pGamePath and g_ShowErrorDialog. The parsing
 * tests therefore reset that state before and after. The joining test closes the circle by
 * splitting the built line again and expecting the same arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "runtime/Runner/Runner_Main.h"

namespace
{
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    const char* pos = line.c_str();
    for (;;)
    {
        pos = GetNextCommandLineToken(pos, line.c_str());
        // An empty token alone does not mean the end, since "" in quotes is a real, empty
        // argument. Only with no text left does the loop stop.
        if (g_CommandToken[0] == '\0' && (pos == nullptr || *pos == '\0'))
            break;
        // Copied at once, because the next call reuses the buffer.
        out.emplace_back(g_CommandToken);
    }
    return out;
}

TEST(CommandLineTokens, Table)
{
    // Quotes group text and are dropped, even in the middle of a token: a"b c"d becomes the single
    // token ab cd.
    struct Case
    {
        std::string line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"run -game a.win", {"run", "-game", "a.win"}},
        {"  run\t-debug  ", {"run", "-debug"}},
        {"run \"C:\\My Games\\g.win\"", {"run", "C:\\My Games\\g.win"}},
        {"run a\"b c\"d", {"run", "ab cd"}},
        {"run \xc5\xbc" "a", {"run", "a"}},  // bytes of 0x80 and above separate
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(CommandLineTokens, LongTokenIsCut)
{
    // Longer than the buffer, which also has to hold the terminating zero, hence one character
    // less than its size.
    std::string line(5000, 'x');
    GetNextCommandLineToken(line.c_str(), line.c_str());
    EXPECT_EQ(std::string(g_CommandToken).size(), COMMAND_TOKEN_SIZE - 1);
}

class ParseCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { Runner_ResetCommandLineState(); }
    void TearDown() override { Runner_ResetCommandLineState(); }
};

TEST_F(ParseCommandLineTest, Table)
{
    // Order matters: -debug counts only while no game path is set, and the first path wins. An
    // empty path counts as set, which is why null and "" are different results.
    struct Case
    {
        const char* name;
        const char* presetGame;  // data.win found beside the program
        const char* line;
        const char* game;        // expected game path, null for none
        bool debug;
    } cases[] = {
        {"plain game", nullptr, "prog -game a.win", "a.win", false},
        {"first -game wins", nullptr, "prog -game a.win -game b.win", "a.win", false},
        {"-debug before game", nullptr, "prog -debug -game x.win", "x.win", true},
        {"-debug after game path", nullptr, "prog -game x.win -debug", "x.win", false},
        {"data.win disables -debug and -game", "/p/data.win", "prog -debug -game x.win", "/p/data.win", false},
        {"-game last takes empty text", nullptr, "prog -game", "", false},
        {"empty game counts as set", nullptr, "prog -game \"\" -debug -game y.win", "", false},
        {"quoted path", nullptr, "prog -game \"/home/a b/g.win\"", "/home/a b/g.win", false},
        {"options are case-sensitive", nullptr, "prog -GAME a.win -Debug", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // SetUp runs once for the whole table, so each row needs its own reset. The preset path
        // must follow it and precede parsing.
        Runner_ResetCommandLineState();
        if (c.presetGame)
            g_pGamePath = MEM_STRDUP(c.presetGame);
        ParseCommandLine(c.line);
        if (c.game == nullptr)
            EXPECT_EQ(g_pGamePath, nullptr) << c.name;
        else
            EXPECT_STREQ(g_pGamePath, c.game) << c.name;
        EXPECT_EQ(g_Runner.debugMode, c.debug) << c.name;
        EXPECT_EQ(g_Runner.debugOverlayFlags, c.debug ? 2u : 0u) << c.name;
    }
}

TEST_F(ParseCommandLineTest, FlagsAndArguments)
{
    // Not all flags end up true: the error dialog and execution through the VM are switched off.
    // The unknown option at the end must not disturb the rest.
    ParseCommandLine("prog -trace -ext -noerrors -oldexec -noaudio -inawindow -steam -software -intel -vanillaGFX "
                     "-record in.rec -output o.log -debugoutput d.log -unknown");
    EXPECT_TRUE(g_Runner.trace);
    EXPECT_TRUE(g_Runner.extensionCallsDisabled);
    EXPECT_FALSE(g_ShowErrorDialog);
    EXPECT_FALSE(g_Runner.executeThroughVM);
    EXPECT_TRUE(g_Runner.noAudio);
    EXPECT_TRUE(g_Runner.inAWindow);
    EXPECT_TRUE(g_Runner.steam);
    EXPECT_TRUE(g_Runner.softwareVertexProcessing);
    EXPECT_TRUE(g_Runner.intelManualClears);
    EXPECT_TRUE(g_Runner.intelVertexBufferWorkaround);
    EXPECT_TRUE(g_Runner.skipAdapterDetection);
    EXPECT_TRUE(g_Runner.recordInput);
    EXPECT_STREQ(g_Runner.inputFileName, "in.rec");
    EXPECT_STREQ(g_Runner.outputLogName, "o.log");
    EXPECT_STREQ(g_Runner.debugLogName, "d.log");
}

TEST_F(ParseCommandLineTest, OptionArgumentIsTakenWhateverItIs)
{
    // The token after -output is taken as the file name without a look at its dash, so -debug is
    // used up and never acts as an option.
    ParseCommandLine("prog -output -debug");
    EXPECT_STREQ(g_Runner.outputLogName, "-debug");
    EXPECT_FALSE(g_Runner.debugMode);
}

TEST(BuildCommandLine, KeepsArgumentsWholeAndCutsAt8191)
{
    // The spaces and the bytes above 0x7F would both split an unquoted argument, so it survives
    // only if it is quoted. The literal is in two parts because the hex escape would otherwise
    // swallow the following "a".
    std::string spaced = "/home/ala/Moje gry/\xc5\xbc" "arowka.win";
    char a0[] = "tessary", a1[] = "-game";
    std::vector<char*> argv = {a0, a1, spaced.data()};
    char out[COMMAND_LINE_SIZE];
    Runner_BuildCommandLine(static_cast<int>(argv.size()), argv.data(), out, sizeof out);
    EXPECT_EQ(Tokens(out), (std::vector<std::string>{"tessary", "-game", spaced}));

    // Larger than the whole output, so the line is cut to leave room for the terminating zero.
    std::string huge(9000, 'a');
    std::vector<char*> big = {a0, huge.data()};
    Runner_BuildCommandLine(2, big.data(), out, sizeof out);
    EXPECT_EQ(std::string(out).size(), 8191u);
}
}  // namespace
