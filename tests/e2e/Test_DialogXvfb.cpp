// The text-input dialog on a real X display, typed into with xdotool as a
// person would: Polish text goes in through the keyboard and comes back
// from get_string unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../builtins/MathTestSupport.h"
#include "DialogTyping.h"
#include "XvfbServer.h"
#include "graphics/Device/Graphics_Device.h"
#include "platform/dialogs/Dialogs.h"

namespace
{
const char kTyped[] = "Zażółć gęślą jaźń";

struct SSeen
{
    std::string caption;
    std::string proposed;
    bool hasOk = false;
    bool hasCancel = false;
    bool typed = false;
    pid_t typist = -1;
};

// Types into the dialog until its field holds the text, then presses Enter;
// if that went nowhere, Escape once the dialog has stayed a minute, so the
// test fails instead of waiting forever. xdotool binds each letter the
// keyboard lacks to a spare key and takes the binding back half the delay
// after the release: the delay gives a busy dialog time to read the key
// before its binding goes, and a letter read too late is typed again.
void OnShown(IDialogWindow& w, void* user)
{
    auto* seen = static_cast<SSeen*>(user);
    seen->caption = w.Caption();
    seen->proposed = w.Text();
    seen->hasOk = w.HasButton(DIALOG_OK);
    seen->hasCancel = w.HasButton(DIALOG_CANCEL);
    const std::string find = "d=$(xdotool search --sync --onlyvisible --name '^" + seen->caption + "$' | head -1)\n";
    seen->typed = testsupport::TypeIntoDialog(
        w, find, "key ctrl+a BackSpace type --delay 300 '" + std::string(kTyped) + "'", kTyped);
    seen->typist = testsupport::Spawn(find +
                                      "xdotool key Return\n"
                                      "end=$(($(date +%s) + 60))\n"
                                      "while xdotool search --onlyvisible --name '^" + seen->caption +
                                      "$' >/dev/null && [ $(date +%s) -lt $end ]; do sleep 0.1; done\n"
                                      "xdotool search --onlyvisible --name '^" + seen->caption +
                                      "$' >/dev/null && xdotool key Escape\n");
}

class DialogOnX : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Executable("/usr/bin/xdotool"))
        {
            s_Why = "xdotool is not installed (tools/install-deps installs it)";
            return;
        }
        s_X = SharedXvfb(&s_Why);
        if (!s_X)
            return;
        setenv("DISPLAY", s_X->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        s_Ready = true;
    }
    void SetUp() override
    {
        if (!s_Ready)
            GTEST_SKIP() << s_Why;
        Dialog_SetResponder(nullptr);
        ASSERT_TRUE(Dialog_DisplayAvailable()) << "GTK could not open " << s_X->Display();
        Dialog_SetCaptionProc([] { return "Ohmling"; });
    }
    void TearDown() override
    {
        Dialog_SetShownHook(nullptr, nullptr);
        Dialog_SetCaptionProc(nullptr);
    }

    static inline Xvfb* s_X = nullptr;
    static inline bool s_Ready = false;
    static inline std::string s_Why;
};

TEST_F(DialogOnX, GetStringReturnsTheTypedPolishText)
{
    builtinstest::RegisteredTable table;
    SSeen seen;
    Dialog_SetShownHook(OnShown, &seen);
    const bool noWindow = g_DeviceState.window == nullptr;
    mathtest::Result r = mathtest::CallArgs("get_string", {"Nazwa obwodu:", "stary#tekst"});
    testsupport::Stop(seen.typist);
    EXPECT_EQ(seen.caption, "Ohmling");
    EXPECT_EQ(seen.proposed, "stary\rtekst");
    EXPECT_TRUE(seen.hasOk);
    EXPECT_TRUE(seen.hasCancel);
    EXPECT_TRUE(seen.typed) << "the text never showed in the field";
    EXPECT_EQ(r.kind, VALUE_STRING);
    EXPECT_EQ(r.text, kTyped);
    // Shown before any game had a window: the window a game of this process
    // makes later is still shown on its first frame.
    if (noWindow)
    {
        EXPECT_TRUE(g_DeviceState.showPending);
    }
}
}  // namespace
