// Typing into a dialog's text field with xdotool, as a person would, for the
// tests on Xvfb: the keys go to the dialog's window while the dialog is
// served, and the test goes on once the field holds the text.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/dialogs/Dialogs.h"

namespace testsupport
{
// Runs `find` (shell lines that set d to the dialog's window), focuses it and
// sends the xdotool `keys`, serving the dialog meanwhile; then serves it until
// its field holds `expected`. A busy display can lose a key, or take back the
// spare key xdotool binds to a letter the keyboard lacks before the dialog
// read it: with `again` the keys (which must replace the whole field) are
// sent again until the field holds the text. True when it does.
inline bool TypeIntoDialog(IDialogWindow& w, const std::string& find, const std::string& keys,
                           const std::string& expected, bool again = true)
{
    using Clock = std::chrono::steady_clock;
    for (int attempt = 0; attempt < (again ? 5 : 1); ++attempt)
    {
        pid_t typist = Spawn(find + "xdotool windowfocus --sync $d " + keys + "\n");
        const auto sending = Clock::now() + std::chrono::seconds(120);
        bool ended = false;
        while (!ended && Clock::now() < sending)
        {
            w.Pump();
            ended = waitpid(typist, nullptr, WNOHANG) != 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!ended)
            Stop(typist);
        // Every key is on the server now; the dialog reads what is queued.
        const auto reading = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < reading)
        {
            w.Pump();
            if (w.Text() == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return false;
}
}  // namespace testsupport
