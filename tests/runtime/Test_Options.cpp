// Game options (OPTN) and options.ini.
#include <gtest/gtest.h>

#include <cstring>

#include "GameDataWriter.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Options/Options.h"
#include "core/Ini/IniFile.h"
#include "runtime/Options/Options_Ini.h"
#include "runner/Runner/Runner_CommandLine.h"

using namespace gamedata;

namespace
{
// Containers built in memory are run through the header and chunk loaders, and the tests then
// check the option state left behind; ini text gets the same treatment. That state is global
// (GameOptions, g_DisplayOptions, g_ShowErrorDialog, g_Runner), so the fixture resets it on both
// sides of a test. Load covers the ordinary path from a Game to loaded options. Tests that need a
// damaged or altered record patch the written bytes themselves and call the loaders, or
// Option_Load, directly.
class OptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The command line state goes first because Option_Init depends on it: with -noerrors
        // parsed, it leaves the error dialog off.
        Runner_ResetCommandLineState();
        GameData_Reset();
        GameOptions.newAudio = false;
        Option_Init();
    }
    void TearDown() override
    {
        Runner_ResetCommandLineState();
        GameData_Reset();
        Option_Init();
    }

    // The header pass must come first, since the chunk pass reads the container that
    // GameData_Container hands back afterwards. Only the chunk pass decides the result, and
    // whatever the loaders print is captured and dropped.
    bool Load(const Game& g)
    {
        std::vector<uint8_t> bytes = WriteContainer(g);
        ::testing::internal::CaptureStdout();
        LoadGameHeader(bytes.data(), bytes.size());
        size_t length;
        const uint8_t* kept = GameData_Container(&length);
        bool ok = LoadGameChunks(kept, length);
        ::testing::internal::GetCapturedStdout();
        return ok;
    }
};

TEST_F(OptionsTest, WithoutAnOptionsChunkEveryDefaultHolds)
{
    Game g;
    std::vector<uint8_t> bytes = WriteContainer(g);
    // Rename OPTN so the main pass never sees one.
    for (size_t i = 8; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "OPTN", 4) == 0)
        {
            // Only the four tag bytes change, so the chunk keeps its size and the offsets stored
            // elsewhere in the container stay valid.
            std::memcpy(bytes.data() + i, "HELP", 4);
            break;
        }
    // These are set to the opposite of the defaults, so the checks below pass only if loading puts
    // the defaults back.
    GameOptions.showCursor = false;
    GameOptions.windowColour = 0;
    g_ShowErrorDialog = false;
    ::testing::internal::CaptureStdout();
    LoadGameHeader(bytes.data(), bytes.size());
    size_t length;
    const uint8_t* kept = GameData_Container(&length);
    EXPECT_TRUE(LoadGameChunks(kept, length));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(GameOptions.showCursor);
    EXPECT_EQ(GameOptions.windowColour, 0xFFFFFFu);
    EXPECT_TRUE(GameOptions.altEnterSwitches);
    EXPECT_EQ(GameOptions.option112, 255);
    EXPECT_EQ(GameOptions.constantCount, 0);
    EXPECT_TRUE(g_ShowErrorDialog);
}

TEST_F(OptionsTest, NoErrorsOnTheCommandLineKeepsTheDialogOff)
{
    ParseCommandLine("tessary -noerrors");
    // SetUp already ran Option_Init without the switch, so it has to run again after parsing for
    // -noerrors to take effect.
    Option_Init();
    EXPECT_FALSE(g_ShowErrorDialog);
}

TEST_F(OptionsTest, TheWriterDefaultsReadAsTheRunnerDefaults)
{
    // This snapshot holds the defaults from SetUp's Option_Init. The container's record must
    // reproduce them, apart from option112, which goes from 255 to 0.
    SGameOptions before = GameOptions;
    ASSERT_TRUE(Load(Game()));
    EXPECT_EQ(GameOptions.showCursor, before.showCursor);
    EXPECT_EQ(GameOptions.windowColour, before.windowColour);
    EXPECT_EQ(GameOptions.altEnterSwitches, before.altEnterSwitches);
    EXPECT_EQ(GameOptions.option20, before.option20);
    EXPECT_EQ(GameOptions.option116, before.option116);
    EXPECT_EQ(GameOptions.option112, 0) << "255 only until loaded";
}

