/*
 * Runs a listening endpoint from a polled loop: it accepts clients, takes them through the
 * greeting, answer and confirmation, and cuts the incoming stream into frames for the event layer.
 * Process waits on a copy of the socket set and sends each ready socket to AcceptOne, Drain or
 * ReceiveDatagrams; Drain's bytes go through ProcessMessage to ServerStep, whose result decides
 * whether the connection stays. Game clients are owned by their network slot and debugger clients
 * by the server. Dispatching can run scripts that destroy this server or its clients, so the code
 * checks the doomed flags and set membership again after it.
 */
#include "net/Networking/zdServer.h"

#include <cstring>

#include "core/Buffer/IBuffer.h"
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "net/Networking/Network_Handshake.h"
#include "net/Networking/Networking_Manager.h"

namespace
{
SDebugServerHooks g_DebugServerHooks;

// Walk results beyond a byte count.
constexpr int32_t WALK_CLOSE = -1;   // treat as a disconnection
constexpr int32_t WALK_REJECT = -2;  // a wrong answer: drop without an event

// Compares as many bytes as both sides have, so a short piece passes while it could still become
// the expected words. With n = 6 against three words, the first 6 of 12 bytes are compared. The
// local array holds four words at most.
bool MatchesPrefix(const uint8_t* p, int32_t n, const uint32_t* words, int32_t wordCount)
{
    uint8_t expected[16];
    for (int32_t i = 0; i < wordCount; ++i)
        Network_PutWord(expected + 4 * i, words[i]);
    int32_t m = n < 4 * wordCount ? n : 4 * wordCount;
    return std::memcmp(p, expected, static_cast<size_t>(m)) == 0;
}

// Looks at the unread bytes of one connection and returns how many it used, 0 to keep them until
// more arrive, or a negative walk code. A greeted client must answer first; after that, debugger
// clients send requests and the others send frames or raw data.
int32_t ServerStep(void* context, zdSocket* c, const uint8_t* p, int32_t n)
{
    auto* server = static_cast<zdServer*>(context);
    if (c->m_State == SOCKET_STATE_GREETED)
    {
        static const uint32_t answer[3] = {NETWORK_ANSWER_1, NETWORK_ANSWER_2, NETWORK_ANSWER_SIZE};
        // A wrong byte rejects at once, without waiting for all 16; a matching but shorter answer
        // waits.
        if (!MatchesPrefix(p, n, answer, 3))
            return WALK_REJECT;
        if (n < NETWORK_ANSWER_SIZE)
            return 0;
        if (c->m_pReply == nullptr)
        {
            c->m_pReply = new Buffer_Standard;
            c->m_pReply->InitAlloc(server->m_ReplySize, eBuffer_Grow, 1);
        }
        c->m_pReply->Seek(0, 0);
        uint8_t confirm[NETWORK_CONFIRM_SIZE];
        Network_PutWord(confirm, NETWORK_CONFIRM_1);
        Network_PutWord(confirm + 4, NETWORK_CONFIRM_2);
        Network_PutWord(confirm + 8, NETWORK_CONFIRM_SIZE);
        c->m_pReply->InsertBlock(confirm, NETWORK_CONFIRM_SIZE, 0, NETWORK_CONFIRM_SIZE, 0);
        // The confirmation is written before the connect event runs, so data a script sends from
        // that event comes after it.
        c->Write(c->m_pReply->m_pData, NETWORK_CONFIRM_SIZE);
        // Leaving the greeted state takes the client out of Pending and out of reach of
        // DropSilent.
        c->m_State = SOCKET_STATE_CONNECTED;
        // A debugger client has nothing to do until its first request.
        if (!c->m_Debugger)
            Network_FireConnectEvent(server->m_SlotId, c->m_SlotId, true);
        return NETWORK_ANSWER_SIZE;
    }
    if (c->m_Debugger)
    {
        // Once the magic is in, the debugger decides how long the request is and whether to wait
        // for more.
        if (n >= 4 && Network_Word(p) == NETWORK_REQUEST_MAGIC && Debug_ServerHooks().onRequest)
            return Debug_ServerHooks().onRequest(c, p, n);
        // With fewer than 8 bytes it cannot yet be told whether this is a request, so a matching
        // start waits.
        if (n < 8)
        {
            static const uint32_t request[2] = {NETWORK_REQUEST_MAGIC, NETWORK_REQUEST_SIZE};
            if (MatchesPrefix(p, n, request, 2))
                return 0;
        }
        if (n >= 8 && Network_Word(p) == NETWORK_REQUEST_MAGIC && Network_Word(p + 4) == NETWORK_REQUEST_SIZE)
        {
            if (n < static_cast<int32_t>(NETWORK_REQUEST_SIZE))
                return 0;
            return NETWORK_REQUEST_SIZE;  // no debugger to answer it
        }
        return n;  // not a request: dropped
    }
    // A start that matches the frame header waits for the length word; anything else is passed on
    // as raw data in one block.
    if (n < 12)
    {
        static const uint32_t frame[2] = {NETWORK_FRAME_MAGIC, NETWORK_FRAME_HEADER};
        if (MatchesPrefix(p, n, frame, 2))
            return 0;
        c->DispatchBlock(p, n);
        return n;
    }
    if (Network_Word(p) != NETWORK_FRAME_MAGIC || Network_Word(p + 4) != NETWORK_FRAME_HEADER)
    {
        c->DispatchBlock(p, n);
        return n;
    }
    uint32_t length = Network_Word(p + 8);
    // Compared as unsigned before the cast, so a length of 0x80000000 or more cannot turn negative
    // and slip past the bound.
    if (length > static_cast<uint32_t>(NETWORK_MAX_FRAME))
        return WALK_CLOSE;
    // A length of 5 makes 17 bytes: with 16 at hand the step waits, with 20 it uses 17 and leaves
    // 3 for the next frame.
    int32_t whole = 12 + static_cast<int32_t>(length);
    if (n < whole)
        return 0;
    c->DispatchBlock(p + 12, static_cast<int32_t>(length));
    return whole;
}
}  // namespace

