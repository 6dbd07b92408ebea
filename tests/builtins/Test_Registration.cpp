/*
 * Checks the table of built-in functions that InitTQLFunctions fills: names, argument counts,
 * order and shared bodies. Because an id is a position in the table, adding or removing one entry
 * moves every later id. The tests therefore compare the whole table with a stored text and check
 * fixed counts and chosen ids. The table is global, so each test frees it or leaves that to a
 * RegisteredTable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BuiltinsTestSupport.h"
#include "TestSupport.h"

using namespace builtinstest;

namespace
{
std::string g_Groups;

// Runs for each piece of text the registration prints. A group's label appears before its
// functions are added, so the count at that moment is the id of the group's first function. Texts
// without the two dots, such as the closing one, are passed over.
void NoteLabel(const char* text)
{
    std::string t = text;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "..") == 0)
        g_Groups += "group " + t + " " + std::to_string(Code_Function_Count()) + "\n";
}

// The labels line, the count, where each group starts, then every entry.
std::string DescribeRegistration(bool steam)
{
    // The callback can reach no local variable, so the group lines collect in a global that must
    // be emptied for each run.
    g_Groups.clear();
    std::string labels;
    {
        RecordingConsole console;
        console.onText = NoteLabel;
        InitTQLFunctions(steam);
        labels = console.text;
    }
    std::string out = "labels " + labels;
    out += "count " + std::to_string(Code_Function_Count()) + "\n";
    out += g_Groups;
    for (int32_t i = 0; i < Code_Function_Count(); ++i)
    {
        const SBuiltinFunction* e = Code_Function_Entry(i);
        out += std::to_string(i) + " " + e->name + " " + std::to_string(e->argCount) + "\n";
    }
    Code_Function_Free();
    return out;
}
}  // namespace

// The whole table is fixed: ids are what compiled game code binds to.
// TQ_UPDATE_GOLDEN=1 rewrites the file after a deliberate change.
TEST(BuiltinRegistration, MatchesTheGoldenTable)
{
    std::string path = testsupport::FixturePath("builtins/registration.txt");
    std::string actual = DescribeRegistration(false);
    // When rewriting, the file is written before the comparison reads it.
    if (std::getenv("TQ_UPDATE_GOLDEN"))
        testsupport::WriteFile(path, actual);
    EXPECT_EQ(actual, testsupport::ReadFile(path));
}

TEST(BuiltinRegistration, CountOrderAndFirstName)
{
    RecordingConsole console;
    InitTQLFunctions(false);
    EXPECT_EQ(console.text,
              "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
              "DPlay..Physics..Gamepad..Buffers..Networking..Shaders..Zudo..Fini\n");
    EXPECT_EQ(Code_Function_Count(), 1790);
    EXPECT_STREQ(Code_Function_Entry(0)->name, "move_random");
    EXPECT_EQ(Code_Function_Entry(0)->argCount, 2);
    // Distinct from argCount: this entry takes two arguments, yet its callCount starts at -1.
    EXPECT_EQ(Code_Function_Entry(0)->callCount, -1);
    Code_Function_Free();
}

TEST(BuiltinRegistration, SteamFlagLeavesOutTheExternalCallsAndShiftsLaterIds)
{
    int32_t handleWithout, handleWith, eventPerform;
    {
        // The inner scope frees the first table before the second is registered, so just the plain
        // ids are carried over.
        RegisteredTable table(false);
        handleWithout = IdOf("window_handle");
        eventPerform = IdOf("event_perform_object");
        EXPECT_GE(IdOf("external_call8"), 0);
    }
    RegisteredTable table(true);
    EXPECT_EQ(Code_Function_Count(), 1769);
    handleWith = IdOf("window_handle");
    // 1790 - 1769 = 21 entries are left out. window_handle comes after them and moves down by 21;
    // event_perform_object comes before them and keeps its id.
    EXPECT_EQ(handleWith, handleWithout - 21);
    EXPECT_EQ(IdOf("event_perform_object"), eventPerform);
    for (const char* name : {"external_define", "external_call", "external_free", "external_define0", "external_call8"})
        EXPECT_EQ(IdOf(name), -1) << name;
}

TEST(BuiltinRegistration, ASecondRunRegistersAfresh)
{
    RegisteredTable first;
    RecordingConsole quiet;
    // The first table is still registered here. Appending to it would give 3580 entries.
    InitTQLFunctions(false);
    EXPECT_EQ(Code_Function_Count(), 1790);
    EXPECT_EQ(IdOf("move_random"), 0);
}

TEST(BuiltinRegistration, AnyCountNamesAreTheTwelveThatTestTheirOwnCount)
{
    RegisteredTable table;
    std::string anyCount;
    // A negative argument count marks a function that accepts any number. The names are joined in
    // id order, so their order is checked too.
    for (int32_t i = 0; i < Code_Function_Count(); ++i)
        if (Code_Function_Entry(i)->argCount < 0)
            anyCount += std::string(Code_Function_Entry(i)->name) + " ";
    EXPECT_EQ(anyCount,
              "min max mean median choose script_execute external_define external_call shader_set_uniform_i "
              "shader_set_uniform_f analytics_event_ext winphone_tile_cycle_images ");
}

TEST(BuiltinRegistration, EveryWindows8NameSharesTheNotSupportedBody)
{
    RegisteredTable table;
    RecordingConsole console;
    SValue result = SValue_MakeReal(0);
    BuiltinFunctionProc body = Code_Function_Entry(IdOf("win8_search_enable"))->function;
    EXPECT_EQ(Code_Function_Entry(IdOf("win8_livetile_notification_end"))->function, body);
    // Called without instances or arguments, which is enough because this body just prints its
    // line.
    body(&result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(console.text, "Windows8 functionality not supported\n");
    EXPECT_EQ(result.real, 0.0);
}

TEST(BuiltinRegistration, MoveBounceAndMoveBounceSolidShareOneBody)
{
    RegisteredTable table;
    EXPECT_EQ(Code_Function_Entry(IdOf("move_bounce"))->function,
              Code_Function_Entry(IdOf("move_bounce_solid"))->function);
}
