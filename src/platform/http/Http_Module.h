// The function tables between the HTTP back end's host side (in the
// programs) and its libcurl module (tessary-curl.so). Both are built from
// the same tree; the version guards against a stale module.
#pragma once
#include <cstddef>
#include <cstdint>

struct HTTP_REQ_CONTEXT;

constexpr int32_t HTTP_MODULE_VERSION = 2;
#define HTTP_MODULE_FILE "tessary-curl.so"
#define HTTP_MODULE_ENTRY "HttpCurl_OpenModule"

// What the module may call; all of it is safe from a worker thread. The
// module is a shared object loaded at run time that links to nothing of the
// program, so it reaches the request and the process only through these.
struct SHttpModuleHost
{
    void (*receiveBegin)(HTTP_REQ_CONTEXT* request, int64_t statedLength);  // the request is the program's
    // False when the buffer is full: the transfer can stop there (the buffer is the program's).
    bool (*receiveBytes)(HTTP_REQ_CONTEXT* request, const void* bytes, size_t length);
    bool (*aborting)();  // the process's end is the program's to know
};

// One transfer: the request as the module needs it, and what came back.
struct SHttpTransfer
{
    HTTP_REQ_CONTEXT* request = nullptr;  // handed back to the host's calls only
    const char* url = "";
    bool post = false;
    const void* body = nullptr;
    int32_t bodyLength = 0;
    int32_t connectMs = 0;
    int32_t stallSeconds = 0;
    int32_t totalMs = 0;

    bool full = false;           // the body filled the buffer; the rest was not read

    int32_t status = 0;          // 0 when no status line was read
    int64_t statedLength = -1;   // the Content-Length, -1 when none
    const char* failedCall = "";  // with error, when the transfer failed
    char error[256] = {};
};

struct SHttpModule
{
    int32_t version;
    // Runs on a worker thread; false (with failedCall and error) on failure.
    bool (*transfer)(SHttpTransfer& transfer);
};

// The module's one exported symbol: null when the versions differ or the
// library cannot start.
using HttpModuleEntry = const SHttpModule* (*)(int32_t version, const SHttpModuleHost* host);
