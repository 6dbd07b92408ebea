// One TCP or UDP socket of the network layer: packet framing, the client
// side of the handshake, broadcasts and name resolution. Everything runs on
// the main thread and is polled.
#pragma once
#include <cstdint>

#include "net/Networking/Network_Handshake.h"
#include "platform/net/NetSocket.h"

class Buffer_Standard;
class zdServer;

constexpr int32_t SOCKET_TCP = 0;
constexpr int32_t SOCKET_UDP = 1;
constexpr int32_t SOCKET_BLUETOOTH = 2;

constexpr int32_t SOCKET_STATE_NEW = 0;
constexpr int32_t SOCKET_STATE_GREETED = 1;
constexpr int32_t SOCKET_STATE_CONNECTED = 2;
constexpr int32_t SOCKET_STATE_CLOSED = 3;

// A client connect still under way, advanced by the polls.
constexpr int32_t CONNECT_NONE = 0;
constexpr int32_t CONNECT_RESOLVE = 4;   // the host name's lookup
constexpr int32_t CONNECT_TCP = 1;       // the TCP connect itself
constexpr int32_t CONNECT_GREETING = 2;  // waiting for the server's greeting
constexpr int32_t CONNECT_CONFIRM = 3;   // the answer went out; waiting for the confirmation

// A frame announcing a longer payload closes its connection.
constexpr int32_t NETWORK_MAX_FRAME = 4 * 1024 * 1024;
// Bytes a connection may hold waiting to be sent; a send past it fails whole.
constexpr int32_t NETWORK_MAX_QUEUED = 8 * 1024 * 1024;

// A growing byte run read from the front: kept input or queued output.
struct SNetBytes
{
    uint8_t* data = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t capacity = 0;

    int32_t Size() const { return end - start; }
    const uint8_t* Begin() const { return data + start; }
    bool Append(const void* bytes, int32_t length);
    void Drop(int32_t length);
    void Free();
};

class zdSocket
{
public:
    explicit zdSocket(int32_t type);
    zdSocket(NetHandle accepted, int32_t type);
    ~zdSocket();
    zdSocket(const zdSocket&) = delete;
    zdSocket& operator=(const zdSocket&) = delete;

    int32_t Prepare() { return 0; }
    int32_t Create();
    void Open();
    int32_t SetTimeout(int32_t readMs, int32_t writeMs);
    int32_t Bind(const SNetAddr* address);
    int32_t Listen(int32_t backlog);
    NetHandle Accept();
    void AllocBuffer(int32_t size);

    int32_t Read(void* buffer, int32_t size);
    int32_t ReadFrom(void* buffer, int32_t size, char senderText[16]);
    int32_t Available();
    // Sends all the bytes or none: what the socket does not take now is
    // queued and sent by later polls. The length, or -1.
    int32_t Write(const void* data, int32_t length);
    // Sends queued bytes; false when the connection failed.
    bool Flush();
    int32_t QueuedBytes() const { return m_Out.Size(); }
    int32_t KeptBytes() const { return m_In.Size(); }
    int32_t KeptCapacity() const { return m_In.capacity; }
    int32_t ReadAll();
    int32_t SendPacket(const void* data, int32_t length);
    int32_t SendPacketTo(const char* host, int32_t port, const void* data, int32_t length);
    // Walks the bytes (null: the receive buffer) on from what an earlier
    // read left: frames become data events, a frame split across reads
    // waits for its rest. False when the connection had to be closed.
    bool DispatchPackets(int32_t count, const uint8_t* data);

