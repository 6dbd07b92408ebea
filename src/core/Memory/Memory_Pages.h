// Pages of managed blocks, for callers that know how a block will be used.
#pragma once
#include <cstddef>

// The whole pages of bytes [from, to) of block p made present in one call,
// for a caller about to write them all: a page taken on its first write
// costs a fault each. Only a hint: nothing happens where the system cannot.
void Memory_Prefault(void* p, size_t from, size_t to);
