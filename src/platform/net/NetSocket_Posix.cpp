// The engine's sockets on POSIX: non-blocking where the engine polls,
// MSG_NOSIGNAL on every send, ppoll for waits finer than a millisecond.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/net/NetSocket.h"

namespace
{
// The outcome of the last socket call. It is kept per thread, as errno is, so one thread's call
// cannot overwrite the code another is about to read.
struct SNetPlatformState
{
    int32_t lastError = 0;
};
thread_local SNetPlatformState t_Net;

// Reads errno, so it must run before any other call that could change it. The -1 lets callers
// write return Fail().
int32_t Fail()
{
    t_Net.lastError = NetSocket_MapErrno(errno);
    return -1;
}
// Takes the raw result of a system call: a negative one goes to Fail while errno is still fresh,
// and anything else passes through. Unlike errno, the stored code is cleared by success.
int32_t Done(int32_t r)
{
    if (r < 0)
        return Fail();
    t_Net.lastError = 0;
    return r;
}

// Port and address bytes are copied without swapping, so SNetAddr must already hold both in
// network order. The family in the source is not consulted.
void ToSockaddr(const SNetAddr* a, sockaddr_in* s)
{
    std::memset(s, 0, sizeof(*s));
    s->sin_family = AF_INET;
    s->sin_port = a->port;
    std::memcpy(&s->sin_addr, a->ip, 4);
}
void FromSockaddr(const sockaddr_in* s, SNetAddr* a)
{
    *a = SNetAddr{};
    a->family = NET_AF_INET;
    a->port = s->sin_port;
    std::memcpy(a->ip, &s->sin_addr, 4);
}

// A negative wait becomes zero, a poll that returns at once, because ppoll refuses negative times.
// For example, 1500000 gives 1 s and 500000000 ns.
timespec ToTimespec(int64_t microseconds)
{
    if (microseconds < 0)
        microseconds = 0;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(microseconds / 1000000);
    ts.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
    return ts;
}

int32_t SetInt(NetHandle h, int level, int name, int value)
{
    return Done(setsockopt(h, level, name, &value, sizeof(value)));
}
// Splits the milliseconds, so 2500 becomes 2 s and 500000 us. For these socket options a zero time
// means no limit, so zero and negative input both switch the timeout off.
int32_t SetTimeout(NetHandle h, int name, int32_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    timeval tv;
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return Done(setsockopt(h, SOL_SOCKET, name, &tv, sizeof(tv)));
}
}  // namespace

int32_t NetSocket_LastError()
{
    return t_Net.lastError;
}

void NetSocket_SetLastError(int32_t code)
{
    t_Net.lastError = code;
}

// An errno without a case becomes NETERR_OTHER, so its exact value is lost to the caller.
int32_t NetSocket_MapErrno(int e)
{
    switch (e)
    {
    case 0: return NETERR_NONE;
    case EINTR: return NETERR_EINTR;
    case EBADF: return NETERR_EBADF;
    case EACCES: case EPERM: return NETERR_EACCES;
    case EFAULT: return NETERR_EFAULT;
    case EINVAL: return NETERR_EINVAL;
    // The process's own descriptor limit and the system-wide one are reported alike.
    case EMFILE: case ENFILE: return NETERR_EMFILE;
    // EWOULDBLOCK has the same value on Linux, so a second label for it would not compile.
    case EAGAIN: return NETERR_EWOULDBLOCK;
    case EINPROGRESS: return NETERR_EINPROGRESS;
    case EALREADY: return NETERR_EALREADY;
    case ENOTSOCK: return NETERR_ENOTSOCK;
    case EDESTADDRREQ: return NETERR_EDESTADDRREQ;
    case EMSGSIZE: return NETERR_EMSGSIZE;
    case EPROTOTYPE: return NETERR_EPROTOTYPE;
    case ENOPROTOOPT: return NETERR_ENOPROTOOPT;
    case EPROTONOSUPPORT: return NETERR_EPROTONOSUPPORT;
    case EOPNOTSUPP: return NETERR_EOPNOTSUPP;
    case ETIMEDOUT: return NETERR_ETIMEDOUT;
    case ECONNREFUSED: return NETERR_ECONNREFUSED;
    default: return NETERR_OTHER;
    }
}

// The close-on-exec flag keeps the descriptor out of programs the process starts. The socket
// blocks until NetSocket_SetNonBlocking or NetSocket_ConnectStart changes it.
NetHandle NetSocket_Open(bool udp)
{
    int fd = udp ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                 : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return Done(fd);
}

int32_t NetSocket_SetNoDelay(NetHandle h)
{
    return SetInt(h, IPPROTO_TCP, TCP_NODELAY, 1);
}

