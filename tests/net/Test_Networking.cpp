// Sockets, the polled server and the network built-ins over loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <random>
#include <thread>

#include "NetTestSupport.h"
#include "builtins/Function_Groups.h"
#include "core/Buffer/IBuffer.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"

using namespace nettest;

namespace
{
// Takes the place of the debug console while it lives and collects what is printed. The destructor
// puts back the console it found, so captures must end in the reverse order of their start.
class Capture : public tagIConsole
{
public:
    Capture() : m_Saved(DebugConsole) { DebugConsole = this; }
    ~Capture() override { DebugConsole = m_Saved; }
    void OutputV(const char* format, va_list args) override
    {
        // Each single output is cut to 1023 characters; the collected text has no limit.
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
    }
    std::string text;

private:
    tagIConsole* m_Saved;
};

SValue R(double v)
{
    return SValue_MakeReal(v);
}
SValue S(const char* t)
{
    return SValue_MakeString(t);
}

// Runs the built-ins as a script would, by name and with script values. Each test starts with the
// functions registered and short limits, and the teardown ends the network and restores the limits
// set here.
class Networking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitNetworkingFunctions();
        Network_Hooks().runEvent = nullptr;
        g_Network.handshakeLimitMs = 3000;
        g_Network.connectLimitMs = 3000;
        // Local peers answer well within it, so a connect's result comes
        // back from the call itself.
        g_Network.connectWaitMs = 2000;
        Code_Error_Reset();
    }
    void TearDown() override
    {
        Network_End();
        // The defaults are read from a fresh state, so they follow the network layer when it
        // changes them.
        g_Network.handshakeLimitMs = SNetworkState{}.handshakeLimitMs;
        g_Network.connectLimitMs = SNetworkState{}.connectLimitMs;
        g_Network.connectWaitMs = SNetworkState{}.connectWaitMs;
        Code_Function_Free();
        for (int32_t b : m_Buffers)
            Buffer_Delete(b);
        std::memcpy(g_Network.broadcastAddress, "\xff\xff\xff\xff", 4);
    }

    // Calls a built-in by name; gives the result (freed here) as a real, or
    // its text through *text.
    double Call(const char* name, std::vector<SValue> args, std::string* text = nullptr)
    {
        // The arguments are freed here after the call, so a caller can pass fresh values inline
        // and must not use them again.
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        SValue result = SValue_MakeReal(0);
        Code_Function_Entry(id)->function(&result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        for (SValue& a : args)
            SValue_Free(&a);
        // Both readings are taken before the result is freed; the text is copied into the caller's
        // string.
        double r = SValue_AsReal(&result);
        if (text)
            *text = SValue_AsText(&result);
        SValue_Free(&result);
        return r;
    }
    // Makes a buffer of exactly the given size, so its end is the end of the data. The id is
    // remembered and TearDown deletes the buffer.
    int32_t BufferOf(const std::string& bytes)
    {
        int32_t id = Buffer_Create(static_cast<int>(bytes.size()), eBuffer_Fixed, 1);
        std::memcpy(Buffer_Get(id)->m_pData, bytes.data(), bytes.size());
        m_Buffers.push_back(id);
        return id;
    }
    // Port 0 lets the system choose a free port, which tests then ask for with ServerPort. The
    // result is the server's slot, or -1 when none could be made.
    int32_t TcpServer(int32_t maxClients = 8)
    {
        return static_cast<int32_t>(Call("network_create_server", {R(0), R(0), R(maxClients)}));
    }
    std::string LastError() { return g_pErrorLast ? g_pErrorLast : ""; }
    // Counted before and after a step, this shows whether a connection took a slot or gave it
    // back.
    int UsedSlots()
    {
        int n = 0;
        for (const auto& s : g_Network.slots)
            n += s.inUse ? 1 : 0;
        return n;
    }

    std::vector<int32_t> m_Buffers;
};

// A frame is a 12-byte header (magic, 12, payload size) and its payload. Each case writes pieces
// to a connected peer and compares the data events raised with the expected blocks.
TEST_F(Networking, ReadsSplitIntoFramesAndRawBlocksInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> writes;  // each written, then polled
        std::vector<std::string> expected;
    };
    // The cuts fall at chosen places: 7 bytes end inside the header's second word, 4 bytes end
    // right after the magic.
    const Case cases[] = {
        {"two frames and raw bytes in one read", {Frame("one") + Frame("two!") + "raw tail"}, {"one", "two!", "raw tail"}},
        {"an empty frame raises nothing", {Frame("") + Frame("after")}, {"after"}},
        {"raw first is one block even with a header later", {"xx" + Frame("inner")}, {"xx" + Frame("inner")}},
        {"a frame split across reads waits for its rest", {Frame("split payload").substr(0, 7), Frame("split payload").substr(7)},
         {"split payload"}},
        {"a header split after its magic", {Frame("abc").substr(0, 4), Frame("abc").substr(4) + Frame("d")}, {"abc", "d"}},
        {"a payload that is itself a frame is split again", {Frame(Frame("in") + "x")}, {"in", "x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder rec;
        int32_t server = TcpServer();
        Peer peer;
        ASSERT_TRUE(Handshake(peer, ServerPort(server)));
        // Drops the connect event, so that index 0 is the first data event.
        rec.events.clear();
        for (const std::string& w : c.writes)
        {
            peer.Send(w);
            // Gives the write time to arrive and be polled alone. Without the pause TCP could join
            // two writes into one read, and the split under test would be gone.
            usleep(2000);
            Network_Process();
        }
        size_t want = c.expected.size();
        PumpUntil([&] { return rec.events.size() >= want; }, 500);
        ASSERT_EQ(rec.events.size(), want);
        for (size_t i = 0; i < want; ++i)
        {
            EXPECT_EQ(rec.events[i].type, 3);
            EXPECT_EQ(rec.events[i].data, c.expected[i]);
            EXPECT_EQ(rec.events[i].size, static_cast<int>(c.expected[i].size()));
            EXPECT_EQ(rec.events[i].ip, "127.0.0.1");
            EXPECT_NE(rec.events[i].id, server);  // the connection's own slot
        }
        // Frees the slots, so the next case starts with an empty table.
        Network_End();
    }
}

// The connect event carries the server's slot as id and the new connection's slot as socket. The
// disconnect event names the same socket, whose slot is free afterwards.
TEST_F(Networking, ConnectAndDisconnectEventsCarryTheSlots)
{
    Recorder rec;
    int32_t server = TcpServer();
    Peer peer;
    ASSERT_TRUE(Handshake(peer, ServerPort(server)));
    ASSERT_EQ(rec.events.size(), 1u);
    // A copy, because the vector may move its elements when the next event is recorded.
    Event connected = rec.events[0];
    EXPECT_EQ(connected.type, 1);
    EXPECT_EQ(connected.id, server);
    EXPECT_EQ(connected.ip, "127.0.0.1");
    EXPECT_TRUE(Network_ValidSlot(connected.socket));
    // The event's map can be reached only during the event; between events the id reads -1.
    EXPECT_EQ(Network_AsyncLoad(), -1);

    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 2; }));
    EXPECT_EQ(rec.events[1].type, 2);
    EXPECT_EQ(rec.events[1].socket, connected.socket);
    EXPECT_EQ(rec.events[1].ip, "");
    EXPECT_EQ(rec.events[1].asyncLoad, connected.asyncLoad);  // the one map, reused
    EXPECT_FALSE(Network_ValidSlot(connected.socket));
}

