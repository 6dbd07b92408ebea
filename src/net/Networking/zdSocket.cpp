/*
 * Carries bytes between script-level sends and data events and the non-blocking sockets
 * underneath. Outgoing data is framed in the send area, written straight to the socket where
 * possible, and any remainder waits in m_Out for Flush. Incoming bytes go from ReadAll through
 * DispatchPackets and Consume to Deliver, with an incomplete frame kept in m_In between reads. A
 * client connect is a state machine in m_Connecting: StartConnect sets it up, AdvanceConnect moves
 * it on, and WaitConnect repeats that step for a limited time before leaving it to the polls.
 * Sends made during a connect are queued until it finishes.
 */
#include "net/Networking/zdSocket.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/Buffer/IBuffer.h"
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "net/Networking/Network_Handshake.h"
#include "net/Networking/Networking_Manager.h"

// lastError is one value for all sockets, so a caller has to read it straight after the call that
// failed, before another lookup or connect overwrites it.
SSocketModule g_SocketModule;

namespace
{
// The frame header's first two words as they travel.
const uint8_t kFrameStart[8] = {0xDE, 0xC0, 0xAD, 0xDE, 12, 0, 0, 0};

// Could these bytes (fewer than a header) still become a frame header?
bool FramePrefix(const uint8_t* p, int32_t n)
{
    // With 8 to 11 bytes only the two fixed words are compared; the rest belongs to the length
    // word, which may hold anything. Three matching bytes are therefore enough to keep waiting,
    // and one wrong byte among the first eight rules a frame out.
    return std::memcmp(p, kFrameStart, static_cast<size_t>(n < 8 ? n : 8)) == 0;
}
bool FrameHeader(const uint8_t* p, int32_t n)
{
    // The length test comes first, so the word reads stay inside the n bytes.
    return n >= 12 && Network_Word(p) == NETWORK_FRAME_MAGIC && Network_Word(p + 4) == NETWORK_FRAME_HEADER;
}

// The client's walk: frames and raw blocks, a frame's payload one event.
int32_t ClientStep(void*, zdSocket* s, const uint8_t* p, int32_t n)
{
    // Too short for a header: either it may still grow into one and stays kept, or it is raw data
    // and goes out at once.
    if (n < 12)
    {
        if (FramePrefix(p, n))
            return 0;
        s->Deliver(p, n);
        return n;
    }
    if (!FrameHeader(p, n))
    {
        // Raw data has no length of its own, so everything available becomes one event, including
        // a frame that starts further along in the same bytes.
        s->Deliver(p, n);
        return n;
    }
    uint32_t length = Network_Word(p + 8);
    // Checked before the sum below: a length up to 4 MiB plus 12 fits an int32_t, an arbitrary
    // 32-bit one might not. The negative result makes Consume drop its kept input and
    // DispatchPackets return false.
    if (length > static_cast<uint32_t>(NETWORK_MAX_FRAME))
        return -1;
    int32_t whole = 12 + static_cast<int32_t>(length);
    // Returning 0 keeps the header as well, so the next walk starts again from the frame's first
    // byte.
    if (n < whole)
        return 0;
    // An empty frame raises no event, but its 12 header bytes are still used up.
    if (length > 0)
        s->Deliver(p + 12, static_cast<int32_t>(length));
    return whole;
}

}  // namespace

// ---- byte runs ----

bool SNetBytes::Append(const void* bytes, int32_t length)
{
    // The source must not point into this run, because making room may move the storage before the
    // copy.
    if (length <= 0)
        return true;
    if (end + length > capacity)
    {
        int32_t used = Size();
        // Reusing the space of dropped bytes comes before growing. With capacity 4096, start 1000
        // and end 4000, adding 500 moves 3000 bytes to the front and then ends at 3500 without a
        // reallocation.
        if (start > 0)
        {
            std::memmove(data, data + start, static_cast<size_t>(used));
            start = 0;
            end = used;
        }
        if (end + length > capacity)
        {
            // Capacity doubles from 4096, so a need of 9000 bytes gives 16384. The 64-bit type
            // lets the doubling pass INT32_MAX and be refused below, with the bytes already held
            // left intact.
            int64_t want = capacity < 4096 ? 4096 : capacity;
            while (want < end + int64_t{length})
                want *= 2;
            if (want > INT32_MAX)
                return false;
            data = static_cast<uint8_t*>(MEM_REALLOC(data, static_cast<size_t>(want)));
            capacity = static_cast<int32_t>(want);
        }
    }
    std::memcpy(data + end, bytes, static_cast<size_t>(length));
    end += length;
    return true;
}

