// The remote debugger's server over loopback: handshake, requests in one
// write, split requests, console forwarding and the pause flags.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "core/Console/Console.h"
#include "net/Debug/Debug_NetworkInterface.h"

using namespace nettest;

namespace
{
// Drives the debugger's server through a real loopback connection and compares its replies byte
// for byte. Request and Status build the two message forms, and the fixture starts a server, finds
// its port and offers Attach for the handshake and Ask for one exchange. Nothing runs in the
// background: the server advances only while Poll calls Debug_Poll, so a test has to poll before
// it can see an effect.
std::string Request(uint32_t command, std::vector<uint32_t> fields = {})
{
    std::string r = Words({NETWORK_REQUEST_MAGIC, NETWORK_REQUEST_SIZE, command});
    for (uint32_t f : fields)
        r += Words({f});
    // Pads to the fixed 44 bytes: three words and room for eight fields, 12 + 8 * 4 = 44. Further
    // fields would be cut off.
    r.resize(44, '\0');
    return r;
}

std::string Status(bool paused, const std::string& text)
{
    // The length counts the closing zero byte, so an empty text has length 1 and the whole message
    // 17 bytes.
    return Words({NETWORK_REQUEST_MAGIC, 44, paused ? 1u : 0u, static_cast<uint32_t>(text.size() + 1)}) + text +
           std::string(1, '\0');
}

class DebugServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Network_Init();
        // Port 0 leaves the choice to the system; the real port is read back from the listening
        // socket.
        Debug_StartServerOn(0);
        ASSERT_TRUE(Debug_ServerExists());
        SNetAddr local;
        ASSERT_EQ(NetSocket_LocalName(g_Debug.server->m_pListen->m_Socket, &local), 0);
        m_Port = ntohs(local.port);
        EXPECT_EQ(local.ip[0], 127);  // loopback only
    }
    void TearDown() override
    {
        // The pause flag is cleared so that it cannot carry over into the next test.
        Debug_SetPaused(false);
        Debug_StopServer();
        Network_End();
    }
    // Like PumpUntil, but runs the debug server instead of the slots.
    bool Poll(const std::function<bool()>& done, int limitMs = 3000)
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
        if (!peer.Connect(m_Port))
            return false;
        if (!Poll([&] {
                peer.Receive();
                return peer.received.size() >= NETWORK_GREETING_SIZE;
            }) ||
            peer.received != Greeting())
            return false;
        peer.received.clear();
        peer.Send(Answer());
        bool ok = Poll([&] {
            peer.Receive();
            return peer.received.size() >= 12;
        });
        // Compares everything received, so bytes straight after the confirmation would fail the
        // handshake.
        ok = ok && peer.received == Confirmation();
        peer.received.clear();
        return ok;
    }
    // Returns whatever came, even after a time-out, and leaves the judging to the caller. A want
    // of 0 stops after a single poll, which suits commands that are not expected to answer.
    std::string Ask(Peer& peer, const std::string& bytes, size_t want)
    {
        peer.Send(bytes);
        Poll([&] {
            peer.Receive();
            return peer.received.size() >= want;
        });
        std::string got = peer.received;
        peer.received.clear();
        return got;
    }
    int m_Port = 0;
};

TEST_F(DebugServer, TwoRequestsInOneWriteGiveTwoReplies)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    std::string header = Words({NETWORK_REQUEST_MAGIC, 44});
    EXPECT_EQ(Ask(peer, Request(10) + Request(10), 16), header + header);
    // Split anywhere, a request waits for its rest; unknown commands are skipped.
    std::string split = Request(99) + Request(10);
    // The first 50 bytes hold the unknown command whole and 6 bytes of the next request; the other
    // 38 follow after 30 ms of polling.
    peer.Send(split.substr(0, 50));
    Poll([] { return false; }, 30);
    EXPECT_EQ(Ask(peer, split.substr(50), 8), header);
}

