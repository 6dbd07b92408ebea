// tessary-curl.so: HTTP transfers on libcurl, opened by the programs on the
// first request so that a game that makes none never maps libcurl and its
// TLS stack.
#include <curl/curl.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/http/Http_Module.h"

namespace
{
const SHttpModuleHost* g_Host = nullptr;

size_t OnBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* t = static_cast<SHttpTransfer*>(user);
    if (g_Host->receiveBytes(t->request, bytes, size * count))
        return size * count;
    // A body with no stated length ends where the buffer does.
    t->full = true;
    return 0;
}

// A stated length may grow the buffer (capped by the request list).
size_t OnHeader(char* line, size_t size, size_t count, void* user)
{
    size_t n = size * count;
    static const char key[] = "content-length:";
    if (n > sizeof key - 1 && strncasecmp(line, key, sizeof key - 1) == 0)
    {
        long long stated = std::strtoll(std::string(line + sizeof key - 1, n - (sizeof key - 1)).c_str(), nullptr, 10);
        if (stated > 0)
            g_Host->receiveBegin(static_cast<HTTP_REQ_CONTEXT*>(user), stated);
    }
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return g_Host->aborting() ? 1 : 0;
}

void Fail(SHttpTransfer& t, const char* call, const char* message)
{
    t.failedCall = call;
    std::snprintf(t.error, sizeof t.error, "%s", message);
}

bool Transfer(SHttpTransfer& t)
{
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        Fail(t, "InternetOpen", "cannot start a transfer");
        return false;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, t.url ? t.url : "");
    // The scheme decides TLS, never the port; certificates are checked.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tessary HTTP");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A server that accepts and never answers, or stops sending, would hold
    // a worker for good: such transfers fail after the limits.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.connectMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.stallSeconds));
    // A server that drips a few bytes a second passes the speed limit; this
    // bounds the whole request.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(t.totalMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, t.request);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    if (t.post)
    {
        headers = curl_slist_append(headers, "Accept: */*");
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The body is copied out, since the response is read into the same buffer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.bodyLength));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, static_cast<const char*>(t.body));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode rc = curl_easy_perform(curl);
    bool ok = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t.full);
    if (!ok)
        Fail(t, "HttpSendRequest", *errorBuffer ? errorBuffer : curl_easy_strerror(rc));
    curl_off_t stated = -1;
    if (ok && curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated) != CURLE_OK)
        stated = -1;
    t.statedLength = stated;
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        code = 0;
    t.status = static_cast<int32_t>(code);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

const SHttpModule g_Module = {HTTP_MODULE_VERSION, Transfer};
}  // namespace

extern "C" __attribute__((visibility("default"))) const SHttpModule* HttpCurl_OpenModule(int32_t version,
                                                                                         const SHttpModuleHost* host)
{
    if (version != HTTP_MODULE_VERSION || !host)
        return nullptr;
    g_Host = host;
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started ? &g_Module : nullptr;
}
