// Debugger requests from arbitrary bytes cut at arbitrary points, through a
// debugger connection's ProcessMessage into the request handlers: lengths,
// counts and strings that run past what arrived must never be read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "debugger/Debug/Debug_NetworkInterface.h"
#include "net/Networking/Networking_Manager.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"
#include "script/VM/VM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte seeds the cut points, the rest is the stream.
    if (size == 0)
        return 0;
    uint32_t seed = data[0] + 1u;
    ++data;
    --size;
    Debug_ServerHooks().onRequest = &Debug_HandleRequest;
    auto* socket = new zdSocket(SOCKET_TCP);
    socket->m_State = SOCKET_STATE_CONNECTED;
    socket->m_Debugger = 1;
    zdServer server;
    size_t pos = 0;
    while (pos < size)
    {
        seed = seed * 1103515245u + 12345u;
        size_t cut = 1 + (seed >> 16) % 96;
        if (cut > size - pos)
            cut = size - pos;
        // A copy of exactly the piece, so a read past it is caught.
        std::vector<uint8_t> piece(data + pos, data + pos + cut);
        server.ProcessMessage(socket, piece.data(), static_cast<int32_t>(cut));
        pos += cut;
    }
    delete socket;
    // As at the run's end: a watch's scratch instance sits in the instance
    // pool, which the leak check does not read, so kept it looks leaked.
    Debug_StopServer();
    Debug_SetPaused(false);
    VM_SetStepState(SVMStepState{});
    VM_InitBreakpoints();
    return 0;
}
