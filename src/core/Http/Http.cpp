/*
 * Runs HTTP requests on worker threads and delivers their results on the main thread. Queue makes
 * a request, which links itself into the list, and starts a worker or leaves it waiting when the
 * limits are reached. The worker runs the installed transport, which can fill the request through
 * Http_ReceiveBegin and Http_ReceiveBytes, and then raises its done flag. HTTP_ProcessCompleted
 * must be called regularly: it joins finished workers, starts waiting requests, runs completions
 * and frees the requests. Http_Shutdown joins every worker before it frees what they use.
 */
#include "core/Http/Http.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "core/Console/Console.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"

namespace
{
// Held by unique_ptr because the thread keeps a raw pointer to it: entries may change places in
// the table while the worker itself stays put.
struct SHttpWorker
{
    std::thread thread;
    HTTP_REQ_CONTEXT* request = nullptr;
    std::atomic<bool> done{false};
    // Not atomic: the worker writes it before raising done, and the main thread reads it only
    // after the join.
    bool ok = false;
    std::chrono::steady_clock::time_point started;
};

// The request list (newest first), the worker table and the id counter are
// changed by the main thread only; workers touch their own request.
struct SHttpState
{
    HTTP_REQ_CONTEXT* head = nullptr;
    std::unique_ptr<SHttpWorker> workers[HTTP_MAX_THREADS];
    int32_t workerCount = 0;
    int32_t nextId = 0;
    // Raised only while Http_Shutdown runs; a transport can poll it through Http_Aborting to stop
    // early.
    std::atomic<bool> aborting{false};
    // The map of the event being fired, and -1 outside one.
    int32_t asyncLoad = -1;
    // A new run starts with no request and its ids from 0.
    void Reset()
    {
        // Must come first, since requests and workers of the old run have to be gone before the
        // ids start again.
        Http_Shutdown();
        nextId = 0;
        asyncLoad = -1;
    }
};
TLayerState<SHttpState> g_Http(EStateLayer::Core, "http");

// The transport is installed at start-up and serves every run.
struct SHttpHost
{
    HttpTransportProc transport = nullptr;  // the transfers are platform's (the libcurl module), above core
    SHttpLimits limits;
};
constinit SHttpHost g_HttpHost;

void WorkerMain(SHttpWorker* worker)
{
    HTTP_REQ_CONTEXT* r = worker->request;
    r->state.store(HTTP_STATE_SENT);
    bool ok = false;
    if (g_HttpHost.transport)
        ok = g_HttpHost.transport(r);
    else
        Http_SetRequestError(r, "Http", "no transport");
    worker->ok = ok;
    // Raised last, because from here on the main thread may join the thread and take over the
    // request.
    worker->done.store(true);
}

// Workers that still count toward HTTP_MAX_WORKERS: not done, and not
// running longer than the stuck time.
int32_t CountingWorkers()
{
    auto now = std::chrono::steady_clock::now();
    auto stuck = std::chrono::milliseconds(g_HttpHost.limits.stuckMs);
    int32_t n = 0;
    for (int32_t i = 0; i < g_Http.workerCount; ++i)
        if (!g_Http.workers[i]->done.load() && now - g_Http.workers[i]->started < stuck)
            ++n;
    return n;
}

// False when the table is full.
bool StartThread(HTTP_REQ_CONTEXT* request)
{
    // Two separate limits: a worker holds its table place until it is joined, but stops counting
    // as running once it is done or stuck. A stuck worker therefore lets another start, yet still
    // uses up a place.
    if (g_Http.workerCount >= HTTP_MAX_THREADS || CountingWorkers() >= HTTP_MAX_WORKERS)
        return false;
    auto worker = std::make_unique<SHttpWorker>();
    worker->request = request;
    worker->started = std::chrono::steady_clock::now();
    // Set before the thread exists, since the worker stores the next state itself and a later
    // store here could overwrite it.
    request->state.store(HTTP_STATE_MADE);
    try
    {
        worker->thread = std::thread(WorkerMain, worker.get());
    }
    catch (const std::exception& e)
    {
        DebugConsole->Output("Create Http Thread: %s\n", e.what());
        Http_SetRequestError(request, "Create Http Thread", e.what());
        // Without a thread the request is finished as failed, so its completion still runs. The
        // result is true because the request has been dealt with and must not be queued again.
        request->failed = true;
        request->state.store(HTTP_STATE_COMPLETE);
        return true;
    }
    g_Http.workers[g_Http.workerCount++] = std::move(worker);
    return true;
}

// The oldest waiting request is the last one on the list; false when none
// waits or it cannot start yet.
bool StartQueued()
{
    HTTP_REQ_CONTEXT* oldest = nullptr;
    for (HTTP_REQ_CONTEXT* r = g_Http.head; r; r = r->next)
    {
        int32_t s = r->state.load();
        // No early exit: new requests go to the head, so the last match is the oldest.
        if (r->active && (s == HTTP_STATE_WAIT_POST || s == HTTP_STATE_WAIT_GET))
            oldest = r;
    }
    return oldest && StartThread(oldest);
}

int32_t Queue(const char* url, const char* body, bool post, HttpCompleteProc complete, HttpCleanupProc cleanup,
              void* user)
{
    // The constructor takes the id and links the request, so Http_FindRequest can find it even
    // while it waits.
    auto* r = new HTTP_REQ_CONTEXT(url, HTTP_BUFFER_SIZE, complete, cleanup, user);
    r->post = post;
    if (post && body)
    {
        size_t n = std::strlen(body);
        // A longer body is cut to the buffer size.
        if (n > static_cast<size_t>(HTTP_BUFFER_SIZE))
            n = HTTP_BUFFER_SIZE;
        std::memcpy(r->data, body, n);
        r->postLength = static_cast<int32_t>(n);
    }
    // Finished as failed at once, but the completion runs only at the next HTTP_ProcessCompleted,
    // never inside this call.
    if (!g_HttpHost.transport)
    {
        Http_SetRequestError(r, "InternetOpen", "no transport");
        r->failed = true;
        r->state.store(HTTP_STATE_COMPLETE);
        return r->id;
    }
    // No worker has the request when StartThread refuses it, so the state can be set here without
    // a race.
    if (!StartThread(r))
        r->state.store(post ? HTTP_STATE_WAIT_POST : HTTP_STATE_WAIT_GET);
    return r->id;
}
}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* u, int32_t cap, HttpCompleteProc c, HttpCleanupProc cl, void* us)
    : complete(c), cleanup(cl), user(us)
{
    url = u ? MEM_STRDUP(u) : nullptr;
    id = g_Http.nextId++;
    capacity = cap > 0 ? cap : 0;
    if (capacity > 0)
    {
        // Taken from malloc because Http_ReceiveBegin may realloc it and the destructor uses
        // std::free; the three must stay matched.
        data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (!data)
            Memory_OutOfMemory();
        std::memset(data, 0xFF, static_cast<size_t>(capacity));
    }
    next = g_Http.head;
    g_Http.head = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    std::free(data);
    MEM_FREE(url);
}

