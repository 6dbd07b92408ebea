/*
 * Keeps posts in a list and sends them one at a time through an installed back end, mirroring the
 * list to a cache file after changes so that unsent posts outlast the run. Zudo_PostQueue_Tick
 * drives a small state machine: it sends the head, waits for Zudo_PostQueue_Report, then removes
 * the entry or moves it to the back and rests. Functions ending in "Locked" expect the caller to
 * hold the queue's lock, which is not recursive.
 */
#include "builtins/Zudo_PostQueue.h"

#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Stream/ByteOrder.h"

namespace
{
constexpr const char* kCacheName = "playerachievementcache.dat";

struct SPostEntry
{
    int32_t kind;
    std::string text;
    // Raw 32 bits; the kind decides whether they are read as an integer or a float.
    uint32_t value;
};

enum EPostState
{
    POST_IDLE = 0,
    POST_SENT = 1,
    POST_SUCCEEDED = 2,
    POST_FAILED = 3,
    POST_WAITING = 4,
};

// The service that sends the posts, installed once and kept for the process.
struct SPostHost
{
    const SZudoPostBackend* backend = nullptr;
};
SPostHost g_PostHost;

// The run's posts, read from the cache when the group registers. The lock
// also guards the backend.
struct SPostQueue
{
    std::mutex lock;
    std::list<SPostEntry> entries;  // head = oldest
    bool hasCurrent = false;        // the head is being sent
    int32_t state = POST_IDLE;
    int32_t wait = 0;
    void Reset()
    {
        std::lock_guard<std::mutex> hold(lock);
        entries.clear();
        hasCurrent = false;
        state = POST_IDLE;
        wait = 0;
    }
};
TLayerState<SPostQueue> g_Posts(EStateLayer::Builtins, "zudo posts");

// Rewrites the whole file from the list. A record is kind, text, a zero byte and value, so the
// text "ab" takes 4 + 2 + 1 + 4 = 11 bytes.
void WriteCacheLocked()
{
    std::vector<uint8_t> out;
    for (const SPostEntry& e : g_Posts.entries)
    {
        ByteOrder_PutU32(out, static_cast<uint32_t>(e.kind));
        out.insert(out.end(), e.text.begin(), e.text.end());
        out.push_back(0);
        ByteOrder_PutU32(out, e.value);
    }
    LoadSave_WriteSaveFile(kCacheName, out.data(), out.size());
}

bool AddLocked(int32_t kind, const char* text, uint32_t value)
{
    if (static_cast<int32_t>(g_Posts.entries.size()) > ZUDO_POST_QUEUE_LIMIT)
        return false;
    g_Posts.entries.push_back(SPostEntry{kind, text ? text : "", value});
    return true;
}

// Passes the same bits both ways: 0x3F800000 arrives as 1065353216 and as 1.0. The lock is held
// during the call, so a back end must not report from inside `send`.
void SendHead()
{
    const SPostEntry& e = g_Posts.entries.front();
    float f;
    std::memcpy(&f, &e.value, 4);
    if (g_PostHost.backend && g_PostHost.backend->send)
        g_PostHost.backend->send(e.kind, e.text.c_str(), static_cast<int32_t>(e.value), f);
}
}  // namespace

void Zudo_PostQueue_SetBackend(const SZudoPostBackend* backend)
{
    std::lock_guard<std::mutex> hold(g_Posts.lock);
    g_PostHost.backend = backend;
}

bool Zudo_ServicesAvailable()
{
    return g_PostHost.backend != nullptr;
}

// Counts only while a post is out; a repeated report, or one arriving after a clear, is ignored.
void Zudo_PostQueue_Report(bool success)
{
    std::lock_guard<std::mutex> hold(g_Posts.lock);
    if (g_Posts.state == POST_SENT)
        g_Posts.state = success ? POST_SUCCEEDED : POST_FAILED;
}

void Zudo_PostQueue_Add(int32_t kind, const char* text, uint32_t value)
{
    std::lock_guard<std::mutex> hold(g_Posts.lock);
    if (AddLocked(kind, text, value))
        WriteCacheLocked();
}

