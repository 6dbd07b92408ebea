// The tracked allocator every engine heap block comes from. Each block
// carries a 16-byte header in front of its data so frees and grows can be
// checked and totals kept.
#pragma once
#include <cstddef>
#include <cstdint>

struct SMemoryHeader
{
    uint32_t size;      // requested size; readers mask off the top bit
    uint32_t mark1;     // 0xDEADC0DE
    uint32_t mark2;     // 0xBAADB00B
    uint32_t reserved;  // 0
};
static_assert(sizeof(SMemoryHeader) == 16, "the header keeps malloc's 16-byte alignment");

constexpr uint32_t MEMORY_MARK1 = 0xDEADC0DEu;
constexpr uint32_t MEMORY_MARK2 = 0xBAADB00Bu;

namespace MemoryManager
{
void* Alloc(size_t size, const char* file, int line, bool clear);
void Free(void* p);
// The bytes past the old size are zero unless clear is off.
void* ReAlloc(void* p, size_t size, const char* file, int line, bool clear = true);
void* SetLength(void** pp, size_t size, const char* file, int line);
size_t GetSize(const void* p);
// The block's size, for a caller about to write into it in place: the
// block's watch (below) ends, since what was measured of it may change.
size_t Room(void* p);
bool IsManaged(const void* p);
void ReportTotal();
void BeginRun();
void NewFrame();

// Live totals, for tests and the debug overlay.
int64_t BytesInUse();
int64_t BlocksInUse();

template <typename T>
T* SetLengthT(T*& p, size_t size, const char* file, int line)
{
    p = static_cast<T*>(ReAlloc(p, size, file, line));
    return p;
}
}  // namespace MemoryManager

#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_ALLOC_NOCLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MEM_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define MEM_REALLOC_NOCLEAR(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__, false)
#define MEM_FREE(p) MemoryManager::Free(p)

// Watches of managed blocks whose measures someone keeps (the text index):
// a block's watch ends when it is freed, grown, or handed out by Room for
// writing in place, so a kept measure holds while its watch does. Watches
// share a few slots, and a later one may take an earlier one's slot: the
// watch word names the block and the slot's turn, so an ended watch never
// comes back.
constexpr uint32_t MEMORY_WATCH_SLOTS = 8;
// Only blocks of this size or more are watched: freeing a smaller one
// checks no watch.
constexpr size_t MEMORY_WATCH_MIN_BYTES = 256;
inline uint32_t Memory_WatchSlot(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 4) & (MEMORY_WATCH_SLOTS - 1);
}
// The new watch's word; 0 when the block cannot be watched (not a managed
// block, or smaller than MEMORY_WATCH_MIN_BYTES).
uint64_t Memory_Watch(const void* p);
bool Memory_IsWatched(const void* p, uint64_t watch);

// The entries the native compiled game code allocates through.
void* Code_Alloc(size_t size);
void Code_Free(void* p);

// Memory straight from the system and apart from the heap: bytes long,
// aligned to align (a power of two, a multiple of the page size), zeroed. The
// system may back it with large pages. Null when it has none to give.
void* Memory_MapAligned(size_t bytes, size_t align);
void Memory_Unmap(void* p, size_t bytes);
// The whole pages of bytes [from, to) of block p made present in one call,
// for a caller about to write them all: a page taken on its first write
// costs a fault each. Only a hint: nothing happens where the system cannot.
void Memory_Prefault(void* p, size_t from, size_t to);

// Shows "Out of Memory!" and ends the process with status 255. Never returns.
[[noreturn]] void Memory_OutOfMemory();

// The dialog layer installs a top-most message box here once it exists.
using MemoryMessageBoxProc = void (*)(const char* text, const char* caption);
void Memory_SetMessageBoxHook(MemoryMessageBoxProc proc);

// Duplicates a text into a managed block (null stays null).
char* MemoryManager_StrDup(const char* s, const char* file, int line);
#define MEM_STRDUP(s) MemoryManager_StrDup((s), __FILE__, __LINE__)