void SNetBytes::Drop(int32_t length)
{
    start += length;
    // Resetting both ends once the run is empty lets the next Append use the full capacity without
    // moving anything. Dropping more than is held also just empties the run.
    if (start >= end)
    {
        start = end = 0;
        // A large run gives its memory back once it is used up.
        if (capacity > 256 * 1024)
            Free();
    }
}

// Leaves an empty run that can be used again: the next Append allocates afresh.
void SNetBytes::Free()
{
    MEM_FREE(data);
    data = nullptr;
    start = end = capacity = 0;
}

// ---- module ----

int32_t zdSocket_InitWinsock()
{
    // Only the flag is set here, and the result is 0 in every case.
    g_SocketModule.started = true;
    return 0;
}

void zdSocket_AddressText(const SNetAddr* a, char text[16])
{
    std::snprintf(text, 16, "%d.%d.%d.%d", a->ip[0], a->ip[1], a->ip[2], a->ip[3]);
}

// Tries "localhost", then dotted text, and only then a lookup, so literal addresses never wait.
// The caller owns the returned block and releases it with MEM_FREE. A literal address leaves
// lastError as it was; a lookup sets it, to 0 on success.
SNetAddr* zdSocket_ResolveAddress(const char* host, int32_t waitMs)
{
    auto* addr = static_cast<SNetAddr*>(MEM_ALLOC(sizeof(SNetAddr)));
    addr->family = NET_AF_INET;
    if (host == nullptr)
        host = "";
    if (std::strcmp(host, "localhost") == 0)
        host = "127.0.0.1";
    if (NetSocket_ParseDotted(host, addr->ip))
        return addr;
    int32_t r = NetSocket_LookupIPv4(host, addr->ip, int64_t{waitMs > 0 ? waitMs : 0} * 1000);
    // A lookup still running gets its own code, which StartConnect and AdvanceConnect test to tell
    // "ask again later" from a real failure.
    g_SocketModule.lastError = r == NETERR_EINPROGRESS ? NETERR_TRY_AGAIN : r;
    if (r != 0)
    {
        MEM_FREE(addr);
        return nullptr;
    }
    return addr;
}

// The text is a second block owned by the caller; the address block is freed here.
char* zdSocket_Resolve(const char* host)
{
    SNetAddr* addr = zdSocket_ResolveAddress(host, g_Network.resolveWaitMs);
    if (addr == nullptr)
        return nullptr;
    char* text = static_cast<char*>(MEM_ALLOC(16));
    zdSocket_AddressText(addr, text);
    MEM_FREE(addr);
    return text;
}

const char* zdSocket_ErrorText(int32_t code)
{
    switch (code)
    {
    case NETERR_EINTR: return "Error (WSAEINTR): interrupted system call\r\n";
    case NETERR_EBADF: return "Error (WSAEBADF): bad file number\r\n";
    case NETERR_EACCES: return "Error (WSAEACCES): permission denied\r\n";
    case NETERR_EFAULT: return "Error (WSAEFAULT): bad address\r\n";
    case NETERR_EINVAL: return "Error (WSAEINVAL): invalid argument\r\n";
    case NETERR_EMFILE: return "Error (WSAEMFILE): too many open files\r\n";
    case NETERR_EWOULDBLOCK: return "Error (WSAEWOULDBLOCK): operation would block\r\n";
    case NETERR_EINPROGRESS: return "Error (WSAEINPROGRESS): operation now in progress\r\n";
    case NETERR_EALREADY: return "Error (WSAEALREADY): operation already in progress\r\n";
    case NETERR_ENOTSOCK: return "Error (WSAENOTSOCK): socket operation on non-socket\r\n";
    case NETERR_EDESTADDRREQ: return "Error (WSAEDESTADDRREQ): destination address required\r\n";
    case NETERR_EMSGSIZE: return "Error (WSAEMSGSIZE): message too long\r\n";
    case NETERR_EPROTOTYPE: return "Error (WSAEPROTOTYPE): protocol wrong type for socket\r\n";
    case NETERR_ENOPROTOOPT: return "Error (WSAENOPROTOOPT): bad protocol option\r\n";
    case NETERR_EPROTONOSUPPORT: return "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n";
    case NETERR_EOPNOTSUPP: return "Error (WSAEOPNOTSUPP): operation not supported on socket\r\n";
    case NETERR_ETIMEDOUT: return "Error (WSAETIMEDOUT): Connection timed out.\r\n";
    case NETERR_ECONNREFUSED: return "Error (WSAECONNREFUSED): Connection refused.\r\n";
    case NETERR_SERVICE_NOT_FOUND: return "Error (WSASERVICE_NOT_FOUND): (Winsock2)\r\n";
    default: return nullptr;
    }
}