// With room for one client, the second is accepted just long enough to be sent the refusal and
// closed. It gets no greeting and raises no event.
TEST_F(Networking, AFullServerRefusesWithTheRefusalText)
{
    Capture log;
    Recorder rec;
    int32_t server = TcpServer(1);
    Peer first, second;
    ASSERT_TRUE(Handshake(first, ServerPort(server)));
    ASSERT_TRUE(second.Connect(ServerPort(server)));
    bool closed = false;
    PumpUntil([&] {
        closed = !second.Receive();
        return closed;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(second.received, std::string(NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE));
    EXPECT_NE(log.text.find("Client Refused: 127.0.0.1\n"), std::string::npos);
    EXPECT_EQ(rec.events.size(), 1u);  // only the first client's connection
}

// Clients that connect and never answer the greeting lose their places at
// the handshake deadline, without events, so a player gets in.
TEST_F(Networking, SilentClientsLoseTheirPlacesAtTheHandshakeDeadline)
{
    Capture log;
    Recorder rec;
    g_Network.handshakeLimitMs = 300;
    int32_t server = TcpServer(4);
    int before = UsedSlots();
    Peer silent[4];
    // Each client needs its own address, as one address may hold only SERVER_PENDING_PER_ADDRESS
    // unanswered places. The whole 127.x.x.x range is loopback on Linux, so no set-up is needed.
    const char* from[4] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(silent[i].Connect(ServerPort(server), from[i]));
    // An unanswered client already counts: the number first rises to 4, then falls to 0 when the
    // deadline drops them all.
    ASSERT_TRUE(PumpUntil([&] { return Network_SlotServer(server)->m_NumClients == 4; }));
    ASSERT_TRUE(PumpUntil([&] { return Network_SlotServer(server)->m_NumClients == 0; }));
    EXPECT_EQ(UsedSlots(), before);
    for (Peer& p : silent)
    {
        bool closed = false;
        PumpUntil([&] {
            closed = !p.Receive();
            return closed;
        });
        EXPECT_TRUE(closed);
        // The greeting alone arrived: a client that times out is closed without the refusal text.
        EXPECT_EQ(p.received, Greeting());
    }
    EXPECT_NE(log.text.find("Timed out: 127.0.0.2"), std::string::npos);
    Peer player;
    EXPECT_TRUE(Handshake(player, ServerPort(server)));
    ASSERT_EQ(rec.events.size(), 1u);  // the player's connection alone
    EXPECT_EQ(rec.events[0].type, 1);
}

// A client that resets before it is greeted takes nothing with it: the
// greeting fails, and its place on the server is free again.
TEST_F(Networking, AGreetingThatCannotBeSentFreesTheClientsPlace)
{
    Capture log;
    int32_t server = TcpServer(1);
    int before = UsedSlots();
    {
        Peer gone;
        ASSERT_TRUE(gone.Connect(ServerPort(server)));
        // Linger on with a time of zero makes the close at the end of this block send a reset
        // instead of an orderly end.
        linger reset{1, 0};
        setsockopt(gone.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    // The logged error shows that the greeting was really tried and failed; the counts below would
    // also hold if the client had not been accepted yet.
    ASSERT_TRUE(PumpUntil([&] { return log.text.find("send error") != std::string::npos; }));
    EXPECT_EQ(Network_SlotServer(server)->m_NumClients, 0);
    EXPECT_EQ(UsedSlots(), before);
    Peer next;
    EXPECT_TRUE(Handshake(next, ServerPort(server)));
    // The server has one place only, so a refusal here would mean the lost client still held it.
    EXPECT_EQ(log.text.find("Client Refused"), std::string::npos);
}

// The two endings differ: a wrong answer drops the connection without any event, while a peer that
// closes before answering raises a disconnection with no connection before it.
TEST_F(Networking, AWrongAnswerOrAnEarlyCloseGetsNoConnectEvent)
{
    {
        Recorder rec;
        int32_t server = TcpServer();
        int before = UsedSlots();
        Peer peer;
        ASSERT_TRUE(peer.Connect(ServerPort(server)));
        // Waits until the connection has its slot; otherwise the later wait for the old count
        // could succeed before anything was accepted.
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == before + 1; }));
        // The first word is right and the second wrong, so the answer is refused for its content
        // and not for its length.
        peer.Send(Words({NETWORK_ANSWER_1, 0x12345678, 16, 0}));
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == before; }));
        EXPECT_TRUE(rec.events.empty());
        Network_End();
    }
    {
        Recorder rec;
        int32_t server = TcpServer();
        Peer peer;
        ASSERT_TRUE(peer.Connect(ServerPort(server)));
        ASSERT_TRUE(PumpUntil([&] {
            peer.Receive();
            return peer.received.size() == NETWORK_GREETING_SIZE;
        }));
        peer.Close();
        ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
        ASSERT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(rec.events[0].type, 2);
        EXPECT_EQ(rec.events[0].ip, "");
    }
}

