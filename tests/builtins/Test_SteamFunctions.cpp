// The steam_* built-ins: argument checks and defaults with Steam off, and
// the conversions they hand the layer with Steam on (the in-memory library).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../net/SteamTestSupport.h"
#include "MathTestSupport.h"

using mathtest::Arg;
using mathtest::CallArgs;
using mathtest::LastError;

namespace
{
// Puts the built-in table and a silent error host on top of the in-memory Steam library. TearDown
// undoes the steps of SetUp in reverse. Steam itself stays off until a test calls Start.
class SteamFunctions : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        // Reports without the dialog, as under "-noerrors".
        m_ErrorHost = Code_Error_Host();
        // The host is global, so it was copied first and is put back in TearDown; without that,
        // later tests would run with this setting.
        Code_Error_Host().dialogsShown = [] { return false; };
        Code_Error_Reset();
        // Held by pointer so that TearDown can release it at a chosen moment. A plain member would
        // live until the destructor, after the base fixture has been torn down.
        table = std::make_unique<builtinstest::RegisteredTable>();
    }
    void TearDown() override
    {
        // The table goes before the Steam fixture below it, the reverse of the order in which they
        // were set up.
        table.reset();
        Code_Error_Reset();
        Code_Error_Host() = m_ErrorHost;
        SteamFixture::TearDown();
    }
    SErrorHost m_ErrorHost;
    std::unique_ptr<builtinstest::RegisteredTable> table;
};

// A built-in's name with arguments of the right count and kinds. Tests derive wrong calls from it
// by adding an argument or swapping a kind.
struct SCall
{
    const char* name;
    std::vector<Arg> args;
};
// Every built-in with arguments of its registered kinds.
const std::vector<SCall>& AllCalls()
{
    // Built once and shared by the tests that walk it. steam_initialised is left out, because with
    // Steam off it gives 0 and not -1, and it checks no arguments.
    static const std::vector<SCall> calls = {
        {"steam_activate_overlay", {1}},
        {"steam_is_overlay_enabled", {}},
        {"steam_is_overlay_activated", {}},
        {"steam_get_persona_name", {}},
        {"steam_is_cloud_enabled_for_app", {}},
        {"steam_is_cloud_enabled_for_account", {}},
        {"steam_file_persisted", {"a"}},
        {"steam_get_quota_total", {}},
        {"steam_get_quota_free", {}},
        {"steam_file_write", {"a", "b", 1}},
        {"steam_file_write_file", {"a", "b"}},
        {"steam_file_read", {"a"}},
        {"steam_file_delete", {"a"}},
        {"steam_file_exists", {"a"}},
        {"steam_file_size", {"a"}},
        {"steam_file_share", {"a"}},
        {"steam_publish_workshop_file", {"a", "b", "c", "d"}},
        {"steam_is_screenshot_requested", {}},
        {"steam_send_screenshot", {"a", 1, 1}},
        {"steam_is_user_logged_on", {}},
        {"steam_get_user_steam_id", {}},
        {"steam_set_achievement", {"a"}},
        {"steam_get_achievement", {"a"}},
        {"steam_clear_achievement", {"a"}},
        {"steam_set_stat_int", {"a", 1}},
        {"steam_set_stat_float", {"a", 1}},
        {"steam_set_stat_avg_rate", {"a", 1, 1}},
        {"steam_get_stat_int", {"a"}},
        {"steam_get_stat_float", {"a"}},
        {"steam_get_stat_avg_rate", {"a"}},
        {"steam_reset_all_stats", {}},
        {"steam_reset_all_stats_achievements", {}},
        {"steam_stats_ready", {}},
        {"steam_create_leaderboard", {"a", 1, 1}},
        {"steam_upload_score", {"a", 1}},
        {"steam_download_scores_around_user", {"a", 1, 1}},
        {"steam_download_scores", {"a", 1, 1}},
        {"steam_download_friends_scores", {"a"}},
    };
    return calls;
}
// The two whose default is an empty text; the others in the list default to a real.
bool GivesText(const std::string& name)
{
    return name == "steam_get_persona_name" || name == "steam_file_read";
}
// A call's result as it stands: kind, the real field and the text.
struct SRaw
{
    // Kind and real are kept apart because a default text result also carries -1 in its real
    // field, which a plain reading of the text would hide.
    uint32_t kind;
    double real;
    std::string text;
};
// Calls the registered function directly with values this helper owns. It copies what it needs
// into SRaw, then frees the result and the arguments.
SRaw Raw(const char* name, const std::vector<Arg>& args)
{
    std::vector<SValue> values;
    for (const Arg& a : args) values.push_back(a.Make());
    // Starts at 0, so a built-in that left its result untouched would show 0 and fail the checks
    // for -1.
    SValue result = SValue_MakeReal(0);
    Code_Function_Entry(builtinstest::IdOf(name))
        ->function(&result, nullptr, nullptr, static_cast<int32_t>(values.size()), values.data());
    SRaw raw{result.kind, result.real, result.kind == VALUE_STRING ? SValue_AsText(&result) : ""};
    SValue_Free(&result);
    for (SValue& v : values) SValue_Free(&v);
    return raw;
}

