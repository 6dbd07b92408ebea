// A server in the slots echoes the frames of 63 loopback clients (the slot
// limit with the server's own): small and 1 MB frames, slow readers and
// clients that reset mid-frame. Every echo of a client that stays connected
// comes back once, in order, byte for byte, and the server's per-connection
// memory stays within its bounds. Bounded in time.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include "NetTestSupport.h"

using namespace nettest;

namespace
{
// The server's own slot is the one left out: with 63 clients each connection takes one more slot,
// so the table is exactly full while the load runs.
constexpr int kClients = NETWORK_SLOTS - 1;
constexpr int kFrames = 10;

// The bytes depend only on client, frame and size, so an echo that belongs to another client or
// comes out of order differs from the expected one.
std::string Payload(int client, int frame, size_t size)
{
    std::string p(size, '\0');
    // The added 1 keeps the seed from being zero for client 0, frame 0; client 1, frame 2 starts
    // from 7919 + 209458 + 1 = 217378.
    uint32_t x = static_cast<uint32_t>(client * 7919 + frame * 104729 + 1);
    for (char& c : p)
    {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        c = static_cast<char>(x >> 24);
    }
    return p;
}

// Owned by the client thread while it runs; the test reads the results after the join. The frames
// from echoed up to nextSend are in flight, and sendOffset counts within the frame at nextSend.
struct Client
{
    Peer peer;
    std::vector<std::string> frames;  // whole frames to send
    size_t nextSend = 0;              // index of the next frame to start
    size_t sendOffset = 0;            // bytes of the current frame sent
    size_t echoed = 0;                // frames verified
    bool slow = false;
    bool resets = false;  // sends half a frame, then resets
    bool done = false;
    std::string error;
};

// Appends to *out until it holds want bytes, and gives false when the limit passes first. The
// short poll lets the time be checked again about every 10 ms while nothing arrives.
bool ReadBlocking(int fd, std::string* out, size_t want, int limitMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    char buffer[256];
    while (out->size() < want && std::chrono::steady_clock::now() < end)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        // Never asks for more than is missing, so bytes that follow the wanted ones stay in the
        // socket for the next reader.
        ssize_t n = recv(fd, buffer, std::min(sizeof buffer, want - out->size()), 0);
        if (n <= 0 && errno != EAGAIN)
            return false;
        if (n > 0)
            out->append(buffer, static_cast<size_t>(n));
    }
    return out->size() == want;
}

// Body of the client thread: it shakes hands with each client in turn, then serves them all round
// by round without waiting on a single one. Each way out sets *finished, since the test's polling
// loop ends on nothing else.
void RunClients(std::vector<Client>* clients, int port, std::atomic<bool>* finished, std::string* failure)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (Client& c : *clients)
    {
        if (!c.peer.Connect(port))
        {
            *failure = "connect failed";
            finished->store(true);
            return;
        }
        std::string greeting;
        if (!ReadBlocking(c.peer.fd, &greeting, NETWORK_GREETING_SIZE, 10000) || greeting != Greeting())
        {
            *failure = "no greeting";
            finished->store(true);
            return;
        }
        c.peer.Send(Answer());
        std::string confirm;
        if (!ReadBlocking(c.peer.fd, &confirm, 12, 10000) || confirm != Confirmation())
        {
            *failure = "no confirmation";
            finished->store(true);
            return;
        }
    }
    int round = 0;
    // Past the deadline the loop just ends; clients that are not through then have echoed fewer
    // frames than they own, which the test reports.
    while (std::chrono::steady_clock::now() < deadline)
    {
        bool all = true;
        ++round;
        for (Client& c : *clients)
        {
            if (c.done)
                continue;
            all = false;
            // At most two frames in flight; the cut frame goes alone.
            while (c.nextSend < c.frames.size() &&
                   c.nextSend < c.echoed + ((c.resets && c.nextSend == c.frames.size() - 1) ? 1 : 2))
            {
                const std::string& f = c.frames[c.nextSend];
                size_t limit = f.size();
                // The last frame of a resetting client stops at half. The window of 1 lets it
                // start only when the nine frames before it are echoed: 9 < echoed + 1 needs
                // echoed to be 9.
                if (c.resets && c.nextSend == c.frames.size() - 1)
                    limit = f.size() / 2;
                ssize_t n = send(c.peer.fd, f.data() + c.sendOffset, limit - c.sendOffset, MSG_NOSIGNAL);
                if (n > 0)
                    c.sendOffset += static_cast<size_t>(n);
                // A short or refused send leaves the loop, and the next round goes on from
                // sendOffset.
                if (c.sendOffset == limit)
                {
                    if (limit < f.size())
                    {
                        c.peer.Reset();
                        c.done = true;
                        break;
                    }
                    ++c.nextSend;
                    c.sendOffset = 0;
                }
                else
                    break;
            }
            if (c.done)
                continue;
            // A slow client reads at most 4096 bytes in every eighth round, so its echoes pile up
            // on the server's side.
            if (c.slow && round % 8 != 0)
                continue;
            char buffer[65536];
            size_t ask = c.slow ? 4096 : sizeof buffer;
            ssize_t n = recv(c.peer.fd, buffer, ask, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
            {
                c.error = "closed early";
                c.done = true;
                continue;
            }
            if (n > 0)
                c.peer.received.append(buffer, static_cast<size_t>(n));
            // One read can complete several echoes or only part of one. Verified bytes are
            // removed, so anything left after the last frame is surplus, which the test checks
            // for.
            while (c.echoed < c.frames.size() && c.peer.received.size() >= c.frames[c.echoed].size())
            {
                const std::string& f = c.frames[c.echoed];
                if (c.peer.received.compare(0, f.size(), f) != 0)
                {
                    c.error = "frame " + std::to_string(c.echoed) + " differs";
                    c.done = true;
                    break;
                }
                c.peer.received.erase(0, f.size());
                ++c.echoed;
            }
            if (c.echoed == c.frames.size())
                c.done = true;
        }
        if (all)
            break;
        usleep(100);
    }
    finished->store(true);
}

