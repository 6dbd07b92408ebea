// The sound actions over the legacy sound table, on the recording OpenAL
// fake: playing, stopping, asking and replacing through the sandbox.
#include <gtest/gtest.h>

#include <string>

#include "ActionTestSupport.h"
#include "FakeOpenAL.h"
#include "LegacySoundSupport.h"
#include "SoundFixtures.h"
#include "audio/Sound/Sound_Main.h"

using actiontest::Act;
using actiontest::ActReal;

namespace
{
// Calls the action_* sound built-ins by name on a legacy table holding one sound, and checks both
// their answers and the error text they leave. The last error is global, so the tests reset it
// between refusals; otherwise an earlier message could satisfy a later check.
bool Reported(const char* message)
{
    return g_pErrorLast && std::string(g_pErrorLast).find(message) != std::string::npos;
}

class ActionSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        legacy.Start();
        legacy.AddFile("a.wav", testsupport::WavImage(testsupport::SineSamples(22050, 0.1), 22050));
        legacy.AddFile("b.wav", testsupport::WavImage(testsupport::SineSamples(11025, 0.1), 11025));
        Code_Error_Reset();
        // Comes after the reset, so an error raised while adding the sound would still show in the
        // tests' g_ErrorOccurred checks.
        sound = Sound_Add("a.wav", 0, true);
    }
    void TearDown() override { Code_Error_Reset(); }

    testsupport::FakeOpenAL al;
    testsupport::LegacySound legacy;
    builtinstest::RegisteredTable table;
    int32_t sound = -1;
};

TEST_F(ActionSound, PlaysAsksAndStopsThroughTheTable)
{
    ASSERT_GE(sound, 0);
    EXPECT_EQ(ActReal("action_if_sound", nullptr, {sound}), 0);
    ActReal("action_sound", nullptr, {sound, 1});
    EXPECT_EQ(ActReal("action_if_sound", nullptr, {sound}), 1);
    ActReal("action_end_sound", nullptr, {sound});
    EXPECT_EQ(ActReal("action_if_sound", nullptr, {sound}), 0);
    EXPECT_FALSE(g_ErrorOccurred);
    // One past the only index in the table, so the lookup must fail.
    ActReal("action_sound", nullptr, {sound + 1, 0});
    EXPECT_TRUE(Reported("Trying to play non-existing sound."));
}

TEST_F(ActionSound, ReplacingKeepsKindAndReadsOnlyThroughTheSandbox)
{
    ASSERT_GE(sound, 0);
    // The file really exists, one level above the save folder, so the refusal below comes from the
    // path leaving the sandbox.
    testsupport::WriteFile(legacy.Save() + "/../outside.wav", testsupport::WavImage(testsupport::SineSamples(100, 0.1), 8000));
    Act("action_replace_sound", nullptr, {sound, "../outside.wav"});
    EXPECT_TRUE(Reported("File does not exist."));
    Code_Error_Reset();
    // Here the file name is good and only the index is unknown, which separates this error from
    // the previous one.
    Act("action_replace_sound", nullptr, {sound + 3, "b.wav"});
    EXPECT_TRUE(Reported("Trying to replace non-existing resource."));
    Code_Error_Reset();
    Act("action_replace_sound", nullptr, {sound, "b.wav"});
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_EQ(Sound_Data(sound)->fileName, "b.wav");
    EXPECT_EQ(Sound_Data(sound)->kind, 0);
}
}  // namespace