// A datagram has no connection, so its event carries the server's own slot. Plain text arrives as
// it is, a frame arrives without its header, and an empty datagram raises nothing.
TEST_F(Networking, UdpServerRaisesOneEventPerDatagramWithTheSender)
{
    Recorder rec;
    int32_t server = static_cast<int32_t>(Call("network_create_server", {R(1), R(0), R(4)}));
    ASSERT_GE(server, 0);
    Peer peer;
    peer.BindUdp();
    peer.SendTo(ServerPort(server), "first");
    peer.SendTo(ServerPort(server), Frame("framed"));
    peer.SendTo(ServerPort(server), "");
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 2; }));
    // The condition is never true, so this polls for the full 50 ms and gives a surplus event time
    // to show up.
    PumpUntil([] { return false; }, 50);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].data, "first");
    EXPECT_EQ(rec.events[1].data, "framed");
    for (const Event& e : rec.events)
    {
        EXPECT_EQ(e.id, server);
        EXPECT_EQ(e.ip, "127.0.0.1");
    }
}

// As with TCP, nothing more of the datagram is delivered once the server is
// destroyed in its data event: its slot id may already name another socket.
TEST_F(Networking, UdpServerDestroyedInItsDataEventDropsTheRestOfTheDatagram)
{
    Recorder rec;
    int32_t server = static_cast<int32_t>(Call("network_create_server", {R(1), R(0), R(4)}));
    ASSERT_GE(server, 0);
    // Read now, because the server is gone by the time a later call could ask.
    const int port = ServerPort(server);
    rec.onEvent = [&](const Event& e) {
        if (e.type == 3)
            Call("network_destroy", {R(e.id)});
    };
    Peer peer;
    peer.BindUdp();
    peer.SendTo(port, Frame("a") + Frame("b") + Frame("c"));
    peer.SendTo(port, Frame("next"));
    // Waits for the server object to be gone as well as for the event. The second datagram must
    // then find no receiver.
    ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty() && g_Network.slots[server].server == nullptr; }));
    PumpUntil([] { return false; }, 50);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].data, "a");
}

// Slots are given out from the lowest free one, so socket i gets slot i and a destroyed slot 5 is
// the next one used.
TEST_F(Networking, AllSlotsInUseGiveMinusOne)
{
    for (int i = 0; i < NETWORK_SLOTS; ++i)
        ASSERT_EQ(Call("network_create_socket", {R(0)}), i);
    EXPECT_EQ(Call("network_create_socket", {R(0)}), -1);
    EXPECT_EQ(Call("network_create_server", {R(0), R(0), R(4)}), -1);
    EXPECT_EQ(UsedSlots(), NETWORK_SLOTS);
    // network_destroy gives -1 for an id out of range and for a real slot alike, so its result
    // says nothing about success.
    EXPECT_EQ(Call("network_destroy", {R(99)}), -1);
    EXPECT_EQ(Call("network_destroy", {R(5)}), -1);
    EXPECT_EQ(Call("network_create_socket", {R(1)}), 5);
}

TEST_F(Networking, MaximumClientsOutsideOneTo1014AreRefused)
{
    // These are the first values outside the range on either side. A refused server must not keep
    // the slot it asked for.
    for (double maximum : {0.0, 1015.0})
    {
        Code_Error_Reset();
        EXPECT_EQ(Call("network_create_server", {R(0), R(0), R(maximum)}), -1);
        EXPECT_NE(LastError().find("Illegal number of clients for server"), std::string::npos);
    }
    EXPECT_EQ(UsedSlots(), 0);
}

// A built-in sets its result before it checks its arguments, so a failed check leaves that value:
// -1 for most calls here, 0 for network_receive_packet. The error text tells which check stopped
// it.
TEST_F(Networking, ArgumentChecksLeaveThePresetResult)
{
    Code_Error_Reset();
    EXPECT_EQ(Call("network_create_socket", {S("0")}), -1);
    EXPECT_NE(LastError().find("Illegal argument type"), std::string::npos);
    Code_Error_Reset();
    EXPECT_EQ(Call("network_send_packet", {R(0), R(0)}), -1);
    EXPECT_NE(LastError().find("Illegal argument count"), std::string::npos);
    Code_Error_Reset();
    EXPECT_EQ(Call("network_receive_packet", {R(0), R(12345), R(4)}), 0);
    EXPECT_NE(LastError().find("Illegal Buffer ID"), std::string::npos);
    // Connect built-ins check the id.
    EXPECT_EQ(Call("network_connect", {R(40), S("127.0.0.1"), R(1)}), -1);
    EXPECT_EQ(Call("network_connect_raw", {R(-3), S("127.0.0.1"), R(1)}), -1);
    // A TCP socket that has not connected has no handle.
    double s = Call("network_create_socket", {R(0)});
    EXPECT_EQ(Call("network_set_timeout", {R(s), R(10), R(10)}), -1);
}

