/*
 * Follows a command line through three stages: program arguments are joined into one line, the
 * line is split into tokens, and the tokens become global state such as g_pGamePath and g_Runner.
 * The tokenizer leaves its result in storage read through Runner_CommandToken, so a token must be
 * read before the next call. The parser's globals outlast a test, so they are reset before a
 * parse. Joining is checked by splitting the joined line again and comparing it with the
 * arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/Exec/Code_Execute.h"

namespace
{
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    const char* pos = line.c_str();
    for (;;)
    {
        pos = GetNextCommandLineToken(pos, line.c_str());
        // Both conditions are needed: the last word may come back with the position already at the
        // end, and an empty quoted token may have text after it. An empty quoted token at the very
        // end is therefore not collected.
        if (Runner_CommandToken()[0] == '\0' && (pos == nullptr || *pos == '\0'))
            break;
        out.emplace_back(Runner_CommandToken());
    }
    return out;
}

TEST(CommandLineTokens, Table)
{
    // Quotes are dropped and may open inside a word, so a"b c"d is the single token ab cd.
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
    // The length must exceed COMMAND_TOKEN_SIZE - 1, the room left beside the terminating null, or
    // nothing would be cut.
    std::string line(5000, 'x');
    GetNextCommandLineToken(line.c_str(), line.c_str());
    EXPECT_EQ(std::string(Runner_CommandToken()).size(), COMMAND_TOKEN_SIZE - 1);
}

class ParseCommandLineTest : public ::testing::Test
{
protected:
    // Resetting on both sides shields these tests from earlier ones and later tests from these.
    void SetUp() override { Runner_ResetCommandLineState(); }
    void TearDown() override { Runner_ResetCommandLineState(); }
};

TEST_F(ParseCommandLineTest, Table)
{
    // Order decides the result: -debug counts only while no game path is set. It works before
    // -game x.win, but not after it, nor when a path was preset.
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
        {"quoted path", nullptr, "prog -game \"/home/a b/g.win\"", "/home/a b/g.win", false},
        {"options are case-sensitive", nullptr, "prog -GAME a.win -Debug", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // SetUp runs once for the whole table, so without this the a.win of the first row would
        // win in the later ones.
        Runner_ResetCommandLineState();
        // Must come after the reset, which clears the path, and before the parse, which has to
        // find it set.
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
    ParseCommandLine("prog -trace -ext -noerrors -oldexec -noaudio -inawindow -steam -software -intel -vanillaGFX "
                     "-record in.rec -output o.log -debugoutput d.log -unknown");
    EXPECT_TRUE(g_Runner.trace);
    EXPECT_TRUE(g_Runner.extensionCallsDisabled);
    // -noerrors and -oldexec switch something off, so these two are expected to be false.
    EXPECT_FALSE(g_ShowErrorDialog);
    EXPECT_FALSE(Code_ExecuteThroughVM());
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

// A file option whose name is missing, is another option or was cut would
// run another file than the one named: each is an error that names it, and
// no file is taken.
TEST_F(ParseCommandLineTest, FileNamesThatCannotBeTakenAsWrittenAreErrors)
{
    // 7 + 5000 + 4 = 5011 characters, well over the 4095 that a file name may have.
    std::string longName = "/games/" + std::string(5000, 'x') + ".win";
    // A following token that starts with a dash is taken for an option, so a file really named
    // -debug has to be written ./-debug. An empty quoted name counts as missing even when more
    // tokens follow.
    struct Case
    {
        std::string line;
        std::string error;  // part of the error; "" for none
    } cases[] = {
        {"prog -game -debug", "-game needs a file name, but is followed by the option -debug"},
        {"prog -output -debug", "-output needs a file name, but is followed by the option -debug"},
        {"prog -record -game a.win", "-record needs a file name, but is followed by the option -game"},
        {"prog -game", "-game needs a file name after it"},
        {"prog -game \"\"", "-game needs a file name after it"},
        {"prog -playback \"\" -game a.win", "-playback needs a file name after it"},
        {"prog -game " + longName, "-game: the file name \"/games/xxx"},
        {"prog -game " + longName, "is longer than 4095 characters"},
        {"prog -game ./-debug", ""},
        {"prog -game \"a b.win\" -debugoutput d.log", ""},
    };
    for (const Case& c : cases)
    {
        Runner_ResetCommandLineState();
        ParseCommandLine(c.line.c_str());
        const char* error = Runner_CommandLineError();
        if (c.error.empty())
        {
            // The message is evaluated only on failure, when error is not null.
            EXPECT_EQ(error, nullptr) << c.line.substr(0, 80) << ": " << error;
            EXPECT_NE(g_pGamePath, nullptr);
            continue;
        }
        // Stops the test here, because building a std::string from a null pointer below would be
        // undefined.
        ASSERT_NE(error, nullptr) << c.line.substr(0, 80);
        EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
        // Holds even where a valid -game a.win follows the faulty option, as in the -playback row:
        // nothing after the error is applied.
        EXPECT_EQ(g_pGamePath, nullptr) << c.line.substr(0, 80);
        EXPECT_FALSE(g_Runner.debugMode);
        EXPECT_EQ(g_Runner.outputLogName, nullptr);
    }
    // The next parse starts without the error.
    Runner_ResetCommandLineState();
    ParseCommandLine("prog -game a.win");
    EXPECT_EQ(Runner_CommandLineError(), nullptr);
}

TEST(BuildCommandLine, KeepsArgumentsWholeOrRefusesThem)
{
    // The space and the bytes above 0x80 would each split an unquoted token, so the path survives
    // only if the builder quotes it.
    std::string spaced = "/home/ala/Moje gry/\xc5\xbc" "arowka.win";
    char a0[] = "tessary", a1[] = "-game";
    std::vector<char*> argv = {a0, a1, spaced.data()};
    char out[COMMAND_LINE_SIZE];
    std::string why;
    EXPECT_TRUE(Runner_BuildCommandLine(static_cast<int>(argv.size()), argv.data(), out, sizeof out, &why));
    EXPECT_EQ(Tokens(out), (std::vector<std::string>{"tessary", "-game", spaced}));
    EXPECT_EQ(why, "");

    // A line cut inside a name would run a shorter, different file.
    std::string huge = "/g/" + std::string(9000, 'a') + ".win";
    // The path alone has 3 + 9000 + 4 = 9007 characters, so it cannot fit the 8191 limit.
    std::vector<char*> big = {a0, a1, huge.data()};
    EXPECT_FALSE(Runner_BuildCommandLine(3, big.data(), out, sizeof out, &why));
    EXPECT_NE(why.find("longer than 8191 characters"), std::string::npos) << why;
    EXPECT_NE(why.find("\"/g/aaa"), std::string::npos) << why;

    // A quote in a name cannot be carried: the name would lose it.
    std::string quoted = "/g/say \"hi\".win";
    std::vector<char*> withQuote = {a0, a1, quoted.data()};
    // Drops the previous message, so the checks below can only match text from this call.
    why.clear();
    EXPECT_FALSE(Runner_BuildCommandLine(3, withQuote.data(), out, sizeof out, &why));
    EXPECT_NE(why.find("holds a double quote"), std::string::npos) << why;
    EXPECT_NE(why.find("say \"hi\".win"), std::string::npos) << why;
}
}  // namespace
