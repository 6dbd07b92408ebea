// HTTP transfers on the libcurl back end against loopback servers that
// misbehave: silent after accepting, stalling mid-body, or cutting a body
// short. Each transfer ends within the limits and reports the failure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "LoopbackListener.h"
#include "core/Http/Http.h"
#include "platform/http/Http_Curl.h"

namespace
{
struct SDone
{
    int32_t id = -1;
    bool failed = false;
    size_t size = 0;
    std::string head;  // the first bytes of the body
};
std::vector<SDone> g_Done;

int32_t Record(HTTP_REQ_CONTEXT* r, void*, int32_t*)
{
    SDone d;
    d.id = r->id;
    d.failed = !Http_DataArrived(r);
    d.size = static_cast<size_t>(r->received);
    d.head.assign(reinterpret_cast<const char*>(r->data), d.size < 64 ? d.size : 64);
    g_Done.push_back(d);
    return -1;
}

class HttpTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        HttpCurl_Install();
        g_Done.clear();
        Http_Limits().connectMs = 1000;
        Http_Limits().stallSeconds = 1;
    }
    void TearDown() override
    {
        Http_Shutdown();
        Http_Limits() = SHttpLimits{};
    }
    // Runs the asynchronous passes until n requests completed or the limit.
    static bool PumpUntil(size_t n, int limitSeconds = 20)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        while (g_Done.size() < n && std::chrono::steady_clock::now() < end)
        {
            HTTP_ProcessCompleted(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return g_Done.size() >= n;
    }
    static const SDone* Of(int32_t id)
    {
        for (const SDone& d : g_Done)
            if (d.id == id)
                return &d;
        return nullptr;
    }
};

// Eight requests to a server that accepts and never answers take every
// worker; they fail at the stall limit, and a ninth to a working server
// then gets its answer.
TEST_F(HttpTransfer, SilentServersFailAtTheStallLimitAndFreeTheWorkers)
{
    LoopbackListener silent([](LoopbackListener& s, int c) { s.Hold(c); });
    LoopbackHttpServer working;
    std::vector<int32_t> held;
    for (int i = 0; i < HTTP_MAX_WORKERS; ++i)
        held.push_back(Http_Get(silent.Url().c_str(), Record, nullptr, nullptr));
    int32_t ninth = Http_Get(working.Url("/hello").c_str(), Record, nullptr, nullptr);
    EXPECT_EQ(Http_RunningWorkers(), HTTP_MAX_WORKERS);
    ASSERT_TRUE(PumpUntil(HTTP_MAX_WORKERS + 1));
    for (int32_t id : held)
    {
        ASSERT_NE(Of(id), nullptr);
        EXPECT_TRUE(Of(id)->failed);
    }
    ASSERT_NE(Of(ninth), nullptr);
    EXPECT_FALSE(Of(ninth)->failed);
    EXPECT_EQ(Of(ninth)->head, "hello world");
}

