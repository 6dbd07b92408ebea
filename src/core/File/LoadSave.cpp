#include "core/File/LoadSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"

namespace
{
std::string g_WorkingDirectory;
std::string g_ProgramDirectory;  // set by LoadSave_SetProgramDirectory
std::string g_SaveDirectory;     // set by LoadSave_SetSaveDirectory
std::vector<std::string> g_OpenPicks;  // normalised, most recent first
std::vector<std::string> g_SavePicks;
LoadSaveOpenFileDialogProc g_OpenFileDialog = nullptr;

std::string WithTrailingSlash(std::string s)
{
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// Lexical normalisation: separators become '/', "." and empty components go,
// ".." removes the component before it and stops at the root. A relative
// path is taken against base, or the process's current folder without one.
std::string Normalise(const std::string& input, const std::string& base = std::string())
{
    std::string path = input;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path[0] != '/')
    {
        std::string cwd = base.empty() ? CurrentFolder() : base;
        if (cwd.empty())
            return std::string();
        path = cwd + "/" + path;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size())
    {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    return out.empty() ? std::string("/") : out;
}

// When full lies inside base (both normalised), rest receives what follows
// base, without a leading '/'.
bool Inside(const std::string& full, const std::string& base, std::string& rest)
{
    if (base.empty())
        return false;
    if (base == "/")
    {
        rest = full.substr(1);
        return true;
    }
    if (full.compare(0, base.size(), base) != 0)
        return false;
    if (full.size() == base.size())
    {
        rest.clear();
        return true;
    }
    if (full[base.size()] != '/')
        return false;
    rest = full.substr(base.size() + 1);
    return true;
}

// The path with every existing component's symbolic links resolved; the
// part that does not exist yet is kept as text. "" when a component that
// cannot be resolved still exists (a dangling link, an unreadable folder).
std::string Canonical(const std::string& normalised)
{
    std::string head = normalised;
    std::string tail;
    for (;;)
    {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved) != nullptr)
        {
            std::string out = resolved;
            if (!tail.empty())
                out = (out == "/" ? std::string() : out) + "/" + tail;
            return out;
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return std::string();
        struct stat st;
        if (lstat(head.c_str(), &st) == 0)
            return std::string();  // exists but does not resolve: refuse
        size_t cut = head.find_last_of('/');
        if (cut == std::string::npos || head == "/")
            return std::string();
        std::string last = head.substr(cut + 1);
        tail = tail.empty() ? last : last + "/" + tail;
        head = cut == 0 ? std::string("/") : head.substr(0, cut);
    }
}

// base/rest, refused when symbolic links would lead it out of base.
std::string Join(const std::string& baseWithSlash, const std::string& rest)
{
    std::string joined = baseWithSlash + rest;
    std::string base = Normalise(baseWithSlash);
    std::string realBase = Canonical(base);
    std::string realJoined = Canonical(Normalise(joined));
    std::string ignored;
    if (realBase.empty() || realJoined.empty() || !Inside(realJoined, realBase, ignored))
        return std::string();
    return joined;
}

// The folder that script paths are relative to: the game's folder (the
// working directory) once it is known, so that where the program was
// started from never changes which file a name means.
std::string ScriptFolder()
{
    return g_WorkingDirectory.empty() ? CurrentFolder() : g_WorkingDirectory;
}

std::string Map(const char* path, bool forWrite)
{
    if (path == nullptr || path[0] == '\0')
        return std::string();
    std::string folder = ScriptFolder();
    std::string full = Normalise(path, folder);
    if (full.empty())
        return std::string();
    std::string target = forWrite ? LoadSave_SaveDirectory() : LoadSave_ProgramDirectory();
    std::string rest;
    if (!target.empty())
    {
        // A path already inside the place is itself: mapping a mapped path
        // again changes nothing.
        if (Inside(full, Normalise(target), rest))
            return Join(target, rest);
        if (!g_WorkingDirectory.empty() && Inside(full, Normalise(g_WorkingDirectory), rest))
            return Join(target, rest);
        if (!folder.empty() && Inside(full, Normalise(folder), rest))
            return Join(target, rest);
    }
    // Dialog picks are compared exactly: names differing in case are
    // different files here.
    for (const std::string& pick : forWrite ? g_SavePicks : g_OpenPicks)
        if (pick == full)
            return full;
    return std::string();
}

bool CopyOut(char* out, size_t outSize, const std::string& mapped)
{
    if (out == nullptr || outSize == 0)
        return false;
    if (mapped.empty() || mapped.size() >= outSize)
    {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, mapped.c_str(), mapped.size() + 1);
    return true;
}

// The place (save area or program folder) a real path lies in, "" for none.
std::string PlaceOf(const std::string& normalised, std::string* rest)
{
    for (const std::string& place : {LoadSave_SaveDirectory(), LoadSave_ProgramDirectory()})
        if (!place.empty() && Inside(normalised, Normalise(place), *rest))
            return place;
    return std::string();
}

// Where an open descriptor really lies.
std::string DescriptorPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::vector<char> buffer(PATH_MAX);
    ssize_t n = readlink(link, buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Opens a real path for reading: regular files only, without blocking on a
// FIFO or device, and inside its place still (a link swapped in after the
// mapping checked the path leads elsewhere). -1 when refused.
int OpenForRead(const std::string& realPath)
{
    if (realPath.empty())
        return -1;
    int fd = open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string rest;
    std::string place = ok ? PlaceOf(Normalise(realPath), &rest) : std::string();
    if (ok && !place.empty())
    {
        std::string real = Canonical(Normalise(place));
        ok = !real.empty() && Inside(DescriptorPath(fd), real, rest);
    }
    if (!ok)
    {
        close(fd);
        return -1;
    }
    // Reads block as usual from here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Opens a real path for writing (created, emptied). Inside the save area
// the path is walked folder by folder from the area itself, creating
// folders and following no link, so nothing swapped in lets the write land
// outside. Regular files only. -1 when refused.
int OpenForWrite(const std::string& realPath, bool makeFolders)
{
    if (realPath.empty())
        return -1;
    const int fileFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    std::string full = Normalise(realPath);
    std::string save = LoadSave_SaveDirectory();
    std::string rest;
    int fd = -1;
    if (!save.empty() && Inside(full, Normalise(save), rest) && !rest.empty())
    {
        if (makeFolders)
        {
            std::vector<char> root(save.begin(), save.end());
            root.push_back('\0');
            Support_CreateDirectoryTree(root.data());
        }
        int dir = open(save.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        size_t at = 0;
        while (dir >= 0)
        {
            size_t slash = rest.find('/', at);
            std::string name = rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            if (slash == std::string::npos)
            {
                fd = openat(dir, name.c_str(), fileFlags | O_NOFOLLOW, 0666);
                close(dir);
                break;
            }
            if (makeFolders)
                mkdirat(dir, name.c_str(), 0777);
            int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(dir);
            dir = next;
            at = slash + 1;
        }
    }
    else
    {
        fd = open(realPath.c_str(), fileFlags, 0666);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0)
    {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsReadableFile(const std::string& realPath)
{
    int fd = OpenForRead(realPath);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool WriteAll(const char* realPath, const void* data, size_t length, bool report, bool makeFolders,
              bool sync = false)
{
    int fd = OpenForWrite(realPath, makeFolders);
    if (fd < 0)
    {
        if (report)
            std::perror("_WriteFile");
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = data != nullptr ? length : 0;
    while (left > 0)
    {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    bool synced = !sync || fsync(fd) == 0;
    bool closed = close(fd) == 0;
    return left == 0 && synced && closed;
}
}  // namespace

void LoadSave_SetWorkingDirectory(const char* dir)
{
    g_WorkingDirectory = dir != nullptr ? dir : "";
}

void LoadSave_SetWorkingDirectoryFromGamePath(const char* gamePath)
{
    if (gamePath == nullptr || gamePath[0] == '\0')
    {
        g_WorkingDirectory.clear();
        return;
    }
    std::string game = gamePath;
    size_t cut = game.find_last_of("/\\");
    std::string dir = cut == std::string::npos ? std::string(".") : game.substr(0, cut + 1);
    g_WorkingDirectory = WithTrailingSlash(Normalise(dir));
}

void LoadSave_SetProgramDirectory(const char* dir)
{
    g_ProgramDirectory = dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

void LoadSave_SetSaveDirectory(const char* dir)
{
    g_SaveDirectory = dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

const char* LoadSave_GetWorkingDirectory()
{
    return g_WorkingDirectory.c_str();
}

namespace
{
LoadSaveFolderProc g_FindProgramDirectory = nullptr;
LoadSaveFolderProc g_FindSaveDirectory = nullptr;
}  // namespace

void LoadSave_SetFolderFinders(LoadSaveFolderProc programDirectory, LoadSaveFolderProc saveDirectory)
{
    g_FindProgramDirectory = programDirectory;
    g_FindSaveDirectory = saveDirectory;
}

std::string LoadSave_ProgramDirectory()
{
    if (!g_ProgramDirectory.empty())
        return g_ProgramDirectory;
    const char* dir = g_FindProgramDirectory ? g_FindProgramDirectory() : nullptr;
    return dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

std::string LoadSave_SaveDirectory()
{
    if (!g_SaveDirectory.empty())
        return g_SaveDirectory;
    const char* dir = g_FindSaveDirectory ? g_FindSaveDirectory() : nullptr;
    return dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

void LoadSave_AddOpenDialogPick(const char* path)
{
    if (path != nullptr && path[0] != '\0')
        g_OpenPicks.insert(g_OpenPicks.begin(), Normalise(path));
}

void LoadSave_AddSaveDialogPick(const char* path)
{
    if (path != nullptr && path[0] != '\0')
        g_SavePicks.insert(g_SavePicks.begin(), Normalise(path));
}

void LoadSave_ClearDialogPicks()
{
    g_OpenPicks.clear();
    g_SavePicks.clear();
}

std::string LoadSave_FullPath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return std::string();
    return Normalise(path, ScriptFolder());
}

std::string LoadSave_MapReadPath(const char* path)
{
    return Map(path, false);
}

std::string LoadSave_MapWritePath(const char* path)
{
    return Map(path, true);
}

bool LoadSave_MapReadPath(char* out, size_t outSize, const char* path)
{
    return CopyOut(out, outSize, Map(path, false));
}

bool LoadSave_MapWritePath(char* out, size_t outSize, const char* path)
{
    return CopyOut(out, outSize, Map(path, true));
}

void* LoadSave_ReadWholeFile(const char* realPath, int32_t* outSize)
{
    if (realPath == nullptr || realPath[0] == '\0')
        return nullptr;
    int fd = OpenForRead(realPath);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT32_MAX)
    {
        close(fd);
        return nullptr;
    }
    size_t size = static_cast<size_t>(st.st_size);
    char* block = static_cast<char*>(MEM_ALLOC(size > 0 ? size : 1));
    size_t got = 0;
    while (got < size)
    {
        ssize_t n = read(fd, block + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != size)
    {
        MEM_FREE(block);
        return nullptr;
    }
    if (outSize != nullptr)
        *outSize = static_cast<int32_t>(size);
    return block;
}

void* LoadSave_ReadSaveFile(const char* path, int32_t* outSize)
{
    std::string mapped = Map(path, true);
    return mapped.empty() ? nullptr : LoadSave_ReadWholeFile(mapped.c_str(), outSize);
}

void* LoadSave_ReadBundleFile(const char* path, int32_t* outSize)
{
    std::string mapped = Map(path, false);
    return mapped.empty() ? nullptr : LoadSave_ReadWholeFile(mapped.c_str(), outSize);
}

bool LoadSave_SaveFileExists(const char* path)
{
    return IsReadableFile(Map(path, true));
}

bool LoadSave_BundleFileExists(const char* path)
{
    return IsReadableFile(Map(path, false));
}

bool LoadSave_WriteSaveFile(const char* path, const void* data, size_t length)
{
    std::string mapped = Map(path, true);
    if (mapped.empty())
        return false;
    // The new bytes go to a file of their own beside the old one and take its
    // name only once written and flushed, so a failed write (a full disk, a
    // size limit) leaves the old file as it was. Folders are made only inside
    // the save area; a dialog pick's folder exists.
    // Links and special files in the way are refused, as an open that follows no link refuses them.
    struct stat st;
    if (lstat(mapped.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    static std::atomic<unsigned> s_Serial{0};
    std::string temp = mapped + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(s_Serial++);
    if (!WriteAll(temp.c_str(), data, length, false, true, true) || rename(temp.c_str(), mapped.c_str()) != 0)
    {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool _WriteFile(const char* realPath, const void* data, size_t length)
{
    if (realPath == nullptr || realPath[0] == '\0')
        return false;
    return WriteAll(realPath, data, length, true, false);
}

char* Support_StripTrailingBackslash(char* path)
{
    if (path == nullptr)
        return path;
    size_t n = std::strlen(path);
    if (n >= 2 && (path[n - 1] == '\\' || path[n - 1] == '/'))
        path[n - 1] = '\0';
    return path;
}

bool Support_CreateDirectoryTree(char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    Support_StripTrailingBackslash(path);
    if (std::strcmp(path, "/") == 0)
        return true;
    if (Support_DirectoryExists(path))
        return true;
    size_t n = std::strlen(path);
    size_t cut = n;
    for (size_t i = n; i-- > 0;)
        if (path[i] == '\\')
        {
            cut = i;
            break;
        }
    if (cut == n)
        for (size_t i = n; i-- > 0;)
            if (path[i] == '/')
            {
                cut = i;
                break;
            }
    // The parent of "/x" is the root; a name without separators has none.
    std::string parent = cut == n ? std::string() : (cut == 0 ? std::string("/") : std::string(path, cut));
    std::vector<char> parentText(parent.begin(), parent.end());
    parentText.push_back('\0');
    if (!Support_CreateDirectoryTree(parentText.data()))
        return false;
    if (mkdir(path, 0777) == 0)
        return true;
    return errno == EEXIST && Support_DirectoryExists(path);
}

void File_CreatePathDirectory(const char* realPath)
{
    if (realPath == nullptr)
        return;
    size_t n = std::strlen(realPath);
    if (n >= LOADSAVE_PATH_SIZE)
        return;
    std::vector<char> copy(realPath, realPath + n + 1);
    char* cut = std::strrchr(copy.data(), '\\');
    if (cut == nullptr)
        cut = std::strrchr(copy.data(), '/');
    if (cut == nullptr)
        return;
    if (cut == copy.data())
        return;  // a file in the root: the root exists
    *cut = '\0';
    Support_CreateDirectoryTree(copy.data());
}

void LoadSave_SetOpenFileDialogHook(LoadSaveOpenFileDialogProc proc)
{
    g_OpenFileDialog = proc;
}

bool LoadSave_OpenFileDialog(void* owner, const char* filter, char* out, size_t outSize)
{
    if (g_OpenFileDialog == nullptr || out == nullptr || outSize == 0)
        return false;
    out[0] = '\0';
    bool chosen = g_OpenFileDialog(owner, filter, out, outSize);
    out[outSize - 1] = '\0';
    return chosen && out[0] != '\0';
}

char* LoadSave_AskGameFile()
{
    std::vector<char> buffer(LOADSAVE_PATH_SIZE);
    if (!LoadSave_OpenFileDialog(nullptr, "All Files (*.*)|*.*", buffer.data(), buffer.size()))
        return nullptr;
    return MEM_STRDUP(buffer.data());
}

void LoadSave_OnEmbeddedData(const void*, size_t) {}

void LoadSave_OnOptionsLoaded() {}
