// The GTK and libcurl back ends are modules opened on first use. One that is
// missing, is no library, or is the wrong module leaves the dialogs
// answering as they do without a display and fails each HTTP request with
// the reason; nothing crashes. Each case runs in a child, since a process
// opens its modules once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "core/Http/Http.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/http/Http_Curl.h"
#include "platform/module/PlatformModule.h"

using namespace testsupport;

namespace
{
struct SBrokenModule
{
    const char* name;
    // Leaves the broken module at path; other is the file name of the other module.
    void (*make)(const std::string& path, const char* other);
    const char* reason;
};

const SBrokenModule kBroken[] = {
    {"missing", [](const std::string&, const char*) {}, "the module tessary-[a-z]+\\.so is missing beside the program"},
    {"not_a_library", [](const std::string& path, const char*) { WriteFile(path, "not a shared object\n"); },
     "cannot load .*tessary-[a-z]+\\.so: "},
    {"other_module",
     [](const std::string& path, const char* other) {
         std::filesystem::copy_file(BuiltProgram(other), path, std::filesystem::copy_options::overwrite_existing);
     },
     ".*tessary-[a-z]+\\.so is not a Tessary module \\(no [A-Za-z]+_OpenModule\\)"},
};

class BrokenModules : public ::testing::TestWithParam<SBrokenModule>
{
};

TEST_P(BrokenModules, DialogsAnswerAsWithoutADisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SBrokenModule& c = GetParam();
    EXPECT_EXIT(
        {
            bool answered = false;
            {
                TempDir dir;
                c.make(dir / "tessary-gtk.so", "tessary-curl.so");
                PlatformModule_SetFolder(dir.Path().c_str());
                // A display is named, so the module is wanted.
                setenv("DISPLAY", UnansweredDisplay().c_str(), 1);
                Dialog_SetResponder(nullptr);
                testing::internal::CaptureStdout();
                bool abort = Dialog_ShowError("the report", true);
                std::string text;
                bool entered = Dialog_InputQuery("Caption", "the prompt", "proposed", text);
                bool question = Dialog_Question("Caption", "the question");
                std::string out = testing::internal::GetCapturedStdout();
                std::fprintf(stderr, "[%s]\n", out.c_str());
                answered = abort && !entered && !question && !Dialog_DisplayAvailable();
            }
            std::exit(answered ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        std::string("\\[Dialogs are unavailable: ") + c.reason + ".*\nthe report\nthe prompt\nthe question\n\\]");
}

std::string g_Error;
bool g_Done = false;

int32_t Record(HTTP_REQ_CONTEXT* r, void*, int32_t*)
{
    g_Done = true;
    g_Error = Http_DataArrived(r) ? "arrived" : r->errorText;
    return -1;
}

TEST_P(BrokenModules, HttpRequestsFailWithTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SBrokenModule& c = GetParam();
    EXPECT_EXIT(
        {
            {
                TempDir dir;
                c.make(dir / "tessary-curl.so", "tessary-gtk.so");
                PlatformModule_SetFolder(dir.Path().c_str());
                HttpCurl_Install();
                Http_Get("http://127.0.0.1:9/", Record, nullptr, nullptr);
                auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!g_Done && std::chrono::steady_clock::now() < end)
                {
                    HTTP_ProcessCompleted(nullptr);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                Http_Shutdown();
            }
            std::fprintf(stderr, "[%s]\n", g_Error.c_str());
            std::exit(g_Done ? 0 : 1);
        },
        testing::ExitedWithCode(0), std::string("\\[InternetOpen: HTTP is unavailable: ") + c.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenModules, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