void zdSocket_ReportError()
{
    // Reads the socket layer's last error, not g_SocketModule.lastError, so it must run before
    // another socket call replaces that code. Codes without a text print nothing.
    if (const char* text = zdSocket_ErrorText(NetSocket_LastError()))
        DebugConsole->Output("%s", text);
}

// ---- construction ----

zdSocket::zdSocket(int32_t type) : m_Type(type) {}

// Takes ownership of the accepted handle: Shutdown or the destructor closes it.
zdSocket::zdSocket(NetHandle accepted, int32_t type) : m_Socket(accepted), m_Type(type) {}

// Closes the handles directly, without the NetSocket_Shutdown call that Shutdown and Close make
// first. Bytes still queued in m_Out are discarded.
zdSocket::~zdSocket()
{
    if (m_Socket != NET_INVALID)
        NetSocket_Close(m_Socket);
    if (m_Broadcast != NET_INVALID)
        NetSocket_Close(m_Broadcast);
    delete m_pReply;
    MEM_FREE(m_pReceive);
    MEM_FREE(m_pSendArea);
    MEM_FREE(m_pConnectHost);
    m_In.Free();
    m_Out.Free();
}

// Refuses types other than TCP and UDP. A failing TCP option returns its error with m_Socket still
// set, to be closed later by Shutdown or the destructor; failing to go non-blocking is only
// reported.
int32_t zdSocket::Create()
{
    if (m_Type != SOCKET_TCP && m_Type != SOCKET_UDP)
        return -1;
    m_Socket = NetSocket_Open(m_Type == SOCKET_UDP);
    if (m_Socket == NET_INVALID)
    {
        DebugConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    NetSocket_SetReuseAddress(m_Socket);
    if (m_Type == SOCKET_TCP)
    {
        int32_t r = NetSocket_SetNoDelay(m_Socket);
        if (r < 0)
            return r;
        r = NetSocket_SetLingerOff(m_Socket);
        if (r < 0)
            return r;
    }
    if (NetSocket_SetNonBlocking(m_Socket, true) < 0)
        DebugConsole->Output("Error: Can't put sopcket into ASYNC mode\n");
    return SetTimeout(m_ReadTimeout, m_WriteTimeout);
}

// Replaces the handle with a bare one: none of the options or timeouts from Create are applied,
// and m_Socket is NET_INVALID if opening fails.
void zdSocket::Open()
{
    if (m_Socket != NET_INVALID)
        NetSocket_Close(m_Socket);
    m_Socket = NetSocket_Open(m_Type == SOCKET_UDP);
}

// The send timeout is tried only if the receive timeout was accepted. The values are not stored in
// m_ReadTimeout or m_WriteTimeout, so a later Create applies the stored ones again.
int32_t zdSocket::SetTimeout(int32_t readMs, int32_t writeMs)
{
    if (m_Socket == NET_INVALID)
        return -1;
    int32_t r = NetSocket_SetReceiveTimeout(m_Socket, readMs);
    if (r == 0)
        r = NetSocket_SetSendTimeout(m_Socket, writeMs);
    return r;
}

int32_t zdSocket::Bind(const SNetAddr* address)
{
    int32_t r = NetSocket_Bind(m_Socket, address);
    if (r < 0)
        DebugConsole->Output("Error: Can't bind port\n");
    return r;
}

int32_t zdSocket::Listen(int32_t backlog)
{
    int32_t r = NetSocket_Listen(m_Socket, backlog);
    if (r < 0)
        DebugConsole->Output("Error: Can't listen to socket\n");
    return r;
}

NetHandle zdSocket::Accept()
{
    NetHandle h = NetSocket_Accept(m_Socket, &m_Peer);
    // A length of 0 marks m_Peer as not holding an accepted address. The next call overwrites
    // m_Peer, and the returned handle belongs to the caller.
    m_PeerLength = h == NET_INVALID ? 0 : static_cast<int32_t>(sizeof(SNetAddr));
    if (h == NET_INVALID)
        zdSocket_ReportError();
    return h;
}

void zdSocket::AllocBuffer(int32_t size)
{
    MEM_FREE(m_pReceive);
    // At least one byte is allocated, while m_ReceiveSize keeps 0 for an empty size, which makes
    // ReadAll return at once. Earlier contents are lost.
    m_pReceive = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(size > 0 ? size : 1)));
    m_ReceiveSize = size > 0 ? size : 0;
}