int32_t NetSocket_SetLingerOff(NetHandle h)
{
    // Zeroed means lingering is off: close returns at once and the system still tries to deliver
    // queued data in the background.
    linger l{};
    return Done(setsockopt(h, SOL_SOCKET, SO_LINGER, &l, sizeof(l)));
}

int32_t NetSocket_SetNonBlocking(NetHandle h, bool on)
{
    // The current flags are read first so that changing O_NONBLOCK leaves the others as they were.
    int flags = fcntl(h, F_GETFL, 0);
    if (flags < 0)
        return Fail();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return Done(fcntl(h, F_SETFL, flags));
}

int32_t NetSocket_SetReceiveTimeout(NetHandle h, int32_t milliseconds)
{
    return SetTimeout(h, SO_RCVTIMEO, milliseconds);
}

int32_t NetSocket_SetSendTimeout(NetHandle h, int32_t milliseconds)
{
    return SetTimeout(h, SO_SNDTIMEO, milliseconds);
}

// Without this option, sending to a broadcast address fails with EACCES.
int32_t NetSocket_SetBroadcast(NetHandle h)
{
    return SetInt(h, SOL_SOCKET, SO_BROADCAST, 1);
}

// Has to be set before NetSocket_Bind to help it take a port that old connections still hold in
// TIME_WAIT.
int32_t NetSocket_SetReuseAddress(NetHandle h)
{
    return SetInt(h, SOL_SOCKET, SO_REUSEADDR, 1);
}

int32_t NetSocket_Bind(NetHandle h, const SNetAddr* addr)
{
    sockaddr_in s;
    ToSockaddr(addr, &s);
    return Done(bind(h, reinterpret_cast<sockaddr*>(&s), sizeof(s)));
}

int32_t NetSocket_Listen(NetHandle h, int32_t backlog)
{
    return Done(listen(h, backlog));
}

