// The event, external-call, debug-message and variable-access built-ins.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../runtime/Test_InstanceWorld.h"
#include "BuiltinsTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Options/Options.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/External/External.h"

using namespace builtinstest;

namespace
{
namespace fs = std::filesystem;

// Collects the output console's text while it is installed.
class OutputRecorder : public tagIConsole
{
public:
    // Installs itself on construction and hands the console back on destruction, so recorders must
    // end in the reverse order of their making.
    OutputRecorder() : m_Saved(OutputConsole) { OutputConsole = this; }
    ~OutputRecorder() override { OutputConsole = m_Saved; }
    // A copy's destructor would also write m_Saved to OutputConsole, possibly while the first
    // recorder is still in use.
    OutputRecorder(const OutputRecorder&) = delete;
    OutputRecorder& operator=(const OutputRecorder&) = delete;
    void OutputV(const char* format, va_list args) override
    {
        char buffer[4096];
        // One call keeps at most 4095 characters; vsnprintf cuts the rest and still ends the text
        // with a zero.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
    }
    std::string text;

private:
    tagIConsole* m_Saved;
};

// Adds the variable tables, a registered function table and two saved global settings to the world
// of objects and instances. Tests may change those settings freely, because TearDown restores what
// SetUp saved.
class MiscFunctions : public testworld::World
{
protected:
    void SetUp() override
    {
        testworld::World::SetUp();
        Variable_BuiltIn_Init();
        Variable_InitGlobals();
        table = new RegisteredTable();
        savedUnset = GameOptions.uninitialisedVariables;
        // With this off, a name that was never set still counts as existing; GlobalVariablesByName
        // turns it on to see the other answer.
        GameOptions.uninitialisedVariables = false;
        savedDialog = g_ShowErrorDialog;
        g_ShowErrorDialog = false;
    }
    void TearDown() override
    {
        g_ShowErrorDialog = savedDialog;
        GameOptions.uninitialisedVariables = savedUnset;
        delete table;
        testworld::World::TearDown();
    }

    // Calls by name; the arguments are taken over and released.
    SValue CallV(const char* name, std::vector<SValue> args, CInstance* self = nullptr)
    {
        // Starting from real 0 means a built-in that leaves its result alone reads as 0, which
        // several tests rely on.
        SValue result = SValue_MakeReal(0);
        int32_t id = IdOf(name);
        // EXPECT does not stop the test, so an unknown name is recorded, the call is skipped and 0
        // comes back.
        EXPECT_GE(id, 0) << name;
        if (id >= 0)
            Code_Function_Entry(id)->function(&result, self, self, static_cast<int32_t>(args.size()), args.data());
        // The arguments are freed even when the name was unknown, so a caller must not use or free
        // a value it has passed in.
        for (SValue& a : args)
            SValue_Free(&a);
        // The result belongs to the caller, who has to free it when it may hold text; CallR does
        // so itself.
        return result;
    }
    double CallR(const char* name, std::vector<SValue> args, CInstance* self = nullptr)
    {
        SValue r = CallV(name, std::move(args), self);
        // The number is read out before the value that holds it is released.
        double v = SValue_AsReal(&r);
        SValue_Free(&r);
        return v;
    }
    static SValue R(double r) { return SValue_MakeReal(r); }
    static SValue T(const char* t) { return SValue_MakeString(t); }
    // No error yet reads as empty text, so comparing with "" asserts that nothing was reported.
    static std::string LastError() { return g_pErrorLast ? g_pErrorLast : ""; }
    static bool Reported(const char* text) { return LastError().find(text) != std::string::npos; }

