// A new run starts from the sound layers a fresh program has: the last run's
// sounds and queued music are gone after the reset.
#include <gtest/gtest.h>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "core/State/State.h"

namespace
{
TEST(AudioRunState, ResetForgetsTheRunsSounds)
{
    Sound_Add("missing.wav", 0, false);
    ASSERT_EQ(Sound_Count(), 1);
    SAudioEngine& engine = Audio_Engine();
    engine.queuedMusic = 4;
    engine.nextVoiceId += 10;
    engine.sounds.push_back(new SAudioSound);

    State_ResetLayer(EStateLayer::Audio);

    EXPECT_EQ(Sound_Count(), 0);
    EXPECT_EQ(engine.queuedMusic, -1);
    EXPECT_EQ(engine.nextVoiceId, AUDIO_VOICE_ID_BASE + 1);
    EXPECT_TRUE(engine.sounds.empty());
}
}  // namespace
