// The "Networking.." group: sockets and servers in 64 slots, and the
// Networking event (other event 68) their polls raise.
#include <algorithm>

#include "builtins/Function_Args.h"
#include "builtins/Function_Frame.h"
#include "core/Buffer/IBuffer.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "net/Networking/Networking_Manager.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"

namespace
{
// Every instance of every object with the event, destroyed or deactivated
// ones included.
void RunNetworkingEvent()
{
    // Each instance visited is passed twice to PerformInstanceEvent, so no second instance takes
    // part in the event.
    ObjectLists_ForEachInstance(ev_other, NETWORK_EVENT, EListWalk::Every, 0,
                                [](CInstance* inst) { PerformInstanceEvent(inst, inst, ev_other, NETWORK_EVENT); });
}

// Checks the count and the kinds ('r' real, 's' string); reports and
// leaves the preset result when they do not match.
bool CheckArgs(int32_t argc, const SValue* args, int32_t count, const char* kinds)
{
    // The count is tested before any argument is read, so the loop below never indexes past the
    // arguments given.
    if (argc != count)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return false;
    }
    // Stops at the first mismatch, so a call reports one error at most. kinds needs at least count
    // letters, and any letter but 's' is checked as a real: "rsr" wants a real, a string and a
    // real.
    for (int32_t i = 0; i < count; ++i)
    {
        bool ok = kinds[i] == 's' ? Arg_IsString(args, argc, i) : Arg_IsReal(args, argc, i);
        if (!ok)
        {
            Code_Error_ShowRuntime("Illegal argument type", false);
            return false;
        }
    }
    return true;
}

// Brings up the socket library on demand and skips the work once the module is marked as started.
// The built-ins that use it call it after their argument check, so a malformed call does not start
// it.
void StartWinsock()
{
    if (!g_SocketModule.started)
        zdSocket_InitWinsock();
}

// The buffer's first size bytes; the size is cut to the buffer.
bool BufferBytes(const SValue* args, int32_t bufferArg, int32_t sizeArg, const uint8_t** data, int32_t* size)
{
    // On a missing buffer neither output is written, so callers must test the return value before
    // using them. The data pointer is the buffer's own memory, not a copy. For a 100-byte buffer a
    // requested size of 150 becomes 100 and -5 becomes 0.
    IBuffer* buffer = Buffer_Get(Arg_Trunc(args, bufferArg));
    if (buffer == nullptr)
        return false;
    *data = buffer->m_pData;
    *size = std::clamp(Arg_Trunc(args, sizeArg), 0, buffer->m_Size);
    return true;
}

// Sockets and servers share one range of slot ids, so an id is tried as a socket first and then as
// a server. A server yields its listening socket, which lets broadcast and timeout accept either
// kind of id. The pointer is borrowed from the slot.
zdSocket* SocketOrListener(int32_t id)
{
    if (zdSocket* s = Network_SlotSocket(id))
        return s;
    if (zdServer* server = Network_SlotServer(id))
        return server->m_pListen;
    return nullptr;
}

// The result is set to -1 first, so a failed argument check leaves a failure value behind. On
// success it is the id that the other socket built-ins take as their first argument.
void F_NetworkCreateSocket(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!CheckArgs(argc, args, 1, "r"))
        return;
    StartWinsock();
    int32_t type = Arg_Trunc(args, 0);
    if (type == SOCKET_BLUETOOTH)
        Code_Error_ShowRuntime("Error: Bluetooth not yet implemented", false);
    Result_Real(result, Network_CreateSocket(type));
}

// Checks everything that needs no resources first, then takes a slot, stores the server in it and
// initialises it. Every early return leaves the preset -1 in place.
void F_NetworkCreateServer(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!CheckArgs(argc, args, 3, "rrr"))
        return;
    StartWinsock();
    int32_t type = Arg_Trunc(args, 0);
    int32_t port = Arg_Trunc(args, 1);
    int32_t maximum = Arg_Trunc(args, 2);
    // Accepts 1 to SERVER_MAX_CLIENTS inclusive. Testing this before a slot is allocated means
    // there is nothing to give back on this path.
    if (maximum > SERVER_MAX_CLIENTS || maximum < 1)
    {
        Code_Error_ShowRuntime("Illegal number of clients for server", false);
        return;
    }
    if (type == SOCKET_BLUETOOTH)
        Code_Error_ShowRuntime("Error: Bluetooth not yet implemented", false);
    // A negative slot means none could be allocated, and the script sees the preset -1.
    int32_t slot = Network_AllocSlot();
    if (slot < 0)
        return;
    // The server goes into its slot before Init runs, so the failure path below can clean up by
    // slot number alone.
    auto* server = new zdServer();
    g_Network.slots[slot].server = server;
    if (server->Init(type, port, maximum, false) != 0)
    {
        Network_DestroySlot(slot);
        return;
    }
    // The server learns its id only after Init has succeeded, and the script receives the same
    // number.
    server->SetSocketId(slot);
    Result_Real(result, slot);
}

// The socket a connect built-in works on, or null (an id that names no
// socket of a script).
zdSocket* ConnectTarget(const SValue* args)
{
    // Looks for sockets only. Unlike SocketOrListener, a server's id gives null here, so a
    // listening socket cannot be made to connect.
    return Network_SlotSocket(Arg_Trunc(args, 0));
}

// (socket, host, port): connect is the socket's way of connecting.
void Connect(SValue* result, int32_t argc, const SValue* args, int32_t (zdSocket::*connect)(const char*, int32_t))
{
    // Nothing is written to result before this check, unlike in Send, so a bad argument list
    // leaves it as it came in. The -1 below is for an id that names no socket.
    if (!CheckArgs(argc, args, 3, "rsr"))
        return;
    StartWinsock();
    zdSocket* socket = ConnectTarget(args);
    if (socket == nullptr)
    {
        Result_Real(result, -1);
        return;
    }
    // The member pointer selects the handshake or the raw connect, and its return value goes to
    // the script unchanged.
    Result_Real(result, (socket->*connect)(SValue_AsText(&args[1]), Arg_Trunc(args, 2)));
}