    // Held by pointer so that a test can replace the table with one registered differently.
    RegisteredTable* table = nullptr;
    bool savedUnset = false;
    bool savedDialog = true;
};

// ---- events ----

TEST_F(MiscFunctions, EventUserRunsOtherEventTenHigher)
{
    int32_t obj = MakeObject();
    std::vector<int> ran;
    On(obj, 7, 13, [&](CInstance*, CInstance*) { ran.push_back(13); });
    On(obj, 7, 25, [&](CInstance*, CInstance*) { ran.push_back(25); });
    CInstance* self = Command_CreateInstance(obj, 0, 0);
    // 3 + 10 gives event 13, and 15 below gives 25; 4 would be 14, which has no handler.
    CallR("event_user", {R(3)}, self);
    CallR("event_user", {R(4)}, self);  // no such event: nothing
    CallR("event_user", {R(15)}, self);
    // 12.6 is rounded to 13; cutting it to 12 would find no handler and leave the list one short.
    CallR("event_perform", {R(7), R(12.6)}, self);
    CallR("event_perform_object", {R(obj), R(7), R(25)}, self);
    EXPECT_EQ(ran, (std::vector<int>{13, 25, 13, 25}));
}

TEST_F(MiscFunctions, EventInheritedRunsTheNearestAncestorsEvent)
{
    int32_t grandparent = MakeObject();
    // The middle object gets no handler, so the search has to pass over it to reach the
    // grandparent.
    int32_t parent = MakeObject(grandparent);
    int32_t child = MakeObject(parent);
    int32_t orphan = MakeObject();
    std::vector<std::string> ran;
    CInstance* seen = nullptr;
    On(grandparent, 7, 10, [&](CInstance* self, CInstance*) {
        ran.push_back("grandparent");
        seen = self;
    });
    On(child, 7, 10, [&](CInstance* self, CInstance*) {
        ran.push_back("child");
        // The built-in is called while the child's own event is running, which is how it knows the
        // event and object to start from.
        CallR("event_inherited", {}, self);
    });
    On(orphan, 7, 10, [&](CInstance* self, CInstance*) {
        ran.push_back("orphan");
        CallR("event_inherited", {}, self);
    });
    CInstance* c = Command_CreateInstance(child, 0, 0);
    PerformInstanceEvent(c, c, 7, 10);
    EXPECT_EQ(ran, (std::vector<std::string>{"child", "grandparent"}));
    // The ancestor's event runs on the child's instance, not on one of the ancestor's.
    EXPECT_EQ(seen, c);
    ran.clear();
    CInstance* o = Command_CreateInstance(orphan, 0, 0);
    PerformInstanceEvent(o, o, 7, 10);
    // Without a parent, event_inherited does nothing and reports no error.
    EXPECT_EQ(ran, (std::vector<std::string>{"orphan"}));
    EXPECT_EQ(LastError(), "");
}

// ---- external functions ----

class ExternalFunctions : public MiscFunctions
{
protected:
    // Builds a small real shared library with the system's C compiler, so that the external
    // functions load and call actual machine code.
    void SetUp() override
    {
        MiscFunctions::SetUp();
        // The process id in the name keeps test runs going on at the same time out of each other's
        // directory.
        root = fs::temp_directory_path() / ("tq_ext_" + std::to_string(getpid()));
        fs::create_directories(root);
        // The temporary stream closes at the end of this statement, so the source is fully written
        // before the compiler reads it.
        std::ofstream(root / "add.c") << "double add(double a, double b) { return a + b; }\n";
        // Stays false when the compiler is missing or fails; only the test that really calls the
        // library insists on it.
        built = std::system(("cc -shared -fPIC -o '" + (root / "add.so").string() + "' '" +
                             (root / "add.c").string() + "'")
                                .c_str()) == 0;
        // Lets the tests name the library without a path.
        LoadSave_SetProgramDirectory(root.string().c_str());
    }
    void TearDown() override
    {
        // The library is released before its file is deleted.
        DLL_Free("add.so");
        DLL_Shutdown();
        LoadSave_SetProgramDirectory(nullptr);
        // With an error code passed in, a failed removal is ignored instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
        MiscFunctions::TearDown();
    }
    fs::path root;
    bool built = false;
};

TEST_F(ExternalFunctions, DefinitionReports)
{
    // The third number is the declared count and the ones after it are the kinds. So {0, 0, 2, 0}
    // declares two and gives one, while {0, 0, 5, 0, 1, 0, 0, 0} has the right number but makes
    // the second of five arguments a string.
    struct SCase
    {
        std::vector<double> numbers;  // after the names: convention, result kind, count, kinds
        double result;
        const char* message;  // null: nothing reported
    } cases[] = {
        {{0, 0}, 0, "Wrong number of arguments to external_define()"},
        {{0, 0, 2, 0}, 0, "Wrong number of arguments to external_define()"},
        {{0, 0, 5, 0, 1, 0, 0, 0}, 0, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 2, 0, 0, 0}, 0, "Wrong number of arguments to external_define()"},
        {{0, 0, 1}, 0, "Wrong number of arguments to external_define()"},
    };
    for (const SCase& c : cases)
    {
        Code_Error_Reset();
        // Built afresh for each row, because the call frees the values it is given.
        std::vector<SValue> args{T("add.so"), T("add")};
        for (double n : c.numbers)
            args.push_back(R(n));
        EXPECT_EQ(CallR("external_define", std::move(args)), c.result);
        EXPECT_TRUE(Reported(c.message)) << c.message << " / " << LastError();
    }
    // 17 arguments cannot be written in one call, so the count comes first.
    Code_Error_Reset();
    std::vector<SValue> many{T("add.so"), T("add"), R(0), R(0), R(17)};
    for (int i = 0; i < 17; ++i)
        many.push_back(R(0));
    EXPECT_EQ(CallR("external_define", std::move(many)), 0);
    EXPECT_TRUE(Reported("DLL functions can have at most 16 arguments"));