TEST_F(OptionsTest, FieldsComeFromTheirWords)
{
    // Words are four bytes each, so word i sits at byte 4 * i of the record: word 34 is at byte
    // 136 and fills option136.
    Game g;
    g.options.words[0] = 1;          // full screen
    g.options.words[2] = 1;          // new audio
    g.options.words[4] = 0;          // no cursor
    g.options.words[8] = 0x123456;   // window colour
    g.options.words[9] = 1;          // set the display mode
    g.options.words[10] = 2;
    g.options.words[11] = 3;
    g.options.words[12] = 4;
    g.options.words[22] = 1;         // freeze when inactive
    g.options.words[32] = 7;         // abort on all errors (any non-zero)
    g.options.words[33] = 1;
    g.options.words[34] = 1;         // 136, read from version 5 on
    ASSERT_TRUE(Load(g));
    EXPECT_TRUE(GameOptions.fullScreen);
    EXPECT_TRUE(GameOptions.newAudio);
    EXPECT_FALSE(GameOptions.showCursor);
    EXPECT_EQ(GameOptions.windowColour, 0x123456u);
    EXPECT_TRUE(g_DisplayOptions.setResolution);
    EXPECT_EQ(g_DisplayOptions.colourDepthCode, 2);
    EXPECT_EQ(g_DisplayOptions.resolutionCode, 3);
    EXPECT_EQ(g_DisplayOptions.frequencyCode, 4);
    EXPECT_TRUE(GameOptions.freezeWhenInactive);
    EXPECT_TRUE(GameOptions.abortOnAllErrors);
    EXPECT_TRUE(GameOptions.uninitialisedVariables);
    EXPECT_TRUE(GameOptions.option136);
}

TEST_F(OptionsTest, InAWindowForcesFullScreenOff)
{
    // The switch must be parsed before the load, where it wins over the record's full screen word.
    ParseCommandLine("tessary -inawindow");
    Game g;
    g.options.words[0] = 1;
    ASSERT_TRUE(Load(g));
    EXPECT_FALSE(GameOptions.fullScreen);
}

TEST_F(OptionsTest, ThisGamesOptionsTurnTheNewAudioOnAndLeaveFreezeOff)
{
    Game g;  // 36 words, no constants
    g.options.words[2] = 1;
    ASSERT_TRUE(Load(g));
    EXPECT_TRUE(GameOptions.newAudio);
    EXPECT_FALSE(GameOptions.freezeWhenInactive);
}

TEST_F(OptionsTest, VersionConstantsBecomeIntegers)
{
    struct
    {
        const char* major;
        const char* minor;
        // Parsing skips leading spaces and stops at the first character that is no digit, so "
        // -2z" gives -2 and "x" gives 0. A number too large for 32 bits stops at INT32_MAX instead
        // of wrapping.
        int32_t wantMajor, wantMinor;
    } cases[] = {{"3", "14", 3, 14}, {"x", "  -2z", 0, -2}, {"99999999999", "", INT32_MAX, 0}};
    for (const auto& c : cases)
    {
        Game g;
        // The lower-case name comes last with the value 7, yet versionMajor keeps the value of
        // "VersionMajor": names match by exact case.
        g.options.constants = {{"VersionMajor", c.major}, {"VersionMinor", c.minor}, {"versionmajor", "7"}};
        // SetUp runs once per test, not once per case, so the loop clears the previous case's
        // state itself.
        GameData_Reset();
        Option_Init();
        ASSERT_TRUE(Load(g));
        EXPECT_EQ(GameOptions.versionMajor, c.wantMajor) << c.major;
        EXPECT_EQ(GameOptions.versionMinor, c.wantMinor) << c.minor;
    }
}