// ---- transfer ----

int32_t zdSocket::Read(void* buffer, int32_t size)
{
    return NetSocket_Recv(m_Socket, buffer, size);
}

int32_t zdSocket::ReadFrom(void* buffer, int32_t size, char senderText[16])
{
    SNetAddr from;
    int32_t n = NetSocket_RecvFrom(m_Socket, buffer, size, &from);
    // An empty datagram, n equal to 0, still has a sender; on an error the text is left untouched.
    if (n >= 0 && senderText)
        zdSocket_AddressText(&from, senderText);
    return n;
}

int32_t zdSocket::Available()
{
    if (m_Socket == NET_INVALID)
        return 0;
    int32_t n = NetSocket_Available(m_Socket);
    if (n < 0)
    {
        zdSocket_ReportError();
        return 1;  // the read that follows fails and ends the drain
    }
    return n;
}

// Sends from the front of m_Out until it is empty or the socket takes no more. A full socket or an
// interrupted call counts as success, with the rest kept for a later poll; other errors give
// false.
bool zdSocket::Flush()
{
    if (m_Connecting != CONNECT_NONE)
        return true;  // held until the connect is done
    while (m_Out.Size() > 0 && m_Socket != NET_INVALID)
    {
        int32_t n = NetSocket_Send(m_Socket, m_Out.Begin(), m_Out.Size());
        if (n < 0)
            return NetSocket_LastError() == NETERR_EWOULDBLOCK || NetSocket_LastError() == NETERR_EINTR;
        if (n == 0)
            return true;
        m_Out.Drop(n);
    }
    return true;
}

int32_t zdSocket::Write(const void* data, int32_t length)
{
    // While the host name is looked up there is no socket yet; sends wait.
    if (length < 0 || (m_Socket == NET_INVALID && m_Connecting != CONNECT_RESOLVE))
        return -1;
    // A datagram goes out directly and returns the socket's own result. Queueing it would merge it
    // into a byte run and lose its boundaries.
    if (m_Type == SOCKET_UDP && m_Connecting == CONNECT_NONE)
        return NetSocket_Send(m_Socket, data, length);
    if (m_Connecting != CONNECT_NONE)
    {
        // Written as a subtraction so that a large length cannot overflow a sum. With 10 bytes of
        // room left, a send of 20 is refused whole.
        if (length > NETWORK_MAX_QUEUED - m_Out.Size())
            return -1;
        return m_Out.Append(data, length) ? length : -1;
    }
    // Older bytes go first; sending the new ones ahead of the queue would break the stream's
    // order.
    if (!Flush())
        return -1;
    // The limit is tested before any new byte is sent, so a refusal never leaves half a message on
    // the wire.
    if (length > NETWORK_MAX_QUEUED - m_Out.Size())
        return -1;
    if (m_Out.Size() > 0)
        return m_Out.Append(data, length) ? length : -1;
    int32_t sent = NetSocket_Send(m_Socket, data, length);
    if (sent < 0)
    {
        if (NetSocket_LastError() != NETERR_EWOULDBLOCK && NetSocket_LastError() != NETERR_EINTR)
            return -1;
        // Nothing was taken, so the whole message is queued below. Had the socket taken 600 of
        // 1000 bytes, the last 400 would be queued and 1000 returned.
        sent = 0;
    }
    if (sent < length && !m_Out.Append(static_cast<const uint8_t*>(data) + sent, length - sent))
        return -1;  // cannot happen below the queue bound; the rest is lost with the connection
    return length;
}

