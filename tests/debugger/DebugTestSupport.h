// A debugger client over loopback for the debugger tests: starts the server
// on a free port, attaches with the handshake and asks requests, polling
// the server in between (bounded in time).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../net/NetTestSupport.h"
#include "debugger/Debug/Debug_NetworkInterface.h"

namespace debugtest
{
using nettest::Peer;
using nettest::Words;

inline std::string Request(uint32_t command, std::vector<uint32_t> fields = {})
{
    std::string r = Words({NETWORK_REQUEST_MAGIC, NETWORK_REQUEST_SIZE, command});
    for (uint32_t f : fields)
        r += Words({f});
    r.resize(44, '\0');
    return r;
}

// A variable-length request: the length word, the count, the items.
inline std::string Items(uint32_t command, uint32_t count, const std::string& items)
{
    return Words({NETWORK_REQUEST_MAGIC, NETWORK_REQUEST_SIZE, command, static_cast<uint32_t>(20 + items.size()),
                  count}) +
           items;
}

// Command 8: code id, the set flag as a byte at 16, the offset at 20.
inline std::string Breakpoint(uint32_t code, uint32_t offset, bool set)
{
    return Request(8, {code, set ? 1u : 0u, offset});
}

class CDebugClient
{
public:
    void Start()
    {
        Network_Init();
        Debug_StartServerOn(0);
        ASSERT_TRUE(Debug_ServerExists());
        SNetAddr local;
        ASSERT_EQ(NetSocket_LocalName(g_Debug.server->m_pListen->m_Socket, &local), 0);
        port = ntohs(local.port);
        EXPECT_EQ(local.ip[0], 127);  // loopback only
    }
    void Stop()
    {
        Debug_SetPaused(false);
        Debug_StopServer();
        Network_End();
    }
    static bool Poll(const std::function<bool()>& done, int limitMs = 3000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end)
        {
            Debug_Poll();
            if (done())
                return true;
            usleep(200);
        }
        return done();
    }
    bool Attach(Peer& peer)
    {
        if (!peer.Connect(port))
            return false;
        if (!Poll([&] {
                peer.Receive();
                return peer.received.size() >= NETWORK_GREETING_SIZE;
            }) ||
            peer.received != nettest::Greeting())
            return false;
        peer.received.clear();
        peer.Send(nettest::Answer());
        bool ok = Poll([&] {
            peer.Receive();
            return peer.received.size() >= 12;
        });
        ok = ok && peer.received == nettest::Confirmation();
        peer.received.clear();
        return ok;
    }
    // Sends and polls until want bytes came back (or the time is up).
    static std::string Ask(Peer& peer, const std::string& bytes, size_t want, int limitMs = 3000)
    {
        peer.Send(bytes);
        Poll(
            [&] {
                peer.Receive();
                return peer.received.size() >= want;
            },
            limitMs);
        std::string got = peer.received;
        peer.received.clear();
        return got;
    }
    int port = 0;
};
}  // namespace debugtest
