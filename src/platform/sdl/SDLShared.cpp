#include "platform/sdl/SDLShared.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace
{
// Copies of one program share the block: it is named after the program's
// file and the user. Each copy holds a shared lock on it; the last one out
// takes the lock alone and removes the name.
struct SSharedSection
{
    uint8_t* block = nullptr;
    bool shared = false;
    int fd = -1;
    pid_t owner = 0;  // a forked child leaves the name to its parent
    char name[64] = "";
    uint8_t privateBlock[PLATFORM_SHARED_SIZE] = {};

    ~SSharedSection()
    {
        if (fd < 0 || getpid() != owner)
            return;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            shm_unlink(name);
        close(fd);
        fd = -1;
    }
};
SSharedSection g_Shared;

uint64_t HashText(const char* s)
{
    uint64_t h = 1469598103934665603ull;
    for (; *s; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
    return h;
}

// Opens the block's name: made here (exclusively) or, when it exists, kept
// only if it is ours alone. Another account that made the name first, or left
// it open to others, gets nothing of ours: -1 and the block stays private.
int OpenName(const char* name)
{
    int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = shm_open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool MapShared()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    exe[n] = '\0';
    std::snprintf(g_Shared.name, sizeof g_Shared.name, "/tessary-%u-%016llx", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(HashText(exe)));
    // A copy that is just leaving holds the lock alone while it unlinks the
    // name; an unlinked object is left and the name opened again. The lock is
    // never waited for: whoever keeps it leaves this copy a private block.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        int fd = OpenName(g_Shared.name);
        if (fd < 0)
            return false;
        struct stat st = {};
        if (flock(fd, LOCK_SH | LOCK_NB) != 0 || fstat(fd, &st) != 0)
        {
            close(fd);
            sched_yield();
            continue;
        }
        if (st.st_nlink == 0)
        {
            close(fd);
            continue;
        }
        if (st.st_size < PLATFORM_SHARED_SIZE && ftruncate(fd, PLATFORM_SHARED_SIZE) != 0)
        {
            close(fd);
            return false;
        }
        void* p = mmap(nullptr, PLATFORM_SHARED_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
        {
            close(fd);
            return false;
        }
        g_Shared.fd = fd;
        g_Shared.owner = getpid();
        g_Shared.block = static_cast<uint8_t*>(p);
        return true;
    }
    return false;
}
}  // namespace

uint8_t* PlatformShared_Block()
{
    if (!g_Shared.block)
    {
        g_Shared.shared = MapShared();
        if (!g_Shared.shared)
            g_Shared.block = g_Shared.privateBlock;
    }
    return g_Shared.block;
}

bool PlatformShared_IsShared()
{
    PlatformShared_Block();
    return g_Shared.shared;
}
