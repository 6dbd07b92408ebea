// Polling finds a plugged-in pad within four steps, and only for games whose
// header asks for pads. The pad is a virtual SDL game controller.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "GameDataWriter.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Gamepad/Gamepad_Main.h"

namespace
{
// Attaches a virtual controller to SDL, loads a game header with chosen feature bits and checks
// whether four polls connect the pad. The header has to be loaded before the polls, as its bits
// decide the outcome. Where SDL offers no virtual devices the test is skipped.
class GamepadPoll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        if (device < 0)
            GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
    }
    void TearDown() override
    {
        // The pad module lets go of the controller before the device is detached and SDL's
        // subsystems quit.
        Gamepad_Shutdown();
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        GameData_Reset();
    }
    static void LoadHeaderWithFeatures(uint64_t bits)
    {
        gamedata::Game g;
        g.general.version = 12;
        g.general.featureBits = bits;
        std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
        GameData_Reset();
        ::testing::internal::CaptureStdout();
        LoadGameHeader(bytes.data(), bytes.size());
        ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(GameData_LoadFailed()) << GameData_LastError();
        ASSERT_EQ(GameHeader_FeatureBits(), bits);
    }
    // TearDown also runs after a failed or skipped SetUp, so -1 tells it there is nothing to
    // detach.
    int device = -1;
};

TEST_F(GamepadPoll, PadsArePolledOnlyWhenTheGameAsksForThem)
{
    // Bit 0x4 decides: 0x3 lacks it, and the other bits being set as well does no harm.
    struct
    {
        uint64_t bits;
        bool connected;
    } cases[] = {{0x0, false}, {0x3, false}, {0x4, true}, {~0ull, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bits);
        LoadHeaderWithFeatures(c.bits);
        Gamepad_Init();
        ASSERT_TRUE(Gamepad_IsSupported());
        for (int step = 0; step < 4; ++step)
            Gamepad_Poll();
        ASSERT_NE(Gamepad_Get(0), nullptr);
        EXPECT_EQ(Gamepad_Get(0)->Connected(), c.connected);
        EXPECT_EQ(Gamepad_Get(0)->ButtonCount(), c.connected ? 16 : 0);
        // Without this the next case could start with the pad this one found.
        Gamepad_Shutdown();
    }
}
}  // namespace
