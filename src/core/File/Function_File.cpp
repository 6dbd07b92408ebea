/*
 * Finds files by wildcard, reports their attribute bits, cuts command-line text into arguments and
 * starts other programs. A search runs one matcher over two folders in turn, and the caller's list
 * carries the names of the first into the second so that repeats drop out. The same splitter
 * serves the process's own command line and the arguments of launched programs. A launch first
 * collects children that have ended, then spawns; a child nobody waits for is remembered in the
 * one shared state object until a later launch collects it.
 */
#include "core/File/Function_File.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"

extern char** environ;

namespace
{
// Folds ASCII letters only and ignores the locale; bytes of multi-byte UTF-8 letters must match
// exactly.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" any run, "?" one character, everything else literal, letter case ignored.
bool WildMatch(const char* pattern, const char* name)
{
    // Remembering the latest "*" is enough to backtrack. With "*ab" against "aab", the "b" fails
    // on the second "a", the star then swallows one character, and "ab" matches the rest.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0')
    {
        if (*pattern == '*')
        {
            star = pattern++;
            resume = name;
        }
        else if (*pattern == '?' || (*pattern != '\0' && Lower(*pattern) == Lower(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (star != nullptr)
        {
            pattern = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    // The name is used up, so only stars, which may stand for nothing, can remain: "a*" matches
    // "a".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Returns -1 for a path that cannot be read, distinct from 0 for an ordinary file. stat follows
// links, so a link to a folder counts as a folder and a dangling link gives -1.
int32_t AttributesOf(const std::string& path, const char* name)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    int32_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTR_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0)
        a |= FILE_ATTR_READONLY;
    if (name[0] == '.')
        a |= FILE_ATTR_HIDDEN;
    return a & FILE_ATTR_MASK;
}

// Adds the matches of one pattern; false when nothing matched.
bool FindPattern(std::vector<std::string>& list, const char* pattern, int32_t mask)
{
    if (pattern == nullptr || pattern[0] == '\0')
        return false;
    std::string full = pattern;
    size_t cut = full.find_last_of('/');
    // "a/b*.txt" searches "a", "/b*" searches the root, and a pattern without a slash searches the
    // current folder.
    std::string dir = cut == std::string::npos ? std::string(".") : (cut == 0 ? std::string("/") : full.substr(0, cut));
    std::string wild = cut == std::string::npos ? full : full.substr(cut + 1);
    if (wild == "*.*")
        wild = "*";  // also names without a dot
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    bool matched = false;
    while (struct dirent* e = readdir(d))
    {
        // A file being written beside the one it replaces is not the game's.
        if (!WildMatch(wild.c_str(), e->d_name) || LoadSave_IsWriteTemporary(e->d_name))
            continue;
        // Set before the mask is applied, so a name that the mask then drops still counts as a
        // match for the return value.
        matched = true;
        int32_t a = AttributesOf(dir + "/" + e->d_name, e->d_name);
        if (a < 0)
            continue;
        // Mask 0 takes files but no folders, 16 takes both, 2 takes only hidden files, and 18
        // takes hidden files and every folder.
        bool take;
        if ((a & FILE_ATTR_DIRECTORY) != 0)
            take = (mask & FILE_ATTR_DIRECTORY) != 0;
        else
            take = (mask & ~FILE_ATTR_DIRECTORY) == 0 || (a & mask) != 0;
        if (take)
            File_FindListAdd(list, e->d_name);
    }
    closedir(d);
    return matched;
}

// Lives as long as the process: the host installs the command line and the
// pump at start-up, and children launched without waiting are collected here
// so none is left a zombie.
struct SFileProcess
{
    std::vector<pid_t> children;
    // Borrowed, not copied: whoever sets it must keep the text alive.
    const char* commandLine = "";
    void (*waitPump)() = nullptr;
};
// constinit rules out a run-time initialiser that could overwrite what another file's static
// constructor has already installed.
constinit SFileProcess g_FileProcess;

void ReapChildren()
{
    g_FileProcess.children.erase(std::remove_if(g_FileProcess.children.begin(), g_FileProcess.children.end(),
                                    [](pid_t pid) {
                                        int status = 0;
                                        // Zero means still running, so the id stays. The id itself
                                        // means ended and now collected; -1 means there is nothing
                                        // left to collect. Asking by id leaves other children of
                                        // the process alone.
                                        return waitpid(pid, &status, WNOHANG) != 0;
                                    }),
                     g_FileProcess.children.end());
}

bool Spawn(const std::vector<std::string>& args, const char* folder, pid_t* pidOut)
{
    if (args.empty() || args[0].empty())
        return false;
    std::vector<char*> argv;
    // These pointers borrow from args, which must stay unchanged until the spawn returns.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only; this process keeps its own current folder.
    if (folder != nullptr && folder[0] != '\0')
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = 0;
    // glibc reports a failed exec as the result, so a missing program is false.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    *pidOut = pid;
    return true;
}

// A bare name without a slash is never a program here. The regular-file test excludes folders,
// whose execute bit means something else.
bool IsProgramFile(const char* path)
{
    struct stat st;
    return std::strchr(path, '/') != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
           access(path, X_OK) == 0;
}
}  // namespace

void File_FindListAdd(std::vector<std::string>& list, const char* name)
{
    if (name == nullptr || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return;
    // Compares exactly, so "A.txt" and "a.txt" are both listed although the wildcard match ignores
    // case.
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.emplace_back(name);
}

int32_t File_FindAll(std::vector<std::string>& list, const char* savePattern, const char* programPattern,
                     double attributeMask)
{
    // Truncated toward zero; NaN and out-of-range masks select nothing special.
    int32_t mask = (attributeMask > -2147483649.0 && attributeMask < 2147483648.0) ? static_cast<int32_t>(attributeMask) : 0;
    // Runs first so that a name found in both places keeps its earlier position. Its result is
    // dropped: only the second pattern decides between 0 and -1.
    FindPattern(list, savePattern, mask);
    return FindPattern(list, programPattern, mask) ? 0 : -1;
}

int32_t File_Attributes(const char* realPath)
{
    if (realPath == nullptr || realPath[0] == '\0')
        return 0;
    std::string path = realPath;
    // Without this, ".x/" would yield an empty last component and lose its hidden bit. The size
    // test keeps "/" itself.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t cut = path.find_last_of('/');
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    int32_t a = AttributesOf(path, name.c_str());
    return a < 0 ? 0 : a;
}

std::vector<std::string> File_SplitCommandLine(const char* text)
{
    std::vector<std::string> out;
    if (text == nullptr)
        return out;
    const char* p = text;
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        std::string arg;
        bool inQuotes = false;
        // A quote toggles grouping even inside a word: a" b"c d gives "a bc" and "d". An empty
        // pair gives an empty argument, and an unclosed quote runs to the end.
        while (*p != '\0' && (inQuotes || (*p != ' ' && *p != '\t')))
        {
            if (*p == '"')
                inQuotes = !inQuotes;
            else
                arg += *p;
            ++p;
        }
        out.push_back(std::move(arg));
    }
    return out;
}

void File_SetWaitPump(void (*pump)())
{
    g_FileProcess.waitPump = pump;
}

void File_SetCommandLine(const char* text)
{
    g_FileProcess.commandLine = text ? text : "";
}

int32_t File_ParameterCount()
{
    return static_cast<int32_t>(File_SplitCommandLine(g_FileProcess.commandLine).size());
}

char* File_ParameterString(char* reuse, int32_t index)
{
    std::vector<std::string> args = File_SplitCommandLine(g_FileProcess.commandLine);
    if (index < 0 || index >= static_cast<int32_t>(args.size()))
    {
        // The caller has handed the buffer over, so it must be released on this path too.
        MEM_FREE(reuse);
        return nullptr;
    }
    const std::string& arg = args[static_cast<size_t>(index)];
    char* out = reuse;
    String_CopyInto(&out, arg.c_str(), arg.size());
    return out;
}

bool File_ExecuteShell(const char* file, const char* parameters, const char* folder)
{
    if (file == nullptr || file[0] == '\0')
        return false;
    ReapChildren();
    std::vector<std::string> args;
    if (IsProgramFile(file))
    {
        // The path is added whole, so spaces in it survive; only the parameters are split.
        args.emplace_back(file);
        for (std::string& a : File_SplitCommandLine(parameters))
            args.push_back(std::move(a));
    }
    else
    {
        args = {"xdg-open", file};
    }
    pid_t pid = 0;
    if (!Spawn(args, folder, &pid))
        return false;
    // waitpid reads an id of 0 as any child in the process group, so 0 must never enter the list.
    if (pid != 0)
        g_FileProcess.children.push_back(pid);
    return true;
}

bool File_OpenWithDesktop(const char* target, const char* folder)
{
    if (target == nullptr || target[0] == '\0')
        return false;
    ReapChildren();
    pid_t pid = 0;
    if (!Spawn({"xdg-open", target}, folder, &pid))
        return false;
    if (pid != 0)
        g_FileProcess.children.push_back(pid);
    return true;
}

bool File_ExecuteProgram(const char* program, const char* arguments, const char* folder, int32_t wait)
{
    if (program == nullptr)
        return false;
    ReapChildren();
    std::vector<std::string> args;
    args.emplace_back(program);
    for (std::string& a : File_SplitCommandLine(arguments))
        args.push_back(std::move(a));
    pid_t pid = 0;
    if (!Spawn(args, folder, &pid))
        return false;
    if (pid == 0)
        return true;
    // Only exactly 1 waits; the child is otherwise left for a later launch to collect.
    if (wait != 1)
    {
        g_FileProcess.children.push_back(pid);
        return true;
    }
    // Polls without blocking, so the pump runs about twenty times a second. The id is not in the
    // children list, so a launch made from the pump cannot collect it first.
    for (;;)
    {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Errors other than an interruption also end the loop, since the child could then never be
        // reported.
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        if (g_FileProcess.waitPump)
            g_FileProcess.waitPump();
    }
    // True says the program ran, whatever its exit status.
    return true;
}
