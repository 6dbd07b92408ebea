/*
 * Checks the table of named constants: the built-in entries, the two ways of finding one by name,
 * and the definitions added at run time. The table is global, so the fixture empties it before and
 * after each test, and a test that needs the built-in entries calls Code_Constant_Init itself.
 * Messages about refused names go to a handler that stores the text in g_LastMessage, where the
 * tests compare it. Definitions are appended, and a search finds the newest entry of a name first.
 */
#include <set>
#include <string>

#include "ScriptTestSupport.h"
#include "core/Text/TextUtil.h"
#include "script/Constant/Code_Constant.h"

namespace
{
std::string g_LastMessage;
// Stands in for the message box, so a refused name leaves its text for the test and nothing waits
// for a user. A null text is stored as an empty one, since a std::string must not be assigned from
// null.
int CaptureMessage(const char* text)
{
    g_LastMessage = text ? text : "";
    return 1;
}

class ConstantTest : public scripttest::ScriptFixture
{
protected:
    // The base fixture goes first here and last in TearDown, so its error and dialog settings hold
    // while the constants are freed and the handler is swapped.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        Code_Constant_Free();
        ShowMessage_SetHandler(CaptureMessage);
        g_LastMessage.clear();
    }
    void TearDown() override
    {
        ShowMessage_SetHandler(nullptr);
        Code_Constant_Free();
        ScriptFixture::TearDown();
    }
    double LookupReal(const char* name)
    {
        const SValue* v = Code_Constant_Lookup(name);
        EXPECT_NE(v, nullptr) << name;
        // A missing name is reported here and yields a number that no table row expects, so the
        // loop over the table goes on instead of reading through null.
        return v ? v->real : -123456.0;
    }
};

TEST_F(ConstantTest, BuiltInTableHas363UniqueRealConstantsInOrder)
{
    Code_Constant_Init(false);
    ASSERT_GE(Code_Constant_Count(), CONSTANT_BUILTIN_COUNT);
    std::set<std::string> names;
    for (int32_t i = 0; i < CONSTANT_BUILTIN_COUNT; ++i)
    {
        names.insert(Code_Constant_Name(i));
        EXPECT_TRUE(SValue_IsReal(Code_Constant_Value(i))) << Code_Constant_Name(i);
    }
    // The set drops duplicates, so its size reaches 363 only if no name occurs twice.
    EXPECT_EQ(names.size(), 363u);
    EXPECT_STREQ(Code_Constant_Name(0), "self");
    EXPECT_STREQ(Code_Constant_Name(CONSTANT_BUILTIN_COUNT - 1), "lb_disp_time_ms");
    EXPECT_TRUE(names.count("dll_cdecl") && names.count("dll_stdcall"));
}

TEST_F(ConstantTest, SteamFlagLeavesOutTheExternalCallConstants)
{
    Code_Constant_Init(true);
    std::set<std::string> names;
    // Without the two dll_ names 361 entries remain, at indices 0 to 360. The last name is the
    // same as in the full table, so the later entries have moved up and left no gap.
    for (int32_t i = 0; i < 361; ++i)
        names.insert(Code_Constant_Name(i));
    EXPECT_EQ(names.size(), 361u);
    EXPECT_STREQ(Code_Constant_Name(360), "lb_disp_time_ms");
    EXPECT_EQ(Code_Constant_Lookup("dll_cdecl"), nullptr);
    EXPECT_EQ(Code_Constant_Lookup("dll_stdcall"), nullptr);
    SValue v;
    EXPECT_FALSE(Code_Constant_Resolve("dll_cdecl", &v));
}

// Values where a slip is easy: gaps in runs, shared values, odd orders.
struct SExpected
{
    const char* name;
    double value;
};
// Some names share a number on purpose, such as ev_alarm and bm_one with 2, so a value alone does
// not identify a constant.
TEST_F(ConstantTest, ValuesThatAreEasyToGetWrong)
{
    Code_Constant_Init(false);
    const SExpected table[] = {
        {"local", -7},           {"global", -5},          {"noone", -4},
        {"pi", 3.1415927410125732}, {"c_orange", 4235519},  {"c_silver", 12632256},
        {"c_ltgray", 12632256},  {"c_aqua", 16776960},    {"c_purple", 8388736},
        {"bm_zero", 1},          {"bm_one", 2},           {"bm_inv_dest_colour", 10},
        {"bm_src_alpha_sat", 11}, {"mb_any", -1},         {"mb_middle", 3},
        {"vk_backspace", 8},     {"vk_printscreen", 44},  {"vk_up", 38},
        {"vk_right", 39},        {"vk_multiply", 106},    {"vk_add", 107},
        {"vk_subtract", 109},    {"vk_lshift", 160},      {"vk_rshift", 161},
        {"vk_lcontrol", 162},    {"vk_ralt", 165},        {"vk_f12", 123},
        {"vk_numpad9", 105},     {"gp_face1", 32769},     {"gp_axisrv", 32788},
        {"ev_step", 3},          {"ev_alarm", 2},         {"ev_collision", 4},
        {"ev_keyrelease", 10},   {"ev_global_release", 13}, {"ev_joystick1_button1", 21},
        {"ev_joystick1_button8", 28}, {"ev_joystick2_left", 31}, {"ev_joystick2_button8", 43},
        {"ev_global_left_button", 50}, {"ev_global_middle_release", 58}, {"ev_mouse_wheel_down", 61},
        {"ev_user0", 10},        {"ev_user15", 25},       {"ev_close_button", 30},
        {"ev_gui", 64},          {"ty_string", 1},        {"dll_stdcall", 1},
        {"fa_archive", 32},      {"fa_center", 1},        {"fa_bottom", 2},
        {"cr_none", -1},         {"cr_beam", -4},         {"cr_size_nesw", -6},
        {"cr_size_all", -22},    {"pt_shape_snow", 13},   {"ps_shape_line", 3},
        {"ps_deflect_horizontal", 1}, {"ef_snow", 11},    {"display_portrait_flipped", 3},
        {"phy_joint_angle", 8},  {"phy_joint_motor_speed", 7}, {"phy_joint_frequency", 18},
        {"phy_debug_render_collision_pairs", 64}, {"audio_falloff_exponent_distance_clamped", 6},
        {"audio_new_system", 1}, {"ov_achievements", 5},  {"lb_disp_time_ms", 3},
        {"se_equalizer", 64},    {"pr_trianglefan", 6},
    };
    for (const SExpected& e : table)
        EXPECT_EQ(LookupReal(e.name), e.value) << e.name;
    // pi is the float value widened, not the double nearest to pi.
    EXPECT_NE(LookupReal("pi"), 3.14159265358979323846);
}

