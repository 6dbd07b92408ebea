#include "core/File/LoadSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

#include "core/Console/Console.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Exit.h"
#include "core/State/State.h"

namespace
{
// The folders of a run and the files its dialogs gave.
struct SLoadSaveState
{
    std::string workingDirectory;
    std::string gameFolder;  // as scripts read it
    bool gameFolderSet = false;
    std::vector<std::string> openPicks;  // normalised, most recent first
    std::vector<std::string> savePicks;
};
TLayerState<SLoadSaveState> g_LoadSave(EStateLayer::Core, "load and save");

// A file open for writing (see LoadSave_BeginReplace).
struct SOpenWrite
{
    FILE* stream = nullptr;  // null: a free entry
    int folder = -1;         // the folder the file is in
    std::string name;        // the file written
    std::string temp;        // the new file beside an old one until the finish; "" when written in place
    dev_t device = 0;        // of the file written in place, so a discard removes only it
    ino_t inode = 0;
};

// Installed by the host at start-up (the tests' folders stand in for the finders).
struct SLoadSaveHost
{
    std::string programDirectory;  // set by LoadSave_SetProgramDirectory
    std::string saveDirectory;     // set by LoadSave_SetSaveDirectory
    LoadSaveFolderProc findProgramDirectory = nullptr;  // the world's: it follows the game's path
    LoadSaveFolderProc findSaveDirectory = nullptr;     // the world's: it follows the game header's name
    LoadSaveOpenFileDialogProc openFileDialog = nullptr;  // the dialogs are platform's, above core
    // Temporary names stay unique for the whole process.
    std::atomic<unsigned> replaceSerial{0};
    // Every file open for writing, so that the end of the process, however
    // it comes, finishes each one.
    std::vector<SOpenWrite> openWrites;
    bool endInstalled = false;
    // The save area whose leftover temporaries were cleared.
    std::string sweptSaveArea;
};
// Made on first use: the runner installs the hooks from a constructor of its
// own, which may run before this file's (clang cannot make the texts
// constinit).
SLoadSaveHost& LoadSaveHost()
{
    static SLoadSaveHost host;
    return host;
}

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
    return g_LoadSave.workingDirectory.empty() ? CurrentFolder() : g_LoadSave.workingDirectory;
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
        if (!g_LoadSave.workingDirectory.empty() && Inside(full, Normalise(g_LoadSave.workingDirectory), rest))
            return Join(target, rest);
        if (!folder.empty() && Inside(full, Normalise(folder), rest))
            return Join(target, rest);
    }
    // Dialog picks are compared exactly: names differing in case are
    // different files here.
    for (const std::string& pick : forWrite ? g_LoadSave.savePicks : g_LoadSave.openPicks)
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

// Temporaries are named ".~tq<pid>-<serial>.tmp": short, so that a name of
// any allowed length can be replaced.
constexpr char kTempHead[] = ".~tq";
constexpr char kTempTail[] = ".tmp";

std::string TempName()
{
    return kTempHead + std::to_string(getpid()) + "-" + std::to_string(LoadSaveHost().replaceSerial++) + kTempTail;
}

bool IsTempName(const char* name)
{
    const size_t head = sizeof kTempHead - 1, tail = sizeof kTempTail - 1;
    size_t n = std::strlen(name);
    if (n <= head + tail || std::strncmp(name, kTempHead, head) != 0 || std::strcmp(name + n - tail, kTempTail) != 0)
        return false;
    int dashes = 0;
    for (size_t i = head; i < n - tail; ++i)
    {
        if (name[i] == '-')
            ++dashes;
        else if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return dashes == 1;
}

// A temporary's writer holds a lock on it for its whole life; one that
// nobody holds was left by a program that was killed.
void SweepFolder(int dir, int depth)
{
    DIR* listing = fdopendir(dir);
    if (listing == nullptr)
    {
        close(dir);
        return;
    }
    while (struct dirent* e = readdir(listing))
    {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(listing), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) && depth < 32)
        {
            int sub = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                SweepFolder(sub, depth + 1);
        }
        else if (S_ISREG(st.st_mode) && IsTempName(name))
        {
            int fd = openat(dirfd(listing), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0)
                unlinkat(dirfd(listing), name, 0);
            close(fd);
        }
    }
    closedir(listing);
}

