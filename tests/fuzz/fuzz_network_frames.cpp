// The frame walks over arbitrary bytes cut at arbitrary points: a client
// socket's dispatch, and a server connection's routing from the handshake
// answer on, plain and on a debugger connection. Each event's bytes must
// lie inside what was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/Networking/Networking_Manager.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"

namespace
{
void Walk(const uint8_t* data, size_t size, int mode)
{
    // The first byte seeds the cut points, the rest is the stream.
    if (size == 0)
        return;
    uint32_t seed = data[0] + 1u;
    ++data;
    --size;
    int32_t slot = Network_AllocSlot();
    auto* socket = new zdSocket(SOCKET_TCP);
    socket->m_SlotId = slot;
    socket->m_State = mode == 0 ? SOCKET_STATE_CONNECTED : SOCKET_STATE_GREETED;
    socket->m_Debugger = mode == 2 ? 1 : 0;
    g_Network.slots[slot].socket = socket;
    zdServer server;
    size_t pos = 0;
    while (pos < size && g_Network.slots[slot].socket == socket)
    {
        seed = seed * 1103515245u + 12345u;
        size_t cut = 1 + (seed >> 16) % 64;
        if (cut > size - pos)
            cut = size - pos;
        // A copy of exactly the piece, so a read past it is caught.
        std::vector<uint8_t> piece(data + pos, data + pos + cut);
        if (mode == 0)
            socket->DispatchPackets(static_cast<int32_t>(cut), piece.data());
        else
            server.ProcessMessage(socket, piece.data(), static_cast<int32_t>(cut));
        pos += cut;
    }
    Network_End();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int mode = 0; mode < 3; ++mode)
        Walk(data, size, mode);
    return 0;
}