int32_t zdSocket::ReadAll()
{
    if (m_ReceiveSize <= 0 || m_pReceive == nullptr || m_Socket == NET_INVALID || m_Connecting != CONNECT_NONE)
        return 0;
    // What does not fit stays in the socket for the next poll.
    int32_t total = 0;
    // Each call fills the buffer from its beginning, so the previous bytes must be dispatched
    // first. Available gives 1 on an error, which leads to the read that fails and ends the loop.
    while (total < m_ReceiveSize && Available() > 0)
    {
        int32_t n = Read(m_pReceive + total, m_ReceiveSize - total);
        // A closed or failing connection ends the loop, but bytes read before that are still
        // returned.
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

// Builds the frame in a send area that is reused and only grows, so the result is valid until the
// next framing. A 5-byte payload gives three header words, the last holding 5, and a whole length
// of 17.
int32_t zdSocket::FramePacket(const void* data, int32_t length)
{
    if (length < 0)
        return -1;
    int32_t whole = length + 12;
    if (m_SendAreaSize < whole)
    {
        m_pSendArea = static_cast<uint8_t*>(MEM_REALLOC(m_pSendArea, static_cast<size_t>(whole)));
        m_SendAreaSize = whole;
    }
    if (length > 0)
        std::memcpy(m_pSendArea + 12, data, static_cast<size_t>(length));
    Network_PutWord(m_pSendArea, NETWORK_FRAME_MAGIC);
    Network_PutWord(m_pSendArea + 4, NETWORK_FRAME_HEADER);
    Network_PutWord(m_pSendArea + 8, static_cast<uint32_t>(length));
    return whole;
}

int32_t zdSocket::SendPacket(const void* data, int32_t length)
{
    int32_t whole = FramePacket(data, length);
    // Write hands the bytes to the socket or copies them to m_Out, so the send area is free again
    // on return.
    return whole < 0 ? -1 : Write(m_pSendArea, whole);
}

int32_t zdSocket::SendPacketTo(const char* host, int32_t port, const void* data, int32_t length)
{
    int32_t whole = FramePacket(data, length);
    // Results are those of SendTo, where 0 means sent, unlike SendPacket, which returns a length.
    return whole < 0 ? -1 : SendTo(host, port, m_pSendArea, whole);
}

// Walks the new bytes in place when nothing is kept, and otherwise joins them to m_In first. If 30
// bytes hold a 20-byte frame and the start of another, step returns 20 and then 0, and the last 10
// are kept for the next call. The step must not claim more bytes than it was offered.
int32_t zdSocket::Consume(const uint8_t* data, int32_t count, StepProc step, void* context)
{
    const uint8_t* p = data;
    int32_t available = count;
    bool inPlace = m_In.Size() == 0;
    if (!inPlace)
    {
        if (!m_In.Append(data, count))
            return -1;
        p = m_In.Begin();
        available = m_In.Size();
    }
    int32_t pos = 0;
    int32_t result = 0;
    // An event raised by step can doom this socket, so the flag is tested again before each piece.
    while (pos < available && !m_Doomed)
    {
        int32_t used = step(context, this, p + pos, available - pos);
        if (used < 0)
        {
            result = used;
            break;
        }
        if (used == 0)
            break;
        pos += used;
    }
    if (result < 0 || m_Doomed)
    {
        // Kept input is worthless once the walk failed or the socket is doomed. A doomed socket
        // without an error still gives 0.
        m_In.Free();
        return result;
    }
    if (inPlace)
        return m_In.Append(p + pos, available - pos) ? 0 : -1;
    m_In.Drop(pos);
    return 0;
}

bool zdSocket::DispatchPackets(int32_t count, const uint8_t* data)
{
    // Null selects the buffer that ReadAll filled, and count is then ReadAll's result.
    if (data == nullptr)
        data = m_pReceive;
    if (count <= 0 || data == nullptr)
        return true;
    return Consume(data, count, &ClientStep, nullptr) == 0;
}

// Works on the block alone and neither reads nor fills m_In. In a 40-byte block whose first frame
// announces 10 bytes, the payload is one event, the walk advances 22, and the remaining 18 are
// examined the same way.
void zdSocket::DispatchBlock(const uint8_t* data, int32_t count)
{
    int32_t pos = 0;
    while (pos < count && !m_Doomed)
    {
        const uint8_t* p = data + pos;
        int32_t left = count - pos;
        int32_t advance = left;
        const uint8_t* piece = p;
        int32_t size = left;
        // A frame whose length runs past the block is delivered raw.
        if (FrameHeader(p, left) && Network_Word(p + 8) <= static_cast<uint32_t>(left - 12))
        {
            size = static_cast<int32_t>(Network_Word(p + 8));
            piece = p + 12;
            advance = size + 12;
        }
        if (size > 0)
            Deliver(piece, size);
        if (advance <= 0)
            break;
        pos += advance;
    }
}

void zdSocket::Deliver(const uint8_t* data, int32_t length)
{
    // A UDP server's datagram arrives on its listen socket under the
    // server's slot; once the server is destroyed in a data event, the rest
    // of the datagram goes nowhere, as a destroyed connection's does.
    if (!Network_ValidSlot(m_SlotId) || length <= 0)
        return;
    // The event gets a copy, because data may point into m_In or the receive buffer. The copy is
    // deleted as soon as the event returns.
    int32_t id = Buffer_Create(length, eBuffer_Fixed, 1);
    IBuffer* buffer = Buffer_Get(id);
    if (buffer == nullptr)
        return;
    std::memcpy(buffer->m_pData, data, static_cast<size_t>(length));
    Network_FireDataEvent(m_SlotId, id, length);
    Buffer_Delete(id);
}

// ---- connections ----

int32_t zdSocket::StartConnect(const char* host, int32_t port, bool handshake)
{
    m_Connecting = CONNECT_NONE;
    // A wait of 0 only asks for the lookup's present state. If the name has definitely failed, the
    // return below happens before the old socket is closed or its buffers are freed.
    SNetAddr* addr = zdSocket_ResolveAddress(host, 0);
    if (addr == nullptr && g_SocketModule.lastError != NETERR_TRY_AGAIN)
        return g_SocketModule.lastError;
    if (m_Socket != NET_INVALID)
        NetSocket_Close(m_Socket);
    m_Socket = NET_INVALID;
    m_PeerText[0] = 0;
    m_In.Free();
    m_Out.Free();
    m_ConnectHandshake = handshake;
    m_ConnectPort = port;
    // This limit covers the lookup, or the TCP connect when the address is already known;
    // AdvanceConnect sets a new one for each later phase it times.
    m_ConnectDeadline = NetSocket_NowMicroseconds() + int64_t{g_Network.connectLimitMs} * 1000;
    if (addr == nullptr)
    {
        // The name is still being looked up: the polls go on with it.
        MEM_FREE(m_pConnectHost);
        m_pConnectHost = MEM_STRDUP(host ? host : "");
        // A pending lookup is no failure, so the "try again" code must not remain as the last
        // error.
        g_SocketModule.lastError = 0;
        m_Connecting = CONNECT_RESOLVE;
        return NETERR_EINPROGRESS;
    }
    int32_t r = BeginTcp(addr);
    MEM_FREE(addr);
    return r;
}

int32_t zdSocket::BeginTcp(SNetAddr* addr)
{
    // Swaps the port's two bytes for the address: 8080 is 0x1F90 and becomes 0x901F. The caller
    // keeps ownership of addr and frees it.
    addr->port = static_cast<uint16_t>((m_ConnectPort & 0xFF) << 8 | ((m_ConnectPort >> 8) & 0xFF));
    zdSocket_AddressText(addr, m_PeerText);
    m_Socket = NetSocket_Open(false);
    int32_t r;
    if (m_Socket == NET_INVALID)
        r = NetSocket_LastError();
    else
    {
        NetSocket_SetNoDelay(m_Socket);
        r = NetSocket_ConnectStart(m_Socket, addr);
    }
    // A connect that succeeds at once is also reported as in progress, so completion always passes
    // through the check in AdvanceConnect.
    if (r != 0 && r != NETERR_EINPROGRESS)
        return FailConnect(r);
    g_SocketModule.lastError = 0;
    m_Connecting = CONNECT_TCP;
    return NETERR_EINPROGRESS;
}

int32_t zdSocket::FailConnect(int32_t error)
{
    g_SocketModule.lastError = error;
    m_Connecting = CONNECT_NONE;
    MEM_FREE(m_pConnectHost);
    m_pConnectHost = nullptr;
    if (m_Socket != NET_INVALID)
    {
        NetSocket_Close(m_Socket);
        m_Socket = NET_INVALID;
    }
    // Sends queued during the attempt are dropped with it.
    m_Out.Free();
    return error;
}

// Unlike FailConnect it gives -1 and does not set lastError; Shutdown closes the socket.
int32_t zdSocket::FailHandshake()
{
    m_Connecting = CONNECT_NONE;
    Shutdown();
    return -1;
}

// Runs through as many phases as can finish without waiting: lookup, TCP connect, then greeting
// and confirmation if a handshake was asked for. Each pass takes a fresh time for the deadline
// tests.
int32_t zdSocket::AdvanceConnect()
{
    while (m_Connecting != CONNECT_NONE)
    {
        int64_t now = NetSocket_NowMicroseconds();
        if (m_Connecting == CONNECT_RESOLVE)
        {
            SNetAddr* addr = zdSocket_ResolveAddress(m_pConnectHost, 0);
            if (addr == nullptr)
            {
                int32_t error = g_SocketModule.lastError;
                // Past the deadline a lookup still running fails as well, with NETERR_TRY_AGAIN as
                // its error.
                if (error == NETERR_TRY_AGAIN && now < m_ConnectDeadline)
                    return NETERR_EINPROGRESS;
                return FailConnect(error);
            }
            MEM_FREE(m_pConnectHost);
            m_pConnectHost = nullptr;
            int32_t r = BeginTcp(addr);
            MEM_FREE(addr);
            if (r != NETERR_EINPROGRESS)
                return r;
            // The TCP connect gets the full limit again, however long the lookup took.
            m_ConnectDeadline = now + int64_t{g_Network.connectLimitMs} * 1000;
            continue;
        }
        if (m_Connecting == CONNECT_TCP)
        {
            int32_t r = NetSocket_ConnectCheck(m_Socket);
            if (r == NETERR_EINPROGRESS)
            {
                if (now < m_ConnectDeadline)
                    return NETERR_EINPROGRESS;
                r = NETERR_ETIMEDOUT;
            }
            if (r != 0)
                return FailConnect(r);
            g_SocketModule.lastError = 0;
            if (!m_ConnectHandshake)
            {
                // A plain connect is finished here and goes straight to the Flush after the loop.
                m_Connecting = CONNECT_NONE;
                break;
            }
            m_Connecting = CONNECT_GREETING;
            m_HandGot = 0;
            m_ConnectDeadline = now + int64_t{g_Network.handshakeLimitMs} * 1000;
            continue;
        }
        // Exactly the greeting, then exactly the confirmation: what follows
        // the confirmation is left for the polls.
        int32_t want = m_Connecting == CONNECT_GREETING ? NETWORK_GREETING_SIZE : NETWORK_CONFIRM_SIZE;
        // Asks only for the bytes still missing, so a message may arrive in pieces: m_HandGot
        // counts them across polls, and data behind it stays in the socket.
        int32_t n = NetSocket_Recv(m_Socket, m_Hand + m_HandGot, want - m_HandGot);
        if (n < 0 && (NetSocket_LastError() == NETERR_EWOULDBLOCK || NetSocket_LastError() == NETERR_EINTR))
            return now < m_ConnectDeadline ? NETERR_EINPROGRESS : FailHandshake();
        // A result of 0 means the other side closed the connection before the handshake was
        // complete.
        if (n <= 0)
            return FailHandshake();
        m_HandGot += n;
        if (m_HandGot < want)
            continue;
        // The confirmation is collected in the same array, so the count has to start over.
        m_HandGot = 0;
        if (m_Connecting == CONNECT_GREETING)
        {
            // The last byte must be NUL before strcmp runs, or the comparison could read past
            // m_Hand.
            if (m_Hand[NETWORK_GREETING_SIZE - 1] != 0 ||
                std::strcmp(reinterpret_cast<char*>(m_Hand), NETWORK_GREETING) != 0)
                return FailHandshake();
            // Sent directly rather than through Write, which would put it into m_Out, where it
            // would be held until the connect is done, while the server waits for it.
            uint8_t answer[NETWORK_ANSWER_SIZE];
            Network_PutWord(answer, NETWORK_ANSWER_1);
            Network_PutWord(answer + 4, NETWORK_ANSWER_2);
            Network_PutWord(answer + 8, NETWORK_ANSWER_SIZE);
            Network_PutWord(answer + 12, 0);
            // A fresh connection's send buffer takes 16 bytes whole.
            if (NetSocket_Send(m_Socket, answer, NETWORK_ANSWER_SIZE) != NETWORK_ANSWER_SIZE)
                return FailHandshake();
            m_Connecting = CONNECT_CONFIRM;
            continue;
        }
        if (Network_Word(m_Hand) != NETWORK_CONFIRM_1 || Network_Word(m_Hand + 4) != NETWORK_CONFIRM_2 ||
            Network_Word(m_Hand + 8) != NETWORK_CONFIRM_SIZE)
            return FailHandshake();
        // Must come before the Flush below, which holds everything back while a connect is under
        // way.
        m_Connecting = CONNECT_NONE;
    }
    // What the script sent meanwhile goes out now.
    if (!Flush())
        return FailHandshake();
    return 0;
}

// Alternates connect steps with server polls until the connect ends or connectWaitMs has passed.
// Running out of time gives 0 and does not cancel anything: the state stays as it is for later
// polls.
int32_t zdSocket::WaitConnect()
{
    // A script's event run by the server polls here may destroy this
    // socket: destruction waits until this wait is over.
    NetworkPollScope scope;
    int64_t until = NetSocket_NowMicroseconds() + int64_t{g_Network.connectWaitMs} * 1000;
    for (;;)
    {
        int32_t r = AdvanceConnect();
        if (r != NETERR_EINPROGRESS)
            return r;
        if (m_Doomed || NetSocket_NowMicroseconds() >= until)
            return 0;
        // A server in this same program accepts and greets in its polls.
        Network_PollServers();
        // A short pause keeps the loop from spinning; during the lookup there is no socket to wait
        // on.
        if (m_Socket != NET_INVALID)
            NetSocket_WaitOne(m_Socket, 100);
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));  // the name's lookup
    }
}