TEST_F(OptionsTest, ConstantsWithoutTextsAreNullAndSkipTheVersionCheck)
{
    Game g;
    // A missing name or value becomes a null pointer but keeps its slot, so the later constants do
    // not move up.
    g.options.constants = {{std::nullopt, "5"}, {"VersionMajor", std::nullopt}, {"Name", "Value"}};
    ASSERT_TRUE(Load(g));
    ASSERT_EQ(GameOptions.constantCount, 3);
    EXPECT_EQ(GameOptions.constantNames[0], nullptr);
    EXPECT_STREQ(GameOptions.constantValues[0], "5");
    EXPECT_EQ(GameOptions.constantValues[1], nullptr);
    EXPECT_EQ(GameOptions.versionMajor, 0);
    EXPECT_STREQ(GameOptions.constantNames[2], "Name");

    // A second load with fewer constants releases the rest.
    Game h;
    h.options.constants = {{"Only", "One"}};
    GameData_Reset();
    ASSERT_TRUE(Load(h));
    ASSERT_EQ(GameOptions.constantCount, 1);
    EXPECT_STREQ(GameOptions.constantValues[0], "One");

    // Loading an options record without constants over one with them (the
    // main pass does not reset them when its chunk is read twice).
    std::vector<uint8_t> bytes = WriteContainer(Game());
    size_t optn = 0;
    for (size_t i = 8; i + 4 <= bytes.size() && optn == 0; ++i)
        if (std::memcmp(bytes.data() + i, "OPTN", 4) == 0)
            optn = i + 8;
    CGameDataView view(bytes.data(), bytes.size());
    // Calling Option_Load directly leaves out GameData_Reset, so the constant from the load above
    // is still in place and the record itself must clear it.
    ASSERT_TRUE(Option_Load(view, static_cast<uint32_t>(optn), OPTN_FIXED_SIZE));
    EXPECT_EQ(GameOptions.constantCount, 0);
    EXPECT_EQ(GameOptions.constantNames, nullptr);
}

TEST_F(OptionsTest, ABrokenRecordChangesNothing)
{
    Game g;
    g.options.words[4] = 0;
    g.options.constants = {{"A", "1"}};
    std::vector<uint8_t> bytes = WriteContainer(g);
    // Point the constant's value past the end of the data.
    size_t optn = 0;
    for (size_t i = 8; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "OPTN", 4) == 0)
        {
            optn = i + 8;
            break;
        }
    uint32_t past = static_cast<uint32_t>(bytes.size() + 4);
    // The 36 fixed words take 144 bytes. The one constant follows with its name offset at 144 and
    // its value offset at 148, which also makes the record 152 bytes long.
    std::memcpy(bytes.data() + optn + 148, &past, 4);
    CGameDataView view(bytes.data(), bytes.size());
    EXPECT_FALSE(Option_Load(view, static_cast<uint32_t>(optn), 152));
    EXPECT_NE(view.Error().find("constant value"), std::string::npos) << view.Error();
    // Word 4 of the record is 0, so a reader that stored fields before checking the constants
    // would have turned the cursor off.
    EXPECT_TRUE(GameOptions.showCursor) << "nothing was taken from the broken record";
    EXPECT_EQ(GameOptions.constantCount, 0);
}

void LoadIniText(const char* text)
{
    IniFile ini;
    ini.OpenString(text);
    LoadOptionsIni(&ini);
}

TEST_F(OptionsTest, IniDebugAndTraceOverrideTheCommandLine)
{
    ParseCommandLine("tessary -debug -trace");
    ASSERT_TRUE(g_Runner.debugMode);
    // Spaces around the equals sign and a trailing ; comment must not stop the value from being
    // read.
    LoadIniText("[DEFAULT]\nDebug=0\nTrace = 0 ; off\n");
    EXPECT_FALSE(g_Runner.debugMode);
    EXPECT_FALSE(g_Runner.trace);

    Runner_ResetCommandLineState();
    // Debug=0 under [OTHER] must be ignored. Debug=2 both switches debug mode on, being non-zero,
    // and is stored as the overlay flags.
    LoadIniText("[OTHER]\nDebug=0\n[DEFAULT]\n# note\nDebug=2\nTrace=1\n");
    EXPECT_TRUE(g_Runner.debugMode);
    EXPECT_EQ(g_Runner.debugOverlayFlags, 2u);
    EXPECT_TRUE(g_Runner.trace);

    Runner_ResetCommandLineState();
    ParseCommandLine("tessary -debug");
    LoadIniText("[DEFAULT]\nOrientPortrait=0\n");
    EXPECT_TRUE(g_Runner.debugMode) << "absent keys change nothing";
}
}  // namespace
