// Sockets for the engine's network layer: IPv4 TCP and UDP over POSIX
// sockets, with the error codes the engine's reports name. Handles are plain
// ints (-1: none). Every call sets the calling thread's last error.
#pragma once
#include <cstdint>

using NetHandle = int32_t;
constexpr NetHandle NET_INVALID = -1;

// A 16-byte IPv4 socket address: family, port and address in network byte
// order, eight zero bytes.
struct SNetAddr
{
    uint16_t family = 0;
    uint16_t port = 0;  // network byte order
    uint8_t ip[4] = {0, 0, 0, 0};
    uint8_t zero[8] = {};
};
static_assert(sizeof(SNetAddr) == 16);

constexpr uint16_t NET_AF_INET = 2;

// The error codes the engine reports; NETERR_OTHER prints nothing.
enum eNetError : int32_t
{
    NETERR_NONE = 0,
    NETERR_EINTR = 10004,
    NETERR_EBADF = 10009,
    NETERR_EACCES = 10013,
    NETERR_EFAULT = 10014,
    NETERR_EINVAL = 10022,
    NETERR_EMFILE = 10024,
    NETERR_EWOULDBLOCK = 10035,
    NETERR_EINPROGRESS = 10036,
    NETERR_EALREADY = 10037,
    NETERR_ENOTSOCK = 10038,
    NETERR_EDESTADDRREQ = 10039,
    NETERR_EMSGSIZE = 10040,
    NETERR_EPROTOTYPE = 10041,
    NETERR_ENOPROTOOPT = 10042,
    NETERR_EPROTONOSUPPORT = 10043,
    NETERR_EOPNOTSUPP = 10045,
    NETERR_ETIMEDOUT = 10060,
    NETERR_ECONNREFUSED = 10061,
    NETERR_HOST_NOT_FOUND = 11001,  // a name that does not resolve (positive, unlike the resolver's own codes)
    NETERR_TRY_AGAIN = 11002,       // the name's lookup did not answer in time
    NETERR_SERVICE_NOT_FOUND = 10108,
    NETERR_OTHER = 1,
};

// The calling thread's last error (an eNetError).
int32_t NetSocket_LastError();
void NetSocket_SetLastError(int32_t code);
// The eNetError for an errno value.
int32_t NetSocket_MapErrno(int errnoValue);

// Sockets are made close-on-exec; udp false gives a TCP stream socket.
NetHandle NetSocket_Open(bool udp);
int32_t NetSocket_SetNoDelay(NetHandle h);
int32_t NetSocket_SetLingerOff(NetHandle h);
int32_t NetSocket_SetNonBlocking(NetHandle h, bool on);
int32_t NetSocket_SetReceiveTimeout(NetHandle h, int32_t milliseconds);
int32_t NetSocket_SetSendTimeout(NetHandle h, int32_t milliseconds);
int32_t NetSocket_SetBroadcast(NetHandle h);
int32_t NetSocket_SetReuseAddress(NetHandle h);
int32_t NetSocket_Bind(NetHandle h, const SNetAddr* addr);
int32_t NetSocket_Listen(NetHandle h, int32_t backlog);
// The accepted handle is non-blocking; the peer's address goes to *peer.
NetHandle NetSocket_Accept(NetHandle h, SNetAddr* peer);
// Starts a connect without waiting (the socket becomes non-blocking): 0
// when connected at once, NETERR_EINPROGRESS while it goes on, or an
// eNetError.
int32_t NetSocket_ConnectStart(NetHandle h, const SNetAddr* addr);
// How a started connect stands, without waiting: 0, NETERR_EINPROGRESS or
// the eNetError it failed with.
int32_t NetSocket_ConnectCheck(NetHandle h);
// Sends never block and never raise SIGPIPE: the count taken, or -1
// (NETERR_EWOULDBLOCK when the socket takes nothing now).
int32_t NetSocket_Send(NetHandle h, const void* data, int32_t length);
int32_t NetSocket_SendTo(NetHandle h, const void* data, int32_t length, const SNetAddr* to);
int32_t NetSocket_Recv(NetHandle h, void* buffer, int32_t size);
int32_t NetSocket_RecvFrom(NetHandle h, void* buffer, int32_t size, SNetAddr* from);
// Bytes waiting (-1 when the query failed).
int32_t NetSocket_Available(NetHandle h);
int32_t NetSocket_Shutdown(NetHandle h);
int32_t NetSocket_Close(NetHandle h);
int32_t NetSocket_PeerName(NetHandle h, SNetAddr* peer);
int32_t NetSocket_LocalName(NetHandle h, SNetAddr* local);
// Waits at most the given microseconds for any handle to become readable
// (0 polls); ready[i] is set to 1 for each readable handle. The count of
// readable handles, 0 on time-out, -1 on failure.
int32_t NetSocket_WaitReadable(const NetHandle* handles, int32_t count, uint8_t* ready, int64_t microseconds);
// Waits for one handle, as above: 1 readable, 0 not, -1 failure.
int32_t NetSocket_WaitOne(NetHandle h, int64_t microseconds);

// Dotted text with the classic parser's forms (a, a.b, a.b.c, a.b.c.d, octal
// and hex parts); false for anything else and for 255.255.255.255.
bool NetSocket_ParseDotted(const char* text, uint8_t ip[4]);
// Looks the name up, IPv4 only, on a thread of its own, waiting at most the
// given microseconds: 0, NETERR_HOST_NOT_FOUND, or NETERR_EINPROGRESS while
// the lookup goes on (a later call finds its answer, kept a while).
int32_t NetSocket_LookupIPv4(const char* host, uint8_t ip[4], int64_t waitMicroseconds);
// Microseconds of a steady clock, for the bounded waits.
int64_t NetSocket_NowMicroseconds();
