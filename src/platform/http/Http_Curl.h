// The HTTP transfer back end on libcurl: installs itself as the request
// list's transport. Call once on the main thread before the first request.
#pragma once

void HttpCurl_Install();
