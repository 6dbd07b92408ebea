// Window positions become room positions through the topmost view port that
// holds them, allowing for the letterbox bars; and room positions map back.
#include <gtest/gtest.h>

#include "graphics/ViewPort/ViewPort.h"

namespace
{
class ViewPortTest : public ::testing::Test
{
protected:
    void SetUp() override { ViewPort_ClearAll(); }
    void TearDown() override { ViewPort_ClearAll(); }
};

// A 640x480 game screen in a 1000x600 window: bars of 100 on each side.
SWindowGeometry Letterboxed()
{
    SWindowGeometry g;
    g.screenW = 640;
    g.screenH = 480;
    g.clientW = 1000;
    g.clientH = 600;
    g.borderX = 100;
    g.borderY = 0;
    return g;
}

SWindowGeometry OneToOne()
{
    SWindowGeometry g;
    g.screenW = g.clientW = 640;
    g.screenH = g.clientH = 480;
    return g;
}

struct SMouseCase
{
    const char* what;
    SWindowGeometry geometry;
    int32_t wx, wy;
    int32_t x, y;
};

TEST_F(ViewPortTest, TheMouseMapsThroughTheTopmostViewHoldingIt)
{
    // View 0: the whole screen shows room (0,0)-(640,480). View 1: the
    // right half of the screen shows a 2x zoom of room (1000,1000)-(1160,1240).
    ViewPort_Set(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, 0);
    ViewPort_Set(1, 320, 0, 320, 480, 1000, 1000, 160, 240, 0, 0);
    const SMouseCase cases[] = {
        {"left half, view 0", OneToOne(), 100, 50, 100, 50},
        {"right half, view 1 zoomed", OneToOne(), 480, 240, 1080, 1120},
        // Rounds onto view 1's far edge, outside it, so view 0 takes it.
        {"right edge of view 1", OneToOne(), 639, 479, 639, 479},
        {"letterboxed, left half", Letterboxed(), 100 + 250, 300, 200, 240},
        {"letterboxed, right half", Letterboxed(), 100 + 600, 300, 1080, 1120},
        // A click on the left bar lands left of view 0 and beyond view 1:
        // the lowest active entry's result stands.
        {"letterboxed, left bar", Letterboxed(), 50, 300, -40, 240},
    };
    for (const SMouseCase& c : cases)
    {
        int32_t x = -999, y = -999;
        ViewPort_MouseToRoom(c.geometry, c.wx, c.wy, true, 2000, 2000, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

TEST_F(ViewPortTest, WithoutViewsTheWindowScalesOntoTheRoom)
{
    const SMouseCase cases[] = {
        {"1:1 on a same-size room", OneToOne(), 320, 240, 640, 480},
        {"letterboxed", Letterboxed(), 100 + 400, 300, 640, 480},
    };
    for (const SMouseCase& c : cases)
    {
        int32_t x = 0, y = 0;
        ViewPort_MouseToRoom(c.geometry, c.wx, c.wy, true, 1280, 960, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    int32_t x = 0, y = 0;
    ViewPort_MouseToRoom(Letterboxed(), 150, 20, false, 0, 0, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 20);
}

TEST_F(ViewPortTest, ARotatedViewMapsThePortCentreToTheViewCentre)
{
    ViewPort_Set(2, 0, 0, 640, 480, 100, 100, 640, 480, 90, 0);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ViewPort_WindowToRoom(OneToOne(), 2, 320, 240, &x, &y));
    EXPECT_EQ(x, 420);
    EXPECT_EQ(y, 340);
    int32_t sx = 0, sy = 0;
    ViewPort_RoomToWindow(2, 420, 340, &sx, &sy);
    EXPECT_EQ(sx, 320);
    EXPECT_EQ(sy, 240);
}

TEST_F(ViewPortTest, EntriesThatCannotMapLeaveTheOutputAlone)
{
    ViewPort_Set(3, 0, 0, 0, 480, 0, 0, 640, 480, 0, 0);  // no port width
    ViewPort_Set(40, 0, 0, 640, 480, 0, 0, 640, 480, 0, 0);
    EXPECT_EQ(ViewPort_ActiveCount(), 1);
    int32_t x = 7, y = 7;
    EXPECT_FALSE(ViewPort_WindowToRoom(OneToOne(), 3, 10, 10, &x, &y));
    EXPECT_FALSE(ViewPort_WindowToRoom(OneToOne(), 4, 10, 10, &x, &y));
    EXPECT_FALSE(ViewPort_WindowToRoom(OneToOne(), 32, 10, 10, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    int32_t sx = 0, sy = 0;
    ViewPort_RoomToWindow(5, 10.6f, 3.2f, &sx, &sy);
    EXPECT_EQ(sx, 11);
    EXPECT_EQ(sy, 3);
    ViewPort_Clear(3);
    ViewPort_Clear(3);
    EXPECT_EQ(ViewPort_ActiveCount(), 0);
}

TEST_F(ViewPortTest, WindowPositionsMapOntoTheGameScreen)
{
    struct
    {
        int32_t x, y, sx, sy;
    } cases[] = {{100, 0, 0, 0}, {900, 600, 640, 480}, {500, 300, 320, 240}, {50, 300, -40, 240}};
    for (auto& c : cases)
    {
        int32_t sx = 0, sy = 0;
        Window_MapToPort(Letterboxed(), c.x, c.y, &sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(sy, c.sy) << c.x << "," << c.y;
    }
}
}  // namespace