// The peer may be null. On a non-blocking listener with nobody waiting, this returns -1 and the
// last error is NETERR_EWOULDBLOCK.
NetHandle NetSocket_Accept(NetHandle h, SNetAddr* peer)
{
    sockaddr_in s{};
    socklen_t len = sizeof(s);
    // Accepted sockets do not inherit non-blocking mode here.
    int fd = accept4(h, reinterpret_cast<sockaddr*>(&s), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return Fail();
    if (peer)
        FromSockaddr(&s, peer);
    t_Net.lastError = 0;
    return fd;
}

// Returns the error code itself, not -1. Zero means connected at once; NETERR_EINPROGRESS means
// the caller should go on with NetSocket_ConnectCheck. The socket stays non-blocking afterwards.
int32_t NetSocket_ConnectStart(NetHandle h, const SNetAddr* addr)
{
    int flags = fcntl(h, F_GETFL, 0);
    if (flags < 0 || fcntl(h, F_SETFL, flags | O_NONBLOCK) < 0)
    {
        Fail();
        return t_Net.lastError;
    }
    sockaddr_in s;
    ToSockaddr(addr, &s);
    int32_t result = 0;
    if (connect(h, reinterpret_cast<sockaddr*>(&s), sizeof(s)) < 0)
        result = errno == EINPROGRESS ? NETERR_EINPROGRESS : NetSocket_MapErrno(errno);
    t_Net.lastError = result;
    return result;
}

// Asks without waiting and returns a code like NetSocket_ConnectStart: NETERR_EINPROGRESS until
// the attempt ends, then NETERR_NONE or the reason it failed.
int32_t NetSocket_ConnectCheck(NetHandle h)
{
    pollfd p{h, POLLOUT, 0};
    int n = poll(&p, 1, 0);
    int32_t result = NETERR_EINPROGRESS;
    // A signal says nothing about the connection, so the caller is told to ask again.
    if (n < 0)
        result = errno == EINTR ? NETERR_EINPROGRESS : NetSocket_MapErrno(errno);
    else if (n > 0)
    {
        int err = 0;
        socklen_t len = sizeof(err);
        // A socket turns writable when connecting fails as well as when it succeeds; SO_ERROR
        // tells the two apart. Reading it also clears it, so act on the first answer.
        if (getsockopt(h, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
            err = errno;
        result = NetSocket_MapErrno(err);
    }
    t_Net.lastError = result;
    return result;
}

// May accept fewer bytes than given, and the caller must send the rest. A full send buffer gives
// -1 with NETERR_EWOULDBLOCK, even on a blocking socket.
int32_t NetSocket_Send(NetHandle h, const void* data, int32_t length)
{
    if (length <= 0)
        return Done(0);
    return Done(static_cast<int32_t>(send(h, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT)));
}

int32_t NetSocket_SendTo(NetHandle h, const void* data, int32_t length, const SNetAddr* to)
{
    sockaddr_in s;
    ToSockaddr(to, &s);
    // A zero length is still sent, unlike in NetSocket_Send, because an empty datagram is a valid
    // message.
    if (length < 0)
        length = 0;
    return Done(static_cast<int32_t>(sendto(h, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&s), sizeof(s))));
}

// With a positive size, 0 on a stream means that the peer has closed its side. An empty buffer
// also gives 0, without touching the socket.
int32_t NetSocket_Recv(NetHandle h, void* buffer, int32_t size)
{
    if (size <= 0)
        return Done(0);
    return Done(static_cast<int32_t>(recv(h, buffer, static_cast<size_t>(size), MSG_DONTWAIT)));
}

// A datagram longer than the buffer is cut to fit and its remainder is lost. Here 0 can be an
// empty datagram. The sender's address is optional.
int32_t NetSocket_RecvFrom(NetHandle h, void* buffer, int32_t size, SNetAddr* from)
{
    sockaddr_in s{};
    socklen_t len = sizeof(s);
    int32_t n = static_cast<int32_t>(recvfrom(h, buffer, static_cast<size_t>(size < 0 ? 0 : size), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&s), &len));
    if (n < 0)
        return Fail();
    if (from)
        FromSockaddr(&s, from);
    t_Net.lastError = 0;
    return n;
}

int32_t NetSocket_Available(NetHandle h)
{
    int count = 0;
    if (ioctl(h, FIONREAD, &count) < 0)
        return Fail();
    t_Net.lastError = 0;
    return count;
}

// Ends both directions but keeps the descriptor, which still needs NetSocket_Close.
int32_t NetSocket_Shutdown(NetHandle h)
{
    return Done(shutdown(h, SHUT_RDWR));
}

int32_t NetSocket_Close(NetHandle h)
{
    return Done(close(h));
}

int32_t NetSocket_PeerName(NetHandle h, SNetAddr* peer)
{
    sockaddr_in s{};
    socklen_t len = sizeof(s);
    if (getpeername(h, reinterpret_cast<sockaddr*>(&s), &len) < 0)
        return Fail();
    FromSockaddr(&s, peer);
    return Done(0);
}

// After binding to port 0 this tells which port the system chose.
int32_t NetSocket_LocalName(NetHandle h, SNetAddr* local)
{
    sockaddr_in s{};
    socklen_t len = sizeof(s);
    if (getsockname(h, reinterpret_cast<sockaddr*>(&s), &len) < 0)
        return Fail();
    FromSockaddr(&s, local);
    return Done(0);
}

// Returns ppoll's count, 0 when the time runs out, or -1, including when a signal interrupts the
// wait. The ready array needs room for count entries, and all of them are written, as zeros after
// a timeout or failure.
int32_t NetSocket_WaitReadable(const NetHandle* handles, int32_t count, uint8_t* ready, int64_t microseconds)
{
    constexpr int32_t kOnStack = 64;
    pollfd small[kOnStack];
    // Up to 64 sockets need no heap allocation; a larger set is freed before returning.
    pollfd* fds = count <= kOnStack ? small : new pollfd[static_cast<size_t>(count)];
    for (int32_t i = 0; i < count; ++i)
    {
        fds[i].fd = handles[i];
        fds[i].events = POLLIN;
        fds[i].revents = 0;
    }
    timespec ts = ToTimespec(microseconds);
    int n = ppoll(fds, static_cast<nfds_t>(count), &ts, nullptr);
    // Taken before delete[] below, which could disturb errno.
    int32_t result = n < 0 ? Fail() : Done(n);
    // Errors and hang-ups count as readable, since a receive then returns at once and reports
    // them.
    for (int32_t i = 0; i < count; ++i)
        ready[i] = (n > 0 && (fds[i].revents & (POLLIN | POLLERR | POLLHUP))) ? 1 : 0;
    if (fds != small)
        delete[] fds;
    return result;
}

int32_t NetSocket_WaitOne(NetHandle h, int64_t microseconds)
{
    uint8_t ready = 0;
    int32_t n = NetSocket_WaitReadable(&h, 1, &ready, microseconds);
    return n < 0 ? -1 : ready;
}

bool NetSocket_ParseDotted(const char* text, uint8_t ip[4])
{
    if (text == nullptr)
        return false;
    in_addr_t a = inet_addr(text);
    if (a == INADDR_NONE)
        return false;
    std::memcpy(ip, &a, 4);
    return true;
}

// Good for measuring intervals, not for dates: the clock has an arbitrary start and does not jump
// when the system time is set. For example, 3 s and 4567 ns give 3000004.
int64_t NetSocket_NowMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}
