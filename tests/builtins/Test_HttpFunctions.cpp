/*
 * Sends requests through the HTTP built-ins to a loopback server and checks the asynchronous
 * events they end in. A test starts a request and keeps its id, then PumpUntil runs completion
 * passes whose callback records the contents of async_load in g_Events, where the test looks for
 * its answer. The event list, the request limits and the transport are global, so the fixture
 * clears the list before each test and restores the other two after it. Nothing completes for a
 * test until it pumps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AsyncEvents.h"
#include "LoopbackHttpServer.h"
#include "MathTestSupport.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Http/Http.h"
#include "platform/http/Http_Curl.h"

using namespace mathtest;

namespace
{
// What one fired event saw in async_load.
using SEvent = testsupport::SAsyncEvent;
std::vector<SEvent>& g_Events = testsupport::AsyncEvents();
constexpr auto Capture = testsupport::CaptureAsyncEvent;

class HttpFunctions : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        g_Events.clear();
        // The loopback server is reached directly whatever proxy is set.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
    void TearDown() override
    {
        // Requests are shut down first, while the server member still exists, since members are
        // destroyed only after TearDown. The limits and the transport are then restored because
        // some tests change them.
        Http_Shutdown();
        Http_Limits() = SHttpLimits{};
        HttpCurl_Install();
        GroupTest::TearDown();
    }
    // Runs asynchronous passes until n events have fired (or 20 s passed).
    void PumpUntil(size_t n)
    {
        // The steady clock keeps the time limit independent of changes to the system time. n is
        // the total since SetUp, not the number of new events, and the final check also fails when
        // one pass fires more than were asked for.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_Events.size() < n && std::chrono::steady_clock::now() < end)
        {
            HTTP_ProcessCompleted(Capture);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(g_Events.size(), n);
    }
    // Requests may finish in another order than they started, so events are found by id. The
    // pointer leads into g_Events and is good only until another event is recorded.
    const SEvent* EventOf(double id)
    {
        for (const SEvent& e : g_Events)
            if (e.reals.count("id") && e.reals.at("id") == id)
                return &e;
        return nullptr;
    }
    LoopbackHttpServer server;
};

struct HttpCase
{
    const char* label;
    const char* path;
    const char* body;  // null: GET
    const char* result;
    double httpStatus;
    double status;
};

class HttpAnswers : public HttpFunctions, public ::testing::WithParamInterface<HttpCase>
{
};

TEST_P(HttpAnswers, CompleteAsEvent62WithTheirMap)
{
    const HttpCase& c = GetParam();
    std::string url = server.Url(c.path);
    double id =
        c.body ? CallArgs("http_post_string", {url.c_str(), c.body}).real : CallArgs("http_get", {url.c_str()}).real;
    // A refused request gives -1, so any id from 0 up means that it was started.
    EXPECT_GE(id, 0);
    PumpUntil(1);
    const SEvent& e = g_Events[0];
    EXPECT_EQ(e.subtype, 62);
    EXPECT_EQ(e.reals.at("id"), id);
    EXPECT_EQ(e.texts.at("url"), url);
    EXPECT_EQ(e.texts.at("result"), c.result);
    EXPECT_EQ(e.reals.at("http_status"), c.httpStatus);
    EXPECT_EQ(e.reals.at("status"), c.status);
    // The map lives only during the event; the request is gone.
    EXPECT_EQ(Http_RequestCount(), 0);
    EXPECT_EQ(Http_AsyncLoad(), -1);
}

// "status" tells whether a result arrived, not what the server thought of the request: a 404 with
// a body gives 0, while a 200 with an empty body gives -1. The labels become test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Loopback, HttpAnswers,
                         ::testing::Values(HttpCase{"get", "/hello", nullptr, "hello world", 200, 0},
                                           HttpCase{"post", "/echo", "a=1&b=%C5%BC",
                                                    "application/x-www-form-urlencoded|a=1&b=%C5%BC", 200, 0},
                                           HttpCase{"not_found", "/missing", nullptr, "not here", 404, 0},
                                           HttpCase{"empty_body", "/empty", nullptr, "", 200, -1}),
                         [](const ::testing::TestParamInfo<HttpCase>& info) { return std::string(info.param.label); });

TEST_F(HttpFunctions, ARefusedConnectionCompletesWithAFailureStatus)
{
    // A port that was just free: nothing listens there.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes bind choose a free one; getsockname then reads which it was.
    // Closing the socket before the request leaves the port without a listener.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";

    double id = CallArgs("http_get", {url.c_str()}).real;
    PumpUntil(1);
    EXPECT_EQ(g_Events[0].reals.at("id"), id);
    EXPECT_EQ(g_Events[0].reals.at("status"), -1);
    EXPECT_EQ(g_Events[0].texts.at("result"), "");
    EXPECT_NE(console.text.find("HttpError:"), std::string::npos);
}

TEST_F(HttpFunctions, TenAtOnceRunEightAndStartTheOldestWaitingFirst)
{
    // However long the machine takes, none of the eight counts as stuck.
    Http_Limits().stuckMs = 600000;
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(CallArgs("http_get", {server.Url("/gate" + std::to_string(i)).c_str()}).real);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], ids[0] + i);
    // The gate addresses are not answered until the server releases them, so the first eight
    // requests stay running and the last two must wait.
    EXPECT_EQ(Http_RunningWorkers(), 8);
    EXPECT_EQ(Http_FindRequest(static_cast<int32_t>(ids[8]))->state.load(), HTTP_STATE_WAIT_GET);
    EXPECT_EQ(Http_FindRequest(static_cast<int32_t>(ids[9]))->state.load(), HTTP_STATE_WAIT_GET);

    server.Release(1);
    PumpUntil(1);
    // One released answer frees one worker. ids[8] has waited longest and must have left the
    // waiting state by the time the event is recorded, while ids[9] still waits.
    EXPECT_NE(Http_FindRequest(static_cast<int32_t>(ids[8]))->state.load(), HTTP_STATE_WAIT_GET);
    EXPECT_EQ(Http_FindRequest(static_cast<int32_t>(ids[9]))->state.load(), HTTP_STATE_WAIT_GET);

    // Nine gates are left: the seven still running and the two that had to wait.
    server.Release(9);
    PumpUntil(10);
    for (double id : ids)
    {
        const SEvent* e = EventOf(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->texts.at("result"), "gate");
    }
    EXPECT_EQ(Http_RunningWorkers(), 0);
}

TEST_F(HttpFunctions, AStatedLengthBeyondTheBufferGrowsIt)
{
    CallArgs("http_get", {server.Url("/big").c_str()});
    PumpUntil(1);
    EXPECT_EQ(g_Events[0].texts.at("result").size(), 200000u);
}

TEST_F(HttpFunctions, OnlyWebAddressesAreRequestedAndIdsAreNeverReused)
{
    int32_t before = Http_NextId();
    EXPECT_EQ(CallArgs("http_get", {"ftp://127.0.0.1/x"}).real, -1);
    // The scheme is compared with case, so upper case is refused just like ftp and file. A refused
    // call uses up no id, as the unchanged next id shows.
    EXPECT_EQ(CallArgs("http_get", {"HTTP://127.0.0.1/x"}).real, -1);
    EXPECT_EQ(CallArgs("http_post_string", {"file:///etc/passwd", "x"}).real, -1);
    EXPECT_EQ(Http_NextId(), before);
    EXPECT_EQ(Http_RequestCount(), 0);

    // Without a transport the request still exists and fails visibly.
    HttpTransportProc none = nullptr;
    Http_SetTransport(none);
    // /hello would answer normally, so the -1 below can come only from the missing transport.
    double first = CallArgs("http_get", {server.Url("/hello").c_str()}).real;
    double second = CallArgs("http_get", {server.Url("/hello").c_str()}).real;
    EXPECT_EQ(second, first + 1);
    PumpUntil(2);
    EXPECT_EQ(EventOf(first)->reals.at("status"), -1);
}
TEST_F(HttpFunctions, APostBodyIsCutToTheBuffer)
{
    std::string body(200000, 'b');
    CallArgs("http_post_string", {server.Url("/echo").c_str(), body.c_str()});
    PumpUntil(1);
    const std::string& r = g_Events[0].texts.at("result");
    // Only the request body is cut. The echoed answer is longer than HTTP_BUFFER_SIZE by its
    // content type and the bar, and must still arrive whole.
    EXPECT_EQ(r, "application/x-www-form-urlencoded|" + std::string(HTTP_BUFFER_SIZE, 'b'));
}
}  // namespace
