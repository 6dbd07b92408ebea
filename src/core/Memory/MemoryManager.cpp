#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Share.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "core/Console/Console.h"
#include "core/Process/Process_Exit.h"

namespace
{
// Totals kept per thread: a locked add on every allocation and free was a
// fifth of a text-building script's time. Only the owning thread writes its
// counters (a plain load and store); readers add up every thread's.
struct SThreadTotals
{
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> blocks{0};
    SThreadTotals* next = nullptr;
    bool exited = false;  // the thread is ending: its counts go to the shared totals
};
// The manager's own books: they live as long as the process.
struct SMemoryProcess
{
    std::mutex totalsLock;
    SThreadTotals* threads = nullptr;  // threads that counted and have not ended
    // Threads that ended, and counts of a thread after its end hook ran.
    std::atomic<int64_t> retiredBytes{0};
    std::atomic<int64_t> retiredBlocks{0};
    std::atomic<MemoryMessageBoxProc> messageBox{nullptr};
    // Where a thread counts once its end hook ran.
    SThreadTotals ended{0, 0, nullptr, true};
};
constinit SMemoryProcess g_MemoryProcess;
// Shared by every thread: a block freed on another thread than the one that
// watches it still ends the watch. A word is the block's address over 16
// (blocks are 16-byte aligned) in its low 44 bits and the slot's turn in
// the 20 above them; words change only by compare-and-swap, so the turn
// never goes back. A turn comes round again after a million watches of one
// slot.
constexpr int WATCH_TURN_SHIFT = 44;
constexpr uint64_t WATCH_ADDRESS = (uint64_t{1} << WATCH_TURN_SHIFT) - 1;
constexpr uint64_t WATCH_TURN_ONE = uint64_t{1} << WATCH_TURN_SHIFT;
constinit std::atomic<uint64_t> g_MemoryWatches[MEMORY_WATCH_SLOTS] = {};

inline uint64_t WatchAddress(const void* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 4;
}

inline void Unwatch(const void* p)
{
    std::atomic<uint64_t>& slot = g_MemoryWatches[Memory_WatchSlot(p)];
    uint64_t word = slot.load(std::memory_order_relaxed);
    // The turn stays; a watch another thread takes meanwhile is left as it is.
    while ((word & WATCH_ADDRESS) == WatchAddress(p) &&
           !slot.compare_exchange_weak(word, word & ~WATCH_ADDRESS, std::memory_order_relaxed))
    {
    }
}
thread_local SThreadTotals* t_Totals = nullptr;

// Folds the thread's counts into the shared totals when the thread ends.
struct SThreadEnd
{
    SThreadTotals* totals = nullptr;
    ~SThreadEnd()
    {
        std::lock_guard<std::mutex> lock(g_MemoryProcess.totalsLock);
        for (SThreadTotals** at = &g_MemoryProcess.threads; *at; at = &(*at)->next)
            if (*at == totals)
            {
                *at = totals->next;
                break;
            }
        g_MemoryProcess.retiredBytes.fetch_add(totals->bytes.load(std::memory_order_relaxed));
        g_MemoryProcess.retiredBlocks.fetch_add(totals->blocks.load(std::memory_order_relaxed));
        totals->~SThreadTotals();
        std::free(totals);
        t_Totals = &g_MemoryProcess.ended;  // later frees of this thread still count
    }
};

__attribute__((noinline)) SThreadTotals* RegisterThread()
{
    // Allocated with malloc: the manager cannot count its own bookkeeping.
    void* place = std::malloc(sizeof(SThreadTotals));
    if (place == nullptr)
        Memory_OutOfMemory();
    auto* totals = new (place) SThreadTotals;
    {
        std::lock_guard<std::mutex> lock(g_MemoryProcess.totalsLock);
        totals->next = g_MemoryProcess.threads;
        g_MemoryProcess.threads = totals;
    }
    thread_local SThreadEnd end;
    end.totals = totals;
    t_Totals = totals;
    return totals;
}

inline void Count(int64_t bytes, int64_t blocks)
{
    SThreadTotals* totals = t_Totals;
    if (__builtin_expect(totals == nullptr, 0))
        totals = RegisterThread();
    if (__builtin_expect(totals->exited, 0))
    {
        g_MemoryProcess.retiredBytes.fetch_add(bytes, std::memory_order_relaxed);
        g_MemoryProcess.retiredBlocks.fetch_add(blocks, std::memory_order_relaxed);
        return;
    }
    totals->bytes.store(totals->bytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    totals->blocks.store(totals->blocks.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
}

void Totals(int64_t* bytes, int64_t* blocks)
{
    std::lock_guard<std::mutex> lock(g_MemoryProcess.totalsLock);
    *bytes = g_MemoryProcess.retiredBytes.load();
    *blocks = g_MemoryProcess.retiredBlocks.load();
    for (const SThreadTotals* t = g_MemoryProcess.threads; t; t = t->next)
    {
        *bytes += t->bytes.load(std::memory_order_relaxed);
        *blocks += t->blocks.load(std::memory_order_relaxed);
    }
}

constexpr uint32_t SIZE_MASK = 0x7FFFFFFFu;

SMemoryHeader* HeaderOf(const void* p)
{
    return reinterpret_cast<SMemoryHeader*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(SMemoryHeader));
}

// Object creation and the manager's own allocations end in the same place.
struct OutOfMemoryInstaller
{
    OutOfMemoryInstaller() { std::set_new_handler([] { Memory_OutOfMemory(); }); }
};
__attribute__((init_priority(101))) OutOfMemoryInstaller g_OutOfMemoryInstaller;
}  // namespace

void Memory_SetMessageBoxHook(MemoryMessageBoxProc proc)
{
    g_MemoryProcess.messageBox.store(proc);
}

void Memory_OutOfMemory()
{
    static const char text[] = "Out of Memory!";
    // write() needs no allocation, which may be exactly what failed.
    ssize_t ignored = write(STDERR_FILENO, "Fatal Memory Error: Out of Memory!\n", 35);
    (void)ignored;
    if (MemoryMessageBoxProc box = g_MemoryProcess.messageBox.load())
        box(text, "Fatal Memory Error");
    Process_Exit(255, EProcessExit::Immediate);
}

namespace MemoryManager
{
// A C-runtime block has its allocator's own header in front of it, so the
// 16 bytes read here always exist; the sanitizer counts them as a redzone.
__attribute__((no_sanitize("address"))) bool IsManaged(const void* p)
{
    if (p == nullptr)
        return false;
    const SMemoryHeader* h = HeaderOf(p);
    return h->mark1 == MEMORY_MARK1 && h->mark2 == MEMORY_MARK2;
}

void* Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear)
{
    if (size == 0)
        return nullptr;
    if (size > SIZE_MASK)
        Memory_OutOfMemory();  // the header cannot describe it
    void* block = clear ? std::calloc(1, size + sizeof(SMemoryHeader)) : std::malloc(size + sizeof(SMemoryHeader));
    if (block == nullptr)
        Memory_OutOfMemory();
    auto* h = static_cast<SMemoryHeader*>(block);
    h->size = static_cast<uint32_t>(size);
    h->mark1 = MEMORY_MARK1;
    h->mark2 = MEMORY_MARK2;
    h->reserved = 0;  // the holders beyond the first (Memory_Share.h)
    Count(static_cast<int64_t>(size), 1);
    return h + 1;
}

void Free(void* p)
{
    if (p == nullptr)
        return;
    if (!IsManaged(p))
    {
        std::free(p);  // a block of the C runtime's own allocator
        return;
    }
    SMemoryHeader* h = HeaderOf(p);
    if (h->reserved != 0)
    {
        --h->reserved;  // the others keep it
        return;
    }
    if ((h->size & SIZE_MASK) >= MEMORY_WATCH_MIN_BYTES)
        Unwatch(p);
    Count(-static_cast<int64_t>(h->size & SIZE_MASK), -1);
    h->mark1 = 0;  // a second free of the same block is then a C-runtime free, caught by the sanitizer
    h->mark2 = 0;
    std::free(h);
}

size_t GetSize(const void* p)
{
    if (p == nullptr)
        return 0;
    return HeaderOf(p)->size & SIZE_MASK;
}

bool Share(const void* p)
{
    if (!IsManaged(p))
        return false;
    SMemoryHeader* h = HeaderOf(p);
    if (h->reserved == UINT32_MAX)
        return false;
    ++h->reserved;
    return true;
}

bool IsShared(const void* p)
{
    return IsManaged(p) && HeaderOf(p)->reserved != 0;
}

size_t Room(void* p)
{
    if (p == nullptr || HeaderOf(p)->reserved != 0)
        return 0;
    size_t size = HeaderOf(p)->size & SIZE_MASK;
    if (size >= MEMORY_WATCH_MIN_BYTES)
        Unwatch(p);
    return size;
}

void* ReAlloc(void* p, size_t size, const char* file, int line, bool clear)
{
    if (p == nullptr)
        return size == 0 ? nullptr : Alloc(size, file, line, clear);
    if (!IsManaged(p))
    {
        ssize_t ignored = write(STDERR_FILENO, "MemoryManager::ReAlloc of an unmanaged block\n", 45);
        (void)ignored;
        Process_Exit(134, EProcessExit::Abort);
    }
    size_t old = GetSize(p);
    if (HeaderOf(p)->reserved != 0)
    {
        // The caller writes into what it gets: a block of its own, its hold
        // on this one given up.
        if (size == 0)
            size = old;
        void* own = Alloc(size, file, line, clear);
        std::memcpy(own, p, size < old ? size : old);
        --HeaderOf(p)->reserved;
        return own;
    }
    if (old >= MEMORY_WATCH_MIN_BYTES)
        Unwatch(p);  // the caller writes into what it asked for
    if (size <= old)
        return p;
    if (size > SIZE_MASK)
        Memory_OutOfMemory();  // the header cannot describe it
    // Grown in place where the C runtime can (growing arrays and texts then
    // copy nothing); the header moves with the block, the new bytes are zero.
    void* block = std::realloc(HeaderOf(p), size + sizeof(SMemoryHeader));
    if (block == nullptr)
        Memory_OutOfMemory();
    auto* h = static_cast<SMemoryHeader*>(block);
    h->size = (h->size & ~SIZE_MASK) | static_cast<uint32_t>(size);
    Count(static_cast<int64_t>(size - old), 0);
    if (clear)
        std::memset(reinterpret_cast<char*>(h + 1) + old, 0, size - old);
    (void)file;
    (void)line;
    return h + 1;
}

void* SetLength(void** pp, size_t size, const char* file, int line)
{
    *pp = ReAlloc(*pp, size, file, line);
    return *pp;
}

int64_t BytesInUse()
{
    int64_t bytes, blocks;
    Totals(&bytes, &blocks);
    return bytes;
}
int64_t BlocksInUse()
{
    int64_t bytes, blocks;
    Totals(&bytes, &blocks);
    return blocks;
}

void ReportTotal()
{
    int64_t bytes = BytesInUse();
    DebugConsole->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(bytes),
                         static_cast<unsigned long>(static_cast<uint32_t>(bytes)));
}