SDebugServerHooks& Debug_ServerHooks()
{
    return g_DebugServerHooks;
}

// ---- socket sets ----

int32_t zdSocketSet::Add(zdSocket* socket)
{
    // Owners may have gaps and fill the first free entry, while handles stay packed for the wait
    // call. The same index in the two arrays therefore need not mean the same socket.
    for (auto& owner : owners)
        if (owner == nullptr)
        {
            owner = socket;
            break;
        }
    for (int32_t i = 0; i < count; ++i)
        if (handles[i] == socket->m_Socket)
            return 0;
    if (count < SOCKET_SET_SIZE)
        handles[count++] = socket->m_Socket;
    return 0;
}

// Finds the handle by value, so call it while m_Socket still holds what Add stored, before Close.
// The owner entry is set to null and not moved, which lets loops over owners remove entries as
// they go.
void zdSocketSet::Remove(zdSocket* socket)
{
    for (auto& owner : owners)
        if (owner == socket)
            owner = nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (handles[i] == socket->m_Socket)
        {
            // Closes the gap: removing index 1 of 4 moves two handles down.
            std::memmove(&handles[i], &handles[i + 1], sizeof(NetHandle) * static_cast<size_t>(count - i - 1));
            --count;
            break;
        }
}

bool zdSocketSet::Contains(const zdSocket* socket) const
{
    for (const auto* owner : owners)
        if (owner == socket)
            return true;
    return false;
}

// ---- server ----

zdServer::zdServer()
{
    // Uses the size from the member's initializer, which has run by now.
    m_pReceive = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(m_ReceiveSize)));
    if (!g_SocketModule.started)
        zdSocket_InitWinsock();
}