TEST_F(Networking, ClientConnectsToALocalServerAndExchangesFrames)
{
    Recorder rec;
    int32_t server = TcpServer();
    int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
    EXPECT_EQ(Call("network_connect", {R(client), S("localhost"), R(ServerPort(server))}), 0);
    // Nothing has polled the network here except the connect call itself, so the call also served
    // the local server while it waited for the handshake.
    ASSERT_EQ(rec.events.size(), 1u);
    int32_t connection = rec.events[0].socket;
    EXPECT_EQ(rec.events[0].type, 1);

    int32_t b = BufferOf("hello");
    // The result counts the 12-byte header: 12 + 5 = 17. A raw send has no header, so 3 bytes give
    // 3 below.
    EXPECT_EQ(Call("network_send_packet", {R(client), R(b), R(5)}), 17);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 2; }));
    EXPECT_EQ(rec.events[1].id, connection);
    EXPECT_EQ(rec.events[1].data, "hello");

    // Back the other way, a size past the buffer cut to it.
    EXPECT_EQ(Call("network_send_packet", {R(connection), R(b), R(500)}), 17);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 3; }));
    EXPECT_EQ(rec.events[2].id, client);
    EXPECT_EQ(rec.events[2].data, "hello");
    EXPECT_EQ(rec.events[2].ip, "127.0.0.1");

    EXPECT_EQ(Call("network_send_raw", {R(client), R(b), R(3)}), 3);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 4; }));
    EXPECT_EQ(rec.events[3].data, "hel");
}