// Temporaries that a killed program left go when the save area is first used.
void SweepOnce(const std::string& place, int dir)
{
    if (LoadSaveHost().sweptSaveArea == place)
        return;
    LoadSaveHost().sweptSaveArea = place;
    int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        SweepFolder(copy, 0);
}

// The folder that holds a real path, opened without following any link
// from the place the path lies in (the save area; for reads also the program
// folder), creating missing folders of the save area when asked; `leaf`
// receives the last component. A path outside both places (a dialog pick,
// an engine file) opens its folder as named. -1 when refused.
int OpenParent(const std::string& realPath, bool forWrite, bool makeFolders, std::string* leaf)
{
    if (realPath.empty())
        return -1;
    const std::string full = Normalise(realPath);
    std::string rest;
    std::string place;
    for (const std::string& candidate : {LoadSave_SaveDirectory(), LoadSave_ProgramDirectory()})
    {
        if (!candidate.empty() && Inside(full, Normalise(candidate), rest) && !rest.empty())
        {
            place = candidate;
            break;
        }
        if (forWrite)
            break;  // writes land in the save area only
    }
    if (place.empty())
    {
        size_t cut = full.find_last_of('/');
        if (cut == std::string::npos || cut + 1 >= full.size())
            return -1;
        *leaf = full.substr(cut + 1);
        std::string folder = cut == 0 ? std::string("/") : full.substr(0, cut);
        return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // The save area itself is always made for a write; the folders inside
    // it only when asked.
    const bool create = forWrite && makeFolders;
    if (forWrite)
    {
        std::vector<char> root(place.begin(), place.end());
        root.push_back('\0');
        Support_CreateDirectoryTree(root.data());
    }
    int dir = open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0 && place == LoadSave_SaveDirectory())
        SweepOnce(place, dir);
    size_t at = 0;
    while (dir >= 0)
    {
        size_t slash = rest.find('/', at);
        if (slash == std::string::npos)
        {
            *leaf = rest.substr(at);
            return dir;
        }
        std::string name = rest.substr(at, slash - at);
        if (create)
            mkdirat(dir, name.c_str(), 0777);
        int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        dir = next;
        at = slash + 1;
    }
    return -1;
}