TEST(NetworkLoad, EchoesEveryFrameOfConnectedClientsInOrder)
{
    std::signal(SIGPIPE, SIG_DFL);  // a send without the no-signal flag would end the test
    Network_Init();
    Recorder rec;
    int32_t slot = Network_AllocSlot();
    auto* server = new zdServer();
    g_Network.slots[slot].server = server;
    ASSERT_EQ(server->Init(SOCKET_TCP, 0, SERVER_MAX_CLIENTS, false), 0);
    server->SetSocketId(slot);

    int failedEchoes = 0;
    std::vector<int> resetSlots;
    // The echo is sent from inside the data event, while Network_Process is still running.
    rec.onEvent = [&](const Event& e) {
        if (e.type != 3)
            return;
        zdSocket* s = Network_SlotSocket(e.id);
        if (s == nullptr || s->SendPacket(e.data.data(), static_cast<int32_t>(e.data.size())) < 0)
            ++failedEchoes;
    };

    std::mt19937 rng(38);
    std::vector<Client> clients(kClients);
    for (int i = 0; i < kClients; ++i)
    {
        Client& c = clients[static_cast<size_t>(i)];
        c.slow = i % 6 == 1;
        c.resets = i % 10 == 9;
        for (int f = 0; f < kFrames; ++f)
        {
            // Frame 0 has one byte, the others 1 to 65536. Clients 0, 8, 16 and so on send 1 MB as
            // frame 3; being even, they are never slow (1, 7, 13...) or resetting (9, 19, 29...).
            size_t size = f == 0 ? 1 : (i % 8 == 0 && f == 3) ? (1u << 20) : 1 + rng() % 65536;
            c.frames.push_back(Frame(Payload(i, f, size)));
        }
    }

    std::atomic<bool> finished{false};
    std::string failure;
    std::thread thread(RunClients, &clients, ServerPort(slot), &finished, &failure);
    int64_t maxKept = 0, maxQueued = 0;
    // The server is polled in this thread alone, and the two maxima are sampled after each poll.
    while (!finished.load())
    {
        Network_Process();
        for (const SNetworkSlot& s : g_Network.slots)
            if (s.inUse && s.socket)
            {
                maxKept = std::max<int64_t>(maxKept, s.socket->KeptCapacity());
                maxQueued = std::max<int64_t>(maxQueued, s.socket->QueuedBytes());
            }
    }
    // Only after the join may the clients and the failure text be read, as neither is locked.
    thread.join();
    ASSERT_EQ(failure, "");

    int resets = 0;
    for (int i = 0; i < kClients; ++i)
    {
        const Client& c = clients[static_cast<size_t>(i)];
        if (c.resets)
        {
            ++resets;
            continue;
        }
        EXPECT_EQ(c.error, "") << "client " << i;
        EXPECT_EQ(c.echoed, c.frames.size()) << "client " << i;
        EXPECT_TRUE(c.peer.received.empty()) << "client " << i;
    }
    // Kept input holds at most one frame and a read; the queue its bound.
    EXPECT_LE(maxKept, 2 * (NETWORK_MAX_FRAME + 12));
    EXPECT_LE(maxQueued, NETWORK_MAX_QUEUED);
    // Resetting clients cause no failed echo either: they had all their echoes before the cut
    // frame, and half a frame raises no data event.
    EXPECT_EQ(failedEchoes, 0);
    // The clients that reset have gone with a disconnect event each.
    PumpUntil([&] { return server->m_NumClients == kClients - resets; }, 2000);
    EXPECT_EQ(server->m_NumClients, kClients - resets);
    Network_End();
}
}  // namespace