int32_t Http_NextId()
{
    return g_Http.nextId;
}

// Uses up an id from the counter that requests share, so no later request of this run gets it.
int32_t Http_TakeId()
{
    return g_Http.nextId++;
}

bool Http_HasTransport()
{
    return g_HttpHost.transport != nullptr;
}

void Http_SetTransport(HttpTransportProc proc)
{
    g_HttpHost.transport = proc;
}

bool Http_Aborting()
{
    return g_Http.aborting.load();
}

SHttpLimits& Http_Limits()
{
    return g_HttpHost.limits;
}

void Http_ReceiveBegin(HTTP_REQ_CONTEXT* r, int64_t statedLength)
{
    // A length below the capacity already fits with its closing zero. With capacity 100, a stated
    // 99 changes nothing and 100 asks for 101; an unknown length of 0 or less keeps the buffer.
    if (statedLength < r->capacity || statedLength <= 0)
        return;
    int64_t want = statedLength + 1;
    if (want > HTTP_MAX_BODY)
        want = HTTP_MAX_BODY;
    if (want <= r->capacity)
        return;
    auto* bigger = static_cast<uint8_t*>(std::realloc(r->data, static_cast<size_t>(want)));
    if (!bigger)
        return;  // keeps the smaller buffer; the body is cut
    r->data = bigger;
    r->capacity = static_cast<int32_t>(want);
}

bool Http_ReceiveBytes(HTTP_REQ_CONTEXT* r, const void* bytes, size_t length)
{
    if (r->capacity <= 0)
        return length == 0;
    // One byte is held back for the closing zero. With capacity 10 and 6 received, room is 3: of 5
    // more bytes 3 are copied, and false reports the cut.
    size_t room = static_cast<size_t>(r->capacity - 1 - r->received);
    size_t n = length < room ? length : room;
    if (n > 0)
    {
        std::memcpy(r->data + r->received, bytes, n);
        r->received += static_cast<int32_t>(n);
    }
    // Ends the text after every piece; this zero is not counted in received.
    r->data[r->received] = 0;
    return n == length;
}

void Http_SetRequestError(HTTP_REQ_CONTEXT* r, const char* call, const char* message)
{
    // The first error stays, as it is nearest to the cause.
    if (!r->errorText.empty())
        return;
    r->errorText = std::string(call ? call : "") + ": " + (message ? message : "") + "\n";
}

bool Http_IsUrl(const char* text)
{
    // The match is case-sensitive, and no other scheme counts.
    return text && (std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0);
}

bool Http_DataArrived(const HTTP_REQ_CONTEXT* request)
{
    return !request->failed && request->data && request->received > 0;
}

