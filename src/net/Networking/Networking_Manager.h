// The 64 network slots that scripts see, the per-step poll and the
// Networking event (other event 68) with its reused async_load map.
#pragma once
#include <cstdint>

#include "core/State/State.h"
#include "platform/net/NetSocket.h"

class zdSocket;
class zdServer;

constexpr int32_t NETWORK_SLOTS = 64;
constexpr int32_t NETWORK_EVENT = 68;
constexpr int32_t NETWORK_SOCKET_RECEIVE_SIZE = 64 * 1024;

struct SNetworkSlot
{
    bool inUse = false;
    bool doomed = false;  // destroyed inside a poll, gone at its end
    zdSocket* socket = nullptr;
    zdServer* server = nullptr;
};

struct SNetworkState
{
    SNetworkSlot slots[NETWORK_SLOTS];
    int32_t mapId = -1;
    int32_t asyncLoad = -1;
    int32_t pollDepth = 0;
    bool destroyPending = false;
    // Deadlines of a TCP connect and of a handshake (both sides), and how
    // long a connect built-in waits within its frame before the polls take
    // over.
    int32_t connectLimitMs = 5000;
    int32_t handshakeLimitMs = 5000;
    // What is left of it for unanswered clients of a full server that
    // another client waits to join.
    int32_t fullHandshakeLimitMs = 500;
    int32_t connectWaitMs = 20;
    // How long network_resolve and network_send_udp wait for a name's lookup.
    int32_t resolveWaitMs = 200;
    uint8_t broadcastAddress[4] = {255, 255, 255, 255};
    // Destroys what the slots hold, then starts over.
    void Reset();
};
extern TLayerState<SNetworkState> g_Network;

struct SNetworkHooks
{
    // Runs other event 68 for every instance listening; the events and
    // instances are the world's, above the sockets.
    void (*runEvent)() = nullptr;
};
SNetworkHooks& Network_Hooks();

// Destroys what the slots hold and clears them.
void Network_Init();
int32_t Network_AllocSlot();
// A new socket of the type in a slot of its own (a UDP one opened); the
// slot, or -1 when every slot is taken.
int32_t Network_CreateSocket(int32_t type);
int32_t Network_FreeSlotOfSocket(zdSocket* socket);
void Network_DestroySlot(int32_t index);
// The slot's socket or server when the id names a live slot.
bool Network_ValidSlot(int32_t index);
zdSocket* Network_SlotSocket(int32_t index);
zdServer* Network_SlotServer(int32_t index);
void Network_Process();
void Network_PollServers();
void Network_End();
void Network_PrepareAsyncMap();
void Network_FireConnectEvent(int32_t serverSlot, int32_t connectionSlot, bool connected);
void Network_FireDataEvent(int32_t slot, int32_t bufferId, int32_t size);
// The map of the running Networking event, else -1.
int32_t Network_AsyncLoad();

// Polls nest; destructions asked for inside one run when the outermost ends.
struct NetworkPollScope
{
    NetworkPollScope();
    ~NetworkPollScope();
    NetworkPollScope(const NetworkPollScope&) = delete;
    NetworkPollScope& operator=(const NetworkPollScope&) = delete;
};
