// A TCP listener on 127.0.0.1 at a port the system hands out, for tests of
// peers that misbehave: each connection it accepts runs serve on a thread
// of its own, which ends when Stopping() holds. With no serve it never
// accepts (FillQueue then leaves further connects unanswered).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackListener
{
public:
    using Serve = std::function<void(LoopbackListener&, int)>;
    explicit LoopbackListener(Serve serve, int backlog = 32) : m_Serve(std::move(serve))
    {
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Address(0);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        listen(m_Listen, backlog);
        if (!m_Serve)
            return;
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
    ~LoopbackListener()
    {
        m_Stop = true;
        shutdown(m_Listen, SHUT_RDWR);
        close(m_Listen);
        if (m_Accept.joinable())
            m_Accept.join();
        for (std::thread& t : m_Clients)
            t.join();
        for (int f : m_Fillers)
            close(f);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& path = "/x") const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    bool Stopping() const { return m_Stop; }
    // Sleeps in short steps; false once the listener stops.
    bool Pause(int ms) const
    {
        for (int i = 0; i < ms / 10 && !m_Stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_Stop;
    }
    // Waits (without reading) until the listener stops or the peer leaves.
    void Hold(int c) const
    {
        while (!m_Stop)
        {
            pollfd p{c, POLLRDHUP, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                return;
        }
    }
    // Fills the accept queue of a listener that never accepts (backlog 0),
    // so that a further connect gets no answer.
    void FillQueue()
    {
        for (int i = 0; i < 4; ++i)
        {
            int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in a = Address(m_Port);
            connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_Fillers.push_back(f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reads an HTTP request's head (at most 10 s); what was read, the head
    // and any bytes after it, or empty when the peer went first.
    static std::string ReadHead(int c)
    {
        timeval limit{10, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string in;
        char buffer[4096];
        while (in.find("\r\n\r\n") == std::string::npos)
        {
            ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::string();
            in.append(buffer, static_cast<size_t>(n));
        }
        return in;
    }
    // A chunked body of size bytes of fill, in chunks of at most piece bytes.
    static std::string Chunked(size_t size, size_t piece, char fill)
    {
        std::string out;
        for (size_t done = 0; done < size;)
        {
            size_t n = std::min(piece, size - done);
            char head[32];
            std::snprintf(head, sizeof head, "%zx\r\n", n);
            out += head + std::string(n, fill) + "\r\n";
            done += n;
        }
        return out + "0\r\n\r\n";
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
    static sockaddr_in Address(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        return a;
    }

    Serve m_Serve;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Accept;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Clients;
    std::vector<int> m_Fillers;
};