TEST_F(ConstantTest, ResolveIsCaseSensitiveButLookupIsNot)
{
    Code_Constant_Init(false);
    SValue v;
    ASSERT_TRUE(Code_Constant_Resolve("c_red", &v));
    EXPECT_EQ(v.real, 255);
    EXPECT_FALSE(Code_Constant_Resolve("C_RED", &v));
    // A failed Resolve still writes its output: the 255 from the call before is replaced by a real
    // zero.
    EXPECT_EQ(v.real, 0);
    const SValue* found = Code_Constant_Lookup("C_RED");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->real, 255);
    EXPECT_EQ(Code_Constant_Lookup("no_such_constant"), nullptr);
}

TEST_F(ConstantTest, LatestDefinitionWins)
{
    Code_Constant_Init(false);
    // Defining a known name succeeds and hides the built-in 255 from both searches, the exact one
    // and the one that ignores case.
    EXPECT_TRUE(Code_Constant_Define("c_red", "7"));
    SValue v;
    ASSERT_TRUE(Code_Constant_Resolve("c_red", &v));
    EXPECT_EQ(v.real, 7);
    EXPECT_EQ(Code_Constant_Lookup("C_Red")->real, 7);
}

TEST_F(ConstantTest, DefineTrimsTheNameAndRefusesInvalidOnes)
{
    EXPECT_TRUE(Code_Constant_Define(" \tMY_CONST  ", "12"));
    // The newest definition has the highest index, so count minus one names the entry just added.
    EXPECT_STREQ(Code_Constant_Name(Code_Constant_Count() - 1), "MY_CONST");
    EXPECT_TRUE(g_LastMessage.empty());

    struct SBad
    {
        const char* name;
        const char* message;
    };
    // The message holds the trimmed name followed by two blanks. A name of blanks only trims to
    // nothing, which leaves three blanks in a row between "name" and "is".
    const SBad bad[] = {
        {"1abc", "Constant name 1abc  is not valid."},
        {"a-b", "Constant name a-b  is not valid."},
        {"   ", "Constant name   is not valid."},
    };
    for (const SBad& b : bad)
    {
        int32_t before = Code_Constant_Count();
        g_LastMessage.clear();
        EXPECT_FALSE(Code_Constant_Define(b.name, "1")) << b.name;
        EXPECT_EQ(g_LastMessage, b.message);
        // A refused definition must not leave a half-made entry behind.
        EXPECT_EQ(Code_Constant_Count(), before);
    }
    EXPECT_TRUE(Code_Constant_IsValidName("_x9"));
    EXPECT_FALSE(Code_Constant_IsValidName(""));
    EXPECT_FALSE(Code_Constant_IsValidName(nullptr));
}

TEST_F(ConstantTest, ValueTextsBecomeValues)
{
    Code_Constant_Init(false);
    struct SCase
    {
        const char* text;
        bool isText;
        double real;
        const char* str;
    };
    // The text decides the type: decimal, exponent and $ hexadecimal forms become reals, and so do
    // empty and null texts, as 0. Quotes are removed from a quoted text, and the name of a known
    // constant gives its value, which is why Init runs first. What fits none of these stays text,
    // as "1,5" does with its comma.
    const SCase cases[] = {
        {"12.5", false, 12.5, ""},  {" -3 ", false, -3, ""},   {"1e3", false, 1000, ""},
        {"$FF", false, 255, ""},    {"", false, 0, ""},        {nullptr, false, 0, ""},
        {"\"hi there\"", true, 0, "hi there"}, {"c_red", false, 255, ""},
        {"1,5", true, 0, "1,5"},    {"abc", true, 0, "abc"},
    };
    for (const SCase& c : cases)
    {
        // Each round defines the same name again, so the lookup below depends on the newest
        // definition being found first.
        ASSERT_TRUE(Code_Constant_Define("k", c.text));
        const SValue* v = Code_Constant_Lookup("k");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(SValue_IsString(v), c.isText) << (c.text ? c.text : "(null)");
        if (c.isText)
            EXPECT_STREQ(SValue_AsText(v), c.str);
        else
            EXPECT_EQ(v->real, c.real) << (c.text ? c.text : "(null)");
    }
}
}  // namespace
