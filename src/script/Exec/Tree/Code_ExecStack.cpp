#include "script/Exec/Tree/Code_ExecStack.h"

#include <sys/mman.h>
#include <ucontext.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace
{
// The mapping is made once and kept for the process; between runs nothing
// is in use, so there is nothing to reset.
struct SDeepStack
{
    char* block = nullptr;  // the mapping, a guard page at its low end
    bool failed = false;    // the mapping was refused once; not tried again
    bool inUse = false;
    ucontext_t caller;
    ucontext_t deep;
    void (*run)(void*, const char*, size_t) = nullptr;
    void* user = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    const void* callerBottom = nullptr;
    size_t callerSize = 0;
#endif
};
SDeepStack g_Deep;

constexpr size_t kGuard = 64 * 1024;

char* Usable()
{
    return g_Deep.block + kGuard;
}

void Entry()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(nullptr, &g_Deep.callerBottom, &g_Deep.callerSize);
#endif
    g_Deep.run(g_Deep.user, Usable() + (CODE_EXEC_DEEP_STACK_SIZE - kGuard), CODE_EXEC_DEEP_STACK_SIZE - kGuard);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(nullptr, g_Deep.callerBottom, g_Deep.callerSize);
#endif
    // Returning resumes the caller through uc_link.
}

bool Make()
{
    if (g_Deep.block != nullptr)
        return true;
    if (g_Deep.failed)
        return false;
    void* p = mmap(nullptr, CODE_EXEC_DEEP_STACK_SIZE, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
    {
        g_Deep.failed = true;
        return false;
    }
    g_Deep.block = static_cast<char*>(p);
    // A run past the end faults instead of writing into whatever lies below.
    mprotect(g_Deep.block, kGuard, PROT_NONE);
    return true;
}
}  // namespace

bool Code_Exec_RunOnDeepStack(void (*run)(void* user, const char* top, size_t size), void* user)
{
    if (g_Deep.inUse || !Make())
        return false;
    if (getcontext(&g_Deep.deep) != 0)
        return false;
    g_Deep.deep.uc_stack.ss_sp = Usable();
    g_Deep.deep.uc_stack.ss_size = CODE_EXEC_DEEP_STACK_SIZE - kGuard;
    g_Deep.deep.uc_link = &g_Deep.caller;
    makecontext(&g_Deep.deep, Entry, 0);
    g_Deep.run = run;
    g_Deep.user = user;
    g_Deep.inUse = true;
#if defined(__SANITIZE_ADDRESS__)
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, Usable(), CODE_EXEC_DEEP_STACK_SIZE - kGuard);
#endif
    swapcontext(&g_Deep.caller, &g_Deep.deep);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    g_Deep.inUse = false;
    // The pages the recursion touched go back; the address space stays.
    madvise(Usable(), CODE_EXEC_DEEP_STACK_SIZE - kGuard, MADV_DONTNEED);
    return true;
}
