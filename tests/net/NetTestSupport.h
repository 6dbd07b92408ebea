// Loopback peers for the network tests (plain POSIX sockets, 127.0.0.1
// only) and a recorder of the Networking events the polls raise.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Buffer/IBuffer.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "net/Networking/Network_Handshake.h"
#include "net/Networking/Networking_Manager.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"

namespace nettest
{
// Gives the network tests byte strings for the protocol, loopback sockets to send them with and a
// recorder for the events that come out. The usual path is to connect a Peer, run Handshake, send
// frames and call PumpUntil, which drives the server from the test's own thread until a condition
// holds. Recorder stands behind the event hook and copies each event out while it is being raised.
// Reconnectors add threads that only use sockets; the server itself is polled by the calling
// thread.
inline std::string Frame(const std::string& payload)
{
    std::string f(12, '\0');
    // The words go out in the host's byte order, with the payload's size last: a 5-byte payload
    // gives 17 bytes whose third word is 5.
    uint32_t words[3] = {NETWORK_FRAME_MAGIC, NETWORK_FRAME_HEADER, static_cast<uint32_t>(payload.size())};
    std::memcpy(f.data(), words, 12);
    return f + payload;
}

// Appends the raw memory of each word, so two words give 8 bytes in the host's byte order.
inline std::string Words(std::initializer_list<uint32_t> words)
{
    std::string s;
    for (uint32_t w : words)
        s.append(reinterpret_cast<const char*>(&w), 4);
    return s;
}

// What a client sends after the greeting: four words, the third being the message's own length,
// 16.
inline std::string Answer()
{
    return Words({NETWORK_ANSWER_1, NETWORK_ANSWER_2, 16, 0});
}

// What the server sends back to a good answer: three words, the third again the length, 12.
inline std::string Confirmation()
{
    return Words({NETWORK_CONFIRM_1, NETWORK_CONFIRM_2, 12});
}

inline std::string Greeting()
{
    // The length is given explicitly, so a zero byte in the greeting would not cut it short.
    return std::string(NETWORK_GREETING, NETWORK_GREETING_SIZE);
}

// The port a slot's server listens on.
inline int ServerPort(int32_t slot)
{
    zdServer* server = Network_SlotServer(slot);
    SNetAddr local;
    // The null test comes first, so an empty slot gives -1 without touching the listener.
    if (server == nullptr || NetSocket_LocalName(server->m_pListen->m_Socket, &local) != 0)
        return -1;
    return ntohs(local.port);
}

// Fields an event does not carry keep their defaults: type 3 fills size and data and leaves socket
// at -1, other types fill socket and leave data empty.
struct Event
{
    int type = 0;
    int id = -1;
    int socket = -1;
    std::string ip;
    std::string data;
    int size = 0;
    int asyncLoad = -1;
};

// Installs itself as the event runner; records each event's map and the
// bytes of its buffer.
class Recorder
{
public:
    // The hook is a plain function with no context, so it finds its recorder through s_Current.
    // That allows one recorder at a time, and the pointer is set before the hook and cleared after
    // it.
    Recorder()
    {
        s_Current = this;
        Network_Hooks().runEvent = &Run;
    }
    ~Recorder()
    {
        Network_Hooks().runEvent = nullptr;
        s_Current = nullptr;
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;

private:
    // A missing key gives -999, so it shows up in a comparison instead of passing for 0. The key
    // is freed before the element is read, because the element belongs to the map.
    static double Real(CDS_Map* map, const char* key)
    {
        SValue k = SValue_MakeString(key);
        CDS_MapElement* e = map->FindElement(&k);
        SValue_Free(&k);
        return e ? SValue_AsReal(&e->value) : -999;
    }
    static std::string Text(CDS_Map* map, const char* key)
    {
        SValue k = SValue_MakeString(key);
        CDS_MapElement* e = map->FindElement(&k);
        SValue_Free(&k);
        return e ? SValue_AsText(&e->value) : "<none>";
    }
    static void Run()
    {
        Event ev;
        ev.asyncLoad = Network_AsyncLoad();
        CDS_Map* map = DS_MapTable.Get(ev.asyncLoad);
        // Without a map nothing is recorded, so a test sees a missing event, not an empty one.
        if (map == nullptr)
            return;
        ev.type = static_cast<int>(Real(map, "type"));
        ev.id = static_cast<int>(Real(map, "id"));
        ev.ip = Text(map, "ip");
        if (ev.type == 3)
        {
            ev.size = static_cast<int>(Real(map, "size"));
            // If the handle finds no buffer, data stays empty while size still holds what the
            // event claimed.
            if (IBuffer* b = Buffer_Get(static_cast<int>(Real(map, "buffer"))))
                ev.data.assign(reinterpret_cast<const char*>(b->m_pData), static_cast<size_t>(b->m_Size));
        }
        else
            ev.socket = static_cast<int>(Real(map, "socket"));
        s_Current->events.push_back(ev);
        // Runs after the event is stored, so the callback can already find it at the end of
        // events.
        if (s_Current->onEvent)
            s_Current->onEvent(ev);
    }
    static inline Recorder* s_Current = nullptr;
};

// A non-blocking TCP or UDP peer on 127.0.0.1.
class Peer
{
public:
    Peer() = default;
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // From another loopback address when given (127.0.0.2 and so on).
    bool Connect(int port, const char* from = nullptr)
    {
        // The socket blocks until it is connected, so the result is final on return; only then is
        // it made non-blocking.
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from)
        {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
                return false;
        }
        sockaddr_in a = Address(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
            return false;
        // Sends small writes at once, instead of holding them back to join later ones.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return true;
    }
    // A TCP listener that accepts and then stays silent; gives its port.
    int Listen()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Address(0);
        // Port 0 lets the system pick a free port, which LocalPort then reads back.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(fd, 4);
        return LocalPort();
    }
    int BindUdp()
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Address(0);
        // Replaces the loopback address, so datagrams sent to any local address arrive.
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return LocalPort();
    }
    int LocalPort() const
    {
        sockaddr_in a{};
        socklen_t len = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    // Loops over partial writes. A full socket buffer means waiting up to 10 ms at a time for
    // room, and any other error ends the call silently. The server is not polled meanwhile, so
    // data larger than the buffers needs a reader on another thread.
    void Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN)
                return;
            else
            {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 10);
            }
        }
    }
    void SendTo(int port, const std::string& bytes)
    {
        sockaddr_in a = Address(port);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // Appends what waits; false once the peer has closed.
    bool Receive()
    {
        char buffer[65536];
        for (;;)
        {
            // Reads until nothing waits. Bytes that came before a close are kept in received even
            // though the result is then false; an error other than EAGAIN, such as a reset, also
            // gives false.
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                received.append(buffer, static_cast<size_t>(n));
            else if (n == 0)
                return false;
            else
                return errno == EAGAIN;
        }
    }
    // Closes with a reset instead of an orderly end.
    void Reset()
    {
        // Lingering switched on with a time of zero makes close drop the connection with a reset.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        Close();
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        // Makes a second Close, or the destructor after one, do nothing.
        fd = -1;
    }

    int fd = -1;
    std::string received;

private:
    static sockaddr_in Address(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
};

// Polls the slots (and lets peers receive) until done() holds or the limit
// passes; false on time-out.
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end)
    {
        // Polls before testing, so done() sees the effects of this round.
        Network_Process();
        if (done())
            return true;
        usleep(200);
    }
    // One last test, for a condition that came true during the final sleep.
    return done();
}

