/*
 * Pins down the exact wording and the side effects of error reporting, from compile errors and
 * dialog text to the runtime report with its call stack and variable dump. Error state, hooks and
 * run state are global, so the tests put them back to known values around their work. A scripted
 * responder stands in for the user, and hooks supply the event, names and stack frames that the
 * report is built from. Most checks then compare the stored last error, the captured console
 * output and the recorded dialog requests with one another's expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Options/Options.h"
#include "runtime/Run/Run_State.h"
#include "runner/Runner/Runner_CommandLine.h"

namespace
{
const std::string kHashes(92, '#');
const std::string kDashes(92, '-');

// Every test answers dialogs with a script, so nothing ever waits for a user.
class ErrorReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests share these globals, so each one has to start from known values. The -1 in
        // newRoom lets a test see whether an error asked for a room change.
        Code_Error_Reset();
        Code_Error_Hooks() = SErrorContextHooks{};
        m_Old = Dialog_SetResponder(&responder);
        g_ShowErrorDialog = true;
        g_RunState.newRoom = -1;
    }
    void TearDown() override
    {
        // The responder is a member and dies with the fixture, so the earlier one must be back in
        // place before that.
        Dialog_SetResponder(m_Old);
        Code_Error_Hooks() = SErrorContextHooks{};
        Code_Error_Reset();
        g_ShowErrorDialog = true;
        g_RunState.newRoom = -1;
        // SetUp does not touch this option, so a test that turns it on relies on this line to keep
        // it from reaching the next test.
        GameOptions.abortOnAllErrors = false;
    }
    CScriptedResponder responder;

private:
    IDialogResponder* m_Old = nullptr;
};

// ---- compile errors ----

TEST(CompileError, TextsOfProgramAndExpression)
{
    struct Case
    {
        const char* code;
        ECodeTextKind kind;
        int32_t position;
        const char* expected;
    };
    // Positions outside the text are pulled to its ends: 500 in a one-character text reports
    // position 2, just past the end, and -4 reports position 1. An expression is quoted whole,
    // without a line number.
    const Case cases[] = {
        {"x = ;", ECodeTextKind::Program, 0, "Error in code at line 1:\n   x = ;\n\nat position 1: boom"},
        {"a = 1;\nb = ;\nc = 2;", ECodeTextKind::Program, 11,
         "Error in code at line 2:\n   b = ;\n\nat position 5: boom"},
        // Carriage returns are not counted as columns; the line text runs to
        // the line feed.
        {"a = 1;\r\n\tb = ;\r\nc", ECodeTextKind::Program, 13,
         "Error in code at line 2:\n   \tb = ;\r\n\nat position 6: boom"},
        {"x", ECodeTextKind::Program, 500, "Error in code at line 1:\n   x\n\nat position 2: boom"},
        {"x\n", ECodeTextKind::Program, -4, "Error in code at line 1:\n   x\n\nat position 1: boom"},
        {"1 + * 2", ECodeTextKind::Expression, 4, "Error in expression: 1 + * 2\n position 5: boom"},
    };
    for (const Case& c : cases)
    {
        // Without this reset the first case's error would stay in place and every later comparison
        // would see its text.
        Code_Error_Reset();
        Code_Error_Compile(c.code, c.kind, c.position, "boom");
        EXPECT_TRUE(g_CompileErrorOccurred);
        ASSERT_NE(nullptr, g_pCompileErrorText);
        EXPECT_EQ(std::string(c.expected), g_pCompileErrorText) << c.code;
    }
    Code_Error_Reset();
}

TEST(CompileError, FirstErrorOfACompilationWins)
{
    Code_Error_Reset();
    Code_Error_Compile("a\nb", ECodeTextKind::Program, 0, "first");
    Code_Error_Compile("a\nb", ECodeTextKind::Program, 2, "second");
    EXPECT_NE(std::string::npos, std::string(g_pCompileErrorText).find("first"));
    EXPECT_EQ(std::string::npos, std::string(g_pCompileErrorText).find("second"));
    // Clearing marks the start of a new compilation, so the same second error that was dropped
    // above is now recorded.
    Code_Error_ClearCompile();
    Code_Error_Compile("a\nb", ECodeTextKind::Program, 2, "second");
    EXPECT_EQ("Error in code at line 2:\n   b\n\nat position 1: second", std::string(g_pCompileErrorText));
    Code_Error_Reset();
}

// ---- the dialog text ----

TEST(ErrorDialogText, LineBreaksTabsAndTheRule)
{
    // Every dialog text starts with this head, even that of an empty message: a break, 43
    // underscores and another break.
    const std::string head = "\r\n" + std::string(43, '_') + "\r\n";
    struct Case
    {
        const char* message;
        std::string expected;
    };
    // Each break comes out as a carriage return and line feed. Three line feeds in a row make two
    // breaks, the first two counting as a pair. A tab turns into seven spaces.
    const Case cases[] = {
        {"", head},
        {"one line", head + "one line"},
        {"a\nb", head + "a\r\nb"},
        {"a\n\nb", head + "a\r\nb"},  // a line-feed pair is one break
        {"a\r\nb", head + "a\r\nb"},
        {"a\n\n\nb", head + "a\r\n\r\nb"},
        {"end\n", head + "end\r\n"},
        {"\tx", head + "       x"},
    };
    for (const Case& c : cases)
    {
        char* t = Code_Error_DialogText(c.message);
        EXPECT_EQ(c.expected, t) << c.message;
        // The text is allocated for the caller, who has to release it with MEM_FREE.
        MEM_FREE(t);
    }
    // Text that grows past twice its length plus 256 is cut, not overrun.
    std::string tabs(100, '\t');
    char* t = Code_Error_DialogText(tabs.c_str());
    // For 100 tabs the buffer has 2 * 100 + 256 = 456 bytes, one of them for the terminator, so
    // 455 characters remain. Uncut, the head and the spaces would take 47 + 700 = 747.
    EXPECT_EQ(2 * tabs.size() + 256 - 1, std::string(t).size());
    MEM_FREE(t);
}

// ---- showing errors ----

TEST_F(ErrorReport, IgnoreKeepsTheGameRunning)
{
    responder.Push(ERROR_DIALOG_IGNORE);
    testing::internal::CaptureStdout();
    Code_Error_Show("Something broke", false);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, responder.Requests().size());
    const SDialogRequest& r = responder.Requests()[0];
    EXPECT_EQ(EDialogKind::Error, r.kind);
    EXPECT_TRUE(r.allowIgnore);
    EXPECT_EQ("Code Error...", r.caption);
    EXPECT_EQ("\r\n" + std::string(43, '_') + "\r\nSomething broke", r.text);
    // The console gets the bare message behind a prefix, without the rule of underscores that the
    // dialog text carries.
    EXPECT_EQ("ERROR!!! :: Something broke\n", out);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_STREQ("Something broke", g_pErrorLast);
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(-1, g_RunState.newRoom);
}

TEST_F(ErrorReport, AbortEndsTheGameAndLaterErrorsAreIgnored)
{
    responder.Push(ERROR_DIALOG_ABORT);
    testing::internal::CaptureStdout();
    Code_Error_Show("first", false);
    // Once the game is aborting, a further error shows no dialog, prints nothing and leaves the
    // stored text alone. That holds for the fatal third one too, which is why a single answer is
    // enough.
    Code_Error_Show("second", false);
    Code_Error_Show("third", true);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, responder.Requests().size());
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(ROOM_REQUEST_ABORT, g_RunState.newRoom);
    EXPECT_STREQ("first", g_pErrorLast);
    EXPECT_EQ("ERROR!!! :: first\n", out);
}

TEST_F(ErrorReport, AbortOnAllErrorsShowsNoIgnore)
{
    GameOptions.abortOnAllErrors = true;
    responder.Push(ERROR_DIALOG_IGNORE);  // not offered, so not taken
    testing::internal::CaptureStdout();
    Code_Error_Show("minor", false);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, responder.Requests().size());
    EXPECT_FALSE(responder.Requests()[0].allowIgnore);
    // The error itself is not fatal and the scripted answer is Ignore, so the abort can come only
    // from the option.
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(ROOM_REQUEST_ABORT, g_RunState.newRoom);
}

TEST_F(ErrorReport, NoErrorsShowsNoDialog)
{
    struct Case
    {
        bool fatal;
        bool silent;
        bool aborting;
        const char* console;
    };
    // With dialogs off, the fatal flag alone decides whether the game aborts. The silent flag
    // drops the console line, but the error is still recorded.
    const Case cases[] = {
        {false, false, false, "ERROR!!! :: the report\n"},
        {true, false, true, "ERROR!!! :: the report\n"},
        {false, true, false, ""},
    };
    for (const Case& c : cases)
    {
        // The fatal case leaves the game aborting, and an error shown in that state is ignored, so
        // the state must be cleared before the next case.
        Code_Error_Reset();
        g_ShowErrorDialog = false;
        g_ErrorSilent = c.silent;
        testing::internal::CaptureStdout();
        Code_Error_Show("the report", c.fatal);
        EXPECT_EQ(c.console, testing::internal::GetCapturedStdout());
        EXPECT_TRUE(responder.Requests().empty());
        EXPECT_EQ(c.aborting, g_ErrorAborting);
        EXPECT_TRUE(g_ErrorOccurred);
        EXPECT_STREQ("the report", g_pErrorLast);
    }
}

TEST_F(ErrorReport, NullMessageClearsTheLastError)
{
    responder.Push(ERROR_DIALOG_IGNORE);
    responder.Push(ERROR_DIALOG_IGNORE);
    testing::internal::CaptureStdout();
    // This stores a text first, so that the null pointer at the end proves the second call removed
    // it.
    Code_Error_Show("x", false);
    Code_Error_Show(nullptr, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, g_pErrorLast);
}

// ---- the runtime-error report ----

const char* ObjectNames(int32_t index)
{
    return index == 5 ? "obj_bulb" : "<undefined>";
}

TEST_F(ErrorReport, RuntimeReportOfAnObjectEvent)
{
    // Type 3 with subtype 0 gives "Step Event0", and 5 is the object index that goes through the
    // objectName hook.
    Code_Error_Hooks().currentEvent = [] { return SErrorEvent{3, 0, 5, 0}; };
    Code_Error_Hooks().objectName = ObjectNames;
    responder.Push(ERROR_DIALOG_IGNORE);
    testing::internal::CaptureStdout();
    Code_Error_ShowRuntime("Division by 0.", false);
    std::string out = testing::internal::GetCapturedStdout();

    // The two spaces after "of" are no slip: the step description begins with a space of its own.
    const std::string golden = kHashes + "\n"
                               "ERROR in\n"
                               "action number 1\n"
                               "of  Step Event0\n"
                               "for object obj_bulb:\n"
                               "\n"
                               "\n"
                               "Division by 0.\n" +
                               kHashes + "\n";
    EXPECT_EQ(golden, std::string(g_pErrorLast));
    // The stored report already ends in a line feed and the console adds another, so the output
    // closes with an empty line.
    EXPECT_EQ("ERROR!!! :: " + golden + "\n", out);
    EXPECT_FALSE(g_ErrorAborting);
}

// A VM frame inside a script called from a compiled object event.
bool VMFrame(SErrorFrame* f, int32_t* depth)
{
    f->name = "scr_div";
    f->hasDebugInfo = true;
    f->scriptName = "scr_div";
    f->line = 3;
    f->lineText = "return a / b;";
    *depth = 2;
    return true;
}
// Answers true for any level, so the depth of 2 set by VMFrame is what ends the walk: levels 0 and
// 1 are listed and nothing after them.
bool VMCaller(int32_t level, SErrorFrame* f)
{
    if (level == 0)
    {
        f->name = "Object.obj_bulb.Step.0";
        f->hasDebugInfo = true;
        f->scriptName = "tql_Object_obj_bulb_Step_0_2";
        f->line = 12;
        f->lineText = "x = scr_div(1, 0);";
        return true;
    }
    // A frame without debug info has no line or source text to show, so the report prints only its
    // name.
    f->name = "Room.init";
    f->hasDebugInfo = false;
    return true;
}

TEST_F(ErrorReport, RuntimeReportWithCallStackAndVariables)
{
    SErrorContextHooks& h = Code_Error_Hooks();
    h.currentEvent = [] { return SErrorEvent{3, 0, 5, 0}; };
    h.objectName = ObjectNames;
    h.vmFrame = VMFrame;
    h.vmCaller = VMCaller;
    // Static, because a lambda without captures can still refer to it. It also outlives the test,
    // hence the Clear here and at the end.
    static CVariableList locals;
    locals.Clear();
    // The id is handed out at run time and appears in the dump, so the expected text is built from
    // it instead of a fixed number.
    int32_t id = Code_Variable_Add("report_local");
    SValue v = SValue_MakeReal(4);
    locals.SetVar(id, -1, &v);
    h.vmLocals = [] { return &locals; };
    static CVariableList empty;
    h.selfVariables = [] { return &empty; };

    // No answer is scripted here, since a fatal error has to abort whatever the dialog returns.
    testing::internal::CaptureStdout();
    Code_Error_ShowRuntime("Variable Index out of range", true);
    std::string out = testing::internal::GetCapturedStdout();

    // The failing frame appears twice: after the message with its source text, and at the top of
    // the stack without it. Callers with debug info are listed by scriptName, not by name.
    const std::string golden = kHashes + "\n"
                               "FATAL ERROR in\n"
                               "action number 2\n"
                               "of  Step Event0\n"
                               "for object obj_bulb:\n"
                               "\n"
                               "\n"
                               "Variable Index out of range\n"
                               " at scr_div (line 3) - return a / b;\n" +
                               kHashes + "\n" + kDashes + "\n" +
                               "stack frame is\n"
                               "scr_div (line 3)\n"
                               "called from - tql_Object_obj_bulb_Step_0_2 (line 12) - x = scr_div(1, 0);\n"
                               "Room.init\n";
    EXPECT_EQ(golden, std::string(g_pErrorLast));
    ASSERT_EQ(1u, responder.Requests().size());
    EXPECT_FALSE(responder.Requests()[0].allowIgnore) << "fatal errors offer no Ignore";
    EXPECT_TRUE(g_ErrorAborting);
    // The variable dump follows the report on the console only; the stored last error does not
    // contain it.
    const std::string dump = kDashes + "\nLocal Variables : \nreport_local(" + std::to_string(id) + ") = 4\n";
    EXPECT_EQ("ERROR!!! :: " + golden + "\n" + dump, out) << "empty lists print nothing";
    locals.Clear();
}

TEST_F(ErrorReport, HeadingsOfTimelinesAndShaders)
{
    responder.Push(ERROR_DIALOG_IGNORE);
    responder.Push(ERROR_DIALOG_IGNORE);
    Code_Error_Hooks().timelineName = [](int32_t) { return "tl_intro"; };
    // For a timeline the subtype is the time step, here 30, and the timeline's name takes the
    // place of the object line.
    Code_Error_Hooks().currentEvent = [] { return SErrorEvent{ERROR_EVENT_TIMELINE, 30, 1, 0}; };
    testing::internal::CaptureStdout();
    Code_Error_ShowRuntime("bad", false);
    EXPECT_EQ(kHashes + "\nERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nbad\n" + kHashes + "\n",
              std::string(g_pErrorLast));

    // A shader report has no action number or event line. The hook's out-parameter selects the
    // word "Fragment". This fatal report comes last because errors after it would be ignored.
    Code_Error_Hooks().currentEvent = [] { return SErrorEvent{ERROR_EVENT_SHADER, 0, 0, 0}; };
    Code_Error_Hooks().shaderName = [](bool* fragment) {
        *fragment = true;
        return "sh_glow";
    };
    Code_Error_ShowRuntime("syntax", true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(kHashes +
                  "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nsyntax\n\n" + kHashes +
                  "\n",
              std::string(g_pErrorLast));
}

TEST(ErrorReportDeath, FatalErrorOfCompiledCodeExitsWith255)
{
    // The threadsafe style runs the test program anew for the child process instead of carrying on
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_ShowErrorDialog = false;
            Code_Error_FatalExit("invalid type for *=");
        },
        testing::ExitedWithCode(255), "");
}

// ---- names ----

TEST(EventNames, KeysMouseOtherAndDescriptions)
{
    struct Case
    {
        // Holds a copy, because the whole table is built before the first comparison and a later
        // call must not be able to alter an earlier result.
        std::string got;
        const char* expected;
    };
    // Must be set before the table below, whose initialisers already look up object 5 for the
    // collision entries of type 4.
    Code_Error_Hooks().objectName = ObjectNames;
    // Several entries sit at the edge of a range: 25 is User Defined 15 and 26 is already unknown.
    // "A-key Key" is expected, as the description adds its own word to the key name.
    const Case cases[] = {
        {Event_GetKeyName(65), "A-key"},
        {Event_GetKeyName(48), "0-key"},
        {Event_GetKeyName(97), "Keypad-1"},
        {Event_GetKeyName(113), "F2"},
        {Event_GetKeyName(123), "F12"},
        {Event_GetKeyName(200), "<unknown>"},
        {Event_GetKeyName(13), "<Enter>"},
        {Event_GetKeyName(110), "Keypad ."},
        {Event_GetMouseName(28), "Joystick 1 Button 8"},
        {Event_GetMouseName(20), "<unknown>"},
        {Event_GetMouseName(61), "Mouse Wheel Down"},
        {Event_GetOtherName(25), "User Defined 15"},
        {Event_GetOtherName(57), "Boundary View 7"},
        {Event_GetOtherName(26), "<unknown>"},
        {Event_GetAsyncName(64), "<unknown>"},
        {Event_GetDescription(0, 0), "Create Event"},
        {Event_GetDescription(2, 11), "Alarm Event for alarm 11"},
        {Event_GetDescription(3, 2), " Step Event2"},
        {Event_GetDescription(4, 5), " Step Eventobj_bulb"},
        {Event_GetDescription(5, 37), "Keyboard Event for <Left> Key"},
        {Event_GetDescription(6, 4), "Mouse Event for Left Pressed"},
        {Event_GetDescription(7, 62), "Web Event: HTTP"},
        {Event_GetDescription(7, 3), "Other Event: Game End"},
        {Event_GetDescription(8, 0), "Draw Event"},
        {Event_GetDescription(9, 32), "Key Press Event for <Space> Key"},
        {Event_GetDescription(10, 65), "Key Release Event for A-key Key"},
        {Event_GetDescription(11, 0), "<Unknown Event>"},
        {Event_GetName(2, 0), "Alarm 0"},
        {Event_GetName(3, 0), "Step"},
        {Event_GetName(3, 1), "BeginStep"},
        {Event_GetName(3, 2), "EndStep"},
        {Event_GetName(4, 5), "obj_bulb"},
        {Event_GetName(7, 60), "Image Loaded"},
        {Event_GetName(7, 59), "<unknown>"},
        {Event_GetName(9, 112), "press F1"},
        {Event_GetName(10, 40), "release <Down>"},
        {Event_GetName(-3, 0), "<Unknown Event>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.got);
    // This test does not use the fixture, so it has to clear the hook itself.
    Code_Error_Hooks() = SErrorContextHooks{};
}
}  // namespace
