/*
 * Keeps the slot table that gives sockets and servers their script-visible numbers, polls them,
 * and reports what happens through one reused event map. A slot is claimed first and filled with a
 * socket or server; Network_Process then drives connecting, flushing and reading, and the Fire
 * functions fill the map and run the hook. Events run scripts in the middle of a poll, and those
 * scripts may destroy slots. While pollDepth is above zero Network_DestroySlot therefore just
 * marks the slot, and the outermost NetworkPollScope frees it on leaving.
 */
#include "net/Networking/Networking_Manager.h"

#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Value/SValue.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"

TLayerState<SNetworkState> g_Network(EStateLayer::Net, "networking");

namespace
{
// While runEvent is null, events still fill the map but run nothing.
SNetworkHooks g_NetworkHooks;
}  // namespace

SNetworkHooks& Network_Hooks()
{
    return g_NetworkHooks;
}

namespace
{
// Takes both pointers out and empties the slot before deleting, so a lookup made meanwhile finds
// no half-freed object. The server goes first: its destructor clears m_pServer in its connections.
// A socket whose server lives on is taken out of that server's set by Forget, which gives its
// client place back; this comes before Close because the set matches by handle.
void DestroyNow(int32_t index)
{
    SNetworkSlot& slot = g_Network.slots[index];
    zdServer* server = slot.server;
    zdSocket* socket = slot.socket;
    slot = SNetworkSlot{};
    delete server;
    if (socket)
    {
        if (socket->m_pServer)
            socket->m_pServer->Forget(socket);
        socket->Close();
        delete socket;
    }
}

void RunPendingDestroys()
{
    g_Network.destroyPending = false;
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        if (g_Network.slots[i].inUse && g_Network.slots[i].doomed)
            DestroyNow(i);
}

// Frees just the key, since a real owns no string; AddText has two strings to free.
void AddReal(CDS_Map* map, const char* key, double value)
{
    SValue k = SValue_MakeString(key);
    SValue v = SValue_MakeReal(value);
    map->Add(&k, &v);
    SValue_Free(&k);
}

void AddText(CDS_Map* map, const char* key, const char* value)
{
    SValue k = SValue_MakeString(key);
    SValue v = SValue_MakeString(value);
    map->Add(&k, &v);
    SValue_Free(&k);
    SValue_Free(&v);
}

// asyncLoad names the map only while the hook runs. The earlier value is put back instead of -1,
// so an event fired from inside another does not end the outer one's access.
void RunEvent(int32_t map)
{
    int32_t saved = g_Network.asyncLoad;
    g_Network.asyncLoad = map;
    if (g_NetworkHooks.runEvent)
        g_NetworkHooks.runEvent();
    g_Network.asyncLoad = saved;
}
}  // namespace

NetworkPollScope::NetworkPollScope()
{
    ++g_Network.pollDepth;
}

// The depth has already reached 0 here, so no poll is still walking the objects that get freed.
NetworkPollScope::~NetworkPollScope()
{
    if (--g_Network.pollDepth == 0 && g_Network.destroyPending)
        RunPendingDestroys();
}

// Frees at once whatever the poll depth, and resets the depth to 0. Call it outside any
// NetworkPollScope, whose destructor would otherwise count down to -1.
void Network_Init()
{
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        if (g_Network.slots[i].inUse)
            DestroyNow(i);
    g_Network.pollDepth = 0;
    g_Network.destroyPending = false;
    g_Network.asyncLoad = -1;
}

// Takes the lowest free index. A doomed slot still counts as in use, so its number is not handed
// out again until the poll has ended.
int32_t Network_AllocSlot()
{
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        if (!g_Network.slots[i].inUse)
        {
            g_Network.slots[i] = SNetworkSlot{};
            g_Network.slots[i].inUse = true;
            return i;
        }
    return -1;
}

// The slot is claimed before the socket is made, so a full table costs no allocation.
int32_t Network_CreateSocket(int32_t type)
{
    int32_t slot = Network_AllocSlot();
    if (slot < 0)
        return -1;
    auto* socket = new zdSocket(type);
    socket->m_SlotId = slot;
    socket->Prepare();
    socket->AllocBuffer(NETWORK_SOCKET_RECEIVE_SIZE);
    if (type == SOCKET_UDP)
        socket->Open();
    g_Network.slots[slot].socket = socket;
    return slot;
}

// Frees at once, even inside a poll, so the caller must have taken the socket out of its server's
// set and must not touch it afterwards. With -1 nothing was deleted and the caller still owns the
// socket, as with a debugger client that never had a slot.
int32_t Network_FreeSlotOfSocket(zdSocket* socket)
{
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
    {
        SNetworkSlot& slot = g_Network.slots[i];
        if (slot.inUse && slot.socket == socket)
        {
            zdServer* server = slot.server;
            slot = SNetworkSlot{};
            socket->Close();
            delete socket;
            delete server;
            return i;
        }
    }
    return -1;
}

