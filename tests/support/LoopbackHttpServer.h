// A small HTTP/1.1 server on 127.0.0.1 for the request tests. Each
// connection gets one answer and is closed. Paths:
//   /hello        200 "hello world"
//   /empty        200 with no body
//   /missing      404 "not here"
//   /echo         200, the request body back, prefixed by its Content-Type
//   /gate...      waits until Release lets it through, then 200 "gate"
//   /big          200 with a stated length of 200000 bytes of 'x'
// and any path given a body with Route (200 with that body).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"

// Runs one accept thread that hands each connection to a thread of its own, where Serve reads the
// request, notes its method and path, picks an answer and closes. The socket already listens when
// the constructor returns, so a test may use Url at once. One mutex guards the routes, the noted
// paths and the gate counters, which the test's thread and the Serve threads share. A gate test
// starts its requests, polls Waiting until they are parked, then calls Release. The destructor
// opens the gate and joins the threads.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so test programs can run side by side;
        // getsockname then tells which one it was.
        a.sin_port = 0;
        bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        listen(m_Listen, 32);
        // Started last, when the socket listens and m_Port is set; the members declared after
        // m_Accept are already built when the constructor's body runs.
        m_Accept = std::thread([this] { AcceptLoop(); });
    }
    ~LoopbackHttpServer()
    {
        m_Stop = true;
        // Leaves passes for gate requests waiting now or arriving late, which would otherwise hold
        // up the joins below for as long as 30 seconds.
        Release(1000);
        shutdown(m_Listen, SHUT_RDWR);
        close(m_Listen);
        // Joined first because the accept thread alone adds to m_Clients; after that the vector
        // can be walked without a lock.
        m_Accept.join();
        for (std::thread& t : m_Clients)
            t.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

    // Answers path with 200 and body from now on.
    void Route(const std::string& path, std::string body)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Routes[path] = std::move(body);
    }

    // Lets n waiting /gate requests answer.
    void Release(int n)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Passes add up and stay until used: Release(2) with three requests waiting answers two,
        // and Release(1) with none waiting lets the next one straight through.
        m_Passes += n;
        m_Cv.notify_all();
    }
    int Waiting()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Waiting;
    }
    std::vector<std::string> Paths()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Paths;
    }

private:
    void AcceptLoop()
    {
        while (!m_Stop)
        {
            int c = accept(m_Listen, nullptr, nullptr);
            if (c < 0)
                return;
            m_Clients.emplace_back([this, c] { Serve(c); });
        }
    }

    // Searches a lower-cased copy, so name must be given in lower case, but cuts the value from
    // head to keep its case. Both have the same length, so positions agree. An absent header gives
    // "".
    static std::string Header(const std::string& head, const char* name)
    {
        std::string lower = head;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t p = lower.find(std::string("\r\n") + name + ":");
        if (p == std::string::npos)
            return "";
        // Steps over the line break, the name and the colon: 2 + 12 + 1 = 15 for content-type.
        p += std::strlen(name) + 3;
        size_t e = head.find("\r\n", p);
        std::string v = head.substr(p, e - p);
        while (!v.empty() && v[0] == ' ')
            v.erase(0, 1);
        return v;
    }

    void Serve(int c)
    {
        std::string in = LoopbackListener::ReadHead(c);
        if (in.empty())
        {
            close(c);
            return;
        }
        char buf[4096];
        size_t headEnd = in.find("\r\n\r\n") + 4;
        std::string head = in.substr(0, headEnd);
        size_t length = static_cast<size_t>(std::atol(Header(head, "content-length").c_str()));
        // ReadHead may already have taken some or all of the body. Its 10-second receive limit
        // stays on the socket, so a body that stops short is served as far as it came.
        while (in.size() < headEnd + length)
        {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, static_cast<size_t>(n));
        }
        std::string body = in.substr(headEnd);
        // For "GET /hello HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters
        // from 4.
        size_t sp1 = head.find(' ');
        size_t sp2 = head.find(' ', sp1 + 1);
        std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            // Noted before the answer is chosen, so a request still waiting at the gate already
            // shows in Paths.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Paths.push_back(head.substr(0, sp1) + " " + path);
        }
        int status = 200;
        std::string answer;
        std::string routed;
        bool isRouted = false;
        {
            // Routes are looked up first, so a Route on /hello replaces the built-in answer. The
            // body is copied out so that no lock is held while sending.
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Routes.find(path);
            if (it != m_Routes.end())
            {
                routed = it->second;
                isRouted = true;
            }
        }
        if (isRouted)
            answer = routed;
        else if (path == "/hello")
            answer = "hello world";
        else if (path == "/empty")
            answer = "";
        else if (path == "/echo")
            answer = Header(head, "content-type") + "|" + body;
        else if (path == "/big")
            answer = std::string(200000, 'x');
        else if (path.rfind("/gate", 0) == 0)
        {
            // wait_for gives up the mutex while it sleeps, so Release, Waiting and other requests
            // go on. With no pass after 30 seconds it answers all the same, and the check below
            // keeps m_Passes from falling under 0.
            std::unique_lock<std::mutex> lock(m_Mutex);
            ++m_Waiting;
            m_Cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_Passes > 0; });
            if (m_Passes > 0)
                --m_Passes;
            --m_Waiting;
            answer = "gate";
        }
        else
        {
            status = 404;
            answer = "not here";
        }
        std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Length: " + std::to_string(answer.size()) +
                          "\r\nConnection: close\r\n\r\n" + answer;
        LoopbackListener::SendAll(c, out);
        close(c);
    }

    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Accept;
    std::vector<std::thread> m_Clients;
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    int m_Passes = 0;
    int m_Waiting = 0;
    std::vector<std::string> m_Paths;
    std::map<std::string, std::string> m_Routes;
};
