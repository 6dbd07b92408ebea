// A new run starts from the scene a fresh program has: the last run's
// particle types and systems and its GUI size are gone after the reset.
#include <gtest/gtest.h>

#include "core/State/State.h"
#include "scene/Particle/Particle.h"
#include "scene/RoomDraw/Room_Draw.h"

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
}  // namespace