void BeginRun() {}
void NewFrame() {}
}  // namespace MemoryManager

uint64_t Memory_Watch(const void* p)
{
    auto address = reinterpret_cast<uintptr_t>(p);
    if (address == 0 || (address & 15) != 0 || (WatchAddress(p) & ~WATCH_ADDRESS) != 0 ||
        !MemoryManager::IsManaged(p) || MemoryManager::GetSize(p) < MEMORY_WATCH_MIN_BYTES)
        return 0;
    std::atomic<uint64_t>& slot = g_MemoryWatches[Memory_WatchSlot(p)];
    uint64_t old = slot.load(std::memory_order_relaxed), word;
    do
        word = ((old & ~WATCH_ADDRESS) + WATCH_TURN_ONE) | WatchAddress(p);
    while (!slot.compare_exchange_weak(old, word, std::memory_order_relaxed));
    return word;
}

bool Memory_IsWatched(const void* p, uint64_t watch)
{
    return watch != 0 && g_MemoryWatches[Memory_WatchSlot(p)].load(std::memory_order_relaxed) == watch;
}

void* Code_Alloc(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void Code_Free(void* p)
{
    MemoryManager::Free(p);
}

namespace
{
struct alignas(16) SCharText
{
    SMemoryHeader header;
    char text[16];
};
constexpr std::array<SCharText, 128> CharTexts()
{
    std::array<SCharText, 128> texts{};
    for (int c = 0; c < 128; ++c)
    {
        texts[c].header = SMemoryHeader{2, MEMORY_MARK1, MEMORY_MARK2, 0};
        texts[c].text[0] = static_cast<char>(c);
    }
    return texts;
}
// Never given up by the table, so no free of a holder reaches the C
// runtime's; the holders are counted as for any shared block.
constinit std::array<SCharText, 128> g_CharTexts = CharTexts();
}  // namespace

char* Memory_HoldCharText(unsigned char c)
{
    char* text = g_CharTexts[c & 0x7F].text;
    return MemoryManager::Share(text) ? text : MEM_STRDUP(text);
}

char* Memory_HoldText(char* text)
{
    if (text == nullptr || MemoryManager::Share(text))
        return text;
    return MEM_STRDUP(text);
}

char* MemoryManager_StrDup(const char* s, const char* file, int line)
{
    if (s == nullptr)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* d = static_cast<char*>(MemoryManager::Alloc(n, file, line, false));
    std::memcpy(d, s, n);
    return d;
}

void* Memory_MapAligned(size_t bytes, size_t align)
{
    // Map align more and give back what lies outside the aligned span.
    void* mapped = mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + align - 1) & ~static_cast<uintptr_t>(align - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = start + align - aligned)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: refused where large pages are off
    return p;
}

void Memory_Prefault(void* p, size_t from, size_t to)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + from + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + to) & ~(page - 1);
    if (p != nullptr && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

void Memory_Unmap(void* p, size_t bytes)
{
    if (p)
        munmap(p, bytes);
}