    Code_Error_Reset();
    // A definition with bad arguments gives 0, but one whose library cannot be found gives -1.
    EXPECT_EQ(CallR("external_define", {T("nothere.dll"), T("add"), R(0), R(0), R(2), R(0), R(0)}), -1);
    EXPECT_TRUE(Reported("Error defining an external function."));
    Code_Error_Reset();
    EXPECT_EQ(CallR("external_define2", {T("nothere.dll"), T("add"), R(0), R(0), R(0)}), -1);
    EXPECT_TRUE(Reported("Error defining an external function."));
}

TEST_F(ExternalFunctions, CallsByIdAndCount)
{
    ASSERT_TRUE(built);
    // Asks for add.dll although only add.so was built, so the definition succeeds only if the file
    // name is adapted to the platform.
    double id = CallR("external_define", {T("add.dll"), T("add"), R(1), R(0), R(2), R(0), R(0)});
    ASSERT_GE(id, 0);
    double fixed = CallR("external_define2", {T("add.so"), T("add"), R(0), R(0), R(0)});
    ASSERT_GE(fixed, 0);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(CallR("external_call", {R(id), R(2), R(3)}), 5);
    // The id is converted to a whole number first, so 0.2 too much still finds the same function.
    EXPECT_EQ(CallR("external_call2", {R(fixed + 0.2), R(1.5), R(1)}), 2.5);
    EXPECT_EQ(CallR("external_call", {R(id), R(2), R(3), R(4)}), 0);  // three for two
    EXPECT_EQ(CallR("external_call", {R(42), R(2), R(3)}), 0);
    // Freeing by file name ends the functions defined from that library, so the id that worked
    // above now gives 0.
    CallR("external_free", {T("add.so")});
    EXPECT_EQ(CallR("external_call2", {R(fixed), R(1), R(1)}), 0);
    EXPECT_EQ(LastError(), "");  // calls fail silently
}

TEST_F(MiscFunctions, SteamFlagRemovesTheExternalNames)
{
    // The old table is removed before the new one registers; TearDown deletes whichever table is
    // there at the end.
    delete table;
    table = new RegisteredTable(true);
    for (const char* name : {"external_define", "external_call", "external_free", "external_define8", "external_call8"})
        EXPECT_EQ(IdOf(name), -1) << name;
    // Shows that the flag drops the external group and not the whole table.
    EXPECT_GE(IdOf("show_debug_message"), 0);
}

// ---- debug output ----

TEST_F(MiscFunctions, DebugMessageAndOverlay)
{
    {
        // The inner block ends the recorder's life, so the console is back before the overlay part
        // runs.
        OutputRecorder output;
        CallR("show_debug_message", {T("hello")});
        CallR("show_debug_message", {R(2.5)});
        // Each message gets its own line end, and a real that is not whole is written with two
        // decimals.
        EXPECT_EQ(output.text, "hello\n2.50\n");
    }
    uint32_t saved = g_Runner.debugOverlayFlags;
    g_Runner.debugOverlayFlags = 0x1;
    CallR("show_debug_overlay", {R(1)});
    // The overlay sets bit 0x2 and has to leave bit 0x1 as it found it.
    EXPECT_EQ(g_Runner.debugOverlayFlags, 0x3u);
    // Were the text read as a number, it would be 0 and clear the bit.
    CallR("show_debug_overlay", {T("0")});  // not a real: nothing
    EXPECT_EQ(g_Runner.debugOverlayFlags, 0x3u);
    // Exactly one half counts as off here.
    CallR("show_debug_overlay", {R(0.5)});
    EXPECT_EQ(g_Runner.debugOverlayFlags, 0x1u);
    g_Runner.debugOverlayFlags = saved;
}

