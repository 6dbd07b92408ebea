// The one bound on what a single script request may make the engine
// allocate. Every size a script passes (grids, buffers, surfaces, images,
// repeated texts, arrays) is checked here before anything is allocated, so
// a huge request gets the built-in's own error instead of growing the process.
#pragma once

constexpr double MEMORY_REQUEST_LIMIT = 1024.0 * 1024.0 * 1024.0;  // 1 GB

// True when `items` items of `itemBytes` bytes each stay within the bound.
// Sizes come from scripts as reals: negative, NaN or endless ones never fit.
bool Memory_RequestFits(double items, double itemBytes);