zdServer::~zdServer()
{
    // Game connections live on in their slots; a debugger's has no slot, so
    // it goes with the server.
    if (m_pSet)
        for (zdSocket* s : m_pSet->owners)
            if (s && s != m_pListen)
            {
                // Cleared so that destroying the connection's slot later does not call Forget on a
                // deleted server.
                s->m_pServer = nullptr;
                if (s->m_Debugger)
                {
                    s->Close();
                    delete s;
                }
            }
    if (m_pListen)
    {
        m_pListen->Close();
        delete m_pListen;
    }
    delete m_pSet;
    delete m_pWork;
    MEM_FREE(m_pReceive);
}

// The members are set only once everything has succeeded; a failed Init leaves m_pListen null, and
// Process then does nothing. m_BindAddress has to be set beforehand.
int32_t zdServer::Init(int32_t type, int32_t port, int32_t maxClients, bool debugger)
{
    m_MaxClients = maxClients;
    m_Type = type;
    if (type != SOCKET_TCP && type != SOCKET_UDP)
        return -1;
    auto* listen = new zdSocket(type);
    listen->Prepare();
    if (debugger)
        listen->m_Debugger = 1;
    listen->Create();
    if (listen->m_Socket == NET_INVALID)
    {
        DebugConsole->Output("Error: Can't open main server socket\n");
        listen->Close();
        delete listen;
        return -1;
    }
    SNetAddr any;
    any.family = NET_AF_INET;
    // Swaps the two low bytes so the port lies in network order on a little-endian machine: 6502
    // is 0x1966 and becomes 0x6619. Higher bits of port are dropped.
    any.port = static_cast<uint16_t>((port & 0xFF) << 8 | ((port >> 8) & 0xFF));
    std::memcpy(any.ip, m_BindAddress, 4);
    int32_t r = listen->Bind(&any);
    if (r < 0)
    {
        DebugConsole->Output("cannot bind port ");
        listen->Close();
        delete listen;
        return r;
    }
    if (type == SOCKET_TCP)
    {
        r = listen->Listen(5);
        if (r < 0)
        {
            DebugConsole->Output("cannot listen on selected port");
            listen->Close();
            delete listen;
            return r;
        }
    }
    else
    {
        // UDP has no accepted connections, so the listener itself carries the reply buffer.
        listen->m_pReply = new Buffer_Standard;
        listen->m_pReply->InitAlloc(m_ReplySize, eBuffer_Grow, 1);
    }
    m_pListen = listen;
    m_pSet = new zdSocketSet;
    m_pWork = new zdSocketSet;
    // The listener sits in the set but is not counted in m_NumClients.
    m_pSet->Add(listen);
    return 0;
}

// Call after Init, since only then is there a listener to take the number as well.
void zdServer::SetSocketId(int32_t slot)
{
    m_SlotId = slot;
    if (m_pListen)
        m_pListen->m_SlotId = slot;
}

// The count drops only if the connection was still in the set, so one already removed by
// Disconnect or Reject is not subtracted twice.
void zdServer::Forget(zdSocket* connection)
{
    if (m_pSet && m_pSet->Contains(connection))
    {
        m_pSet->Remove(connection);
        --m_NumClients;
    }
    connection->m_pServer = nullptr;
}

