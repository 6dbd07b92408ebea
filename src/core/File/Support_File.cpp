/*
 * Answers path and folder questions for the file built-ins, deletes folder trees, and owns the
 * run's temporary folder. The path functions only cut text and never touch the disk; each hands
 * back a fresh block from NewText, with empty text for a missing part. The temporary folder lives
 * in g_Temp: Support_Init creates it at most once, and Support_Shutdown deletes it and forgets its
 * name. Resetting the state layer goes through the same shutdown, so a new run starts without the
 * old folder.
 */
#include "core/File/Support_File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"

namespace
{
// The run's temporary folder, deleted when the run ends or a new one starts.
struct STempFolderState
{
    // Kept after a failed creation so that Support_Init can name it in its message.
    std::string base;
    // Empty means there is no folder; Support_Init, Support_GetTempDirectory and Support_Shutdown
    // all decide by this.
    std::string folder;
    void Reset();
};
TLayerState<STempFolderState> g_Temp(EStateLayer::Core, "temporary folder");

char* NewText(const char* s, size_t n)
{
    // One byte more than the text, for the closing zero, so even empty text gets a block of its
    // own.
    char* out = static_cast<char*>(MEM_ALLOC(n + 1));
    if (n > 0)
        std::memcpy(out, s, n);
    out[n] = '\0';
    return out;
}

// Index of the last backslash, else of the last slash, else npos.
size_t LastSeparator(const char* path)
{
    // A backslash wins even when a slash comes later: "a\b/c" is cut at index 1, not 3.
    const char* p = std::strrchr(path, '\\');
    if (p == nullptr)
        p = std::strrchr(path, '/');
    return p == nullptr ? std::string::npos : static_cast<size_t>(p - path);
}

// Empties and removes the folder entry `name` of the folder dirFd, never
// following a symbolic link.
bool DeleteAt(int dirFd, const char* name)
{
    // Opened relative to the parent's descriptor and without following links, so an entry that
    // turns into a link after its type was read fails here instead of leading elsewhere.
    int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr)
    {
        // fdopendir takes over the descriptor only when it succeeds, so this path closes it; later
        // closedir does.
        close(fd);
        return false;
    }
    bool ok = true;
    while (ok)
    {
        // readdir gives null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        struct dirent* e = readdir(dir);
        if (e == nullptr)
        {
            ok = errno == 0;
            break;
        }
        if (Support_IsDotEntry(e->d_name))
            continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode))
            ok = DeleteAt(fd, e->d_name);
        else
            ok = unlinkat(fd, e->d_name, 0) == 0;
    }
    closedir(dir);
    // The entry is removed only once everything in it has gone; the first failure stops the work
    // and leaves the rest in place.
    return ok && unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
}
}  // namespace

bool Support_IsDotEntry(const char* name)
{
    return name != nullptr && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0);
}

bool Support_DeleteTree(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::string p = path;
    // With a trailing slash, lstat would look through a link to its target, and the link test
    // below would miss it. A lone "/" is kept.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;  // a link to a folder is not a folder to empty
    return DeleteAt(AT_FDCWD, p.c_str());
}

bool Support_FileExists(const char* path)
{
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0)
        return false;
    return !S_ISDIR(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

bool Support_DirectoryExists(const char* path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

char* Support_GetCurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE)
            return NewText("", 0);
        buffer.resize(buffer.size() * 2);
    }
    return NewText(buffer.data(), std::strlen(buffer.data()));
}

char* Support_GetTempDirectory()
{
    if (g_Temp.folder.empty())
        return nullptr;
    return NewText(g_Temp.folder.c_str(), g_Temp.folder.size());
}

char* Support_FilenameDir(const char* path)
{
    if (path == nullptr)
        return NewText("", 0);
    size_t cut = LastSeparator(path);
    // A separator at index 0 counts as no folder: "/a" gives empty text, as "a" does.
    if (cut == std::string::npos || cut == 0)
        return NewText("", 0);
    return NewText(path, cut);
}

char* Support_FilenameName(const char* path)
{
    if (path == nullptr)
        return NewText("", 0);
    size_t cut = LastSeparator(path);
    // "a/b.txt" is cut at 1 and gives "b.txt"; a path ending in a separator gives empty text.
    const char* name = cut == std::string::npos ? path : path + cut + 1;
    return NewText(name, std::strlen(name));
}

char* Support_FilenameDrive(const char* path)
{
    if (path != nullptr && path[0] != '\0' && path[1] == ':')
        return NewText(path, 2);
    return NewText("", 0);
}

char* Support_FilenameExt(const char* path)
{
    if (path == nullptr)
        return NewText("", 0);
    const char* nameStart = path;
    // Only a dot after the last separator of either kind, or after a drive colon at index 1, can
    // begin an extension, so "a.b/c" has none.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || (p == path + 1 && *p == ':'))
            nameStart = p + 1;
    const char* dot = std::strrchr(nameStart, '.');
    // The dot is part of the result: "a.tar.gz" gives ".gz", and ".cfg" gives all of itself.
    return dot == nullptr ? NewText("", 0) : NewText(dot, std::strlen(dot));
}

bool Support_CreateTempDirectory(const char* base)
{
    if (base == nullptr || base[0] == '\0')
        return false;
    std::string pattern = base;
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    pattern += pattern == "/" ? "tq_ttt_XXXXXX" : "/tq_ttt_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp picks an unused name and makes the folder in one step (mode 0700).
    if (mkdtemp(name.data()) == nullptr)
        return false;
    g_Temp.folder = name.data();
    return true;
}

bool Support_InitTempDirectory()
{
    const char* base = std::getenv("TMPDIR");
    g_Temp.base = base != nullptr && base[0] != '\0' ? base : "/tmp";
    return Support_CreateTempDirectory(g_Temp.base.c_str());
}

bool Support_Init()
{
    if (!g_Temp.folder.empty())
        return true;
    if (Support_InitTempDirectory())
        return true;
    DebugConsole->Output("Cannot create the temporary folder under %s\n", g_Temp.base.c_str());
    return false;
}

void Support_Shutdown()
{
    if (g_Temp.folder.empty())
        return;
    Support_DeleteTree(g_Temp.folder.c_str());
    g_Temp.folder.clear();
}

void STempFolderState::Reset()
{
    Support_Shutdown();
    base.clear();
}

bool File_CreateRunTempFolder()
{
    return Support_Init();
}

void File_DeleteRunTempFolder()
{
    Support_Shutdown();
}