// ---- variables by name ----

TEST_F(MiscFunctions, GlobalVariablesByName)
{
    EXPECT_EQ(Code_Variable_Find("never_used_before"), -1);
    EXPECT_EQ(CallR("variable_global_exists", {T("never_used_before")}), 1);
    EXPECT_GE(Code_Variable_Find("never_used_before"), 0);  // the query added the name

    CallR("variable_global_set", {T("points"), R(5)});
    SValue whole = SValue_MakeReal(0);
    // Index -1 asks for the plain variable rather than an array element.
    ASSERT_TRUE(Variable_GetGlobal(Code_Variable_Find("points"), -1, &whole));
    EXPECT_TRUE(SValue_IsReal(&whole));  // a plain value, not an array
    EXPECT_EQ(whole.real, 5);
    EXPECT_EQ(CallR("variable_global_get", {T("points")}), 5);

    CallR("variable_global_array_set", {T("table"), R(31999), R(7)});
    // 31999 is the highest index allowed; 32000 reads as 0 and is reported.
    EXPECT_EQ(CallR("variable_global_array_get", {T("table"), R(31999)}), 7);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(CallR("variable_global_array_get", {T("table"), R(32000)}), 0);
    EXPECT_TRUE(Reported("Array index >= 32000"));

    Code_Error_Reset();
    CallR("variable_global_array2_set", {T("grid"), R(2), R(5), T("cell")});
    SValue cell = SValue_MakeReal(0);
    // Two indexes are folded into one as first * 32000 + second, so [2, 5] is element 64005.
    ASSERT_TRUE(Variable_GetGlobal(Code_Variable_Find("grid"), 2 * 32000 + 5, &cell));
    EXPECT_STREQ(SValue_AsText(&cell), "cell");
    SValue_Free(&cell);
    SValue got = CallV("variable_global_array2_get", {T("grid"), R(2), R(5)});
    EXPECT_STREQ(SValue_AsText(&got), "cell");
    SValue_Free(&got);
    // Folded, [1, 32000] would be 64000, the same element as [2, 0], so the second index has to be
    // refused.
    CallR("variable_global_array2_set", {T("grid"), R(1), R(32000), R(1)});
    EXPECT_TRUE(Reported("Array index >= 32000"));

    // A built-in name is a global of that id; the built-in is not touched.
    CInstance* self = Command_CreateInstance(MakeObject(), 10, 0);
    CallR("variable_global_set", {T("x"), R(99)}, self);
    EXPECT_EQ(CallR("variable_global_get", {T("x")}, self), 99);
    EXPECT_EQ(CallR("variable_local_get", {T("x")}, self), 10);

    // From here an unset name does not exist, and reading it gives 12345678.9 instead of 0.
    GameOptions.uninitialisedVariables = true;
    EXPECT_EQ(CallR("variable_global_exists", {T("still_unset")}), 0);
    EXPECT_EQ(CallR("variable_global_get", {T("still_unset")}), 12345678.9);
}

TEST_F(MiscFunctions, LocalVariablesGoThroughTheBuiltIns)
{
    CInstance* self = Command_CreateInstance(MakeObject(), 3, 4);
    EXPECT_EQ(CallR("variable_local_get", {T("y")}, self), 4);
    CallR("variable_local_set", {T("x"), R(12)}, self);
    // The name x leads to the instance's own field, not to a separate variable.
    EXPECT_EQ(self->x, 12);
    double id = self->id;
    CallR("variable_local_set", {T("id"), R(5)}, self);  // read-only: nothing, no report
    EXPECT_EQ(self->id, id);
    EXPECT_EQ(LastError(), "");
    CallR("variable_local_set", {T("hp"), R(30)}, self);
    EXPECT_EQ(CallR("variable_local_exists", {T("hp")}, self), 1);
    EXPECT_EQ(CallR("variable_local_get", {T("hp")}, self), 30);
    CallR("variable_local_array2_set", {T("m"), R(1), R(2), R(8)}, self);
    // [1, 2] is stored at 32002, yet the one-index form refuses that number; only the two-index
    // form below reaches the element.
    EXPECT_EQ(CallR("variable_local_array_get", {T("m"), R(32002)}, self), 0);
    EXPECT_TRUE(Reported("Array index >= 32000"));
    EXPECT_EQ(CallR("variable_local_array2_get", {T("m"), R(1), R(2)}, self), 8);
}
}  // namespace
