// The HTTP transfer back end on libcurl: installs itself as the request
// list's transport. Call once on the main thread before the first request.
#pragma once

void HttpCurl_Install();
// True when a network interface other than the loopback is up and has an
// address: the nearest this platform has to "connected to the internet".
bool HttpCurl_NetworkConnected();
