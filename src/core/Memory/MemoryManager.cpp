#include "core/Memory/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "core/Console/Console.h"
#include "core/Process/Process_Exit.h"

namespace
{
std::atomic<int64_t> g_BytesInUse{0};
std::atomic<int64_t> g_BlocksInUse{0};
std::atomic<MemoryMessageBoxProc> g_MessageBox{nullptr};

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
    g_MessageBox.store(proc);
}

void Memory_OutOfMemory()
{
    static const char text[] = "Out of Memory!";
    // write() needs no allocation, which may be exactly what failed.
    ssize_t ignored = write(STDERR_FILENO, "Fatal Memory Error: Out of Memory!\n", 35);
    (void)ignored;
    if (MemoryMessageBoxProc box = g_MessageBox.load())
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
    h->reserved = 0;
    g_BytesInUse.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    g_BlocksInUse.fetch_add(1, std::memory_order_relaxed);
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
    g_BytesInUse.fetch_sub(h->size & SIZE_MASK, std::memory_order_relaxed);
    g_BlocksInUse.fetch_sub(1, std::memory_order_relaxed);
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

void* ReAlloc(void* p, size_t size, const char* file, int line)
{
    if (p == nullptr)
        return size == 0 ? nullptr : Alloc(size, file, line, true);
    if (!IsManaged(p))
    {
        ssize_t ignored = write(STDERR_FILENO, "MemoryManager::ReAlloc of an unmanaged block\n", 45);
        (void)ignored;
        Process_Exit(134, EProcessExit::Abort);
    }
    size_t old = GetSize(p);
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
    g_BytesInUse.fetch_add(static_cast<int64_t>(size - old), std::memory_order_relaxed);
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

int64_t BytesInUse() { return g_BytesInUse.load(); }
int64_t BlocksInUse() { return g_BlocksInUse.load(); }

void ReportTotal()
{
    int64_t bytes = g_BytesInUse.load();
    DebugConsole->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(bytes),
                         static_cast<unsigned long>(static_cast<uint32_t>(bytes)));
}

void BeginRun() {}
void NewFrame() {}
}  // namespace MemoryManager

void* Code_Alloc(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void Code_Free(void* p)
{
    MemoryManager::Free(p);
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