void zdServer::Process()
{
    // Refusing a nested poll also protects m_pReceive, which an outer call may still be
    // dispatching from.
    if (m_pListen == nullptr || m_Polling || m_Doomed)
        return;
    // Its destructor may delete this server if an event doomed it, so it has to end after the last
    // use of a member, including the reset of m_Polling below.
    NetworkPollScope scope;
    m_Polling = true;
    // Replies the sockets did not take at once go out first.
    for (zdSocket* s : m_pSet->owners)
        if (s && s != m_pListen && s->QueuedBytes() > 0)
            s->Flush();
    *m_pWork = *m_pSet;
    // The wait and the walk use the copy, because handlers add to and remove from m_pSet
    // meanwhile.
    uint8_t ready[SOCKET_SET_SIZE];
    int32_t n = NetSocket_WaitReadable(m_pWork->handles, m_pWork->count, ready, 100);
    if (n >= 1)
    {
        NetHandle readyHandles[SOCKET_SET_SIZE];
        int32_t readyCount = 0;
        // Readiness comes back by handle position, which says nothing about the owner's index, so
        // the ready handles are gathered and looked up by value.
        for (int32_t i = 0; i < m_pWork->count; ++i)
            if (ready[i])
                readyHandles[readyCount++] = m_pWork->handles[i];
        for (int32_t i = 0; i < SOCKET_SET_SIZE && !m_Doomed; ++i)
        {
            // The current set is compared before s is dereferenced, since s may have been deleted
            // earlier in this walk. A client accepted in this walk waits for the next poll.
            zdSocket* s = m_pWork->owners[i];
            // Entries handled earlier in this walk may have gone.
            if (s == nullptr || m_pSet->owners[i] != s || s->m_Doomed)
                continue;
            bool isReady = false;
            for (int32_t k = 0; k < readyCount; ++k)
                if (readyHandles[k] == s->m_Socket)
                    isReady = true;
            if (!isReady)
                continue;
            if (m_Type == SOCKET_UDP)
                ReceiveDatagrams();
            else if (s == m_pListen)
                AcceptOne();
            else
                Drain(s);
        }
    }
    // Comes after the reads, so an answer that arrived in this poll still counts before its
    // deadline is judged.
    if (m_Type == SOCKET_TCP && !m_Doomed)
        DropSilent();
    m_Polling = false;
}

// A client that never answers the greeting would hold its place (and the
// debugger's only one) for good: past the deadline it goes, without events.
void zdServer::DropSilent()
{
    int64_t now = NetSocket_NowMicroseconds();
    for (zdSocket* s : m_pSet->owners)
        if (s && s != m_pListen && !s->m_Doomed && s->m_State == SOCKET_STATE_GREETED && now >= s->m_HandshakeDeadline)
        {
            DebugConsole->Output("Client(%d) Timed out: %s\n", s->m_SlotId, s->m_PeerText);
            Reject(s);
        }
}

// Only the four address bytes are compared, so connections from different ports of one host count
// together. A null ip counts them all.
int32_t zdServer::Pending(const uint8_t* ip) const
{
    int32_t n = 0;
    for (const zdSocket* s : m_pSet->owners)
        if (s && s != m_pListen && !s->m_Doomed && s->m_State == SOCKET_STATE_GREETED &&
            (ip == nullptr || std::memcmp(s->m_Peer.ip, ip, 4) == 0))
            ++n;
    return n;
}

// The newcomer has no slot, is not in the set and was not counted, so it is simply closed, with no
// event. The text goes straight to the socket and not through a queue, because the object is
// deleted right after.
void zdServer::Refuse(zdSocket* c)
{
    SNetAddr peer;
    if (NetSocket_PeerName(c->m_Socket, &peer) == 0)
        zdSocket_AddressText(&peer, c->m_PeerText);
    DebugConsole->Output("Client Refused: %s\n", c->m_PeerText);
    if (NetSocket_Send(c->m_Socket, NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE) < NETWORK_REFUSAL_SIZE)
        DebugConsole->Output("send error");
    c->Shutdown();
    c->Close();
    delete c;
}

