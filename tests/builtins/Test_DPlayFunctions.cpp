// The mplay_* built-ins: nothing connects on this platform, so every call,
// with any arguments, answers 0 or an empty text and says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MathTestSupport.h"

using mathtest::Arg;
using mathtest::CallArgs;

namespace
{
class DPlayFunctions : public mathtest::GroupTest
{
};

TEST_F(DPlayFunctions, EveryCallAnswersNothingWithAnyArguments)
{
    // One row per built-in: its registered argument count and the answer expected whatever it is
    // given.
    struct SCase
    {
        const char* name;
        int32_t count;
        const char* text;  // null: a real 0
    };
    const SCase cases[] = {
        {"mplay_init_ipx", 0, nullptr},
        {"mplay_init_tcpip", 1, nullptr},
        {"mplay_init_modem", 2, nullptr},
        {"mplay_init_serial", 5, nullptr},
        {"mplay_connect_status", 0, nullptr},
        {"mplay_end", 0, nullptr},
        {"mplay_session_mode", 1, nullptr},
        {"mplay_session_create", 3, nullptr},
        {"mplay_session_find", 0, nullptr},
        {"mplay_session_name", 1, ""},
        {"mplay_session_join", 2, nullptr},
        {"mplay_session_status", 0, nullptr},
        {"mplay_session_end", 0, nullptr},
        {"mplay_player_find", 0, nullptr},
        {"mplay_player_name", 1, ""},
        {"mplay_player_id", 1, nullptr},
        {"mplay_data_write", 2, nullptr},
        {"mplay_data_read", 1, nullptr},
        {"mplay_data_mode", 1, nullptr},
        {"mplay_message_send", 3, nullptr},
        {"mplay_message_send_guaranteed", 3, nullptr},
        {"mplay_message_receive", 1, nullptr},
        {"mplay_message_id", 0, nullptr},
        {"mplay_message_value", 0, nullptr},
        {"mplay_message_player", 0, nullptr},
        {"mplay_message_name", 0, "(unknown)"},
        {"mplay_message_count", 1, nullptr},
        {"mplay_message_clear", 1, nullptr},
        {"mplay_ipaddress", 0, ""},
    };
    // The rows double as the registration order, so a new built-in has to be put at its own place
    // in the table and counted here.
    ASSERT_EQ(std::size(cases), 29u);
    // Ids are compared with the first one rather than with fixed numbers. Row 4,
    // mplay_connect_status, must have the id first + 4, wherever the group starts.
    int32_t first = builtinstest::IdOf("mplay_init_ipx");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(builtinstest::IdOf(c.name), first + static_cast<int32_t>(i)) << "registration order";
        EXPECT_EQ(Code_Function_Entry(builtinstest::IdOf(c.name))->argCount, c.count);
        // Reals, texts, a text without characters, and too few or too many.
        std::vector<std::vector<Arg>> argumentSets = {{}, {"x", 2.5, static_cast<const char*>(nullptr), -7}};
        // Builds a call with exactly the registered count, reals at even positions and texts at
        // odd ones. A count of 3 gives 1.5, "text", 1.5; a count of 0 gives an empty call again.
        std::vector<Arg> registered;
        for (int32_t a = 0; a < c.count; ++a) registered.push_back(a % 2 ? Arg("text") : Arg(1.5));
        argumentSets.push_back(registered);
        for (const std::vector<Arg>& args : argumentSets)
        {
            mathtest::Result r = CallArgs(c.name, args);
            // The kind is checked as well as the value, since a text answer also leaves real at 0
            // and the next check alone could not tell the two apart.
            EXPECT_EQ(r.kind, c.text ? VALUE_STRING : VALUE_REAL);
            EXPECT_EQ(r.real, 0);
            if (c.text)
            {
                EXPECT_EQ(r.text, c.text);
            }
        }
    }
    // Looked at once, after all the calls. A failure here does not name the built-in that caused
    // it, because the trace with the name ends with the loop.
    EXPECT_EQ(mathtest::LastError(), "");
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_EQ(console.text, "");
}
}  // namespace
