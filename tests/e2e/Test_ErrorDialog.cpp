// The error dialog on a real X display (Xvfb): its buttons, Copy to the
// clipboard as another program sees it, Clear, Abort and Ignore.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "XvfbServer.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "platform/dialogs/Dialogs.h"
#include "runner/Runner/Runner_CommandLine.h"

namespace
{
// Reads the clipboard with xclip while the dialog keeps serving it.
std::string ReadClipboard(IDialogWindow& window, bool* ok)
{
    *ok = false;
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], 1);
        execl("/usr/bin/xclip", "xclip", "-o", "-selection", "clipboard", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string text;
    int status = 0;
    // Only a bound: xclip ends as soon as it has the text.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        window.Pump();
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        if (!exited && waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        if (exited && n == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!exited)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    *ok = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return text;
}

struct Seen
{
    std::string caption;
    bool buttons[4] = {};
    bool visible[4] = {};
    std::string labels[4];
    std::string shownText;
    std::string clipboard;
    bool clipboardOk = false;
    std::string afterClear;
    std::string clipboardAfterClear;
    int finalPress = ERROR_DIALOG_IGNORE;
    bool fullRun = true;
};

const int kIds[4] = {ERROR_DIALOG_ABORT, ERROR_DIALOG_IGNORE, ERROR_DIALOG_COPY, ERROR_DIALOG_CLEAR};

void OnShown(IDialogWindow& w, void* user)
{
    auto* s = static_cast<Seen*>(user);
    s->caption = w.Caption();
    for (int i = 0; i < 4; ++i)
    {
        s->buttons[i] = w.HasButton(kIds[i]);
        s->visible[i] = w.ButtonVisible(kIds[i]);
        s->labels[i] = w.ButtonLabel(kIds[i]);
    }
    s->shownText = w.Text();
    if (s->fullRun)
    {
        w.Press(ERROR_DIALOG_COPY);
        s->clipboard = ReadClipboard(w, &s->clipboardOk);
        w.Press(ERROR_DIALOG_CLEAR);
        s->afterClear = w.Text();
        w.Press(ERROR_DIALOG_COPY);  // nothing left to copy
        bool ok = false;
        s->clipboardAfterClear = ReadClipboard(w, &ok);
    }
    w.Press(s->finalPress);
}

// One server for the suite: the toolkit keeps its first display for the
// life of the process.
class ErrorDialogOnX : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Executable("/usr/bin/xclip"))
        {
            s_Why = "xclip is not installed (tools/install-deps installs it)";
            return;
        }
        s_X = SharedXvfb(&s_Why);
        if (!s_X)
            return;
        setenv("DISPLAY", s_X->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        s_Ready = true;
    }
    // The toolkit keeps its connection to the server until the process
    // ends; the server then ends by itself (-terminate), so it is not cut
    // from under the toolkit here.
    void SetUp() override
    {
        if (!s_Ready)
            GTEST_SKIP() << s_Why;
        Dialog_SetResponder(nullptr);
        ASSERT_TRUE(Dialog_DisplayAvailable()) << "GTK could not open " << s_X->Display();
    }
    void TearDown() override { Dialog_SetShownHook(nullptr, nullptr); }

    static inline Xvfb* s_X = nullptr;
    static inline bool s_Ready = false;
    static inline std::string s_Why;
};

TEST_F(ErrorDialogOnX, FourButtonsCopyClearAndIgnore)
{
    Seen seen;
    Dialog_SetShownHook(OnShown, &seen);
    const std::string report = "\r\n___\r\nERROR in\r\naction number 1\r\nof Create Event\r\nfor object obj_żarówka:";
    bool abort = Dialog_ShowError(report.c_str(), true);
    EXPECT_FALSE(abort) << "Ignore was pressed";
    EXPECT_EQ("Code Error...", seen.caption);
    const char* labels[4] = {"Abort", "Ignore", "Copy", "Clear"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(seen.buttons[i]) << labels[i];
        EXPECT_TRUE(seen.visible[i]) << labels[i];
        EXPECT_EQ(labels[i], seen.labels[i]);
    }
    EXPECT_NE(std::string::npos, seen.shownText.find("obj_żarówka")) << seen.shownText;
    EXPECT_TRUE(seen.clipboardOk);
    EXPECT_EQ(report, seen.clipboard) << "the report's own bytes";
    EXPECT_EQ(" ", seen.afterClear);
    EXPECT_EQ(report, seen.clipboardAfterClear) << "Copy after Clear puts nothing new";
}

TEST_F(ErrorDialogOnX, FatalErrorOffersNoIgnore)
{
    Seen seen;
    seen.fullRun = false;
    seen.finalPress = ERROR_DIALOG_IGNORE;  // hidden: pressing it does nothing
    Dialog_SetShownHook(
        [](IDialogWindow& w, void* user) {
            OnShown(w, user);
            w.Press(ERROR_DIALOG_ABORT);
        },
        &seen);
    g_ShowErrorDialog = true;
    Code_Error_Reset();
    Code_Error_Show("fatal report", true);
    EXPECT_TRUE(seen.buttons[1]);
    EXPECT_FALSE(seen.visible[1]) << "Ignore is hidden";
    EXPECT_TRUE(seen.visible[0]);
    EXPECT_TRUE(g_ErrorAborting);
    Code_Error_Reset();
}
}  // namespace