void zdServer::AcceptOne()
{
    if (m_NumClients >= m_MaxClients && Pending() > 0)
    {
        // Full, partly with clients that have not answered, and someone
        // waits: they get a short time to answer, and the newcomer keeps
        // its turn in the queue instead of being refused. A peer that
        // reconnects whenever dropped then queues behind it.
        int64_t limit = NetSocket_NowMicroseconds() + int64_t{g_Network.fullHandshakeLimitMs} * 1000;
        // Deadlines are only ever brought forward. Later polls compute a later limit, which leaves
        // the shortened ones as they are, so with 500 ms the wait does end.
        for (zdSocket* s : m_pSet->owners)
            if (s && s != m_pListen && s->m_State == SOCKET_STATE_GREETED && s->m_HandshakeDeadline > limit)
                s->m_HandshakeDeadline = limit;
        return;
    }
    NetHandle h = m_pListen->Accept();
    if (h == NET_INVALID)
        return;
    auto* c = new zdSocket(h, m_Type);
    c->Prepare();
    // The peer address is needed before the check below, which counts pending connections by
    // address. The newcomer is not in the set yet, so with a limit of 2 the third unanswered one
    // is refused.
    c->m_Peer = m_pListen->m_Peer;
    c->m_PeerLength = m_pListen->m_PeerLength;
    // One address cannot take every place with connections that never answer.
    if (m_NumClients >= m_MaxClients || Pending(c->m_Peer.ip) >= SERVER_PENDING_PER_ADDRESS)
    {
        Refuse(c);
        return;
    }
    int32_t slot = -1;
    if (m_pListen->m_Debugger)
        c->m_Debugger = 1;
    else
    {
        slot = Network_AllocSlot();
        // With every slot taken the client is closed without the refusal text, before it is
        // counted.
        if (slot < 0)
        {
            c->Close();
            delete c;
            return;
        }
        g_Network.slots[slot].socket = c;
    }
    // Counted and in the set before the greeting is sent, because Reject undoes both if that write
    // fails.
    ++m_NumClients;
    c->m_pServer = this;
    m_pSet->Add(c);
    SNetAddr peer;
    if (NetSocket_PeerName(h, &peer) == 0)
        zdSocket_AddressText(&peer, c->m_PeerText);
    DebugConsole->Output("Client(%d) Conected: %s\n", slot, c->m_PeerText);
    c->m_State = SOCKET_STATE_GREETED;
    // Milliseconds to microseconds: 5000 becomes 5,000,000 from now.
    c->m_HandshakeDeadline = NetSocket_NowMicroseconds() + int64_t{g_Network.handshakeLimitMs} * 1000;
    if (c->Write(NETWORK_GREETING, NETWORK_GREETING_SIZE) < NETWORK_GREETING_SIZE)
    {
        // A client gone before its greeting gives its place back.
        DebugConsole->Output("send error");
        Reject(c);
        return;
    }
    c->m_pReply = new Buffer_Standard;
    c->m_pReply->InitAlloc(m_ReplySize, eBuffer_Grow, 1);
    c->m_SlotId = slot;
}

// Reads what is waiting into the shared buffer and passes it on in one piece. After Disconnect or
// ProcessMessage the connection may be gone, so nothing here touches it again.
void zdServer::Drain(zdSocket* c)
{
    // At most one receive buffer per poll; what is left waits for the next.
    int32_t total = 0;
    bool failed = false;
    while (total < m_ReceiveSize && c->Available() > 0)
    {
        int32_t n = c->Read(m_pReceive + total, m_ReceiveSize - total);
        if (n <= 0)
        {
            // A read that would block just ends the loop; other errors lead to Disconnect, and
            // bytes read in this call are then not passed on.
            failed = n < 0 && NetSocket_LastError() != NETERR_EWOULDBLOCK;
            break;
        }
        total += n;
    }
    if (total == 0 && !failed)
    {
        // Readable with nothing waiting: the peer closed, or it failed.
        uint8_t probe;
        // A one-byte read tells the cases apart: data that arrived in the meantime is kept as the
        // first byte, would-block means try again later, and 0 or another error means the peer has
        // gone.
        int32_t n = c->Read(&probe, 1);
        if (n > 0)
        {
            m_pReceive[0] = probe;
            total = 1;
        }
        else if (n < 0 && NetSocket_LastError() == NETERR_EWOULDBLOCK)
            return;
        else
            failed = true;
    }
    if (failed || total == 0)
    {
        Disconnect(c);
        return;
    }
    ProcessMessage(c, m_pReceive, total);
}