int32_t Http_Get(const char* url, HttpCompleteProc complete, HttpCleanupProc cleanup, void* user)
{
    return Queue(url, nullptr, false, complete, cleanup, user);
}

int32_t Http_Post(const char* url, const char* body, HttpCompleteProc complete, HttpCleanupProc cleanup,
                  void* user)
{
    return Queue(url, body, true, complete, cleanup, user);
}

void Http_ReapThreads()
{
    // The index advances only past running workers; a reaped place is filled again and must be
    // looked at once more.
    for (int32_t i = 0; i < g_Http.workerCount;)
    {
        SHttpWorker* w = g_Http.workers[i].get();
        if (!w->done.load())
        {
            ++i;
            continue;
        }
        // Returns quickly, as done is the worker's last act, and makes its plain writes to the
        // request visible to this thread.
        w->thread.join();
        HTTP_REQ_CONTEXT* r = w->request;
        if (!r->errorText.empty())
            DebugConsole->Output("HttpError:%s\n", r->errorText.c_str());
        // A failed transfer still completes, so the script learns of it.
        if (!w->ok)
        {
            r->failed = true;
            // Drops a partly received body, so Http_DataArrived is false for a failed transfer.
            r->received = 0;
        }
        r->state.store(HTTP_STATE_COMPLETE);
        // The last worker fills the gap; order in the table has no meaning.
        g_Http.workers[i] = std::move(g_Http.workers[g_Http.workerCount - 1]);
        --g_Http.workerCount;
        // Oldest first into the freed place.
        StartQueued();
        // The moved entry is looked at in this same pass.
    }
    // Waiting requests also start beside workers that have become stuck.
    while (StartQueued())
    {
    }
}

HTTP_REQ_CONTEXT* Http_FindRequest(int32_t id)
{
    for (HTTP_REQ_CONTEXT* r = g_Http.head; r; r = r->next)
        if (r->id == id)
            return r;
    return nullptr;
}

// Unlinks and frees without calling the cleanup callback. No worker may still hold the request,
// since nothing here waits for one.
void Http_DeleteRequest(HTTP_REQ_CONTEXT* request)
{
    // Walks the links themselves, so removing the head needs no special case.
    for (HTTP_REQ_CONTEXT** p = &g_Http.head; *p; p = &(*p)->next)
        if (*p == request)
        {
            *p = request->next;
            break;
        }
    delete request;
}

int32_t Http_RequestCount()
{
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* r = g_Http.head; r; r = r->next)
        ++n;
    return n;
}

int32_t Http_RunningWorkers()
{
    return g_Http.workerCount;
}

int32_t Http_AsyncLoad()
{
    return g_Http.asyncLoad;
}

void HTTP_ProcessCompleted(void (*fire)(int32_t subtype))
{
    Http_ReapThreads();
    bool again = true;
    // Each round handles one request and then starts again from the head, because the callbacks
    // may have changed the list.
    while (again)
    {
        again = false;
        for (HTTP_REQ_CONTEXT* r = g_Http.head; r; r = r->next)
        {
            if (!r->active || r->state.load() != HTTP_STATE_COMPLETE)
                continue;
            // Unlinked first: the completion may queue new requests.
            for (HTTP_REQ_CONTEXT** p = &g_Http.head; *p; p = &(*p)->next)
                if (*p == r)
                {
                    *p = r->next;
                    break;
                }
            int32_t map = -1;
            // The completion may hand over a map through its last argument and gives the event to
            // fire; results below 60 fire nothing.
            int32_t event = r->complete ? r->complete(r, r->user, &map) : -1;
            if (event >= 60 && fire)
            {
                // Saved and put back so that an event fired inside another one leaves the outer
                // map in place.
                int32_t saved = g_Http.asyncLoad;
                g_Http.asyncLoad = map;
                fire(event);
                g_Http.asyncLoad = saved;
            }
            // Destroyed after the event, so the script can use the map only while the event runs.
            if (map >= 0)
                DS_MapTable.Destroy(map);
            if (r->cleanup)
                r->cleanup(r);
            delete r;
            again = true;
            break;
        }
    }
}

void Http_Shutdown()
{
    // Raised before the joins, which block until each transfer returns; a transport that watches
    // the flag can end sooner.
    g_Http.aborting.store(true);
    for (int32_t i = 0; i < g_Http.workerCount; ++i)
    {
        if (g_Http.workers[i]->thread.joinable())
            g_Http.workers[i]->thread.join();
        g_Http.workers[i].reset();
    }
    g_Http.workerCount = 0;
    while (g_Http.head)
    {
        // Taken off the list before its cleanup runs, so the callback sees a list without it.
        // Completions are not called here.
        HTTP_REQ_CONTEXT* r = g_Http.head;
        g_Http.head = r->next;
        if (r->cleanup)
            r->cleanup(r);
        delete r;
    }
    // Lowered again so that transfers of the next run are not told to stop.
    g_Http.aborting.store(false);
}
