// A new run starts from the scene a fresh program has: the last run's
// particle types and systems, its GUI size, its frame timing and the
// overlay's taps are gone after the reset.
#include <gtest/gtest.h>

#include "core/State/State.h"
#include "scene/DebugOverlay/DebugOverlay.h"
#include "scene/Particle/Particle.h"
#include "scene/RoomDraw/Room_Draw.h"
#include "scene/Timing/Timing_Main.h"

namespace
{
TEST(SceneRunState, ResetForgetsTheRunsParticlesAndGUISize)
{
    ParticleType_Create();
    ParticleType_Create();
    const int32_t system = ParticleSystem_Create();
    ParticleSystem_CreateParticles(system, 10, 10, 0, 5);
    Display_SetGUISize(320, 200);

    State_ResetLayer(EStateLayer::Scene);

    EXPECT_EQ(ParticleType_Count(), 0);
    EXPECT_EQ(ParticleSystem_Count(), 0);
    EXPECT_FALSE(ParticleSystem_Exists(system));
    EXPECT_EQ(Display_GetGUIWidth(), -1);
    EXPECT_EQ(Display_GetGUIHeight(), -1);
}

TEST(SceneRunState, ResetStartsTheFrameTimingOver)
{
    Timing_BeginFrame();
    Timing_Push("draw", 0xFF00FF00u);
    ASSERT_GT(g_Timing.used, 0);
    DebugOverlay_Taps().step = 3;

    State_ResetLayer(EStateLayer::Scene);

    EXPECT_EQ(g_Timing.used, 0);
    EXPECT_EQ(DebugOverlay_Taps().step, 0);
    EXPECT_FALSE(g_Timing.inFrame);
    EXPECT_EQ(g_Timing.depth, 0);
}
}  // namespace