// Connects a peer and runs the handshake against the server in the slot.
inline bool Handshake(Peer& peer, int port)
{
    if (!peer.Connect(port))
        return false;
    if (!PumpUntil([&] {
            peer.Receive();
            return peer.received.size() >= NETWORK_GREETING_SIZE;
        }))
        return false;
    // An exact match: anything sent beyond the greeting fails here too.
    if (peer.received != Greeting())
        return false;
    // Emptied so that the 12 bytes awaited next count the confirmation alone.
    peer.received.clear();
    peer.Send(Answer());
    if (!PumpUntil([&] {
            peer.Receive();
            return peer.received.size() >= 12;
        }))
        return false;
    bool ok = peer.received.substr(0, 12) == Confirmation();
    // Removes only the confirmation; bytes the server sent right behind it stay for the test to
    // read.
    peer.received.erase(0, 12);
    return ok;
}
// Peers from 127.0.0.2 that connect, never answer the greeting and connect
// again as soon as they are dropped or refused.
class Reconnectors
{
public:
    Reconnectors(int port, int count)
    {
        for (int i = 0; i < count; ++i)
            m_Threads.emplace_back([this, port] {
                while (!m_Stop)
                {
                    Peer p;
                    // Built by hand instead of through Peer::Connect, because the time limit has
                    // to be set before connecting.
                    p.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in from{}, to{};
                    from.sin_family = to.sin_family = AF_INET;
                    inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
                    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    to.sin_port = htons(static_cast<uint16_t>(port));
                    // A connect the server's queue does not take gives up soon.
                    timeval limit{0, 200000};
                    setsockopt(p.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                    if (bind(p.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                        connect(p.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
                    {
                        // Keeps a refused peer from spinning. The continue destroys p, which
                        // closes its socket.
                        usleep(1000);
                        continue;
                    }
                    fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) | O_NONBLOCK);
                    // Holds the place without answering until the server closes the connection;
                    // the loop then connects again at once.
                    while (!m_Stop && p.Receive())
                        usleep(1000);
                }
            });
    }
    ~Reconnectors()
    {
        // Has to come before the joins, or the loops would not end. A blocked connect gives up
        // after 200 ms, which bounds the wait.
        m_Stop = true;
        for (std::thread& t : m_Threads)
            t.join();
    }

private:
    std::atomic<bool> m_Stop{false};
    std::vector<std::thread> m_Threads;
};

// The handshake of an honest client while poll() runs the server.
inline bool HandshakeWhile(Peer& peer, int port, const std::function<void()>& poll, int limitMs)
{
    if (!peer.Connect(port))
        return false;
    // One deadline covers both the greeting and the confirmation; it starts once the connection
    // stands.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    auto pumpUntil = [&](size_t n) {
        while (std::chrono::steady_clock::now() < until)
        {
            poll();
            if (!peer.Receive() || peer.received.size() >= n)
                break;
            usleep(200);
        }
        // Tests the size again after the loop, so bytes that arrived just before a close or the
        // deadline still count.
        return peer.received.size() >= n;
    };
    if (!pumpUntil(NETWORK_GREETING_SIZE) || peer.received != Greeting())
        return false;
    peer.received.clear();
    peer.Send(Answer());
    return pumpUntil(12) && peer.received.substr(0, 12) == Confirmation();
}

// Three honest clients in a row each complete the handshake while four
// reconnecting peers from 127.0.0.2 keep at the server that poll() runs.
inline bool HonestClientsGetIn(int port, const std::function<void()>& poll)
{
    // Its threads run until this function returns, by whichever path, since the destructor stops
    // and joins them.
    Reconnectors attackers(port, 4);
    // Let them take the places first.
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
        poll();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        Peer honest;
        if (!HandshakeWhile(honest, port, poll, 2500))
            return false;
        honest.Close();
        for (int k = 0; k < 50; ++k)
            poll();  // its place is noticed free again
    }
    return true;
}
}  // namespace nettest
