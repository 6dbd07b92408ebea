#include "platform/module/PlatformModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace
{
struct SModuleState
{
    std::mutex lock;  // HTTP workers open their module from any thread
    std::string folder;
    bool folderSet = false;
};
// Reached through a function: test programs name their folder from a
// constructor of their own, which may run before this file's.
SModuleState& Modules()
{
    static SModuleState state;
    return state;
}

std::string ProgramFolder()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    std::string path(exe, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool IsFile(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void* PlatformModule_Open(const char* fileName, const char* entry, std::string& error)
{
    SModuleState& modules = Modules();
    std::lock_guard<std::mutex> hold(modules.lock);
    // Whoever can write another folder must not run code as the player: the
    // program's own folder (or the one a test named) is the only place.
    const std::string folder = modules.folderSet ? modules.folder : ProgramFolder();
    std::string path = folder + "/" + fileName;
    if (folder.empty() || folder[0] != '/' || !IsFile(path))
    {
        error = std::string("the module ") + fileName + " is missing beside the program";
        if (!folder.empty())
            error += " (" + folder + ")";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
    {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    void* symbol = dlsym(handle, entry);
    if (!symbol)
    {
        error = path + " is not a Tessary module (no " + entry + ")";
        return nullptr;
    }
    return symbol;
}

void PlatformModule_SetFolder(const char* folder)
{
    SModuleState& modules = Modules();
    std::lock_guard<std::mutex> hold(modules.lock);
    modules.folderSet = folder != nullptr;
    modules.folder = folder ? folder : "";
}
