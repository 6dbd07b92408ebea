// The bounds on what scripts may make the engine allocate. Every size a
// script passes (grids, buffers, surfaces, images, repeated texts, arrays) is
// checked here before anything is allocated, so a huge request, or one more
// request once the engine's heap is full, gets the built-in's own error
// instead of growing the process.
#pragma once

constexpr double MEMORY_REQUEST_LIMIT = 1024.0 * 1024.0 * 1024.0;  // 1 GB a request
// Everything on the engine's heap together (buffers, grids and the pixels of
// surfaces and images included) after the request: as much as a 32-bit
// process could ever hold.
constexpr double MEMORY_TOTAL_LIMIT = 2.0 * 1024.0 * 1024.0 * 1024.0;  // 2 GB

// True when `items` items of `itemBytes` bytes each stay within both bounds.
// Sizes come from scripts as reals: negative, NaN or endless ones never fit.
bool Memory_RequestFits(double items, double itemBytes);
// True when `bytes` more on the heap stay within the total (growth the
// engine makes for a script, such as a growing buffer).
bool Memory_TotalFits(double bytes);