// Opens the last component in its folder: no link followed, regular files
// only (a FIFO or device is opened without blocking and then refused), and
// no write through a file that has other names (a hard link). A file opened
// to be emptied is emptied only after those checks.
int OpenInFolder(int dir, const std::string& leaf, int access)
{
    int flags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    switch (access)
    {
        case LOADSAVE_READ:
            flags |= O_RDONLY;
            break;
        case LOADSAVE_WRITE:
            flags |= O_WRONLY | O_CREAT;
            break;
        case LOADSAVE_UPDATE:
            flags |= O_RDWR | O_CREAT;
            break;
        case LOADSAVE_APPEND:
            flags |= O_RDWR | O_CREAT | O_APPEND;
            break;
        case LOADSAVE_READ_WRITE:
            flags |= O_RDWR;
            break;
        case LOADSAVE_WRITE_READ:
            flags |= O_RDWR | O_CREAT;
            break;
        default:
            return -1;
    }
    int fd = openat(dir, leaf.c_str(), flags, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && access != LOADSAVE_READ)
    {
        const bool empty = access == LOADSAVE_WRITE || access == LOADSAVE_WRITE_READ;
        ok = st.st_nlink <= 1 && (!empty || ftruncate(fd, 0) == 0);
    }
    if (!ok)
    {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenForRead(const std::string& realPath)
{
    return LoadSave_OpenFile(realPath.c_str(), LOADSAVE_READ, false);
}

bool IsReadableFile(const std::string& realPath)
{
    int fd = OpenForRead(realPath);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool WriteAll(int fd, const void* data, size_t length)
{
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
    return left == 0;
}
}  // namespace

void LoadSave_SetWorkingDirectory(const char* dir)
{
    g_LoadSave.workingDirectory = dir != nullptr ? dir : "";
}

void LoadSave_SetWorkingDirectoryFromGamePath(const char* gamePath)
{
    if (gamePath == nullptr || gamePath[0] == '\0')
    {
        g_LoadSave.workingDirectory.clear();
        return;
    }
    std::string game = gamePath;
    size_t cut = game.find_last_of("/\\");
    std::string dir = cut == std::string::npos ? std::string(".") : game.substr(0, cut + 1);
    g_LoadSave.workingDirectory = WithTrailingSlash(Normalise(dir));
}

void LoadSave_SetGamePath(const char* gamePath)
{
    LoadSave_SetWorkingDirectoryFromGamePath(gamePath);
    if (g_LoadSave.gameFolderSet)
        return;
    std::string path = gamePath ? gamePath : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    g_LoadSave.gameFolder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    g_LoadSave.gameFolderSet = true;
    static const char kRule[] = "#########################################################################\n";
    DebugConsole->Output("%s", kRule);
    DebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_LoadSave.gameFolder.c_str());
    DebugConsole->Output("%s", kRule);
}

const char* LoadSave_GameFolder()
{
    return g_LoadSave.gameFolderSet ? g_LoadSave.gameFolder.c_str() : nullptr;
}

void LoadSave_SetProgramDirectory(const char* dir)
{
    LoadSaveHost().programDirectory = dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

void LoadSave_SetSaveDirectory(const char* dir)
{
    LoadSaveHost().saveDirectory = dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

const char* LoadSave_GetWorkingDirectory()
{
    return g_LoadSave.workingDirectory.c_str();
}

void LoadSave_SetFolderFinders(LoadSaveFolderProc programDirectory, LoadSaveFolderProc saveDirectory)
{
    SLoadSaveHost& host = LoadSaveHost();
    host.findProgramDirectory = programDirectory;
    host.findSaveDirectory = saveDirectory;
}

std::string LoadSave_ProgramDirectory()
{
    const SLoadSaveHost& host = LoadSaveHost();
    if (!host.programDirectory.empty())
        return host.programDirectory;
    const char* dir = host.findProgramDirectory ? host.findProgramDirectory() : nullptr;
    return dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

std::string LoadSave_SaveDirectory()
{
    const SLoadSaveHost& host = LoadSaveHost();
    if (!host.saveDirectory.empty())
        return host.saveDirectory;
    const char* dir = host.findSaveDirectory ? host.findSaveDirectory() : nullptr;
    return dir != nullptr && dir[0] != '\0' ? WithTrailingSlash(Normalise(dir)) : std::string();
}

void LoadSave_AddOpenDialogPick(const char* path)
{
    if (path != nullptr && path[0] != '\0')
        g_LoadSave.openPicks.insert(g_LoadSave.openPicks.begin(), Normalise(path));
}

void LoadSave_AddSaveDialogPick(const char* path)
{
    if (path != nullptr && path[0] != '\0')
        g_LoadSave.savePicks.insert(g_LoadSave.savePicks.begin(), Normalise(path));
}

void LoadSave_ClearDialogPicks()
{
    g_LoadSave.openPicks.clear();
    g_LoadSave.savePicks.clear();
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

void* LoadSave_ReadWholeFile(const char* realPath, int32_t* outSize, int64_t maxSize)
{
    if (realPath == nullptr || realPath[0] == '\0')
        return nullptr;
    int fd = OpenForRead(realPath);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT32_MAX || st.st_size > maxSize)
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

void* LoadSave_ReadGameFile(const char* path, int32_t* outSize)
{
    if (LoadSave_SaveFileExists(path))
        return LoadSave_ReadSaveFile(path, outSize);
    if (LoadSave_BundleFileExists(path))
        return LoadSave_ReadBundleFile(path, outSize);
    return nullptr;
}

bool LoadSave_WriteSaveFile(const char* path, const void* data, size_t length)
{
    std::string mapped = Map(path, true);
    if (mapped.empty())
        return false;
    // The new bytes go to a file of their own beside the old one and take its
    // name only once written and flushed, so a failed write (a full disk, a
    // size limit) leaves the old file as it was.
    SLoadSaveReplace replace;
    FILE* stream = LoadSave_BeginReplace(mapped.c_str(), "wb", &replace);
    if (stream == nullptr)
        return false;
    bool written = length == 0 || data == nullptr || std::fwrite(data, 1, length, stream) == length;
    return LoadSave_FinishReplace(stream, &replace, written);
}

bool _WriteFile(const char* realPath, const void* data, size_t length)
{
    if (realPath == nullptr || realPath[0] == '\0')
        return false;
    int fd = LoadSave_OpenFile(realPath, LOADSAVE_WRITE, false);
    if (fd < 0)
    {
        std::perror("_WriteFile");
        return false;
    }
    bool written = WriteAll(fd, data, length);
    bool closed = close(fd) == 0;
    return written && closed;
}

int LoadSave_OpenFile(const char* realPath, int access, bool makeFolders)
{
    if (realPath == nullptr || realPath[0] == '\0')
        return -1;
    std::string leaf;
    int dir = OpenParent(realPath, access != LOADSAVE_READ, makeFolders, &leaf);
    if (dir < 0)
        return -1;
    int fd = OpenInFolder(dir, leaf, access);
    close(dir);
    return fd;
}

FILE* LoadSave_OpenStream(const char* realPath, const char* mode)
{
    if (mode == nullptr)
        return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    int access;
    switch (mode[0])
    {
        case 'r':
            access = plus ? LOADSAVE_READ_WRITE : LOADSAVE_READ;
            break;
        case 'w':
            access = plus ? LOADSAVE_WRITE_READ : LOADSAVE_WRITE;
            break;
        case 'a':
            access = LOADSAVE_APPEND;
            break;
        default:
            return nullptr;
    }
    int fd = LoadSave_OpenFile(realPath, access, access != LOADSAVE_READ && access != LOADSAVE_READ_WRITE);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr)
        close(fd);
    return stream;
}

namespace
{
// Ends one open write: with keep and every byte written, a new file beside
// an old one takes its name; otherwise the new file is removed (the old one
// stays). The stream is closed when asked; at the end of the process it is
// only flushed, since another thread may still hold it.
bool EndOpenWrite(SOpenWrite& w, bool keep, bool closeStream)
{
    bool ok = keep;
    struct stat own = {};
    const bool inPlace = w.temp.empty();
    if (w.stream != nullptr)
    {
        ok = std::fflush(w.stream) == 0 && !std::ferror(w.stream) && ok;
        if (!inPlace)
            ok = fsync(fileno(w.stream)) == 0 && ok;
        if (closeStream)
            ok = std::fclose(w.stream) == 0 && ok;
    }
    if (!inPlace)
    {
        if (ok)
            ok = renameat(w.folder, w.temp.c_str(), w.folder, w.name.c_str()) == 0;
        if (!ok)
            unlinkat(w.folder, w.temp.c_str(), 0);
    }
    else if (!ok && fstatat(w.folder, w.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && own.st_dev == w.device &&
             own.st_ino == w.inode)
        unlinkat(w.folder, w.name.c_str(), 0);  // only the file this write made
    close(w.folder);
    w.stream = nullptr;
    w.folder = -1;
    return ok;
}

// Run as the process ends: what the game wrote is kept as a close keeps it.
void EndAllOpenWrites()
{
    for (SOpenWrite& w : LoadSaveHost().openWrites)
        if (w.stream != nullptr)
            EndOpenWrite(w, true, false);
}

// Opens a new file, exclusively, under the name given; its device and inode
// are recorded in w. -1 when it cannot be made (it exists, or the folder
// refuses).
int CreateExclusive(int dir, const std::string& name, bool read, SOpenWrite& w)
{
    int fd = openat(dir, name.c_str(), (read ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0)
    {
        w.device = st.st_dev;
        w.inode = st.st_ino;
    }
    return fd;
}

// A temporary beside the old file, locked for as long as it is written.
// The lock is taken after the create: when a sweep removed the file in
// between, the name no longer leads to it and another name is taken.
int CreateTemporary(int dir, bool read, SOpenWrite& w)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string temp = TempName();
        int fd = CreateExclusive(dir, temp, read, w);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat named;
        if (flock(fd, LOCK_EX) == 0 && fstatat(dir, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == w.device && named.st_ino == w.inode)
        {
            w.temp = temp;
            return fd;
        }
        close(fd);
    }
    return -1;
}
}  // namespace

FILE* LoadSave_BeginReplace(const char* realPath, const char* mode, SLoadSaveReplace* replace, int flags)
{
    if (replace == nullptr || realPath == nullptr || realPath[0] == '\0')
        return nullptr;
    *replace = SLoadSaveReplace{};
    std::string leaf;
    int dir = OpenParent(realPath, true, (flags & LOADSAVE_MAKE_FOLDERS) != 0, &leaf);
    if (dir < 0)
        return nullptr;
    // What the new file replaces must be a plain file of one name: a link
    // or a special file in the way is refused, as a direct open would.
    struct stat st;
    const bool exists = fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1))
    {
        close(dir);
        return nullptr;
    }
    const bool read = mode != nullptr && std::strchr(mode, '+') != nullptr;
    SOpenWrite w;
    int fd = -1;
    if (!exists && (flags & LOADSAVE_NEW_IN_PLACE) != 0)
        fd = CreateExclusive(dir, leaf, read, w);
    if (fd < 0 && (exists || errno == EEXIST || (flags & LOADSAVE_NEW_IN_PLACE) == 0))
        fd = CreateTemporary(dir, read, w);
    FILE* stream = fd >= 0 ? fdopen(fd, mode != nullptr ? mode : "wb") : nullptr;
    if (stream == nullptr)
    {
        if (fd >= 0)
        {
            close(fd);
            unlinkat(dir, w.temp.empty() ? leaf.c_str() : w.temp.c_str(), 0);
        }
        close(dir);
        return nullptr;
    }
    w.stream = stream;
    w.folder = dir;
    w.name = leaf;
    std::vector<SOpenWrite>& table = LoadSaveHost().openWrites;
    size_t entry = 0;
    while (entry < table.size() && table[entry].stream != nullptr)
        ++entry;
    if (entry == table.size())
        table.emplace_back();
    table[entry] = std::move(w);
    if (!LoadSaveHost().endInstalled)
    {
        LoadSaveHost().endInstalled = true;
        Process_AtEnd(EndAllOpenWrites);
    }
    replace->entry = static_cast<int>(entry);
    replace->replacing = !table[entry].temp.empty();
    return stream;
}

bool LoadSave_FinishReplace(FILE* stream, SLoadSaveReplace* replace, bool keep)
{
    std::vector<SOpenWrite>& table = LoadSaveHost().openWrites;
    if (replace == nullptr || replace->entry < 0 || static_cast<size_t>(replace->entry) >= table.size() ||
        table[static_cast<size_t>(replace->entry)].stream != stream || stream == nullptr)
    {
        if (stream != nullptr)
            std::fclose(stream);
        if (replace != nullptr)
            *replace = SLoadSaveReplace{};
        return false;
    }
    bool ok = EndOpenWrite(table[static_cast<size_t>(replace->entry)], keep, true);
    *replace = SLoadSaveReplace{};
    return ok;
}

bool LoadSave_IsWriteTemporary(const char* name)
{
    return name != nullptr && IsTempName(name);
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

bool LoadSave_HasProgramFolderFinder()
{
    return LoadSaveHost().findProgramDirectory != nullptr;
}

bool LoadSave_HasSaveFolderFinder()
{
    return LoadSaveHost().findSaveDirectory != nullptr;
}

void LoadSave_SetOpenFileDialogHook(LoadSaveOpenFileDialogProc proc)
{
    LoadSaveHost().openFileDialog = proc;
}

bool LoadSave_HasOpenFileDialog()
{
    return LoadSaveHost().openFileDialog != nullptr;
}

bool LoadSave_OpenFileDialog(void* owner, const char* filter, char* out, size_t outSize)
{
    LoadSaveOpenFileDialogProc dialog = LoadSaveHost().openFileDialog;
    if (dialog == nullptr || out == nullptr || outSize == 0)
        return false;
    out[0] = '\0';
    bool chosen = dialog(owner, filter, out, outSize);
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
