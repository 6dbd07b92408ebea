// HTTP transfers on the libcurl back end against loopback servers that
// misbehave: silent after accepting, stalling mid-body, or cutting a body
// short. Each transfer ends within the limits and reports the failure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "core/Http/Http.h"
#include "core/Services/Core_Services.h"
#include "platform/http/Http_Curl.h"

namespace
{
// A listener on 127.0.0.1 (a port the system hands out) that runs serve on
// each connection in a thread of its own; serve ends when Stopping() holds.
class RawServer
{
public:
    explicit RawServer(std::function<void(RawServer&, int)> serve) : m_Serve(std::move(serve))
    {
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        listen(m_Listen, 32);
        m_Accept = std::thread([this] {
            for (;;)
            {
                int c = accept(m_Listen, nullptr, nullptr);
                if (c < 0)
                    return;
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Clients.emplace_back([this, c] {
                    m_Serve(*this, c);
                    close(c);
                });
            }
        });
    }
    ~RawServer()
    {
        m_Stop = true;
        shutdown(m_Listen, SHUT_RDWR);
        close(m_Listen);
        m_Accept.join();
        for (std::thread& t : m_Clients)
            t.join();
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/x"; }
    bool Stopping() const { return m_Stop; }
    // Waits (without reading) until the server stops or the peer leaves.
    void Hold(int c) const
    {
        while (!m_Stop)
        {
            pollfd p{c, POLLRDHUP, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                return;
        }
    }
    static void ReadHead(int c)
    {
        std::string in;
        char buffer[1024];
        while (in.find("\r\n\r\n") == std::string::npos)
        {
            ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            in.append(buffer, static_cast<size_t>(n));
        }
    }
    static void SendAll(int c, const std::string& s)
    {
        size_t done = 0;
        while (done < s.size())
        {
            ssize_t n = send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

private:
    std::function<void(RawServer&, int)> m_Serve;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Accept;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Clients;
};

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
    RawServer silent([](RawServer& s, int c) { s.Hold(c); });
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

struct SCutCase
{
    const char* name;
    std::string head;   // status line and headers
    size_t bodySize;    // bytes of body sent after them
    bool stall;         // then hold the connection instead of closing it
    bool whole;         // the answer counts as arrived
};

class HttpBodies : public HttpTransfer, public ::testing::WithParamInterface<SCutCase>
{
};

// A body that does not arrive whole, or does not fit, is a failure, never
// a shorter success.
TEST_P(HttpBodies, ArriveWholeOrFail)
{
    const SCutCase& c = GetParam();
    RawServer server([&c](RawServer& s, int fd) {
        RawServer::ReadHead(fd);
        RawServer::SendAll(fd, c.head + std::string(c.bodySize, 'b'));
        if (c.stall)
            s.Hold(fd);
    });
    int32_t id = Http_Get(server.Url().c_str(), Record, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_Done[0].id, id);
    EXPECT_EQ(g_Done[0].failed, !c.whole);
    if (c.whole)
        EXPECT_EQ(g_Done[0].size, c.bodySize);
}

const std::string kLength1000 = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n";
const std::string kNoLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
const std::string kPastTheCap =
    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(HTTP_MAX_BODY + 16) + "\r\nConnection: close\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpBodies,
    ::testing::Values(SCutCase{"StatedLengthWhole", kLength1000, 1000, false, true},
                      SCutCase{"StatedLengthClosedEarly", kLength1000, 500, false, false},
                      SCutCase{"StatedLengthStalled", kLength1000, 10, true, false},
                      SCutCase{"NoLengthWithinTheBuffer", kNoLength, HTTP_BUFFER_SIZE - 1, false, true},
                      SCutCase{"NoLengthPastTheBuffer", kNoLength, HTTP_BUFFER_SIZE + 4096, false, false},
                      SCutCase{"StatedLengthPastTheCap", kPastTheCap, static_cast<size_t>(HTTP_MAX_BODY) + 16, false,
                               false}),
    [](const ::testing::TestParamInfo<SCutCase>& info) { return std::string(info.param.name); });
}  // namespace
