// The HTTP transport's host side: the libcurl module is opened by the first
// transfer, so a game that makes no request never loads libcurl. A missing
// or broken module fails each request with the reason.
#include "platform/http/Http_Curl.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <mutex>
#include <string>

#include "core/Http/Http.h"
#include "platform/http/Http_Module.h"
#include "platform/module/PlatformModule.h"

namespace
{
struct SHttpBackend
{
    std::once_flag opened;
    const SHttpModule* module = nullptr;
    std::string error;  // why there is no module
};
SHttpBackend g_HttpBackend;

const SHttpModuleHost g_Host = {Http_ReceiveBegin, Http_ReceiveBytes, Http_Aborting};

void OpenModule()
{
    std::string error;
    auto entry = reinterpret_cast<HttpModuleEntry>(PlatformModule_Open(HTTP_MODULE_FILE, HTTP_MODULE_ENTRY, error));
    if (entry)
    {
        g_HttpBackend.module = entry(HTTP_MODULE_VERSION, &g_Host);
        if (!g_HttpBackend.module)
            error = HTTP_MODULE_FILE " does not belong to this program or could not start libcurl";
    }
    if (!g_HttpBackend.module)
        g_HttpBackend.error = "HTTP is unavailable: " + error;
}

bool Transfer(HTTP_REQ_CONTEXT* r)
{
    std::call_once(g_HttpBackend.opened, OpenModule);
    if (!g_HttpBackend.module)
    {
        Http_SetRequestError(r, "InternetOpen", g_HttpBackend.error.c_str());
        return false;
    }
    SHttpTransfer t;
    t.request = r;
    t.url = r->url ? r->url : "";
    t.post = r->post;
    t.body = r->data;
    t.bodyLength = r->postLength;
    const SHttpLimits& limits = Http_Limits();
    t.connectMs = limits.connectMs;
    t.stallSeconds = limits.stallSeconds;
    t.totalMs = limits.totalMs;

    r->received = 0;
    bool ok = g_HttpBackend.module->transfer(t);
    if (!ok)
        Http_SetRequestError(r, t.failedCall, t.error);
    // A body shorter than its stated length is no answer; one with no
    // stated length is cut to the buffer and still counts.
    if (ok && t.statedLength > r->received)
    {
        ok = false;
        Http_SetRequestError(r, "InternetReadFile", "the body was cut short");
    }
    r->status = t.status;
    return ok;
}
}  // namespace

void HttpCurl_Install()
{
    Http_SetTransport(Transfer);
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
