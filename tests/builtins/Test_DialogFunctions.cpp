/*
 * Tests the dialog, keyboard and mouse built-ins by calling them by name, as a script would, with
 * a scripted responder standing where the user would answer. A test queues an answer, makes the
 * call, then checks both the request that the responder recorded and the value returned.
 * Asynchronous dialogs return an id at once, and their answers come later, when
 * HTTP_ProcessCompleted passes events to Capture, which fills the shared g_Events list. The input
 * tests reuse the same fixture but feed key and mouse state, and start a new step before they
 * query it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../core/SandboxFixture.h"
#include "AsyncEvents.h"
#include "MathTestSupport.h"
#include "TestSupport.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Http/Http.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/IO/IO_Main.h"

using mathtest::Arg;
using mathtest::CallArgs;

namespace
{
using SEvent = testsupport::SAsyncEvent;
// A reference to the shared list rather than a copy, so what Capture records shows up here. The
// list outlives a single test, which is why SetUp empties it.
std::vector<SEvent>& g_Events = testsupport::AsyncEvents();
constexpr auto Capture = testsupport::CaptureAsyncEvent;

// Puts a scripted responder and a fixed caption in place of the real dialogs, and restores the
// earlier responder afterwards. Tests must queue an answer before the call that will consume it.
class DialogFunctions : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // The previous responder is kept so that TearDown can put it back; the scripted one is a
        // member and dies with the fixture.
        m_Old = Dialog_SetResponder(&responder);
        Dialog_SetCaptionProc([] { return "Ohmling"; });
        table = std::make_unique<builtinstest::RegisteredTable>();
        g_Events.clear();
    }
    void TearDown() override
    {
        // Shut down first, while the built-in table and the responder still exist: the id counter
        // test ends without processing its request or its dialog.
        Http_Shutdown();
        table.reset();
        Dialog_SetCaptionProc(nullptr);
        // Must happen before the fixture is destroyed, or the dialog code would be left with a
        // pointer to a dead responder.
        Dialog_SetResponder(m_Old);
        SandboxFixture::TearDown();
    }
    mathtest::Result Call(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)); }
    // Needs at least one recorded request, since back() on an empty vector is undefined. The
    // reference is good until the next request or Reset changes the list.
    const SDialogRequest& Last() { return responder.Requests().back(); }

    CScriptedResponder responder;
    // Borrowed, not owned: it is handed back in TearDown and not deleted here.
    IDialogResponder* m_Old = nullptr;
    std::unique_ptr<builtinstest::RegisteredTable> table;
    // Built with the fixture, before SetUp runs. Its text gathers over a whole test, so checks
    // search in it instead of comparing it whole.
    builtinstest::RecordingConsole console;
};

struct MessageCase
{
    Arg arg;
    const char* shown;
};

TEST_F(DialogFunctions, ShowMessageFormatsRealsAndBreaksLinesAtHashSigns)
{
    // A whole number is shown bare and others with two decimals, so -0.0001 rounds to zero yet
    // keeps its sign. A hash becomes a carriage return unless a backslash precedes it; the
    // backslash is then dropped and the hash stays.
    const MessageCase cases[] = {{5, "5"},        {2.5, "2.50"},    {-0.0001, "-0.00"},
                                 {"a#b", "a\rb"}, {"a\\#b", "a#b"}, {"Żarówka", "Żarówka"}};
    for (const MessageCase& c : cases)
    {
        // Without the reset the request count would grow with each case and the check for exactly
        // one would fail from the second case on.
        responder.Reset();
        EXPECT_EQ(Call("show_message", {c.arg}).real, 1);
        ASSERT_EQ(responder.Requests().size(), 1u);
        EXPECT_EQ(Last().text, c.shown);
        EXPECT_EQ(Last().caption, "Ohmling");
    }
}

TEST_F(DialogFunctions, QuestionsAnswerOneForYes)
{
    responder.Push(DIALOG_YES);
    EXPECT_EQ(Call("show_question", {"Usunąć?#Na pewno"}).real, 1);
    EXPECT_EQ(Last().kind, EDialogKind::Question);
    // Unlike show_message, the question keeps its hash sign as typed.
    EXPECT_EQ(Last().text, "Usunąć?#Na pewno");
    responder.Push(DIALOG_NO);
    EXPECT_EQ(Call("show_question", {"x"}).real, 0);
    EXPECT_NE(console.text.find("Finished dialog - IDCANCEL\n"), std::string::npos);
}

// One scripted answer and its outcome. Which of real and text is compared depends on kind; the
// other is a filler.
struct InputCase
{
    const char* name;
    Arg def;
    int button;
    const char* typed;
    const char* proposed;
    uint32_t kind;
    double real;
    const char* text;
};

TEST_F(DialogFunctions, TextInputProposesItsDefaultAndReturnsTheAnswer)
{
    // Cancel gives get_integer its numeric default back (7), but a text default such as "1#2"
    // gives 0. On OK the typed text is parsed without rounding, so "12.5" stays 12.5 and "abc"
    // gives 0. A real default is proposed rounded by get_integer (3.6 as "4") and with two
    // decimals by get_string (3.14159 as "3.14"). Cancelling get_string gives empty text, not the
    // default or what was typed.
    const InputCase cases[] = {
        {"get_integer", 7, DIALOG_CANCEL, "", "7", VALUE_REAL, 7, ""},
        {"get_integer", 7, DIALOG_OK, "12.5", "7", VALUE_REAL, 12.5, ""},
        {"get_integer", 3.6, DIALOG_OK, "abc", "4", VALUE_REAL, 0, ""},
        {"get_integer", "1#2", DIALOG_CANCEL, "", "1\r2", VALUE_REAL, 0, ""},
        {"get_string", 3.14159, DIALOG_OK, "Zażółć gęślą jaźń", "3.14", VALUE_STRING, 0, "Zażółć gęślą jaźń"},
        {"get_string", "a#b", DIALOG_CANCEL, "typed", "a\rb", VALUE_STRING, 0, ""},
    };
    for (const InputCase& c : cases)
    {
        responder.Reset();
        responder.PushInput(c.button, c.typed);
        mathtest::Result r = Call(c.name, {"Prompt#kept", c.def});
        ASSERT_EQ(responder.Requests().size(), 1u) << c.name;
        EXPECT_EQ(Last().kind, EDialogKind::Input);
        // The prompt keeps its hash while the default text has it turned into a carriage return,
        // so the two strings take different paths.
        EXPECT_EQ(Last().text, "Prompt#kept");
        EXPECT_EQ(Last().defaultText, c.proposed) << c.name;
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (c.kind == VALUE_REAL)
            EXPECT_EQ(r.real, c.real) << c.name;
        else
            EXPECT_EQ(r.text, c.text) << c.name;
    }
}

TEST_F(DialogFunctions, ALongDefaultIsProposedCut)
{
    // Well over the limit: of 9000 characters 8194 are proposed and the last 806 are dropped,
    // without an error.
    std::string longText(9000, 'x');
    responder.PushInput(DIALOG_OK, "ok");
    Call("get_string", {"p", longText.c_str()});
    EXPECT_EQ(Last().defaultText.size(), 8194u);
}

TEST_F(DialogFunctions, AsynchronousDialogsOpenOneAtATimeAndAnswerWithEvent63)
{
    // Each call returns its id at once, even for the two dialogs that have to wait. The third
    // passes a number, which must be shown as "3".
    double first = Call("show_message_async", {"one"}).real;
    double second = Call("show_message_async", {"two"}).real;
    double third = Call("show_message_async", {3}).real;
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    // Only the oldest is on screen until its answer is delivered.
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(Last().text, "one");
    EXPECT_TRUE(Last().modeless);
    // One call drains the whole queue: delivering an answer lets the next dialog open, so the
    // responder's request count goes from one to three here.
    HTTP_ProcessCompleted(Capture);
    ASSERT_EQ(g_Events.size(), 3u);
    std::vector<std::string> shown;
    for (const SDialogRequest& r : responder.Requests()) shown.push_back(r.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "two", "3"}));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(g_Events[i].subtype, 63);
        EXPECT_EQ(g_Events[i].reals.at("id"), first + static_cast<double>(i));
        EXPECT_EQ(g_Events[i].reals.at("status"), 1);
        // Counts both maps together, so a message event carries id and status and nothing else.
        EXPECT_EQ(g_Events[i].reals.size() + g_Events[i].texts.size(), 2u);
    }
}

// The texts and reals maps list entries that must be present in the event; extra entries are not
// checked.
struct AsyncCase
{
    const char* name;
    std::vector<Arg> args;
    int button;
    const char* typed;
    const char* password;
    const char* proposed;
    std::map<std::string, std::string> texts;
    std::map<std::string, double> reals;
};

TEST_F(DialogFunctions, AsynchronousAnswersFillTheirMaps)
{
    // Here a real default is rounded even for get_string_async, so 2.7 is proposed as "3". The
    // event carries the answer as text and as a number: "42" gives 42, and a text that is no
    // number gives 0. Cancel or No blanks the result and sets status to 0, even when something was
    // typed. A login keeps the hash in the name and reports name and password apart.
    const AsyncCase cases[] = {
        {"get_string_async",
         {"Nazwa", 2.7},
         DIALOG_OK,
         "Zażółć",
         "",
         "3",
         {{"result", "Zażółć"}},
         {{"value", 0}, {"status", 1}}},
        {"get_integer_async",
         {"Ile", "5"},
         DIALOG_OK,
         "42",
         "",
         "5",
         {{"result", "42"}},
         {{"value", 42}, {"status", 1}}},
        {"get_string_async",
         {"Nazwa", "x"},
         DIALOG_CANCEL,
         "typed",
         "",
         "x",
         {{"result", ""}},
         {{"value", 0}, {"status", 0}}},
        {"show_question_async", {"Dalej?"}, DIALOG_NO, "", "", "", {{"result", ""}}, {{"value", 0}, {"status", 0}}},
        {"show_question_async", {"Dalej?"}, DIALOG_YES, "", "", "", {{"result", "1"}}, {{"value", 1}, {"status", 1}}},
        {"get_login_async",
         {"jan", "pw"},
         DIALOG_OK,
         "jan#kowalski",
         "tajne",
         "jan",
         {{"username", "jan#kowalski"}, {"password", "tajne"}},
         {{"status", 1}}},
        {"get_login_async",
         {"jan", "pw"},
         DIALOG_CANCEL,
         "jan",
         "pw",
         "jan",
         {{"username", ""}, {"password", ""}},
         {{"status", 0}}},
    };
    for (const AsyncCase& c : cases)
    {
        responder.Reset();
        g_Events.clear();
        responder.PushInput(c.button, c.typed, c.password);
        double id = Call(c.name, c.args).real;
        // With nothing else pending the dialog opens during the call itself, before any event is
        // processed.
        ASSERT_EQ(responder.Requests().size(), 1u) << c.name;
        EXPECT_EQ(Last().defaultText, c.proposed) << c.name;
        HTTP_ProcessCompleted(Capture);
        ASSERT_EQ(g_Events.size(), 1u) << c.name;
        EXPECT_EQ(g_Events[0].reals.at("id"), id);
        // at() throws for a missing key, so an absent entry fails the test instead of being
        // compared with a default.
        for (const auto& [key, value] : c.texts) EXPECT_EQ(g_Events[0].texts.at(key), value) << c.name << " " << key;
        for (const auto& [key, value] : c.reals) EXPECT_EQ(g_Events[0].reals.at(key), value) << c.name << " " << key;
    }
    // Unusable arguments queue nothing.
    responder.Reset();
    // A numeric password and a null default text are refused: the call returns 0 in place of an id
    // and no dialog opens.
    EXPECT_EQ(Call("get_login_async", {"jan", 5}).real, 0);
    EXPECT_EQ(Call("get_string_async", {"p", static_cast<const char*>(nullptr)}).real, 0);
    EXPECT_TRUE(responder.Requests().empty());
}

TEST_F(DialogFunctions, DialogAndHttpIdsComeFromOneCounter)
{
    // The test needs just the two ids, so no server has to answer and no event is collected.
    double http = Call("http_get", {"http://127.0.0.1:9/"}).real;
    double dialog = Call("show_question_async", {"?"}).real;
    EXPECT_EQ(dialog, http + 1);
}

TEST_F(DialogFunctions, APathPickedInAFileDialogMayBeReadOutsideTheSandbox)
{
    std::string picked = Root() + "/elsewhere/picked.txt";
    std::string other = Root() + "/elsewhere/other.txt";
    std::filesystem::create_directories(Root() + "/elsewhere");
    testsupport::WriteFile(picked, "chosen");
    testsupport::WriteFile(other, "not chosen");

    // The picked path has to be queued before get_open_filename runs, because the call returns the
    // scripted path straight away.
    responder.PushInput(DIALOG_OK, picked);
    EXPECT_EQ(Call("get_open_filename", {"Text|*.txt", ""}).text, picked);
    EXPECT_EQ(Last().kind, EDialogKind::OpenFile);
    EXPECT_EQ(Last().filter, "Text|*.txt");
    double h = Call("file_text_open_read", {picked.c_str()}).real;
    ASSERT_GE(h, 1);
    EXPECT_EQ(Call("file_text_read_string", {h}).text, "chosen");
    Call("file_text_close", {h});
    // The permission belongs to the picked file, not to its folder: a sibling beside it still
    // fails to open with -1.
    EXPECT_EQ(Call("file_text_open_read", {other.c_str()}).real, -1);

    // A save pick may be written, and only then.
    std::string target = Root() + "/elsewhere/out.txt";
    responder.PushInput(DIALOG_OK, target);
    // The arguments are filter, proposed name, folder and title; the title arrives in the
    // request's text and the name in defaultText.
    EXPECT_EQ(Call("get_save_filename_ext", {"Obwody|*.ohl", "nowy", Root().c_str(), "Zapisz"}).text, target);
    EXPECT_EQ(Last().kind, EDialogKind::SaveFile);
    EXPECT_EQ(Last().text, "Zapisz");
    EXPECT_EQ(Last().defaultText, "nowy");
    h = Call("file_text_open_write", {target.c_str()}).real;
    ASSERT_GE(h, 1);
    Call("file_text_write_string", {h, "saved"});
    // Closed before the file is read back, so that the written text is in it.
    Call("file_text_close", {h});
    EXPECT_EQ(testsupport::ReadFile(target), "saved");

    // Cancel and wrong arguments give the empty text.
    responder.PushInput(DIALOG_CANCEL, "");
    EXPECT_EQ(Call("get_open_filename", {"", ""}).text, "");
    // Proves that a wrong type (3 as the file name) or a wrong count (two arguments instead of
    // four) is turned away before a dialog is requested.
    size_t before = responder.Requests().size();
    EXPECT_EQ(Call("get_open_filename", {"", 3}).text, "");
    EXPECT_EQ(Call("get_save_filename_ext", {"", ""}).text, "");
    EXPECT_EQ(responder.Requests().size(), before);
}

// ---- keyboard and mouse ----

class InputFunctions : public DialogFunctions
{
protected:
    // Key map and input state are shared by the whole program, so both are reset, and a step is
    // started to give every test the same idle beginning.
    void SetUp() override
    {
        DialogFunctions::SetUp();
        IO_ResetKeyMap();
        IO_Clear();
        IO_StartStep();
    }
    void TearDown() override
    {
        IO_Clear();
        DialogFunctions::TearDown();
    }
    double R(const char* name, std::vector<Arg> args) { return Call(name, std::move(args)).real; }
};

TEST_F(InputFunctions, KeysPressedByTheScriptReachThisProgramsInput)
{
    // Key 0 asks whether no key is down and key 1 whether some key is, so their answers are
    // opposite: 1 and 0 when idle, 0 and 1 while 65 is held.
    EXPECT_EQ(R("keyboard_check", {0}), 1);
    EXPECT_EQ(R("keyboard_check", {1}), 0);
    // A press or release is followed by IO_StartStep before it is queried; these expectations rest
    // on that order.
    R("keyboard_key_press", {65});
    IO_StartStep();
    // Codes outside the key range, 300 and -1, answer 0 instead of failing.
    struct Case
    {
        const char* name;
        double key;
        double expected;
    } held[] = {{"keyboard_check", 65, 1},        {"keyboard_check", 0, 0},           {"keyboard_check", 1, 1},
                {"keyboard_check", 300, 0},       {"keyboard_check", -1, 0},          {"keyboard_check_pressed", 65, 1},
                {"keyboard_check_pressed", 1, 1}, {"keyboard_check_released", 65, 0}, {"keyboard_check_direct", 65, 1}};
    for (const Case& c : held) EXPECT_EQ(R(c.name, {c.key}), c.expected) << c.name << " " << c.key;
    R("keyboard_key_release", {65});
    IO_StartStep();
    EXPECT_EQ(R("keyboard_check", {65}), 0);
    EXPECT_EQ(R("keyboard_check_released", {65}), 1);
    EXPECT_EQ(R("keyboard_check", {0}), 1);
    // After the mapping 37 reads as 65; unsetting the map makes a key stand for itself again.
    R("keyboard_set_map", {37, 65});
    EXPECT_EQ(R("keyboard_get_map", {37}), 65);
    R("keyboard_unset_map", {});
    EXPECT_EQ(R("keyboard_get_map", {37}), 37);
}

TEST_F(InputFunctions, MouseButtonsAnswerForNoneAndAny)
{
    // For the mouse, 0 means no button and -1 means any button, whereas the keyboard uses 0 and 1.
    EXPECT_EQ(R("mouse_check_button", {0}), 1);
    EXPECT_EQ(R("mouse_check_button", {-1}), 0);
    IO_OnMouseDown(2, 10, 10);
    IO_StartStep();
    // With button 2 down, the checks for 2 and -1 succeed and those for 0 and 4 fail. Device 0
    // gives the same answers as the mouse, while device 1 does not see the button.
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        double expected;
    } cases[] = {{"mouse_check_button", {2}, 1},           {"mouse_check_button", {-1}, 1},
                 {"mouse_check_button", {0}, 0},           {"mouse_check_button", {4}, 0},
                 {"mouse_check_button_pressed", {2}, 1},   {"device_mouse_check_button", {0, 2}, 1},
                 {"device_mouse_check_button", {1, 2}, 0}, {"device_mouse_check_button_pressed", {0, -1}, 1}};
    for (const Case& c : cases) EXPECT_EQ(R(c.name, c.args), c.expected) << c.name;
    // Clearing -1 clears button 2 as well, and the change shows without starting another step.
    R("mouse_clear", {-1});
    EXPECT_EQ(R("mouse_check_button", {2}), 0);
}
}  // namespace
