// A listening TCP or UDP endpoint polled by the main thread: accepts up to
// a maximum of clients, greets them with the handshake, routes what they
// send and notices when they leave.
#pragma once
#include <cstdint>

#include "net/Networking/zdSocket.h"

constexpr int32_t SOCKET_SET_SIZE = 1024;
constexpr int32_t SERVER_MAX_CLIENTS = 1014;
constexpr int32_t SERVER_RECEIVE_START = 64 * 1024;
constexpr int32_t SERVER_RECEIVE_STEP = 32 * 1024;
constexpr int32_t SERVER_REPLY_SIZE = 128 * 1024;
// Greeted connections one peer address may hold unanswered at once.
constexpr int32_t SERVER_PENDING_PER_ADDRESS = 2;

struct zdSocketSet
{
    int32_t count = 0;
    NetHandle handles[SOCKET_SET_SIZE];
    zdSocket* owners[SOCKET_SET_SIZE] = {};

    int32_t Add(zdSocket* socket);
    void Remove(zdSocket* socket);
    bool Contains(const zdSocket* socket) const;
};

// The remote debugger above this layer serves its own connections, so the
// server reaches up for them; empty until a debug server starts, when
// requests are skipped.
struct SDebugServerHooks
{
    // A debugger client left: the debugger clears its breakpoints and ends the pause.
    void (*onDisconnect)(zdSocket* connection) = nullptr;
    // A request reaches the debugger, which answers it; the bytes it used (0: wait for the rest).
    int32_t (*onRequest)(zdSocket* connection, const uint8_t* data, int32_t available) = nullptr;
};
SDebugServerHooks& Debug_ServerHooks();

class zdServer
{
public:
    zdServer();
    ~zdServer();
    zdServer(const zdServer&) = delete;
    zdServer& operator=(const zdServer&) = delete;

    int32_t Init(int32_t type, int32_t port, int32_t maxClients, bool debugger);
    void SetSocketId(int32_t slot);
    void Process();
    void ProcessMessage(zdSocket* connection, const uint8_t* data, int32_t length);
    // A connection destroyed by its own slot leaves the server's set.
    void Forget(zdSocket* connection);

    zdSocket* m_pListen = nullptr;
    zdSocketSet* m_pSet = nullptr;
    zdSocketSet* m_pWork = nullptr;
    uint8_t* m_pReceive = nullptr;
    int32_t m_ReceiveSize = SERVER_RECEIVE_START;
    int32_t m_ReplySize = SERVER_REPLY_SIZE;
    int32_t m_SlotId = -1;
    int32_t m_Type = SOCKET_TCP;
    int32_t m_MaxClients = SERVER_MAX_CLIENTS;
    int32_t m_NumClients = 0;
    uint8_t m_BindAddress[4] = {0, 0, 0, 0};  // any interface

    bool m_Polling = false;  // a nested poll of this server is refused
    bool m_Doomed = false;

private:
    void AcceptOne();
    void Drain(zdSocket* connection);
    void Disconnect(zdSocket* connection);
    void Reject(zdSocket* connection);
    void ReceiveDatagrams();
    void DropSilent();
    void Refuse(zdSocket* connection);
    // Greeted connections that have not answered, all or from one address.
    int32_t Pending(const uint8_t* ip = nullptr) const;
};
