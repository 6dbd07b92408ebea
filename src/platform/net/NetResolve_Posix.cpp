// Name lookups off the caller's thread: getaddrinfo may wait on a slow name
// service for many seconds, and the engine's callers run inside the frame.
// Each name is looked up on a thread of its own; the answer is kept a
// while, so a caller that stopped waiting finds it on a later call.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/net/NetSocket.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Lookups running at once; past it a name waits for a place.
constexpr int32_t kMaxRunning = 16;
// Answers kept at most; the oldest finished one makes room.
constexpr size_t kMaxKept = 256;
constexpr auto kKeepFound = std::chrono::seconds(30);
constexpr auto kKeepFailed = std::chrono::seconds(5);

struct SLookup
{
    bool done = false;
    int32_t result = NETERR_EINPROGRESS;
    uint8_t ip[4] = {};
    Clock::time_point finished;
};

struct SNetResolver
{
    std::mutex mutex;
    std::condition_variable finished;
    std::map<std::string, SLookup> names;
    int32_t running = 0;
};

// Never destroyed: a lookup thread may still finish while the process exits.
SNetResolver& Resolver()
{
    static SNetResolver* resolver = new SNetResolver;
    return *resolver;
}

int32_t LookUpNow(const std::string& host, uint8_t ip[4])
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
    {
        if (list)
            freeaddrinfo(list);
        return NETERR_HOST_NOT_FOUND;
    }
    const sockaddr_in* s = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    std::memcpy(ip, &s->sin_addr, 4);
    freeaddrinfo(list);
    return 0;
}

void Run(std::string host)
{
    uint8_t ip[4] = {};
    int32_t result = LookUpNow(host, ip);
    SNetResolver& r = Resolver();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.running;
    auto it = r.names.find(host);
    if (it != r.names.end())
    {
        it->second.done = true;
        it->second.result = result;
        std::memcpy(it->second.ip, ip, 4);
        it->second.finished = Clock::now();
    }
    r.finished.notify_all();
}

// Drops answers past their time, then the oldest answers past the bound.
void Prune(SNetResolver& r, Clock::time_point now)
{
    for (auto it = r.names.begin(); it != r.names.end();)
    {
        const SLookup& l = it->second;
        bool stale = l.done && now - l.finished > (l.result == 0 ? kKeepFound : kKeepFailed);
        it = stale ? r.names.erase(it) : std::next(it);
    }
    while (r.names.size() > kMaxKept)
    {
        auto oldest = r.names.end();
        for (auto it = r.names.begin(); it != r.names.end(); ++it)
            if (it->second.done && (oldest == r.names.end() || it->second.finished < oldest->second.finished))
                oldest = it;
        if (oldest == r.names.end())
            break;
        r.names.erase(oldest);
    }
}
}  // namespace

int32_t NetSocket_LookupIPv4(const char* host, uint8_t ip[4], int64_t waitMicroseconds)
{
    if (host == nullptr || *host == 0)
    {
        NetSocket_SetLastError(NETERR_HOST_NOT_FOUND);
        return NETERR_HOST_NOT_FOUND;
    }
    SNetResolver& r = Resolver();
    std::unique_lock<std::mutex> lock(r.mutex);
    Clock::time_point now = Clock::now();
    Prune(r, now);
    std::string name = host;
    auto it = r.names.find(name);
    if (it == r.names.end() && r.running < kMaxRunning)
    {
        it = r.names.emplace(name, SLookup{}).first;
        ++r.running;
        try
        {
            std::thread(Run, name).detach();
        }
        catch (const std::system_error&)
        {
            --r.running;
            it->second.done = true;
            it->second.result = NETERR_HOST_NOT_FOUND;
            it->second.finished = now;
        }
    }
    auto until = now + std::chrono::microseconds(waitMicroseconds > 0 ? waitMicroseconds : 0);
    r.finished.wait_until(lock, until, [&] {
        auto found = r.names.find(name);
        return found != r.names.end() && found->second.done;
    });
    it = r.names.find(name);
    int32_t result = NETERR_EINPROGRESS;
    if (it != r.names.end() && it->second.done)
    {
        result = it->second.result;
        if (result == 0)
            std::memcpy(ip, it->second.ip, 4);
    }
    NetSocket_SetLastError(result);
    return result;
}
