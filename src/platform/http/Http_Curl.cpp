#include "platform/http/Http_Curl.h"

#include <curl/curl.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>

#include <cstdlib>
#include <string>

#include "core/Http/Http.h"

namespace
{
size_t OnBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* r = static_cast<HTTP_REQ_CONTEXT*>(user);
    Http_ReceiveBytes(r, bytes, size * count);
    // Everything is taken, also what no longer fits, so the transfer ends normally.
    return size * count;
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
            Http_ReceiveBegin(static_cast<HTTP_REQ_CONTEXT*>(user), stated);
    }
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return Http_Aborting() ? 1 : 0;
}

void Fail(HTTP_REQ_CONTEXT* r, const char* call, CURLcode code, const char* detail)
{
    Http_SetRequestError(r, call, (detail && *detail) ? detail : curl_easy_strerror(code));
}

bool Transfer(HTTP_REQ_CONTEXT* r)
{
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        Http_SetRequestError(r, "InternetOpen", "cannot start a transfer");
        return false;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, r->url ? r->url : "");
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
    const SHttpLimits& limits = Http_Limits();
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, r);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, r);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    if (r->post)
    {
        headers = curl_slist_append(headers, "Accept: */*");
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The body is copied out, since the response is read into the same buffer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(r->postLength));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(r->data));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    r->received = 0;
    r->cut = false;
    CURLcode rc = curl_easy_perform(curl);
    bool ok = rc == CURLE_OK;
    if (!ok)
        Fail(r, "HttpSendRequest", rc, errorBuffer);
    // A body that did not arrive whole is no answer.
    curl_off_t stated = -1;
    if (ok && curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated) != CURLE_OK)
        stated = -1;
    if (ok && (r->cut || stated > r->received))
    {
        ok = false;
        Http_SetRequestError(r, "InternetReadFile", "the body was cut short");
    }
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        code = 0;
    r->status = static_cast<int32_t>(code);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}
}  // namespace

void HttpCurl_Install()
{
    static bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Http_SetTransport(started ? Transfer : nullptr);
}

bool HttpCurl_NetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}