int32_t zdSocket::Connect(const char* host, int32_t port)
{
    int32_t r = StartConnect(host, port, false);
    // An immediate failure is returned as it is; only an attempt under way is worth waiting for.
    return r == NETERR_EINPROGRESS ? WaitConnect() : r;
}

int32_t zdSocket::ConnectHandshake(const char* host, int32_t port)
{
    int32_t r = StartConnect(host, port, true);
    return r == NETERR_EINPROGRESS ? WaitConnect() : r;
}

// Gives 0 when everything was sent, the lookup's error if the name has no address, -2 if there is
// no socket or the send fails, and -3 if fewer bytes went out. The lookup may hold the caller for
// up to resolveWaitMs.
int32_t zdSocket::SendTo(const char* host, int32_t port, const void* data, int32_t length)
{
    SNetAddr* addr = zdSocket_ResolveAddress(host, g_Network.resolveWaitMs);
    if (addr == nullptr)
        return g_SocketModule.lastError;
    addr->port = static_cast<uint16_t>((port & 0xFF) << 8 | ((port >> 8) & 0xFF));
    int32_t n = m_Socket == NET_INVALID ? -1 : NetSocket_SendTo(m_Socket, data, length, addr);
    MEM_FREE(addr);
    if (n < 0)
        return -2;
    return n < length ? -3 : 0;
}

