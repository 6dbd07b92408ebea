/*
 * Calls service built-ins by name and checks what they answer and what they change: hashes and
 * encodings, links given to the desktop, system values, the pause state and the virtual keys. Each
 * call goes through CallArgs, which builds the arguments and hands back a text and a real to
 * compare. The fixture adds a scripted dialog responder and a registered table of built-ins to the
 * sandbox directories. The pause state and the virtual keys live outside the fixture, so the tests
 * that touch them have to leave them cleared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../core/SandboxFixture.h"
#include "MathTestSupport.h"
#include "RecordingLauncher.h"
#include "TestSupport.h"
#include "builtins/Builtins.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/sdl/SDLInput.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_VirtualKeys.h"

using mathtest::Arg;
using mathtest::CallArgs;

namespace
{
class ServiceFunctions : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // The previous responder is kept and put back in TearDown, since the setting is shared by
        // the whole program.
        m_Old = Dialog_SetResponder(&m_Responder);
        table = std::make_unique<builtinstest::RegisteredTable>();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the table first, then the responder, then the
        // sandbox.
        table.reset();
        Dialog_SetResponder(m_Old);
        SandboxFixture::TearDown();
    }
    std::string Text(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).text; }
    double Real(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }

    CScriptedResponder m_Responder;
    IDialogResponder* m_Old = nullptr;
    std::unique_ptr<builtinstest::RegisteredTable> table;
    builtinstest::RecordingConsole console;
};

struct TextCase
{
    const char* name;
    std::vector<Arg> args;
    std::string expected;
};

TEST_F(ServiceFunctions, HashesAndEncodings)
{
    // The unicode variants hash two bytes for each of these letters, so abc gives another digest
    // than its UTF-8 form. A number where a text belongs gives an empty text. Base64 pads to
    // groups of four: the two bytes of ab become three characters and one equals sign.
    const TextCase cases[] = {
        {"md5_string_utf8", {"abc"}, "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", {""}, "d41d8cd98f00b204e9800998ecf8427e"},
        // a, 0, b, 0, c, 0
        {"md5_string_unicode", {"abc"}, "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_utf8", {"abc"}, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_unicode", {"abc"}, "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"md5_string_utf8", {5}, ""},
        {"base64_encode", {"Zażółć"}, "WmHFvMOzxYLEhw=="},
        {"base64_encode", {"ab"}, "YWI="},
        {"base64_decode", {"WmHFvMOzxYLEhw=="}, "Zażółć"},
        // Decodes to "a", a zero byte and "b": the text ends at the zero.
        {"base64_decode", {"YQBi"}, "a"},
        {"base64_decode", {1}, ""},
        {"url_get_domain", {"x"}, "localhost"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Text(c.name, c.args), c.expected) << c.name;
}

TEST_F(ServiceFunctions, FileHashesReadTheSaveAreaFirst)
{
    // The save directory has to exist before a file can be written there.
    std::filesystem::create_directories(m_Save);
    testsupport::WriteFile(m_Program + "h.txt", "program");
    EXPECT_EQ(Text("md5_file", {"h.txt"}), "a9c449d4fa44e9e5a41c574ae55ce4d9");
    // The same name now exists in both places, and the digest changes from that of program to that
    // of abc, so the saved file hides the one shipped with the program.
    testsupport::WriteFile(m_Save + "h.txt", "abc");
    EXPECT_EQ(Text("md5_file", {"h.txt"}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text("sha1_file", {"h.txt"}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Text("sha1_file", {"none.txt"}), "");
}

TEST_F(ServiceFunctions, UrlOpenHandsOnlyWebAndMailAddressesToTheDesktop)
{
    builtinstest::RecordingLauncher launcher(Root());
    const char* refused[] = {"file:///etc/passwd", "FILE:/etc/passwd", "javascript:alert(1)", "/usr/bin/xterm",
                             "--help", "ftp://example.org/"};
    // The refused addresses go first; if one of them were launched, its line would add to the
    // count checked at the end.
    for (const char* url : refused)
        Real("url_open", {url});
    // The space and the semicolon must arrive unchanged within a single line, which shows that the
    // address is not split or run as shell text.
    Real("url_open", {"https://example.org/a b;c"});
    Real("url_open_ext", {"mailto:x@example.org", "_blank"});
    std::string seen = launcher.WaitForLines(2);
    EXPECT_NE(seen.find("1|https://example.org/a b;c\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("1|mailto:x@example.org\n"), std::string::npos) << seen;
    // Exactly two lines: both allowed addresses and none of the six refused ones.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 2) << seen;
}

TEST_F(ServiceFunctions, SystemValues)
{
    const char* saved = std::getenv("LANG");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    std::string old = saved ? saved : "";
    // Both variables take precedence over LANG in the usual locale rules, so they would hide the
    // values set below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    struct Case
    {
        const char* lang;
        const char* code;
    } cases[] = {{"pl_PL.UTF-8", "pl"}, {"en_US", "en"}, {"C", "--"}, {"", "--"}, {"xx_YY", "--"}};
    // The code is the part before the underscore, such as pl from pl_PL.UTF-8. The C locale, an
    // empty value and the unknown xx all give two dashes.
    for (const Case& c : cases)
    {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Text("os_get_language", {}), c.code) << c.lang;
    }
    setenv("LANG", old.c_str(), 1);

    EXPECT_EQ(Real("device_mouse_raw_x", {5}), 0);
    EXPECT_EQ(Real("device_mouse_raw_y", {-1}), 0);
    EXPECT_EQ(Real("os_get_info", {}), -1);
    EXPECT_EQ(Real("Zudo_GetDevice", {}), -1);
    EXPECT_EQ(Real("display_get_dpi_x", {}), 96);
    EXPECT_EQ(Real("code_is_compiled", {}), 1);
    Real("display_set_gui_size", {640, 480});
    EXPECT_EQ(Real("display_get_gui_width", {}), 640);
    EXPECT_EQ(Real("display_get_gui_height", {}), 480);
}

TEST_F(ServiceFunctions, APauseEventLastsOneStep)
{
    EXPECT_EQ(Real("os_is_paused", {}), 0);
    // The event alone changes nothing that a script can see. The first tick after it turns the
    // state on and the second turns it off, so every script in one step sees the same answer.
    Zudo_OnOSPause();
    EXPECT_EQ(Real("os_is_paused", {}), 0);
    Zudo_Services_Tick();
    EXPECT_EQ(Real("os_is_paused", {}), 1);
    Zudo_Services_Tick();
    EXPECT_EQ(Real("os_is_paused", {}), 0);
}

// Only a focus lost to another program pauses; losing it to a window or
// dialog of our own does not.
TEST_F(ServiceFunctions, FocusLostToAnotherProgramRaisesThePause)
{
    for (bool other : {false, true})
    {
        SCOPED_TRACE(other);
        SPlatformMessage m;
        m.kind = EPlatformMessage::FocusLost;
        m.toOtherProgram = other;
        IO_WindowMessage(m);
        Zudo_Services_Tick();
        EXPECT_EQ(Real("os_is_paused", {}), other ? 1 : 0);
        // This second tick clears the pause, so the next turn of the loop starts from 0.
        Zudo_Services_Tick();
        EXPECT_EQ(Real("os_is_paused", {}), 0);
    }
}

TEST_F(ServiceFunctions, VirtualKeysByHandle)
{
    // Virtual keys are global. Clearing them first makes the handles predictable, since slots are
    // given out from the lowest.
    IO_ResetVirtualKeys();
    // Handles count from 1, so handle 1 is slot 0. The position 10.7 is cut to 10; right is then
    // 10 + 30 = 40 and bottom is 20 + 40 = 60.
    EXPECT_EQ(Real("virtual_key_add", {10.7, 20, 30, 40, 65}), 1);
    const SVirtualKey* k = IO_GetVirtualKey(0);
    EXPECT_EQ(k->x, 10);
    EXPECT_EQ(k->right, 40);
    EXPECT_EQ(k->bottom, 60);
    EXPECT_EQ(k->key, 65);
    EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE);  // hidden until shown
    Real("virtual_key_show", {1});
    EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN);
    Real("Zudo_HideVirtualKey", {1});
    EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE);

    // Bad calls report and change nothing.
    struct SCase
    {
        const char* name;
        std::vector<Arg> args;
        const char* error;
    };
    // The valid handles run from 1 to IO_VIRTUAL_KEYS; the rows try the values just outside, 0 and
    // one above the last, and then wrong types and counts.
    const SCase bad[] = {
        {"virtual_key_add", {1, 2, 3, 4}, "Illegal argument count"},
        {"virtual_key_add", {1, 2, 3, 4, "A"}, "Illegal argument type"},
        {"virtual_key_delete", {0}, "Illegal virtual key handle"},
        {"virtual_key_show", {IO_VIRTUAL_KEYS + 1}, "Illegal virtual key handle"},
        {"virtual_key_hide", {"1"}, "Illegal argument"},
        {"virtual_key_delete", {}, "Illegal argument count"},
    };
    for (const SCase& c : bad)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that an earlier report can't satisfy the check.
        Code_Error_Reset();
        EXPECT_EQ(Real(c.name, c.args), 0);
        EXPECT_NE(mathtest::LastError().find(c.error), std::string::npos) << mathtest::LastError();
    }
    // The first key is as it was, and the refused adds have not taken slot 1.
    EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE);
    EXPECT_FALSE(IO_GetVirtualKey(1)->flags & VIRTUAL_KEY_IN_USE);

    Real("virtual_key_delete", {1});
    EXPECT_EQ(k->flags, 0);
    // With every slot free, the adds must return 1, 2, 3 and so on up to the last. One more add
    // finds no slot and returns 0, which is not a valid handle.
    for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
        ASSERT_EQ(Real("virtual_key_add", {0, 0, 8, 8, 0}), i + 1);
    EXPECT_EQ(Real("virtual_key_add", {0, 0, 8, 8, 0}), 0) << "all in use";
    IO_ResetVirtualKeys();
}
}  // namespace