TEST_F(DebugServer, StatusCarriesTheConsoleTextThatFitted)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    Ask(peer, Request(1), 1);  // empties what start-up logged
    std::string line(99, 'x');
    line += "\n";
    for (int i = 0; i < 400; ++i)  // 40 KB
        DebugConsole->Output("%s", line.c_str());
    std::string fitted;
    // A line that would pass the limit is dropped whole, not cut. With a limit of 250, two lines
    // of 100 would fit and the third would not.
    while (fitted.size() + line.size() <= static_cast<size_t>(DEBUG_CONSOLE_LIMIT))
        fitted += line;
    std::string want = Status(false, fitted);
    EXPECT_EQ(Ask(peer, Request(1), want.size()), want);
    // The status request emptied the stored text, so new output is accepted again and arrives
    // alone.
    DebugConsole->Output("after\n");
    want = Status(false, "after\n");
    EXPECT_EQ(Ask(peer, Request(1), want.size()), want);
}

TEST_F(DebugServer, PauseRunAndDisconnect)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    Ask(peer, Request(3), 0);
    ASSERT_TRUE(Poll([] { return Debug_IsPaused(); }));
    std::string want = Status(true, "");
    std::string got = Ask(peer, Request(1), 16);
    // Compares the first three words only, up to the paused flag; the text and its length may vary
    // with what was logged.
    EXPECT_EQ(got.substr(0, 12), want.substr(0, 12));
    // A debug-state request while paused is not answered with the header alone.
    Ask(peer, Request(4), 0);
    ASSERT_TRUE(Poll([] { return !Debug_IsPaused(); }));
    Ask(peer, Request(3), 0);
    ASSERT_TRUE(Poll([] { return Debug_IsPaused(); }));
    peer.Close();
    EXPECT_TRUE(Poll([] { return !Debug_IsPaused(); }));  // the client's leaving lets the game run
}

TEST_F(DebugServer, ASecondClientIsRefused)
{
    Peer first, second;
    ASSERT_TRUE(Attach(first));
    ASSERT_TRUE(second.Connect(m_Port));
    bool closed = false;
    Poll([&] {
        // Receive stores the refusal before it reports the close, so the text can be checked
        // afterwards.
        closed = !second.Receive();
        return closed;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(second.received, std::string(NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE));
}

TEST_F(DebugServer, VariableLengthRequestsAreCheckedBeforeUse)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    std::string header = Words({NETWORK_REQUEST_MAGIC, 44});
    // Array contents: unknown handles have no rows.
    std::string arrays = Words({NETWORK_REQUEST_MAGIC, 44, 11, 28, 2, 5, 9});
    // The reply's length counts all of it: 8 for the header, 12 for command, length and count, and
    // 16 for two pairs of handle and row count, 36 in total.
    std::string want = header + Words({11, 8 + 12 + 16, 2, 5, 0, 9, 0});
    EXPECT_EQ(Ask(peer, arrays, want.size()), want);
    // A length below 20 drops the request; a count past its length too.
    std::string shortLength = Words({NETWORK_REQUEST_MAGIC, 44, 11, 8});
    shortLength.resize(44, '\0');
    // Claims 1000 handles, but its 24 bytes hold five words and a single handle. The lone header
    // that comes back shows that both bad requests went unanswered and that the next one was still
    // found.
    std::string longCount = Words({NETWORK_REQUEST_MAGIC, 44, 11, 24, 1000, 1});
    EXPECT_EQ(Ask(peer, shortLength + longCount + Request(10), 8), header);
}

TEST_F(DebugServer, PauseLoopEndsWhenTheGameQuits)
{
    bool quit = false;
    // The host hooks here are lambdas without captures, so they reach the local flag through a
    // static pointer.
    static bool* s_Quit;
    s_Quit = &quit;
    g_Debug.host.quitRequested = [] { return *s_Quit; };
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    // The quit is raised from inside the loop, by its own message handling; the loop then returns
    // false and leaves the pause flag cleared.
    g_Debug.host.processMessages = [] { *s_Quit = true; };
    EXPECT_FALSE(Debug_PauseLoop());
    EXPECT_FALSE(Debug_IsPaused());
    // The hooks point at a local of this test, so they must not outlast it.
    g_Debug.host = SDebugHost{};
}
}  // namespace