TEST_F(Networking, HandshakeFailuresGiveMinusOneWithinTheLimit)
{
    g_Network.handshakeLimitMs = 200;
    struct Case
    {
        const char* name;
        std::string greeting;  // sent by the peer on accept
    };
    const Case cases[] = {
        {"a greeting of another length", "TessaryNetwork1.0!"},
        {"a greeting with other text", std::string("XessaryNetwork1.0", 18)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Peer listener;
        int port = listener.Listen();
        int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
        // The peer needs its own thread, because network_connect waits in this one for the
        // greeting.
        std::thread greet([&] {
            int fd = accept(listener.fd, nullptr, nullptr);
            send(fd, c.greeting.data(), c.greeting.size(), MSG_NOSIGNAL);
            // Keeps the connection open for twice the handshake limit, so the failure comes from
            // the greeting or the limit and not from a close.
            usleep(400000);
            close(fd);
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Call("network_connect", {R(client), S("127.0.0.1"), R(port)}), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        greet.join();
        Call("network_destroy", {R(client)});
    }
}

// A server that accepts and never greets does not hold the game: the call
// comes back within its frame, sends wait, and the handshake fails in the
// polls at its deadline without sending them.
TEST_F(Networking, ConnectToASilentServerReturnsAtOnceAndFailsInThePolls)
{
    // Back to the default wait, as the fixture's 2000 ms would hold the call too long for the
    // check below.
    g_Network.connectWaitMs = SNetworkState{}.connectWaitMs;
    g_Network.handshakeLimitMs = 1500;
    Peer listener;
    int port = listener.Listen();
    int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
    auto start = std::chrono::steady_clock::now();
    // The system completes the TCP connect from the listen queue, before accept is called. 0
    // therefore means under way here, as the handshake is still open.
    EXPECT_EQ(Call("network_connect", {R(client), S("127.0.0.1"), R(port)}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    Peer accepted;
    accepted.fd = accept(listener.fd, nullptr, nullptr);
    // Without this, reading from the silent connection would block the thread that has to poll.
    fcntl(accepted.fd, F_SETFL, fcntl(accepted.fd, F_GETFL) | O_NONBLOCK);
    zdSocket* socket = Network_SlotSocket(client);
    ASSERT_TRUE(socket->Connecting());
    int32_t b = BufferOf("early");
    // The whole frame counts as sent although it only waits for the handshake to finish.
    EXPECT_EQ(Call("network_send_packet", {R(client), R(b), R(5)}), 17);
    ASSERT_TRUE(PumpUntil([&] { return !socket->Connecting(); }, 5000));
    EXPECT_EQ(socket->m_Socket, NET_INVALID);
    EXPECT_EQ(Call("network_send_packet", {R(client), R(b), R(5)}), -1);
    bool closed = false;
    PumpUntil([&] {
        closed = !accepted.Receive();
        return closed;
    });
    EXPECT_TRUE(closed);
    // The waiting frame was dropped with the connection and never reached the server.
    EXPECT_EQ(accepted.received, "");
}

// A greeting that comes after the call has returned is answered in the
// polls; what the script sent meanwhile follows the answer, and data from
// the server then arrives as usual.
TEST_F(Networking, AHandshakeFinishedInThePollsSendsWhatWaitedAfterTheAnswer)
{
    // With no wait at all, the call returns before the greeting, which the server thread sends 100
    // ms after it accepts.
    g_Network.connectWaitMs = 0;
    Peer listener;
    int port = listener.Listen();
    std::string got;
    std::string want = Answer() + Frame("early");
    std::thread server([&] {
        int fd = accept(listener.fd, nullptr, nullptr);
        usleep(100000);
        send(fd, Greeting().data(), Greeting().size(), MSG_NOSIGNAL);
        // Ends each read after 5 s, so that a client that sends nothing makes the test fail at the
        // comparison and not hang in the join.
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[64];
        // Reads no more than the answer, so the confirmation goes out only once the whole answer
        // has come.
        while (got.size() < NETWORK_ANSWER_SIZE)
        {
            ssize_t n = recv(fd, buffer, NETWORK_ANSWER_SIZE - got.size(), 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        // Both go out in one send, so the client has to end the handshake in the middle of a read
        // and treat the rest as data.
        std::string reply = Confirmation() + Frame("hi");
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        while (got.size() < want.size())
        {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
    });
    Recorder rec;
    int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
    EXPECT_EQ(Call("network_connect", {R(client), S("127.0.0.1"), R(port)}), 0);
    EXPECT_TRUE(Network_SlotSocket(client)->Connecting());
    int32_t b = BufferOf("early");
    EXPECT_EQ(Call("network_send_packet", {R(client), R(b), R(5)}), 17);
    EXPECT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
    // The thread writes got, so it may be compared only after the join.
    server.join();
    EXPECT_EQ(got, want);
    // The data event is the only one: the client hears nothing of its own successful connect.
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].id, client);
    EXPECT_EQ(rec.events[0].data, "hi");
}

TEST_F(Networking, ConnectErrorsAndResolution)
{
    // Listening and closing again yields a port that was free a moment ago and has no listener, so
    // a connect to it is refused.
    Peer unused;
    int port = unused.Listen();
    unused.Close();
    int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
    EXPECT_EQ(Call("network_connect_raw", {R(client), S("127.0.0.1"), R(port)}), NETERR_ECONNREFUSED);
    // A name that does not resolve reaches scripts as a positive code.
    EXPECT_EQ(Call("network_connect", {R(client), S(""), R(port)}), NETERR_HOST_NOT_FOUND);

    std::string text;
    Call("network_resolve", {S("localhost")}, &text);
    EXPECT_EQ(text, "127.0.0.1");
    Call("network_resolve", {S("LocalHost")}, &text);
    EXPECT_EQ(text, "127.0.0.1");  // IPv4 only: never ::1
    Call("network_resolve", {S("10.1.2.3")}, &text);
    EXPECT_EQ(text, "10.1.2.3");
    Call("network_resolve", {S("")}, &text);
    EXPECT_EQ(text, "");
}

TEST_F(Networking, BroadcastsLeaveUnframed)
{
    std::memcpy(g_Network.broadcastAddress, "\x7f\xff\xff\xff", 4);
    Peer listener;
    int port = listener.BindUdp();
    int32_t socket = static_cast<int32_t>(Call("network_create_socket", {R(1)}));
    int32_t b = BufferOf("ping!");
    // A broadcast gives 0 on success and also for the bad buffer below, so only the error text
    // tells them apart.
    EXPECT_EQ(Call("network_send_broadcast", {R(socket), R(port), R(b), R(5)}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        listener.Receive();
        return listener.received.size() >= 5;
    }));
    EXPECT_EQ(listener.received, "ping!");
    Code_Error_Reset();
    EXPECT_EQ(Call("network_send_broadcast", {R(socket), R(port), R(9999), R(5)}), 0);
    EXPECT_NE(LastError().find("Illegal Buffer ID"), std::string::npos);
}

TEST_F(Networking, UdpSocketSendsAFrameInOneDatagram)
{
    Peer listener;
    int port = listener.BindUdp();
    int32_t socket = static_cast<int32_t>(Call("network_create_socket", {R(1)}));
    int32_t b = BufferOf("datagram");
    // Unlike the TCP send, this gives 0 and not the number of bytes. Header and payload must share
    // one datagram, since the receiver cannot join two.
    EXPECT_EQ(Call("network_send_udp", {R(socket), S("127.0.0.1"), R(port), R(b), R(8)}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        listener.Receive();
        return !listener.received.empty();
    }));
    EXPECT_EQ(listener.received, Frame("datagram"));
}

// A slot destroyed in its own event stops being valid at once, but its object stays until the poll
// that is using it has ended. Frames left in the same read are dropped.
TEST_F(Networking, DestroyInsideItsOwnEventWaitsForThePollToEnd)
{
    Recorder rec;
    int32_t server = TcpServer();
    Peer peer;
    ASSERT_TRUE(Handshake(peer, ServerPort(server)));
    int32_t connection = rec.events[0].socket;
    rec.onEvent = [&](const Event& e) {
        if (e.type == 3)
            Call("network_destroy", {R(e.id)});
    };
    peer.Send(Frame("a") + Frame("b") + Frame("c"));
    // Checks both stages: the slot is no longer valid, and the socket pointer has been cleared.
    ASSERT_TRUE(PumpUntil([&] { return !Network_ValidSlot(connection) && g_Network.slots[connection].socket == nullptr; }));
    ASSERT_EQ(rec.events.size(), 2u);  // no event after the destroy
    EXPECT_EQ(rec.events[1].data, "a");

    // The server itself destroyed from a connection's event.
    Peer second;
    // The handler still destroys sockets on data, so it is taken off until the second peer is
    // connected.
    rec.onEvent = nullptr;
    ASSERT_TRUE(Handshake(second, ServerPort(server)));
    rec.onEvent = [&](const Event& e) {
        if (e.type == 3)
            Call("network_destroy", {R(server)});
    };
    second.Send(Frame("x"));
    ASSERT_TRUE(PumpUntil([&] { return Network_SlotServer(server) == nullptr; }));
    // The connection keeps its slot and can still be destroyed.
    int32_t kept = rec.events[2].socket;
    // Event 2 is the second peer's connection, after the first peer's connection and its "a".
    // Destroying the server does not destroy the connections it accepted.
    EXPECT_TRUE(Network_ValidSlot(kept));
    Call("network_destroy", {R(kept)});
    EXPECT_FALSE(Network_ValidSlot(kept));
}

TEST_F(Networking, DestroyingAConnectionSlotTakesItOutOfItsServer)
{
    Recorder rec;
    int32_t server = TcpServer(1);
    Peer peer;
    ASSERT_TRUE(Handshake(peer, ServerPort(server)));
    Call("network_destroy", {R(rec.events[0].socket)});
    // The count must fall together with the slot; with a maximum of 1 the next client would
    // otherwise be refused.
    EXPECT_EQ(Network_SlotServer(server)->m_NumClients, 0);
    // The server polls on without the destroyed connection, and has room again.
    Peer again;
    ASSERT_TRUE(Handshake(again, ServerPort(server)));
    bool open = true;
    // Reads past whatever the handshake left until the close is seen.
    PumpUntil([&] {
        open = peer.Receive();
        return !open;
    });
    EXPECT_FALSE(open);
}

TEST_F(Networking, AFrameBeyondTheBoundClosesTheConnection)
{
    Recorder rec;
    int32_t server = TcpServer();
    Peer peer;
    ASSERT_TRUE(Handshake(peer, ServerPort(server)));
    // The header alone claims one byte more than allowed. The connection must close on that claim,
    // without waiting for a payload of which only 3 bytes are sent.
    peer.Send(Words({NETWORK_FRAME_MAGIC, 12, NETWORK_MAX_FRAME + 1u}) + "abc");
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 2; }));
    EXPECT_EQ(rec.events[1].type, 2);
}

// A send either takes a whole frame, sent or queued, or fails and takes nothing. A part of a
// refused frame would break the stream for every frame after it.
TEST_F(Networking, SendsQueueWholeFramesAndFailPastTheBound)
{
    Recorder rec;
    int32_t server = TcpServer();
    Peer peer;
    ASSERT_TRUE(Handshake(peer, ServerPort(server)));
    int32_t connection = rec.events[0].socket;
    zdSocket* socket = Network_SlotSocket(connection);
    std::string payload(1 << 20, 'q');
    // The values repeat only after 256 bytes, so a lost or shifted piece shows up in the
    // comparison.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    // The peer reads nothing: the kernel fills, then the queue takes whole frames.
    int sent = 0;
    // At most 64 MB is tried. The loop must end earlier, when the next frame would take the queue
    // past its bound.
    while (sent < 64 && socket->SendPacket(payload.data(), static_cast<int32_t>(payload.size())) > 0)
        ++sent;
    EXPECT_LT(sent, 64);
    EXPECT_LE(socket->QueuedBytes(), NETWORK_MAX_QUEUED);
    // A frame that still fits the bound is taken; the stream stays whole.
    std::string expected;
    for (int i = 0; i < sent; ++i)
        expected += Frame(payload);
    // Both outcomes are allowed, depending on the room left: 13 is the 12-byte header and one
    // byte. The frame is expected at the peer only if it was taken.
    if (socket->SendPacket("x", 1) == 13)
        expected += Frame("x");
    ASSERT_TRUE(PumpUntil(
        [&] {
            peer.Receive();
            return peer.received.size() >= expected.size();
        },
        20000));
    // Compared as a plain condition, so that a failure does not print megabytes of data.
    EXPECT_TRUE(peer.received == expected);
    EXPECT_EQ(socket->QueuedBytes(), 0);
}

// Each system error is first mapped to the network layer's own code and then to its text. The
// texts are compared exactly, spelling and line ending included.
TEST_F(Networking, ErrorTextsEndInCrLf)
{
    struct Case
    {
        int err;
        const char* text;
    };
    const Case cases[] = {
        {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\r\n"},
        {EAGAIN, "Error (WSAEWOULDBLOCK): operation would block\r\n"},
        {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\r\n"},
        {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n"},
        {EMSGSIZE, "Error (WSAEMSGSIZE): message too long\r\n"},
        {ENOPROTOOPT, "Error (WSAENOPROTOOPT): bad protocol option\r\n"},
        {ENFILE, "Error (WSAEMFILE): too many open files\r\n"},
        {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(zdSocket_ErrorText(NetSocket_MapErrno(c.err)), c.text) << c.err;
    // An error without a text gives null, so a caller has to check before printing.
    EXPECT_EQ(zdSocket_ErrorText(NetSocket_MapErrno(EHOSTUNREACH)), nullptr);

    Capture log;
    // Closing an invalid descriptor fails, and the report on the next line prints that latest
    // error.
    NetSocket_Close(-1);  // EBADF
    zdSocket_ReportError();
    EXPECT_EQ(log.text, "Error (WSAEBADF): bad file number\r\n");
}

// The same stream cut at random points raises the same frame events, and
// raw bytes arrive whole in order, never read past what came.
TEST_F(Networking, RandomSplitsGiveTheSameEvents)
{
    // A fixed seed gives the same streams and cuts on each run, so the round and mode in a failure
    // message are enough to repeat it.
    std::mt19937 rng(37);
    for (int round = 0; round < 200; ++round)
    {
        std::string stream;
        std::vector<std::string> frames;
        int count = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < count; ++i)
        {
            std::string payload(rng() % 40, '\0');
            for (char& ch : payload)
                ch = static_cast<char>(rng());
            stream += Frame(payload);
            // An empty frame raises no event, so it goes into the stream but not into the expected
            // list.
            if (!payload.empty())
                frames.push_back(payload);
        }
        // The same stream goes through both receivers: mode 0 is the client's dispatch, mode 1 the
        // server's handling of a connection.
        for (int mode = 0; mode < 2; ++mode)
        {
            Recorder rec;
            int32_t slot = Network_AllocSlot();
            auto* s = new zdSocket(SOCKET_TCP);
            s->m_SlotId = slot;
            g_Network.slots[slot].socket = s;
            zdServer server;
            // Set by hand, so no handshake is needed and the first byte already counts as data.
            s->m_State = SOCKET_STATE_CONNECTED;
            size_t pos = 0;
            while (pos < stream.size())
            {
                size_t cut = std::min(stream.size() - pos, static_cast<size_t>(1 + rng() % 20));
                // A separate block of exactly the piece's size: a read beyond it leaves the
                // allocation, where a memory checker can see it.
                std::vector<uint8_t> piece(stream.begin() + static_cast<long>(pos),
                                           stream.begin() + static_cast<long>(pos + cut));
                if (mode == 0)
                    s->DispatchPackets(static_cast<int32_t>(cut), piece.data());
                else
                    server.ProcessMessage(s, piece.data(), static_cast<int32_t>(cut));
                pos += cut;
            }
            std::vector<std::string> got;
            for (const Event& e : rec.events)
                got.push_back(e.data);
            EXPECT_EQ(got, frames) << "round " << round << " mode " << mode;
            // The stream ends at the end of a frame, so no input may be kept back.
            EXPECT_EQ(s->KeptBytes(), 0);
            Network_DestroySlot(slot);
        }
    }
}
// Random bytes cut at random points, into a client's dispatch and into a
// server connection from the answer on, plain and as a debugger's: no
// event carries bytes that were not sent, and nothing is read past a piece.
TEST_F(Networking, RandomBytesInRandomSplitsStayInsideWhatCame)
{
    std::mt19937 rng(3737);
    for (int round = 0; round < 300; ++round)
    {
        std::string stream(rng() % 400, '\0');
        for (char& ch : stream)
            ch = static_cast<char>(rng() % 4 == 0 ? 0xDE : rng());
        // Every third round starts with a valid answer and a valid frame, so the server modes get
        // past the handshake, which random bytes would hardly ever manage.
        if (round % 3 == 0)
            stream = Answer() + Frame(stream.substr(0, stream.size() / 2)) + stream;
        for (int mode = 0; mode < 3; ++mode)
        {
            Recorder rec;
            int32_t slot = Network_AllocSlot();
            auto* s = new zdSocket(SOCKET_TCP);
            s->m_SlotId = slot;
            // The client mode starts with data. The two server modes start after the greeting and
            // take the first bytes as the answer.
            s->m_State = mode == 0 ? SOCKET_STATE_CONNECTED : SOCKET_STATE_GREETED;
            s->m_Debugger = mode == 2 ? 1 : 0;
            g_Network.slots[slot].socket = s;
            zdServer server;
            size_t pos = 0;
            while (pos < stream.size())
            {
                size_t cut = std::min(stream.size() - pos, static_cast<size_t>(1 + rng() % 50));
                std::vector<uint8_t> piece(stream.begin() + static_cast<long>(pos),
                                           stream.begin() + static_cast<long>(pos + cut));
                if (mode == 0)
                    s->DispatchPackets(static_cast<int32_t>(cut), piece.data());
                else
                    server.ProcessMessage(s, piece.data(), static_cast<int32_t>(cut));
                pos += cut;
            }
            size_t total = 0;
            for (const Event& e : rec.events)
            {
                total += e.data.size();
                // Data put together from different places, or read from outside the stream, would
                // not be found in it as one run of bytes.
                EXPECT_NE(stream.find(e.data), std::string::npos);
            }
            // Catches bytes delivered twice, which the search above would still find.
            EXPECT_LE(total, stream.size());
            if (mode == 2)
            {
                EXPECT_TRUE(rec.events.empty());  // a debugger connection raises no data events
            }
            Network_End();
        }
    }
}
}  // namespace

namespace
{
// What a loopback listener does with the client connect under test.
enum class EPeer
{
    RefuseLate,     // accepts, then resets the connection
    FullServer,     // sends the refusal text of a full server and closes
    WrongGreeting,  // greets with other text
    Silent,         // accepts and sends nothing
    NoAccept,       // its queue is full, so the connect itself never completes
};

// A raw connect has no handshake to fail in, so only NoAccept is used with it.
struct SLateCase
{
    const char* name;
    EPeer peer;
    bool raw;
};

// A listener on 127.0.0.1 acting as the case says, from a thread of its own.
class LatePeer
{
public:
    explicit LatePeer(EPeer kind) : m_Kind(kind)
    {
        port = m_Listen.Listen();
        if (kind == EPeer::NoAccept)
        {
            // Fill the accept queue so that further handshakes get no answer.
            listen(m_Listen.fd, 0);
            for (Peer& f : m_Fillers)
            {
                // Non-blocking, because a connect that gets no answer would otherwise hold the
                // constructor.
                f.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(static_cast<uint16_t>(port));
                connect(f.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
            // Lets the fillers settle in the queue before the connect under test is started. They
            // stay open as long as this object lives.
            usleep(50000);
            return;
        }
        m_Thread = std::thread([this] {
            pollfd p{m_Listen.fd, POLLIN, 0};
            // Gives up after 5 s, so the destructor's join ends even when no client comes.
            if (poll(&p, 1, 5000) <= 0)
                return;
            m_Accepted.fd = accept(m_Listen.fd, nullptr, nullptr);
            usleep(100000);  // well after the call has returned
            switch (m_Kind)
            {
            case EPeer::RefuseLate: m_Accepted.Reset(); break;
            case EPeer::FullServer:
                send(m_Accepted.fd, NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE, MSG_NOSIGNAL);
                m_Accepted.Close();
                break;
            // The 18 bytes are the 17 characters and the terminating zero.
            case EPeer::WrongGreeting: send(m_Accepted.fd, "XessaryNetwork1.0", 18, MSG_NOSIGNAL); break;
            // A silent peer keeps the accepted connection open until this object is destroyed, so
            // only the client's own limit can end the attempt.
            default: break;
            }
        });
    }
    ~LatePeer()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    int port = 0;

private:
    EPeer m_Kind;
    Peer m_Listen, m_Accepted;
    Peer m_Fillers[4];
    std::thread m_Thread;
};
}  // namespace

// A connect that the call could not finish and that fails later is told to
// the script as a disconnection of its own socket's slot; its socket is
// closed and sends fail.
TEST_F(Networking, AConnectThatFailsAfterTheCallRaisesADisconnection)
{
    // With no wait the call returns while the outcome is open, so even a connect that will be
    // refused gives 0 first. The two limits of 800 ms then bound the silent cases.
    g_Network.connectWaitMs = 0;
    g_Network.connectLimitMs = 800;
    g_Network.handshakeLimitMs = 800;
    const SLateCase cases[] = {
        {"refused late", EPeer::RefuseLate, false},
        {"a full server's refusal", EPeer::FullServer, false},
        {"a wrong greeting", EPeer::WrongGreeting, false},
        {"a silent server", EPeer::Silent, false},
        {"a connect never answered", EPeer::NoAccept, false},
        {"a raw connect never answered", EPeer::NoAccept, true},
    };
    for (const SLateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LatePeer peer(c.peer);
        Recorder rec;
        int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
        EXPECT_EQ(Call(c.raw ? "network_connect_raw" : "network_connect", {R(client), S("127.0.0.1"), R(peer.port)}),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
        EXPECT_EQ(rec.events[0].type, 2);
        // There is no server behind this event, so id and socket both name the client's own slot.
        EXPECT_EQ(rec.events[0].id, client);
        EXPECT_EQ(rec.events[0].socket, client);
        EXPECT_EQ(rec.events[0].ip, "127.0.0.1");
        EXPECT_FALSE(Network_SlotSocket(client)->Connecting());
        int32_t b = BufferOf("late");
        EXPECT_EQ(Call("network_send_packet", {R(client), R(b), R(4)}), -1);
        // One event, and none while the socket stays idle.
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(rec.events.size(), 1u);
        Call("network_destroy", {R(client)});
    }
}

// A connect that succeeds after the call raises nothing.
TEST_F(Networking, AConnectFinishedAfterTheCallRaisesNoEvent)
{
    g_Network.connectWaitMs = 0;
    Recorder rec;
    int32_t server = TcpServer();
    int32_t client = static_cast<int32_t>(Call("network_create_socket", {R(0)}));
    EXPECT_EQ(Call("network_connect", {R(client), S("127.0.0.1"), R(ServerPort(server))}), 0);
    // The end of the connecting state is the only sign of success on the client's side, so a
    // script that needs to know has to learn it from data.
    ASSERT_TRUE(PumpUntil([&] { return !Network_SlotSocket(client)->Connecting(); }));
    PumpUntil([] { return false; }, 100);
    ASSERT_EQ(rec.events.size(), 1u);  // the server's side only
    EXPECT_EQ(rec.events[0].type, 1);
    EXPECT_EQ(rec.events[0].id, server);
}


// One address cannot hold more than a couple of unanswered places: the
// rest of its connections are refused, and other addresses still get in.
TEST_F(Networking, UnansweredPlacesAreBoundedPerAddress)
{
    Capture log;
    int32_t server = TcpServer(8);
    int port = ServerPort(server);
    Peer held[SERVER_PENDING_PER_ADDRESS], over, other;
    for (Peer& p : held)
        ASSERT_TRUE(p.Connect(port, "127.0.0.2"));
    // The places are counted before the next connect, so the refused one is surely the one over
    // the limit.
    ASSERT_TRUE(PumpUntil([&] { return Network_SlotServer(server)->m_NumClients == SERVER_PENDING_PER_ADDRESS; }));
    ASSERT_TRUE(over.Connect(port, "127.0.0.2"));
    bool closed = false;
    PumpUntil([&] {
        closed = !over.Receive();
        return closed;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(over.received, std::string(NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE));
    EXPECT_NE(log.text.find("Client Refused: 127.0.0.2\n"), std::string::npos);
    EXPECT_TRUE(Handshake(other, port));
    // An answered client no longer counts against its address.
    held[0].Receive();
    // Removes the greeting, so the 12 bytes awaited below are the confirmation. Once it has come,
    // the server has taken the answer and one unanswered place is free.
    held[0].received.clear();
    held[0].Send(Answer());
    ASSERT_TRUE(PumpUntil([&] {
        held[0].Receive();
        return held[0].received.size() >= 12;
    }));
    Peer again;
    ASSERT_TRUE(again.Connect(port, "127.0.0.2"));
    EXPECT_TRUE(PumpUntil([&] {
        again.Receive();
        return again.received.size() >= NETWORK_GREETING_SIZE;
    }));
    // The greeting, and not the refusal, shows that the address may open another connection.
    EXPECT_EQ(again.received, Greeting());
}

// Peers that reconnect whenever dropped cannot keep an honest client out of
// a full game server.
TEST_F(Networking, ReconnectingPeersDoNotHoldEveryPlace)
{
    g_Network.handshakeLimitMs = 3000;
    // Far below the 3000 ms of the ordinary limit, so the test can tell which of the two frees a
    // place.
    g_Network.fullHandshakeLimitMs = 200;
    int32_t server = TcpServer(2);
    int port = ServerPort(server);
    // The server is polled only when the helper calls this function, so the helper sets the pace
    // of server and clients together.
    EXPECT_TRUE(HonestClientsGetIn(port, [] { Network_Process(); }));
}