TEST_F(SteamFunctions, WithSteamOffEveryBuiltInGivesItsDefaultSilently)
{
    ASSERT_FALSE(Steam_IsInitialised());
    // Guards the list itself: an entry dropped by accident would otherwise just go untested.
    ASSERT_EQ(AllCalls().size(), 38u);
    for (const SCall& c : AllCalls())
    {
        SCOPED_TRACE(c.name);
        SRaw r = Raw(c.name, c.args);
        // Holds for the text built-ins too, whose real field is set to -1 beside the empty text.
        EXPECT_EQ(r.real, -1);
        EXPECT_EQ(r.kind, GivesText(c.name) ? VALUE_STRING : VALUE_REAL);
        EXPECT_EQ(r.text, "");
    }
    EXPECT_EQ(CallArgs("steam_initialised", {}).real, 0);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(console.text, "");
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SteamFunctions, WrongCountsAndKindsAreReportedWithSteamOffAndOn)
{
    // Off has to come first, since Start turns Steam on for the rest of the test.
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on ? "on" : "off");
        if (on)
            Start();
        // Drops the calls that Start itself made, so that the check at the end of the pass sees
        // only what the built-ins did.
        fake.calls.clear();
        for (const SCall& c : AllCalls())
        {
            SCOPED_TRACE(c.name);
            std::vector<Arg> more = c.args;
            // One argument more than registered, which makes the count wrong whatever the
            // built-in.
            more.push_back(1);
            Code_Error_Reset();
            EXPECT_EQ(Raw(c.name, more).real, -1);
            EXPECT_NE(LastError().find("Illegal argument count"), std::string::npos) << LastError();
            // With no arguments there is no kind to get wrong.
            if (c.args.empty())
                continue;
            std::vector<Arg> swapped = c.args;
            // Only the first argument changes kind. A number becomes the text "1", so even a text
            // that reads as a number must be refused.
            swapped[0] = swapped[0].isText ? Arg(1) : Arg("1");
            Code_Error_Reset();
            EXPECT_EQ(Raw(c.name, swapped).real, -1);
            EXPECT_NE(LastError().find("Illegal argument type"), std::string::npos) << LastError();
        }
        EXPECT_TRUE(fake.calls.empty()) << "the library is never reached";
    }
    // steam_initialised checks nothing.
    Code_Error_Reset();
    // Two stray arguments, one of them a text, and still the plain answer 1, as Steam is on after
    // the second pass.
    EXPECT_EQ(CallArgs("steam_initialised", {1, "x"}).real, 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(SteamFunctions, ArgumentsAreConvertedAsEachBuiltInSays)
{
    Start();
    fake.Board("B");
    fake.files["save"] = "contents";
    EXPECT_EQ(CallArgs("steam_initialised", {}).real, 1);

    // A null libraryCall means the built-in must answer without reaching the library.
    struct SCase
    {
        SCall call;
        double result;
        const char* libraryCall;  // the last call the library saw
    };
    // 4.9 becomes 4 and -0.9 becomes 0, both accepted, while 6 is outside the range and gives 0
    // with no call. The write's length 2.5 becomes 2, so two of the six bytes are stored, as
    // checked after the loop.
    const SCase cases[] = {
        {{"steam_activate_overlay", {4.9}}, 1, "overlay OfficialGameGroup"},
        {{"steam_activate_overlay", {-0.9}}, 1, "overlay Friends"},  // truncated to 0
        {{"steam_activate_overlay", {6}}, 0, nullptr},
        {{"steam_file_write", {"w", "abcdef", 2.5}}, 1, "after w -1"},
        {{"steam_send_screenshot", {"save", 2.5, 3.5}}, -1, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.call.name);
        fake.calls.clear();
        EXPECT_EQ(CallArgs(c.call.name, c.call.args).real, c.result);
        // An empty text stands for no call on both sides of the comparison.
        EXPECT_EQ(fake.calls.empty() ? "" : fake.calls.back(), c.libraryCall ? c.libraryCall : "");
    }
    EXPECT_EQ(fake.files["w"], "ab");

    mathtest::Result name = CallArgs("steam_get_persona_name", {});
    EXPECT_EQ(name.kind, VALUE_STRING);
    EXPECT_EQ(name.text, "Tester");
    EXPECT_EQ(CallArgs("steam_file_read", {"save"}).text, "contents");
    mathtest::Result missing = CallArgs("steam_file_read", {"nothing"});
    // A file that does not exist still gives a text, only an empty one, so a script does not get a
    // number where it expects a text.
    EXPECT_EQ(missing.kind, VALUE_STRING);
    EXPECT_EQ(missing.text, "");
    // The id reaches the script as a double, so the expected value goes through the same cast; a
    // double holds whole numbers exactly only up to 2^53.
    EXPECT_EQ(CallArgs("steam_get_user_steam_id", {}).real, static_cast<double>(fake.userId));

    // Scores round halves to even.
    Step();
    // The two scores together settle the rounding: 2.5 to 2 rules out rounding halves up, and 3.5
    // to 4 rules out cutting off the fraction.
    CallArgs("steam_upload_score", {"B", 2.5});
    CallArgs("steam_upload_score", {"B", 3.5});
    Step();
    EXPECT_EQ(fake.Count("upload B 2"), 1);
    EXPECT_EQ(fake.Count("upload B 4"), 1);

    // A download's id is the one its event carries.
    double id = CallArgs("steam_download_friends_scores", {"B"}).real;
    Step();
    Step();
    // Stops the test here if the count is wrong, because the lines below read the first event.
    ASSERT_EQ(steamtest::Events().size(), 1u);
    EXPECT_EQ(steamtest::Events()[0].reals.at("id"), id);
    EXPECT_EQ(steamtest::Events()[0].subtype, 69);
    EXPECT_EQ(fake.Count("download B 2 0 0"), 1);
    EXPECT_EQ(LastError(), "");
}
}  // namespace
