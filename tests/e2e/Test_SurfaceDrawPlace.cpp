// Drawing into a surface lands on the pixels the same drawing covers on the
// screen, whatever the surface's size and whether the room draws views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// Index of the draw event in an object's event table; WriteGame also fills 0 for create and 3 for
// step.
constexpr size_t kDraw = 8;

// The white columns of row 15 and rows of column 15, as "x0..x1 y0..y1".
const char* const kSpanScript = R"(
var px, py, x0, x1, y0, y1, c;
x0 = -1; x1 = -1; y0 = -1; y1 = -1;
for (px = 0; px < 40; px += 1)
{
    if (argument0 < 0) c = draw_getpixel(px, 15); else c = surface_getpixel(argument0, px, 15);
    if (c == c_white) { if (x0 < 0) x0 = px; x1 = px; }
}
for (py = 0; py < 40; py += 1)
{
    if (argument0 < 0) c = draw_getpixel(15, py); else c = surface_getpixel(argument0, 15, py);
    if (c == c_white) { if (y0 < 0) y0 = py; y1 = py; }
}
return string(x0) + ".." + string(x1) + " " + string(y0) + ".." + string(y1);
)";

// Once: the rectangle on the screen (views off only), then into surfaces of
// several sizes, the screen's own among them.
const char* const kDrawEvent = R"(
if (global.done) exit;
global.done = true;
draw_set_colour(c_white);
if (!view_enabled)
{
    draw_clear(c_black);
    draw_rectangle(10, 10, 20, 20, false);
    show_debug_message("span screen " + scr_span(-1));
}
var i, s;
for (i = 0; i < 6; i += 1)
{
    s = surface_create(global.w[i], global.h[i]);
    surface_set_target(s);
    draw_clear(c_black);
    draw_set_colour(c_white);
    draw_rectangle(10, 10, 20, 20, false);
    surface_reset_target();
    show_debug_message("span " + string(global.w[i]) + "x" + string(global.h[i]) + " " + scr_span(s));
    surface_free(s);
}
)";

// Each side is at least 30, so the rectangle from 10 to 20 fits inside every surface, while the
// sizes run both below and above the 64x48 screen. The number of entries must match the loop in
// kDrawEvent and the count the test expects.
const char* const kCreate = R"(
global.done = false;
global.w[0] = 64; global.h[0] = 48;
global.w[1] = 512; global.h[1] = 512;
global.w[2] = 100; global.h[2] = 30;
global.w[3] = 33; global.h[3] = 333;
global.w[4] = 1024; global.h[4] = 40;
global.w[5] = 40; global.h[5] = 40;
)";

// With views off the game prints one reference line and six surface lines. With views on
// kDrawEvent skips the reference, so the test has to take it from the other game.
void WriteGame(const std::string& path, bool views)
{
    gamedata::Game g;
    g.general.gameName = "surface_place";
    g.general.width = 64;
    g.general.height = 48;
    g.general.roomOrder = {0};
    gamedata::Script span;
    span.name = "scr_span";
    span.source = kSpanScript;
    g.scripts = {span};
    gamedata::Object o;
    o.name = "obj_draw";
    o.events[0] = {gamedata::Event{0, -1, std::string(kCreate)}};
    // The flag turns true only in the draw event, so the game ends at a step after the single pass
    // of drawing, never before it.
    o.events[3] = {gamedata::Event{0, -1, std::string("if (global.done) game_end();")}};
    o.events[kDraw] = {gamedata::Event{0, -1, std::string(kDrawEvent)}};
    g.objects = {o};
    gamedata::Room r;
    r.name = "room_draw";
    r.width = 64;
    r.height = 48;
    r.instances = {gamedata::RoomInstance{0, 0, 0, 100001, -1, 1, 1, 0xFFFFFFFFu, 0}};
    if (views)
    {
        // A view of the room's left half shown in a port of another size.
        r.viewsEnabled = 1;
        // The port is three times the view, 96 by 72 against 32 by 24. Were that scale to reach
        // surface drawing, the rectangle's near edge would move from 10 to about 30 and the span
        // would no longer match.
        r.views[0].words = {1, 0, 0, 32, 24, 0, 0, 96, 72, 32, 32, -1, -1, -1};
    }
    g.rooms = {r};
    WriteGameFile(path, g);
}

TEST(SurfaceDrawPlace, EverySurfaceSizeGetsWhatTheScreenGets)
{
    TempDir dir;
    std::string off = dir / "views_off.win", on = dir / "views_on.win";
    WriteGame(off, false);
    WriteGame(on, true);
    RunResult screen = RunSourceGame(dir, off);
    ASSERT_EQ(screen.exitStatus, 0) << screen.output;
    std::vector<std::string> reference = LinesStartingWith(screen.output, "span screen ");
    ASSERT_EQ(reference.size(), 1u) << screen.output;
    const std::string span = reference[0].substr(std::string("span screen ").size());
    RunResult viewed = RunSourceGame(dir, on);
    ASSERT_EQ(viewed.exitStatus, 0) << viewed.output;
    for (const RunResult* run : {&screen, &viewed})
    {
        // This prefix also matches the "span screen " line of the run without views, which is
        // dropped before counting.
        std::vector<std::string> lines = LinesStartingWith(run->output, "span ");
        std::vector<std::string> surfaces;
        for (const std::string& line : lines)
            if (line.rfind("span screen ", 0) != 0)
                surfaces.push_back(line);
        ASSERT_EQ(surfaces.size(), 6u) << run->output;
        // The last space parts the two spans and the one before it ends the size, so "span 64x48
        // 10..20 10..20" is compared as "10..20 10..20".
        for (const std::string& line : surfaces)
            EXPECT_EQ(line.substr(line.rfind(' ', line.rfind(' ') - 1) + 1), span) << line << "\n" << run->output;
    }
}
}  // namespace
