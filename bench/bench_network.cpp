// Loopback throughput: frames sent by a peer thread and taken through the
// server's poll into the Networking event, beside a plain poll/recv loop
// reading the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/Networking/Network_Handshake.h"
#include "net/Networking/Networking_Manager.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"

namespace
{
// Measures how fast 64 frames per round travel over a loopback TCP connection, first through the
// engine's server and then through a bare receive loop. In both, a new thread sends while the
// benchmark thread receives, and it is joined before the next round. The server side counts events
// through a hook to know when a round is complete; the bare side counts bytes.
constexpr int kFramesPerRound = 64;

int64_t g_Events = 0;

void CountEvent()
{
    ++g_Events;
}

std::string MakeFrame(size_t size)
{
    // Three header words in host byte order, then the payload: a size of 64 makes a frame of 76
    // bytes.
    std::string f(12 + size, 'p');
    uint32_t words[3] = {NETWORK_FRAME_MAGIC, NETWORK_FRAME_HEADER, static_cast<uint32_t>(size)};
    std::memcpy(f.data(), words, 12);
    return f;
}

int ConnectTo(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // Turns off Nagle's algorithm, so small frames are not held back to be merged.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

void SendAll(int fd, const std::string& bytes, int times)
{
    for (int i = 0; i < times; ++i)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // A send may accept only part of the bytes, so the loop resumes at the offset.
            // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end
            // the process.
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
}

void ReadExactly(int fd, size_t n)
{
    std::vector<char> buffer(n);
    size_t got = 0;
    while (got < n)
    {
        ssize_t r = recv(fd, buffer.data() + got, n - got, 0);
        if (r <= 0)
            return;
        got += static_cast<size_t>(r);
    }
}

void BM_NetworkProcessFrames(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    Network_Init();
    Network_Hooks().runEvent = &CountEvent;
    int32_t slot = Network_AllocSlot();
    auto* server = new zdServer();
    g_Network.slots[slot].server = server;
    server->Init(SOCKET_TCP, 0, 4, false);
    server->SetSocketId(slot);
    SNetAddr local;
    // The server was opened on port 0, which lets the system choose, so the real port is read back
    // here in network byte order.
    NetSocket_LocalName(server->m_pListen->m_Socket, &local);
    int fd = ConnectTo(ntohs(local.port));
    // The client's half blocks in recv, so it needs its own thread while this one keeps polling
    // the server that must answer it.
    std::thread handshake([&] {
        ReadExactly(fd, NETWORK_GREETING_SIZE);
        uint32_t answer[4] = {NETWORK_ANSWER_1, NETWORK_ANSWER_2, 16, 0};
        send(fd, answer, sizeof answer, MSG_NOSIGNAL);
        ReadExactly(fd, NETWORK_CONFIRM_SIZE);
    });
    g_Events = 0;
    while (g_Events < 1)
        Network_Process();
    // Joined before any frame is sent, so the confirmation has been read and only one thread at a
    // time uses the socket.
    handshake.join();

    std::string frame = MakeFrame(size);
    for (auto _ : state)
    {
        g_Events = 0;
        // The thread gets its own copy of the frame, so each round's time includes that copy and
        // the thread's start; the plain loop below pays the same.
        std::thread sender(SendAll, fd, frame, kFramesPerRound);
        while (g_Events < kFramesPerRound)
            Network_Process();
        sender.join();
    }
    // Counts payload only: at size 64 a round reports 4096 bytes, though 4864 cross the socket.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerRound * static_cast<int64_t>(size));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerRound);
    close(fd);
    Network_End();
    Network_Hooks().runEvent = nullptr;
}
BENCHMARK(BM_NetworkProcessFrames)->Arg(64)->Arg(1024)->Arg(64 * 1024)->UseRealTime();

void BM_PlainPollRecv(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener, 1);
    socklen_t len = sizeof(a);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    // Connecting before accept works on one thread because the kernel completes the connection in
    // the listen backlog.
    int fd = ConnectTo(ntohs(a.sin_port));
    int server = accept(listener, nullptr, nullptr);
    std::string frame = MakeFrame(size);
    std::vector<char> buffer(64 * 1024);
    size_t total = frame.size() * kFramesPerRound;
    for (auto _ : state)
    {
        std::thread sender(SendAll, fd, frame, kFramesPerRound);
        size_t got = 0;
        while (got < total)
        {
            pollfd p{server, POLLIN, 0};
            // A timeout just polls again; the round ends by byte count, with no regard to frame
            // boundaries.
            if (poll(&p, 1, 100) <= 0)
                continue;
            ssize_t n = recv(server, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        sender.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerRound * static_cast<int64_t>(size));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerRound);
    close(fd);
    close(server);
    close(listener);
}
BENCHMARK(BM_PlainPollRecv)->Arg(64)->Arg(1024)->Arg(64 * 1024)->UseRealTime();
}  // namespace