int32_t Zudo_PostQueue_Count()
{
    return static_cast<int32_t>(g_Posts.entries.size());
}

bool Zudo_PostQueue_Entry(int32_t position, int32_t* kind, const char** text, uint32_t* value)
{
    for (const SPostEntry& e : g_Posts.entries)
        if (position-- == 0)
        {
            *kind = e.kind;
            *text = e.text.c_str();
            *value = e.value;
            return true;
        }
    return false;
}

void Zudo_PostQueue_Clear()
{
    g_Posts.Reset();
}

int32_t Zudo_PostQueue_State()
{
    return g_Posts.state;
}

// One entry at a time: a failure goes behind every other entry and the
// queue rests for 600 steps; an unknown kind is dropped.
void Zudo_PostQueue_Tick()
{
    // With no back end or no entries the state and the wait both stand still.
    std::lock_guard<std::mutex> hold(g_Posts.lock);
    if (!g_PostHost.backend || g_Posts.entries.empty())
        return;
    switch (g_Posts.state)
    {
    case POST_IDLE:
    {
        int32_t kind = g_Posts.entries.front().kind;
        if (kind >= 1 && kind <= 5)
        {
            // New posts join at the tail, so the head remains the entry that was sent until its
            // report is handled.
            g_Posts.hasCurrent = true;
            g_Posts.state = POST_SENT;
            SendHead();
        }
        else
        {
            g_Posts.entries.pop_front();
            WriteCacheLocked();
            g_Posts.wait = ZUDO_POST_RETRY_STEPS;
            g_Posts.state = POST_WAITING;
        }
        break;
    }
    case POST_SUCCEEDED:
        if (g_Posts.hasCurrent)
            g_Posts.entries.pop_front();
        g_Posts.hasCurrent = false;
        WriteCacheLocked();
        g_Posts.state = POST_IDLE;
        break;
    case POST_FAILED:
        g_Posts.wait = ZUDO_POST_RETRY_STEPS;
        g_Posts.state = POST_WAITING;
        // Relinks the head at the end without copying it; a lone entry stays where it is and is
        // tried again.
        if (g_Posts.hasCurrent)
            g_Posts.entries.splice(g_Posts.entries.end(), g_Posts.entries, g_Posts.entries.begin());
        g_Posts.hasCurrent = false;
        WriteCacheLocked();
        break;
    case POST_WAITING:
        // A wait of 600 takes 600 ticks to reach 0, one more to become idle, and the next tick
        // sends.
        if (g_Posts.wait < 1)
            g_Posts.state = POST_IDLE;
        else
            --g_Posts.wait;
        break;
    default:  // sent: waiting for the report
        break;
    }
}

void Zudo_WriteAchievementCache()
{
    std::lock_guard<std::mutex> hold(g_Posts.lock);
    WriteCacheLocked();
}

void Zudo_ReadAchievementCacheBytes(const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> hold(g_Posts.lock);
    if (!g_Posts.entries.empty() || data == nullptr)
        return;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    // Each pass needs a full kind, a zero within the remaining bytes and four bytes after it, so
    // no read goes past `end`.
    while (end - p >= 4)
    {
        int32_t kind = static_cast<int32_t>(ByteOrder_GetU32(p));
        const uint8_t* text = p + 4;
        const void* zero = std::memchr(text, 0, static_cast<size_t>(end - text));
        if (!zero)
            break;
        const uint8_t* after = static_cast<const uint8_t*>(zero) + 1;
        if (end - after < 4)
            break;
        if (!AddLocked(kind, reinterpret_cast<const char*>(text), ByteOrder_GetU32(after)))
            break;
        p = after + 4;
    }
    // Writing back drops an incomplete tail from the file as well.
    WriteCacheLocked();
}

void Zudo_ReadAchievementCache()
{
    int32_t size = 0;
    auto* data = static_cast<uint8_t*>(LoadSave_ReadSaveFile(kCacheName, &size));
    if (!data)
        return;
    // The entries hold their own copies of the text, so the buffer can be freed afterwards.
    Zudo_ReadAchievementCacheBytes(data, size > 0 ? static_cast<size_t>(size) : 0);
    MEM_FREE(data);
}