int32_t zdSocket::SendBroadcast(int32_t port, const void* data, int32_t length)
{
    // Broadcasts use a UDP socket of their own, opened on first use and kept until Close, so they
    // work whatever the type or state of m_Socket.
    if (m_Broadcast == NET_INVALID)
    {
        m_Broadcast = NetSocket_Open(true);
        if (m_Broadcast == NET_INVALID)
            return -1;
        NetSocket_SetBroadcast(m_Broadcast);
    }
    SNetAddr to;
    to.family = NET_AF_INET;
    to.port = static_cast<uint16_t>((port & 0xFF) << 8 | ((port >> 8) & 0xFF));
    std::memcpy(to.ip, g_Network.broadcastAddress, 4);
    int32_t n = NetSocket_SendTo(m_Broadcast, data, length, &to);
    if (n < 0)
        return -2;
    return n < length ? -3 : 0;
}

// ---- teardown ----

int32_t zdSocket::Shutdown()
{
    // Cleared even without a socket, since that is how a connect still looking up its name is
    // stopped.
    m_Connecting = CONNECT_NONE;
    if (m_Socket == NET_INVALID)
        return -1;
    NetSocket_Shutdown(m_Socket);
    int32_t r = NetSocket_Close(m_Socket);
    m_Socket = NET_INVALID;
    m_Out.Free();
    return r;
}

// Closes both sockets. The result speaks for the broadcast socket alone: -1 when none was open,
// whatever happened to the main one.
int32_t zdSocket::Close()
{
    Shutdown();
    if (m_Broadcast == NET_INVALID)
        return -1;
    NetSocket_Shutdown(m_Broadcast);
    int32_t r = NetSocket_Close(m_Broadcast);
    m_Broadcast = NET_INVALID;
    return r;
}
