// Asynchronous requests that complete on the main thread: HTTP transfers run
// on worker threads (at most 8 at once), and the asynchronous dialogs share
// the same list and id counter. The asynchronous pass of each step collects
// finished workers and completes every finished request, firing the event
// its completion names with a map in async_load.
//
// The transfer itself is done by the platform layer's back end, installed
// with Http_SetTransport; core never sees the network library.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct HTTP_REQ_CONTEXT;

// Returns the event number to fire (60 or more), or less for none; a map
// left in *asyncLoad (0 or more) is destroyed after the event.
using HttpCompleteProc = int32_t (*)(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad);
using HttpCleanupProc = void (*)(HTTP_REQ_CONTEXT* request);

constexpr int32_t HTTP_STATE_MADE = 1;
constexpr int32_t HTTP_STATE_SENT = 5;
constexpr int32_t HTTP_STATE_COMPLETE = 7;
constexpr int32_t HTTP_STATE_WAIT_POST = 8;
constexpr int32_t HTTP_STATE_WAIT_GET = 9;

constexpr int32_t HTTP_MAX_WORKERS = 8;
// Workers past their stuck time stop counting toward HTTP_MAX_WORKERS, so a
// few slow servers cannot hold the queue; threads in all stay within this.
constexpr int32_t HTTP_MAX_THREADS = 32;
constexpr int32_t HTTP_BUFFER_SIZE = 131072;
// A stated Content-Length grows the buffer up to this, never further.
constexpr int32_t HTTP_MAX_BODY = 64 * 1024 * 1024;

struct HTTP_REQ_CONTEXT
{
    // Takes the next id and goes to the head of the request list.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, HttpCompleteProc complete, HttpCleanupProc cleanup,
                     void* user);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    bool active = true;
    std::atomic<int32_t> state{HTTP_STATE_MADE};
    HttpCompleteProc complete = nullptr;
    HttpCleanupProc cleanup = nullptr;
    void* user = nullptr;
    char* url = nullptr;  // memory-manager text, or null
    int32_t id = 0;
    int32_t status = 200;     // HTTP status; 0 when none was read
    uint8_t* data = nullptr;  // C heap; the POST body before, the response after
    int32_t capacity = 0;
    int32_t received = 0;

    // HTTP only.
    bool post = false;
    int32_t postLength = 0;
    bool failed = false;     // the transfer did not happen; completes with status -1
    std::string errorText;   // "call: message\n" of the first failure
};

// The id the next request will get; grows by one per request, never reused.
int32_t Http_NextId();
// Takes that id for a request made elsewhere (no transfer), so ids stay unique.
int32_t Http_TakeId();

// The platform's transfer: runs on a worker thread, touches only its
// request, fills status and body through Http_Receive*, and returns false
// (with errorText set) when the transfer failed.
using HttpTransportProc = bool (*)(HTTP_REQ_CONTEXT* request);
void Http_SetTransport(HttpTransportProc proc);
bool Http_HasTransport();
// True once shutdown asks running transfers to give up.
bool Http_Aborting();

// Bounds of one transfer for the transport: a connect (TLS included) that
// takes longer than connectMs fails, and so does a transfer that receives
// nothing for stallSeconds or is not done within totalMs.
struct SHttpLimits
{
    int32_t connectMs = 10000;
    int32_t stallSeconds = 10;
    int32_t totalMs = 60000;
    int32_t stuckMs = 3000;
};
SHttpLimits& Http_Limits();

// Body writing for the transport. A stated length larger than the buffer
// grows it (up to HTTP_MAX_BODY); bytes past capacity - 1 are dropped, so a
// zero byte always follows the data. False when bytes were dropped: the
// rest of the body is not wanted.
void Http_ReceiveBegin(HTTP_REQ_CONTEXT* request, int64_t statedLength);
bool Http_ReceiveBytes(HTTP_REQ_CONTEXT* request, const void* bytes, size_t length);
void Http_SetRequestError(HTTP_REQ_CONTEXT* request, const char* call, const char* message);

// True for a text naming an HTTP or HTTPS resource.
bool Http_IsUrl(const char* text);
// True when a finished request brought a body.
bool Http_DataArrived(const HTTP_REQ_CONTEXT* request);

// Queues a transfer; gives the request's id. The request always exists
// afterwards: one that cannot run completes as failed.
int32_t Http_Get(const char* url, HttpCompleteProc complete, HttpCleanupProc cleanup, void* user);
int32_t Http_Post(const char* url, const char* body, HttpCompleteProc complete, HttpCleanupProc cleanup,
                  void* user);

// Main thread, once per frame: collects finished workers and starts
// waiting requests in their place, and beside workers that are stuck.
void Http_ReapThreads();
// Finds a request on the list by id, null when it is gone.
HTTP_REQ_CONTEXT* Http_FindRequest(int32_t id);
// Unlinks a request and destroys it.
void Http_DeleteRequest(HTTP_REQ_CONTEXT* request);
// Number of requests on the list and of running workers, stuck ones
// included (tests, debugger).
int32_t Http_RequestCount();
int32_t Http_RunningWorkers();

// The map of the event being fired from the asynchronous pass, else -1.
int32_t Http_AsyncLoad();

// Ends the run's requests: running transfers are asked to stop and waited
// for, and every request is destroyed without its event. Ids go on growing.
void Http_Shutdown();

// The asynchronous pass: collects finished HTTP workers, then completes every
// finished request on the main thread; fire runs the event of a subtype of 60
// or more while async_load holds the request's map.
void HTTP_ProcessCompleted(void (*fire)(int32_t subtype));
