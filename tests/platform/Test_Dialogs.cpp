/*
 * Checks what the dialog calls return and record when a scripted responder answers in place of a
 * window, and what happens when there is no display to answer. The fixture puts its responder in
 * place before a test and restores the former one afterwards; answers are pushed first, and the
 * requests are read back after the call. The headless tests set no responder and run in child
 * processes, because they change the environment and end the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "platform/dialogs/Dialogs.h"

namespace
{
// The responder is a member and dies with the fixture, so the former pointer has to be put back
// before that.
class ScriptedDialogs : public ::testing::Test
{
protected:
    void SetUp() override { m_Old = Dialog_SetResponder(&responder); }
    void TearDown() override { Dialog_SetResponder(m_Old); }
    CScriptedResponder responder;

private:
    IDialogResponder* m_Old = nullptr;
};

TEST_F(ScriptedDialogs, ErrorDialogAnswers)
{
    struct Case
    {
        int answer;
        bool allowIgnore;
        bool abort;
    };
    const Case cases[] = {
        {ERROR_DIALOG_ABORT, true, true},
        {ERROR_DIALOG_IGNORE, true, false},
        {ERROR_DIALOG_IGNORE, false, true},  // no Ignore button: only Abort closes it
        {ERROR_DIALOG_COPY, true, true},
    };
    for (const Case& c : cases)
    {
        // Without the reset, requests of earlier cases would still be in the list and the count of
        // one would fail.
        responder.Reset();
        responder.Push(c.answer);
        EXPECT_EQ(c.abort, Dialog_ShowError("report", c.allowIgnore)) << c.answer << " " << c.allowIgnore;
        ASSERT_EQ(1u, responder.Requests().size());
        EXPECT_EQ("report", responder.Requests()[0].text);
        EXPECT_EQ(c.allowIgnore, responder.Requests()[0].allowIgnore);
    }
    responder.Reset();
    EXPECT_TRUE(Dialog_ShowError(nullptr, true)) << "an empty queue answers Abort";
    // A null text is recorded as an empty string.
    EXPECT_EQ("", responder.Requests()[0].text);
    EXPECT_TRUE(Dialog_IsScripted());
}

TEST_F(ScriptedDialogs, MessageBoxAndShowMessage)
{
    EXPECT_EQ(DIALOG_OK, Dialog_MessageBox("Hello", "Caption", MESSAGEBOX_TOPMOST));
    EXPECT_EQ(1, ShowMessage("Constant name x  is not valid."));
    ASSERT_EQ(2u, responder.Requests().size());
    EXPECT_EQ(EDialogKind::Message, responder.Requests()[0].kind);
    EXPECT_EQ("Caption", responder.Requests()[0].caption);
    EXPECT_EQ("Constant name x  is not valid.", responder.Requests()[1].text);
}

// Without a display nothing can answer: the text goes to the console and
// Abort is taken. Run in a child so the toolkit starts with no display.
TEST(HeadlessDialogs, ReportGoesToTheConsoleAndAbortIsTaken)
{
    // This style starts the test program afresh for the child, so it does not inherit a toolkit
    // that an earlier test has started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's stderr only, so the captured stdout is copied
    // there. The brackets show that nothing else was printed, and the exit status carries the
    // return values.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            Dialog_SetResponder(nullptr);
            testing::internal::CaptureStdout();
            bool abort = Dialog_ShowError("headless report\nline two", true);
            int ok = Dialog_MessageBox("headless box", "Caption", MESSAGEBOX_TOPMOST);
            std::string out = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "[%s]\n", out.c_str());
            bool available = Dialog_DisplayAvailable();
            std::exit(abort && ok == DIALOG_OK && !available ? 0 : 1);
        },
        testing::ExitedWithCode(0), "\\[headless report\nline two\nheadless box\n\\]");
}

// Out of memory with no display still ends with status 255 and its text.
TEST(HeadlessDialogs, OutOfMemoryWithoutDisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            Dialog_SetResponder(nullptr);
            Dialog_DisplayAvailable();  // links the dialog layer and its hooks
            Memory_OutOfMemory();
        },
        testing::ExitedWithCode(255), "Out of Memory!");
}
}  // namespace