// Ends an established connection and deletes it, so callers must not use c afterwards. The
// debugger hook runs first, while the connection is still whole.
void zdServer::Disconnect(zdSocket* c)
{
    DebugConsole->Output("Client(%d) Disconnected: %s\n", c->m_SlotId, c->m_PeerText);
    if (c->m_Debugger && Debug_ServerHooks().onDisconnect)
        Debug_ServerHooks().onDisconnect(c);
    --m_NumClients;
    m_pSet->Remove(c);
    c->m_pServer = nullptr;
    c->Shutdown();
    c->m_State = SOCKET_STATE_CLOSED;
    // A debugger client has no slot, so it is deleted here and no event is fired.
    if (c->m_Debugger)
    {
        c->Close();
        delete c;
        return;
    }
    int32_t freed = Network_FreeSlotOfSocket(c);
    // Fired last, when the set, count and slot are already updated, so a script sees the place as
    // free. The number comes from the freed slot, as c no longer exists.
    Network_FireConnectEvent(m_SlotId, freed, false);
}

// Drops a client with neither event nor debugger hook, for failed handshakes and greetings;
// scripts were never told that it connected.
void zdServer::Reject(zdSocket* c)
{
    c->Shutdown();
    c->m_State = SOCKET_STATE_CLOSED;
    m_pSet->Remove(c);
    --m_NumClients;
    c->m_pServer = nullptr;
    // No slot means a debugger client, which is still ours to delete.
    if (Network_FreeSlotOfSocket(c) < 0)
    {
        c->Close();
        delete c;
    }
}

void zdServer::ProcessMessage(zdSocket* connection, const uint8_t* data, int32_t length)
{
    int32_t r = connection->Consume(data, length, &ServerStep, this);
    // A doomed connection is left to the end of the poll, and one no longer in the set has been
    // dealt with already. Reading m_Doomed here relies on the caller's poll scope keeping the
    // object alive.
    if (r == 0 || connection->m_Doomed || m_pSet == nullptr || !m_pSet->Contains(connection))
        return;
    if (r == WALK_REJECT)
        Reject(connection);
    else if (r == WALK_CLOSE)
        Disconnect(connection);
}

void zdServer::ReceiveDatagrams()
{
    // A bounded number per poll, so a flood cannot hold the step.
    for (int32_t k = 0; k < SOCKET_SET_SIZE; ++k)
    {
        int32_t waiting = m_pListen->Available();
        // Grows until the waiting bytes fit: for 100,000 the size goes from 65,536 to 98,304 and
        // then 131,072. It stays grown for later polls.
        while (waiting > m_ReceiveSize)
        {
            m_ReceiveSize += SERVER_RECEIVE_STEP;
            m_pReceive = static_cast<uint8_t*>(MEM_REALLOC(m_pReceive, static_cast<size_t>(m_ReceiveSize)));
        }
        char sender[16] = {};
        int32_t n = m_pListen->ReadFrom(m_pReceive, m_ReceiveSize, sender);
        // Also the normal way out, when no datagram is left to read.
        if (n < 0)
            break;
        if (n == 0)
            continue;  // an empty datagram carries nothing
        // Set before dispatching, so the data event reports this datagram's sender.
        std::memcpy(m_pListen->m_PeerText, sender, sizeof(sender));
        // Datagrams are whole: no piece waits for a later one.
        m_pListen->DispatchBlock(m_pReceive, n);
        // The event may have destroyed the server, in which case the remaining datagrams are left
        // unread.
        if (m_Doomed || m_pListen->m_Doomed)
            break;
    }
}