// (socket, buffer, size): send is the socket's way of sending.
void Send(SValue* result, int32_t argc, const SValue* args, int32_t (zdSocket::*send)(const void*, int32_t))
{
    Result_Real(result, -1);
    if (!CheckArgs(argc, args, 3, "rrr"))
        return;
    zdSocket* socket = Network_SlotSocket(Arg_Trunc(args, 0));
    const uint8_t* data;
    int32_t size;
    // The socket test comes first and short-circuits, and a false BufferBytes returns as well, so
    // data and size are read only when they have been filled in.
    if (socket == nullptr || !BufferBytes(args, 1, 2, &data, &size))
        return;
    Result_Real(result, (socket->*send)(data, size));
}

// The plain and raw connects take the same arguments and differ only in the zdSocket method handed
// to Connect.
void F_NetworkConnect(FUNCTION_ARGS)
{
    Connect(result, argc, args, &zdSocket::ConnectHandshake);
}

void F_NetworkConnectRaw(FUNCTION_ARGS)
{
    Connect(result, argc, args, &zdSocket::Connect);
}

// Goes through SendPacket, while the raw variant below uses Write on the same bytes.
void F_NetworkSendPacket(FUNCTION_ARGS)
{
    Send(result, argc, args, &zdSocket::SendPacket);
}

void F_NetworkSendRaw(FUNCTION_ARGS)
{
    Send(result, argc, args, &zdSocket::Write);
}

// Arguments are socket or server id, port, buffer and size. A missing buffer is reported as an
// error here, where Send and the UDP call just return -1.
void F_NetworkSendBroadcast(FUNCTION_ARGS)
{
    if (!CheckArgs(argc, args, 4, "rrrr"))
        return;
    StartWinsock();
    const uint8_t* data;
    int32_t size;
    if (!BufferBytes(args, 2, 3, &data, &size))
    {
        Code_Error_ShowRuntime("Illegal Buffer ID", false);
        return;
    }
    if (zdSocket* socket = SocketOrListener(Arg_Trunc(args, 0)))
        Result_Real(result, socket->SendBroadcast(Arg_Trunc(args, 1), data, size));
}

// Arguments are socket, host, port, buffer and size, so the buffer pair sits at 3 and 4 instead of
// 1 and 2. A server's id is not accepted.
void F_NetworkSendUdp(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!CheckArgs(argc, args, 5, "rsrrr"))
        return;
    zdSocket* socket = Network_SlotSocket(Arg_Trunc(args, 0));
    const uint8_t* data;
    int32_t size;
    if (socket == nullptr || !BufferBytes(args, 3, 4, &data, &size))
        return;
    Result_Real(result, socket->SendPacketTo(SValue_AsText(&args[1]), Arg_Trunc(args, 2), data, size));
}

// The preset is an empty string rather than -1, so the script gets a string even when the argument
// check fails.
void F_NetworkResolve(FUNCTION_ARGS)
{
    Result_String(result, "");
    if (!CheckArgs(argc, args, 1, "s"))
        return;
    StartWinsock();
    Result_StringOwned(result, zdSocket_Resolve(SValue_AsText(&args[0])));
}

void F_NetworkReceivePacket(FUNCTION_ARGS)
{
    if (!CheckArgs(argc, args, 3, "rrr"))
        return;
    if (Buffer_Get(Arg_Trunc(args, 1)) == nullptr)
        Code_Error_ShowRuntime("Illegal Buffer ID", false);
}

// Works for sockets and servers alike, since both live in the same slots; it is the same call that
// undoes a failed server creation.
void F_NetworkDestroy(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!CheckArgs(argc, args, 1, "r"))
        return;
    Network_DestroySlot(Arg_Trunc(args, 0));
}

// With a server's id the timeout applies to its listening socket. The result is written only when
// the id names a socket or a server.
void F_NetworkSetTimeout(FUNCTION_ARGS)
{
    if (!CheckArgs(argc, args, 3, "rrr"))
        return;
    if (zdSocket* socket = SocketOrListener(Arg_Trunc(args, 0)))
        Result_Real(result, socket->SetTimeout(Arg_Trunc(args, 1), Arg_Trunc(args, 2)));
}
}  // namespace

// Prepares the slots, then gives the network layer a function pointer through which it can raise
// the event without knowing about objects or instances, and finally registers the names.
void InitNetworkingFunctions()
{
    Network_Init();
    Network_Hooks().runEvent = &RunNetworkingEvent;
    static const SFunctionEntry table[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1},
        {"network_create_server", F_NetworkCreateServer, 3},
        {"network_connect", F_NetworkConnect, 3},
        {"network_connect_raw", F_NetworkConnectRaw, 3},
        {"network_send_packet", F_NetworkSendPacket, 3},
        {"network_send_raw", F_NetworkSendRaw, 3},
        {"network_send_broadcast", F_NetworkSendBroadcast, 4},
        {"network_send_udp", F_NetworkSendUdp, 5},
        {"network_resolve", F_NetworkResolve, 1},
        {"network_receive_packet", F_NetworkReceivePacket, 3},
        {"network_destroy", F_NetworkDestroy, 1},
        {"network_set_timeout", F_NetworkSetTimeout, 3},
    };
    // The counts in the table must stay equal to those the bodies give to CheckArgs, such as 5 for
    // network_send_udp. When one changes, change the other too.
    Function_AddTable(table);
}
