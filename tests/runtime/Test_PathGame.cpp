// A test game whose instance follows a path read from the PATH chunk, step
// by step through the frame loop.
#include "Test_RunGame.h"
#include "runtime/Path/Path_Main.h"

namespace
{
class PathGame : public rungame::RunGame
{
protected:
    void TearDown() override
    {
        rungame::RunGame::TearDown();
        Path_Clear();
    }
    // Objects and rooms as the fixture reads them, then the paths.
    void LoadWithPaths()
    {
        Load();
        SGameDataChunk chunks[64];
        std::string error;
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &error);
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        for (int i = 0; i < n; ++i)
            if (std::string(chunks[i].name) == "PATH")
            {
                ASSERT_TRUE(Path_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
            }
    }
};

TEST_F(PathGame, InstanceFollowsTheChunksPathEachStep)
{
    m_Game.paths = {gamedata::Path{"pth_decoy", 0, 1, 4, {{5, 5, 100}}},
                    gamedata::Path{"pth_bend", 0, 0, 4, {{0, 0, 100}, {100, 0, 100}, {100, 50, 100}}}};
    int32_t walker = AddObject("walker");
    On(walker, ev_create, 0, [](CInstance* self, CInstance*) {
        self->StartPath(Path_Find("pth_bend"), 10.0f, 1.0f, 0.0f, false, 0);
    });
    gamedata::Room& room = AddRoom("rm_path");
    Place(room, walker, 40, 40, 100001);
    LoadWithPaths();
    g_RunState.running = 0;
    Run_Start();
    CInstance* w = Instance_Find(100001);
    ASSERT_NE(w, nullptr);
    // Absolute: the instance jumps to the path's start.
    EXPECT_EQ(w->x, 0.0f);
    EXPECT_EQ(w->y, 0.0f);
    ASSERT_EQ(w->path_index, 1);
    // 150 pixels at 10 per step: along the top for ten steps, then down.
    for (int step = 1; step <= 15; ++step)
    {
        Frames(1);
        float ex = step <= 10 ? 10.0f * step : 100.0f;
        float ey = step <= 10 ? 0.0f : 10.0f * (step - 10);
        EXPECT_NEAR(w->x, ex, 1e-3) << "step " << step;
        EXPECT_NEAR(w->y, ey, 1e-3) << "step " << step;
    }
    EXPECT_EQ(w->path_index, -1);  // the end action stops at the end
    Frames(1);
    EXPECT_NEAR(w->x, 100.0f, 1e-3);
    EXPECT_NEAR(w->y, 50.0f, 1e-3);
}
}  // namespace