// An index out of range, a free slot or one already doomed is ignored, so destroying twice does no
// harm.
void Network_DestroySlot(int32_t index)
{
    if (index < 0 || index >= NETWORK_SLOTS || !g_Network.slots[index].inUse || g_Network.slots[index].doomed)
        return;
    SNetworkSlot& slot = g_Network.slots[index];
    if (g_Network.pollDepth > 0)
    {
        // A poll may still be walking this socket or server.
        slot.doomed = true;
        if (slot.socket)
            slot.socket->m_Doomed = true;
        if (slot.server)
            slot.server->m_Doomed = true;
        g_Network.destroyPending = true;
        return;
    }
    DestroyNow(index);
}

bool Network_ValidSlot(int32_t index)
{
    return index >= 0 && index < NETWORK_SLOTS && g_Network.slots[index].inUse && !g_Network.slots[index].doomed;
}

// Gives null for a doomed slot too, although its object exists until the poll ends.
zdSocket* Network_SlotSocket(int32_t index)
{
    return Network_ValidSlot(index) ? g_Network.slots[index].socket : nullptr;
}

zdServer* Network_SlotServer(int32_t index)
{
    return Network_ValidSlot(index) ? g_Network.slots[index].server : nullptr;
}

// The scope keeps every socket's memory valid while events run, which is why m_Doomed can still be
// read after DispatchPackets. A connect that completes in this step goes straight on to flushing
// and reading.
void Network_Process()
{
    NetworkPollScope scope;
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
    {
        SNetworkSlot& slot = g_Network.slots[i];
        if (!slot.inUse || slot.doomed)
            continue;
        if (slot.server)
            slot.server->Process();
        else if (zdSocket* socket = slot.socket)
        {
            if (socket->Connecting())
            {
                int32_t r = socket->AdvanceConnect();
                if (r == NETERR_EINPROGRESS)
                    continue;
                // The call gave 0 for this connect: its failure comes as a
                // disconnection of the socket's own slot.
                if (r != 0)
                {
                    Network_FireConnectEvent(i, i, false);
                    continue;
                }
            }
            if (socket->QueuedBytes() > 0)
                socket->Flush();
            int32_t n = socket->ReadAll();
            if (n > 0 && !socket->DispatchPackets(n, nullptr) && !socket->m_Doomed)
                socket->Shutdown();  // a frame past the bound
        }
    }
}

// Leaves client sockets alone. A server that is already being polled further up the call stack
// returns at once from Process.
void Network_PollServers()
{
    NetworkPollScope scope;
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        if (g_Network.slots[i].inUse && !g_Network.slots[i].doomed && g_Network.slots[i].server)
            g_Network.slots[i].server->Process();
}

void SNetworkState::Reset()
{
    // The slots own their objects, so they are freed before the assignment overwrites the
    // pointers.
    Network_End();
    *this = SNetworkState{};
}

void Network_End()
{
    for (int32_t i = 0; i < NETWORK_SLOTS; ++i)
        if (g_Network.slots[i].inUse)
            DestroyNow(i);
    g_Network.destroyPending = false;
}

// Reuses the map under mapId, emptied; when the table has none there, as at the start with mapId
// at -1, a new one is made and its id kept.
void Network_PrepareAsyncMap()
{
    if (CDS_Map* map = DS_MapTable.Get(g_Network.mapId))
    {
        map->Clear();
        return;
    }
    auto* map = new CDS_Map();
    map->InitSized(8);
    g_Network.mapId = DS_MapTable.Add(map);
}

int32_t Network_AsyncLoad()
{
    return g_Network.asyncLoad;
}

// Type 1 is a connect and 2 a disconnect. A client in slot 3 joining the server in slot 0 gives
// type 1, id 0, socket 3. A client's own failed connect passes its slot as both. When
// zdServer::Disconnect calls this the slot is already free, so ip keeps its default.
void Network_FireConnectEvent(int32_t serverSlot, int32_t connectionSlot, bool connected)
{
    Network_PrepareAsyncMap();
    CDS_Map* map = DS_MapTable.Get(g_Network.mapId);
    AddReal(map, "type", connected ? 1 : 2);
    AddReal(map, "id", serverSlot);
    AddReal(map, "socket", connectionSlot);
    const char* ip = "";
    if (connectionSlot >= 0 && connectionSlot < NETWORK_SLOTS && g_Network.slots[connectionSlot].inUse &&
        g_Network.slots[connectionSlot].socket)
        ip = g_Network.slots[connectionSlot].socket->m_PeerText;
    AddText(map, "ip", ip);
    RunEvent(g_Network.mapId);
}

void Network_FireDataEvent(int32_t slot, int32_t bufferId, int32_t size)
{
    if (slot < 0 || slot >= NETWORK_SLOTS || !g_Network.slots[slot].inUse)
        return;
    Network_PrepareAsyncMap();
    CDS_Map* map = DS_MapTable.Get(g_Network.mapId);
    AddReal(map, "type", 3);
    AddReal(map, "id", slot);
    AddReal(map, "buffer", bufferId);
    AddReal(map, "size", size);
    // A server's text comes from its listener, where ReceiveDatagrams puts the sender just before
    // dispatching each datagram.
    const SNetworkSlot& s = g_Network.slots[slot];
    const char* ip = "";
    if (s.server && s.server->m_pListen)
        ip = s.server->m_pListen->m_PeerText;
    else if (s.socket)
        ip = s.socket->m_PeerText;
    AddText(map, "ip", ip);
    RunEvent(g_Network.mapId);
}
