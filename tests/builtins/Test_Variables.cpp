/*
 * Checks reads and writes of built-in variables against one instance in a small test world. A name
 * is looked up to get an id, and the id goes to Variable_GetValue or Variable_SetValue along with
 * the instance and an array index, -1 when there is none. Tests of writes mostly look at the field
 * of the instance, the room or the run state directly, so that a getter cannot hide a wrong store.
 * The current room and the run state are global, so the fixture swaps in a room of its own and
 * restores the old one afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "../runtime/Test_InstanceWorld.h"
#include "BuiltinsTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Room/CRoom.h"
#include "script/Code/CCode.h"

using namespace builtinstest;

namespace
{
// Gives a test an object, one instance of it at (0, 0) and a room that is current while the test
// runs.
class Variables : public testworld::World
{
protected:
    void SetUp() override
    {
        // The world has to be up before the object and the instance are made in it.
        testworld::World::SetUp();
        Variable_BuiltIn_Init();
        obj = MakeObject();
        self = Command_CreateInstance(obj, 0, 0);
        savedRoom = g_RunState.currentRoom;
        g_RunState.currentRoom = &room;
    }
    void TearDown() override
    {
        // room ends with the fixture, so the global is pointed back at the earlier room before
        // that happens.
        g_RunState.currentRoom = savedRoom;
        testworld::World::TearDown();
    }

    static int32_t Id(const char* name)
    {
        int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The output starts at -999, so a getter that fails and writes nothing is not mistaken for one
    // that returns 0. The caller frees the value, which may be a text.
    SValue Get(const char* name, int32_t index = -1, bool* ok = nullptr)
    {
        SValue out = SValue_MakeReal(-999);
        bool got = Variable_GetValue(self, Id(name), index, &out);
        if (ok)
            *ok = got;
        return out;
    }
    // Ignores whether the read succeeded; a failed one shows as -999.
    double GetReal(const char* name, int32_t index = -1)
    {
        SValue v = Get(name, index);
        double r = SValue_AsReal(&v);
        SValue_Free(&v);
        return r;
    }
    // Returns whether the write was accepted, which the tests of read-only and refused values rely
    // on.
    bool Set(const char* name, double v, int32_t index = -1)
    {
        SValue value = SValue_MakeReal(v);
        return Variable_SetValue(self, Id(name), index, &value);
    }

    CRoom room;
    CRoom* savedRoom = nullptr;
    int32_t obj = 0;
    CInstance* self = nullptr;
};

TEST_F(Variables, TheTableHoldsTheInstanceThenGlobalThenOSVariables)
{
    // An id is a position in the table, so a row added or removed in the middle shifts those
    // behind it. The pairs pin both ends of several runs, such as 52 to 79 for the physics
    // variables, and the last id, 195, is one less than the count.
    EXPECT_EQ(Variable_BuiltIn_Count(), 196);
    const std::pair<const char*, int32_t> ids[] = {
        {"x", 0},         {"gravity_direction", 12}, {"alarm", 15},      {"bbox_left", 20},
        {"mask_index", 38}, {"timeline_loop", 50},  {"async_load", 51}, {"phy_rotation", 52},
        {"phy_col_normal_y", 79}, {"display_aa", 80}, {"webgl_enabled", 82}, {"argument_relative", 83},
        {"argument15", 100}, {"debug_mode", 102},    {"room", 103},      {"background_color", 123},
        {"background_visible", 125}, {"background_alpha", 139}, {"view_enabled", 140}, {"view_visible", 142},
        {"view_surface_id", 157}, {"mouse_x", 158},  {"caption_health", 172}, {"fps", 173},
        {"error_last", 189}, {"os_type", 190},       {"browser_height", 195},
    };
    for (const auto& [name, id] : ids)
        EXPECT_EQ(Variable_BuiltIn_Find(name), id) << name;
}

// ---- setters of the instance variables: what is stored ----

struct SetCase
{
    const char* name;
    int32_t index;
    double value;
    // Reads the stored member straight from the instance, so the expected value is what the setter
    // left and not what the getter makes of it.
    std::function<double(CInstance*)> field;
    double expected;
};

class InstanceSetters : public Variables, public ::testing::WithParamInterface<SetCase>
{
};

// The write must be accepted as well as stored, even where the value is rounded, wrapped or moved
// into range.
TEST_P(InstanceSetters, Store)
{
    const SetCase& c = GetParam();
    EXPECT_TRUE(Set(c.name, c.value, c.index)) << c.name;
    EXPECT_EQ(c.field(self), c.expected) << c.name << " = " << c.value;
}

// 0.1 has no exact binary form, and its float differs from its double. A value that went through a
// float field therefore equals this constant and not 0.1.
const double kFloatOfTenth = static_cast<double>(0.1f);

// Each row gives name, index, value written, field and value expected. Direction wraps, so 370 is
// stored as 10. An alarm index out of range goes to slot 0 and not to the nearest end: 12 and -1
// both write alarm[0]. The two rules for flags part at negative values: -1 turns visible on, since
// it is not 0, but leaves timeline_loop off, since it is below 1.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceSetters,
    ::testing::Values(
        // via float
        SetCase{"x", -1, 0.1, [](CInstance* i) { return double(i->x); }, kFloatOfTenth},
        SetCase{"y", -1, 0.1, [](CInstance* i) { return double(i->y); }, kFloatOfTenth},
        SetCase{"xprevious", -1, 0.1, [](CInstance* i) { return double(i->xprevious); }, kFloatOfTenth},
        SetCase{"ystart", -1, 0.1, [](CInstance* i) { return double(i->ystart); }, kFloatOfTenth},
        SetCase{"friction", -1, 0.1, [](CInstance* i) { return double(i->friction); }, kFloatOfTenth},
        SetCase{"image_alpha", -1, 0.1, [](CInstance* i) { return double(i->image_alpha); }, kFloatOfTenth},
        SetCase{"image_index", -1, 2.7, [](CInstance* i) { return double(i->image_index); }, double(2.7f)},
        SetCase{"direction", -1, 370, [](CInstance* i) { return double(i->direction); }, 10},
        // alarms: index clamped to 0..11, value via float and rounded (halves to even)
        SetCase{"alarm", 12, 5, [](CInstance* i) { return double(i->alarm[0]); }, 5},
        SetCase{"alarm", -1, 7, [](CInstance* i) { return double(i->alarm[0]); }, 7},
        SetCase{"alarm", 11, 2.5, [](CInstance* i) { return double(i->alarm[11]); }, 2},
        SetCase{"alarm", 3, 3.5, [](CInstance* i) { return double(i->alarm[3]); }, 4},
        // rule A: via float, rounded, not 0
        SetCase{"visible", -1, -1, [](CInstance* i) { return double(i->visible); }, 1},
        SetCase{"visible", -1, 0.5, [](CInstance* i) { return double(i->visible); }, 0},
        SetCase{"visible", -1, 1.5, [](CInstance* i) { return double(i->visible); }, 1},
        SetCase{"solid", -1, 0.6, [](CInstance* i) { return double(i->solid); }, 1},
        SetCase{"solid", -1, -0.4, [](CInstance* i) { return double(i->solid); }, 0},
        SetCase{"persistent", -1, 2, [](CInstance* i) { return double(i->persistent); }, 1},
        // rule B: rounded, 1 or more
        SetCase{"timeline_running", -1, 0.7, [](CInstance* i) { return double(i->timeline_running); }, 1},
        SetCase{"timeline_running", -1, 0.5, [](CInstance* i) { return double(i->timeline_running); }, 0},
        SetCase{"timeline_loop", -1, -1, [](CInstance* i) { return double(i->timeline_loop); }, 0},
        SetCase{"timeline_loop", -1, 1.49, [](CInstance* i) { return double(i->timeline_loop); }, 1},
        // rounded integers
        SetCase{"sprite_index", -1, 2.5, [](CInstance* i) { return double(i->sprite_index); }, 2},
        SetCase{"mask_index", -1, 3.5, [](CInstance* i) { return double(i->mask_index); }, 4},
        SetCase{"image_blend", -1, 254.5, [](CInstance* i) { return double(i->image_blend); }, 254},
        SetCase{"path_endaction", -1, 1.5, [](CInstance* i) { return double(i->path_endaction); }, 2},
        SetCase{"timeline_index", -1, -0.6, [](CInstance* i) { return double(i->timeline_index); }, -1},
        // clamped
        SetCase{"path_position", -1, 1.5, [](CInstance* i) { return double(i->path_position); }, 1},
        SetCase{"path_positionprevious", -1, -2, [](CInstance* i) { return double(i->path_positionprevious); }, 0}),
    [](const ::testing::TestParamInfo<SetCase>& info) {
        // info.index is the row's position in the table, not the array index of the case. It keeps
        // the test names unique where a variable has several rows, and keeps the minus sign of -1
        // out of them, which gtest does not accept in a name.
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

// ---- variables without a setter ----

class ReadOnly : public Variables, public ::testing::WithParamInterface<const char*>
{
};

// Two things are needed: the write must report failure, and the reads before and after it must
// agree.
TEST_P(ReadOnly, WritesFailAndChangeNothing)
{
    SValue before = Get(GetParam());
    EXPECT_FALSE(Set(GetParam(), 12345));
    SValue after = Get(GetParam());
    EXPECT_EQ(SValue_AsReal(&after), SValue_AsReal(&before));
    SValue_Free(&before);
    SValue_Free(&after);
}

// The names come from all parts of the table, for example bbox_left for the instance, display_aa
// for the globals and os_type for the system.
INSTANTIATE_TEST_SUITE_P(Table, ReadOnly,
                         ::testing::Values("object_index", "id", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom",
                                           "image_number", "sprite_width", "sprite_height", "sprite_xoffset",
                                           "sprite_yoffset", "path_index", "async_load", "display_aa", "delta_time",
                                           "webgl_enabled", "argument_relative", "argument_count", "debug_mode",
                                           "room_first", "room_last", "game_id", "game_guid", "working_directory",
                                           "instance_count", "instance_id", "room_width", "room_height",
                                           "view_current", "background_width", "mouse_x", "fps", "fps_real",
                                           "current_time", "current_year", "event_type", "secure_mode", "os_type",
                                           "os_version", "browser_width"));

TEST_F(Variables, EveryPhysicsVariableFailsWithoutABody)
{
    // Walks the ids between two names, which works because the physics variables lie next to each
    // other, 52 to 79.
    for (int32_t id = Variable_BuiltIn_Find("phy_rotation"); id <= Variable_BuiltIn_Find("phy_col_normal_y"); ++id)
    {
        SValue out = SValue_MakeReal(-7);
        EXPECT_FALSE(Variable_GetValue(self, id, -1, &out)) << Variable_BuiltIn_Name(id);
        EXPECT_EQ(out.real, -7);  // a failing getter writes nothing
        SValue v = SValue_MakeReal(1);
        EXPECT_FALSE(Variable_SetValue(self, id, -1, &v)) << Variable_BuiltIn_Name(id);
    }
}

// ---- instance getters with logic of their own ----

TEST_F(Variables, ImageSingle)
{
    // While the image is animating, image_single reads -1. Writing -1 leaves the running animation
    // as it is; writing a frame sets image_index and stops the animation by setting image_speed to
    // 0, after which the variable reads as that frame.
    self->image_index = 5;
    EXPECT_EQ(GetReal("image_single"), -1);  // image_speed is 1
    Set("image_single", -1);
    EXPECT_EQ(self->image_index, 5);
    EXPECT_EQ(self->image_speed, 1);
    Set("image_single", 3);
    EXPECT_EQ(self->image_index, 3);
    EXPECT_EQ(self->image_speed, 0);
    EXPECT_EQ(GetReal("image_single"), 3);
}

TEST_F(Variables, DepthJoinsTheDepthChangesOnceAndOnlyWhenItChanges)
{
    // Starts from an empty list, so the counts below come from the writes in this test. Writing
    // the depth the instance already has adds nothing. Of two real changes the first puts it on
    // the list and the second only updates the depth, so there is one entry and the depth is 20.
    Run_ClearDeferredChanges();
    Set("depth", self->depth);
    EXPECT_EQ(Instance_DepthChanges()->count, 0);
    Set("depth", 10);
    Set("depth", 20);
    EXPECT_EQ(Instance_DepthChanges()->count, 1);
    EXPECT_EQ(self->depth, 20);
}

TEST_F(Variables, SpriteMeasuresAreScaledAndZeroWithoutASprite)
{
    // No sprite is set yet, and the width is 0 instead of a failure.
    EXPECT_EQ(GetReal("sprite_width"), 0);
    // A 32 x 16 sprite with its origin at (8, 4). With a horizontal scale of -2 the width is 32 *
    // -2 = -64 and the offset 8 * -2 = -16: the sign is kept. The height stays 16, as only the
    // horizontal scale changed.
    testworld::AddSprite(4, 32, 16, 8, 4);
    self->SetSpriteIndex(4);
    self->image_xscale = -2;
    EXPECT_EQ(GetReal("sprite_width"), -64);
    EXPECT_EQ(GetReal("sprite_height"), 16);
    EXPECT_EQ(GetReal("sprite_xoffset"), -16);
}

TEST_F(Variables, TheBoundingBoxFollowsThePosition)
{
    testworld::AddSprite(4, 10, 10);
    self->SetSpriteIndex(4);
    // This read settles the box at the old position. If writing x did not mark the box as out of
    // date, the next read would still give 0.
    EXPECT_EQ(GetReal("bbox_left"), 0);
    Set("x", 40);
    EXPECT_EQ(GetReal("bbox_left"), 40);
    // The right edge is the last pixel covered, 40 + 10 - 1, not the one after it.
    EXPECT_EQ(GetReal("bbox_right"), 49);
}

// The VM stores a field built-in in place as the table describes it: the
// float at its offset and, when it changed, the flag it marks; a value that
// leaves a flagged field as it was changes nothing, unless the float its
// setter hands on beside it is a NaN (then -0 over 0 is stored and the
// flag marked). That leaves what the setter leaves,
// the flag and -0 over 0 included, with the other fields numbers or NaNs.
TEST_F(Variables, FieldsStoredInPlaceLeaveWhatTheirSettersLeave)
{
    // Calls the given function with each row of the table that describes a float field. It serves
    // both to fill the neighbours with NaNs and to compare the two instances afterwards.
    auto floats = [](auto each) {
        for (int32_t other = 0; other < Variable_BuiltIn_Count(); ++other)
        {
            const SBuiltinVariable* o = Variable_BuiltIn_Get(other);
            if (o != nullptr && o->field.type == BUILTIN_FIELD_FLOAT)
                each(o);
        }
    };
    for (int32_t id = 0; id < Variable_BuiltIn_Count(); ++id)
    {
        // Rows without a field that may be stored in place, or without a setter to compare with,
        // are passed over.
        const SBuiltinVariable* e = Variable_BuiltIn_Get(id);
        if (e == nullptr || !e->field.set || e->setter == nullptr)
            continue;
        // The values cover both zeros and both signs; with NaNs around, the second run reaches the
        // case where the float beside the field is no number.
        for (bool nanAround : {false, true})
            for (double v : {0.0, -0.0, 2.5, -7.25})
            {
                // Fresh instances for each value, so both sides start from the same state and
                // nothing carries over from the value before.
                CInstance* bySetter = Command_CreateInstance(obj, 0, 0);
                CInstance* inPlace = Command_CreateInstance(obj, 0, 0);
                if (nanAround)
                    floats([&](const SBuiltinVariable* o) {
                        // The field under test keeps its own number; only the fields around it
                        // become NaN.
                        if (o == e)
                            return;
                        for (CInstance* inst : {bySetter, inPlace})
                        {
                            const float nan = std::nanf("");
                            std::memcpy(reinterpret_cast<char*>(inst) + o->field.offset, &nan, 4);
                        }
                    });
                // Cleared after the instances are made and filled, so that a flag found set later
                // was set by the store being tested.
                bySetter->bbox_dirty = inPlace->bbox_dirty = false;
                SValue value = SValue_MakeReal(v);
                ASSERT_TRUE(e->setter(bySetter, -1, &value)) << e->name;
                char* at = reinterpret_cast<char*>(inPlace) + e->field.offset;
                // From here the store is done by hand on the second instance, as the table row
                // describes it. field.with counts floats, not bytes, from the field to its
                // companion, and 0 means there is none; with then stays 0 and cannot count as a
                // NaN.
                float f = static_cast<float>(v), old, with = 0;
                std::memcpy(&old, at, 4);
                if (e->field.with != 0)
                    std::memcpy(&with, at + 4 * e->field.with, 4);
                // A negative dirty means the field has no flag, and the store is unconditional.
                // With a flag, f != old is false for -0 over 0, so the old 0 stays. with != with
                // is true only for a NaN, and then -0 is written and the flag set.
                if (e->field.dirty < 0 || f != old || with != with)
                {
                    std::memcpy(at, &f, 4);
                    if (e->field.dirty >= 0)
                        *(reinterpret_cast<char*>(inPlace) + e->field.dirty) = true;
                }
                // All float fields are compared, not just the one written, since a setter may
                // change others too. Two NaNs count as equal, and the sign is compared separately
                // because == cannot tell -0 from 0.
                floats([&](const SBuiltinVariable* o) {
                    const double a = Variable_FieldValue(bySetter, o->field), b = Variable_FieldValue(inPlace, o->field);
                    EXPECT_TRUE((a == b || (a != a && b != b)) && std::signbit(a) == std::signbit(b))
                        << e->name << " = " << v << ": " << o->name << " " << a << " against " << b;
                });
                EXPECT_EQ(bySetter->bbox_dirty, inPlace->bbox_dirty) << e->name << " = " << v << (nanAround ? " among NaNs" : "");
            }
    }
}

TEST_F(Variables, AlarmReadsClampTheIndex)
{
    // No index (-1) and an index far too large, 40, both read slot 0.
    self->alarm[0] = 9;
    EXPECT_EQ(GetReal("alarm"), 9);
    EXPECT_EQ(GetReal("alarm", 40), 9);
    EXPECT_EQ(GetReal("webgl_enabled"), 1);
}

// ---- globals ----

TEST_F(Variables, BackgroundAndViewArraysTakeAnIndexOutsideAsZero)
{
    // Index 9 is outside the views, so the write lands in view 0, which the read without an index
    // then returns.
    Set("view_xview", 100, 9);
    EXPECT_EQ(room.m_Views[0]->xview, 100);
    EXPECT_EQ(GetReal("view_xview"), 100);
    // yview holds whole numbers, so 2.5 becomes 2, the even neighbour. The angle is a float and
    // keeps its fraction.
    Set("view_yview", 2.5, 3);
    EXPECT_EQ(room.m_Views[3]->yview, 2);
    Set("view_angle", 0.1, 1);
    EXPECT_EQ(room.m_Views[1]->angle, 0.1f);

    room.m_Backgrounds[0]->visible = true;
    Set("background_visible", 0.5, 0);  // rounds to 0: rule B hides it
    EXPECT_FALSE(room.m_Backgrounds[0]->visible);
    // Shows the background again first, so that the false after -1 is the work of that write and
    // not left over from the one before.
    Set("background_visible", 1, 0);
    Set("background_visible", -1, 0);
    EXPECT_FALSE(room.m_Backgrounds[0]->visible);
    Set("background_x", 0.1, 7);
    EXPECT_EQ(room.m_Backgrounds[7]->x, 0.1f);
    // Rounds to the even neighbour of 255.5, which is 256; the value is not held to the range of a
    // byte.
    Set("background_blend", 255.5, 2);
    EXPECT_EQ(room.m_Backgrounds[2]->blend, 256u);
}

TEST_F(Variables, RoomSpeedBelowOneIsRefused)
{
    // 0.4 rounds to 0 and is refused: the write fails, the speed stays at 30 and a message is
    // left. 60.5 is accepted and rounds down to the even 60.
    room.m_Speed = 30;
    EXPECT_FALSE(Set("room_speed", 0.4));
    EXPECT_EQ(room.m_Speed, 30);
    EXPECT_NE(std::string(g_pErrorLast ? g_pErrorLast : "").find("Trying to set the room speed to a value <= 0."),
              std::string::npos);
    EXPECT_TRUE(Set("room_speed", 60.5));
    EXPECT_EQ(room.m_Speed, 60);
}

TEST_F(Variables, LivesAndHealthRunTheirEventsWhenTheyRunOut)
{
    // The handlers count how often each event runs, so one that runs twice or at the wrong moment
    // is noticed.
    int lives = 0, health = 0;
    On(obj, ev_other, ev_other_no_more_lives, [&lives](CInstance*, CInstance*) { ++lives; });
    On(obj, ev_other, ev_other_no_more_health, [&health](CInstance*, CInstance*) { ++health; });
    Instance_SetRunningLists(Instance_ActiveList(), Instance_DeactivatedList());
    g_RunState.lives = 3;
    // Lives are whole numbers, and the event runs when they pass from above 0 to 0 or less. 3 to 0
    // runs it; 0 to -1 does not, as they had already run out.
    Set("lives", 0.4);  // rounds to 0
    EXPECT_EQ(lives, 1);
    Set("lives", -1);  // from 0: nothing
    EXPECT_EQ(lives, 1);
    g_RunState.health = 10;
    // Health keeps its fraction, so 0.4 is still above 0 and no event runs until it is set to 0
    // itself.
    Set("health", 0.4);
    EXPECT_EQ(health, 0);
    EXPECT_EQ(g_RunState.health, 0.4);
    Set("health", 0);
    EXPECT_EQ(health, 1);
}

TEST_F(Variables, CaptionsKeepTheirOwnCopy)
{
    SValue text = SValue_MakeString("Points: ");
    Variable_SetValue(self, Id("caption_score"), -1, &text);
    // The text is freed before the caption is read back, so the read can succeed only if the
    // setter made a copy.
    SValue_Free(&text);
    SValue read = Get("caption_score");
    EXPECT_STREQ(SValue_AsText(&read), "Points: ");
    SValue_Free(&read);
}

TEST_F(Variables, ErrorVariables)
{
    // The limit lies exactly at 0.5, which counts as true. Rounding halves to even, as for other
    // variables here, would have made it 0.
    Set("error_occurred", 0.5);
    EXPECT_EQ(GetReal("error_occurred"), 1);
    Set("error_occurred", 0.49);
    EXPECT_EQ(GetReal("error_occurred"), 0);
    SValue text = SValue_MakeString("bad thing");
    Variable_SetValue(self, Id("error_last"), -1, &text);
    // Freed before the read, as with the captions: error_last has to hold a copy.
    SValue_Free(&text);
    SValue read = Get("error_last");
    EXPECT_STREQ(SValue_AsText(&read), "bad thing");
    SValue_Free(&read);
}

TEST_F(Variables, ArgumentsOfTheRunningScript)
{
    // The scope supplies the arguments the variables read. argument with an index and the numbered
    // names reach the same slots: argument[2] is the third value, 3, and argument1 the second, 2.
    SArgumentScope scope;
    SValue values[3] = {SValue_MakeReal(1), SValue_MakeReal(2), SValue_MakeReal(3)};
    scope.Set(3, values);
    EXPECT_EQ(GetReal("argument_count"), 3);
    EXPECT_EQ(GetReal("argument", 2), 3);
    EXPECT_EQ(GetReal("argument1"), 2);
    Set("argument", 9, 20);  // outside 0..15: slot 0
    // Reading through the other name shows that the write to index 20 really went to slot 0.
    EXPECT_EQ(GetReal("argument0"), 9);
    EXPECT_EQ(GetReal("argument", 3), 0);  // not provided: a fatal report, reads 0
    EXPECT_NE(std::string(g_pErrorLast ? g_pErrorLast : "").find("argument is not provided"), std::string::npos);
}

TEST_F(Variables, FixedValuesAndFolders)
{
    SValue guid = Get("game_guid");
    EXPECT_STREQ(SValue_AsText(&guid), "");
    SValue_Free(&guid);
    EXPECT_EQ(GetReal("secure_mode"), 0);
    EXPECT_EQ(GetReal("os_device"), -1);
    SValue dir = Get("program_directory");
    // Copied into a string before the value is freed, since the check and its message use it
    // afterwards.
    std::string d = SValue_AsText(&dir);
    SValue_Free(&dir);
    // The folder comes without a slash at its end, so code that joins a file name to it has to add
    // one. An empty result is accepted too.
    EXPECT_TRUE(d.empty() || d.back() != '/') << d;
}

TEST_F(Variables, TransitionKindAlwaysBecomesZero)
{
    RecordingConsole console;
    // Starts at 3 so that the 0 below must come from the setter. The 5 is not stored: whatever the
    // old kind was, the result here is 0, with a notice on the console.
    g_RunState.transitionKind = 3;
    Set("transition_kind", 5);
    EXPECT_EQ(g_RunState.transitionKind, 0);
    EXPECT_NE(console.text.find("BUG: Room transitions don't function well"), std::string::npos);
}

TEST_F(Variables, InstanceIdWalksTheActiveListWithoutALiveTest)
{
    Instance_SetRunningLists(Instance_ActiveList(), Instance_DeactivatedList());
    // The destroyed instance is still in the active list, and its memory is still valid, so self
    // can be read below. instance_id does not filter it out, and instance_count still counts it.
    Command_DestroyInstance(self);
    EXPECT_EQ(GetReal("instance_id", 0), self->id);
    // Past the end of the list the result is -4. No index (-1) gives -4 as well; unlike the view
    // and background arrays, it is not taken as 0.
    EXPECT_EQ(GetReal("instance_id", 1), -4);
    EXPECT_EQ(GetReal("instance_id"), -4);
    EXPECT_EQ(GetReal("instance_count"), 1);
}
}  // namespace
