// The HTTP transfer back end: installs itself as the request list's
// transport; the transfers themselves run in the libcurl module
// (tessary-curl.so), opened by the first one. Call once on the main thread
// before the first request.
#pragma once

void HttpCurl_Install();
// True when a network interface other than the loopback is up and has an
// address: the nearest this platform has to "connected to the internet".
bool HttpCurl_NetworkConnected();