// A server that drips a byte at a time, fast enough to pass the stall limit,
// until the test ends.
void Drip(LoopbackListener& s, int c)
{
    LoopbackListener::ReadHead(c);
    LoopbackListener::SendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    for (int i = 0; i < 100000 && !s.Stopping(); ++i)
    {
        if (send(c, "d", 1, MSG_NOSIGNAL) != 1)
            return;
        for (int k = 0; k < 25 && !s.Stopping(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A request to a server that keeps sending too slowly to finish fails at the
// total time, with its event.
TEST_F(HttpTransfer, ADrippingServerFailsAtTheTotalTime)
{
    Http_Limits().totalMs = 1500;
    LoopbackListener slow(Drip);
    int32_t id = Http_Get(slow.Url().c_str(), Record, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_Done[0].id, id);
    EXPECT_TRUE(g_Done[0].failed);
}

// Workers held by slow servers stop counting once stuck: a request queued
// behind them starts and completes while they still run.
TEST_F(HttpTransfer, StuckWorkersDoNotHoldTheQueue)
{
    Http_Limits().stallSeconds = 10;
    Http_Limits().stuckMs = 600000;
    LoopbackListener slow(Drip);
    LoopbackHttpServer working;
    for (int i = 0; i < HTTP_MAX_WORKERS + 4; ++i)
        Http_Get(slow.Url().c_str(), Record, nullptr, nullptr);
    int32_t good = Http_Get(working.Url("/hello").c_str(), Record, nullptr, nullptr);
    EXPECT_EQ(Http_RunningWorkers(), HTTP_MAX_WORKERS);
    Http_Limits().stuckMs = 300;
    ASSERT_TRUE(PumpUntil(1));
    ASSERT_EQ(g_Done.size(), 1u);
    EXPECT_EQ(g_Done[0].id, good);
    EXPECT_FALSE(g_Done[0].failed);
    EXPECT_EQ(g_Done[0].head, "hello world");
    // Threads stay bounded however many requests wait.
    for (int i = 0; i < 2 * HTTP_MAX_THREADS; ++i)
        Http_Get(slow.Url().c_str(), Record, nullptr, nullptr);
    for (int i = 0; i < 20; ++i)
    {
        HTTP_ProcessCompleted(nullptr);
        EXPECT_LE(Http_RunningWorkers(), HTTP_MAX_THREADS);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct SCutCase
{
    const char* name;
    std::string head;   // status line and headers
    size_t bodySize;    // bytes of body sent after them
    bool chunked;       // sent in chunks of 16 KB
    bool stall;         // then hold the connection instead of closing it
    bool whole;         // the answer counts as arrived
    size_t kept;        // bytes the answer then holds
};

class HttpBodies : public HttpTransfer, public ::testing::WithParamInterface<SCutCase>
{
};

std::string Chunked(size_t size)
{
    return LoopbackListener::Chunked(size, 16384, 'b');
}

// A body with a stated length arrives whole or fails; one with none is cut
// to the buffer, less the byte kept for the terminating zero.
TEST_P(HttpBodies, ArriveWholeOrFail)
{
    const SCutCase& c = GetParam();
    LoopbackListener server([&c](LoopbackListener& s, int fd) {
        LoopbackListener::ReadHead(fd);
        LoopbackListener::SendAll(fd, c.head + (c.chunked ? Chunked(c.bodySize) : std::string(c.bodySize, 'b')));
        if (c.stall)
            s.Hold(fd);
    });
    int32_t id = Http_Get(server.Url().c_str(), Record, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_Done[0].id, id);
    EXPECT_EQ(g_Done[0].failed, !c.whole);
    if (c.whole)
    {
        EXPECT_EQ(g_Done[0].size, c.kept);
        EXPECT_EQ(g_Done[0].head, std::string(std::min<size_t>(c.kept, 64), 'b'));
    }
}

const std::string kLength1000 = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n";
const std::string kNoLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string kPastTheCap =
    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(HTTP_MAX_BODY + 16) + "\r\nConnection: close\r\n\r\n";
constexpr size_t kBufferBody = HTTP_BUFFER_SIZE - 1;

INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpBodies,
    ::testing::Values(SCutCase{"StatedLengthWhole", kLength1000, 1000, false, false, true, 1000},
                      SCutCase{"StatedLengthClosedEarly", kLength1000, 500, false, false, false, 0},
                      SCutCase{"StatedLengthStalled", kLength1000, 10, false, true, false, 0},
                      SCutCase{"NoLengthWithinTheBuffer", kNoLength, kBufferBody, false, false, true, kBufferBody},
                      SCutCase{"NoLengthOneByteMore", kNoLength, HTTP_BUFFER_SIZE, false, false, true, kBufferBody},
                      SCutCase{"NoLengthPastTheBuffer", kNoLength, HTTP_BUFFER_SIZE + 4096, false, false, true,
                               kBufferBody},
                      // The rest is never waited for.
                      SCutCase{"NoLengthPastTheBufferThenHeld", kNoLength, HTTP_BUFFER_SIZE + 4096, false, true,
                               true, kBufferBody},
                      SCutCase{"ChunkedWithinTheBuffer", kChunked, 50000, true, false, true, 50000},
                      SCutCase{"ChunkedPastTheBuffer", kChunked, 200 * 1024, true, false, true, kBufferBody},
                      SCutCase{"StatedLengthPastTheCap", kPastTheCap, static_cast<size_t>(HTTP_MAX_BODY) + 16, false,
                               false, false, 0}),
    [](const ::testing::TestParamInfo<SCutCase>& info) { return std::string(info.param.name); });
}  // namespace