    // Both wait at most a short time within the frame; a connect not done
    // by then gives 0 and goes on in the polls, sends queued until it is. A
    // connect that then fails raises a disconnection on the socket's slot.
    int32_t Connect(const char* host, int32_t port);
    int32_t ConnectHandshake(const char* host, int32_t port);
    // One step of a connect under way, never waiting: NETERR_EINPROGRESS
    // while it goes on, else what the connect built-in gives (0, -1 for a
    // failed handshake, or the connect error).
    int32_t AdvanceConnect();
    bool Connecting() const { return m_Connecting != CONNECT_NONE; }
    int32_t SendTo(const char* host, int32_t port, const void* data, int32_t length);
    int32_t SendBroadcast(int32_t port, const void* data, int32_t length);

    int32_t Shutdown();
    int32_t Close();

    // Walks kept input and the new bytes with step (bytes used; 0 waits for
    // more; negative stops the walk and is returned). 0 when done.
    using StepProc = int32_t (*)(void* context, zdSocket* socket, const uint8_t* data, int32_t available);
    int32_t Consume(const uint8_t* data, int32_t count, StepProc step, void* context);
    // Raises one data event for the bytes, in a script buffer that lives
    // while the event runs. Nothing without a slot.
    void Deliver(const uint8_t* data, int32_t length);
    // Splits a whole block into frames and raw pieces, one event each.
    void DispatchBlock(const uint8_t* data, int32_t count);

    NetHandle m_Socket = NET_INVALID;
    NetHandle m_Broadcast = NET_INVALID;
    int32_t m_Type = SOCKET_TCP;
    int32_t m_PeerLength = 0;
    SNetAddr m_Peer;
    int32_t m_State = SOCKET_STATE_NEW;
    uint8_t m_Debugger = 0;
    Buffer_Standard* m_pReply = nullptr;
    uint8_t* m_pReceive = nullptr;
    int32_t m_ReceiveSize = 0;
    uint8_t* m_pSendArea = nullptr;
    int32_t m_SendAreaSize = 0;
    int32_t m_SlotId = -1;
    char m_PeerText[16] = {};
    int32_t m_ReadTimeout = 120;
    int32_t m_WriteTimeout = 120;

    zdServer* m_pServer = nullptr;  // the server that accepted this connection
    bool m_Doomed = false;          // destroyed inside a poll; gone at its end
    int64_t m_HandshakeDeadline = 0;  // microseconds: a greeted connection that has not answered goes then
    SNetBytes m_In;                 // the start of a piece still arriving
    SNetBytes m_Out;                // bytes the socket has not taken yet

private:
    // The frame of data in the send area; its whole length, or -1.
    int32_t FramePacket(const void* data, int32_t length);
    int32_t StartConnect(const char* host, int32_t port, bool handshake);
    int32_t BeginTcp(SNetAddr* addr);
    int32_t WaitConnect();
    int32_t FailConnect(int32_t error);
    int32_t FailHandshake();

    int32_t m_Connecting = CONNECT_NONE;
    bool m_ConnectHandshake = false;
    int64_t m_ConnectDeadline = 0;
    int32_t m_ConnectPort = 0;
    char* m_pConnectHost = nullptr;  // the name still being looked up
    uint8_t m_Hand[NETWORK_GREETING_SIZE] = {};
    int32_t m_HandGot = 0;
};

// Module state shared by every socket.
struct SSocketModule
{
    bool started = false;
    int32_t lastError = 0;
};
extern SSocketModule g_SocketModule;

int32_t zdSocket_InitWinsock();
// A memory-manager block with the IPv4 address (port 0), or null. A name's
// lookup waits at most waitMs; one still running then fails with
// NETERR_TRY_AGAIN as the last network error, and a later call finds it.
SNetAddr* zdSocket_ResolveAddress(const char* host, int32_t waitMs);
// A memory-manager text "a.b.c.d", or null; waits as network_resolve does.
char* zdSocket_Resolve(const char* host);
void zdSocket_ReportError();
// The report for a code: null for codes that print nothing.
const char* zdSocket_ErrorText(int32_t code);
// Dotted text of an address (16 bytes with the NUL).
void zdSocket_AddressText(const SNetAddr* address, char text[16]);
