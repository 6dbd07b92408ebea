// The built-in library's run state resets as a whole; what start-up installs stays.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "builtins/Function_InteractionBodies.h"
#include "builtins/Zudo_PostQueue.h"
#include "core/Error/Code_Error.h"
#include "core/State/State.h"

namespace
{
using builtinstest::Call;
using builtinstest::CallValues;

// Takes the arguments as ready values, so a test can pass texts where Call is used here with plain
// numbers. The number is read before SValue_Free, because the result must not be used after it.
double CallText(const char* name, std::vector<SValue> args)
{
    SValue r = CallValues(name, nullptr, std::move(args));
    double v = SValue_AsReal(&r);
    SValue_Free(&r);
    return v;
}

// The id the next one gets, given back at once.
double NextTextFile()
{
    // Closing at once makes the probe repeatable: two probes in a row agree unless something
    // opened in between still holds an id.
    double id = CallText("file_text_open_from_string", {SValue_MakeString("x")});
    Call("file_text_close", nullptr, nullptr, {id});
    return id;
}
double NextVertexBuffer()
{
    double id = Call("vertex_create_buffer", nullptr, nullptr, {});
    Call("vertex_delete_buffer", nullptr, nullptr, {id});
    return id;
}

class BuiltinsLayerState : public ::testing::Test
{
protected:
    void SetUp() override { Code_Error_Reset(); }
    void TearDown() override { Code_Error_Reset(); }
    builtinstest::RegisteredTable m_Table;
};

TEST_F(BuiltinsLayerState, ARunStartsFromWhatTheLayerStartedWithAndKeepsWhatStartUpInstalled)
{
    struct SCase
    {
        const char* what;
        std::function<void()> change;
        // Runs three times per case, so it has to leave the state as it found it. A yes or no
        // becomes 1 or 0, as with the splash caption.
        std::function<double()> probe;
    };
    const std::vector<SCase> cases = {
        {"numlock", [] { Call("keyboard_set_numlock", nullptr, nullptr, {1}); },
         [] { return Call("keyboard_get_numlock", nullptr, nullptr, {}); }},
        {"gui size", [] { Call("display_set_gui_size", nullptr, nullptr, {123, 45}); },
         [] { return Call("display_get_gui_width", nullptr, nullptr, {}); }},
        {"registry", [] { CallText("registry_write_real", {SValue_MakeString("tq_state"), SValue_MakeReal(7)}); },
         [] { return CallText("registry_read_real", {SValue_MakeString("tq_state")}); }},
        {"text files", [] { CallText("file_text_open_from_string", {SValue_MakeString("held")}); }, NextTextFile},
        {"vertex buffers", [] { Call("vertex_create_buffer", nullptr, nullptr, {}); }, NextVertexBuffer},
        {"splash", [] { CallText("splash_set_caption", {SValue_MakeString("tq")}); },
         [] { return Interaction_SplashSettings().caption.has_value(); }},
        {"highscore", [] { Call("highscore_set_background", nullptr, nullptr, {3}); },
         [] { return Interaction_HighscoreDisplay().background; }},
    };
    // What a test installs stays.
    static const SZudoPostBackend backend = {[](int32_t, const char*, int32_t, float) {}};
    // Installed before the reset, so that Zudo_ServicesAvailable afterwards shows whether the
    // reset left it in place.
    Zudo_PostQueue_SetBackend(&backend);

    // Every start value is read before the first change, so each later comparison goes back to the
    // same untouched state.
    std::vector<double> start;
    for (const SCase& c : cases)
        start.push_back(c.probe());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        cases[i].change();
        EXPECT_NE(cases[i].probe(), start[i]) << cases[i].what << ": the change did not show";
    }
    // One reset has to undo all the changes together. The text file and the vertex buffer are
    // still open here, so their ids must come free for the probes to match again.
    State_ResetLayer(EStateLayer::Builtins);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].probe(), start[i]) << cases[i].what;
    EXPECT_TRUE(Zudo_ServicesAvailable());

    // The backend is global, so it is taken out again before other tests run.
    Zudo_PostQueue_SetBackend(nullptr);
}
}  // namespace
